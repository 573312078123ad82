#!/usr/bin/env python3
"""Writes the seed corpus of the stencil_record fuzz target. Run once; the output is
committed.

Each seed is one stencil record as the stencil writes it: chunk 0xFF003800 holding the
field chunks and, for image stencils with their image, the shape as an 8-bit PNG.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'corpus', 'stencil_record')


def chunk(tag, payload):
    return struct.pack('<IQ', tag, len(payload)) + payload


def png_grey(width, height, pixel):
    def part(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)
    rows = b''.join(b'\0' + bytes(pixel(x, y) for x in range(width)) for y in range(height))
    return (b'\x89PNG\r\n\x1a\n' + part(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 0, 0, 0, 0)) +
            part(b'IDAT', zlib.compress(rows)) + part(b'IEND', b''))


def png_grey_header(width, height, rows):
    """A grey PNG whose header names width x height and whose data holds only its first rows
    of zeros: a picture too large to decode is known from its header alone."""
    def part(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + part(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 0, 0, 0, 0)) +
            part(b'IDAT', zlib.compress((b'\0' * (width + 1)) * rows, 9)) + part(b'IEND', b''))


def record(kind, style=0, scale=1.0, turns=0.0, pivot=(0.0, 0.0), centre=(0.0, 0.0), flip_h=0, flip_v=0,
           inverted=0, length=350.0, units_a=0, units_b=1, shown=1, image=None):
    fields = b''.join([
        chunk(0xFF003801, struct.pack('<f', scale)),
        chunk(0xFF003802, struct.pack('<f', turns)),
        chunk(0xFF003803, struct.pack('<ff', *pivot)),
        chunk(0xFF003804, struct.pack('<ff', *centre)),
        chunk(0xFF003805, struct.pack('<I', flip_h)),
        chunk(0xFF003806, struct.pack('<I', flip_v)),
        chunk(0xFF003807, struct.pack('<I', inverted)),
        chunk(0xFF003808, struct.pack('<i', kind)),
        chunk(0xFF003809, struct.pack('<i', style)),
        chunk(0xFF00380A, struct.pack('<f', length)),
        chunk(0xFF00380B, struct.pack('<i', units_a)),
        chunk(0xFF00380C, struct.pack('<i', units_b)),
        chunk(0xFF00380E, struct.pack('<I', shown)),
    ])
    if image is not None:
        fields += chunk(0xFF00380D, image)
    return chunk(0xFF003800, fields)


def main():
    os.makedirs(OUT, exist_ok=True)
    disc = png_grey(24, 16, lambda x, y: 255 if (x - 12) ** 2 + (y - 8) ** 2 < 40 else (x * 9 + y) & 63)
    seeds = {
        'ruler': record(1, style=1, scale=1.0, turns=0.125, centre=(40.0, -12.5), length=365.0, units_b=3),
        'image_png': record(0, style=0, scale=0.75, turns=0.3, pivot=(2.0, 3.0), centre=(-20.0, 8.0), image=disc),
        'flipped': record(0, style=2, scale=1.5, turns=0.6, pivot=(-4.0, 1.0), centre=(12.0, 30.0), flip_h=1,
                          flip_v=1, image=disc),
        'inverted': record(0, style=1, inverted=1, shown=0, image=disc),
        'without_image': record(0, style=0, scale=2.0, centre=(5.0, 5.0)),
        # Values no stencil can be given: kept to the ranges of the setters.
        'huge_scale_ruler': record(1, style=1, scale=1e30, length=1e30),
        # A shape picture too large to be decoded: passed over from its header.
        'large_shape_picture': record(0, style=0, image=png_grey_header(20000, 20000, 16)),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
