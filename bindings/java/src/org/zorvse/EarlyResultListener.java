package org.zorvse;

import java.util.List;

/**
 * Is shown each cut's quick result before its final one (see
 * {@link Session#setEarlyResultListener}).
 */
@FunctionalInterface
public interface EarlyResultListener {
    /**
     * The quick result of the cut that runs on this thread: the mask,
     * {@code width * height} bytes row by row, 1 where the object is and 0
     * elsewhere, and its outline, one array per contour, each
     * {@code x0, y0, x1, y1, ...} in picture pixels. Both are fresh arrays the
     * listener may keep. Called before the gesture returns; it may call
     * {@link Session#cancel()} and {@link Session#busy()}, and any other
     * method of the session throws {@link IllegalStateException}. An
     * exception it throws cancels the gesture, which then throws it.
     */
    void onEarlyResult(byte[] mask, List<int[]> outlines);
}
