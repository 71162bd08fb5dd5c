#!/usr/bin/env python3
"""The local content server: HTTP + HTTPS on 127.0.0.1 for the main job, the
tests and the benchmarks.

With --content DIR it speaks the content server's API over a content folder
(content_api.py; tools/demo_content writes the demo one). Started by a test
(through tests/support/content_server/content_server.h), it also answers
routes the test sets, records every request and TLS handshake, and fails on
purpose when a route asks for it; scripted routes win over the API. Standard
library only. Under test control it ends when its stdin closes (the test that
started it has gone), on a "stop" command, or after --max-lifetime; with
--standalone it runs until SIGINT or SIGTERM.

Control protocol: one JSON object per line on stdin, one JSON reply per line on
stdout. The first stdout line is the "ready" line. See README.md.
"""

import argparse
import base64
import re
import signal
import json
import os
import posixpath
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer
from socketserver import ThreadingMixIn

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import content_api  # noqa: E402  (beside this file)

MAX_REQUEST_BODY = 64 << 20    # larger request bodies are refused with 413
DECIMAL_DIGITS = re.compile(r"[0-9]+")
HEX_DIGITS = re.compile(rb"[0-9A-Fa-f]+")
BAD_BODY = object()             # read_body's answer for a body whose framing is unreadable (400)
MAX_WAIT_SECONDS = 120.0       # no scripted delay or stall lasts longer
IDLE_CONNECTION_SECONDS = 30.0  # keep-alive connections close after this idle time
MAX_RECORDS = 20000            # recorded requests kept (the oldest go first)
RANGE = re.compile(r"^bytes=(\d*)-(\d*)$")

ROUTE_KEYS = {
    "method", "path", "match", "scheme", "when", "times", "status", "headers", "body", "body_base64",
    "file", "dir", "content_type", "delay_ms", "drop", "close_after_bytes", "stall_after_headers_ms",
    "chunked", "chunk_bytes", "piece_bytes", "piece_delay_ms", "no_content_length", "echo",
}


class State:
    """Routes and records, shared by the listener threads and the control loop."""

    def __init__(self, record=True, api=None, log=None):
        self.record_requests = record
        self.api = api
        self.log = log  # a text stream for one line per request, or None
        self.lock = threading.Lock()
        self.routes = []       # newest last; matched newest first
        self.requests = []
        self.handshakes = []
        self.stopping = threading.Event()
        self.next_connection = 0

    def connection_id(self):
        with self.lock:
            self.next_connection += 1
            return self.next_connection

    def add_route(self, route):
        unknown = set(route) - ROUTE_KEYS
        if unknown:
            raise ValueError("unknown route keys: " + ", ".join(sorted(unknown)))
        if not isinstance(route.get("path"), str) or not route["path"].startswith("/"):
            raise ValueError("a route needs a path starting with '/'")
        if route.get("match", "exact") not in ("exact", "prefix"):
            raise ValueError("match is 'exact' or 'prefix'")
        if route.get("scheme", "*") not in ("http", "https", "*"):
            raise ValueError("scheme is 'http', 'https' or '*'")
        sources = [k for k in ("body", "body_base64", "file", "dir", "echo") if k in route]
        if len(sources) > 1:
            raise ValueError("a route has at most one of body, body_base64, file, dir, echo")
        for key in ("file", "dir"):
            if key in route and not os.path.isabs(route[key]):
                raise ValueError(key + " must be an absolute path")
        entry = dict(route)
        entry["_left"] = route.get("times")
        with self.lock:
            self.routes.append(entry)

    def take_route(self, scheme, method, path, query_fields, form_fields, headers):
        with self.lock:
            for index in range(len(self.routes) - 1, -1, -1):
                route = self.routes[index]
                if route["_left"] is not None and route["_left"] <= 0:
                    continue
                if route.get("scheme", "*") not in ("*", scheme):
                    continue
                if route.get("method", "*") not in ("*", method):
                    continue
                if route.get("match", "exact") == "exact":
                    if path != route["path"]:
                        continue
                elif not path.startswith(route["path"]):
                    continue
                if not conditions_hold(route.get("when", {}), query_fields, form_fields, headers):
                    continue
                if route["_left"] is not None:
                    route["_left"] -= 1
                return index, route
        return None, None

    def record(self, entry):
        if not self.record_requests:
            return
        with self.lock:
            entry["index"] = len(self.requests)
            self.requests.append(entry)
            if len(self.requests) > MAX_RECORDS:
                del self.requests[0]

    def log_line(self, line):
        if self.log is None:
            return
        with self.lock:
            self.log.write(line + "\n")
            self.log.flush()

    def add_handshake(self, entry):
        with self.lock:
            self.handshakes.append(entry)


