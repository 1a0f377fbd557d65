#!/usr/bin/python3
"""A small in-memory S3 for the calls and faults s3rver cannot show:
ListParts (paged), AbortMultipartUpload, CopyObject and UploadPartCopy
counted, If-Match 412, a 200 that carries an <Error>, a range ignored, per-key DeleteObjects refusals, and requests that
stall halfway so a cancel can be seen to end them. It checks no signatures
(s3rver's front does that). Path-style only, on 127.0.0.1; prints PORT=n.

Faults are set per test with POST /__reset?name=value&... (which also
empties the store) or POST /__faults?... (which keeps it); both zero the
counters that GET /__stats answers as JSON. When a request
stalls, the server prints "stalled" on its own line.
"""
import hashlib
import json
import sys
import threading
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, unquote, urlsplit
from xml.sax.saxutils import escape

lock = threading.Condition()
state = {}


def reset(modes):
    state.clear()
    state.update(objects={}, uploads={}, modes=modes,
                 stats={"uploadParts": 0, "aborts": 0, "gets": 0, "ranges": [], "puts": 0,
                        "copies": 0, "partCopies": 0})


def etag(data):
    return '"%s"' % hashlib.md5(data).hexdigest()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=None, length=None):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def xml(self, status, text):
        self.reply(status, ('<?xml version="1.0" encoding="UTF-8"?>' + text).encode(),
                   {"Content-Type": "application/xml"})

    def error(self, status, code):
        self.xml(status, "<Error><Code>%s</Code><Message>%s</Message></Error>" % (code, code))

    def stall(self):
        print("stalled", flush=True)
        # Until the client gives up: a closed socket reads empty.
        try:
            while self.connection.recv(65536):
                pass
        except OSError:
            pass
        self.close_connection = True

    def parse(self):
        url = urlsplit(self.path)
        self.query = {k: v[-1] for k, v in parse_qs(url.query, keep_blank_values=True).items()}
        parts = url.path.split("/", 2)
        self.bucket = unquote(parts[1]) if len(parts) > 1 else ""
        self.key = unquote(parts[2]) if len(parts) > 2 else ""
        self.modes = state["modes"]

    def body(self):
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def do_POST(self):
        self.parse()
        if self.path.startswith("/__reset"):
            self.body()
            with lock:
                reset(self.query)
            return self.reply(200)
        if self.path.startswith("/__faults"):
            self.body()
            with lock:
                objects, uploads = state["objects"], state["uploads"]
                reset(self.query)
                state.update(objects=objects, uploads=uploads)
            return self.reply(200)
        data = self.body()
        if "uploads" in self.query:
            upload = uuid.uuid4().hex
            with lock:
                state["uploads"][upload] = {"key": self.key, "parts": {}}
            return self.xml(200, "<InitiateMultipartUploadResult><UploadId>%s</UploadId>"
                                 "</InitiateMultipartUploadResult>" % upload)
        if "uploadId" in self.query:
            with lock:
                upload = state["uploads"].get(self.query["uploadId"])
                if upload is None:
                    return self.error(404, "NoSuchUpload")
                if "complete-error" in self.modes:
                    return self.xml(200, "<Error><Code>InternalError</Code>"
                                         "<Message>We encountered an internal error.</Message></Error>")
                numbers = sorted(upload["parts"])
                state["objects"][self.key] = b"".join(upload["parts"][n] for n in numbers)
                del state["uploads"][self.query["uploadId"]]
            return self.xml(200, "<CompleteMultipartUploadResult><Key>%s</Key>"
                                 "</CompleteMultipartUploadResult>" % escape(self.key))
        if "delete" in self.query:
            with lock:
                failing = int(self.modes.get("delete-internal-error", "0"))
                if failing > 0:
                    self.modes["delete-internal-error"] = str(failing - 1)
            if failing > 0:
                return self.error(500, "InternalError")
            keys = [unquote(k) for k in data.decode().split("<Key>")[1:]]
            keys = [k.split("</Key>")[0].replace("&amp;", "&").replace("&lt;", "<") for k in keys]
            out = []
            with lock:
                for key in keys:
                    if "locked" in key:
                        out.append("<Error><Key>%s</Key><Code>AccessDenied</Code>"
                                   "<Message>Access Denied</Message></Error>" % escape(key))
                    else:
                        state["objects"].pop(key, None)
                        out.append("<Deleted><Key>%s</Key></Deleted>" % escape(key))
            return self.xml(200, "<DeleteResult>%s</DeleteResult>" % "".join(out))
        self.error(400, "BadRequest")

    def do_PUT(self):
        self.parse()
        if "partNumber" in self.query:
            number = int(self.query["partNumber"])
            if self.modes.get("stall-part") == str(number):
                self.rfile.read(65536)
                return self.stall()
            source = self.headers.get("x-amz-copy-source")
            if source is not None:
                return self.copy_part(number, unquote(source).lstrip("/").split("/", 1)[1])
            data = self.body()
            with lock:
                state["stats"]["uploadParts"] += 1
                upload = state["uploads"].get(self.query.get("uploadId"))
                if upload is None:
                    return self.error(404, "NoSuchUpload")
                if self.modes.get("fail-part") == str(number):
                    # Fails once the others are stored, so what survives is known.
                    lock.wait_for(lambda: len(upload["parts"]) >= int(self.modes.get("after", "0")), 20)
                    return self.error(500, "InternalError")
                upload["parts"][number] = data
                lock.notify_all()
            return self.reply(200, headers={"ETag": etag(data)})
        source = self.headers.get("x-amz-copy-source")
        if source is not None:
            return self.copy_object(unquote(source).lstrip("/").split("/", 1)[1])
        data = self.body()
        with lock:
            state["stats"]["puts"] += 1
            state["objects"][self.key] = data
        self.reply(200, headers={"ETag": etag(data)})

    def copy_part(self, number, source_key):
        first, last = (int(n) for n in self.headers["x-amz-copy-source-range"][6:].split("-"))
        with lock:
            state["stats"]["partCopies"] += 1
            upload = state["uploads"].get(self.query.get("uploadId"))
            data = state["objects"].get(source_key)
            if upload is None or data is None:
                return self.error(404, "NoSuchUpload" if upload is None else "NoSuchKey")
            if self.modes.get("fail-part") == str(number):
                return self.error(500, "InternalError")
            upload["parts"][number] = data[first:last + 1]
            tag = etag(upload["parts"][number])
        self.xml(200, "<CopyPartResult><ETag>%s</ETag></CopyPartResult>" % escape(tag))

    def copy_object(self, source_key):
        with lock:
            state["stats"]["copies"] += 1
            data = state["objects"].get(source_key)
            if data is None:
                return self.error(404, "NoSuchKey")
            state["objects"][self.key] = data
        self.xml(200, "<CopyObjectResult><ETag>%s</ETag></CopyObjectResult>" % escape(etag(data)))

    def do_HEAD(self):
        self.parse()
        if not self.key:
            return self.reply(200)
        with lock:
            data = state["objects"].get(self.key)
        if data is None:
            return self.reply(404)
        tag = self.modes.get("head-etag", etag(data))
        self.reply(200, headers={"ETag": tag}, length=len(data))

    def do_GET(self):
        self.parse()
        if self.path.startswith("/__stats"):
            with lock:
                return self.reply(200, json.dumps(state["stats"]).encode())
        if "uploadId" in self.query:
            return self.list_parts()
        if not self.key:
            return self.list_objects()
        with lock:
            data = state["objects"].get(self.key)
            state["stats"]["gets"] += 1
            state["stats"]["ranges"].append(self.headers.get("Range", ""))
        if data is None:
            return self.error(404, "NoSuchKey")
        match = self.headers.get("If-Match")
        if match is not None and match != etag(data):
            return self.error(412, "PreconditionFailed")
        start = 0
        status, headers = 200, {"ETag": etag(data)}
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes=") and "ignore-range" not in self.modes:
            start = int(wanted[6:].split("-")[0])
            status = 206
            headers["Content-Range"] = "bytes %d-%d/%d" % (start, len(data) - 1, len(data))
        body = data[start:]
        stall = self.modes.get("stall-get-after")
        if stall is None:
            return self.reply(status, body, headers)
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[:int(stall)])
        self.wfile.flush()
        self.stall()

    def do_DELETE(self):
        self.parse()
        with lock:
            if "uploadId" in self.query:
                state["stats"]["aborts"] += 1
                if state["uploads"].pop(self.query["uploadId"], None) is None:
                    return self.error(404, "NoSuchUpload")
                return self.reply(204)
            state["objects"].pop(self.key, None)
        self.reply(204)

    def list_parts(self):
        with lock:
            upload = state["uploads"].get(self.query["uploadId"])
            if upload is None:
                return self.error(404, "NoSuchUpload")
            marker = int(self.query.get("part-number-marker", "0"))
            numbers = [n for n in sorted(upload["parts"]) if n > marker]
            page = int(self.modes.get("parts-page", "1000"))
            shown, rest = numbers[:page], numbers[page:]
            items = "".join("<Part><PartNumber>%d</PartNumber><ETag>%s</ETag><Size>%d</Size></Part>"
                            % (n, escape(etag(upload["parts"][n])), len(upload["parts"][n])) for n in shown)
        tail = "<IsTruncated>%s</IsTruncated>" % ("true" if rest else "false")
        if rest:
            tail += "<NextPartNumberMarker>%d</NextPartNumberMarker>" % shown[-1]
        self.xml(200, "<ListPartsResult>%s%s</ListPartsResult>" % (items, tail))

    def list_objects(self):
        prefix = self.query.get("prefix", "")
        with lock:
            keys = sorted(k for k in state["objects"] if k.startswith(prefix))
        items = "".join("<Contents><Key>%s</Key><Size>%d</Size></Contents>"
                        % (escape(k), len(state["objects"].get(k, b""))) for k in keys)
        self.xml(200, "<ListBucketResult>%s<IsTruncated>false</IsTruncated></ListBucketResult>" % items)


reset({})
server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
# A client that gave up mid-request (a cancel under test) is no error here.
server.handle_error = lambda request, address: None
print("PORT=%d" % server.server_address[1], flush=True)
server.serve_forever()
