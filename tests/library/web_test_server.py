#!/usr/bin/python3
"""A small HTTPS server on 127.0.0.1 for the web client's tests.

usage: web_test_server.py CERT KEY ROOT

Writes the port it listens on to ROOT/port once it serves. Every request is appended to
ROOT/requests.log as one JSON line {"method", "path", "headers": [[name, value]...], "body"
(base64)}. Answers:
  /files/NAME[?slow=1|?nolength=1]  ROOT/files/NAME with Range support (206, Content-Range), an
                                    ETag and If-Range; ?nolength=1 ends the body by closing the
                                    connection, ?chunked=1 sends it in chunks (no length),
                                    ?chunked=cut the same without its last chunk and
                                    ?chunked=half only half the body, both then closing;
                                    ?range=whole answers a range with the
                                    whole file as 206, ?range=elsewhere with one that starts a
                                    byte after the file's start, ?range=overlong with the range's
                                    Content-Range but the whole file as its body,
                                    ?range=always-overlong answers every request with a 206 whose
                                    body is the range followed by the whole file
  /stall                            never answers
  /drip                             announces 1000 bytes and sends two every half second
  /big?mb=N                         N MiB of zeros (with Content-Length; ?nolength=1 without)
  /loop                             redirects to itself
  /to-http                          redirects to an http:// address
  /hop                              redirects to /api/media
  anything else                     ROOT/routes.json: {"PATH or PATH?QUERY": {"status", "body",
                                    "headers", "delay" (seconds before it)}}; the full path wins
                                    over the path without query;
                                    404 when neither is there
"""
import base64
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CERT, KEY, ROOT = sys.argv[1], sys.argv[2], sys.argv[3]
LOG_LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": base64.b64encode(body).decode(),
        }
        with LOG_LOCK, open(os.path.join(ROOT, "requests.log"), "a") as log:
            log.write(json.dumps(entry) + "\n")

    def reply(self, status, body=b"", headers=None, length=True):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def serve_file(self, name, query):
        path = os.path.join(ROOT, "files", os.path.basename(name))
        if not os.path.isfile(path):
            return self.reply(404, b"no such file")
        size = os.path.getsize(path)
        etag = '"%d"' % size
        start, status, headers = 0, 200, {"Content-Type": "application/octet-stream", "ETag": etag}
        ranged = self.headers.get("Range")
        if_range = self.headers.get("If-Range")
        if if_range is not None and if_range != etag:
            ranged = None  # the file changed: the whole of it
        lie = query.get("range", [""])[0]
        if ranged and ranged.startswith("bytes=") and ranged.endswith("-"):
            start = int(ranged[6:-1])
            if start >= size:
                return self.reply(416, b"", {"Content-Range": "bytes */%d" % size})
            if lie == "whole":
                start = 0
            elif lie == "elsewhere":
                start = 1
            status = 206
        if lie == "always-overlong":
            status = 206
        if status == 206:
            headers["Content-Range"] = "bytes %d-%d/%d" % (start, size - 1, size)
        # Where each stretch of the body starts in the file; each runs to the file's end.
        pieces = {"overlong": [0], "always-overlong": [start, 0]}.get(lie, [start]) if status == 206 else [start]
        slow = "slow" in query
        chunked = query.get("chunked", [""])[0]
        body_length = sum(size - piece for piece in pieces)
        # Where a cut answer stops: a chunked one without its last chunk ends after the whole body.
        stop = body_length // 2 if chunked == "half" else body_length
        self.send_response(status)
        for k, v in headers.items():
            self.send_header(k, v)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif "nolength" in query:
            self.send_header("Connection", "close")
        else:
            self.send_header("Content-Length", str(body_length))
        self.end_headers()
        sent = 0
        with open(path, "rb") as f:
            for piece in pieces:
                f.seek(piece)
                while sent < stop:
                    chunk = f.read(min(16384 if slow else 1 << 20, stop - sent))
                    if not chunk:
                        break
                    sent += len(chunk)
                    try:
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk) if chunked else chunk)
                        self.wfile.flush()
                    except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                        return
                    if slow:
                        time.sleep(0.05)
        if chunked == "1":
            self.wfile.write(b"0\r\n\r\n")
        elif chunked or "nolength" in query:
            self.close_connection = True

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        parsed = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(parsed.query)
        port = self.server.server_address[1]
        if parsed.path.startswith("/files/"):
            return self.serve_file(parsed.path[len("/files/"):], query)
        if parsed.path == "/stall":
            time.sleep(30)
            return
        if parsed.path == "/drip":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            try:
                for _ in range(500):
                    self.wfile.write(b"[[")
                    self.wfile.flush()
                    time.sleep(0.5)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            self.close_connection = True
            return
        if parsed.path == "/big":
            mib = int(query.get("mb", ["1"])[0])
            self.send_response(200)
            if "nolength" in query:
                self.send_header("Connection", "close")
            else:
                self.send_header("Content-Length", str(mib << 20))
            self.end_headers()
            try:
                for _ in range(mib):
                    self.wfile.write(b"0" * (1 << 20))
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            self.close_connection = True
            return
        if parsed.path == "/loop":
            return self.reply(302, b"", {"Location": "https://127.0.0.1:%d/loop" % port})
        if parsed.path == "/to-http":
            return self.reply(302, b"moved", {"Location": "http://127.0.0.1:%d/plain" % port})
        if parsed.path == "/hop":
            return self.reply(302, b"", {"Location": "/api/media"})
        try:
            with open(os.path.join(ROOT, "routes.json")) as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = {}
        route = routes.get(self.path) or routes.get(parsed.path)
        if route is None:
            return self.reply(404, b"not found")
        time.sleep(route.get("delay", 0))
        text = route.get("body", "")
        data = text.encode() if isinstance(text, str) else json.dumps(text).encode()
        self.reply(route.get("status", 200), data, route.get("headers"))

    do_GET = do_POST = do_HEAD = do_PUT = handle_any


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(os.path.join(ROOT, "port.tmp"), "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(os.path.join(ROOT, "port.tmp"), os.path.join(ROOT, "port"))
    server.serve_forever()


if __name__ == "__main__":
    main()
