#!/usr/bin/env python3
# A WebDAV server in memory that refuses MOVE (405 Method Not Allowed), as
# some servers do, for the tests of the upload that then writes in place.
# Binds a free port on 127.0.0.1, prints PORT=n and serves until killed.
# Files only, below "/", no authentication; PROPFIND answers for the path
# itself (depth 0) or its direct children (depth 1).
import sys
from email.utils import formatdate
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import quote, unquote, urlsplit

files = {}


def entry(path, size, collection):
    kind = "<D:collection/>" if collection else ""
    length = "" if collection else f"<D:getcontentlength>{size}</D:getcontentlength>"
    return (f"<D:response><D:href>{quote(path)}</D:href><D:propstat><D:prop>"
            f"<D:resourcetype>{kind}</D:resourcetype>{length}"
            f"<D:getlastmodified>{formatdate(usegmt=True)}</D:getlastmodified>"
            "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def path_of(self):
        return unquote(urlsplit(self.path).path)

    def answer(self, status, body=b"", kind="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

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

    def do_PROPFIND(self):
        self.read_body()
        path = self.path_of()
        folder = path if path.endswith("/") else path + "/"
        if path in files:
            entries = [entry(path, len(files[path]), False)]
        elif path == "/" or any(name.startswith(folder) for name in files):
            entries = [entry(folder, 0, True)]
            if self.headers.get("Depth") == "1":
                entries += [entry(name, len(data), False) for name, data in sorted(files.items())
                            if name.startswith(folder) and "/" not in name[len(folder):]]
        else:
            return self.answer(404)
        body = ('<?xml version="1.0" encoding="utf-8"?><D:multistatus xmlns:D="DAV:">'
                + "".join(entries) + "</D:multistatus>").encode()
        self.answer(207, body, "application/xml; charset=utf-8")

    def do_PUT(self):
        body = self.read_body()
        path = self.path_of()
        if self.headers.get("If-None-Match") == "*" and path in files:
            return self.answer(412)
        files[path] = body
        self.answer(201)

    def do_GET(self):
        path = self.path_of()
        if path not in files:
            return self.answer(404)
        self.answer(200, files[path], "application/octet-stream")

    def do_DELETE(self):
        self.answer(204 if files.pop(self.path_of(), None) is not None else 404)

    def do_MOVE(self):
        self.answer(405)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(f"PORT={server.server_address[1]}", flush=True)
server.serve_forever()
