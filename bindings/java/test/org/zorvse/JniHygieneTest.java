package org.zorvse;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Test;

/**
 * Many calls through every path of the glue, including the ones that throw.
 * Run under -Xcheck:jni, which prints a WARNING (failing the test) for a
 * leaked local reference, an unchecked exception or a misused array.
 */
class JniHygieneTest extends SessionTestBase {
    @Test
    void aThousandMixedCallsLeaveNothingBehind() {
        TestPictures picture = TestPictures.disc(67, 51, 15, 10, 6);
        session.load(picture.width, picture.height, picture.argb);
        assertTrue(session.boxCut(picture.box(6)));
        int[] longStroke = new int[2000]; // more points than the glue copies onto its stack
        for (int i = 0; i < longStroke.length; i += 2) {
            longStroke[i] = i % picture.width;
            longStroke[i + 1] = 3;
        }
        for (int i = 0; i < 1000; i++) {
            switch (i % 10) {
            case 0: assertEquals(picture.width * picture.height, session.mask().length); break;
            case 1: session.outlines(); break;
            case 2: session.canUndo(); session.canRedo(); session.busy(); break;
            case 3: assertTrue(session.touchUp(new int[] {i % 67, i % 51}, 2, i % 2 == 0)); break;
            case 4: session.undo(); break;
            case 5: session.redo(); break;
            case 6: assertThrows(IllegalArgumentException.class, () -> session.brush(new int[] {1}, 2, true)); break;
            case 7: assertThrows(NullPointerException.class, () -> session.touchUp(null, 2, true)); break;
            case 8: assertTrue(session.touchUp(longStroke, 1, false)); break;
            default:
                if (i % 100 == 9) {
                    assertTrue(session.brush(new int[] {30, 20, 36, 26}, 2, true));
                } else {
                    session.width();
                }
            }
        }
    }
}
