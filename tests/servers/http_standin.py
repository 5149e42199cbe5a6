#!/usr/bin/python3
"""HTTP(S) stand-in for the transfer engine's tests (Python standard library).

Listens on 127.0.0.1 only. Every request and every new connection is written
to the log file, one line each:
    CONN
    <METHOD> <path> <body-length> <authorization scheme or ->
    DATA <path>          (/slow: its first KiB has gone out; /trickle: its
                         fast part has)

Routes (anything else: 404):
    POST /echo               reply = the request body (text/plain)
    POST /attach?name=N      reply = "attachment-data" as an attachment named N
    GET  /file/<name>        the file <root>/<name>
    GET  /latin1             bytes that are not UTF-8 ("caf\\xe9")
    GET  /status/<code>      that status with the body "status <code>"
    GET  /redirect           302 to /file/hello.txt
    GET  /basic              Basic user:secret required, then "basic-ok"
    GET  /digest             a Digest challenge, then "digest-ok" for any
                             Digest answer (the scheme is what tests check)
    GET|POST /slow           1 KiB every 50 ms, 2400 times: two minutes (for pause and kill)
    GET|POST /drop           closes the connection without a reply
    GET  /endless[?length=N] a PNG header claiming 20000 x 20000, then zeros
                             until the client goes away (at most a minute);
                             with length, a Content-Length of N, else none
                             (the end is the connection's); logged when it
                             ends: "ENDED <path> <bytes sent>"
    GET  /gzip/endless[?mib=N&length=1]
                             the same PNG header then zeros, sent gzip-coded
                             (Content-Encoding: gzip) whatever the request
                             accepts: without end as /endless, or N MiB of
                             zeros with the coding's proper end (with
                             length, a Content-Length of the coded body);
                             logged as /endless when it ends
    GET  /gzip/header?field=F
                             a gzip header that never ends, sent as a
                             PNG's coding: its file name (F=name) or its
                             comment (F=comment) without end, or members
                             without end each with an extra field of
                             65535 bytes and nothing in them (F=extra), or
                             a header followed by deflate blocks without
                             end that each hold nothing (F=empty); at
                             most a minute; logged when it ends
    GET  /trickle?mib=N[&rate=R][&length=L]
                             a PNG header and N MiB of zeros at once, then
                             one byte every 10 s (with rate, R bytes every
                             second) until the client goes away (at most a
                             minute; with rate, ten); with length, a
                             Content-Length of L; logged (DATA) once the
                             fast part has gone out, and when it ends
    GET  /silent             reads the request and answers nothing until
                             the client goes away (at most a minute);
                             logged when it ends: "ENDED <path> 0"
    GET  /gzip/png?mib=N     a PNG of about N MiB (grey, its data stored,
                             not compressed) sent gzip-coded with a
                             Content-Length: a small body a client inflates
                             to N MiB
    GET  /gzip/file/<name>[?coding=C]
                             the file <root>/<name> coded with C (gzip, the
                             default; x-gzip; deflate, zlib-wrapped;
                             rawdeflate: raw deflate labelled "deflate";
                             br: the gzip bytes labelled "br", a coding a
                             client that asked for none cannot undo; cut:
                             the first half of the gzip bytes), its type
                             by its name
    PUT  /put/<name>         stores the body as <root>/<name>, reply "stored <n>";
                             a body cut short is not stored
    PUT  /slowput/<name>     as /put, but reads the body slowly
"""

import argparse
import base64
import http.server
import mimetypes
import os
import select
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time
import urllib.parse
import zlib

LOG_LOCK = threading.Lock()

# A PNG header claiming 20000 x 20000, and the start of a data chunk
# claiming 2 GiB: what /endless and /gzip/endless send before their zeros.
_IHDR = b"IHDR" + struct.pack(">IIBBBBB", 20000, 20000, 8, 2, 0, 0, 0)
PNG_HEAD = (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + _IHDR +
            struct.pack(">I", zlib.crc32(_IHDR)) + struct.pack(">I", 0x7FFFFFFF) + b"IDAT")

