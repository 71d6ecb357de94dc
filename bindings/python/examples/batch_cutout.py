"""Cuts every photo of a folder inside a centred box and writes RGBA cut-outs.
Usage: batch_cutout.py IN_DIR OUT_DIR [MARGIN]  (MARGIN: share of each side, default 0.1)"""
import pathlib, sys
import numpy as np
from PIL import Image
import zorvse

src, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
margin = float(sys.argv[3]) if len(sys.argv) > 3 else 0.1
out.mkdir(parents=True, exist_ok=True)
for photo in sorted(p for p in src.iterdir() if p.suffix.lower() in (".png", ".jpg", ".jpeg")):
    rgb = np.asarray(Image.open(photo).convert("RGB"))
    h, w = rgb.shape[:2]
    mx, my = int(w * margin), int(h * margin)
    mask = zorvse.cut_box(rgb, (mx, my, w - 1 - mx, h - 1 - my))
    Image.fromarray(np.dstack([rgb, mask * np.uint8(255)])).save(out / f"{photo.stem}.png")
    print(f"{photo.name}: {mask.sum()} object pixels -> {out / (photo.stem + '.png')}")
