package org.zorvse;

/**
 * A rectangle of picture pixels given by two corners, both inclusive: the
 * rectangle (2, 3)-(5, 7) covers the columns 2 to 5 and the rows 3 to 7, so a
 * rectangle whose two corners are the same pixel covers that one pixel. The
 * corners may come in either order.
 *
 * <p>This is not {@code android.graphics.Rect}, whose right and bottom edges
 * are exclusive: {@code new Rect(r.left, r.top, r.right - 1, r.bottom - 1)}
 * turns one of those into one of these.
 */
public final class Rect {
    public final int x1;
    public final int y1;
    public final int x2;
    public final int y2;

    public Rect(int x1, int y1, int x2, int y2) {
        this.x1 = x1;
        this.y1 = y1;
        this.x2 = x2;
        this.y2 = y2;
    }

    @Override
    public boolean equals(Object o) {
        if (!(o instanceof Rect)) {
            return false;
        }
        Rect r = (Rect) o;
        return x1 == r.x1 && y1 == r.y1 && x2 == r.x2 && y2 == r.y2;
    }

    @Override
    public int hashCode() {
        return ((x1 * 31 + y1) * 31 + x2) * 31 + y2;
    }

    @Override
    public String toString() {
        return "(" + x1 + ", " + y1 + ")-(" + x2 + ", " + y2 + ")";
    }
}
