#!/usr/bin/env python3
"""Writes the seed corpus of the text-widget data fuzz target: text ('txwg') and edit
field ('tewg') records with their text chunks, and a few damaged ones. Run once; the
output is committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def f32(v):
    return struct.pack('<f', v)


def tag(code):
    return u32(int.from_bytes(code.encode('ascii'), 'big'))


def text(code, value):
    # The readers drop the last unit before the zero.
    return tag(code) + (value + '~\0').encode('utf-16-le')


def record(code, rid, name, chunks, block_size=None):
    block = u32(len(chunks) if block_size is None else block_size) + chunks
    body = u32(rid) + (name + '\n\r').encode('utf-16-le') + block
    return tag(code) + u32(len(body)) + body


def write(name, data):
    path = os.path.join(HERE, 'corpus', 'text_widget_data')
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), 'wb') as out:
        out.write(data)


def main():
    style = (text('font', 'Helvetica') + tag('fsiz') + f32(11.5) + text('fjst', 'centre') + tag('fbld') + u32(1)
             + tag('txwr') + u32(1) + text('text', 'Hello there'))
    write('text.zrf', record('txwg', 1, 'Caption', style + tag('txsz') + u32(1)))
    write('edit.zrf', record('tewg', 2, 'Field', style.replace(tag('txwr') + u32(1), b'') + tag('txcl') + u32(0xFFFF0000)))
    write('string_table_text.zrf', record('txwg', 3, 'Label', tag('tex+') + u32(7) + u32(1) + tag('fpsz') + f32(9)))
    write('text_list.zrf', record('txwg', 4, 'Toggle', text('txls', 'Modes') + tag('txlx') + u32(1))
          + tag('txlt') + u32(0) + b'')
    write('short_size.zrf', record('txwg', 5, 'Cut', tag('fsiz') + b'\x01\x02'))
    write('short_colour.zrf', record('tewg', 6, 'Cut', text('text', 'x') + tag('txcl') + b'\x01'))
    write('unended_text.zrf', record('txwg', 7, 'Open', tag('text') + 'abc'.encode('utf-16-le')))


if __name__ == '__main__':
    main()
