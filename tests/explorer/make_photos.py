#!/usr/bin/python3
"""Writes photographs of the sample picture for the explorer page's test:
the same JPEG (Pillow, one encoding, so every file holds the same scan) with
an Exif orientation tag in each byte order, without one, and with tags
that name no orientation; and a PNG carrying the tag in an eXIf chunk.

  make_photos.py SAMPLE.png DIR

DIR/photos.txt lists each file: "name tag" (tag "-" for none).
"""
import os
import struct
import sys

from PIL import Image

# name, tag (None: no Exif block), TIFF byte order
JPEGS = [("photo-none.jpg", None, None)] + [
    (f"photo-tag{tag}-{order}.jpg", tag, order)
    for tag, order in [(1, "II"), (2, "MM"), (3, "II"), (4, "MM"), (5, "II"), (6, "MM"),
                       (6, "II"), (7, "MM"), (8, "II"), (0, "MM"), (9, "II")]]


def exif(tag, order):
    """An Exif block whose first directory holds the orientation alone."""
    e = "<" if order == "II" else ">"
    tiff = order.encode() + struct.pack(e + "HI", 42, 8)
    tiff += struct.pack(e + "H", 1) + struct.pack(e + "HHIHH", 0x0112, 3, 1, tag, 0)
    return tiff + struct.pack(e + "I", 0)


def main():
    sample, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    picture = Image.open(sample).convert("RGB")
    listed = []
    for name, tag, order in JPEGS:
        extra = {} if tag is None else {"exif": b"Exif\0\0" + exif(tag, order)}
        picture.save(os.path.join(out, name), quality=95, subsampling=0, **extra)
        listed.append(f"{name} {'-' if tag is None else tag}")
    picture.save(os.path.join(out, "photo-tag6.png"), exif=exif(6, "MM"))
    listed.append("photo-tag6.png 6")
    with open(os.path.join(out, "photos.txt"), "w") as f:
        f.write("\n".join(listed) + "\n")


main()
