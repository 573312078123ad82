#!/usr/bin/env python3
"""Writes the seed corpus of the font-record fuzz target: resource files holding 'font'
records. The face is a two-glyph bitmap (BDF) font, which the font engine reads like
any other and which keeps the seeds small. Run once; the output is committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

BDF = b"""STARTFONT 2.1
FONT -misc-tiny-medium-r-normal--8-80-75-75-c-40-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 4 8 0 -1
STARTPROPERTIES 2
FONT_ASCENT 7
FONT_DESCENT 1
ENDPROPERTIES
CHARS 2
STARTCHAR A
ENCODING 65
SWIDTH 500 0
DWIDTH 4 0
BBX 4 8 0 -1
BITMAP
60
90
90
F0
90
90
90
00
ENDCHAR
STARTCHAR g
ENCODING 103
SWIDTH 500 0
DWIDTH 4 0
BBX 4 8 0 -1
BITMAP
00
00
70
90
90
70
10
E0
ENDCHAR
ENDFONT
"""


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def tag(code):
    return u32(int.from_bytes(code.encode('ascii'), 'big'))


def record(rid, name, data, size=None):
    body = u32(rid) + (name + '\0').encode('utf-16-le') + data
    return tag('font') + u32(len(body) if size is None else size) + body


def write(name, data):
    path = os.path.join(HERE, 'corpus', 'font_record')
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), 'wb') as out:
        out.write(data)


def main():
    write('valid.zrf', record(1000, 'Tiny', u32(len(BDF)) + BDF) + record(1001, 'Tiny Bold', u32(0)))
    write('count_beyond_record.zrf', record(1, 'Tiny', u32(len(BDF) + 100) + BDF))
    write('count_negative.zrf', record(1, 'Tiny', u32(0x80000000) + BDF))
    write('no_count.zrf', record(1, 'Tiny', b'\x01\x02'))
    write('cut_glyphs.zrf', record(1, 'Tiny', u32(300) + BDF[:300]))
    write('not_a_font.zrf', record(1, 'Tiny', u32(8) + b'OTTO\x00\x01\x00\x00'))


if __name__ == '__main__':
    main()
