#!/usr/bin/python3
"""Writes the picture files the substitute host's tests read, from known
pixels, with the programs people use (ImageMagick, Pillow) and a few by hand
for layouts neither writes.  Each file is checked to be the variant its name
says (depth, compression, row order, chroma sampling) before it is listed.

  make_pictures.py DIR

DIR/pictures.txt lists each good file: "name width height pixel..." with
the pixels 0xRRGGBB in screen order (top row first), in hex.  For the JPEG
the pixels are what libjpeg-turbo's djpeg decodes.  DIR/bad/ holds the
files a reader must refuse.  Needs /usr/bin/python3 with Pillow (Debian's
python3-pil), ImageMagick's convert and djpeg (libjpeg-turbo-progs).
"""
import argparse
import io
import os
import struct
import subprocess

from PIL import Image

# Palette pictures: index (x, y) -> palette entry; runs of three along a
# row, so that run-length coding has runs to code.  Rows all differ, and
# every colour has three different bytes.
W, H = 13, 4


def palette(count):
    return [((17 + 47 * i) % 256, (201 + 29 * i) % 256, (90 + 83 * i) % 256) for i in range(count)]


def indices(count):
    return [((x // 3) * 7 + y * 5 + x % 2 * (count > 2)) % count for y in range(H) for x in range(W)]


def true_colour():
    return [((x * 19 + y * 61) % 256, (250 - x * 13 - y * 3) % 256, (x * 7 + y * 40 + 9) % 256)
            for y in range(H) for x in range(W)]


def raw(pixels):
    return bytes(b for p in pixels for b in p[:3])


def convert(pixels, size, args):
    """ImageMagick's convert from raw 8-bit RGB; args end with the output."""
    subprocess.run(["convert", "-size", "%dx%d" % size, "-depth", "8", "rgb:-"] + args,
                   input=raw(pixels), check=True)


def pillow(pixels, size, mode="RGB"):
    image = Image.new(mode, size)
    image.putdata(pixels)
    return image


def pillow_palette(count):
    image = Image.new("P", (W, H))
    image.putpalette([b for c in palette(count) for b in c])
    image.putdata(indices(count))
    return image


def bmp_header(path):
    data = open(path, "rb").read()
    size, width, height, planes, bits, compression = struct.unpack("<IiiHHI", data[14:34])
    return {"header": size, "height": height, "bits": bits, "compression": compression}


def bmp_by_hand(path, pixels, size, bits, top_down=False, masks=None, fourth=0):
    """A BMP with a 40-byte header at 24 or 32 bits, masks after the header
    (compression 3) when given."""
    width, height = size
    stride = (width * bits // 8 + 3) & ~3
    rows = []
    for y in range(height):
        row = bytearray()
        for r, g, b in pixels[y * width:(y + 1) * width]:
            row += bytes([b, g, r]) + (bytes([fourth]) if bits == 32 else b"")
        rows.append(bytes(row) + b"\0" * (stride - len(row)))
    if not top_down:
        rows.reverse()
    extra = struct.pack("<III", *masks) if masks else b""
    offset = 14 + 40 + len(extra)
    body = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits,
                       3 if masks else 0, len(body), 0, 0, 0, 0)
    head = b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset)
    open(path, "wb").write(head + info + extra + body)


def png_ihdr(path):
    data = open(path, "rb").read()
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", data[16:29])
    return {"depth": depth, "colour": colour, "interlace": interlace}


def jpeg_sampling(path):
    """The (h, v) sampling factors of each component in the frame header."""
    data = open(path, "rb").read()
    at = 2
    while at < len(data):
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            count = data[at + 9]
            return [(data[at + 11 + 3 * i] >> 4, data[at + 11 + 3 * i] & 15) for i in range(count)]
        at += 2 + length
    raise SystemExit("no frame header in " + path)


def djpeg(path):
    """The pixels as libjpeg-turbo's djpeg decodes them (binary PPM)."""
    ppm = subprocess.run(["djpeg", "-pnm", path], check=True, capture_output=True).stdout
    image = Image.open(io.BytesIO(ppm))
    return list(image.convert("RGB").getdata())


def gif_parts(data):
    """A GIF file cut at its colour tables: the 13 bytes of header and logical
    screen descriptor, the global table, the extensions before the first
    image, that image's 10-byte descriptor, its local table, the rest."""
    at = 13
    table = 3 << (data[10] & 7) + 1 if data[10] & 0x80 else 0
    head, global_table = data[:13], data[at:at + table]
    at += table
    start = at
    while data[at] == 0x21:
        at += 2
        while data[at]:
            at += 1 + data[at]
        at += 1
    expect(data[at] == 0x2C, "no image descriptor where expected in a GIF")
    descriptor = data[at:at + 10]
    local = 3 << (descriptor[9] & 7) + 1 if descriptor[9] & 0x80 else 0
    return (head, global_table, data[start:at], descriptor, data[at + 10:at + 10 + local],
            data[at + 10 + local:])


def gif_moved_table(data, to):
    """The GIF with its global colour table moved to its first image ("local")
    or dropped, so that no table is left ("none")."""
    head, table, extensions, descriptor, local, rest = gif_parts(data)
    expect(table and not local, "the GIF to change has a global table only")
    flags = head[10]
    head = head[:10] + bytes([flags & 0x70]) + head[11:]
    if to == "local":
        descriptor = descriptor[:9] + bytes([descriptor[9] | 0x80 | flags & 7])
        return head + extensions + descriptor + table + rest
    return head + extensions + descriptor + rest


def over_white(r, g, b, a):
    return tuple((c * a + 255 * (255 - a) + 127) // 255 for c in (r, g, b))


def expect(condition, what):
    if not condition:
        raise SystemExit("make_pictures: " + what)


def main():
    parser = argparse.ArgumentParser(
        prog="make_pictures.py",
        description="Writes the substitute host's test pictures and their known pixels.")
    parser.add_argument("directory", metavar="DIR",
                        help="where the pictures and pictures.txt go (bad/ beneath it)")
    out = parser.parse_args().directory
    os.makedirs(os.path.join(out, "bad"), exist_ok=True)
    listed = []

    def good(name, pixels, size=(W, H)):
        listed.append("%s %d %d %s" % (name, size[0], size[1],
                                       " ".join("%06x" % (r << 16 | g << 8 | b) for r, g, b in pixels)))

    def at(name):
        return os.path.join(out, name)

    colours = true_colour()
    for count, name, bits in ((2, "bmp-1bit.bmp", 1), (16, "bmp-4bit.bmp", 4)):
        pixels = [palette(count)[i] for i in indices(count)]
        convert(pixels, (W, H), ["-type", "Palette", "BMP3:" + at(name)])
        header = bmp_header(at(name))
        expect(header["bits"] == bits and header["compression"] == 0, "%s is %s" % (name, header))
        good(name, pixels)

    paletted = [palette(40)[i] for i in indices(40)]
    pillow_palette(40).save(at("bmp-8bit.bmp"))
    header = bmp_header(at("bmp-8bit.bmp"))
    expect(header["bits"] == 8 and header["compression"] == 0, "bmp-8bit.bmp is %s" % header)
    good("bmp-8bit.bmp", paletted)

    # ImageMagick's own 8-bit BMP is run-length coded.
    convert(paletted, (W, H), ["-type", "Palette", "BMP3:" + at("bmp-8bit-rle.bmp")])
    header = bmp_header(at("bmp-8bit-rle.bmp"))
    expect(header["bits"] == 8 and header["compression"] == 1, "bmp-8bit-rle.bmp is %s" % header)
    good("bmp-8bit-rle.bmp", paletted)

    pillow(colours, (W, H)).save(at("bmp-24bit.bmp"))
    convert(colours, (W, H), [at("bmp-24bit-v5.bmp")])
    bmp_by_hand(at("bmp-24bit-topdown.bmp"), colours, (W, H), 24, top_down=True)
    for name, size in (("bmp-24bit.bmp", 40), ("bmp-24bit-v5.bmp", 124), ("bmp-24bit-topdown.bmp", 40)):
        header = bmp_header(at(name))
        expect(header["bits"] == 24 and header["header"] == size and
               (header["height"] < 0) == ("topdown" in name), "%s is %s" % (name, header))
        good(name, colours)

    # 16 bits, 5-6-5 bit fields: channels of 0 or 255 only, which every
    # widening of 5 or 6 bits to 8 keeps.
    extremes = [tuple(255 * (c >> k & 1) for k in (2, 1, 0)) for c in (v % 8 for v in indices(8))]
    convert(extremes, (W, H), ["-define", "bmp:subtype=RGB565", at("bmp-16bit-565.bmp")])
    header = bmp_header(at("bmp-16bit-565.bmp"))
    expect(header["bits"] == 16 and header["compression"] == 3, "bmp-16bit-565.bmp is %s" % header)
    good("bmp-16bit-565.bmp", extremes)

    # 32 bits without bit fields: the fourth byte is no alpha (0 here).
    bmp_by_hand(at("bmp-32bit.bmp"), colours, (W, H), 32)
    # Bit fields after a 40-byte header, no alpha mask.
    bmp_by_hand(at("bmp-32bit-bitfields.bmp"), colours, (W, H), 32,
                masks=(0xFF0000, 0xFF00, 0xFF), fourth=0)
    # ImageMagick's 32-bit file: a 124-byte header, bit fields with alpha.
    convert(colours, (W, H), ["-alpha", "on", at("bmp-32bit-alpha.bmp")])
    for name, compression, size in (("bmp-32bit.bmp", 0, 40), ("bmp-32bit-bitfields.bmp", 3, 40),
                                    ("bmp-32bit-alpha.bmp", 3, 124)):
        header = bmp_header(at(name))
        expect(header["bits"] == 32 and header["compression"] == compression and
               header["header"] == size, "%s is %s" % (name, header))
        good(name, colours)

    pillow(colours, (W, H)).save(at("png-rgb.png"))
    pillow_palette(40).save(at("png-palette.png"))
    grey = [(v, v, v) for v in (r for r, g, b in colours)]
    pillow([v[0] for v in grey], (W, H), "L").save(at("png-grey.png"))
    convert(colours, (W, H), ["-depth", "16", "PNG48:" + at("png-16bit.png")])
    convert(colours, (W, H), ["-interlace", "PNG", "PNG24:" + at("png-interlaced.png")])
    alpha = [(r, g, b, (x * 41 + y * 67) % 256 if x else (0, 255)[y % 2])
             for (r, g, b), x, y in ((colours[i], i % W, i // W) for i in range(W * H))]
    pillow(alpha, (W, H), "RGBA").save(at("png-alpha.png"))
    for name, depth, colour, interlace in (("png-rgb.png", 8, 2, 0), ("png-palette.png", 8, 3, 0),
                                           ("png-grey.png", 8, 0, 0), ("png-16bit.png", 16, 2, 0),
                                           ("png-interlaced.png", 8, 2, 1), ("png-alpha.png", 8, 6, 0)):
        ihdr = png_ihdr(at(name))
        expect(ihdr == {"depth": depth, "colour": colour, "interlace": interlace},
               "%s is %s" % (name, ihdr))
    good("png-rgb.png", colours)
    good("png-palette.png", paletted)
    good("png-grey.png", grey)
    good("png-16bit.png", colours)
    good("png-interlaced.png", colours)
    good("png-alpha.png", [over_white(*p) for p in alpha])

    # Several frames or pages: the first is read.
    second = pillow_palette(16)
    pillow_palette(40).save(at("gif.gif"))
    pillow_palette(40).save(at("gif-2frames.gif"), save_all=True, append_images=[second])
    pillow(colours, (W, H)).save(at("tiff.tif"))
    pillow(colours, (W, H)).save(at("tiff-lzw.tif"), compression="tiff_lzw")
    pillow(colours, (W, H)).save(at("tiff-2pages.tif"), save_all=True,
                                 append_images=[pillow(list(reversed(colours)), (W, H))])
    expect(Image.open(at("gif-2frames.gif")).n_frames == 2, "gif-2frames.gif has one frame")
    expect(Image.open(at("tiff-2pages.tif")).n_frames == 2, "tiff-2pages.tif has one page")
    good("gif.gif", paletted)
    good("gif-2frames.gif", paletted)
    # A GIF's colours may come from a table of the first image's own, after
    # extensions (a comment of two sub-blocks, a graphic control block).
    commented = io.BytesIO()
    pillow_palette(40).save(commented, "GIF", comment=b"pictures " * 40, duration=100)
    open(at("gif-local-table.gif"), "wb").write(gif_moved_table(commented.getvalue(), "local"))
    _, table, extensions, _, local, _ = gif_parts(open(at("gif-local-table.gif"), "rb").read())
    expect(not table and local and extensions.count(b"\x21") >= 2,
           "gif-local-table.gif has a global table, no local one or no extensions")
    good("gif-local-table.gif", paletted)
    for name in ("tiff.tif", "tiff-lzw.tif", "tiff-2pages.tif"):
        good(name, colours)

    # A 4:4:4 JPEG of a smooth picture, against libjpeg-turbo's decoding.
    size = (48, 32)
    smooth = [(40 + 4 * x, 200 - 3 * y, 90 + 2 * x + 2 * y) for y in range(size[1]) for x in range(size[0])]
    pillow(smooth, size).save(at("jpeg-444.jpg"), quality=92, subsampling=0)
    expect(jpeg_sampling(at("jpeg-444.jpg")) == [(1, 1)] * 3, "jpeg-444.jpg is subsampled")
    good("jpeg-444.jpg", djpeg(at("jpeg-444.jpg")), size)

    # Files to refuse.
    bad = os.path.join(out, "bad")
    open(os.path.join(bad, "empty.png"), "wb").close()
    open(os.path.join(bad, "text.png"), "w").write("This is a text file, not a picture.\n")
    photo = pillow([((x * 5) % 256, (y * 3) % 256, (x * y) % 256) for y in range(150) for x in range(200)],
                   (200, 150))
    for name, form in (("truncated.png", "PNG"), ("truncated.jpg", "JPEG")):
        data = io.BytesIO()
        photo.save(data, form)
        open(os.path.join(bad, name), "wb").write(data.getvalue()[:len(data.getvalue()) // 2])

    def header_only(name, width, height):
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 0, 0, 0, 0)
        open(os.path.join(bad, name), "wb").write(b"BM" + struct.pack("<IHHI", 54, 0, 0, 54) + info)

    # A GIF with no colour table at all, neither global nor local.
    open(os.path.join(bad, "gif-no-colour-table.gif"), "wb").write(
        gif_moved_table(commented.getvalue(), "none"))
    _, table, _, _, local, _ = gif_parts(open(os.path.join(bad, "gif-no-colour-table.gif"), "rb").read())
    expect(not table and not local, "gif-no-colour-table.gif has a colour table")

    header_only("huge.bmp", 100000, 100000)
    header_only("side-32768.bmp", 32768, 1)
    header_only("pixels-8193x8192.bmp", 8193, 8192)
    header_only("side-32767.bmp", 32767, 1)  # a size it holds, but no pixels
    Image.new("RGB", (40000, 1), (1, 2, 3)).save(os.path.join(bad, "wide.png"))
    os.makedirs(os.path.join(bad, "folder.png"), exist_ok=True)

    open(os.path.join(out, "pictures.txt"), "w").write("\n".join(listed) + "\n")


if __name__ == "__main__":
    main()
