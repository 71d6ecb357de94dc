package org.zorvse;

import java.util.Random;

/**
 * Synthetic pictures with a known object: a bright disc on a dark background,
 * both with uniform noise, and the disc's true mask.
 */
public final class TestPictures {
    public final int width;
    public final int height;
    public final int cx;
    public final int cy;
    public final int radius;
    public final int[] argb;
    public final byte[] truth;

    private TestPictures(int width, int height, int radius, int noise, long seed) {
        this.width = width;
        this.height = height;
        this.cx = width / 2;
        this.cy = height / 2;
        this.radius = radius;
        argb = new int[width * height];
        truth = new byte[width * height];
        Random random = new Random(seed);
        long r2 = (long) radius * radius;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                long dx = x - cx;
                long dy = y - cy;
                boolean inside = dx * dx + dy * dy <= r2;
                int i = y * width + x;
                truth[i] = (byte) (inside ? 1 : 0);
                int r = inside ? 225 : 40;
                int g = inside ? 175 : 55;
                int b = inside ? 60 : 75;
                argb[i] = 0xFF000000 | jitter(r, noise, random) << 16 | jitter(g, noise, random) << 8
                        | jitter(b, noise, random);
            }
        }
    }

    /** A disc of the given radius in the middle of a width x height picture. */
    public static TestPictures disc(int width, int height, int radius, int noise, long seed) {
        return new TestPictures(width, height, radius, noise, seed);
    }

    /** The disc's bounding box grown by margin pixels on every side. */
    public Rect box(int margin) {
        int reach = radius + margin;
        return new Rect(cx - reach, cy - reach, cx + reach, cy + reach);
    }

    /** Intersection over union of a mask (1 = object) with the true disc. */
    public double iou(byte[] mask) {
        long both = 0;
        long either = 0;
        for (int i = 0; i < truth.length; i++) {
            boolean m = mask[i] != 0;
            boolean t = truth[i] != 0;
            both += m && t ? 1 : 0;
            either += m || t ? 1 : 0;
        }
        return either == 0 ? 0 : (double) both / either;
    }

    public static int count(byte[] mask) {
        int n = 0;
        for (byte v : mask) {
            n += v != 0 ? 1 : 0;
        }
        return n;
    }

    private static int jitter(int value, int noise, Random random) {
        if (noise == 0) {
            return value;
        }
        int v = value + random.nextInt(2 * noise + 1) - noise;
        return Math.max(0, Math.min(255, v));
    }
}
