#!/usr/bin/env python3
"""A peer of the instance pipe on the loopback address: connects to a listener, waits
for the listener's greeting, then behaves as the mode says and prints what it saw.

    pipe_peer.py <port> <mode>

Modes:
  talk        a header split over three writes and its payload over two, two messages
              in one write and a 100,000-byte payload; then prints every message it
              receives ("type length" and "ok" when a payload matches the pattern) until
              one of type 99
  badmarker   a message whose second marker is wrong, then a good one; prints "closed"
              when the listener drops the connection
  oversized   a header announcing 16 MiB + 1 bytes; prints "closed" likewise
  midpayload  a header announcing 1000 bytes, 10 of them, then the end of the connection
  stranger    sends nothing; prints "closed" when dropped, "data" when anything arrives
"""
import socket
import struct
import sys
import time

M1, M2, M3 = 0xFB91746A, 0xFB92746A, 0xFB93746A


def frame(kind, payload, m2=M2, length=None):
    n = len(payload) if length is None else length
    return struct.pack("<5I", M1, kind, m2, n, M3) + payload


def pattern(n):
    return bytes(((i * 31) ^ (i >> 8)) & 0xFF for i in range(n))


def read_exactly(conn, n):
    data = b""
    while len(data) < n:
        part = conn.recv(n - len(data))
        if not part:
            return None
        data += part
    return data


def read_frame(conn):
    head = read_exactly(conn, 20)
    if head is None:
        return None
    m1, kind, m2, n, m3 = struct.unpack("<5I", head)
    if (m1, m2, m3) != (M1, M2, M3):
        raise SystemExit("bad marker from the listener")
    payload = read_exactly(conn, n)
    if payload is None:
        return None
    return kind, payload


def wait_closed(conn):
    try:
        while True:
            if not conn.recv(4096):
                return "closed"
    except ConnectionResetError:
        return "closed"


def main():
    port, mode = int(sys.argv[1]), sys.argv[2]
    conn = socket.create_connection(("127.0.0.1", port), timeout=20)
    if mode == "stranger":
        try:
            data = conn.recv(1)
            print("data" if data else "closed", flush=True)
        except ConnectionResetError:
            print("closed", flush=True)
        return
    greeting = read_frame(conn)
    print("greeting %d %s" % (greeting[0], greeting[1].decode()), flush=True)
    if mode == "talk":
        first = frame(10, b"alpha")
        for piece in (first[:3], first[3:12], first[12:20], first[20:22], first[22:]):
            conn.sendall(piece)
            time.sleep(0.02)
        conn.sendall(frame(11, b"beta") + frame(12, b""))
        conn.sendall(frame(13, pattern(100000)))
        while True:
            got = read_frame(conn)
            if got is None:
                print("ended early", flush=True)
                return
            kind, payload = got
            ok = " ok" if payload == pattern(len(payload)) else ""
            print("%d %d%s" % (kind, len(payload), ok), flush=True)
            if kind == 99:
                return
    elif mode == "badmarker":
        conn.sendall(frame(10, b"bad", m2=0x12345678) + frame(11, b"good"))
        print(wait_closed(conn), flush=True)
    elif mode == "oversized":
        conn.sendall(frame(10, b"", length=(16 << 20) + 1))
        print(wait_closed(conn), flush=True)
    elif mode == "midpayload":
        conn.sendall(frame(10, b"", length=1000) + b"0123456789")
        time.sleep(0.05)
        conn.close()
    else:
        raise SystemExit("unknown mode " + mode)


if __name__ == "__main__":
    main()
