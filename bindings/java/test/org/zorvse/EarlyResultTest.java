package org.zorvse;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class EarlyResultTest extends SessionTestBase {
    private TestPictures picture;

    @BeforeEach
    void loadPicture() {
        // Twenty-five times the working size: each cut runs in two steps.
        picture = TestPictures.disc(1600, 1200, 400, 30, 3);
        session.load(picture.width, picture.height, picture.argb);
    }

    @Test
    void theQuickResultComesFirstAndStaysOutOfTheHistory() {
        Rect small = new Rect(picture.cx - 420, picture.cy - 420, picture.cx, picture.cy + 420);
        assertTrue(session.boxCut(small));
        byte[] first = session.mask();
        List<byte[]> masks = new ArrayList<>();
        List<List<int[]>> outlines = new ArrayList<>();
        session.setEarlyResultListener((mask, contours) -> {
            assertTrue(session.busy());
            masks.add(mask);
            outlines.add(contours);
        });
        assertTrue(session.boxCut(picture.box(60)));
        assertEquals(1, masks.size());
        byte[] last = session.mask();
        assertEquals(last.length, masks.get(0).length);
        assertFalse(java.util.Arrays.equals(last, masks.get(0)));
        int early = TestPictures.count(masks.get(0)), done = TestPictures.count(last);
        assertTrue(Math.abs(early - done) < done / 20, early + " against " + done);
        assertFalse(outlines.get(0).isEmpty());

        session.undo();
        assertArrayEquals(first, session.mask());
        session.redo();
        assertArrayEquals(last, session.mask());
        session.setEarlyResultListener(null);
        assertTrue(session.brush(new int[] {picture.cx, picture.cy, picture.cx + 50, picture.cy}, 20, false));
        assertEquals(1, masks.size());
    }

    @Test
    void aCancelOrAThrowInTheListenerKeepsWhatWasShown() {
        assertTrue(session.boxCut(picture.box(60)));
        byte[] shown = session.mask();
        int[] around = {picture.cx - 100, picture.cy - 100, picture.cx + 100, picture.cy - 100,
            picture.cx + 100, picture.cy + 100, picture.cx - 100, picture.cy + 100};

        session.setEarlyResultListener((mask, contours) -> session.cancel());
        assertFalse(session.outline(around, false));
        assertArrayEquals(shown, session.mask());

        RuntimeException refused = new RuntimeException("not this one");
        session.setEarlyResultListener((mask, contours) -> {
            throw refused;
        });
        assertSame(refused, assertThrows(RuntimeException.class, () -> session.outline(around, false)));
        assertArrayEquals(shown, session.mask());

        session.setEarlyResultListener((mask, contours) -> session.mask());
        assertThrows(IllegalStateException.class, () -> session.outline(around, false));
        assertArrayEquals(shown, session.mask());
        assertFalse(session.canRedo());

        session.setEarlyResultListener(null);
        assertTrue(session.outline(around, false));  // the next gesture runs normally
    }
}
