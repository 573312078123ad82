#!/usr/bin/env python3
"""Fetches one path from a loopback server with Python's http.client and prints the
status, the Content-Range header (or -) and the body's length and hex digest.

    http_client.py <port> <path> [<range>]
"""
import hashlib
import http.client
import sys


def main():
    port, path = int(sys.argv[1]), sys.argv[2]
    headers = {"Range": sys.argv[3]} if len(sys.argv) > 3 else {}
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    conn.request("GET", path, headers=headers)
    reply = conn.getresponse()
    body = reply.read()
    print(reply.status, reply.getheader("Content-Range", "-"), len(body), hashlib.sha256(body).hexdigest())
    conn.close()


if __name__ == "__main__":
    main()
