#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Ovix authors
"""Writes the fuzz targets' seed files: small valid images of every kind the readers take, a few
broken ones, and preset files. The seeds are kept in git; run this again after changing it."""

import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent
IMAGES = HERE / "seeds" / "fuzz_image"
PRESETS = HERE / "seeds" / "fuzz_presets"


# ------------------------------------------------------------------------------------------------
# BMP


def bmp(width, height, bits, rows, header=40, compression=0, masks=(), palette=b"", colours=0,
        pad=True, offset=None, planes=1):
    """rows: stored rows as bytes, first stored row first, unpadded."""
    if header == 12:
        info = struct.pack("<IHHHH", 12, width & 0xFFFF, height & 0xFFFF, planes, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, height, planes, bits, compression, 0, 2835, 2835,
                           colours, 0)
        extra = b"".join(struct.pack("<I", m) for m in masks)
        if header > 40:
            # Masks inside the longer headers, the rest of the header left 0 (sRGB for v4/v5).
            body = extra.ljust(header - 40, b"\0")
            if header in (108, 124):
                body = body[:16] + struct.pack("<I", 0x73524742) + body[20:]
            info += body[: header - 40]
            extra = b""
        info += extra
    pixels = b""
    for r in rows:
        pixels += r + (b"\0" * (-len(r) % 4) if pad else b"")
    start = 14 + len(info) + len(palette)
    if offset is None:
        offset = start
    data = info + palette
    data = data.ljust(offset - 14, b"\0") + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(data), 0, 0, offset) + data


def bgr(*rgb):
    return b"".join(bytes((b, g, r)) for r, g, b in rgb)


def bgra(*rgba):
    return b"".join(bytes((b, g, r, a)) for r, g, b, a in rgba)


def u16s(*v):
    return b"".join(struct.pack("<H", x) for x in v)


def u32s(*v):
    return b"".join(struct.pack("<I", x) for x in v)


def palette4(*rgb):
    return b"".join(bytes((b, g, r, 0)) for r, g, b in rgb)


def palette3(*rgb):
    return b"".join(bytes((b, g, r)) for r, g, b in rgb)


