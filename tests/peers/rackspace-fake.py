#!/usr/bin/python3
"""A small in-memory Cloud Files for the Rackspace tests and bench, written
from the public API reference: the identity v2.0 token call with API-key
credentials and the object-storage calls of one account, over HTTPS.

  rackspace-fake.py CERT KEY   prints PORT=n and OTHER_PORT=m, then serves

Identity: POST /v2.0/tokens with {"auth": {"RAX-KSKEY:apiKeyCredentials":
{"username": "tuser", "apiKey": "test-api-key"}}} answers a fresh token and
a catalogue with the object store of region ORD at /v1/MossoCloudFS_test;
other credentials get 401. Storage: the container "files" exists from the
start; JSON listings with prefix, limit (10,000 by default) and marker,
"last_modified" with microseconds and no zone, 204 for an empty listing;
HEAD, GET, PUT (chunked too; a body cut short stores nothing), DELETE,
"X-Copy-From" (decoded), "multipart-manifest=get", and objects with
"X-Object-Manifest" that read as their segments joined. A wrong token gets
401. The object "redirected" of any container answers 302 to the same path
on OTHER_PORT, which serves "elsewhere" and remembers the headers it saw.

Test controls on the main port (no token needed):
  POST /__reset                 empties the store, the log and the faults
                                (tokens stay valid)
  POST /__faults?name=value     fail-put=<name suffix> (500 for such a PUT),
                                identity-status=<n>, identity-body (the POST
                                body, "{storage}" replaced by the storage URL)
  POST /__expire                makes every token so far unknown
  POST /__put?container=c&name=n[&manifest=m]  stores the body as it is
                                (a manifest naming m), unlogged
  POST /__seed?container=c&prefix=p&count=n  n one-byte objects p00000000...
  GET  /__log                   every request: method, path, query, headers
  GET  /__elsewhere             the requests OTHER_PORT saw
  GET  /__stats                 {"identity": calls}
"""
import email.utils
import json
import secrets
import ssl
import sys
import threading
import time
from datetime import datetime, timezone
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, quote, unquote_to_bytes, urlsplit

USER, API_KEY, REGION = "tuser", "test-api-key", "ORD"
ACCOUNT = "MossoCloudFS_test"
LOGGED_HEADERS = ("x-auth-token", "x-copy-from", "x-object-manifest", "content-length",
                  "transfer-encoding", "content-type")

lock = threading.Lock()
state = {}


def reset():
    """Everything but the tokens, so a test may reset midway."""
    tokens = state.get("tokens", set())
    state.clear()
    state.update(containers={"files": {}}, tokens=tokens, log=[], elsewhere=[], faults={},
                 identity=0)


def decoded(raw):
    return unquote_to_bytes(raw).decode("utf-8", "surrogateescape")


def pieces(obj):
    """What an object reads as, in order: a manifest's segments."""
    if obj.get("manifest") is None:
        return [obj["data"]]
    container, _, prefix = obj["manifest"].partition("/")
    found = state["containers"].get(container, {})
    return [found[n]["data"] for n in sorted(found, key=lambda n: n.encode("utf-8", "surrogateescape"))
            if n.startswith(prefix)]


