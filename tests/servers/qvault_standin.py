#!/usr/bin/python3
"""Stand-in for the Q-Vault cloud service, for the cloud client's tests.

Python standard library only. Listens on 127.0.0.1 only, at the port given
(0 = a free one) and prints "PORT <n>" on its first output line once it
accepts connections. With --cert/--key it speaks https.

Wire format (what the client sends and reads):
  POST <base>/<action path>/  (and the same under <base>acct/<id>/)
      body: message=<percent-encoded JSON request>
      reply: {"response": {"message_id", "status", "session_id", "errors",
              ...}} or {"headers": {...}} for a status without id
  PUT /upload/<sid>/<entry id>/<token>   upload of one file of a manifest
      reply 300200 (stored / failed) or 300100 (upload once more)
  base = /api/qvault/

Action paths by message id (the connect reply hands them out):
  100 index.json   100000 user/info   500000 account/create
  600000 fs/list   700000 fs/get      800000 fs/delete   810000 fs/move
  820000 fs/mkdir  200000 tx/upload   210000 tx/download 400000 tx/close

Delete, move and make-folder requests act on the stored files (a file or
everything below a folder); made folders are kept apart (GET /__folders).

Every request needs Basic credentials of the scenario's user; a mismatch
gets HTTP 401 with a {"headers": {"status": "failed", ...}} reply.

Test control (no credentials):
  POST /__scenario   replaces the scenario (JSON, keys below)
  POST /__fault      appends one fault rule (JSON)
  GET  /__log        every request so far (JSON array)
  GET  /__files      the stored files: {"<account id>:<path>": md5, ...}
  GET  /__folders    the folders made by requests: ["<account id>:<path>", ...]
  GET  /sites/<slug>/<path>   a committed file, as a web site would serve it

Scenario keys (all optional):
  user, password           the account's credentials ("ann@example.com", "pw")
  accounts                 list of account objects (id, slug, status, ...)
  files                    {"<account id>:<path>": "<text content>"} stored
  page_size                entries per download manifest page (1000)
  actions_without_100      the connect reply leaves out id 100
  urls                     the connect reply carries a "urls" table
  folder_reason_add        folders in manifests get reason_code 2
  signed_uploads           upload URLs carry a signature query ("?sig=..&exp=..");
                           an upload without that exact query is refused (403)

Fault rules ({"on": <action path, "upload" or "*">, "fault": <kind>,
"count": <times, default 1>, ...}); each use counts down, so the request
after the fault is served normally again:
  html          an HTML error page instead of JSON
  blank         a blank before the JSON
  empty         an empty body
  malformed     JSON that breaks off
  wrongtypes    the reply's members with the wrong JSON types
  nosession     no "session_id"
  failed        "status":"failed" with one error (code, description)
  failed_noerrors  "status":"failed" without "errors"
  unknown_id    a reply id nobody handles
  delay         waits "seconds" before the normal reply
  drop          closes the connection without a reply
  drop_mid      sends half a reply and closes
  error135      a manifest reply failed with error code 135
  severity      manifest entries named in "names" get "reason_severity"
                ("severity", default 1) and a reason
  bad_url       the entry named "name" gets "url" as its upload URL
  upload_fail   the upload of the entry named "name" is refused (300200)
  upload_again  the upload of the entry named "name" is asked for again;
                with "remove", that local file is deleted first (a staged
                file that vanishes while it is being uploaded)
  checksum      the upload of the entry named "name" is stored as if its
                digest did not match (300200 failed)
  names         download manifests / listings list "names" as extra entries
"""

import argparse
import base64
import hashlib
import http.server
import json
import os
import secrets
import socket
import ssl
import sys
import threading
import time
import urllib.parse

BASE = "/api/qvault/"

ACTIONS = {
    100: "index.json",
    100000: "user/info",
    500000: "account/create",
    600000: "fs/list",
    700000: "fs/get",
    800000: "fs/delete",
    810000: "fs/move",
    820000: "fs/mkdir",
    200000: "tx/upload",
    210000: "tx/download",
    400000: "tx/close",
}
PATH_TO_ID = {v: k for k, v in ACTIONS.items()}

DEFAULT_SCENARIO = {
    "user": "ann@example.com",
    "password": "pw",
    "accounts": [{"id": 7, "slug": "mysite", "status": "active"}],
    "files": {},
    "page_size": 1000,
}


