#!/usr/bin/env python3
"""Writes the hand-built seeds of the painting_file fuzz target: paintings of the
earlier generation (one layer given as colour, alpha and amount pictures) and a few
small files of this generation. Saved paintings, made by the writer itself, sit beside
them in the corpus. Run once; the output is committed.
"""
import os
import struct
import zlib

from make_picture_corpus import always_written_records

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'corpus', 'painting_file')
LINE2 = b'Zorvik test painting'  # the tests' and the fuzz target's header line 2


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def f32(v):
    return struct.pack('<f', v)


def chunk(tag, payload, size=None):
    return u32(tag) + struct.pack('<q', len(payload) if size is None else size) + payload


def header(line2):
    return b'Tessivar Project file. \n\r' + line2 + b'\n\r' + u32(0x00020500)


def document(width, height):
    return chunk(0xFF003002, 'doc'.encode('utf-16-le') + b'\0\0' + u32(width) + u32(height))


def png(width, height, pixel):
    """An RGBA PNG whose pixel (x, y) is pixel(x, y) as (r, g, b, a)."""
    rows = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def part(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + part(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            part(b'IDAT', zlib.compress(rows)) + part(b'IEND', b''))


def declared_size(data, width, height):
    """The PNG with its header's size replaced and the header's check sum made right."""
    ihdr = data[12:16] + struct.pack('>II', width, height) + data[24:29]
    return data[:8] + data[8:12] + ihdr + struct.pack('>I', zlib.crc32(ihdr) & 0xFFFFFFFF) + data[33:]


def paint_layer(planes, grain=None):
    """A paint layer's data chunk: the paper record, the grain picture when given, the
    plane count and the plane records given (bytes each)."""
    paper = u32(0xFFFFFFFA) + b''.join(f32(v) for v in (0.2, 0.5, 0.0, 0.5, 0.0, 1.0, 1.0)) + u32(1) + u32(1)
    data = chunk(0xFF003087, paper)
    if grain is not None:
        data += chunk(0xFF003088, grain)
    data += chunk(0xFF003089, u32(len(planes))) + b''.join(chunk(0xFF00308A, p) for p in planes)
    return chunk(0xFF003086, data)


def filled_plane(width, height, plane, element):
    """A run-length plane record whose every row is one run of the element."""
    row = u32(width) + element
    return u32(width) + u32(height) + u32(plane) + u32(1) + row * height


def raw_plane(width, height, plane, element_bytes):
    return u32(width) + u32(height) + u32(plane) + u32(0) + b'\0' * (width * height * element_bytes)


def own_size_planes(width, height):
    return [raw_plane(width, height, p, e) for p, e in enumerate((4, 2, 2, 1, 1))]


def bilevel_png(width, height):
    """A whole 1-bit grey PNG of the size, all black: the fewest bytes for its pixels."""
    row = b'\0' * (1 + (width + 7) // 8)
    rows = zlib.compress(row * height, 9)

    def part(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + part(b'IHDR', struct.pack('>IIBBBBB', width, height, 1, 0, 0, 0, 0)) +
            part(b'IDAT', rows) + part(b'IEND', b''))


def empty_planes(width, height):
    return [filled_plane(width, height, p, b'\0' * e) for p, e in enumerate((4, 2, 2, 1, 1))]


def swatches():
    """Two swatches: count, colours, the version text, the names."""
    text = lambda t: t.encode('utf-16-le') + b'\0\0'
    return u32(2) + u32(0xFF112233) + u32(0xFF445566) + text('2') + text('dark') + text('%%')


def legacy(line2, size=64):
    colour = png(size, size, lambda x, y: (x * 4, y * 4, 128, 255 if x < size // 2 else 0))
    alpha = png(size, size, lambda x, y: (0, 0, 0, (x + y) & 255))
    amount = png(size, size, lambda x, y: (0, (x * 3) & 255, (y * 5) & 255, 255))
    tracing = png(8, 6, lambda x, y: (x * 30, y * 40, 90, 255))
    return (header(line2) + document(size, size) + chunk(0xFF003003, u32(0x00336699)) +
            chunk(0xFF003004, u32(3)) + chunk(0xFF003005, u32(150)) + chunk(0xFF003006, u32(4)) +
            chunk(0xFF003007, u32(0xFFFFFFFA)) + chunk(0xFF003008, f32(0.7)) + chunk(0xFF003009, f32(-1.0)) +
            chunk(0xFF00300A, f32(2.0)) + chunk(0xFF00300B, colour) + chunk(0xFF00300D, alpha) +
            chunk(0xFF00300C, amount) + chunk(0xFF00300E, u32(1)) + chunk(0xFF00300F, u32(1)) +
            chunk(0xFF003010, u32(0)) + chunk(0xFF003012, u32(2)) + chunk(0xFF003011, tracing))


def layer_fields(name, kind):
    """A layer header's nested chunks: name, blend, height combine, visible, opacity, kind."""
    return (chunk(0xFF003300, name.encode('utf-16-le') + b'\0\0') + chunk(0xFF003201, u32(0)) +
            chunk(0xFF003304, u32(0)) + chunk(0xFF003307, u32(1)) + chunk(0xFF003308, f32(1.0)) +
            chunk(0xFF003303, u32(kind)))


def opaque_paint_layer(width, height, colour):
    """An opaque paint layer of one colour: paper record, five run-length planes, header."""
    def plane(index, element, size):
        row = u32(width) + element.to_bytes(size, 'little')
        return chunk(0xFF00308A, struct.pack('<iiii', width, height, index, 1) + row * height)
    paper = u32(0xFFFFFFFF) + f32(0.2) + f32(0.5) + f32(0) + f32(0.5) + f32(0) + f32(1) + f32(1) + u32(1) + u32(0)
    planes = (plane(0, colour, 4) + plane(1, 0x4000, 2) + plane(2, 0, 2) + plane(3, 0, 1) + plane(4, 0, 1))
    data = chunk(0xFF003087, paper) + chunk(0xFF003089, u32(5)) + planes
    return chunk(0xFF003086, data) + chunk(0xFF003302, layer_fields('paint', 0))


def nested_groups(depth, width=64, height=64):
    """One opaque layer inside `depth` nested groups: end markers below it, starts above."""
    return (header(LINE2) + document(width, height) + chunk(0xFF003301, layer_fields('end', 3)) * depth +
            opaque_paint_layer(width, height, 0xFFCC2020) + chunk(0xFF003301, layer_fields('group', 1)) * depth)


def whole(body, width=60, height=50):
    """A file of this generation made whole as the writer's files are, so that it is not
    refused before the chunk it is about is reached: an empty paint layer when it holds
    none, then the records the writer always writes."""
    layer = b'' if struct.pack('<I', 0xFF003086) in body else paint_layer(empty_planes(width, height)) + chunk(
        0xFF003302, layer_fields('paint', 0))
    return body + layer + always_written_records()


def blank_pictures(size, *tags):
    """Blank earlier-generation layer pictures (alpha 0xFF00300D, amount 0xFF00300C) of the
    size, so that a file holds its layer's three pictures as every file of it does."""
    return b''.join(chunk(tag, png(size, size, lambda x, y: (0, 0, 0, 0))) for tag in tags)


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        'legacy_kelvran.paint': legacy(b'Kelvran'),
        'legacy_pigmorra.paint': legacy(b'Pigmorra', 40) + chunk(0xFF003004, u32(9), size=400),
        'legacy_wrong_size_picture.paint': header(b'Kelvran') + document(64, 64) +
        chunk(0xFF00300B, png(10, 10, lambda x, y: (1, 2, 3, 255))) + blank_pictures(64, 0xFF00300D, 0xFF00300C),
        'current_values.paint': whole(header(LINE2) + document(60, 50) + chunk(0xFF003003, u32(0x80102030)) +
        chunk(0xFF00308E, f32(0.5)) + chunk(0xFF003004, u32(4903)) + chunk(0xFF003101, f32(300.0)) +
        chunk(0xFF003400, u32(2)) + chunk(0xFF00308B, u32(7)) + chunk(0xFF00300F, u32(1)) +
        chunk(0xFF003090, f32(float('nan'))) + chunk(0xFF003093, u32(5) + u32(6)) +
        chunk(0xFF003500, b'reference') + chunk(0xFF003800, u32(4) + b'mask' + u32(0)) +
        chunk(0xFF00308F, swatches()) + chunk(0xFF003600, u32(0)) + chunk(0xFF00ABCD, b'unknown')),
        'current_past_end.paint': header(LINE2) + document(60, 50) + chunk(0xFF003086, b'\0' * 16, size=4000),
        'current_second_document.paint': whole(header(LINE2) + document(60, 50) + document(70, 70)),
        # Thousands of layer chunks of 25 bytes, too short to hold a layer.
        'current_tiny_markers.paint': header(LINE2) + document(60, 50) +
        chunk(0xFF003301, chunk(0xFF0033FF, b'\0')) * 2500,
        # A picture whose header claims 16384 x 16384 on a 64 x 64 layer.
        'legacy_huge_picture_header.paint': header(b'Kelvran') + document(64, 64) +
        chunk(0xFF00300B, declared_size(png(64, 64, lambda x, y: (1, 2, 3, 255)), 16384, 16384)) +
        blank_pictures(64, 0xFF00300D, 0xFF00300C),
        # A 64 x 64 painting whose layer's colour plane says 16384 x 16384, each row one
        # run of an opaque colour.
        'current_plane_larger_than_painting.paint': header(LINE2) + document(64, 64) +
        paint_layer([filled_plane(16384, 16384, 0, u32(0xFF336699))]),
        # A painting of the smallest size whose layer's grain and whose tracing image are
        # whole pictures 256 times as wide and as high (12800 x 12800: as a grain, 156 MiB
        # of grey, past the target's budget for a painting's pictures and refused from
        # its header at once).
        'current_grain_larger_than_painting.paint': whole(header(LINE2) + document(50, 50) +
        paint_layer(empty_planes(50, 50), grain=bilevel_png(12800, 12800)) + chunk(0xFF003302, layer_fields('paint', 0))),
        # The same painting with a grain 40 times its sides (2000 x 2000, 4 MB of grey)
        # that the budget admits: decoded and kept.
        'current_grain_within_budget.paint': whole(header(LINE2) + document(50, 50) +
        paint_layer(empty_planes(50, 50), grain=bilevel_png(2000, 2000)) + chunk(0xFF003302, layer_fields('paint', 0))),
        'current_tracing_larger_than_painting.paint': whole(header(LINE2) + document(50, 50) +
        chunk(0xFF003011, bilevel_png(12800, 12800)), 50, 50),
        # Groups nested 2000 deep around one layer: refused for its depth.
        'current_deep_groups.paint': whole(nested_groups(2000)),
        # Nested to the depth a painting may have: it opens.
        'current_groups_at_depth_limit.paint': whole(nested_groups(100)),
        # The header alone: no document, refused. (Left partial on purpose, as is a file cut
        # inside a chunk.)
        'current_header_only.paint': header(LINE2),
        # An earlier painting whose colour picture is cut in half inside its chunk.
        'legacy_picture_cut_in_half.paint': header(b'Kelvran') + document(64, 64) +
        chunk(0xFF00300B, png(64, 64, lambda x, y: (x * 4, y * 4, (x * y) & 255, 255))[:1200]) +
        blank_pictures(64, 0xFF00300D, 0xFF00300C),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
