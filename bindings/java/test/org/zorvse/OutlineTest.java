package org.zorvse;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import org.junit.jupiter.api.Test;

class OutlineTest extends SessionTestBase {
    /** The middle of a contour's bounding box, {x, y}. */
    private static int[] centre(int[] xy) {
        int x0 = Integer.MAX_VALUE, y0 = Integer.MAX_VALUE, x1 = Integer.MIN_VALUE, y1 = Integer.MIN_VALUE;
        for (int i = 0; i < xy.length; i += 2) {
            x0 = Math.min(x0, xy[i]);
            x1 = Math.max(x1, xy[i]);
            y0 = Math.min(y0, xy[i + 1]);
            y1 = Math.max(y1, xy[i + 1]);
        }
        return new int[] {(x0 + x1) / 2, (y0 + y1) / 2};
    }

    @Test
    void outerEdgesComeFirstLargestFirstAndContoursMarkTheHoles() {
        TestPictures picture = TestPictures.disc(200, 160, 30, 10, 3);
        session.load(picture.width, picture.height, picture.argb);
        assertTrue(session.contours().isEmpty());
        // Met first row by row: an island above the object, a small hole above a large one.
        assertTrue(session.touchUp(new int[] {100, 90}, 50, true));
        assertTrue(session.touchUp(new int[] {170, 20}, 4, true));
        assertTrue(session.touchUp(new int[] {100, 60}, 3, false));
        assertTrue(session.touchUp(new int[] {100, 100}, 12, false));

        List<Contour> contours = session.contours();
        List<int[]> outlines = session.outlines();
        assertEquals(4, contours.size());
        assertEquals(4, outlines.size());
        int[][] centres = {{100, 90}, {170, 20}, {100, 100}, {100, 60}};
        boolean[] holes = {false, false, true, true};
        for (int i = 0; i < 4; i++) {
            Contour c = contours.get(i);
            assertEquals(holes[i], c.isHole(), "contour " + i);
            assertArrayEquals(outlines.get(i), c.points(), "contour " + i);
            assertEquals(c.points().length / 2, c.size());
            int[] at = centre(c.points());
            assertTrue(Math.abs(at[0] - centres[i][0]) <= 1 && Math.abs(at[1] - centres[i][1]) <= 1,
                    "contour " + i + " is centred at (" + at[0] + ", " + at[1] + ")");
        }
    }
}
