#!/usr/bin/env python3
# The HTTP client tests' second server, for answers Apache gives not on demand.
# Binds a free port on 127.0.0.1 and prints it. Given CERT KEY, it serves
# TLS instead on two ports (two origins) and prints PORT=n and OTHER_PORT=m,
# as tests/peers/https-fake.sh expects.
#   /echo            answers with the request: method, target, every header
#                    as "header name: value", the body's size and SHA-256
#   /close?bytes=N   N bytes whose end is the end of the connection
#   /bytes?count=N   N bytes (byte i is i % 251) with their length
#   /stall           promises 10 MiB, sends 64 KiB, then waits for the client
#                    to go
#   /huge-header     a response header of 100,000 bytes
#   /redirect?to=URL[&code=N]  a redirect (302 unless N says otherwise) to URL
#   /loop            a redirect to itself
#   /set-cookie?cookie=C[&cookie=D...][&to=URL]  sets each cookie (a whole
#                    Set-Cookie value); redirects to URL when given
#   /drop            a short answer that promises to keep the connection,
#                    after which the server closes it anyway
import hashlib
import select
import ssl
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0], 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path == "/echo":
            body = self.read_body()
            lines = [f"method {self.command}", f"target {self.path}"]
            lines += [f"header {name.lower()}: {value}" for name, value in self.headers.items()]
            lines += [f"body-bytes {len(body)}", f"body-sha256 {hashlib.sha256(body).hexdigest()}"]
            self.answer(200, ("\n".join(lines) + "\n").encode())
        elif url.path == "/close":
            size = int(query.get("bytes", ["0"])[0])
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(bytes(i % 251 for i in range(size)))
            self.close_connection = True
        elif url.path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", str(10 * 1024 * 1024))
            self.end_headers()
            self.wfile.write(b"s" * 65536)
            self.wfile.flush()
            # Until the client goes away (or a minute passes).
            select.select([self.connection], [], [], 60)
            self.close_connection = True
        elif url.path == "/bytes":
            self.answer(200, bytes(i % 251 for i in range(int(query.get("count", ["0"])[0]))))
        elif url.path == "/huge-header":
            self.answer(200, b"x", [("X-Huge", "a" * 100000)])
        elif url.path == "/redirect":
            self.read_body()
            self.answer(int(query.get("code", ["302"])[0]), b"", [("Location", query["to"][0])])
        elif url.path == "/set-cookie":
            cookies = [("Set-Cookie", c) for c in query.get("cookie", [])]
            if "to" in query:
                self.answer(302, b"", cookies + [("Location", query["to"][0])])
            else:
                self.answer(200, b"set\n", cookies)
        elif url.path == "/drop":
            self.answer(200, b"dropped")
            self.close_connection = True
        elif url.path == "/loop":
            self.answer(302, b"", [("Location", "/loop")])
        else:
            self.answer(404, b"not here\n")

    do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = handle_any


def server():
    made = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    made.daemon_threads = True
    return made


if len(sys.argv) == 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    servers = [server(), server()]
    for each in servers:
        each.socket = context.wrap_socket(each.socket, server_side=True)
    print("PORT=%d" % servers[0].server_address[1])
    print("OTHER_PORT=%d" % servers[1].server_address[1], flush=True)
    threading.Thread(target=servers[1].serve_forever, daemon=True).start()
    servers[0].serve_forever()
else:
    plain = server()
    print(plain.server_address[1], flush=True)
    plain.serve_forever()
