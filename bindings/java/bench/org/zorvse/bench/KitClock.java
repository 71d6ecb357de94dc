package org.zorvse.bench;

/**
 * The time spent inside the host kit's calls, added up by the glue when it is
 * built for the benchmark (the library in the build's bench/ folder). The
 * library the app loads has no such native.
 */
public final class KitClock {
    private KitClock() {
    }

    /** Nanoseconds spent inside kit calls since the library was loaded. */
    public static native long nanos();
}
