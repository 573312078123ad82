#!/usr/bin/env python3
"""Writes the seed corpus of the swatch_file fuzz target. Run once; the output is
committed.

The first byte chooses the reader: 1, a swatch file; 0, a bare payload. Without an
application the header and version texts are "%%String Table Error".
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
PLACEHOLDER = '%%String Table Error'
TAG = 0xFF00308F


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def texts(*items):
    return b''.join((t + '\0').encode('utf-16-le') for t in items)


def payload(swatches, version=PLACEHOLDER + '2', count=None):
    data = u32(len(swatches) if count is None else count)
    data += b''.join(u32(c) for c, _ in swatches)
    if version is not None:
        data += texts(version, *(n for _, n in swatches))
    return data


def swatch_file(data, header=PLACEHOLDER, tag=TAG):
    return (header + '\n\r').encode('utf-16-le') + u32(tag) + struct.pack('<q', len(data)) + data


def main():
    out = os.path.join(HERE, 'corpus', 'swatch_file')
    os.makedirs(out, exist_ok=True)
    three = [(0xFF102030, 'Rust'), (0x00FFFFFF, '%%'), (0x80405060, 'Sea \u00e9')]
    seeds = {
        'file_three': b'\1' + swatch_file(payload(three)),
        'file_colours_only': b'\1' + swatch_file(payload(three, version=None)),
        'file_other_language': b'\1' + swatch_file(payload(three, version='Nuancier v2')),
        'file_other_header': b'\1' + swatch_file(payload(three), header='Nuancier'),
        'file_other_tag': b'\1' + swatch_file(payload(three), tag=0xFF00308E),
        'file_cut_in_colours': b'\1' + swatch_file(payload(three))[:66],
        'file_huge_count': b'\1' + swatch_file(payload(three, count=0x40000000)),
        'file_bom_header': b'\1\xff\xfe' + swatch_file(payload(three)),
        'payload_three': b'\0' + payload(three),
        'payload_version_3': b'\0' + payload(three, version=PLACEHOLDER + '3'),
        'payload_names_cut': b'\0' + payload(three)[:-6],
        'payload_more_counted': b'\0' + payload(three, count=9),
        'payload_empty': b'\0' + payload([]),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
