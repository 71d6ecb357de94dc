package org.zorvse;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import org.junit.jupiter.api.Test;

/** A box cut that completes but is rarely what was meant says so. */
class BoxWarningTest extends SessionTestBase {
    private static final int W = 80;
    private static final int H = 60;

    private void loadUniform() {
        int[] grey = new int[W * H];
        Arrays.fill(grey, 0xFF808080);
        session.load(W, H, grey);
    }

    @Test
    void aBoxOnAPlainPictureFindsNoObject() {
        loadUniform();
        assertTrue(session.boxCut(new Rect(10, 10, 60, 40)));
        assertEquals(BoxWarning.NO_OBJECT, session.lastWarning());
        assertEquals("boxCut: no object found inside the box", session.lastWarningMessage());
        assertEquals(0, TestPictures.count(session.mask()));

        // The next call that changes what is shown clears it.
        assertTrue(session.touchUp(new int[] {30, 30}, 3, true));
        assertNull(session.lastWarning());
        assertNull(session.lastWarningMessage());
    }

    @Test
    void aBoxOverTheWholePictureWarnsAndShowsItsResult() {
        TestPictures picture = TestPictures.disc(W, H, 15, 10, 8);
        session.load(W, H, picture.argb);
        assertTrue(session.boxCut(new Rect(W - 1, H - 1, 0, 0)));
        assertEquals(BoxWarning.WHOLE_PICTURE, session.lastWarning());
        assertTrue(session.lastWarningMessage().contains("draw it around the object"),
                session.lastWarningMessage());

        // A box around the disc has no warning.
        assertTrue(session.boxCut(picture.box(6)));
        assertNull(session.lastWarning());
        assertTrue(picture.iou(session.mask()) > 0.9);
    }
}
