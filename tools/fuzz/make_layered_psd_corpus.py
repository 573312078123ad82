#!/usr/bin/env python3
"""Writes the hand-built seeds of the layered_psd fuzz target: layer counts the bytes
cannot hold, records without their signature, many empty layers and groups that a
reader must take in time in their number, and files whose few bytes declare far more
paint than they hold (layers without transparency made opaque over their rectangles,
packed rows that hold nothing, many tiny layers). Files written by ImageMagick and by
the writer itself sit beside them in the corpus. Run once; the output is committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'corpus', 'layered_psd')


def be16(v):
    return struct.pack('>H', v & 0xFFFF)


def be32(v):
    return struct.pack('>I', v & 0xFFFFFFFF)


def head(width, height):
    return b'8BPS' + be16(1) + b'\0' * 6 + be16(3) + be32(height) + be32(width) + be16(8) + be16(3)


def record(name=b'', signature=b'8BIM', divider=None, bounds=(0, 0, 0, 0), channels=()):
    """A layer record (top, left, bottom, right; (id, length) channels; by default none
    and no area), or a group divider of that type."""
    extra = be32(0) + be32(0) + bytes([len(name)]) + name
    while len(extra) % 4:
        extra += b'\0'
    if divider is not None:
        extra += b'8BIM' + b'lsct' + be32(12) + be32(divider) + b'8BIM' + b'pass'
    listed = b''.join(be16(i) + be32(n) for i, n in channels)
    return (b''.join(be32(v) for v in bounds) + be16(len(channels)) + listed + signature + b'norm' +
            bytes([255, 0, 8, 0]) + be32(len(extra)) + extra)


def layered(width, height, count, records, mask=True, merged=b''):
    info = be16(count) + records
    section = be32(len(info)) + info + (be32(0) if mask else b'')
    return head(width, height) + be32(0) + be32(0) + be32(len(section)) + section + merged


def noop_rows(rows):
    """Packed rows of one byte each, the no-op header: they decode to nothing."""
    return be16(1) + be16(1) * rows + b'\x80' * rows


def packed_merged(width, height):
    """The smallest whole merged image: three planes of black rows, runs of 128."""
    runs = (width + 127) // 128
    row = b''
    left = width
    for _ in range(runs):
        n = min(left, 128)
        row += bytes([(257 - n) & 255 if n > 1 else 0, 0])
        left -= n
    return be16(1) + be16(len(row)) * (3 * height) + row * (3 * height)


def bare(bounds, channels=()):
    """A 34-byte record and its channel list: no extra data, so no name."""
    listed = b''.join(be16(i) + be32(n) for i, n in channels)
    return b''.join(be32(v) for v in bounds) + be16(len(channels)) + listed + b'8BIMnorm' + bytes([255, 0, 8, 0]) + be32(0)


def opaque_records(width, height, count, side, merged):
    """Records without channels, so without transparency: each asks for a side x side
    square made opaque from 34 bytes."""
    return layered(width, height, count, bare((0, 0, side, side)) * count,
                   merged=packed_merged(width, height) if merged else b'')


def tiny_layers(width, height, count, side, merged):
    """Records of side x side without channels, spread over the document."""
    records = b''
    per_row = max(1, width // side)
    for i in range(count):
        top = (i // per_row) * side % (height - side)
        left = (i % per_row) * side
        records += bare((top, left, top + side, left + side))
    return layered(width, height, count, records, merged=packed_merged(width, height) if merged else b'')


def noop_layers(width, height, count, merged):
    """Layers of one red channel over the document whose packed rows say one byte."""
    channel = noop_rows(height)
    records = bare((0, 0, height, width), [(0, len(channel))]) * count
    return layered(width, height, count, records + channel * count,
                   merged=packed_merged(width, height) if merged else b'')


def noop_merged(width, height):
    """A flat file whose merged image is rows of one no-op byte."""
    planes = 3 * height
    data = be16(1) + be16(1) * planes + b'\x80' * planes
    return head(width, height) + be32(0) + be32(0) + be32(0) + data


def main():
    os.makedirs(OUT, exist_ok=True)
    groups = b''.join(record(b'Layer group %d' % i if i else b'Layer group', divider=1 + i % 3) for i in range(600))
    seeds = {
        # 32767 layers declared in 66 bytes; the first record has no signature.
        'declared_32767_layers.psd': layered(64, 64, 32767, be32(0) * 4 + be16(0) + b'XXXX', mask=False),
        'record_without_signature.psd': layered(64, 64, 2, record(b'a') + record(b'b', signature=b'8BIX')),
        'many_empty_layers.psd': layered(64, 64, 1300, record() * 1300),
        'many_groups.psd': layered(64, 64, 600, groups),
        # An empty layer inside 3000 nested groups: refused for its depth.
        'deep_groups.psd': layered(64, 64, 6001, record(b'</Layer group>', divider=3) * 3000 + record(b'paint') +
                                   record(b'Layer group', divider=1) * 3000),
        # Layers without transparency declaring more paint than their bytes hold: the
        # issue's 2,090-byte file of sixty 4000 x 4000 records, and a thousand records
        # over a 1024 x 1024 document that holds its whole merged image.
        'opaque_records_4000.psd': opaque_records(4000, 4000, 60, 4000, merged=False),
        'opaque_records_1024.psd': opaque_records(1024, 1024, 1000, 1024, merged=True),
        # Packed rows of one no-op byte: 300 layers over 1024 x 1024, and a flat file's
        # 23000 x 23000 merged image, and the same flat file at 1024 x 1024.
        'noop_rows_300_layers.psd': noop_layers(1024, 1024, 300, merged=False),
        'noop_rows_merged_23000.psd': noop_merged(23000, 23000),
        'noop_rows_merged_1024.psd': noop_merged(1024, 1024),
        # 30,800 layers of 50 x 50 without channels in a megabyte.
        'tiny_layers_30800.psd': tiny_layers(1024, 1024, 30800, 50, merged=False),
        # Whole files, merged image included, that a reader refuses only past their
        # header: an empty layer inside 105 nested groups, five deeper than a painting
        # may nest them, and a hundred records without transparency asking for 400
        # tiles of paint where the bytes back 20.
        'groups_105_deep.psd': layered(64, 64, 211, record(b'</Layer group>', divider=3) * 105 + record(b'paint') +
                                       record(b'Layer group', divider=1) * 105, merged=packed_merged(64, 64)),
        'opaque_records_256.psd': opaque_records(256, 256, 100, 256, merged=True),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
