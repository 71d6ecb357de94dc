package org.zorvse.bench;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import org.zorvse.Rect;
import org.zorvse.Session;
import org.zorvse.TestPictures;

/**
 * What the Java binding costs over the kit's C calls: each step timed around
 * the Java call and, inside the glue, around the kit call it makes. The
 * difference is the binding's work (the JNI call, copying arrays in and
 * out, exceptions).
 *
 * <p>Usage: run-session-bench [runs [width height]] (default 5 runs of 4000 x 3000).
 */
public final class SessionBench {
    private long javaNanos;
    private long kitNanos;

    private interface Step {
        void run();
    }

    /** Times one step both ways and prints it. */
    private void time(String name, Step step) {
        long kit0 = KitClock.nanos();
        long t0 = System.nanoTime();
        step.run();
        long java = System.nanoTime() - t0;
        long kit = KitClock.nanos() - kit0;
        javaNanos += java;
        kitNanos += kit;
        print(name, java, kit);
    }

    private static void print(String name, long java, long kit) {
        System.out.printf("  %-24s java %9.2f ms   kit %9.2f ms   overhead %7.3f ms = %5.2f %%%n",
                name, java / 1e6, kit / 1e6, (java - kit) / 1e6, 100.0 * (java - kit) / java);
    }

    private void total(String name) {
        print(name, javaNanos, kitNanos);
        javaNanos = 0;
        kitNanos = 0;
    }

    private static String loadAverage() {
        try {
            return new String(Files.readAllBytes(Paths.get("/proc/loadavg"))).trim();
        } catch (IOException e) {
            return "unknown";
        }
    }

    public static void main(String[] args) {
        int runs = args.length > 0 ? Integer.parseInt(args[0]) : 5;
        int width = args.length > 2 ? Integer.parseInt(args[1]) : 4000;
        int height = args.length > 2 ? Integer.parseInt(args[2]) : 3000;
        TestPictures picture = TestPictures.disc(width, height, Math.min(width, height) / 3, 60, 7);
        Rect box = picture.box(Math.min(width, height) / 30);
        int x = picture.cx + picture.radius / 2;
        int[] stroke = {x, picture.cy - picture.radius / 3, x, picture.cy + picture.radius / 3};
        System.out.printf("Java binding over the kit: %d x %d, %d runs, load average %s, %d processors%n",
                width, height, runs, loadAverage(), Runtime.getRuntime().availableProcessors());
        SessionBench bench = new SessionBench();
        try (Session session = new Session()) {
            for (int run = 0; run <= runs; run++) {
                System.out.println(run == 0 ? "warm-up" : "run " + run);
                bench.time("load", () -> session.load(width, height, picture.argb));
                bench.time("boxCut", () -> session.boxCut(box));
                bench.time("mask", () -> session.mask());
                bench.total("box cut (load+cut+mask)");
                bench.time("brush", () -> session.brush(stroke, 10, false));
                bench.time("mask", () -> session.mask());
                bench.total("brush (brush+mask)");
            }
        }
        System.out.printf("load average %s%n", loadAverage());
    }
}
