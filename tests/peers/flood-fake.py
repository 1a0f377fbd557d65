#!/usr/bin/python3
"""A server that answers with replies too large to keep, over HTTPS, for
the tests of the client's reply limits; each service's calls are answered
in the shapes of its public API, with no credentials checked.

  flood-fake.py CERT KEY   prints PORT=n, then serves

WebDAV, PROPFIND under /dav/<folder>/: Depth 0 answers the folder alone;
Depth 1 answers by the folder's name:
  endless-href   a multistatus whose first <D:href> never ends
  huge           600 MiB: the folder, one file, then unknown elements
  many           the folder and 100,000 files f000000 ... f099999
  repeated       the files a, b, a (again, 9 bytes), c
  refused        403 with an endless body
S3, GET /<bucket>?list-type=2...: a ListBucketResult of endless <Contents>.
Graph, GET /graph/me/drive/root/children: a page whose "value" never ends.
OAuth, POST /oauth/token: a token answer whose "access_token" never ends.
Rackspace, POST /v2.0/tokens: a token and the object store of region ORD at
/v1/flood; GET /v1/flood/<container>: a 20 MiB JSON listing.
"""
import json
import ssl
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

MiB = 1 << 20
PIECE = b"a" * (64 * 1024)
DAV_HEAD = (b'<?xml version="1.0" encoding="utf-8"?>\n'
            b'<D:multistatus xmlns:D="DAV:" xmlns:x="urn:x">\n')


def dav_entry(href, collection=False, size=0):
    kind = b"<D:collection/>" if collection else b""
    return (b"<D:response><D:href>" + href + b"</D:href><D:propstat><D:prop>"
            b"<D:resourcetype>" + kind + b"</D:resourcetype>"
            b"<D:getcontentlength>" + str(size).encode() + b"</D:getcontentlength>"
            b"<D:getlastmodified>Thu, 17 Dec 2026 15:12:00 GMT</D:getlastmodified>"
            b"</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>\n")


def endless(first, unit):
    yield first
    while True:
        yield unit


def huge_multistatus(folder):
    head = DAV_HEAD + dav_entry(folder, True) + dav_entry(folder + b"kept.txt", size=3)
    yield head
    # Long values keep the reader's work per byte small, so the test is quick.
    unknown = (b"<x:unknown>" + b"v" * 4000 + b"</x:unknown>\n") * 64
    sent = len(head)
    while sent < 600 * MiB:
        yield unknown
        sent += len(unknown)
    yield b"</D:multistatus>\n"


def many_multistatus(folder):
    yield DAV_HEAD + dav_entry(folder, True)
    for start in range(0, 100000, 1000):
        yield b"".join(dav_entry(folder + b"f%06d" % n, size=n) for n in range(start, start + 1000))
    yield b"</D:multistatus>\n"


def repeated_multistatus(folder):
    yield (DAV_HEAD + dav_entry(folder, True) + dav_entry(folder + b"a", size=1)
           + dav_entry(folder + b"b", size=2) + dav_entry(folder + b"a", size=9)
           + dav_entry(folder + b"c", size=3) + b"</D:multistatus>\n")


def s3_listing(bucket):
    head = (b'<?xml version="1.0" encoding="UTF-8"?>'
            b'<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">'
            b"<Name>" + bucket + b"</Name><Prefix></Prefix><KeyCount>1000</KeyCount>"
            b"<MaxKeys>1000</MaxKeys><IsTruncated>false</IsTruncated>")
    unit = b"".join(b"<Contents><Key>k%04d</Key><Size>1</Size>"
                    b"<LastModified>2026-12-17T15:12:00.000Z</LastModified></Contents>" % n
                    for n in range(1000))
    return endless(head, unit)


def graph_page():
    unit = b'{"name":"a","id":"1","size":1,"file":{}},' * 1000
    return endless(b'{"value":[', unit)


def rackspace_listing():
    entry = ('{"name":"%s","hash":"d41d8cd98f00b204e9800998ecf8427e","bytes":0,'
             '"content_type":"application/octet-stream",'
             '"last_modified":"2026-12-17T15:12:00.000000"}')
    names = ("object-%08d" % n for n in range(1 << 30))
    body = bytearray(b"[")
    while len(body) < 20 * MiB:
        body += (entry % next(names)).encode() + b","
    body[-1:] = b"]"
    return bytes(body)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def drain(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)

    def whole(self, status, body, kind="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def chunked(self, status, pieces, kind):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        try:
            for piece in pieces:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            # The client had enough: that is the point.
            self.close_connection = True

    def do_PROPFIND(self):
        self.drain()
        path = urlsplit(self.path).path
        folder = path if path.endswith("/") else path + "/"
        href = folder.encode()
        name = folder.strip("/").rpartition("/")[2]
        xml = 'application/xml; charset="utf-8"'
        if self.headers.get("Depth") == "0" or name in ("", "dav"):
            return self.whole(207, DAV_HEAD + dav_entry(href, True) + b"</D:multistatus>\n", xml)
        if name == "endless-href":
            return self.chunked(207, endless(DAV_HEAD + b"<D:response><D:href>" + href, PIECE), xml)
        if name == "huge":
            return self.chunked(207, huge_multistatus(href), xml)
        if name == "many":
            return self.chunked(207, many_multistatus(href), xml)
        if name == "repeated":
            return self.chunked(207, repeated_multistatus(href), xml)
        if name == "refused":
            return self.chunked(403, endless(b"<html>", PIECE), "text/html")
        self.whole(404, b"", xml)

    def do_GET(self):
        self.drain()
        url = urlsplit(self.path)
        if url.path == "/graph/me/drive/root/children":
            return self.chunked(200, graph_page(), "application/json")
        if url.path.startswith("/v1/flood/"):
            return self.whole(200, self.server.rackspace_listing)
        if "list-type=2" in url.query:
            return self.chunked(200, s3_listing(url.path.strip("/").encode()), "application/xml")
        self.whole(404, b"{}")

    def do_POST(self):
        self.drain()
        path = urlsplit(self.path).path
        if path == "/oauth/token":
            return self.chunked(200, endless(b'{"token_type":"Bearer","access_token":"', PIECE),
                                "application/json")
        if path == "/v2.0/tokens":
            storage = "https://127.0.0.1:%d/v1/flood" % self.server.server_port
            answer = {"access": {
                "token": {"id": "flood-token", "expires": "2099-01-01T00:00:00.000Z"},
                "serviceCatalog": [{"type": "object-store", "name": "cloudFiles", "endpoints": [
                    {"region": "ORD", "publicURL": storage}]}]}}
            return self.whole(200, json.dumps(answer).encode())
        self.whole(404, b"{}")


def serve(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.rackspace_listing = rackspace_listing()
    print("PORT=%d" % server.server_port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    serve(sys.argv[1], sys.argv[2])