def bmp_seeds():
    red, green, blue, white = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)
    rows24 = [bgr(red, green, blue), bgr(white, (10, 20, 30), (0, 0, 0))]
    rows32 = [bgra((255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0)),
              bgra((1, 2, 3, 4), (200, 100, 50, 255), (9, 9, 9, 9))]
    rows32_zero_alpha = [bgra((255, 0, 0, 0), (0, 255, 0, 0), (0, 0, 255, 0))]
    argb = (0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    s = {
        "bmp-24-bottom-up.bmp": bmp(3, 2, 24, rows24),
        "bmp-24-top-down.bmp": bmp(3, -2, 24, rows24),
        "bmp-32-basic-alpha.bmp": bmp(3, 2, 32, rows32),
        "bmp-32-basic-zero-alpha.bmp": bmp(3, 1, 32, rows32_zero_alpha),
        "bmp-32-bitfields-basic.bmp": bmp(3, 2, 32, rows32, compression=3, masks=argb[:3]),
        "bmp-32-alphabitfields.bmp": bmp(3, 2, 32, rows32, compression=6, masks=argb),
        "bmp-32-v3-masks.bmp": bmp(3, 2, 32, rows32, header=56, compression=3, masks=argb),
        "bmp-32-v4-masks.bmp": bmp(3, 2, 32, rows32, header=108, compression=3, masks=argb),
        "bmp-32-v5-masks-top-down.bmp": bmp(3, -2, 32, rows32, header=124, compression=3, masks=argb),
        "bmp-32-v4-odd-masks.bmp": bmp(2, 1, 32, [u32s(0x12345678, 0x9ABCDEF0)], header=108, compression=3,
                                        masks=(0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000)),
        "bmp-32-v5-zero-alpha-mask.bmp": bmp(3, 1, 32, rows32_zero_alpha, header=124, compression=3,
                                             masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0)),
        "bmp-16-555.bmp": bmp(3, 2, 16, [u16s(0x7C00, 0x03E0, 0x001F), u16s(0x7FFF, 0, 0x1234)]),
        "bmp-16-565-bitfields.bmp": bmp(3, 2, 16, [u16s(0xF800, 0x07E0, 0x001F), u16s(0xFFFF, 0, 0x1234)],
                                        compression=3, masks=(0xF800, 0x07E0, 0x001F)),
        "bmp-16-v5-4444.bmp": bmp(2, 1, 16, [u16s(0xF00F, 0x0FF0)], header=124, compression=3,
                                  masks=(0x0F00, 0x00F0, 0x000F, 0xF000)),
        "bmp-8-palette.bmp": bmp(3, 2, 8, [bytes((0, 1, 2)), bytes((2, 1, 0))], colours=3,
                                 palette=palette4(red, green, blue)),
        "bmp-8-palette-short.bmp": bmp(3, 1, 8, [bytes((0, 1, 255))], colours=0,
                                       palette=palette4(red, green)),
        "bmp-4-palette.bmp": bmp(5, 2, 4, [bytes((0x01, 0x23, 0x40)), bytes((0xF0, 0x0F, 0x00))],
                                 colours=16, palette=palette4(*[(i * 16, 255 - i * 16, i) for i in range(16)])),
        "bmp-1-palette.bmp": bmp(9, 2, 1, [bytes((0b10110011, 0b10000000)), bytes((0xFF, 0))], colours=2,
                                 palette=palette4((0, 0, 0), white)),
        "bmp-core-24.bmp": bmp(3, 2, 24, rows24, header=12),
        "bmp-core-8-palette.bmp": bmp(3, 1, 8, [bytes((0, 1, 2))], header=12, palette=palette3(red, green, blue)),
        "bmp-os2-64-24.bmp": bmp(3, 2, 24, rows24, header=64),
        "bmp-v2-52-16.bmp": bmp(2, 1, 16, [u16s(0xF800, 0x001F)], header=52, compression=3,
                                masks=(0xF800, 0x07E0, 0x001F)),
        "bmp-empty-width.bmp": bmp(0, 2, 24, []),
        # Run-length encoded: 8-bit with a run, an absolute run, a delta, end of line and end of picture.
        "bmp-rle8.bmp": bmp(4, 2, 8, [bytes((4, 1, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1))], compression=1, colours=3,
                            palette=palette4(red, green, blue), pad=False),
        "bmp-rle8-delta.bmp": bmp(4, 3, 8, [bytes((0, 2, 1, 1, 2, 2, 0, 0, 0, 1))], compression=1, colours=3,
                                  palette=palette4(red, green, blue), pad=False),
        "bmp-rle4.bmp": bmp(4, 1, 4, [bytes((4, 0x12, 0, 0, 0, 1))], compression=2, colours=3,
                            palette=palette4(red, green, blue), pad=False),
        # Broken ones.
        "bad-bmp-signature-only.bmp": b"BM",
        "bad-bmp-truncated-pixels.bmp": bmp(3, 2, 24, rows24)[:-5],
        "bad-bmp-offset-past-end.bmp": bmp(3, 2, 24, rows24, offset=4000)[:80],
        "bad-bmp-huge.bmp": bmp(100000, 100000, 24, [bgr(red)]),
        "bad-bmp-header-size.bmp": bmp(1, 1, 24, [bgr(red)], header=41),
        "bad-bmp-zero-planes.bmp": bmp(1, 1, 24, [bgr(red)], planes=0),
        "bad-bmp-depth.bmp": bmp(1, 1, 7, [bgr(red)]),
        "bmp-rle8-large.bmp": bmp(2000, 2000, 8, [bytes((0, 1))], compression=1, colours=2,
                                    palette=palette4(red, green), pad=False),
    }
    return s


# ------------------------------------------------------------------------------------------------
# PNG and the other formats Qt Gui reads


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, depth, colour, raw_rows, extra=b"", interlace=0, level=9):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    raw = b"".join(b"\0" + r for r in raw_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw, level)) +
            chunk(b"IEND", b""))


