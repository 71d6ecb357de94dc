package org.zorvse;

/**
 * A gesture ended without a result that was not asked to stop: the library
 * gave none, for instance because the cut ran past its time limit. Nothing
 * changed: the session shows what it showed before and its history is as it
 * was, so the app may simply tell the user and carry on.
 */
public class NoResultException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public NoResultException(String message) {
        super(message);
    }
}