class State:
    """Everything the stand-in knows; one lock guards it all."""

    def __init__(self, scenario):
        self.lock = threading.Lock()
        self.log = []
        self.faults = []
        self.sessions = set()
        self.transactions = {}  # session id -> {"entries": {id: entry}, "pending": {id: bytes}}
        self.uploads = {}  # token -> (session id, entry id)
        self.signatures = {}  # token -> the query its upload must carry
        self.folders = set()
        self.set_scenario(scenario)

    def set_scenario(self, scenario):
        merged = dict(DEFAULT_SCENARIO)
        merged.update(scenario or {})
        self.scenario = merged
        self.faults = list(merged.get("faults", []))
        self.log = []
        self.transactions = {}
        self.uploads = {}
        self.signatures = {}
        self.store = {}
        self.folders = set()  # "<account id>:<path>" of folders made empty
        for key, text in merged.get("files", {}).items():
            self.store[key] = text.encode("utf-8")

    def take_fault(self, action):
        """The first fault rule for this action (or "*"), counted down."""
        with self.lock:
            for rule in self.faults:
                if rule.get("on", "*") in (action, "*") and rule.get("count", 1) > 0:
                    rule["count"] = rule.get("count", 1) - 1
                    return dict(rule)
        return None

    def rearm_fault(self, rule):
        """Puts one more use of the rule in front of the others."""
        again = dict(rule)
        again["count"] = 1
        with self.lock:
            self.faults.insert(0, again)

    def peek_fault(self, action, kind):
        with self.lock:
            for rule in self.faults:
                if rule.get("on", "*") in (action, "*") and rule.get("fault") == kind \
                        and rule.get("count", 1) > 0:
                    return rule
        return None


