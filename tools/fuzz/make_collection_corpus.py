#!/usr/bin/env python3
"""Writes the seed corpus of the stencil_collection fuzz target. Run once; the output is
committed.

Each seed lays out collections: a count byte and the collection names (a length byte and
the name each), then files (folder byte, name length byte, name, body length as u16
little-endian, body). Folder 0 is the application stencil folder, 1 the user's, then the
application and user folders of each collection in turn.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'corpus', 'stencil_collection')


def png_grey(width, height):
    def part(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)
    rows = b''.join(b'\0' + bytes((x * 9 + y * 5) & 0xFF for x in range(width)) for y in range(height))
    return (b'\x89PNG\r\n\x1a\n' + part(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 0, 0, 0, 0)) +
            part(b'IDAT', zlib.compress(rows)) + part(b'IEND', b''))


def jpeg():
    with open(os.path.join(HERE, 'corpus', 'jpeg', 'grey.jpg'), 'rb') as f:
        return f.read()


def layout(collections, files):
    out = bytes([len(collections)])
    for name in collections:
        out += bytes([len(name)]) + name
    for folder, name, body in files:
        out += bytes([folder, len(name)]) + name + struct.pack('<H', len(body)) + body
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    png = png_grey(48, 30)
    seeds = {
        'png': layout([b'Animals'], [(2, b'Cat.png', png), (3, b'Dog.png', png)]),
        'jpeg': layout([b'Basic Shapes'], [(2, b'Grey.jpg', jpeg())]),
        'text': layout([b'Notes'], [(2, b'readme.txt', b'not a picture\n'), (0, b'a:b.png', png)]),
        'truncated_png': layout([b'Broken', b'broken'], [(2, b'Cut.png', png[:len(png) // 2]), (5, b'Whole.png', png)]),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
