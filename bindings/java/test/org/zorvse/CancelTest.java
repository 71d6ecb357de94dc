package org.zorvse;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class CancelTest extends SessionTestBase {
    private TestPictures picture;

    @BeforeEach
    void loadPicture() {
        // Big and noisy enough for a box cut to run about a second.
        picture = TestPictures.disc(4000, 3000, 1000, 60, 5);
        session.load(picture.width, picture.height, picture.argb);
    }

    /** Runs the gesture on a worker thread and cancels it from this one once it runs. */
    private boolean runAndCancel(BooleanSupplier gesture) throws Exception {
        CompletableFuture<Boolean> done = CompletableFuture.supplyAsync(gesture::getAsBoolean);
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
        while (!session.busy() && !done.isDone() && System.nanoTime() < deadline) {
            Thread.onSpinWait();
        }
        boolean stopped = session.cancel();
        boolean result = done.get(60, TimeUnit.SECONDS);
        // A cancel that says it stopped the gesture did, and only then.
        assertEquals(stopped, !result);
        assertFalse(session.cancel());
        return result;
    }

    @Test
    void aCancelledGestureReturnsFalseChangesNothingAndTheNextOneWorks() throws Exception {
        // A cancelled first box: still nothing shown, no history.
        assertFalse(runAndCancel(() -> session.boxCut(picture.box(60))));
        assertEquals(0, TestPictures.count(session.mask()));
        assertFalse(session.canUndo());
        assertFalse(session.canRedo());

        assertTrue(session.boxCut(picture.box(100)));
        byte[] cut = session.mask();
        assertTrue(picture.iou(cut) > 0.9);
        boolean couldUndo = session.canUndo();

        // A cancelled refinement changes nothing.
        int x = picture.cx + picture.radius / 2;
        int[] stroke = {x, picture.cy - 200, x, picture.cy + 200};
        assertFalse(runAndCancel(() -> session.brush(stroke, 20, false)));
        assertArrayEquals(cut, session.mask());
        assertEquals(couldUndo, session.canUndo());
        assertFalse(session.canRedo());

        assertTrue(session.boxCut(picture.box(100)));
        assertArrayEquals(cut, session.mask());
    }
}
