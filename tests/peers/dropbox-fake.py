#!/usr/bin/python3
"""A small in-memory Dropbox for the cloud drive tests and bench, written
from the public Dropbox v2 reference, over HTTPS.

  dropbox-fake.py CERT KEY   prints PORT=n, then serves

Interface (bearer token "test-token" until /__expire; a wrong one gets 401
with "invalid_access_token"). Remote calls are POSTs with a JSON body under
/2/: users/get_current_account, files/list_folder (the root as "", "/" is
400 as the service answers) and files/list_folder/continue with the cursor,
files/get_metadata (the root is 400, as the service answers),
files/search_v2 (names holding the query, any case; one page),
files/create_folder_v2 (parents made on the way), files/copy_v2,
files/move_v2, files/delete_v2 (a folder with all it holds),
sharing/create_shared_link_with_settings (409 "shared_link_already_exists"
when the path has a link), sharing/list_shared_links and
sharing/revoke_shared_link. Content calls take their argument as JSON in
"Dropbox-API-Arg": POST /2/files/download and POST /2/files/upload (modes
"add", refused with 409 on an existing file, and "overwrite"; chunked or
sized bodies). A header holding raw bytes above 0x7F answers 400, as the
service does. Paths compare without case, as Dropbox compares them. Errors
are 409 with the service's "error_summary" and "error" body.

An OAuth token endpoint at POST /oauth2/token exchanges any code (with a
PKCE verifier) for a fresh token that the interface accepts.

Test controls (no token needed):
  POST /__reset               empties the account, log, links and overrides
  POST /__expire              every token so far becomes unknown
  POST /__token?value=t       makes t a valid token
  POST /__add?path=p[&folder=1]   adds an item (parents made) with the body
                              as content
  POST /__seed?folder=p&prefix=x&count=n   n empty files x00000...
  POST /__pages?limit=n       list_folder pages hold at most n entries
  POST /__link?path=p&access=viewer|editor&audience=public|team   adds a
                              link to the path's list of links
  POST /__route?path=P&status=n[&times=k]   the next k (all when absent)
                              requests to P answer n with the POST body
  GET  /__files               every item: path, folder, data (latin-1)
  GET  /__links               every link: path, url, access, audience
  GET  /__log                 every interface request: method, path,
                              headers (the arg as latin-1), body (latin-1,
                              first 64 KiB), size
"""
import json
import secrets
import socket
import ssl
import sys
import threading
from datetime import datetime, timezone
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit

LOGGED_HEADERS = ("authorization", "content-type", "content-length", "transfer-encoding", "dropbox-api-arg")
DEFAULT_PAGE = 2000

lock = threading.Lock()
state = {"tokens": {"test-token"}}


class Refusal(Exception):
    def __init__(self, status, summary, error=None):
        super().__init__(summary)
        self.status, self.summary, self.error = status, summary, error or {}


def reset():
    tokens = state.get("tokens", {"test-token"})
    state.clear()
    state.update(tokens=tokens, log=[], routes=[], page_limit=None, files={}, links=[], cursors={})


def stamp():
    return datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def key(path):
    return path.lower()


def parent_of(path):
    return path.rsplit("/", 1)[0]


def lookup_error(tag, reason):
    return Refusal(409, "%s/%s/." % (tag, reason), {".tag": tag, tag: {".tag": reason}})


def check_path(path, allow_root=False):
    if not isinstance(path, str) or (path == "" and not allow_root):
        raise Refusal(400, "path: invalid")
    if path and (not path.startswith("/") or path.endswith("/") or "//" in path):
        raise Refusal(400, "path: did not match pattern")
    return path


def entry(f):
    name = f["path"].rsplit("/", 1)[1]
    if f["folder"]:
        return {".tag": "folder", "name": name, "path_lower": key(f["path"]), "path_display": f["path"],
                "id": f["id"]}
    return {".tag": "file", "name": name, "path_lower": key(f["path"]), "path_display": f["path"],
            "id": f["id"], "client_modified": f["modified"], "server_modified": f["modified"],
            "rev": "015" + secrets.token_hex(4), "size": len(f["data"]), "is_downloadable": True}