def png_seeds():
    rgba = [bytes((255, 0, 0, 255, 0, 255, 0, 128)), bytes((0, 0, 255, 0, 9, 9, 9, 9))]
    rgb = [bytes((255, 0, 0, 0, 255, 0, 0, 0, 255))]
    s = {
        "png-rgba.png": png(2, 2, 8, 6, rgba),
        "png-rgb.png": png(3, 1, 8, 2, rgb),
        "png-grey.png": png(3, 1, 8, 0, [bytes((0, 128, 255))]),
        "png-grey-alpha.png": png(2, 1, 8, 4, [bytes((0, 255, 200, 100))]),
        "png-rgba-16.png": png(1, 1, 16, 6, [bytes((255, 255, 0, 0, 128, 0, 255, 255))]),
        "png-palette-trns.png": png(3, 1, 8, 3, [bytes((0, 1, 2))],
                                    extra=chunk(b"PLTE", bytes((255, 0, 0, 0, 255, 0, 0, 0, 255))) +
                                    chunk(b"tRNS", bytes((0, 128)))),
        "png-palette-2bit.png": png(4, 1, 2, 3, [bytes((0b00011011,))],
                                    extra=chunk(b"PLTE", bytes((255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9)))),
        "png-gamma.png": png(1, 1, 8, 2, [bytes((10, 20, 30))], extra=chunk(b"gAMA", struct.pack(">I", 45455))),
        # Adam7 with a 1 x 1 picture: only the first pass holds a pixel.
        "png-interlaced.png": png(1, 1, 8, 6, [bytes((1, 2, 3, 4))], interlace=1),
        "bad-png-truncated.png": png(2, 2, 8, 6, rgba)[:50],
        "bad-png-crc.png": png(2, 2, 8, 6, rgba).replace(b"IEND", b"IEND", 1)[:-1] + b"\0",
        "bad-png-huge.png": png(100000, 1, 8, 0, [bytes(16)]),
        "bad-png-short-data.png": png(64, 64, 8, 6, [bytes(4) for _ in range(3)]),
    }
    # The other formats Qt Gui reads without plugins, plus the ICO and GIF plugins.
    s["ppm-p6.ppm"] = b"P6\n2 1\n255\n" + bytes((255, 0, 0, 0, 0, 255))
    s["pgm-p2.pgm"] = b"P2\n2 2\n15\n0 5\n10 15\n"
    s["pbm-p4.pbm"] = b"P4\n9 1\n" + bytes((0b10101010, 0b10000000))
    s["xbm.xbm"] = (b"#define t_width 8\n#define t_height 2\nstatic char t_bits[] = {\n  0x81, 0x7e };\n")
    s["xpm.xpm"] = (b'/* XPM */\nstatic char *t[] = {\n"2 2 2 1",\n"a c #FF0000",\n"b c None",\n"ab",\n"ba"};\n')
    gif_body = bytes((0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0))
    s["gif-1x1.gif"] = (b"GIF89a" + struct.pack("<HH", 1, 1) + bytes((0x80, 0, 0)) +
                        bytes((255, 0, 0, 0, 0, 0)) + gif_body + b";")
    inner = bmp(2, 4, 32, [bgra((255, 0, 0, 255), (0, 255, 0, 255))] * 2 + [bytes(4)] * 2)[14:]
    inner = inner[:8] + struct.pack("<i", 4) + inner[12:]  # ICO pictures give twice the height
    s["ico-32.ico"] = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 2, 2, 0, 0, 1, 32, len(inner),
                                                                 22) + inner
    s["bad-empty"] = b""
    s["bad-text"] = b"this is not a picture\n"
    return s


# ------------------------------------------------------------------------------------------------
# Preset files


def preset_seeds():
    return {
        "plummer.ini": ("[Sélection...]\nNbrEtoiles=30000\nDiametre=13\nZoom=7\nEtalement=66\n\n"
                        "[Style M13]\nNbrEtoiles=60000\nDiametre=20\nZoom=9\nEtalement=80\n").encode("utf-8"),
        "crlf-bom.ini": b"\xef\xbb\xbf[Etal\xc3\xa9]\r\nNbrEtoiles=100000\r\nDiametre=100\r\nZoom=100000\r\n"
                        b"Etalement=400\r\n",
        "latin1.ini": b"[S\xe9lection...]\nNbrEtoiles = 50 \nZoom=+10\n",
        "odd-values.ini": b"[A]\nNbrEtoiles=abc\nDiametre=-5\nZoom=2147483648\nEtalement= 0x10\n"
                          b"[a]\nZoom=0\n[ B ]\n; comment\n# other comment\nDiametre=1 ; not a comment\n",
        "keys-before-section.ini": b"NbrEtoiles=1\n[x]\nnbretoiles=200000\nZOOM=3\n[]\nDiametre=4\n",
        "broken-lines.ini": b"[unclosed\nkey without value\n=5\n[x]]tail\nEtalement=\n[y]\r\rZoom=12",
        # After the NUL: the name to save under.
        "save-new.ini": b"[Style M3]\nNbrEtoiles=500\n\0Style M37",
        "save-blanks.ini": b"[x]\nZoom=5\n\0 X \0",
        "save-refused.ini": b"[x]\nZoom=5\n\0bad]name",
        # Keys without a section name: SimpleIni writes them first, without a header.
        "save-nameless-section.ini": b"[x]\nZoom=1\n[]\nDiametre=4\n\0y",
        "save-stray-bom.ini": b"\n\xef\xbb\xbfDiametre=\0X",
        "empty.ini": b"",
    }


def write(folder, files):
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in files.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    write(IMAGES, {**bmp_seeds(), **png_seeds()})
    write(PRESETS, preset_seeds())
