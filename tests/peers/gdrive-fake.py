#!/usr/bin/python3
"""A small in-memory Google Drive for the cloud drive tests and bench,
written from the public Drive v3 reference, over HTTPS.

  gdrive-fake.py CERT KEY   prints PORT=n and OTHER_PORT=m, then serves

An OAuth token endpoint at POST /token exchanges any code (with a PKCE
verifier) for a fresh token that the interface accepts.

Also the one verification call of OneDrive (GET /v1.0/me/drive) and of
Dropbox (POST /2/users/get_current_account), with the same tokens.

Interface (bearer token "test-token" until /__expire; a wrong one gets the
v3 401 error body): GET /drive/v3/about; files.list at GET /drive/v3/files
with the three q forms a client of names sends ("'<id>' in parents and name
= '<text>' and trashed = false", "'<id>' in parents and trashed = false"
with an optional " and not name contains '<text>'" (a prefix test, as Drive
matches names), "fullText contains '<text>' and trashed = false"; texts
quoted with backslashes), "fields" masks ("nextPageToken" only when asked
for), pageSize 1 to 1,000 (100 by default; anything else 400) and
pageToken; files.get (fields, "?alt=media"), files.create with a JSON body,
files.copy (folders refused with 403), files.update (PATCH, addParents and
removeParents), files.delete (204, with everything below), multipart/related
uploads at POST /upload/drive/v3/files?uploadType=multipart and media
updates at PATCH /upload/drive/v3/files/<id>?uploadType=media, and
permissions: permissions.create at POST /drive/v3/files/<id>/permissions
(a JSON body with a known "type" and "role", "anyone" needing no address),
permissions.list at GET .../permissions (one page, default fields) and
permissions.delete at DELETE .../permissions/<permissionId> (204). Every
item starts with its owner's "user" permission and has a "webViewLink"
(asked for through fields). Items of one
name may share a folder, and names may hold "/". The root's id is
"0AROOTFOLDER", also reached as "root". The media of an item named
"redirected" answers 302 to OTHER_PORT, which serves "elsewhere" and
remembers the headers it saw. Errors carry Drive's JSON error body.

Test controls (no token needed):
  POST /__reset               empties the drive, log and overrides
  POST /__expire              every token so far becomes unknown
  POST /__token?value=t       makes t a valid token
  POST /__add?parent=<id>&name=<n>[&folder=1]   adds an item with the
                              body as content, answers its id
  POST /__seed?parent=<id>&prefix=p&count=n   n empty files p00000...
  POST /__permit?file=<id>&type=t&role=r   adds a permission (also a further
                              "anyone" one, with an id of its own), answers its id
  GET  /__permissions?file=<id>   the item's permissions in order
  POST /__pages?limit=n       files.list pages hold at most n items, with an
                              empty page after each full one
  POST /__route?method=M&path=P&status=n[&times=k][&body=1]   the next k
                              (all when absent) requests M P answer n, with
                              Drive's error body or (body=1) the POST body
  GET  /__files               every item: id, name, parents, mimeType, data
  GET  /__log                 every interface request: method, path, query,
                              headers, body (latin-1, first 64 KiB)
  GET  /__elsewhere           the requests OTHER_PORT saw
"""
import base64
import json
import re
import secrets
import socket
import ssl
import sys
import threading
import time
from datetime import datetime, timezone
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit

FOLDER = "application/vnd.google-apps.folder"
ROOT = "0AROOTFOLDER"
LOGGED_HEADERS = ("authorization", "content-type", "content-length", "transfer-encoding")
RESOURCE_FIELDS = ("id", "name", "size", "mimeType", "modifiedTime", "createdTime", "parents", "kind",
                   "webViewLink")
PERMISSION_TYPES = ("user", "group", "domain", "anyone")
PERMISSION_DEFAULT_FIELDS = ("kind", "id", "type", "role")
PERMISSION_ROLES = ("owner", "organizer", "fileOrganizer", "writer", "commenter", "reader")

lock = threading.Lock()
state = {"tokens": {"test-token"}}