def make(path, folder, data=b""):
    """Adds path (and its missing parents) and returns the item."""
    parent = parent_of(path)
    if parent:
        p = state["files"].get(key(parent))
        if p is None:
            make(parent, True)
        elif not p["folder"]:
            raise lookup_error("path", "conflict")
    f = {"id": "id:" + secrets.token_hex(6), "path": path, "folder": folder, "data": bytes(data),
         "modified": stamp()}
    state["files"][key(path)] = f
    return f


def below(path):
    prefix = key(path) + "/"
    return [k for k in state["files"] if k.startswith(prefix)]


def children(path):
    prefix = key(path) + "/" if path else "/"
    return [f for k, f in state["files"].items() if k.startswith(prefix) and "/" not in k[len(prefix):]]


def find(path, tag="path"):
    f = state["files"].get(key(path))
    if f is None:
        raise lookup_error(tag, "not_found")
    return f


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
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def json(self, status, value):
        self.reply(status, json.dumps(value).encode(), {"Content-Type": "application/json"})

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

    def do_POST(self):
        try:
            self.handle_one()
        except (ConnectionError, ssl.SSLError):
            self.close_connection = True

    def do_GET(self):
        self.do_POST()

    def handle_one(self):
        split = urlsplit(self.path)
        query = dict(parse_qsl(split.query, keep_blank_values=True))
        body = self.body()
        if split.path.startswith("/__"):
            return self.control(split.path, query, body)
        if split.path == "/oauth2/token":
            return self.token(dict(parse_qsl(body.decode(), keep_blank_values=True)))
        with lock:
            state["log"].append({"method": self.command, "path": split.path,
                                 "headers": {k: self.headers[k] for k in LOGGED_HEADERS if k in self.headers},
                                 "body": body[:65536].decode("latin-1"), "size": len(body)})
            for route in state["routes"]:
                if route["path"] == split.path and route["times"] != 0:
                    route["times"] -= 1
                    return self.reply(route["status"], route["body"], {"Content-Type": "application/json"})
            auth = self.headers.get("Authorization", "")
            if not auth.startswith("Bearer ") or auth[7:] not in state["tokens"]:
                return self.json(401, {"error_summary": "invalid_access_token/..",
                                       "error": {".tag": "invalid_access_token"}})
            # http.server reads header bytes as latin-1: raw UTF-8 shows here.
            if any(ord(c) > 0x7f for _, value in self.headers.items() for c in value):
                return self.reply(400, b"Error in call: header value is not ASCII",
                                  {"Content-Type": "text/plain; charset=utf-8"})
            if self.command != "POST":
                return self.reply(404)
            try:
                return self.serve(split.path, body)
            except Refusal as refusal:
                if refusal.status == 400:
                    return self.reply(400, ("Error in call: " + refusal.summary).encode(),
                                      {"Content-Type": "text/plain; charset=utf-8"})
                return self.json(refusal.status, {"error_summary": refusal.summary, "error": refusal.error})
            except (ValueError, KeyError, TypeError, AttributeError):
                return self.reply(400, b"Error in call: bad input", {"Content-Type": "text/plain; charset=utf-8"})

    def argument(self):
        return json.loads(self.headers.get("Dropbox-API-Arg", ""))

    def serve(self, path, body):
        if path == "/2/files/download":
            f = find(check_path(self.argument()["path"]))
            if f["folder"]:
                raise lookup_error("path", "not_file")
            return self.reply(200, f["data"], {"Content-Type": "application/octet-stream",
                                               "Dropbox-API-Result": json.dumps(entry(f))})
        if path == "/2/files/upload":
            arg = self.argument()
            target = check_path(arg["path"])
            mode = arg.get("mode", "add")
            old = state["files"].get(key(target))
            if old is not None and (old["folder"] or mode != "overwrite"):
                raise Refusal(409, "path/conflict/file/..", {".tag": "path", "reason": {".tag": "conflict"}})
            if mode not in ("add", "overwrite"):
                raise Refusal(400, "mode")
            if old is not None:
                old["data"], old["modified"] = body, stamp()
                return self.json(200, entry(old))
            return self.json(200, entry(make(target, False, body)))
        if self.headers.get("Content-Type", "").split(";")[0] != "application/json":
            raise Refusal(400, "Content-Type")
        args = json.loads(body) if body else None
        if path == "/2/users/get_current_account":
            if args not in (None, {}):
                raise Refusal(400, "body must be null")
            return self.json(200, {"account_id": "dbid:test", "email": "test@example.org"})
        if path == "/2/files/list_folder":
            folder = check_path(args["path"], allow_root=True)
            if folder and key(folder) not in state["files"]:
                raise lookup_error("path", "not_found")
            if folder and not state["files"][key(folder)]["folder"]:
                raise lookup_error("path", "not_folder")
            names = sorted(children(folder), key=lambda f: key(f["path"]))
            return self.page([entry(f) for f in names], 0)
        if path == "/2/files/list_folder/continue":
            cursor = state["cursors"].get(args["cursor"])
            if cursor is None:
                raise Refusal(409, "reset/..", {".tag": "reset"})
            return self.page(*cursor)
        if path == "/2/files/get_metadata":
            return self.json(200, entry(find(check_path(args["path"]))))
        if path == "/2/files/search_v2":
            text = args["query"].lower()
            folder = check_path(args.get("options", {}).get("path", ""), allow_root=True)
            scope = key(folder) + "/"
            hits = [{"match_type": {".tag": "filename"}, "metadata": {".tag": "metadata", "metadata": entry(f)}}
                    for k, f in sorted(state["files"].items())
                    if k.startswith(scope) and text in k.rsplit("/", 1)[1]]
            return self.json(200, {"matches": hits, "has_more": False})
        if path == "/2/files/create_folder_v2":
            target = check_path(args["path"])
            if key(target) in state["files"]:
                raise lookup_error("path", "conflict")
            return self.json(200, {"metadata": entry(make(target, True))})
        if path in ("/2/files/copy_v2", "/2/files/move_v2"):
            source = find(check_path(args["from_path"]), "from_lookup")
            target = check_path(args["to_path"])
            if key(target) in state["files"]:
                raise lookup_error("to", "conflict")
            if key(target).startswith(key(source["path"]) + "/"):
                raise Refusal(409, "cant_nest_shared_folder/..", {".tag": "cant_nest_shared_folder"})
            moved = [source["path"]] + [state["files"][k]["path"] for k in below(source["path"])]
            for old in moved:
                f = state["files"][key(old)]
                made = make(target + old[len(source["path"]):], f["folder"], f["data"])
                if path.endswith("move_v2"):
                    made["id"] = f["id"]
            if path.endswith("move_v2"):
                for old in moved:
                    state["files"].pop(key(old), None)
            return self.json(200, {"metadata": entry(state["files"][key(target)])})
        if path == "/2/files/delete_v2":
            f = find(check_path(args["path"]), "path_lookup")
            for k in below(f["path"]) + [key(f["path"])]:
                state["files"].pop(k, None)
            return self.json(200, {"metadata": entry(f)})
        if path == "/2/sharing/create_shared_link_with_settings":
            f = find(check_path(args["path"]))
            settings = args.get("settings", {})
            if any(link["path"] == key(f["path"]) for link in state["links"]):
                raise Refusal(409, "shared_link_already_exists/..", {".tag": "shared_link_already_exists"})
            link = self.add_link(f["path"], settings.get("access", "viewer"),
                                 "public" if settings.get("requested_visibility") == "public" else "team")
            return self.json(200, self.link_metadata(link))
        if path == "/2/sharing/list_shared_links":
            target = key(check_path(args["path"]))
            return self.json(200, {"links": [self.link_metadata(link) for link in state["links"]
                                             if link["path"] == target], "has_more": False})
        if path == "/2/sharing/revoke_shared_link":
            before = len(state["links"])
            state["links"] = [link for link in state["links"] if link["url"] != args["url"]]
            if len(state["links"]) == before:
                raise Refusal(409, "shared_link_not_found/..", {".tag": "shared_link_not_found"})
            return self.reply(200, b"null", {"Content-Type": "application/json"})
        raise Refusal(400, "Unknown API function")

    def page(self, entries, start):
        limit = state["page_limit"] or DEFAULT_PAGE
        chunk = entries[start:start + limit]
        following = start + len(chunk)
        cursor = "AAE" + secrets.token_hex(12)
        state["cursors"][cursor] = (entries, following)
        return self.json(200, {"entries": chunk, "cursor": cursor, "has_more": following < len(entries)})

    def add_link(self, path, access, audience):
        link = {"path": key(path), "display": path, "access": access, "audience": audience,
                "url": "https://www.dropbox.com/scl/fi/%s/%s?dl=0" % (secrets.token_hex(6), path.rsplit("/", 1)[1])}
        state["links"].append(link)
        return link

    def link_metadata(self, link):
        f = state["files"].get(link["path"])
        return {".tag": "folder" if f and f["folder"] else "file", "url": link["url"],
                "name": link["display"].rsplit("/", 1)[1], "path_lower": link["path"],
                "link_permissions": {
                    "resolved_visibility": {".tag": "public" if link["audience"] == "public" else "team_only"},
                    "effective_audience": {".tag": link["audience"]},
                    "link_access_level": {".tag": link["access"]},
                    "can_revoke": True}}

    def token(self, form):
        """The authorisation server's code exchange: any code with a verifier
        gets a fresh token that the interface then accepts."""
        if form.get("grant_type") != "authorization_code" or not form.get("code") or not form.get("code_verifier"):
            return self.json(400, {"error": "invalid_grant"})
        token = "sl.oauth-" + secrets.token_hex(8)
        with lock:
            state["tokens"].add(token)
        self.json(200, {"access_token": token, "expires_in": 14400, "token_type": "bearer",
                        "account_id": "dbid:test", "uid": "12345"})

    def control(self, path, query, body):
        with lock:
            if path == "/__reset":
                reset()
            elif path == "/__expire":
                state["tokens"].clear()
            elif path == "/__token":
                state["tokens"].add(query["value"])
            elif path == "/__add":
                make(query["path"], query.get("folder") == "1", body)
            elif path == "/__seed":
                for i in range(int(query["count"])):
                    make("%s/%s%05d" % (query["folder"], query["prefix"], i), False)
            elif path == "/__pages":
                state["page_limit"] = int(query["limit"]) or None
            elif path == "/__link":
                self.add_link(query["path"], query.get("access", "viewer"), query.get("audience", "public"))
            elif path == "/__route":
                state["routes"].append({"path": query["path"], "status": int(query["status"]),
                                        "times": int(query.get("times", "-1")), "body": body})
            elif path == "/__files":
                return self.json(200, [{"path": f["path"], "folder": f["folder"], "data": f["data"].decode("latin-1")}
                                       for _, f in sorted(state["files"].items())])
            elif path == "/__links":
                return self.json(200, [{k: link[k] for k in ("path", "url", "access", "audience")}
                                       for link in state["links"]])
            elif path == "/__log":
                return self.json(200, state["log"])
            else:
                return self.reply(404)
        self.reply(204)


def serve(cert, key_file):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key_file)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    reset()
    print("PORT=%d" % server.server_port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    serve(sys.argv[1], sys.argv[2])
