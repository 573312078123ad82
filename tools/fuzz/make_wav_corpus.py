#!/usr/bin/env python3
"""Writes the seed corpus of the WAV fuzz target: small valid files of every format
the reader takes, the optional chunks, a few damaged files and a sound record. Run
once; the output is committed. The last two bytes of each seed choose the loop count
and pitch the target plays it at."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'wav')


def wav(channels=1, bits=8, rate=22050, samples=b'', fmt_extra=b'', chunks=(), data_size=None, riff_size=None,
        block_align=None):
    align = channels * bits // 8 if block_align is None else block_align
    fmt = struct.pack('<HHIIHH', 1, channels, rate, rate * align, align, bits) + fmt_extra
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt
    for tag, payload in chunks:
        body += tag + struct.pack('<I', len(payload)) + payload
    body += b'data' + struct.pack('<I', len(samples) if data_size is None else data_size) + samples
    return b'RIFF' + struct.pack('<I', len(body) if riff_size is None else riff_size) + body


def ramp(count, step=7):
    return bytes((i * step) & 0xFF for i in range(count))


def record(rid, name, payload):
    body = struct.pack('<I', rid) + (name + '\0').encode('utf-16-le') + struct.pack('<I', len(payload)) + payload
    return struct.pack('<I', int.from_bytes(b'audi', 'big')) + struct.pack('<I', len(body)) + body


SEEDS = {
    'mono8.wav': wav(samples=ramp(600)) + b'\x01\x00',
    'stereo16.wav': wav(2, 16, 44100, ramp(1200, 13)) + b'\x02\x0c',
    'stereo8_looped.wav': wav(2, 8, 11025, ramp(400, 3)) + b'\x03\xf4',
    'mono16_fmt18.wav': wav(1, 16, 8000, ramp(300), fmt_extra=b'\0\0') + b'\x00\x05',
    'fact.wav': wav(samples=ramp(64), chunks=[(b'fact', struct.pack('<I', 64))]),
    'bits0.wav': wav(bits=0, block_align=1, samples=ramp(32)),
    'tiny.wav': wav(samples=b'\x80\x81'),
    'data_past_end.wav': wav(samples=ramp(16), data_size=4000),
    'riff_past_end.wav': wav(samples=ramp(16), riff_size=99999),
    'three_channels.wav': wav(channels=3, samples=ramp(30)),
    'two_facts.wav': wav(samples=ramp(8), chunks=[(b'fact', b'\0' * 4), (b'fact', b'\0' * 4)]),
    'record.zrf': record(90000, 'Ding', wav(samples=ramp(100))),
    'not_riff.bin': b'RIFX' + b'\0' * 40,
}

os.makedirs(HERE, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)
