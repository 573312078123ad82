#!/usr/bin/env python3
"""Writes the seed corpus of the preferences target: small files of each kind of chunk,
and damaged ones. The file the program writes at quit (written.prs) sits beside them.
Run once; the output is committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(tag, payload, size=None):
    return struct.pack('<Iq', tag, len(payload) if size is None else size) + payload


def u32(tag, v):
    return chunk(tag, struct.pack('<I', v & 0xFFFFFFFF))


def f32(tag, v):
    return chunk(tag, struct.pack('<f', v))


def text(tag, s, end='\n\r'):
    return chunk(tag, (s + end).encode('utf-16-le'))


def write(name, data):
    path = os.path.join(HERE, 'corpus', 'preferences')
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), 'wb') as out:
        out.write(data)


def main():
    values = (u32(0xFF003013, 0) + u32(0xFF003094, 1) + u32(0xFF003004, 4903) + u32(0xFF00301B, 0x00112233)
              + f32(0xFF00308E, 0.25) + u32(0xFF003022, 0) + u32(0xFF003021, 0) + f32(0xFF00301F, 0.7)
              + u32(0xFF0030A0, 0) + u32(0xFF003900, 250) + text(0xFF003901, 'first.kvp')
              + text(0xFF003901, ' second.kvp\t') + chunk(0xFF0030A1, struct.pack('<i', -16777216))
              + u32(0xFF003403, 2) + u32(0xFF003203, 0) + chunk(0xFF003204, struct.pack('<i', 1700000000))
              + text(0xFF003700, 'stencil.png', end=''))
    write('values.prs', values)
    # A tool block: id, base length, stroke count, size, then a length past everything.
    tool = struct.pack('<iii', 4902, 8, 3) + struct.pack('<f', 2.0) + struct.pack('<i', 0x7FFFFFF0)
    write('tool_block.prs', chunk(0xFF003082, tool) + u32(0xFF003013, 1))
    write('unknown_tool.prs', chunk(0xFF003082, struct.pack('<ii', 1234, 0)) + u32(0xFF003403, 1))
    write('size_beyond_end.prs', u32(0xFF003013, 0) + chunk(0xFF003094, b'\x00\x00', size=0x7FFFFFFF))
    write('negative_size.prs', chunk(0xFF003403, b'', size=-8) + u32(0xFF003013, 0))
    write('short_payloads.prs', chunk(0xFF003013, b'\x01') + chunk(0xFF00309E, b'') + chunk(0xFF003901, b'a'))
    write('not_finite.prs', f32(0xFF00301F, float('nan')) + f32(0xFF00308E, float('inf')))
    write('cut_in_header.prs', u32(0xFF003013, 0) + b'\x13\x30\x00\xff\x04')
    write('string_without_end.prs', chunk(0xFF003901, 'abc'.encode('utf-16-le')) + u32(0xFF003403, 3))
    write('empty.prs', b'')


if __name__ == '__main__':
    main()
