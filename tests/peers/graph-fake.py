#!/usr/bin/python3
"""A small in-memory OneDrive behind Microsoft Graph v1.0 for the cloud drive
tests and bench, written from the public Graph reference, over HTTPS.

  graph-fake.py CERT KEY   prints PORT=n and OTHER_PORT=m, then serves

Items are addressed by path ("/v1.0/me/drive/root:" and the percent-encoded
path, then ":/children", ":/content", ":/copy" or ":/createLink") or by id
("/v1.0/me/drive/items/<id>", "/permissions"); the root also as
"/v1.0/me/drive/root". Served: GET /v1.0/me/drive; children listings in pages
of 200 (or the /__pages limit) joined by "@odata.nextLink"; item metadata
with "parentReference" (id, driveId, path "/drive/root:/..."); search
(q='...' with '' for an apostrophe; a case-insensitive match of names, one
page; hits carry parentReference "id" only, unless /__searchpaths); folder
creation (201; "fail" conflicts 409; missing parent 404); copy (202 with a
Location monitor on OTHER_PORT that reports "inProgress" for /__copy polls,
then "completed" or "failed"; the copy lands when it completes; a taken name
409); move and rename by PATCH (200; taken name 409); DELETE (204, with
everything below); downloads (302 to OTHER_PORT); uploads by PUT (201 new,
200 replaced; a body cut short stores nothing); createLink (201, or 200 for
an existing link of the same type and scope) and permissions (list,
delete). OTHER_PORT refuses every request that carries "Authorization" with
401. Errors carry Graph's JSON error body.

The Microsoft identity platform's token endpoint at POST
/common/oauth2/v2.0/token exchanges any code (with a PKCE
verifier) for a fresh token that the interface accepts.

Test controls (no token needed):
  POST /__reset               empties the drive, logs and overrides
  POST /__expire              every token so far becomes unknown
  POST /__token?value=t       makes t a valid token
  POST /__add?path=/a/b[&folder=1]   adds an item (missing folders too)
                              with the body as content, answers its id
  POST /__seed?path=/f&prefix=p&count=n   n empty files p00000... in /f
  POST /__pages?limit=n       listing pages hold at most n items
  POST /__copy?polls=n&outcome=completed|failed   the monitor's script
  POST /__searchpaths?on=1    search hits carry parentReference "path"
  POST /__route?method=M&path=P&status=n[&times=k][&body=1]   the next k
                              (all when absent) requests M P (P as sent,
                              percent-encoded) answer n, with Graph's error
                              body or (body=1) the POST body
  GET  /__files               every item: id, path, folder, data (latin-1)
  GET  /__log                 every interface request: method, path (as
                              sent), query, headers, body (first 64 KiB)
  GET  /__elsewhere           the requests OTHER_PORT saw
"""
import json
import secrets
import socket
import ssl
import sys
import threading
from datetime import datetime, timezone
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, quote, unquote_to_bytes, urlsplit

ROOT = "ROOTID"
LOGGED_HEADERS = ("authorization", "content-type", "content-length", "transfer-encoding")
ERRORS = {400: "invalidRequest", 401: "InvalidAuthenticationToken", 403: "accessDenied",
          404: "itemNotFound", 409: "nameAlreadyExists", 500: "generalException", 503: "serviceNotAvailable"}

lock = threading.Lock()
state = {"tokens": {"test-token"}}


def stamp():
    return datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def reset():
    tokens = state.get("tokens", {"test-token"})
    state.clear()
    state.update(tokens=tokens, log=[], elsewhere=[], routes=[], page_limit=200, polls=1, outcome="completed",
                 search_paths=False, monitors={}, items={}, permissions={})
    state["items"][ROOT] = {"id": ROOT, "name": "root", "parent": None, "folder": True, "data": b"",
                            "created": stamp(), "modified": stamp()}


def new_id():
    return "ID" + secrets.token_hex(6).upper()


def children(fid):
    return [i for i in state["items"].values() if i["parent"] == fid]


def child(fid, name):
    for i in children(fid):
        if i["name"].lower() == name.lower():
            return i
    return None


def lookup(path):
    """The item at a decoded pane path, or None."""
    item = state["items"][ROOT]
    for name in [p for p in path.split("/") if p]:
        item = child(item["id"], name) if item["folder"] else None
        if item is None:
            return None
    return item


def path_of(item):
    names = []
    while item["parent"] is not None:
        names.append(item["name"])
        item = state["items"][item["parent"]]
    return "/" + "/".join(reversed(names))


