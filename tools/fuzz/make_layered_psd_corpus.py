#!/usr/bin/env python3
"""Writes the hand-built seeds of the layered_psd fuzz target: layer counts the bytes
cannot hold, records without their signature, and many empty layers and groups that a
reader must take in time in their number. Files written by ImageMagick and by the
writer itself sit beside them in the corpus. Run once; the output is committed.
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


def record(name=b'', signature=b'8BIM', divider=None):
    """An empty layer record (no channels, no area), or a group divider of that type."""
    extra = be32(0) + be32(0) + bytes([len(name)]) + name
    while len(extra) % 4:
        extra += b'\0'
    if divider is not None:
        extra += b'8BIM' + b'lsct' + be32(12) + be32(divider) + b'8BIM' + b'pass'
    return be32(0) * 4 + be16(0) + signature + b'norm' + bytes([255, 0, 8, 0]) + be32(len(extra)) + extra


def layered(width, height, count, records, mask=True):
    info = be16(count) + records
    section = be32(len(info)) + info + (be32(0) if mask else b'')
    return head(width, height) + be32(0) + be32(0) + be32(len(section)) + section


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
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
