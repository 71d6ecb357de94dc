package org.zorvse;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import org.junit.jupiter.api.Test;

class BoxCutTest extends SessionTestBase {
    @Test
    void boxCutReturnsTheDiscAsOnesWithItsOutline() {
        TestPictures picture = TestPictures.disc(161, 121, 36, 20, 1);
        session.load(picture.width, picture.height, picture.argb);
        assertEquals(161, session.width());
        assertEquals(121, session.height());

        assertTrue(session.boxCut(picture.box(10)));
        byte[] mask = session.mask();
        assertEquals(picture.width * picture.height, mask.length);
        for (byte v : mask) {
            assertTrue(v == 0 || v == 1, "mask values are 0 or 1, got " + v);
        }
        double iou = picture.iou(mask);
        assertTrue(iou > 0.9, "IoU with the true disc " + iou);

        List<int[]> outlines = session.outlines();
        assertFalse(outlines.isEmpty());
        for (int[] xy : outlines) {
            assertEquals(0, xy.length % 2);
            for (int i = 0; i < xy.length; i += 2) {
                double d = Math.hypot(xy[i] - picture.cx, xy[i + 1] - picture.cy);
                assertTrue(Math.abs(d - picture.radius) < 4,
                        "outline point (" + xy[i] + ", " + xy[i + 1] + ") is " + d + " from the centre");
            }
        }
    }

    @Test
    void cornersInEitherOrderGiveTheSameCut() {
        TestPictures picture = TestPictures.disc(97, 71, 20, 15, 2);
        session.load(picture.width, picture.height, picture.argb);
        Rect box = picture.box(8);
        assertTrue(session.boxCut(box));
        byte[] forward = session.mask();
        assertTrue(session.boxCut(new Rect(box.x2, box.y2, box.x1, box.y1)));
        assertArrayEquals(forward, session.mask());
    }
}
