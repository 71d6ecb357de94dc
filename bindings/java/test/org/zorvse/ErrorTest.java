package org.zorvse;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

class ErrorTest extends SessionTestBase {
    private static final int W = 65;
    private static final int H = 49;


    private static Arguments error(String name, Class<? extends RuntimeException> type, String call,
            Consumer<Session> action) {
        return Arguments.of(name, type, call, action);
    }

    static Stream<Arguments> badCalls() {
        return Stream.of(
                error("null picture", NullPointerException.class, "load", s -> s.load(W, H, null)),
                error("picture one pixel short", IllegalArgumentException.class, "load",
                        s -> s.load(W, H, new int[W * H - 1])),
                error("picture of width 0", IllegalArgumentException.class, "load",
                        s -> s.load(0, H, new int[0])),
                error("pixel count beyond an int", IllegalArgumentException.class, "load",
                        s -> s.load(70000, 70000, new int[1])),
                error("null rectangle", NullPointerException.class, "boxCut", s -> s.boxCut(null)),
                error("rectangle outside the picture", IllegalArgumentException.class, "boxCut",
                        s -> s.boxCut(new Rect(W + 5, 0, W + 20, 10))),
                error("null brush points", NullPointerException.class, "brush",
                        s -> s.brush(null, 3, true)),
                error("odd brush point list", IllegalArgumentException.class, "brush",
                        s -> s.brush(new int[] {1, 2, 3}, 3, true)),
                error("brush radius 0", IllegalArgumentException.class, "brush",
                        s -> s.brush(new int[] {1, 2}, 0, true)),
                error("empty touch-up", IllegalArgumentException.class, "touchUp",
                        s -> s.touchUp(new int[0], 3, false)),
                error("null outline", NullPointerException.class, "outline",
                        s -> s.outline(null, true)),
                error("outline of two points", IllegalArgumentException.class, "outline",
                        s -> s.outline(new int[] {1, 1, 20, 20}, true)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("badCalls")
    void aBadCallThrowsTheKitsMessageAndChangesNothing(String name,
            Class<? extends RuntimeException> type, String call, Consumer<Session> action) {
        TestPictures picture = TestPictures.disc(W, H, 14, 10, 4);
        session.load(W, H, picture.argb);
        assertTrue(session.boxCut(picture.box(6)));
        byte[] before = session.mask();

        RuntimeException e = assertThrows(type, () -> action.accept(session));
        assertTrue(e.getMessage() != null && e.getMessage().startsWith(call + ":"),
                "message names the call: " + e.getMessage());

        assertEquals(W, session.width());
        assertEquals(H, session.height());
        assertArrayEquals(before, session.mask());
        assertTrue(session.touchUp(new int[] {1, 1}, 1, true), "the session still works");
    }

    static Stream<Arguments> callsBeforeLoad() {
        int[] xy = {5, 5, 10, 10, 5, 10};
        return Stream.of(
                Arguments.of("boxCut", (Consumer<Session>) s -> s.boxCut(new Rect(0, 0, 5, 5))),
                Arguments.of("outline", (Consumer<Session>) s -> s.outline(xy, true)),
                Arguments.of("brush", (Consumer<Session>) s -> s.brush(xy, 2, true)),
                Arguments.of("touchUp", (Consumer<Session>) s -> s.touchUp(xy, 2, true)),
                Arguments.of("undo", (Consumer<Session>) Session::undo),
                Arguments.of("redo", (Consumer<Session>) Session::redo),
                Arguments.of("mask", (Consumer<Session>) Session::mask));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("callsBeforeLoad")
    void aCallBeforeLoadIsOutOfOrder(String call, Consumer<Session> action) {
        IllegalStateException e = assertThrows(IllegalStateException.class, () -> action.accept(session));
        assertTrue(e.getMessage() != null && e.getMessage().startsWith(call + ":"),
                "message names the call: " + e.getMessage());
    }

    @Test
    void oneSessionAtATimeAndNoneAfterClose() {
        assertThrows(IllegalStateException.class, Session::new);
        session.close();
        session.close(); // again: nothing happens
        assertThrows(IllegalStateException.class, () -> session.mask());
        assertFalse(session.cancel()); // never throws; nothing to stop
        Session next = new Session();
        next.close();
    }
}