def reset():
    tokens = state.get("tokens", {"test-token"})
    state.clear()
    state.update(tokens=tokens, log=[], elsewhere=[], routes=[], page_limit=None,
                 files={ROOT: item(ROOT, "My Drive", FOLDER, [], b"")}, order=[])


def stamp():
    return datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z"


def item(fid, name, mime, parents, data):
    now = stamp()
    return {"id": fid, "name": name, "mimeType": mime, "parents": list(parents), "data": bytes(data),
            "createdTime": now, "modifiedTime": now, "trashed": False,
            "permissions": [permission("user", "owner", "test@example.org")]}


def permission(kind, role, email=None):
    p = {"kind": "drive#permission", "id": "anyoneWithLink" if kind == "anyone" else "p" + secrets.token_hex(6),
         "type": kind, "role": role}
    if email:
        p["emailAddress"] = email
    return p


def web_view_link(f):
    if f["mimeType"] == FOLDER:
        return "https://drive.google.com/drive/folders/%s" % f["id"]
    return "https://drive.google.com/file/d/%s/view?usp=drivesdk" % f["id"]


def new_id():
    return "id" + secrets.token_hex(6)


def add(parent, name, mime, data=b""):
    fid = new_id()
    state["files"][fid] = item(fid, name, mime, [parent], data)
    state["order"].append(fid)
    return fid


def resolve(fid):
    return ROOT if fid == "root" else fid


def resource(f, fields):
    full = {"kind": "drive#file", "id": f["id"], "name": f["name"], "mimeType": f["mimeType"],
            "parents": f["parents"], "createdTime": f["createdTime"], "modifiedTime": f["modifiedTime"],
            "webViewLink": web_view_link(f)}
    if f["mimeType"] != FOLDER:
        full["size"] = str(len(f["data"]))
    if fields is None:
        return {k: full[k] for k in ("kind", "id", "name", "mimeType") if k in full}
    return {k: v for k, v in full.items() if k in fields}


def error_body(code, message, reason):
    return json.dumps({"error": {"code": code, "message": message,
                                 "errors": [{"message": message, "domain": "global", "reason": reason}]}}).encode()


ERRORS = {400: ("Invalid Value", "invalid"), 401: ("Invalid Credentials", "authError"),
          403: ("The user does not have sufficient permissions for this file.", "insufficientFilePermissions"),
          404: ("File not found.", "notFound"), 500: ("Internal Error", "internalError")}


def unquote_text(text, at):
    """The quoted text starting after the apostrophe at position at."""
    out, i = [], at
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            out.append(text[i + 1])
            i += 2
        elif c == "'":
            return "".join(out), i + 1
        else:
            out.append(c)
            i += 1
    raise ValueError("unterminated text")


def parse_q(q):
    """The q forms: ("name", parent, name), ("children", parent, hidden
    prefix or None), ("fulltext", text)."""
    if q.startswith("fullText contains '"):
        text, end = unquote_text(q, len("fullText contains '"))
        if q[end:] != " and trashed = false":
            raise ValueError(q)
        return ("fulltext", text)
    if not q.startswith("'"):
        raise ValueError(q)
    parent, end = unquote_text(q, 1)
    rest = q[end:]
    if rest.startswith(" in parents and name = '"):
        name, end2 = unquote_text(rest, len(" in parents and name = '"))
        if rest[end2:] != " and trashed = false":
            raise ValueError(q)
        return ("name", parent, name)
    if rest == " in parents and trashed = false":
        return ("children", parent, None)
    if rest.startswith(" in parents and trashed = false and not name contains '"):
        prefix, end2 = unquote_text(rest, len(" in parents and trashed = false and not name contains '"))
        if rest[end2:]:
            raise ValueError(q)
        return ("children", parent, prefix)
    raise ValueError(q)


def parse_fields(fields):
    """("files" field set or None, whether nextPageToken was asked for)."""
    if fields is None:
        return None, False
    match = re.search(r"files\(([^)]*)\)", fields)
    wanted = set(match.group(1).split(",")) if match else None
    return wanted, "nextPageToken" in fields.replace(match.group(0) if match else "", "")


