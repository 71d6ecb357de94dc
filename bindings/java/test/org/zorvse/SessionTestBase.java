package org.zorvse;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;

/** Opens the process's one session before each test and closes it after. */
abstract class SessionTestBase {
    protected Session session;

    @BeforeEach
    void openSession() {
        session = new Session();
    }

    @AfterEach
    void closeSession() {
        session.close();
    }
}