def add(parent, name, folder, data=b""):
    fid = new_id()
    state["items"][fid] = {"id": fid, "name": name, "parent": parent["id"], "folder": folder, "data": bytes(data),
                           "created": stamp(), "modified": stamp()}
    return state["items"][fid]


def size_of(item):
    if not item["folder"]:
        return len(item["data"])
    return sum(size_of(c) for c in children(item["id"]))


def resource(item, with_path=True):
    out = {"id": item["id"], "name": item["name"], "size": size_of(item),
           "createdDateTime": item["created"], "lastModifiedDateTime": item["modified"],
           "webUrl": "https://onedrive.example/" + item["id"]}
    if item["folder"]:
        out["folder"] = {"childCount": len(children(item["id"]))}
    else:
        out["file"] = {"mimeType": "application/octet-stream"}
    if item["parent"] is None:
        out["root"] = {}
    else:
        parent = state["items"][item["parent"]]
        out["parentReference"] = {"id": parent["id"], "driveId": "b!drive", "driveType": "personal"}
        if with_path:
            out["parentReference"]["path"] = "/drive/root:" + ("" if parent["parent"] is None else path_of(parent))
    return out


def remove(item):
    for c in children(item["id"]):
        remove(c)
    state["items"].pop(item["id"], None)


def copy_tree(item, parent, name):
    made = add(parent, name, item["folder"], item["data"])
    for c in children(item["id"]):
        copy_tree(c, made, c["name"])
    return made


