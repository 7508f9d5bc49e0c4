#!/usr/bin/python3
"""A small HTTPS server on 127.0.0.1 for the web client's tests.

usage: web_test_server.py CERT KEY ROOT

Writes the port it listens on to ROOT/port once it serves, and the port of its HTTP/2 listener to
ROOT/h2port. Every request is appended to
ROOT/requests.log as one JSON line {"method", "path", "headers": [[name, value]...], "body"
(base64)}. Answers:
  /files/NAME[?slow=1|?nolength=1]  ROOT/files/NAME with Range support (206, Content-Range), an
                                    ETag and If-Range; ?nolength=1 ends the body by closing the
                                    connection, ?chunked=1 sends it in chunks (no length),
                                    ?chunked=cut the same without its last chunk and
                                    ?chunked=half only half the body, both then closing;
                                    ?stop=F sends the file's first F (0..1) as if it were the
                                    whole of it, framed as asked (a length of that part, or a
                                    proper last chunk); ?gzip=1 sends the file gzip-compressed
                                    with Content-Encoding: gzip, asked for or not;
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
The HTTP/2 listener (TLS with ALPN "h2" only) answers every request with ROOT/h2.json: {"file":
NAME of ROOT/files, "stop": F}, its first F (1 when left out) in DATA frames, the last of which
ends the stream. (Its request's path is not read: HPACK's Huffman code would need its table.)
"""
import base64
import gzip
import json
import os
import socket
import ssl
import struct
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
        if "gzip" in query:
            with open(path, "rb") as f:
                packed = gzip.compress(f.read())
            self.send_response(200)
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(packed)))
            self.end_headers()
            self.wfile.write(packed)
            return
        if "stop" in query:
            size = int(size * float(query["stop"][0]))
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
                    chunk = f.read(min(16384 if slow else 1 << 20, stop - sent, size - f.tell()))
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


class Http2Connection:
    """One HTTP/2 connection: the client's frames are read on a thread of their own (settings, flow
    control windows, pings), while the answer to its first request is sent."""

    DATA, HEADERS, RST_STREAM, SETTINGS, PING, GOAWAY, WINDOW_UPDATE = 0, 1, 3, 4, 6, 7, 8

    def __init__(self, tls):
        self.tls = tls
        self.lock = threading.Condition()
        self.send_lock = threading.Lock()
        self.connection_window = 65535
        self.stream_window = 65535
        self.initial_window = 65535
        self.max_frame = 16384
        self.request_stream = None
        self.closed = False

    def send(self, kind, flags, stream, payload=b""):
        with self.send_lock:
            self.tls.sendall(struct.pack(">I", len(payload))[1:] + bytes([kind, flags]) + struct.pack(">I", stream) + payload)

    def read_exactly(self, count):
        data = b""
        while len(data) < count:
            piece = self.tls.recv(count - len(data))
            if not piece:
                raise ConnectionError("closed")
            data += piece
        return data

    def read_frames(self):
        try:
            if self.read_exactly(24) != b"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n":
                raise ConnectionError("no preface")
            while True:
                head = self.read_exactly(9)
                length = int.from_bytes(head[:3], "big")
                kind, flags = head[3], head[4]
                stream = int.from_bytes(head[5:9], "big") & 0x7FFFFFFF
                payload = self.read_exactly(length)
                with self.lock:
                    if kind == self.SETTINGS and not flags & 1:
                        for at in range(0, len(payload), 6):
                            key, value = struct.unpack(">HI", payload[at:at + 6])
                            if key == 4:
                                self.stream_window += value - self.initial_window
                                self.initial_window = value
                            elif key == 5:
                                self.max_frame = value
                        self.send(self.SETTINGS, 1, 0)
                    elif kind == self.WINDOW_UPDATE:
                        increment = struct.unpack(">I", payload)[0] & 0x7FFFFFFF
                        if stream == 0:
                            self.connection_window += increment
                        else:
                            self.stream_window += increment
                    elif kind == self.PING and not flags & 1:
                        self.send(self.PING, 1, 0, payload)
                    elif kind == self.HEADERS and self.request_stream is None:
                        self.request_stream = stream
                    elif kind in (self.GOAWAY, self.RST_STREAM):
                        self.closed = True
                    self.lock.notify_all()
        except (ConnectionError, OSError, ssl.SSLError):
            with self.lock:
                self.closed = True
                self.lock.notify_all()

    def serve(self):
        self.send(self.SETTINGS, 0, 0)
        threading.Thread(target=self.read_frames, daemon=True).start()
        with self.lock:
            self.lock.wait_for(lambda: self.request_stream is not None or self.closed, timeout=10)
            stream = self.request_stream
        if stream is None:
            return
        try:
            with open(os.path.join(ROOT, "h2.json")) as f:
                answer = json.load(f)
            with open(os.path.join(ROOT, "files", os.path.basename(answer["file"])), "rb") as f:
                body = f.read()
        except (OSError, ValueError, KeyError):
            self.send(self.HEADERS, 0x5, stream, bytes([0x80 | 13]))  # :status 404, the stream ended
            return
        body = body[:int(len(body) * float(answer.get("stop", 1)))]
        self.send(self.HEADERS, 0x4, stream, bytes([0x80 | 8]))  # :status 200 (static table entry 8)
        sent = 0
        while True:
            with self.lock:
                self.lock.wait_for(lambda: self.closed or min(self.connection_window, self.stream_window) > 0, timeout=10)
                if self.closed:
                    return
                count = min(len(body) - sent, self.max_frame, self.connection_window, self.stream_window)
                self.connection_window -= count
                self.stream_window -= count
            last = sent + count == len(body)
            self.send(self.DATA, 1 if last else 0, stream, body[sent:sent + count])
            sent += count
            if last:
                break
        with self.lock:  # the client closes once it has the answer
            self.lock.wait_for(lambda: self.closed, timeout=10)


def serve_http2(listener, context):
    while True:
        client, _ = listener.accept()

        def run(client=client):
            try:
                with context.wrap_socket(client, server_side=True) as tls:
                    Http2Connection(tls).serve()
            except (OSError, ssl.SSLError):
                pass

        threading.Thread(target=run, daemon=True).start()


def publish_port(name, port):
    with open(os.path.join(ROOT, name + ".tmp"), "w") as f:
        f.write(str(port))
    os.rename(os.path.join(ROOT, name + ".tmp"), os.path.join(ROOT, name))


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    h2_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    h2_context.load_cert_chain(CERT, KEY)
    h2_context.set_alpn_protocols(["h2"])
    h2_listener = socket.create_server(("127.0.0.1", 0))
    threading.Thread(target=serve_http2, args=(h2_listener, h2_context), daemon=True).start()
    publish_port("h2port", h2_listener.getsockname()[1])
    publish_port("port", server.server_address[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