def joined(obj):
    return b"".join(pieces(obj))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=None):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if status != 204:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD" and status != 204:
            self.wfile.write(body)

    def body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = bytearray()
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip(), 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return data
                chunk = self.rfile.read(size)
                if len(chunk) != size:
                    raise ConnectionError("body cut short")
                data += chunk
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0"))
        data = bytearray()
        while len(data) < length:
            chunk = self.rfile.read(min(length - len(data), 1 << 20))
            if not chunk:
                raise ConnectionError("body cut short")
            data += chunk
        return data

    def record(self, into, split):
        into.append({"method": self.command, "path": split.path, "query": split.query,
                     "headers": {k: self.headers[k] for k in LOGGED_HEADERS if k in self.headers}})

    def handle_one(self):
        split = urlsplit(self.path)
        query = dict(parse_qsl(split.query, keep_blank_values=True))
        if self.server.other:
            body = self.body()
            with lock:
                self.record(state["elsewhere"], split)
            return self.reply(200, b"elsewhere")
        if split.path.startswith("/__"):
            return self.control(split.path, query)
        if split.path == "/v2.0/tokens":
            return self.identity()
        with lock:
            self.record(state["log"], split)
        pieces = split.path.split("/", 4)
        if len(pieces) < 4 or pieces[1] != "v1" or pieces[2] != ACCOUNT:
            return self.reply(404)
        with lock:
            known = self.headers.get("X-Auth-Token") in state["tokens"]
        if not known:
            self.body()
            return self.reply(401)
        container = decoded(pieces[3])
        if len(pieces) == 4 or pieces[4] == "":
            return self.container(container, query)
        return self.object(container, decoded(pieces[4]), split, query)

    def do_request(self):
        try:
            self.handle_one()
        except (ConnectionError, ValueError, ssl.SSLError):
            self.close_connection = True

    do_GET = do_HEAD = do_PUT = do_POST = do_DELETE = do_request

    def identity(self):
        body = self.body()
        with lock:
            state["identity"] += 1
            faults = dict(state["faults"])
        storage = "https://127.0.0.1:%d/v1/%s" % (self.server.server_port, ACCOUNT)
        if "identity-status" in faults:
            canned = faults.get("identity-body", "").replace("{storage}", storage)
            token = "canned-" + secrets.token_hex(8)
            with lock:
                state["tokens"].add(token)
            return self.reply(int(faults["identity-status"]), canned.replace("{token}", token).encode())
        try:
            credentials = json.loads(body)["auth"]["RAX-KSKEY:apiKeyCredentials"]
            good = credentials["username"] == USER and credentials["apiKey"] == API_KEY
        except (ValueError, KeyError, TypeError):
            good = False
        if not good:
            return self.reply(401, b'{"unauthorized": {"code": 401}}')
        token = secrets.token_hex(16)
        with lock:
            state["tokens"].add(token)
        answer = {"access": {
            "token": {"id": token, "expires": "2099-01-01T00:00:00.000Z"},
            "serviceCatalog": [
                {"type": "compute", "name": "cloudServers", "endpoints": []},
                {"type": "object-store", "name": "cloudFiles", "endpoints": [
                    {"region": "DFW", "publicURL": "https://127.0.0.1:1/v1/" + ACCOUNT},
                    {"region": REGION, "publicURL": storage}]}]}}
        self.reply(200, json.dumps(answer).encode(), {"Content-Type": "application/json"})

    def control(self, path, query):
        body = self.body()
        with lock:
            if path == "/__reset":
                reset()
            elif path == "/__faults":
                state["faults"].update(query)
                if "identity-status" in query:
                    state["faults"]["identity-body"] = body.decode()
            elif path == "/__expire":
                state["tokens"].clear()
            elif path == "/__put":
                state["containers"].setdefault(query["container"], {})[query["name"]] = {
                    "data": bytes(body), "time": time.time(), "manifest": query.get("manifest")}
            elif path == "/__seed":
                objects = state["containers"].setdefault(query["container"], {})
                now = time.time()
                for i in range(int(query["count"])):
                    objects["%s%08d" % (query["prefix"], i)] = {"data": b"x", "time": now, "manifest": None}
            elif path in ("/__log", "/__elsewhere", "/__stats"):
                answer = {"/__log": state["log"], "/__elsewhere": state["elsewhere"],
                          "/__stats": {"identity": state["identity"]}}[path]
                return self.reply(200, json.dumps(answer).encode(), {"Content-Type": "application/json"})
            else:
                return self.reply(404)
        self.reply(204)

    def container(self, name, query):
        body = self.body()
        with lock:
            if self.command == "PUT":
                existed = name in state["containers"]
                state["containers"].setdefault(name, {})
                return self.reply(202 if existed else 201)
            objects = state["containers"].get(name)
            if objects is None:
                return self.reply(404)
            if self.command != "GET":
                return self.reply(405)
            prefix, marker = query.get("prefix", ""), query.get("marker", "")
            limit = int(query.get("limit", "10000"))
            key = lambda n: n.encode("utf-8", "surrogateescape")
            names = [n for n in sorted(objects, key=key)
                     if n.startswith(prefix) and (not marker or key(n) > key(marker))][:limit]
            entries = []
            for n in names:
                obj = objects[n]
                stamp = datetime.fromtimestamp(obj["time"], timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%f")
                entries.append({"name": n, "bytes": len(obj["data"]), "hash": "0" * 32,
                                "content_type": "application/octet-stream", "last_modified": stamp})
        if not entries:
            return self.reply(204)
        self.reply(200, json.dumps(entries).encode("utf-8", "surrogateescape"),
                   {"Content-Type": "application/json; charset=utf-8"})

    def object(self, container, name, split, query):
        if name == "redirected" and self.command == "GET":
            return self.reply(302, b"", {"Location": "https://127.0.0.1:%d%s" % (
                self.server.other_port, split.path)})
        if self.command == "PUT":
            return self.put(container, name, query)
        self.body()
        with lock:
            objects = state["containers"].get(container)
            obj = objects.get(name) if objects is not None else None
            if obj is None:
                return self.reply(404)
            if self.command == "DELETE":
                del objects[name]
                return self.reply(204)
            manifest_only = query.get("multipart-manifest") == "get"
            parts = [obj["data"]] if manifest_only else pieces(obj)
        self.send_response(200)
        self.send_header("Last-Modified", email.utils.formatdate(obj["time"], usegmt=True))
        self.send_header("Content-Type", "application/octet-stream")
        if obj.get("manifest") is not None:
            self.send_header("X-Object-Manifest", quote(obj["manifest"], safe="/"))
        self.send_header("Content-Length", str(sum(len(p) for p in parts)))
        self.end_headers()
        if self.command == "GET":
            for part in parts:
                self.wfile.write(part)

    def put(self, container, name, query):
        body = self.body()
        with lock:
            objects = state["containers"].get(container)
            if objects is None:
                return self.reply(404)
            suffix = state["faults"].get("fail-put")
            if suffix and name.endswith(suffix):
                return self.reply(500)
            source = self.headers.get("X-Copy-From")
            if source is not None:
                from_container, _, from_name = decoded(source).lstrip("/").partition("/")
                found = state["containers"].get(from_container, {}).get(from_name)
                if found is None:
                    return self.reply(404)
                if query.get("multipart-manifest") == "get":
                    copied = dict(found)
                else:
                    copied = {"data": joined(found), "manifest": None}
                copied["time"] = time.time()
                objects[name] = copied
                return self.reply(201)
            manifest = self.headers.get("X-Object-Manifest")
            objects[name] = {"data": bytes(body), "time": time.time(),
                             "manifest": decoded(manifest) if manifest is not None else None}
        self.reply(201)


def serve(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    servers = []
    for other in (False, True):
        server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        server.daemon_threads = True
        server.socket = context.wrap_socket(server.socket, server_side=True)
        server.other = other
        servers.append(server)
    servers[0].other_port = servers[1].server_port
    reset()
    print("PORT=%d" % servers[0].server_port)
    print("OTHER_PORT=%d" % servers[1].server_port, flush=True)
    threading.Thread(target=servers[1].serve_forever, daemon=True).start()
    servers[0].serve_forever()


if __name__ == "__main__":
    serve(sys.argv[1], sys.argv[2])