def placement(body):
    meta = json.loads(body)
    reference = meta.get("parentReference", {}).get("path")
    if not isinstance(reference, str) or not reference.startswith("/drive/root:") or not isinstance(meta.get("name"), str):
        raise ValueError("placement")
    return reference[len("/drive/root:"):] or "/", meta["name"]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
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

    def json(self, status, value, headers=None):
        self.reply(status, json.dumps(value).encode(), dict({"Content-Type": "application/json"}, **(headers or {})))

    def error(self, status):
        code = ERRORS.get(status, "generalException")
        self.json(status, {"error": {"code": code, "message": code, "innerError": {"request-id": new_id()}}})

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
            return self.elsewhere(split, body)
        if split.path.startswith("/__"):
            return self.control(split.path, query, body)
        if split.path == "/common/oauth2/v2.0/token" and self.command == "POST":
            return self.token(dict(parse_qsl(body.decode(), keep_blank_values=True)))
        with lock:
            self.record(state["log"], split, body)
            for route in state["routes"]:
                if route["method"] == self.command and route["path"] == split.path and route["times"] != 0:
                    route["times"] -= 1
                    if route["body"] is not None:
                        return self.reply(route["status"], route["body"], {"Content-Type": "application/json"})
                    return self.error(route["status"])
            auth = self.headers.get("Authorization", "")
            if not auth.startswith("Bearer ") or auth[7:] not in state["tokens"]:
                return self.error(401)
            try:
                return self.serve(split.path, query, body)
            except (ValueError, KeyError, UnicodeDecodeError):
                return self.error(400)

    def elsewhere(self, split, body):
        with lock:
            self.record(state["elsewhere"], split, body)
            if "Authorization" in self.headers:
                return self.error(401)
            if split.path.startswith("/download/"):
                item = state["items"].get(split.path[len("/download/"):])
                if item is None:
                    return self.error(404)
                return self.reply(200, item["data"], {"Content-Type": "application/octet-stream"})
            if split.path.startswith("/monitor/"):
                return self.monitor(split.path[len("/monitor/"):])
        return self.error(404)

    def monitor(self, mid):
        job = state["monitors"].get(mid)
        if job is None:
            return self.error(404)
        if job["polls"] > 0:
            job["polls"] -= 1
            return self.json(202, {"status": "inProgress", "percentageComplete": 50.0})
        if job["outcome"] == "failed":
            return self.json(200, {"status": "failed", "error": {"code": "generalException"}})
        if not job["done"]:
            source, parent = state["items"].get(job["source"]), state["items"].get(job["parent"])
            if source is None or parent is None or child(parent["id"], job["name"]):
                job["outcome"] = "failed"
                return self.json(200, {"status": "failed", "error": {"code": "nameAlreadyExists"}})
            job["resource"] = copy_tree(source, parent, job["name"])["id"]
            job["done"] = True
        return self.json(200, {"status": "completed", "resourceId": job["resource"], "percentageComplete": 100.0})

    def serve(self, path, query, body):
        method = self.command
        if path == "/v1.0/me/drive" and method == "GET":
            return self.json(200, {"id": "b!drive", "driveType": "personal", "quota": {"total": 5 << 30}})
        if path.startswith("/v1.0/me/drive/items/"):
            return self.by_id(path[len("/v1.0/me/drive/items/"):].split("/"), method)
        if path.startswith("/v1.0/me/drive/root/search(q='") and path.endswith("')") and method == "GET":
            text = unquote_to_bytes(path[len("/v1.0/me/drive/root/search(q='"):-2]).decode()
            if "'" in text.replace("''", ""):
                raise ValueError("unpaired apostrophe")
            return self.search(text.replace("''", "'"))
        if path == "/v1.0/me/drive/root/children":
            return self.children_of(state["items"][ROOT], method, path, query, body)
        if path == "/v1.0/me/drive/root":
            return self.json(200, resource(state["items"][ROOT])) if method == "GET" else self.error(405)
        if not path.startswith("/v1.0/me/drive/root:"):
            return self.error(404)
        rest = path[len("/v1.0/me/drive/root:"):]
        action = None
        for suffix in (":/children", ":/content", ":/copy", ":/createLink"):
            if rest.endswith(suffix):
                rest, action = rest[:-len(suffix)], suffix[2:]
        if ":" in rest or "?" in rest or "#" in rest:
            raise ValueError("raw delimiter in a path")
        pane = unquote_to_bytes(rest).decode()
        item = lookup(pane)
        if action == "content" and method == "PUT":
            return self.upload(pane, body)
        if item is None:
            return self.error(404)
        if action == "children":
            return self.children_of(item, method, path, query, body)
        if action == "content" and method == "GET":
            if item["folder"]:
                return self.error(404)
            return self.reply(302, b"", {"Location": "https://127.0.0.1:%d/download/%s" % (self.server.other_port, item["id"])})
        if action == "copy" and method == "POST":
            return self.copy(item, body)
        if action == "createLink" and method == "POST":
            return self.create_link(item, json.loads(body))
        if action is None and method == "GET":
            full = resource(item)
            if query.get("$select") == "id":
                full = {"id": item["id"]}
            return self.json(200, full)
        if action is None and method == "PATCH":
            return self.move(item, body)
        if action is None and method == "DELETE":
            if item["parent"] is None:
                return self.error(403)
            remove(item)
            return self.reply(204)
        return self.error(405)

    def by_id(self, parts, method):
        item = state["items"].get(parts[0])
        if item is None:
            return self.error(404)
        if len(parts) == 1 and method == "GET":
            return self.json(200, resource(item))
        if len(parts) == 2 and parts[1] == "permissions" and method == "GET":
            return self.json(200, {"value": state["permissions"].get(item["id"], [])})
        if len(parts) == 3 and parts[1] == "permissions" and method == "DELETE":
            kept = [p for p in state["permissions"].get(item["id"], []) if p["id"] != parts[2]]
            if len(kept) == len(state["permissions"].get(item["id"], [])):
                return self.error(404)
            state["permissions"][item["id"]] = kept
            return self.reply(204)
        return self.error(405)

    def children_of(self, folder, method, path, query, body):
        if not folder["folder"]:
            return self.error(404 if method == "GET" else 400)
        if method == "POST":
            meta = json.loads(body)
            if not isinstance(meta.get("name"), str) or "folder" not in meta:
                return self.error(400)
            taken = child(folder["id"], meta["name"])
            if taken is not None:
                if meta.get("@microsoft.graph.conflictBehavior", "fail") == "fail":
                    return self.error(409)
                remove(taken)
            return self.json(201, resource(add(folder, meta["name"], True)))
        if method != "GET":
            return self.error(405)
        found = sorted(children(folder["id"]), key=lambda i: i["name"])
        start = int(query.get("$skiptoken", "0"))
        page = found[start:start + state["page_limit"]]
        answer = {"@odata.context": "https://graph.microsoft.com/v1.0/$metadata#users('me')/drive/root/children",
                  "value": [resource(i) for i in page]}
        if start + len(page) < len(found):
            answer["@odata.nextLink"] = "https://127.0.0.1:%d%s?$skiptoken=%d" % (
                self.server.server_port, path, start + len(page))
        return self.json(200, answer)

    def search(self, text):
        hits = [i for i in state["items"].values()
                if i["parent"] is not None and text.lower() in i["name"].lower()]
        return self.json(200, {"value": [resource(i, state["search_paths"]) for i in hits]})

    def copy(self, item, body):
        parent_path, name = placement(body)
        parent = lookup(parent_path)
        if parent is None or not parent["folder"]:
            return self.error(404)
        if child(parent["id"], name):
            return self.error(409)
        mid = new_id()
        state["monitors"][mid] = {"source": item["id"], "parent": parent["id"], "name": name,
                                  "polls": state["polls"], "outcome": state["outcome"], "done": False}
        return self.reply(202, b"", {"Location": "https://127.0.0.1:%d/monitor/%s" % (self.server.other_port, mid)})

    def move(self, item, body):
        parent_path, name = placement(body)
        parent = lookup(parent_path)
        if parent is None or not parent["folder"] or item["parent"] is None:
            return self.error(404 if parent is None else 400)
        taken = child(parent["id"], name)
        if taken is not None and taken is not item:
            return self.error(409)
        probe = parent
        while probe is not None:
            if probe is item:
                return self.error(400)
            probe = state["items"].get(probe["parent"]) if probe["parent"] else None
        item["parent"], item["name"], item["modified"] = parent["id"], name, stamp()
        return self.json(200, resource(item))

    def upload(self, pane, body):
        names = [p for p in pane.split("/") if p]
        parent = lookup("/".join(names[:-1]))
        if not names or parent is None or not parent["folder"]:
            return self.error(404)
        existing = child(parent["id"], names[-1])
        if existing is not None:
            if existing["folder"]:
                return self.error(409)
            existing["data"], existing["modified"] = body, stamp()
            return self.json(200, resource(existing))
        return self.json(201, resource(add(parent, names[-1], False, body)))

    def create_link(self, item, meta):
        if meta.get("type") not in ("view", "edit") or meta.get("scope") not in ("anonymous", "organization"):
            return self.error(400)
        links = state["permissions"].setdefault(item["id"], [])
        for p in links:
            if p["link"]["type"] == meta["type"] and p["link"]["scope"] == meta["scope"]:
                return self.json(200, p)
        permission = {"id": "P" + secrets.token_hex(4), "roles": ["write" if meta["type"] == "edit" else "read"],
                      "link": {"type": meta["type"], "scope": meta["scope"],
                               "webUrl": "https://1drv.ms/u/s!" + secrets.token_hex(6)}}
        links.append(permission)
        return self.json(201, permission)

    def token(self, form):
        if form.get("grant_type") != "authorization_code" or not form.get("code") or not form.get("code_verifier"):
            return self.json(400, {"error": "invalid_grant"})
        token = "oauth-" + secrets.token_hex(8)
        with lock:
            state["tokens"].add(token)
        self.json(200, {"access_token": token, "expires_in": 3599, "token_type": "Bearer",
                        "refresh_token": "refresh-" + secrets.token_hex(4), "scope": "Files.ReadWrite"})

    def control(self, path, query, body):
        with lock:
            if path == "/__reset":
                reset()
            elif path == "/__expire":
                state["tokens"].clear()
            elif path == "/__token":
                state["tokens"].add(query["value"])
            elif path == "/__add":
                names = [p for p in query["path"].split("/") if p]
                parent = state["items"][ROOT]
                for name in names[:-1]:
                    parent = child(parent["id"], name) or add(parent, name, True)
                item = add(parent, names[-1], query.get("folder") == "1", body)
                return self.reply(200, item["id"].encode())
            elif path == "/__seed":
                parent = lookup(query["path"])
                for i in range(int(query["count"])):
                    add(parent, "%s%05d" % (query["prefix"], i), False)
            elif path == "/__pages":
                state["page_limit"] = int(query["limit"]) or 200
            elif path == "/__copy":
                state["polls"], state["outcome"] = int(query["polls"]), query["outcome"]
            elif path == "/__searchpaths":
                state["search_paths"] = query.get("on") == "1"
            elif path == "/__route":
                state["routes"].append({"method": query["method"], "path": query["path"],
                                        "status": int(query["status"]), "times": int(query.get("times", "-1")),
                                        "body": body if query.get("body") == "1" else None})
            elif path == "/__files":
                files = [{"id": i["id"], "path": path_of(i), "folder": i["folder"], "data": i["data"].decode("latin-1")}
                         for i in state["items"].values() if i["parent"] is not None]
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
