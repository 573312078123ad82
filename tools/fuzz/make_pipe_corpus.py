#!/usr/bin/env python3
"""Writes the seeds of the pipe_receive fuzz target: instance-pipe messages (whole, split,
joined, broken), each after a four-byte seed that chooses where the target cuts them."""
import os
import struct

M1, M2, M3 = 0xFB91746A, 0xFB92746A, 0xFB93746A


def msg(kind, payload, m1=M1, m2=M2, m3=M3, n=None):
    return struct.pack("<5I", m1, kind, m2, len(payload) if n is None else n, m3) + payload


SEEDS = {
    "one_message": msg(1, b"hello"),
    "empty_payload": msg(7, b""),
    "two_messages": msg(1, b"abc") + msg(2, b"defgh"),
    "many_small": b"".join(msg(i, bytes([i]) * i) for i in range(20)),
    "bad_marker": msg(1, b"x", m2=0x12345678) + msg(2, b"y"),
    "oversized": msg(3, b"", n=(16 << 20) + 1),
    "max_announced": msg(3, b"abc", n=16 << 20),
    "partial_header": msg(1, b"xyz")[:13],
    "long_payload": msg(9, bytes(range(256)) * 40),
}

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "pipe_receive")
os.makedirs(folder, exist_ok=True)
for i, (name, body) in enumerate(SEEDS.items()):
    seed = struct.pack("<I", (0x9E3779B9 * (i + 1)) & 0xFFFFFFFF)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(seed + body)
