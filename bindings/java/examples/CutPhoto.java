import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import javax.imageio.ImageIO;
import org.zorvse.Rect;
import org.zorvse.Session;

/**
 * Cuts the object inside a box out of a photo and writes its mask as a PNG
 * (white = object). Usage: CutPhoto PHOTO MASK.png [x1 y1 x2 y2]; without a
 * box, the centred one (a tenth of each side left out).
 */
public final class CutPhoto {
    public static void main(String[] args) throws IOException {
        if (args.length != 2 && args.length != 6) {
            System.err.println("usage: CutPhoto PHOTO MASK.png [x1 y1 x2 y2]");
            System.exit(2);
        }
        BufferedImage photo = ImageIO.read(new File(args[0]));
        if (photo == null) {
            System.err.println("CutPhoto: cannot read " + args[0]);
            System.exit(1);
        }
        int w = photo.getWidth();
        int h = photo.getHeight();
        int[] argb = photo.getRGB(0, 0, w, h, null, 0, w); // 0xAARRGGBB, row by row
        Rect box = args.length == 6
                ? new Rect(Integer.parseInt(args[2]), Integer.parseInt(args[3]),
                        Integer.parseInt(args[4]), Integer.parseInt(args[5]))
                : new Rect(w / 10, h / 10, w - 1 - w / 10, h - 1 - h / 10);

        // Session.setLogPriority(Session.LOG_INFO); // to see the library's log
        try (Session session = new Session()) {
            session.load(w, h, argb);
            if (!session.boxCut(box)) {
                System.err.println("CutPhoto: cancelled");
                System.exit(1);
            }
            if (session.lastWarning() != null) {
                System.out.println(session.lastWarningMessage());
            }
            byte[] mask = session.mask(); // 1 = object
            BufferedImage out = new BufferedImage(w, h, BufferedImage.TYPE_BYTE_GRAY);
            int object = 0;
            for (int i = 0; i < mask.length; i++) {
                out.getRaster().setSample(i % w, i / w, 0, mask[i] != 0 ? 255 : 0);
                object += mask[i];
            }
            ImageIO.write(out, "png", new File(args[1]));
            System.out.println(object + " object pixels of " + w * h + " -> " + args[1]);
        }
    }
}
