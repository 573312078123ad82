#!/usr/bin/env python3
"""Writes the hand-built seeds of the undo_steps fuzz target beside the recorded
sessions in its corpus. Each seed is a step file: records framed by the same 12-byte
header and trailer (type, parameter, payload bytes). Run once; the output is committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'corpus', 'undo_steps')

LAYER_DELETED = 3
LAYER_CHUNK = 19


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def f32(v):
    return struct.pack('<f', v)


def chunk(tag, payload):
    return u32(tag) + struct.pack('<q', len(payload)) + payload


def record(kind, param, payload):
    frame = u32(kind) + u32(param) + u32(len(payload))
    return frame + payload + frame


def saved_layer(planes):
    """A paint layer as a record keeps it: its data chunk (paper, plane count, planes)."""
    paper = u32(0xFFFFFFFA) + b''.join(f32(v) for v in (0.2, 0.5, 0.0, 0.5, 0.0, 1.0, 1.0)) + u32(1) + u32(1)
    data = chunk(0xFF003087, paper) + chunk(0xFF003089, u32(len(planes)))
    data += b''.join(chunk(0xFF00308A, p) for p in planes)
    layer = chunk(0xFF003086, data)
    return u32(LAYER_CHUNK) + struct.pack('<Q', len(layer)) + layer


def filled_plane(width, height, plane, element):
    """A run-length plane record whose every row is one run of the element."""
    return u32(width) + u32(height) + u32(plane) + u32(1) + (u32(width) + element) * height


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        # A deleted layer whose colour plane says 16384 x 4096 on the fuzz painting of 48 x 40.
        'plane_larger_than_painting':
        record(LAYER_DELETED, 0, saved_layer([filled_plane(16384, 4096, 0, u32(0xFF336699))])),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
