#!/usr/bin/env python3
"""Writes the seed corpora of the resource-file, string-table and text-list fuzz
targets: a few valid files and a few damaged ones. Run once; the output is committed.

Names and lines come in two forms: ended by LF CR as shipped files hold them, and
ended by a zero unit as a memory stream reads them.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def tag(code):
    return u32(int.from_bytes(code.encode('ascii'), 'big'))


def units(text):
    return text.encode('utf-16-le')


def line(text, zero):
    return units(text + ('\0' if zero else '\n\r'))


def record(code, rid, name, data=b'', zero=False, size=None):
    body = u32(rid) + line(name, zero) + data
    return tag(code) + u32(len(body) if size is None else size) + body


def version(v):
    return tag('vers') + u32(4) + u32(v)


def text_list(entries, form, zero, count=None):
    data = u32(1) + u32(len(entries) if count is None else count)
    for text, eid in entries:
        if form == 3:
            data += u32(eid) + u32(text)
        else:
            data += line(text, zero)
            if form == 2:
                data += u32(eid)
    return data


def string_record(sid, key, text, zero):
    return u32(sid) + u32(0) + line(key, zero) + line(text, zero)


def write(folder, name, data):
    path = os.path.join(HERE, 'corpus', folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), 'wb') as out:
        out.write(data)


def main():
    for zero in (False, True):
        form = 'zero' if zero else 'lines'
        resources = (version(2) + record('txlt', 7, 'Menu', text_list([('Open', 1), ('Close', 2)], 2, zero), zero)
                     + record('text', 3, 'Hello', line('Hello there', zero), zero)
                     + record('imag', 7, 'Icon', u32(0) * 4, zero))
        write('resource_directory', 'valid_%s.zrf' % form, resources)
        write('resource_directory', 'cut_short_%s.zrf' % form, resources[:37])
        write('text_list', 'version1_%s.zrf' % form,
              record('txlt', 1, 'Tools', text_list([('Pen', 0), ('Brush', 0), ('Last', 0)], 1, zero), zero))
        write('text_list', 'version2_%s.zrf' % form, resources)
        write('text_list', 'count_beyond_%s.zrf' % form,
              version(2) + record('txlt', 1, 'L', text_list([('A', 1)], 2, zero, count=0x7FFFFFFF), zero)
              + record('text', 2, 'T', line('x', zero), zero))
        write('string_table', 'valid_%s.zsf' % form,
              string_record(3000000005, 'open', 'Open|Open...|', zero) + string_record(5, '', 'x', zero)
              + string_record(5, 'open', 'y', zero) + string_record(6, 'k', '', zero))
        write('string_table', 'cut_short_%s.zsf' % form, string_record(1, 'a', 'One', zero) + u32(2) + b'\x00')

    write('resource_directory', 'size_backwards.zrf', record('txlt', 1, 'A', size=0xFFFFFFF8) + record('text', 2, 'B'))
    write('resource_directory', 'size_beyond_end.zrf', record('txlt', 1, 'A', zero=True, size=0x7FFFFFFF))
    write('resource_directory', 'name_past_record.zrf', record('txlt', 1, 'ABCDEF', size=6) + record('text', 2, 'B'))
    write('resource_directory', 'stray_bytes.zrf', record('txlt', 1, 'A', u32(0) * 2, zero=True) + b'\x01\x02\x03')
    write('text_list', 'version3.zrf',
          version(3) + record('txlt', 4, 'Strings', text_list([(1, 3000000005), (3, 3000000005), (0, 9)], 3, True), True))
    write('text_list', 'version4.zrf', version(4) + record('txlt', 4, 'L', text_list([('A', 0)], 1, True), True))
    write('text_list', 'no_count.zrf', version(2) + record('txlt', 1, 'L', u32(1), True) + record('text', 2, 'T', b'', True))
    write('string_table', 'byte_order_mark.zsf', u32(1) + u32(0) + b'\xfe\xff' + '\nOne\n'.encode('utf-16-be'))
    write('string_table', 'empty.zsf', b'')


if __name__ == '__main__':
    main()
