package org.zorvse;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * An interactive cut-out session over the one picture the library keeps per
 * process: load a picture, cut with a box, refine with outlines and brushes,
 * touch the mask up by hand, step through the history, read the mask and its
 * outline.
 *
 * <p><b>One per process.</b> The library holds a single picture for the whole
 * process, so only one {@code Session} may be open at a time; opening a
 * second one throws {@link IllegalStateException} until the first is closed.
 *
 * <p><b>Gestures.</b> {@link #boxCut}, {@link #outline}, {@link #brush} and
 * {@link #touchUp} return {@code true} when they completed: their result is
 * what the session shows now and the newest history entry. They return
 * {@code false} when {@link #cancel()} stopped them; then nothing changed (the
 * mask, the outline and the history are as they were before the call) and the
 * next gesture runs normally; this holds for a box cut too. A gesture that
 * ended without a result for another reason (the library's time limit)
 * throws {@link NoResultException}, with the same rule.
 *
 * <p><b>Box warnings.</b> A box cut that finds no object inside its box, or
 * whose box covers the whole picture, still completes and returns
 * {@code true}: its result (all background, or whatever the cut made of the
 * whole picture) is shown and in the history. {@link #lastWarning()} then
 * says which, and {@link #lastWarningMessage()} gives the library's sentence
 * for the user.
 *
 * <p><b>Errors.</b> Every failure is an exception carrying the library's
 * message, and leaves the session as it was:
 * {@link NullPointerException} for a null array or rectangle,
 * {@link IllegalArgumentException} for a bad size, an array of the wrong
 * length, a point list of the wrong length, a radius below 1 or a rectangle
 * with no pixel inside the picture, {@link IllegalStateException} for a call
 * out of order (a gesture, undo, redo or mask before {@link #load}, any call
 * after {@link #close()}), {@link OutOfMemoryError} when the library could
 * not allocate its buffers.
 *
 * <p><b>Points.</b> Point lists are {@code x0, y0, x1, y1, ...} in picture
 * pixels; points outside the picture are clamped to its edge. Arrays are
 * copied during the call and never kept.
 *
 * <p><b>Threads.</b> The methods may be called from any thread and run one
 * at a time: a call made while a gesture runs on another thread waits for it.
 * {@link #cancel()} and {@link #busy()} never wait; they are the calls for a
 * UI thread while a worker thread runs the gesture (a cut of a 12-megapixel
 * photo takes about a second).
 *
 * <p><b>Log.</b> The library writes its log to standard error (to logcat on
 * Android). Sessions keep it off: everything a call has to say comes back
 * as its result or exception, with the library's message (the log would
 * even write an error line for every cancelled cut). To see it, call
 * {@link #setLogPriority}, e.g. {@code Session.setLogPriority(Session.LOG_INFO)}
 * for every line.
 */
public final class Session implements AutoCloseable {
    /** Log priority: every line of the library's log (its progress notes too). */
    public static final int LOG_INFO = 4;
    /** Log priority: warnings and errors. */
    public static final int LOG_WARN = 5;
    /** Log priority: errors only. */
    public static final int LOG_ERROR = 6;
    /** Log priority: nothing (the default). */
    public static final int LOG_OFF = 7;

    static {
        System.loadLibrary("ZORVSE_Lib_jni");
        nativeSetLogPriority(LOG_OFF);
    }

    // The kit's statuses that boxCut tells apart (ZORVSE_HOST_* in ZORVSEHost.h).
    private static final int KIT_CANCELLED = 4;
    private static final int KIT_NO_OBJECT = 6;
    private static final int KIT_WHOLE_PICTURE = 7;

    private static final Object OPEN_LOCK = new Object();
    private static Session openSession;

    private volatile boolean closed;
    private BoxWarning lastWarning;
    private String lastWarningMessage;

    /**
     * Chooses the least priority of the library's log lines that are
     * written, for the whole process: {@link #LOG_INFO}, {@link #LOG_WARN},
     * {@link #LOG_ERROR} or {@link #LOG_OFF} (the default). Lines go to
     * standard error (logcat on Android). Any thread, at any time.
     */
    public static void setLogPriority(int minimum) {
        nativeSetLogPriority(minimum);
    }

    /** The least priority of the library's log lines now written. */
    public static int getLogPriority() {
        return nativeLogPriority();
    }

    /** Opens the process's session, with no picture yet. */
    public Session() {
        synchronized (OPEN_LOCK) {
            if (openSession != null) {
                throw new IllegalStateException(
                        "Session: another session is open; the library keeps one picture per"
                                + " process, so close that one first");
            }
            openSession = this;
        }
    }

    /**
     * Loads a picture: {@code width * height} pixels {@code 0xAARRGGBB} (as
     * {@code android.graphics.Bitmap.getPixels} gives them), row by row with
     * no padding; the alpha byte is ignored. Replaces any earlier picture
     * and its history: the session then shows no result.
     */
    public synchronized void load(int width, int height, int[] argb) {
        ensureOpen();
        clearWarning();
        nativeLoad(width, height, argb);
    }

    /** The loaded picture's width in pixels; 0 before {@link #load}. */
    public synchronized int width() {
        ensureOpen();
        return nativeWidth();
    }

    /** The loaded picture's height in pixels; 0 before {@link #load}. */
    public synchronized int height() {
        ensureOpen();
        return nativeHeight();
    }

    /**
     * Cuts out the object inside a rectangle (corners inclusive, clipped to
     * the picture). When it completes, check {@link #lastWarning()}: a box
     * with no object inside, or one covering the whole picture, completes
     * too.
     *
     * @return {@code true} when done, {@code false} when cancelled
     */
    public synchronized boolean boxCut(Rect rect) {
        ensureOpen();
        if (rect == null) {
            throw new NullPointerException("boxCut: the rectangle is null");
        }
        clearWarning();
        int status = nativeBoxCut(rect.x1, rect.y1, rect.x2, rect.y2);
        if (status == KIT_CANCELLED) {
            return false;
        }
        if (status == KIT_NO_OBJECT || status == KIT_WHOLE_PICTURE) {
            lastWarning = status == KIT_NO_OBJECT ? BoxWarning.NO_OBJECT : BoxWarning.WHOLE_PICTURE;
            lastWarningMessage = nativeLastMessage();
        }
        return true;
    }

    /**
     * The warning of the last box cut, e.g. {@link BoxWarning#NO_OBJECT}:
     * null when it had none, was cancelled or failed, and after any later
     * {@link #load}, gesture, {@link #undo()}, {@link #redo()} or
     * {@link #reset()}.
     */
    public synchronized BoxWarning lastWarning() {
        return lastWarning;
    }

    /**
     * The library's sentence for {@link #lastWarning()}, e.g.
     * {@code "boxCut: no object found inside the box"}; null with no warning.
     */
    public synchronized String lastWarningMessage() {
        return lastWarningMessage;
    }

    /**
     * Refines the cut with a closed outline (the last point joins the
     * first; at least three points): {@code add} adds its inside to the
     * object, otherwise it is taken away.
     *
     * @return {@code true} when done, {@code false} when cancelled
     */
    public synchronized boolean outline(int[] xy, boolean add) {
        ensureOpen();
        clearWarning();
        return nativeOutline(xy, add);
    }

    /**
     * Refines the cut with a brush stroke of the given radius (at least 1)
     * through the points (at least one): {@code foreground} marks object,
     * otherwise background.
     *
     * @return {@code true} when done, {@code false} when cancelled
     */
    public synchronized boolean brush(int[] xy, int radius, boolean foreground) {
        ensureOpen();
        clearWarning();
        return nativeBrush(xy, radius, foreground, false);
    }

    /**
     * Paints the same stroke as {@link #brush} straight onto the mask, without
     * a cut: what it covers becomes object ({@code foreground}) or background.
     *
     * @return {@code true} when done, {@code false} when cancelled
     */
    public synchronized boolean touchUp(int[] xy, int radius, boolean foreground) {
        ensureOpen();
        clearWarning();
        return nativeBrush(xy, radius, foreground, true);
    }

    /** One step back in the history; past the first result the mask is empty. */
    public synchronized void undo() {
        ensureOpen();
        clearWarning();
        nativeUndo();
    }

    /** One step forward in the history; does nothing when there is none. */
    public synchronized void redo() {
        ensureOpen();
        clearWarning();
        nativeRedo();
    }

    /** Forgets every result and the history; the picture stays. */
    public synchronized void reset() {
        ensureOpen();
        clearWarning();
        nativeReset();
    }

    /** Whether {@link #undo()} would leave a result to show. */
    public synchronized boolean canUndo() {
        ensureOpen();
        return nativeCanUndo();
    }

    /** Whether {@link #redo()} would step forward. */
    public synchronized boolean canRedo() {
        ensureOpen();
        return nativeCanRedo();
    }

    /**
     * Asks the gesture running on another thread to stop and returns at once;
     * that gesture then returns {@code false} within a few tens of
     * milliseconds. Without a gesture running (or after {@link #close()}) it
     * does nothing, so it cannot stop a gesture that has not started yet.
     */
    public void cancel() {
        if (!closed) {
            nativeCancel();
        }
    }

    /** Whether a gesture is running right now (never waits). */
    public boolean busy() {
        return !closed && nativeBusy();
    }

    /**
     * The mask the session shows: {@code width * height} bytes row by row,
     * 1 where the object is and 0 elsewhere; all 0 before the first result or
     * after undoing past it. A fresh array on every call.
     */
    public synchronized byte[] mask() {
        ensureOpen();
        return nativeMask();
    }

    /**
     * The outline of the object the session shows: one array per contour,
     * each {@code x0, y0, x1, y1, ...} in picture pixels. Empty without a
     * result. The object's outer edges come first, then the edges of its
     * holes, each largest (by the area it encloses) first; {@link #contours()}
     * says which are holes.
     */
    public synchronized List<int[]> outlines() {
        ensureOpen();
        return splitContours(nativeOutlines());
    }

    /**
     * The contours of {@link #outlines()}, in the same order, each marked as
     * an outer edge or the edge of a hole ({@link Contour#isHole()}): the
     * outer edges come first.
     */
    public synchronized List<Contour> contours() {
        ensureOpen();
        List<int[]> outlines = splitContours(nativeOutlines());
        int outer = nativeOuterOutlines();
        List<Contour> contours = new ArrayList<>(outlines.size());
        for (int i = 0; i < outlines.size(); i++) {
            contours.add(new Contour(outlines.get(i), i >= outer));
        }
        return Collections.unmodifiableList(contours);
    }

    /**
     * Frees the picture and everything the session holds, and lets another
     * session open. Waits for a gesture running on another thread (call
     * {@link #cancel()} first to make that quick). Calling it again does
     * nothing.
     */
    @Override
    public synchronized void close() {
        if (closed) {
            return;
        }
        closed = true;
        nativeClose();
        synchronized (OPEN_LOCK) {
            openSession = null;
        }
    }

    private void clearWarning() {
        lastWarning = null;
        lastWarningMessage = null;
    }

    private void ensureOpen() {
        if (closed) {
            throw new IllegalStateException("Session: the session is closed");
        }
    }

    /**
     * Splits the library's flat outline form: the number of contours, then
     * per contour its point count m, m pairs x, y and a -1.
     */
    static List<int[]> splitContours(int[] flat) {
        if (flat.length == 0 || flat[0] == 0) {
            return Collections.emptyList();
        }
        List<int[]> contours = new ArrayList<>(flat[0]);
        int at = 1;
        for (int c = 0; c < flat[0]; c++) {
            int points = flat[at++];
            int[] xy = new int[2 * points];
            System.arraycopy(flat, at, xy, 0, xy.length);
            contours.add(xy);
            at += xy.length + 1; // the pairs and the -1 that ends them
        }
        return Collections.unmodifiableList(contours);
    }

    private static native void nativeLoad(int width, int height, int[] argb);

    private static native int nativeWidth();

    private static native int nativeHeight();

    private static native int nativeBoxCut(int x1, int y1, int x2, int y2);

    private static native String nativeLastMessage();

    private static native void nativeSetLogPriority(int minimum);

    private static native int nativeLogPriority();

    private static native boolean nativeOutline(int[] xy, boolean add);

    private static native boolean nativeBrush(int[] xy, int radius, boolean foreground,
            boolean touchUp);

    private static native void nativeUndo();

    private static native void nativeRedo();

    private static native void nativeReset();

    private static native boolean nativeCanUndo();

    private static native boolean nativeCanRedo();

    private static native void nativeCancel();

    private static native boolean nativeBusy();

    private static native byte[] nativeMask();

    private static native int[] nativeOutlines();

    private static native int nativeOuterOutlines();

    private static native void nativeClose();
}
