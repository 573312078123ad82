#!/usr/bin/env python3
"""Writes the hand-built seeds of the reference_record, layer_paste, painting_file, bmp
and tiff fuzz targets: pictures whose headers name sizes their use cannot take, whole
or cut short, and painting files whose pictures together are beyond their budget. Run
once; the output is committed.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, 'corpus')
# The layer_paste target's first byte: the clipboard's "image/png", "image/tiff", "image/bmp".
PNG_FLAVOUR = 2
TIFF_FLAVOUR = 1
BMP_FLAVOUR = 6
PAINTING_LINE2 = b'Zorvik test painting'  # the painting_file target's header line 2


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


def bmp_declaring(width, height):
    """A 210-byte 24-bit BMP whose header declares width x height."""
    pixels = b'\x80' * 156
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + len(info) + len(pixels), 0, 0, 14 + len(info)) + info + pixels


def tiff_declaring(width, height):
    """An uncompressed 8-bit grey TIFF of one strip whose directory declares width x height,
    holding 16 pixel bytes."""
    entries = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, 1), (262, 3, 1), (273, 4, 0),
               (277, 3, 1), (278, 4, height), (279, 4, width * height)]
    pixels_at = 8 + 2 + len(entries) * 12 + 4
    ifd = struct.pack('<H', len(entries))
    for tag, kind, value in entries:
        ifd += struct.pack('<HHII', tag, kind, 1, pixels_at if tag == 273 else value)
    return b'II*\0' + struct.pack('<I', 8) + ifd + struct.pack('<I', 0) + b'\x80' * 16


def paint_layer(width, height, colour):
    """An opaque paint layer of one colour in the clipboard's own layer flavour: its data
    container (paper, five run-length planes) and its header container."""
    f32 = lambda v: struct.pack('<f', v)
    u32 = lambda v: struct.pack('<I', v)

    def plane(index, element, size):
        row = u32(width) + element.to_bytes(size, 'little')
        return chunk(0xFF00308A, struct.pack('<iiii', width, height, index, 1) + row * height)
    paper = u32(0xFFFFFFFF) + f32(0.2) + f32(0.5) + f32(0) + f32(0.5) + f32(0) + f32(1) + f32(1) + u32(1) + u32(0)
    planes = plane(0, colour, 4) + plane(1, 0x4000, 2) + plane(2, 0, 2) + plane(3, 0, 1) + plane(4, 0, 1)
    fields = (chunk(0xFF003300, 'big'.encode('utf-16-le') + b'\0\0') + chunk(0xFF003201, u32(0)) +
              chunk(0xFF003304, u32(0)) + chunk(0xFF003307, u32(1)) + chunk(0xFF003308, f32(1.0)) +
              chunk(0xFF003303, u32(0)))
    return (chunk(0xFF003086, chunk(0xFF003087, paper) + chunk(0xFF003089, u32(5)) + planes) +
            chunk(0xFF003302, fields))


def painting(*chunks):
    """A painting file of this generation, 64 x 64, with the chunks after its document."""
    name = 'doc'.encode('utf-16-le') + b'\0\0'
    document = chunk(0xFF003002, name + struct.pack('<ii', 64, 64))
    return (b'Tessivar Project file. \n\r' + PAINTING_LINE2 + b'\n\r' + struct.pack('<I', 0x00020500) + document +
            b''.join(chunks))


def main():
    reference_8192 = chunk(0xFF003500, chunk(0xFF003501, bilevel_png(8192, 8192)))
    seeds = {
        # A reference record whose picture is a whole 8192 x 8192, the largest a pane takes.
        ('reference_record', 'picture_8192'): reference_8192,
        # Twelve such records in one painting: 3 GiB of pictures from 100 KB of file.
        ('painting_file', 'current_twelve_references.paint'): painting(*([reference_8192] * 12)),
        # A whole opaque layer of 16384 x 16384 in the clipboard's own flavour (first byte 0).
        ('layer_paste', 'layer_16384_square'): bytes([0]) + paint_layer(16384, 16384, 0xFFCC2020),
        # A whole 25000 x 25000 picture on the clipboard.
        ('layer_paste', 'image_png_25000_square'): bytes([PNG_FLAVOUR]) + bilevel_png(25000, 25000),
        # 210 bytes of BMP, and a TIFF of 16 pixel bytes, declaring 65533 x 4096 (1 GiB).
        ('layer_paste', 'image_bmp_beyond_its_bytes'): bytes([BMP_FLAVOUR]) + bmp_declaring(65533, 4096),
        ('layer_paste', 'image_tiff_beyond_its_bytes'): bytes([TIFF_FLAVOUR]) + tiff_declaring(65533, 4096),
        ('bmp', 'beyond_its_bytes.bmp'): bmp_declaring(65533, 4096),
        ('tiff', 'beyond_its_bytes.tif'): tiff_declaring(65533, 4096),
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
