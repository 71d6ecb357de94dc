package org.zorvse;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;

/**
 * The library's log is off unless asked. CTest fails every Java test whose
 * output holds an "I/Info" or "E/Error" line, so a cut (or a cancel) that
 * printed the library's log by default fails the other classes too.
 */
class LogPriorityTest {
    @Test
    void offByDefaultAndTheSwitchReachesTheLibrary() {
        assertEquals(Session.LOG_OFF, Session.getLogPriority());
        try {
            for (int p : new int[] {Session.LOG_INFO, Session.LOG_WARN, Session.LOG_ERROR}) {
                Session.setLogPriority(p);
                assertEquals(p, Session.getLogPriority());
            }
        } finally {
            Session.setLogPriority(Session.LOG_OFF);
        }
    }
}
