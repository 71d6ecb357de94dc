package org.zorvse;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class UndoRedoTest extends SessionTestBase {
    private TestPictures picture;

    @BeforeEach
    void loadPicture() {
        picture = TestPictures.disc(161, 121, 36, 20, 3);
        session.load(picture.width, picture.height, picture.argb);
    }

    @Test
    void undoAndRedoStepThroughTheGestures() {
        assertTrue(session.boxCut(picture.box(10)));
        byte[] cut = session.mask();
        assertFalse(session.canRedo());

        // Take the left part of the disc away with a background brush.
        int x = picture.cx - picture.radius / 2;
        assertTrue(session.brush(new int[] {x, picture.cy - 40, x, picture.cy + 40}, 6, false));
        byte[] brushed = session.mask();
        assertTrue(TestPictures.count(brushed) < TestPictures.count(cut));
        assertEquals(0, brushed[picture.cy * picture.width + x]);

        // Paint a spot of background in by hand.
        assertTrue(session.touchUp(new int[] {10, 10}, 3, true));
        byte[] touched = session.mask();
        assertEquals(1, touched[10 * picture.width + 10]);
        assertTrue(session.canUndo());
        assertFalse(session.canRedo());

        session.undo();
        assertArrayEquals(brushed, session.mask());
        assertTrue(session.canRedo());
        session.undo();
        assertArrayEquals(cut, session.mask());
        assertTrue(session.canRedo());

        session.redo();
        assertArrayEquals(brushed, session.mask());
        session.redo();
        assertArrayEquals(touched, session.mask());
        assertFalse(session.canRedo());
        session.redo(); // nothing to redo: nothing changes
        assertArrayEquals(touched, session.mask());

        // Undo past the first result shows no result.
        session.undo();
        session.undo();
        session.undo();
        assertFalse(session.canUndo());
        assertEquals(0, TestPictures.count(session.mask()));
        assertTrue(session.outlines().isEmpty());
    }
}
