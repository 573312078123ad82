#!/usr/bin/env python3
"""A one-connection HTTP server on the loopback address that answers with a scripted,
possibly broken, response. Prints its port, then serves one client and exits.

    scripted_server.py <mode> <request-file>

The request's bytes are written to <request-file>. Modes:
  split      a 200 response sent a few bytes at a time
  chunked    a 200 response in the chunked coding, sizes split across writes
  truncated  announces 1000 bytes, sends 10 and closes
  oversized  a head that never ends, far past any sane size
  longer     announces 3 bytes and sends 8
"""
import socket
import sys
import time

BODY = b"The quick brown fox jumps over the lazy dog.\n" * 20


def pieces(data, size):
    for i in range(0, len(data), size):
        yield data[i:i + size]


def response(mode):
    if mode == "split":
        head = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n" % len(BODY)
        return list(pieces(head + BODY, 7))
    if mode == "chunked":
        out = [b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"]
        for part in pieces(BODY, 100):
            line = b"%x\r\n" % len(part)
            out += [line[:1], line[1:], part[:50], part[50:] + b"\r\n"]
        out += [b"0\r\n", b"\r\n"]
        return out
    if mode == "truncated":
        return [b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", BODY[:10]]
    if mode == "oversized":
        return [b"HTTP/1.1 200 OK\r\n"] + [b"X-Filler: " + b"a" * 1000 + b"\r\n"] * 200
    if mode == "longer":
        return [b"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdefgh"]
    raise SystemExit("unknown mode " + mode)


def main():
    mode, request_file = sys.argv[1], sys.argv[2]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(20)
    print(server.getsockname()[1], flush=True)
    conn, _ = server.accept()
    conn.settimeout(20)
    request = b""
    while b"\r\n\r\n" not in request:
        data = conn.recv(4096)
        if not data:
            break
        request += data
    with open(request_file, "wb") as f:
        f.write(request)
    try:
        for piece in response(mode):
            conn.sendall(piece)
            time.sleep(0.002)
    except (BrokenPipeError, ConnectionResetError):
        pass
    conn.close()
    server.close()


if __name__ == "__main__":
    main()
