"""Cuts every photo of a folder inside a centred box and writes RGBA cut-outs.

MARGIN is the share of each side left out; without it, zorvse-cut box's own
centred box (a tenth of each side). A photo that cannot be read is reported
and skipped; the exit status is 1 when any was."""
import argparse, pathlib, sys, warnings
import numpy as np
from PIL import Image, UnidentifiedImageError
import zorvse


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("in_dir", type=pathlib.Path, help="folder of .png / .jpg photos")
    parser.add_argument("out_dir", type=pathlib.Path, help="folder for the RGBA cut-outs")
    parser.add_argument("margin", type=float, nargs="?", default=None,
                        help="share of each side left out (0 <= MARGIN < 0.5)")
    args = parser.parse_args()
    if not args.in_dir.is_dir():
        parser.error(f"{args.in_dir} is not a folder")
    if args.margin is not None and not 0 <= args.margin < 0.5:
        parser.error(f"MARGIN must lie in [0, 0.5), not {args.margin}")
    args.out_dir.mkdir(parents=True, exist_ok=True)
    failed = 0
    for photo in sorted(p for p in args.in_dir.iterdir()
                        if p.suffix.lower() in (".png", ".jpg", ".jpeg")):
        try:
            rgb = np.asarray(Image.open(photo).convert("RGB"))
        except (OSError, UnidentifiedImageError) as e:
            print(f"{photo.name}: skipped, cannot be read ({e})", file=sys.stderr)
            failed += 1
            continue
        h, w = rgb.shape[:2]
        m = args.margin
        rect = None if m is None else (int(w * m), int(h * m),
                                       w - 1 - int(w * m), h - 1 - int(h * m))
        with warnings.catch_warnings(record=True) as caught:  # say it for every photo, not once
            warnings.simplefilter("always", zorvse.CutWarning)
            mask = zorvse.cut_box(rgb, rect, dtype=np.uint8)  # 255 = object: the alpha as it is
        for warning in caught:
            print(f"{photo.name}: {warning.message}")
        Image.fromarray(np.dstack([rgb, mask])).save(args.out_dir / f"{photo.stem}.png")
        print(f"{photo.name}: {np.count_nonzero(mask)} object pixels -> "
              f"{args.out_dir / (photo.stem + '.png')}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
