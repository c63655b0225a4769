#!/usr/bin/env python3
"""Writes the BMP decoder's seed pictures into fuzz/corpus/bmp: tiny 3 x 2 images
of every depth the decoder reads, a top-down one, bitfields and the old core
header, so that the fuzzer starts from inputs that reach the pixel loops."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "bmp")
W, H = 3, 2
PALETTE = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]


def rows(bpp, pixel):
    """Pixel rows, bottom row first as stored, each padded to 4 bytes."""
    stride = (W * bpp + 31) // 32 * 4
    out = []
    for y in range(H):
        if bpp >= 8:
            row = b"".join(pixel(x, y) for x in range(W))
        else:
            bits = 0
            for x in range(W):
                bits = (bits << bpp) | (x + y) % (1 << bpp)
            used = W * bpp
            bits <<= (8 - used % 8) % 8
            row = bits.to_bytes((used + 7) // 8, "big")
        out.append(row.ljust(stride, b"\0"))
    return out


def bmp(bpp, top_down=False, bitfields=False, core=False):
    if bpp <= 8:
        entry = 3 if core else 4
        # The core header has no colour count: its palette is always full.
        colors = PALETTE[: min(4, 1 << bpp)]
        if core:
            colors = colors + [(g, g, g) for g in range((1 << bpp) - len(colors))]
        palette = b"".join(bytes((b, g, r)) + b"\0" * (entry - 3) for r, g, b in colors)
        body = rows(bpp, lambda x, y: bytes(((x + y) % 4,)))
    else:
        palette = b""
        body = rows(bpp, lambda x, y: bytes((40 * x, 100 * y, 200)) + (b"\xff" if bpp == 32 else b""))
    stored = body if top_down else body[::-1]
    data = b"".join(stored)
    height = -H if top_down else H
    if core:
        info = struct.pack("<IHhHH", 12, W, height, 1, bpp)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, W, height, 1, bpp, 3 if bitfields else 0, len(data), 2835, 2835,
                           len(palette) // 4, 0)
        if bitfields:
            info += struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF)
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + palette + data


SEEDS = {
    "bpp1.bmp": bmp(1),
    "bpp4.bmp": bmp(4),
    "bpp8.bmp": bmp(8),
    "bpp24.bmp": bmp(24),
    "bpp32.bmp": bmp(32),
    "bpp32_bitfields.bmp": bmp(32, bitfields=True),
    "bpp24_top_down.bmp": bmp(24, top_down=True),
    "bpp8_core_header.bmp": bmp(8, core=True),
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