def md5(data):
    return hashlib.md5(data).hexdigest()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QVaultStandin/1.0"

    def log_message(self, fmt, *args):
        pass

    def setup(self):
        super().setup()
        self.requests_here = 0  # the requests this connection has carried

    def handle_one_request(self):
        self.requests_here += 1
        super().handle_one_request()

    # ------------------------------------------------------------ plumbing

    @property
    def state(self):
        return self.server.state

    def origin(self):
        return "%s://127.0.0.1:%d" % (self.server.scheme, self.server.server_address[1])

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                line = self.rfile.readline()
                if not line:
                    break
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    # trailer lines up to the empty one
                    while True:
                        t = self.rfile.readline()
                        if not t or t in (b"\r\n", b"\n"):
                            break
                    break
                data += self.rfile.read(size)
                self.rfile.readline()
            return data
        length = int(self.headers.get("Content-Length", "0") or "0")
        data = b""
        while len(data) < length:
            chunk = self.rfile.read(length - len(data))
            if not chunk:
                break
            data += chunk
        return data

    def send_bytes(self, code, body, ctype="application/json; charset=utf-8", extra=None):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        # Headers and body leave in one send: written apart, the small body
        # waits for the client's delayed acknowledgement of the headers
        # (about 40 ms on loopback for every upload with "Expect:
        # 100-continue").
        self._headers_buffer.append(b"\r\n")
        if self.command != "HEAD":
            self._headers_buffer.append(body)
        self.flush_headers()

    def send_json(self, obj, code=200):
        self.send_bytes(code, json.dumps(obj).encode("utf-8"))

    def auth_user(self):
        auth = self.headers.get("Authorization", "")
        if not auth.startswith("Basic "):
            return None, None
        try:
            user, _, password = base64.b64decode(auth[6:]).decode("utf-8").partition(":")
        except Exception:
            return None, None
        return user, password

    def authorised(self):
        user, password = self.auth_user()
        s = self.state.scenario
        return user == s["user"] and password == s["password"]

    def record(self, entry):
        entry.update({
            "method": self.command,
            "path": self.path,
            "user": self.auth_user()[0],
            "expect": self.headers.get("Expect"),
            "transfer_encoding": self.headers.get("Transfer-Encoding"),
            "user_agent": self.headers.get("User-Agent"),
        })
        with self.state.lock:
            self.state.log.append(entry)

    # ------------------------------------------------------------ faults

    def apply_transport_fault(self, rule):
        """Faults that are not a reply text. True when the request is done."""
        if rule is None:
            return False
        kind = rule.get("fault")
        if kind == "delay":
            time.sleep(float(rule.get("seconds", 1)))
            return False
        if kind == "drop":
            # A client closed on without a byte of reply on a connection it
            # reused takes it for one the server had let go and sends the
            # request once more on a new one (libcurl does): that one is
            # dropped too, so the client sees the drop whatever its pool did.
            if self.requests_here > 1:
                self.state.rearm_fault(rule)
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return True
        if kind == "drop_mid":
            body = b'{"response": {"message_id": 1'
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body) * 4))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return True
        return False

    def reply_text_fault(self, rule, reply_id):
        """A broken reply text for a fault rule, or None."""
        if rule is None:
            return None
        kind = rule.get("fault")
        sid = self.current_sid or "s-none"
        if kind == "html":
            return b"<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>"
        if kind == "blank":
            return b" " + json.dumps(self.envelope(reply_id, {})).encode()
        if kind == "empty":
            return b""
        if kind == "malformed":
            return b'{"response": {"message_id": %d, "status": "succ' % reply_id
        if kind == "nosession":
            return json.dumps({"response": {"message_id": reply_id, "status": "success",
                                            "errors": []}}).encode()
        if kind == "failed":
            return json.dumps({"response": {
                "message_id": reply_id, "status": "failed", "session_id": sid,
                "errors": [{"error_code": rule.get("code", "500"),
                            "error_description": rule.get("description", "Internal error"),
                            "error_severity": 2}]}}).encode()
        if kind == "failed_noerrors":
            return json.dumps({"response": {"message_id": reply_id, "status": "failed",
                                            "session_id": sid}}).encode()
        if kind == "unknown_id":
            return json.dumps(self.envelope(999999, {})).encode()
        if kind == "wrongtypes":
            return json.dumps({"response": {
                "message_id": reply_id, "status": "success", "session_id": sid,
                "errors": "none", "actions": {"id": "x"}, "urls": 5,
                "qvault_accounts": [7, "x", {"id": "abc", "slug": 5, "api_url": []}],
                "user_account": [], "files": {"name": [1, "x"]},
                "pagination": "all", "upload_code": "1", "id": {}}}).encode()
        return None

    # ------------------------------------------------------------ replies

    def envelope(self, reply_id, members):
        response = {"message_id": reply_id, "status": "success",
                    "session_id": self.current_sid or "", "errors": []}
        response.update(members)
        return {"response": response}

    def account(self, account_id):
        for a in self.state.scenario["accounts"]:
            if a.get("id") == account_id:
                return a
        return None

    def account_record(self, a):
        server = self.origin()
        record = {
            "id": a["id"], "slug": a["slug"], "status": a.get("status", "active"),
            "type": a.get("type", "hosting"), "expires_on": a.get("expires_on", 1893456000),
            "stream_activated": a.get("stream_activated", "n"),
            "api_url": a.get("api_url", server + BASE + "acct/%d/" % a["id"]),
            "site_url": server + "/sites/%s/" % a["slug"],
            "publish_url": server + "/publish/%s/" % a["slug"],
            "stream_url": server + "/stream/%s/" % a["slug"],
            "shop_url": server + "/shop/%s/" % a["slug"],
            "storage_url": server + "/storage/%s/" % a["slug"],
            "forms_url": server + "/forms/%s/" % a["slug"],
            "albums_url": server + "/albums/%s/" % a["slug"],
            "created_on": a.get("created_on", 1356998400),
            "quota": a.get("quota", 1073741824),
        }
        return record

    def below(self, account_id, folder, ordered=False):
        """(path relative to the folder, data) of each stored file below it."""
        prefix = folder.rstrip("/") + "/"
        with self.state.lock:
            items = list(self.state.store.items())
        if ordered:
            items.sort()
        for key, data in items:
            acc, _, path = key.partition(":")
            if int(acc) == account_id and path.startswith(prefix):
                yield path[len(prefix):], data

    def children(self, account_id, folder):
        """Immediate children of a stored folder: {name: (type, size, data)}."""
        out = {}
        for rest, data in self.below(account_id, folder):
            if "/" in rest:
                out.setdefault(rest.split("/")[0], ("dir", 0, None))
            elif rest:
                out[rest] = ("file", len(data), data)
        return out

    def tree(self, account_id, folder):
        """Everything below a stored folder, names relative to it."""
        files, dirs = [], set()
        for rest, data in self.below(account_id, folder, ordered=True):
            parts = rest.split("/")
            for i in range(1, len(parts)):
                dirs.add("/".join(parts[:i]))
            files.append((rest, data))
        return files, sorted(dirs)

    def handle_request(self, message_id, request, account_id):
        state = self.state
        sid = self.current_sid
        s = state.scenario
        if message_id == 100:
            actions = [{"id": i, "url": p} for i, p in sorted(ACTIONS.items())
                       if not (i == 100 and s.get("actions_without_100"))]
            members = {"actions": actions}
            if s.get("urls"):
                members["urls"] = [{"id": "site", "path": "/sites/"}]
            return self.envelope(100100, members)
        if message_id == 100000:
            return self.envelope(100101, {
                "user_account": {"group_id": 3, "email_address": s["user"]},
                "qvault_accounts": [self.account_record(a) for a in s["accounts"]]})
        if message_id == 500000:
            return self.envelope(500100, {
                "user_account": {"email_address": s["user"], "password": s["password"]},
                "qvault_account": self.account_record(s["accounts"][0])})
        if message_id == 600000:
            path = request.get("path", "/")
            files = [{"name": ".", "type": "dir", "size": 0, "mtime": 0, "permissions": "0755"},
                     {"name": "..", "type": "dir", "size": 0, "mtime": 0, "permissions": "0755"}]
            for name, (kind, size, _) in sorted(self.children(account_id, path).items()):
                files.append({"name": name, "type": kind, "size": size, "mtime": 1700000000,
                              "permissions": "0644" if kind == "file" else "0755"})
            return self.envelope(600100, {"files": files, "qvault_account": account_id})
        if message_id in (800000, 810000, 820000):
            self.folder_operation(message_id, request, account_id)
            return self.envelope(message_id + 100, {})
        if message_id == 200000:
            return self.upload_manifest(request, account_id)
        if message_id == 210000:
            return self.download_manifest(request, account_id)
        if message_id == 400000:
            reason = request.get("reason_code")
            with state.lock:
                tx = state.transactions.pop(sid, None)
                if tx and reason in (1, 2, 4):
                    for entry_id, data in tx["pending"].items():
                        e = tx["entries"][entry_id]
                        key = "%d:%s%s" % (tx["account"], e["path"], e["name"])
                        state.store[key] = data
            return self.envelope(400100, {})
        return None

    def folder_operation(self, message_id, request, account_id):
        """Delete, move or make a folder in the store: a file's own key, or
        every key below the folder. Made folders are kept apart and listed."""
        state = self.state
        path = str(request.get("path", "")).rstrip("/")
        if not path:
            return
        prefix = "%s:%s" % (account_id, path)
        with state.lock:
            if message_id == 820000:
                state.folders.add(prefix)
                return
            keys = [k for k in state.store if k == prefix or k.startswith(prefix + "/")]
            if message_id == 800000:
                for k in keys:
                    del state.store[k]
                state.folders.discard(prefix)
                return
            target = "%s:%s" % (account_id, str(request.get("new_path", "")).rstrip("/"))
            for k in keys:
                state.store[target + k[len(prefix):]] = state.store.pop(k)
            if prefix in state.folders:
                state.folders.discard(prefix)
                state.folders.add(target)

    def upload_manifest(self, request, account_id):
        state = self.state
        sid = self.current_sid
        rule = getattr(self, "rule", None) or {}
        rule_sev = rule if rule.get("fault") == "severity" else None
        rule_url = rule if rule.get("fault") == "bad_url" else None
        with state.lock:
            tx = state.transactions.setdefault(
                sid, {"entries": {}, "pending": {}, "account": account_id})
        answers = []
        for e in request.get("files", []):
            if not isinstance(e, dict):
                continue
            entry_id = e.get("id")
            with state.lock:
                tx["entries"][entry_id] = e
                stored = state.store.get("%d:%s%s" % (account_id, e.get("path", ""),
                                                      e.get("name", "")))
            answer = {"id": entry_id}
            if rule_sev and e.get("name") in rule_sev.get("names", []):
                answer.update({"upload_code": 0, "reason_code": 9,
                               "reason_severity": rule_sev.get("severity", 1),
                               "reason_description": "File type not accepted"})
            elif e.get("type") == "folder":
                answer["upload_code"] = 0
                if state.scenario.get("folder_reason_add"):
                    answer["reason_code"] = 2
            elif stored is not None and md5(stored) == e.get("hash"):
                answer["upload_code"] = 0
            else:
                token = secrets.token_hex(6)
                with state.lock:
                    state.uploads[token] = (sid, entry_id)
                answer["upload_code"] = 1
                answer["upload_url"] = "%s/upload/%s/%s/%s" % (self.origin(), sid, entry_id,
                                                               token)
                if state.scenario.get("signed_uploads"):
                    query = "sig=%s%%2B%%2F&exp=1700000000" % secrets.token_hex(4)
                    with state.lock:
                        state.signatures[token] = query
                    answer["upload_url"] += "?" + query
                if rule_url and e.get("name") == rule_url.get("name"):
                    answer["upload_url"] = rule_url.get("url", "file:///etc/passwd")
            answers.append(answer)
        return self.envelope(200100, {"files": answers})

    def download_manifest(self, request, account_id):
        path = request.get("path", "/")
        page = request.get("page", 1)
        size = max(1, int(self.state.scenario.get("page_size", 1000)))
        files, dirs = self.tree(account_id, path)
        entries = [{"name": d, "type": "dir", "size": 0, "mtime": 1700000000,
                    "permissions": "0755"} for d in dirs]
        for name, data in files:
            entry = {"name": name, "type": "file", "size": len(data), "mtime": 1700000000,
                     "permissions": "0644"}
            if request.get("hash") == 1:
                entry["hash"] = md5(data)
            entries.append(entry)
        rule = getattr(self, "rule", None) or {}
        if rule.get("fault") == "names":
            for name in rule.get("names", []):
                entries.append({"name": name, "type": "file", "size": 3, "mtime": 0,
                                "permissions": "0644"})
        total = max(1, (len(entries) + size - 1) // size)
        chunk = entries[(page - 1) * size: page * size]
        return self.envelope(210100, {"files": chunk,
                                      "pagination": {"page": page, "total_pages": total}})

    # ------------------------------------------------------------ verbs

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/__log":
            with self.state.lock:
                self.send_json(list(self.state.log))
            return
        if url.path == "/__files":
            with self.state.lock:
                self.send_json({k: md5(v) for k, v in self.state.store.items()})
            return
        if url.path == "/__folders":
            with self.state.lock:
                self.send_json(sorted(self.state.folders))
            return
        if url.path.startswith("/sites/"):
            data = self.site_file(url.path[len("/sites/"):])
            if data is not None:
                self.send_bytes(200, data, "application/octet-stream")
                return
        self.send_bytes(404, b"not found", "text/plain")

    def site_file(self, rest):
        """The committed file /site/<path> of the account <slug> for the
        address part "<slug>/<path>" (percent-encoded), or None. Only names
        inside the account's site folder are served: no "..", "." or empty
        segments, no backslashes or NULs."""
        slug, _, path = rest.partition("/")
        try:
            slug = urllib.parse.unquote(slug, errors="strict")
            path = urllib.parse.unquote(path, errors="strict")
        except UnicodeDecodeError:
            return None
        segments = path.split("/")
        if not path or any(seg in ("", ".", "..") or "\\" in seg or "\0" in seg
                           for seg in segments):
            return None
        for a in self.state.scenario["accounts"]:
            if a["slug"] == slug:
                with self.state.lock:
                    return self.state.store.get("%d:/site/%s" % (a["id"], "/".join(segments)))
        return None

    def do_PUT(self):
        body = self.read_body()
        parts = urllib.parse.urlsplit(self.path).path.strip("/").split("/")
        self.current_sid = parts[1] if len(parts) == 4 else None
        self.record({"size": len(body), "md5": md5(body)})
        if not self.authorised():
            self.send_json({"headers": {"status": "failed", "errors": [
                {"error_code": "401", "error_description": "Invalid credentials"}]}}, 401)
            return
        if len(parts) != 4 or parts[0] != "upload":
            self.send_bytes(404, b"not found", "text/plain")
            return
        sid, entry_id, token = parts[1], int(parts[2]), parts[3]
        state = self.state
        query = urllib.parse.urlsplit(self.path).query
        with state.lock:
            signature = state.signatures.get(token)
        if signature is not None and query != signature:
            self.send_json(self.failed(300200, "403", "Signature missing or wrong"), 403)
            return
        with state.lock:
            state.signatures.pop(token, None)
            owner = state.uploads.pop(token, None)
            tx = state.transactions.get(sid)
            entry = tx["entries"].get(entry_id) if tx else None
        if owner != (sid, entry_id) or entry is None:
            self.send_json(self.failed(300200, "404", "Unknown upload"))
            return
        name = entry.get("name")
        rule = None
        with state.lock:
            for r in state.faults:
                if r.get("on") == "upload" and r.get("count", 1) > 0 \
                        and r.get("name", name) == name:
                    r["count"] = r.get("count", 1) - 1
                    rule = dict(r)
                    break
        if self.apply_transport_fault(rule):
            return
        text = self.reply_text_fault(rule, 300200)
        if text is not None:
            self.send_bytes(200, text)
            return
        kind = rule.get("fault") if rule else None
        if kind == "upload_again":
            if rule.get("remove"):
                try:
                    os.remove(rule["remove"])
                except OSError:
                    pass
            token = secrets.token_hex(6)
            url = "%s/upload/%s/%s/%s" % (self.origin(), sid, entry_id, token)
            with state.lock:
                state.uploads[token] = (sid, entry_id)
                if state.scenario.get("signed_uploads"):
                    state.signatures[token] = "sig=%s&exp=1" % secrets.token_hex(4)
                    url += "?" + state.signatures[token]
            self.send_json(self.envelope(300100, {
                "upload_code": 1, "id": entry_id, "upload_url": url}))
            return
        if kind == "upload_fail":
            self.send_json(self.failed(300200, "507", "Quota exceeded"))
            return
        if kind == "checksum" or md5(body) != entry.get("hash"):
            self.send_json(self.failed(300200, "409", "Checksum mismatch"))
            return
        with state.lock:
            tx["pending"][entry_id] = body
        self.send_json(self.envelope(300200, {}))

    def failed(self, reply_id, code, description):
        return {"response": {"message_id": reply_id, "status": "failed",
                             "session_id": self.current_sid or "",
                             "errors": [{"error_code": code, "error_description": description,
                                         "error_severity": 2}]}}

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        body = self.read_body()
        self.current_sid = None
        if url.path == "/__scenario":
            self.state.set_scenario(json.loads(body or b"{}"))
            self.send_json({"ok": True})
            return
        if url.path == "/__fault":
            with self.state.lock:
                self.state.faults.append(json.loads(body))
            self.send_json({"ok": True})
            return

        form = urllib.parse.parse_qs(body.decode("utf-8", "replace"), keep_blank_values=True)
        try:
            request = json.loads(form.get("message", [""])[0])
        except ValueError:
            request = None
        self.record({"json": request, "size": len(body)})
        if not self.authorised():
            self.send_json({"headers": {"status": "failed", "errors": [
                {"error_code": "401", "error_description": "Invalid credentials"}]}}, 401)
            return

        path = url.path
        account_id = None
        if not path.startswith(BASE):
            self.send_bytes(404, b"not found", "text/plain")
            return
        rest = path[len(BASE):]
        if rest.startswith("acct/"):
            _, acc, rest = rest.split("/", 2)
            account_id = int(acc)
        action = rest.rstrip("/")
        message_id = PATH_TO_ID.get(action)
        if not isinstance(request, dict) or message_id is None \
                or request.get("message_id") != message_id:
            self.send_json({"headers": {"status": "failed", "errors": [
                {"error_code": 400, "error_description": "Bad request for " + action}]}})
            return

        with self.state.lock:
            sid = request.get("session_id")
            if message_id == 100 or sid not in self.state.sessions:
                sid = "s-" + secrets.token_hex(8)
                self.state.sessions.add(sid)
            self.current_sid = sid
        if account_id is None:
            account_id = request.get("qvault_account")

        rule = self.state.take_fault(action)
        self.rule = rule
        if self.apply_transport_fault(rule):
            return
        reply_id = message_id + 100 if message_id != 100000 else 100101
        if rule and rule.get("fault") == "error135":
            self.send_json(self.failed(200100, 135, "Transaction limit reached"))
            return
        text = self.reply_text_fault(rule, reply_id)
        if text is not None:
            self.send_bytes(200, text, "text/html" if text.startswith(b"<") else
                            "application/json")
            return

        if message_id == 700000:
            self.send_file(request, account_id)
            return
        reply = self.handle_request(message_id, request, account_id)
        self.send_json(reply)

    def send_file(self, request, account_id):
        path = request.get("path", "")
        with self.state.lock:
            data = self.state.store.get("%s:%s" % (account_id, path))
        if data is None:
            self.send_json(self.failed(700100, "404", "No such file"))
            return
        name = path.rsplit("/", 1)[-1]
        self.send_bytes(200, data, "application/octet-stream",
                        {"Content-Disposition": 'attachment; filename="%s"' % name})


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--scenario", help="JSON file with the starting scenario")
    args = parser.parse_args()

    scenario = {}
    if args.scenario:
        with open(args.scenario, encoding="utf-8") as f:
            scenario = json.load(f)
    server = Server(("127.0.0.1", args.port), Handler)
    server.state = State(scenario)
    server.scheme = "http"
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                             do_handshake_on_connect=False)
        server.scheme = "https"
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
