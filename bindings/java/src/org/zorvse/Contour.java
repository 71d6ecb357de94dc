package org.zorvse;

/**
 * One contour of the outline a {@link Session} shows: the pixels along it
 * and whether it is an outer edge (around the object, or one of its separate
 * parts) or the edge of a hole in it.
 */
public final class Contour {
    private final int[] xy;
    private final boolean hole;

    Contour(int[] xy, boolean hole) {
        this.xy = xy;
        this.hole = hole;
    }

    /** The points along the contour, {@code x0, y0, x1, y1, ...} in picture pixels (a copy). */
    public int[] points() {
        return xy.clone();
    }

    /** The number of points. */
    public int size() {
        return xy.length / 2;
    }

    /** True for the edge of a hole in the object, false for an outer edge. */
    public boolean isHole() {
        return hole;
    }
}
