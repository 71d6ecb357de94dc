package org.zorvse;

/**
 * What a completed box cut may report beside its result (see
 * {@link Session#lastWarning()}). Its result is shown and is the newest
 * history entry all the same; the app should tell the user.
 */
public enum BoxWarning {
    /** The cut found no object inside the box: the mask is all background. */
    NO_OBJECT,
    /**
     * The box covers the whole picture, so nothing outside it shows what the
     * background looks like: the result is rarely what the user meant. Ask
     * for a box drawn around the object.
     */
    WHOLE_PICTURE
}