# /gzip/png's bodies, by their size in MiB, made once.
GZIP_PNGS = {}
GZIP_LOCK = threading.Lock()


def log(args, text):
    with LOG_LOCK:
        with open(args.log, "a", encoding="utf-8") as f:
            f.write(text + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LoomsteadStandin/1.0"

    def setup(self):
        super().setup()
        log(self.server.args, "CONN")

    def log_message(self, fmt, *a):
        pass

    def _body(self, slow=False):
        length = int(self.headers.get("Content-Length", "0") or "0")
        data = bytearray()
        while len(data) < length:
            chunk = self.rfile.read(min(4096 if slow else 65536, length - len(data)))
            if not chunk:
                break
            data += chunk
            if slow:
                time.sleep(0.05)
        return bytes(data)

    def _send(self, code, body, ctype="text/plain; charset=utf-8", extra=None):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _record(self, length):
        auth = self.headers.get("Authorization")
        scheme = auth.split(" ", 1)[0] if auth else "-"
        log(self.server.args, "%s %s %d %s" % (self.command, self.path, length, scheme))

    def _slow(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(1024 * 2400))
        self.end_headers()
        try:
            for i in range(2400):
                self.wfile.write(b"x" * 1024)
                self.wfile.flush()
                if i == 0:
                    log(self.server.args, "DATA %s" % self.path)
                time.sleep(0.05)
        except OSError:
            pass

    def _endless(self, query):
        length = query["length"][0] if "length" in query else None
        self._without_end(PNG_HEAD, bytes(1 << 20), length=length)

    # An image/png body (coded with coding) of head, then block again and
    # again until the client goes away or a minute has passed; logged when
    # it ends. Without a length (the Content-Length) the end is the
    # connection's. A trickle is logged (DATA) once head has gone out and
    # waits up to 10 s before each block.
    def _without_end(self, head, block, coding=None, length=None, trickle=False, every=10, most=60):
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        if coding is not None:
            self.send_header("Content-Encoding", coding)
        if length is not None:
            self.send_header("Content-Length", length)
        self.end_headers()
        sent = 0
        end = time.monotonic() + most
        try:
            self.wfile.write(head)
            sent = len(head)
            if trickle:
                log(self.server.args, "DATA %s" % self.path)
            while time.monotonic() < end:
                if trickle:
                    # The client going away ends it at once, not at the next byte.
                    readable = select.select([self.connection], [], [], every)[0]
                    if readable and not self.connection.recv(1, socket.MSG_PEEK):
                        break
                self.wfile.write(block)
                self.wfile.flush()
                sent += len(block)
        except OSError:
            pass
        self.close_connection = True
        log(self.server.args, "ENDED %s %d" % (self.path, sent))

    def _gzip_endless(self, path, query):
        # Deflate's output after a full flush depends on nothing before it,
        # so one compressed MiB of zeros is sent again and again: the server
        # spends nothing on a body that inflates to gigabytes.
        # Raw deflate under a gzip header written here, so that the trailer
        # (CRC and length) is this function's too.
        coder = zlib.compressobj(9, zlib.DEFLATED, -zlib.MAX_WBITS)
        head = (b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff" + coder.compress(PNG_HEAD) +
                coder.flush(zlib.Z_FULL_FLUSH))
        zeros = bytes(1 << 20)
        block = coder.compress(zeros) + coder.flush(zlib.Z_FULL_FLUSH)
        mib = int(query["mib"][0]) if "mib" in query else -1
        crc = zlib.crc32(PNG_HEAD)
        tail = coder.flush(zlib.Z_FINISH)
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Encoding", "gzip")
        if mib >= 0 and "length" in query:
            self.send_header("Content-Length", str(len(head) + mib * len(block) + len(tail) + 8))
        else:
            self.close_connection = True
        self.end_headers()
        sent = 0
        end = time.monotonic() + 60
        try:
            self.wfile.write(head)
            sent = len(head)
            count = 0
            while time.monotonic() < end and (mib < 0 or count < mib):
                self.wfile.write(block)
                sent += len(block)
                count += 1
                if mib >= 0:
                    crc = zlib.crc32(zeros, crc)
            if mib >= 0 and count == mib:
                size = (len(PNG_HEAD) + (mib << 20)) & 0xFFFFFFFF
                self.wfile.write(tail + struct.pack("<II", crc & 0xFFFFFFFF, size))
                sent += len(tail) + 8
        except OSError:
            pass
        self.close_connection = True
        log(self.server.args, "ENDED %s %d" % (path, sent))

    def _gzip_header(self, query):
        field = query.get("field", ["name"])[0]
        if field == "extra":
            # FEXTRA, 65535 bytes, an empty final block, CRC and size 0.
            head = b""
            member = (b"\x1f\x8b\x08\x04\x00\x00\x00\x00\x00\xff" + struct.pack("<H", 0xFFFF) +
                      bytes(0xFFFF) + b"\x03\x00" + bytes(8))
            block = member * 16
        elif field == "empty":
            # Stored blocks, not final, of no bytes each.
            head = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff"
            block = b"\x00\x00\x00\xff\xff" * (1 << 18)
        else:
            flag = b"\x08" if field == "name" else b"\x10"
            head = b"\x1f\x8b\x08" + flag + b"\x00\x00\x00\x00\x00\xff"
            block = b"a" * (1 << 20)
        self._without_end(head, block, coding="gzip")

    def _trickle(self, query):
        fast = PNG_HEAD + bytes(int(query.get("mib", ["1"])[0]) << 20)
        length = query["length"][0] if "length" in query else None
        if "rate" in query:
            self._without_end(fast, bytes(int(query["rate"][0])), length=length, trickle=True, every=1,
                              most=600)
        else:
            self._without_end(fast, b"\x00", length=length, trickle=True)

    def _silent(self):
        end = time.monotonic() + 60
        try:
            while time.monotonic() < end:
                readable = select.select([self.connection], [], [], 1)[0]
                if readable and not self.connection.recv(1, socket.MSG_PEEK):
                    break
        except OSError:
            pass
        self.close_connection = True
        log(self.server.args, "ENDED %s 0" % self.path)

    def _gzip_png(self, query):
        mib = int(query.get("mib", ["49"])[0])
        with GZIP_LOCK:
            body = self._gzip_png_body(mib)
        self._send(200, body, "image/png", {"Content-Encoding": "gzip"})

    @staticmethod
    def _gzip_png_body(mib):
        body = GZIP_PNGS.get(mib)
        if body is None:
            # Grey, 8 bits: each row its filter byte and width bytes.
            width = 4096
            height = max(1, (mib << 20) // (width + 1))
            ihdr = b"IHDR" + struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
            data = b"IDAT" + zlib.compress(bytes((width + 1) * height), 0)
            iend = b"IEND"
            png = b"\x89PNG\r\n\x1a\n"
            for chunk in (ihdr, data, iend):
                png += struct.pack(">I", len(chunk) - 4) + chunk + struct.pack(">I", zlib.crc32(chunk))
            coder = zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
            body = coder.compress(png) + coder.flush()
            GZIP_PNGS[mib] = body
        return body

    def _gzip_file(self, name, query):
        full = os.path.join(self.server.args.root, name)
        if ".." in name or not os.path.isfile(full):
            return self._send(404, b"missing")
        with open(full, "rb") as f:
            data = f.read()
        coding = query.get("coding", ["gzip"])[0]
        if coding in ("deflate", "rawdeflate"):
            coder = zlib.compressobj(6, zlib.DEFLATED, zlib.MAX_WBITS if coding == "deflate" else -zlib.MAX_WBITS)
            label = "deflate"
        else:
            coder = zlib.compressobj(6, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
            label = coding
        body = coder.compress(data) + coder.flush()
        if coding == "cut":
            body = body[:len(body) // 2]
            label = "gzip"
        ctype = mimetypes.guess_type(name)[0] or "application/octet-stream"
        self._send(200, body, ctype, {"Content-Encoding": label})

    def _route(self, body):
        url = urllib.parse.urlparse(self.path)
        path = url.path
        query = urllib.parse.parse_qs(url.query)
        root = self.server.args.root
        if path == "/echo":
            return self._send(200, body)
        if path == "/attach":
            name = query.get("name", ["site.zip"])[0]
            return self._send(200, b"attachment-data", "application/zip",
                              {"Content-Disposition": 'attachment; filename="%s"' % name,
                               "Set-Cookie": "session=topsecret"})
        if path.startswith("/file/"):
            name = urllib.parse.unquote(path[len("/file/"):])
            full = os.path.join(root, name)
            if ".." in name or not os.path.isfile(full):
                return self._send(404, b"missing")
            with open(full, "rb") as f:
                return self._send(200, f.read(), "application/octet-stream")
        if path == "/latin1":
            return self._send(200, b"caf\xe9", "text/plain; charset=iso-8859-1")
        if path.startswith("/status/"):
            code = int(path[len("/status/"):])
            return self._send(code, ("status %d" % code).encode())
        if path == "/redirect":
            return self._send(302, b"moved", extra={"Location": "/file/hello.txt"})
        if path == "/basic":
            expected = "Basic " + base64.b64encode(b"user:secret").decode()
            if self.headers.get("Authorization") != expected:
                return self._send(401, b"denied", extra={"WWW-Authenticate": 'Basic realm="t"'})
            return self._send(200, b"basic-ok")
        if path == "/digest":
            auth = self.headers.get("Authorization") or ""
            if not auth.startswith("Digest "):
                return self._send(401, b"denied", extra={
                    "WWW-Authenticate": 'Digest realm="t", nonce="abc123", qop="auth"'})
            return self._send(200, b"digest-ok")
        if path == "/slow":
            return self._slow()
        if path == "/endless":
            return self._endless(query)
        if path == "/gzip/endless":
            return self._gzip_endless(path, query)
        if path == "/gzip/header":
            return self._gzip_header(query)
        if path == "/trickle":
            return self._trickle(query)
        if path == "/silent":
            return self._silent()
        if path == "/gzip/png":
            return self._gzip_png(query)
        if path.startswith("/gzip/file/"):
            return self._gzip_file(urllib.parse.unquote(path[len("/gzip/file/"):]), query)
        if path == "/drop":
            self.close_connection = True
            self.connection.shutdown(2)
            return None
        return self._send(404, b"no route")

    def do_GET(self):
        self._record(0)
        self._route(b"")

    def do_POST(self):
        body = self._body()
        self._record(len(body))
        self._route(body)

    def do_PUT(self):
        path = urllib.parse.urlparse(self.path).path
        slow = path.startswith("/slowput/")
        body = self._body(slow=slow)
        self._record(len(body))
        prefix = "/slowput/" if slow else "/put/"
        if not path.startswith(prefix):
            return self._send(404, b"no route")
        name = urllib.parse.unquote(path[len(prefix):])
        if ".." in name or name.startswith("/"):
            return self._send(400, b"bad name")
        length = int(self.headers.get("Content-Length", "0") or "0")
        if len(body) < length:
            # The client went away before its body was complete: like a real
            # server, store nothing.
            self.close_connection = True
            return None
        full = os.path.join(self.server.args.root, name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(body)
        self._send(201, ("stored %d" % len(body)).encode())


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--root", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    args = p.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    server.args = args
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    sys.stdout.write("listening %d\n" % args.port)
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