def conditions_hold(when, query_fields, form_fields, headers):
    def first(fields, name, fold=False):
        for key, value in fields:
            if (key.lower() == name.lower()) if fold else (key == name):
                return value
        return None

    for name, value in when.get("query", {}).items():
        if first(query_fields, name) != value:
            return False
    for name, value in when.get("form", {}).items():
        if first(form_fields, name) != value:
            return False
    for name, value in when.get("headers", {}).items():
        if first(headers, name, fold=True) != value:
            return False
    return True


def make_certificate(work_dir, names, reuse=False):
    """A self-signed RSA-2048 certificate for 127.0.0.1 and localhost, and its
    public key as upper-case hex of the PKCS#1 RSAPublicKey DER (the pin form).
    With `reuse`, a certificate made at an earlier start is kept."""
    key = os.path.join(work_dir, "server-key.pem")
    cert = os.path.join(work_dir, "server-cert.pem")
    pub = os.path.join(work_dir, "server-pub.der")
    run = lambda args: subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                      stdin=subprocess.DEVNULL, timeout=60)
    if not (reuse and os.path.isfile(key) and os.path.isfile(cert)):
        old_mask = os.umask(0o077)  # the private key is for this user only
        try:
            make_pair(run, key, cert, names)
        finally:
            os.umask(old_mask)
    run(["openssl", "rsa", "-in", key, "-RSAPublicKey_out", "-outform", "DER", "-out", pub])
    with open(pub, "rb") as handle:
        pin = handle.read().hex().upper()
    return cert, key, pin


def make_pair(run, key, cert, names):
    run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
         "-days", "7", "-subj", "/CN=localhost",
         "-addext", "subjectAltName=" + names,
         "-addext", "basicConstraints=critical,CA:TRUE"])


