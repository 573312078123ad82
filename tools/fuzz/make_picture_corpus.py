#!/usr/bin/env python3
"""Writes the hand-built seeds of the reference_record and layer_paste fuzz targets:
pictures whose headers name sizes their use cannot take, whole or cut short. Run once;
the output is committed.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, 'corpus')
PNG_FLAVOUR = 2  # the layer_paste target's first byte: the clipboard's "image/png"


def part(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def bilevel_png(width, height, keep=None):
    """A 1-bit grey PNG of the size, all black: the fewest bytes for its pixels; with
    keep, only its first keep bytes."""
    row = b'\0' * (1 + (width + 7) // 8)
    data = (b'\x89PNG\r\n\x1a\n' + part(b'IHDR', struct.pack('>IIBBBBB', width, height, 1, 0, 0, 0, 0)) +
            part(b'IDAT', zlib.compress(row * height, 9)) + part(b'IEND', b''))
    return data if keep is None else data[:keep]


def chunk(tag, payload):
    return struct.pack('<Iq', tag, len(payload)) + payload


def main():
    seeds = {
        # A reference record whose picture is a whole 16384 x 16384.
        ('reference_record', 'picture_beyond_the_largest'): chunk(0xFF003500, chunk(0xFF003501,
                                                                                   bilevel_png(16384, 16384))),
        # A pasted picture of 142 bytes whose header says 16384 x 16384.
        ('layer_paste', 'image_png_cut_short'): bytes([PNG_FLAVOUR]) + bilevel_png(16384, 16384, keep=142),
    }
    for (target, name), data in seeds.items():
        folder = os.path.join(CORPUS, target)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
