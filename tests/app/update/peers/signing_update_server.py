#!/usr/bin/env python3
"""A stand-in update server on the loopback address that signs its answers.

Usage: signing_update_server.py PORT_FILE SEED_HEX MODE [NOW]

Writes its port to PORT_FILE, answers one request according to MODE and exits. The
answer is signed with the Ed25519 key made from SEED_HEX as the program expects:
base64 of the signature over "KVU-SIG-2", "request:" with the request's path and
parameters in origin form, "nonce:" with the request's KVU-nonce header, the signed
headers present as "name:value" in lower case, and "sha256:" with the body's digest,
each line ended by LF. The request line it received is written to PORT_FILE +
".request".

Modes that sign a bad answer: "othernonce" and "otherrequest" sign for another request,
"farexpiry" expires eight days ahead, "older" announces version 2.4 and "noversion" no
version; the package answers otherwise announce version 2.6.

The modes "session" and "session-tampered" serve a whole update until the stub is
stopped: the news query, and the package for a path naming getupdate (its body altered
after signing in the second mode); the package's script is the text of
PORT_FILE + ".command" when that file exists. Every request line is added to
PORT_FILE + ".request", and the public key's hexadecimal digits go to PORT_FILE + ".key"
before the port is written.
"""
import base64
import hashlib
import http.server
import os
import socket
import sys
import time

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey

SIGNED = ["KVU-type", "KVU-file", "KVU-command", "KVU-FailType", "KVU-FailReason", "KVU-expires", "KVU-version"]
PACKAGE = bytes(range(256)) * 40  # 10,240 bytes
# The update script every package answer carries.
SCRIPT = ("@@osexecute@@downloadpath@@newline"
          "kelvran-installer --package @@quote@@downloadpath@@quote --into @@downloaddir")


def origin_form(path):
    if path[:7].lower() != "http://":
        return path
    slash = path.find("/", 7)
    return path[slash:] if slash >= 0 else "/"


def signature(key, headers, body, request):
    target, nonce = request
    lines = ["KVU-SIG-2", "request:" + target, "nonce:" + nonce]
    for name in SIGNED:
        for header, value in headers:
            if header.lower() == name.lower():
                lines.append(name.lower() + ":" + value)
    lines.append("sha256:" + hashlib.sha256(body).hexdigest())
    text = "".join(line + "\n" for line in lines).encode("latin-1")
    return base64.b64encode(key.sign(text)).decode("ascii")


def answer(mode, key, now, request):
    expires = str(now + 3600)
    body = PACKAGE
    content_type = "application/octet-stream"
    headers = [("KVU-type", "update"), ("KVU-file", "Kelvran-2.6.kvu"), ("KVU-expires", expires),
               ("KVU-command", SCRIPT), ("KVU-version", "2.6")]
    sign_key = key
    signed_for = request
    length = None
    if mode == "refused":
        body = b"<html>no</html>"
        content_type = "text/html"
        headers = [("KVU-type", "refusal"), ("KVU-file", "none"), ("KVU-FailType", "0x2"),
                   ("KVU-FailReason", "You have the latest version."), ("KVU-expires", expires)]
    elif mode == "expired":
        headers[2] = ("KVU-expires", str(now - 10))
    elif mode == "pathlike":
        headers[1] = ("KVU-file", "../../.bashrc")
    elif mode == "wrongkey":
        sign_key = Ed25519PrivateKey.generate()
    elif mode == "oversized":
        body = PACKAGE * 2
    elif mode == "othernonce":
        signed_for = (request[0], "0" * 32)
    elif mode == "otherrequest":
        signed_for = (request[0].replace("lang=en", "lang=fr"), request[1])
    elif mode == "farexpiry":
        headers[2] = ("KVU-expires", str(now + 8 * 24 * 3600))
    elif mode == "older":
        headers[4] = ("KVU-version", "2.4")
    elif mode == "noversion":
        del headers[4]
    signed = signature(sign_key, headers, body, signed_for)
    if mode == "tamperbody":
        body = body[:100] + bytes([body[100] ^ 1]) + body[101:]
    elif mode == "tamperheader":
        headers[0] = ("KVU-type", "Update")
    elif mode == "truncated":
        length = len(body)
        body = body[: len(body) // 2]
    if mode != "unsigned":
        headers.append(("KVU-signature", signed))
    return content_type, headers, body, length


NEWS = (b"Results:[UPTODATE:NO,LATESTVER:2.6,UPDATEURL:https://kelvran.invalid/update%%]"
        b"News:[Kelvran 2.6 paints wet into wet.%%Brushes load faster.%%]")


def news_answer(key, now, request):
    headers = [("KVU-type", "news"), ("KVU-file", "Kelvran-2.6.kvu"), ("KVU-expires", str(now + 3600))]
    headers.append(("KVU-signature", signature(key, headers, NEWS, request)))
    return "text/plain", headers, NEWS, None


def session_answer(server, path, request):
    if "getupdate" not in path:
        return news_answer(server.key, server.now, request)
    try:
        with open(server.port_file + ".command") as source:
            command = source.read().strip()
    except OSError:
        command = SCRIPT
    content_type, headers, body, length = answer("good", server.key, server.now, request)
    headers = [(name, command if name == "KVU-command" else value) for name, value in headers
               if name != "KVU-signature"]
    signed = signature(server.key, headers, body, request)
    if server.mode == "session-tampered":
        body = body[:100] + bytes([body[100] ^ 1]) + body[101:]
    headers.append(("KVU-signature", signed))
    return content_type, headers, body, length


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        session = self.server.mode.startswith("session")
        with open(self.server.port_file + ".request", "a" if session else "w") as out:
            out.write(self.requestline + ("\n" if session else ""))
        mode = self.server.mode
        request = (origin_form(self.path), self.headers.get("KVU-nonce", ""))
        if session:
            self.reply(*session_answer(self.server, self.path, request))
            return
        if mode == "silent":
            time.sleep(3)
            return
        self.reply(*answer(mode, self.server.key, self.server.now, request))

    def reply(self, content_type, headers, body, length):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(length if length is not None else len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    port_file, seed, mode = sys.argv[1], sys.argv[2], sys.argv[3]
    now = int(sys.argv[4]) if len(sys.argv) > 4 else int(time.time())
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    server.key = Ed25519PrivateKey.from_private_bytes(bytes.fromhex(seed))
    server.mode = mode
    server.now = now
    server.port_file = port_file
    server.timeout = 10
    public = server.key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    with open(port_file + ".key", "w") as out:
        out.write(public.hex() + "\n")
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]) + "\n")
    os.rename(port_file + ".tmp", port_file)
    if mode.startswith("session"):
        server.timeout = None
        while True:
            server.handle_request()
    server.handle_request()
    server.server_close()


if __name__ == "__main__":
    main()
