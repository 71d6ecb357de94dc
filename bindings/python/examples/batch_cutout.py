"""Cuts every photo of a folder inside a centred box and writes RGBA cut-outs.
Usage: batch_cutout.py IN_DIR OUT_DIR [MARGIN]
MARGIN: the share of each side left out; without it, zorvse-cut box's own
centred box (a tenth of each side)."""
import pathlib, sys, warnings
import numpy as np
from PIL import Image
import zorvse

src, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
margin = float(sys.argv[3]) if len(sys.argv) > 3 else None
out.mkdir(parents=True, exist_ok=True)
for photo in sorted(p for p in src.iterdir() if p.suffix.lower() in (".png", ".jpg", ".jpeg")):
    rgb = np.asarray(Image.open(photo).convert("RGB"))
    h, w = rgb.shape[:2]
    rect = None if margin is None else (int(w * margin), int(h * margin),
                                        w - 1 - int(w * margin), h - 1 - int(h * margin))
    with warnings.catch_warnings(record=True) as caught:  # say it for every photo, not once
        warnings.simplefilter("always", zorvse.CutWarning)
        mask = zorvse.cut_box(rgb, rect, dtype=np.uint8)  # 255 = object: the alpha as it is
    for warning in caught:
        print(f"{photo.name}: {warning.message}")
    Image.fromarray(np.dstack([rgb, mask])).save(out / f"{photo.stem}.png")
    print(f"{photo.name}: {np.count_nonzero(mask)} object pixels -> {out / (photo.stem + '.png')}")