def multipart(body, content_type):
    match = re.match(r'multipart/related; boundary=(.+)$', content_type or "")
    if not match:
        raise ValueError("no boundary")
    boundary = match.group(1).encode()
    if not body.startswith(b"--" + boundary + b"\r\n") or not body.endswith(b"\r\n--" + boundary + b"--"):
        raise ValueError("bad framing")
    inner = body[len(boundary) + 4:-(len(boundary) + 6)]
    meta_part, _, data_part = inner.partition(b"\r\n--" + boundary + b"\r\n")
    meta_head, _, meta = meta_part.partition(b"\r\n\r\n")
    data_head, _, data = data_part.partition(b"\r\n\r\n")
    if not meta_head.lower().startswith(b"content-type: application/json"):
        raise ValueError("metadata part")
    return json.loads(meta), data


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        # As servers do: a head and body written apart are not held back
        # for the client's delayed acknowledgement.
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        super().setup()

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=None):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if status != 204:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if status != 204:
            self.wfile.write(body)

    def json(self, status, value):
        self.reply(status, json.dumps(value).encode(), {"Content-Type": "application/json; charset=UTF-8"})

    def error(self, status):
        message, reason = ERRORS.get(status, ("Error", "error"))
        self.reply(status, error_body(status, message, reason), {"Content-Type": "application/json; charset=UTF-8"})

    def body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = bytearray()
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip(), 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return bytes(data)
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
        return bytes(data)

    def record(self, into, split, body):
        into.append({"method": self.command, "path": split.path, "query": split.query,
                     "headers": {k: self.headers[k] for k in LOGGED_HEADERS if k in self.headers},
                     "body": body[:65536].decode("latin-1"), "size": len(body)})

    def do_request(self):
        try:
            self.handle_one()
        except (ConnectionError, ValueError, ssl.SSLError):
            self.close_connection = True

    do_GET = do_POST = do_PATCH = do_DELETE = do_PUT = do_request

    def handle_one(self):
        split = urlsplit(self.path)
        query = dict(parse_qsl(split.query, keep_blank_values=True))
        body = self.body()
        if self.server.other:
            with lock:
                self.record(state["elsewhere"], split, body)
            return self.reply(200, b"elsewhere")
        if split.path.startswith("/__"):
            return self.control(split.path, query, body)
        if split.path == "/token" and self.command == "POST":
            return self.token(dict(parse_qsl(body.decode(), keep_blank_values=True)))
        with lock:
            self.record(state["log"], split, body)
            for route in state["routes"]:
                if route["method"] == self.command and route["path"] == split.path and route["times"] != 0:
                    route["times"] -= 1
                    if route["body"] is not None:
                        return self.reply(route["status"], route["body"])
                    return self.error(route["status"])
            auth = self.headers.get("Authorization", "")
            if not auth.startswith("Bearer ") or auth[7:] not in state["tokens"]:
                return self.error(401)
            try:
                return self.serve(split, query, body)
            except ValueError:
                return self.error(400)

    def serve(self, split, query, body):
        path, method = split.path, self.command
        if path == "/v1.0/me/drive" and method == "GET":
            return self.json(200, {"id": "b!drive", "driveType": "personal"})
        if path == "/2/users/get_current_account" and method == "POST":
            return self.json(200, {"account_id": "dbid:test", "email": "test@example.org"})
        if path == "/drive/v3/about" and method == "GET":
            return self.json(200, {"user": {"displayName": "Test User", "emailAddress": "test@example.org"}})
        if path == "/drive/v3/files" and method == "GET":
            return self.list(query)
        if path == "/drive/v3/files" and method == "POST":
            meta = json.loads(body)
            return self.create(meta, b"")
        if path == "/upload/drive/v3/files" and method == "POST" and query.get("uploadType") == "multipart":
            meta, data = multipart(body, self.headers.get("Content-Type"))
            return self.create(meta, data)
        match = re.match(r"^/drive/v3/files/([^/]+)/permissions(?:/([^/]+))?$", path)
        if match:
            return self.permissions(method, match.group(1), match.group(2), body)
        match = re.match(r"^/(upload/)?drive/v3/files/([^/]+)(/copy)?$", path)
        if not match:
            return self.error(404)
        fid = resolve(match.group(2))
        f = state["files"].get(fid)
        if f is None or f["trashed"]:
            return self.error(404)
        if match.group(1):
            if method != "PATCH" or query.get("uploadType") != "media" or f["mimeType"] == FOLDER:
                return self.error(400)
            f["data"], f["modifiedTime"] = body, stamp()
            return self.json(200, resource(f, None))
        if match.group(3):
            if method != "POST":
                return self.error(404)
            if f["mimeType"] == FOLDER:
                return self.reply(403, error_body(403, "This file cannot be copied by the user.", "cannotCopyFile"),
                                  {"Content-Type": "application/json; charset=UTF-8"})
            meta = json.loads(body) if body else {}
            parents = meta.get("parents", f["parents"])
            cid = add(parents[0], meta.get("name", "Copy of " + f["name"]), f["mimeType"], f["data"])
            return self.json(200, resource(state["files"][cid], None))
        if method == "GET":
            if query.get("alt") == "media":
                if f["mimeType"] == FOLDER:
                    return self.error(403)
                if f["name"] == "redirected":
                    return self.reply(302, b"", {"Location": "https://127.0.0.1:%d%s" % (self.server.other_port, self.path)})
                return self.reply(200, f["data"], {"Content-Type": "application/octet-stream"})
            wanted = set(query["fields"].split(",")) if "fields" in query else None
            return self.json(200, resource(f, wanted))
        if method == "DELETE":
            self.delete(fid)
            return self.reply(204)
        if method == "PATCH":
            meta = json.loads(body) if body else {}
            if "name" in meta:
                f["name"] = meta["name"]
            if "addParents" in query or "removeParents" in query:
                removed = set(query.get("removeParents", "").split(",")) - {""}
                added = [resolve(p) for p in query.get("addParents", "").split(",") if p]
                f["parents"] = [p for p in f["parents"] if p not in {resolve(r) for r in removed}]
                f["parents"] += [p for p in added if p not in f["parents"]]
            f["modifiedTime"] = stamp()
            return self.json(200, resource(f, None))
        return self.error(404)

    def permissions(self, method, fid, pid, body):
        f = state["files"].get(resolve(fid))
        if f is None or f["trashed"]:
            return self.error(404)
        if pid is None and method == "GET":
            listed = [{k: p[k] for k in PERMISSION_DEFAULT_FIELDS} for p in f["permissions"]]
            return self.json(200, {"kind": "drive#permissionList", "permissions": listed})
        if pid is None and method == "POST":
            meta = json.loads(body)
            if meta.get("type") not in PERMISSION_TYPES or meta.get("role") not in PERMISSION_ROLES:
                raise ValueError("permission")
            if meta["type"] in ("user", "group") and not meta.get("emailAddress"):
                raise ValueError("emailAddress")
            if meta["type"] == "anyone":
                # Drive keeps one "anyone" permission per item, with a fixed id.
                f["permissions"] = [p for p in f["permissions"] if p["type"] != "anyone"]
            created = permission(meta["type"], meta["role"], meta.get("emailAddress"))
            f["permissions"].append(created)
            return self.json(200, {k: created[k] for k in PERMISSION_DEFAULT_FIELDS})
        if pid is not None and method == "DELETE":
            kept = [p for p in f["permissions"] if p["id"] != pid]
            if len(kept) == len(f["permissions"]):
                return self.error(404)
            f["permissions"] = kept
            return self.reply(204)
        return self.error(404)

    def create(self, meta, data):
        parents = [resolve(p) for p in meta.get("parents", [ROOT])]
        if "name" not in meta or any(p not in state["files"] for p in parents):
            return self.error(404 if "name" in meta else 400)
        fid = add(parents[0], meta["name"], meta.get("mimeType", "application/octet-stream"), data)
        return self.json(200, resource(state["files"][fid], None))

    def delete(self, fid):
        for child in [c for c in state["order"] if fid in state["files"][c]["parents"]]:
            self.delete(child)
        state["files"].pop(fid, None)
        if fid in state["order"]:
            state["order"].remove(fid)

    def matches(self, form, f):
        if f["trashed"]:
            return False
        if form[0] == "fulltext":
            text = form[1].lower()
            return text in f["name"].lower() or text.encode() in f["data"].lower()
        if resolve(form[1]) not in f["parents"]:
            return False
        if form[0] == "name":
            return f["name"] == form[2]
        return form[2] is None or not f["name"].startswith(form[2])

    def list(self, query):
        form = parse_q(query.get("q", ""))
        size = int(query.get("pageSize", "100"))
        if not 1 <= size <= 1000:
            raise ValueError("pageSize")
        wanted, token_wanted = parse_fields(query.get("fields"))
        found = [fid for fid in state["order"] if self.matches(form, state["files"][fid])]
        start, empty = 0, False
        if "pageToken" in query:
            start, empty = json.loads(base64.urlsafe_b64decode(query["pageToken"]))
        limit = min(size, state["page_limit"] or size)
        page = [] if empty else found[start:start + limit]
        following = start + len(page)
        answer = {"files": [resource(state["files"][fid], wanted) for fid in page]}
        if following < len(found) and token_wanted:
            # A short limit also hands out an empty page after each full one.
            next_empty = bool(state["page_limit"]) and not empty
            answer["nextPageToken"] = base64.urlsafe_b64encode(
                json.dumps([following, next_empty]).encode()).decode()
        answer["kind"] = "drive#fileList"
        if following < len(found):
            answer["incompleteSearch"] = False
        self.json(200, answer)

    def token(self, form):
        """The authorisation server's code exchange: any code with a verifier
        gets a fresh token that the interface then accepts."""
        if form.get("grant_type") != "authorization_code" or not form.get("code") or not form.get("code_verifier"):
            return self.json(400, {"error": "invalid_grant"})
        token = "oauth-" + secrets.token_hex(8)
        with lock:
            state["tokens"].add(token)
        self.json(200, {"access_token": token, "expires_in": 3599, "token_type": "Bearer",
                        "refresh_token": "refresh-" + secrets.token_hex(4), "scope": "drive.file"})

    def control(self, path, query, body):
        with lock:
            if path == "/__reset":
                reset()
            elif path == "/__expire":
                state["tokens"].clear()
            elif path == "/__token":
                state["tokens"].add(query["value"])
            elif path == "/__add":
                mime = FOLDER if query.get("folder") == "1" else "application/octet-stream"
                fid = add(resolve(query["parent"]), query["name"], mime, body)
                return self.reply(200, fid.encode())
            elif path == "/__seed":
                parent = resolve(query["parent"])
                for i in range(int(query["count"])):
                    add(parent, "%s%05d" % (query["prefix"], i), "application/octet-stream")
            elif path == "/__permit":
                created = permission(query["type"], query["role"], query.get("email"))
                if query["type"] == "anyone":
                    created["id"] = new_id()
                state["files"][resolve(query["file"])]["permissions"].append(created)
                return self.reply(200, created["id"].encode())
            elif path == "/__permissions":
                return self.json(200, state["files"][resolve(query["file"])]["permissions"])
            elif path == "/__pages":
                state["page_limit"] = int(query["limit"]) or None
            elif path == "/__route":
                state["routes"].append({"method": query["method"], "path": query["path"],
                                        "status": int(query["status"]), "times": int(query.get("times", "-1")),
                                        "body": body if query.get("body") == "1" else None})
            elif path == "/__files":
                files = [{"id": f["id"], "name": f["name"], "parents": f["parents"], "mimeType": f["mimeType"],
                          "data": f["data"].decode("latin-1")}
                         for f in (state["files"][fid] for fid in state["order"])]
                return self.json(200, files)
            elif path in ("/__log", "/__elsewhere"):
                return self.json(200, state[path[3:]])
            else:
                return self.reply(404)
        self.reply(204)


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