def wait_for(state, seconds):
    """Sleeps up to `seconds` (bounded), ending early when the server stops."""
    state.stopping.wait(min(max(seconds, 0.0), MAX_WAIT_SECONDS))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = IDLE_CONNECTION_SECONDS

    def log_message(self, format, *args):  # the test's output stays clean
        pass

    def setup(self):
        super().setup()
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.sent_status = 0
        self.sent_length = 0

    def send_response(self, code, message=None):
        self.sent_status = code
        super().send_response(code, message)

    def send_header(self, keyword, value):
        if keyword.lower() == "content-length":
            self.sent_length = int(value)
        super().send_header(keyword, value)

    def do_GET(self):
        self.serve()

    do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = do_OPTIONS = do_GET

    # -- reading the request -------------------------------------------------

    def read_body(self):
        """The request's body; None when it is too large, BAD_BODY when its
        framing cannot be read (a length that is not a number, two lengths
        that disagree, a chunk size that is not hexadecimal)."""
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            data = bytearray()
            while True:
                line = self.rfile.readline(1024)
                size_text = line.split(b";")[0].strip() or b"0"
                if not HEX_DIGITS.fullmatch(size_text):
                    return BAD_BODY
                size = int(size_text, 16)
                if size == 0:
                    while self.rfile.readline(1024) not in (b"\r\n", b"\n", b""):
                        pass
                    return bytes(data)
                if len(data) + size > MAX_REQUEST_BODY:
                    return None
                data += self.rfile.read(size)
                self.rfile.readline(1024)
        lengths = {value.strip() for value in self.headers.get_all("Content-Length", [])}
        if len(lengths) > 1:
            return BAD_BODY
        length_text = lengths.pop() if lengths else "0"
        if not DECIMAL_DIGITS.fullmatch(length_text):
            return BAD_BODY
        length = int(length_text)
        if length > MAX_REQUEST_BODY:
            return None
        return self.rfile.read(length) if length else b""

    def serve(self):
        started = time.monotonic()
        self.sent_status = 0
        self.sent_length = 0
        try:
            self.serve_request()
        finally:
            # One line per request: never the body (form fields carry passwords) nor the query.
            path = urllib.parse.urlsplit(self.path).path
            self.server.state.log_line('%s %s "%s %s" %d %d %.1fms' % (
                time.strftime("%Y-%m-%dT%H:%M:%S"), self.client_address[0], self.command,
                path.encode("ascii", "backslashreplace").decode("ascii"), self.sent_status,
                self.sent_length, (time.monotonic() - started) * 1000.0))

    def serve_request(self):
        state = self.server.state
        split = urllib.parse.urlsplit(self.path)
        path = split.path or "/"
        query_fields = urllib.parse.parse_qsl(split.query, keep_blank_values=True)
        headers = [[k, v] for k, v in self.headers.items()]
        body = self.read_body()
        if body is BAD_BODY:
            # The rest of the stream cannot be framed: answer, then close.
            self.close_connection = True
            self.send_error(400)
            return
        if body is None:
            self.close_connection = True
            self.send_error(413)
            return
        form_fields = []
        if self.headers.get("Content-Type", "").lower().startswith("application/x-www-form-urlencoded"):
            form_fields = urllib.parse.parse_qsl(body.decode("utf-8", "replace"), keep_blank_values=True)
        index, route = state.take_route(self.server.scheme, self.command, path, query_fields, form_fields, headers)
        entry = {
            "scheme": self.server.scheme,
            "method": self.command,
            "path": path,
            "query": split.query,
            "query_fields": [list(p) for p in query_fields],
            "headers": headers,
            "body": body.decode("utf-8", "replace"),
            "body_base64": base64.b64encode(body).decode("ascii"),
            "form": [list(p) for p in form_fields],
            "route": index,
            "connection": self.connection_number,
        }
        state.record(entry)
        if self.handshake is not None:
            with state.lock:
                self.handshake["requests"] += 1
        if route is None:
            if state.api is not None and state.api.handle(self, self.command, path, query_fields, form_fields):
                return
            self.send_plain(404, b"no route for " + path.encode("utf-8", "replace"))
            return
        self.reply(route, path, entry)

    # -- writing the reply ---------------------------------------------------

    def send_plain(self, status, data):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def send_bytes(self, status, data, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def send_json(self, status, value):
        self.send_bytes(status, json.dumps(value).encode("utf-8"), "application/json")

    def send_file_with_ranges(self, file_path, content_type):
        """A whole file, or one byte range of it ("Range: bytes=a-b"), with its length."""
        try:
            handle = open(file_path, "rb")
        except OSError:
            self.send_plain(404, b"not found")
            return
        with handle:
            size = os.fstat(handle.fileno()).st_size
            start, end, status = 0, size - 1, 200
            wanted = self.headers.get("Range")
            if wanted:
                match = RANGE.match(wanted.strip())
                first, last = (match.group(1), match.group(2)) if match else ("", "")
                if not match or (first == "" and last == ""):
                    start = None
                elif first == "":
                    start, end = max(0, size - int(last)), size - 1
                else:
                    start = int(first)
                    end = min(size - 1, int(last)) if last else size - 1
                if start is None or start >= size or start > end:
                    self.send_response(416)
                    self.send_header("Content-Range", "bytes */%d" % size)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                status = 206
            length = end - start + 1 if size else 0
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Accept-Ranges", "bytes")
            if status == 206:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
            self.send_header("Content-Length", str(length))
            self.end_headers()
            if self.command == "HEAD" or length == 0:
                return
            self.wfile.flush()
            self.connection.sendfile(handle, start, length)

    def body_of(self, route, path, entry):
        """Returns (bytes or None, file path or None, content type) or None for a 404."""
        if "echo" in route:
            data = json.dumps({k: v for k, v in entry.items() if k != "body_base64"}).encode("utf-8")
            return data, None, "application/json"
        if "file" in route:
            return None, route["file"], "application/octet-stream"
        if "dir" in route:
            rest = urllib.parse.unquote(path[len(route["path"]):])
            parts = [p for p in rest.split("/") if p not in ("", ".")]
            if not parts or any(p == ".." or "\0" in p for p in parts):
                return None
            root = os.path.realpath(route["dir"])
            full = os.path.realpath(os.path.join(root, *parts))
            if not full.startswith(root + os.sep) or not os.path.isfile(full):
                return None
            return None, full, "application/octet-stream"
        if "body_base64" in route:
            return base64.b64decode(route["body_base64"]), None, "application/octet-stream"
        return route.get("body", "").encode("utf-8"), None, "text/html; charset=utf-8"

    def reply(self, route, path, entry):
        state = self.server.state
        if route.get("delay_ms"):
            wait_for(state, route["delay_ms"] / 1000.0)
        if route.get("drop"):
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        source = self.body_of(route, path, entry)
        if source is None:
            self.send_plain(404, b"not found")
            return
        data, file_path, content_type = source
        if file_path is not None:
            try:
                handle = open(file_path, "rb")
            except OSError:
                self.send_plain(404, b"not found")
                return
            length = os.fstat(handle.fileno()).st_size
        else:
            handle = None
            length = len(data)
        try:
            self.write_reply(route, data, handle, length, content_type)
        finally:
            if handle is not None:
                handle.close()

    def write_reply(self, route, data, handle, length, content_type):
        state = self.server.state
        chunked = bool(route.get("chunked"))
        no_length = bool(route.get("no_content_length"))
        self.send_response(int(route.get("status", 200)))
        headers = route.get("headers", {})
        pairs = headers.items() if isinstance(headers, dict) else headers
        names = set()
        for name, value in pairs:
            self.send_header(name, value)
            names.add(name.lower())
        if "content-type" not in names:
            self.send_header("Content-Type", route.get("content_type", content_type))
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif no_length:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        if route.get("stall_after_headers_ms") is not None:
            wait_for(state, route["stall_after_headers_ms"] / 1000.0)
            self.close_connection = True
            return
        if self.command == "HEAD":
            return
        limit = route.get("close_after_bytes")
        piece = int(route.get("piece_bytes", 0) or 0)
        pause = float(route.get("piece_delay_ms", 0) or 0) / 1000.0
        chunk = max(1, int(route.get("chunk_bytes", 65536)))

        if handle is not None and limit is None and not chunked and not piece:
            self.wfile.flush()
            self.connection.sendfile(handle)
            return

        sent = 0
        budget = length if limit is None else min(length, int(limit))
        step = piece if piece else chunk
        while sent < budget and not state.stopping.is_set():
            count = min(step, budget - sent)
            block = handle.read(count) if handle is not None else data[sent:sent + count]
            if not block:
                break
            if chunked:
                self.wfile.write(b"%x\r\n" % len(block) + block + b"\r\n")
            else:
                self.wfile.write(block)
            sent += len(block)
            if pause and sent < budget:
                wait_for(state, pause)
        if limit is not None:
            self.close_connection = True
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if chunked:
            self.wfile.write(b"0\r\n\r\n")


class Listener(ThreadingMixIn, HTTPServer):
    daemon_threads = True
    block_on_close = False
    request_queue_size = 256
    allow_reuse_address = True

    def __init__(self, state, scheme, ssl_context, address=("127.0.0.1", 0)):
        self.state = state
        self.scheme = scheme
        self.ssl_context = ssl_context
        if ":" in address[0]:
            self.address_family = socket.AF_INET6
        super().__init__(address, Handler)

    def finish_request(self, request, client_address):
        number = self.state.connection_id()
        handshake = None
        if self.ssl_context is not None:
            request.settimeout(10)
            handshake = {"connection": number, "ok": False, "error": "", "requests": 0}
            self.state.add_handshake(handshake)
            try:
                request = self.ssl_context.wrap_socket(request, server_side=True, do_handshake_on_connect=False)
                request.do_handshake()
                handshake["ok"] = True
            except (OSError, ssl.SSLError) as error:
                handshake["error"] = str(error)
                return
        handler_class = type("ConnectionHandler", (Handler,), {"connection_number": number, "handshake": handshake})
        handler_class(request, client_address, self)

    def handle_error(self, request, client_address):
        pass  # a client that went away mid-reply is a normal event in these tests


def read_ports(path):
    """The ports a port file holds ({"http_port": n, "https_port": m}); {} when it holds none."""
    if not path:
        return {}
    try:
        with open(path, "r", encoding="utf-8") as handle:
            ports = json.load(handle)
    except (OSError, ValueError):
        return {}
    if not isinstance(ports, dict):
        return {}
    return {k: v for k, v in ports.items()
            if k in ("http_port", "https_port") and isinstance(v, int) and 1024 <= v <= 65535}


def write_ports(path, ports):
    """Replaces the port file in one step, so a reader never sees half of it."""
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    partial = path + ".partial"
    with open(partial, "w", encoding="utf-8") as handle:
        json.dump(ports, handle)
        handle.write("\n")
    os.replace(partial, path)


def listen(state, scheme, context, bind, asked, kept):
    """A listener on the port asked for; without one, on the port kept from an
    earlier start when it is free, else on a port the system picks."""
    if not asked and kept:
        try:
            return Listener(state, scheme, context, (bind, kept))
        except OSError:
            pass  # taken by another program: a new port, which the port file then keeps
    return Listener(state, scheme, context, (bind, asked))


def watch_parent(state, parent, lifetime, stop):
    started = time.monotonic()
    while not state.stopping.wait(0.5):
        if os.getppid() != parent or time.monotonic() - started > lifetime:
            stop()
            os._exit(0)  # the control loop may be blocked reading a stdin nobody writes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work-dir", required=True, help="certificate folder (kept across starts with --standalone)")
    parser.add_argument("--no-https", action="store_true")
    parser.add_argument("--max-lifetime", type=float, default=None,
                        help="seconds before the server stops by itself (default 1800 under test control, none standalone)")
    parser.add_argument("--cert-names", default="DNS:localhost,IP:127.0.0.1",
                        help="subjectAltName entries of the generated certificate")
    parser.add_argument("--content", help="a content folder to serve the content server's API from")
    parser.add_argument("--standalone", action="store_true", help="no control on stdin; runs until SIGINT/SIGTERM")
    parser.add_argument("--bind", default="127.0.0.1", help="listening address (loopback unless told otherwise)")
    parser.add_argument("--http-port", type=int, default=0)
    parser.add_argument("--https-port", type=int, default=0)
    parser.add_argument("--log-requests", help="a file for one line per request ('-' for stderr)")
    parser.add_argument("--port-file", help="ports kept across starts: taken from this file when free, written back")
    args = parser.parse_args()
    lifetime = args.max_lifetime if args.max_lifetime is not None else (None if args.standalone else 1800.0)

    api_for = None
    if args.content:
        if not os.path.isfile(os.path.join(args.content, "content.json")):
            parser.error("--content needs a folder holding content.json")
        api_for = args.content
    log = None
    if args.log_requests == "-":
        log = sys.stderr
    elif args.log_requests:
        log = open(args.log_requests, "a", encoding="utf-8")

    kept = read_ports(args.port_file)
    state = State(record=not args.standalone, log=log)
    listeners = [listen(state, "http", None, args.bind, args.http_port, kept.get("http_port"))]
    ready = {"ready": True, "http_port": listeners[0].server_address[1]}
    pins = {"http": ""}
    if not args.no_https:
        os.makedirs(args.work_dir, exist_ok=True)
        cert, key, pin = make_certificate(args.work_dir, args.cert_names, reuse=args.standalone)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        listeners.append(listen(state, "https", context, args.bind, args.https_port, kept.get("https_port")))
        ready.update({"https_port": listeners[1].server_address[1], "cert": cert, "public_key_hex": pin})
        pins["https"] = pin
    if args.port_file:
        write_ports(args.port_file, {k: v for k, v in ready.items() if k.endswith("_port")})
    if api_for:
        state.api = content_api.ContentApi(api_for, pins)

    threads = [threading.Thread(target=l.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True) for l in listeners]
    for thread in threads:
        thread.start()

    def stop():
        state.stopping.set()
        for listener in listeners:
            listener.shutdown()
            listener.server_close()

    def answer(obj):
        sys.stdout.write(json.dumps(obj) + "\n")
        sys.stdout.flush()

    if args.standalone:
        done = threading.Event()
        signal.signal(signal.SIGTERM, lambda *_: done.set())
        signal.signal(signal.SIGINT, lambda *_: done.set())
        answer(ready)
        done.wait(lifetime)
        stop()
        sys.stdout.flush()
        os._exit(0)

    threading.Thread(target=watch_parent, args=(state, os.getppid(), lifetime, stop), daemon=True).start()

    answer(ready)
    for line in sys.stdin:
        if state.stopping.is_set():
            break
        line = line.strip()
        if not line:
            continue
        try:
            command = json.loads(line)
            name = command.get("cmd")
            if name == "route":
                state.add_route(command["route"])
                answer({"ok": True})
            elif name == "clear_routes":
                with state.lock:
                    state.routes.clear()
                answer({"ok": True})
            elif name == "requests":
                with state.lock:
                    answer({"ok": True, "requests": list(state.requests)})
            elif name == "handshakes":
                with state.lock:
                    answer({"ok": True, "handshakes": [dict(h) for h in state.handshakes]})
            elif name == "clear":
                with state.lock:
                    state.requests.clear()
                    state.handshakes.clear()
                answer({"ok": True})
            elif name == "stop":
                answer({"ok": True})
                break
            else:
                answer({"ok": False, "error": "unknown command: %r" % name})
        except Exception as error:  # a bad command must not kill the server
            answer({"ok": False, "error": str(error)})
    if not state.stopping.is_set():
        stop()
    sys.stdout.flush()
    os._exit(0)  # connection threads may still sleep in a scripted stall; nothing of theirs is needed


if __name__ == "__main__":
    main()
