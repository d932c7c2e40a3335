"""The sandbox service: TLS HTTP/1.1 front end, identity endpoints, rate
limits, fault injection, request log and the /_sandbox/ control path.

Request flow (SandboxHandler.dispatch): read the request; /_sandbox/ routes go
to the control handlers (never logged, never faulted); anything else is
logged, may be answered by an armed fault, and is routed to the identity
endpoints (/connect/token, /identity/connect/authorize, /connections) or to
the accounting API (/api.xro/2.0/, module api). API calls are checked for a
live Bearer token and a known xero-tenant-id, counted against the per-minute
and per-day budgets, and answered with the X-*Limit-Remaining headers.

Threads: one per connection (ThreadingHTTPServer); shared state is guarded by
Sandbox.lock and the store's lock.
"""
import argparse
import collections
import datetime
import fcntl
import http
import http.server
import itertools
import json
import math
import os
import re
import shutil
import signal
import socket
import ssl
import sys
import tempfile
import threading
import time
import urllib.parse
import uuid

from . import api, certs, generator, identity, store as store_mod

FAULT_NAMES = ("500", "503", "429", "429day", "close_mid_body", "slow", "malformed_xml",
               "chunked", "lowercase_headers", "expired_token")
SECRET_HEADERS = ("authorization", "proxy-authorization", "cookie")
LOG_BODY_LIMIT = 256 * 1024
LOG_ENTRIES_LIMIT = 50000
MAX_BODY = 64 * 1024 * 1024
SECRET_PARAMS = ("refresh_token", "code", "client_secret", "access_token")
# An allocation's amount: Xero's published description calls it Amount, the
# replies older XML clients were written against AppliedAmount.
ALLOCATION_AMOUNT_NAMES = ("Amount", "AppliedAmount")
ALLOCATION_ELEMENT = re.compile(rb"<Allocation>.*?</Allocation>", re.S)


class Reply:
    def __init__(self, status, body=b"", content_type=None, headers=None):
        self.status = status
        self.body = body.encode("utf-8") if isinstance(body, str) else body
        self.headers = list(headers or [])
        if content_type:
            self.headers.insert(0, ("Content-Type", content_type))


def json_reply(status, obj, headers=None):
    return Reply(status, json.dumps(obj, indent=2, ensure_ascii=False), "application/json; charset=utf-8", headers)


def mask_params(text):
    """A form or query string with secret values replaced by ***."""
    pairs = urllib.parse.parse_qsl(text, keep_blank_values=True)
    return urllib.parse.urlencode([(k, "***" if k in SECRET_PARAMS else v) for k, v in pairs], safe="*")


class Sandbox:
    """Everything the handlers share."""

    def __init__(self, args, state_dir):
        self.lock = threading.RLock()
        self.state_dir = state_dir
        self.config = {"minute_limit": args.minute_limit, "day_limit": args.day_limit,
                       "app_minute_limit": args.app_minute_limit,
                       "concurrent_limit": args.concurrent_limit,
                       "token_expiry": args.token_expiry, "idle_timeout": args.idle_timeout,
                       "allocation_amount": args.allocation_amount,
                       "xml_pagination": 1}
        self.request_log = []
        self.faults = []
        self.minute_calls = collections.deque()
        self.app_minute_calls = collections.deque()
        self.day_calls = 0
        self.in_flight = 0          # API calls admitted and not yet answered
        self.handling = 0           # non-control requests being handled (any path)
        self.counts_changed = threading.Condition(self.lock)
        self.day = datetime.date.today()
        self.port = None

    # Faults.
    def arm_fault(self, spec):
        name = str(spec.get("name", ""))
        if name not in FAULT_NAMES:
            raise ValueError("unknown fault %r; known: %s" % (name, ", ".join(FAULT_NAMES)))
        count = int(spec.get("count", 1))
        with self.lock:
            self.faults.append(dict(spec, name=name, count=count))

    def take_faults(self, path):
        """The faults that apply to this request, each consuming one count."""
        taken = []
        with self.lock:
            for f in self.faults:
                scope = f.get("scope", "api")
                applies = (path.startswith("/api.xro/") or path.startswith("/connections")
                           or scope == "all")
                if f["count"] > 0 and applies:
                    f["count"] -= 1
                    taken.append(f)
            self.faults = [f for f in self.faults if f["count"] > 0]
        return taken

    # Rate limits.
    def _prune(self, now):
        while self.minute_calls and self.minute_calls[0] <= now - 60:
            self.minute_calls.popleft()
        while self.app_minute_calls and self.app_minute_calls[0] <= now - 60:
            self.app_minute_calls.popleft()
        if datetime.date.today() != self.day:
            self.day, self.day_calls = datetime.date.today(), 0

    def admit_call(self):
        """Count an API call; returns (problem or None, retry_after)."""
        now = time.monotonic()
        with self.lock:
            self._prune(now)
            if self.in_flight >= self.config["concurrent_limit"]:
                return "concurrent", 1
            if self.day_calls >= self.config["day_limit"]:
                midnight = datetime.datetime.combine(self.day + datetime.timedelta(days=1),
                                                     datetime.time())
                return "day", max(1, int((midnight - datetime.datetime.now()).total_seconds()))
            if len(self.app_minute_calls) >= self.config["app_minute_limit"]:
                return "appminute", max(1, math.ceil(self.app_minute_calls[0] + 60 - now))
            if len(self.minute_calls) >= self.config["minute_limit"]:
                return "minute", max(1, math.ceil(self.minute_calls[0] + 60 - now))
            self.minute_calls.append(now)
            self.app_minute_calls.append(now)
            self.day_calls += 1
            self.in_flight += 1
            self.counts_changed.notify_all()
            return None, 0

    def call_done(self):
        with self.lock:
            self.in_flight -= 1
            self.counts_changed.notify_all()

    def handling_changed(self, delta):
        with self.lock:
            self.handling += delta
            self.counts_changed.notify_all()

    def wait_in_flight(self, at_least, timeout):
        """Block until at least this many API calls are in progress (or the
        timeout passes); returns the counts. Lets a concurrency test wait for
        its requests to be in progress instead of sleeping."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while self.in_flight < at_least:
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self.counts_changed.wait(left)
            return {"in_flight": self.in_flight, "handling": self.handling,
                    "reached": self.in_flight >= at_least}

    def limit_headers(self):
        with self.lock:
            self._prune(time.monotonic())
            return [("X-DayLimit-Remaining", str(max(0, self.config["day_limit"] - self.day_calls))),
                    ("X-MinLimit-Remaining",
                     str(max(0, self.config["minute_limit"] - len(self.minute_calls)))),
                    ("X-AppMinLimit-Remaining",
                     str(max(0, self.config["app_minute_limit"] - len(self.app_minute_calls))))]


class SandboxHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "nginx"
    sys_version = ""
    _connections = itertools.count(1)

    def setup(self):
        super().setup()
        # Numbers the TCP connections: requests that share one share it.
        self.connection_number = next(SandboxHandler._connections)
        sb = self.server.sandbox
        self.connection.settimeout(sb.config["idle_timeout"])
        if self.server.tls:
            self.connection.do_handshake()

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (ssl.SSLError, ConnectionError, TimeoutError, socket.timeout):
            self.close_connection = True

    def log_message(self, fmt, *args):   # quiet: the request log is the record
        pass

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = lambda self: self.dispatch()

    # Reading.
    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            parts = []
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline().strip():
                        pass
                    break
                if size + sum(map(len, parts)) > MAX_BODY:
                    raise ValueError("request body too large")
                parts.append(self.rfile.read(size))
                self.rfile.readline()
            return b"".join(parts)
        length = int(self.headers.get("Content-Length") or 0)
        if length > MAX_BODY:
            raise ValueError("request body too large")
        return self.rfile.read(length) if length > 0 else b""

    # Writing, with the wire-level faults.
    def send(self, reply, faults=()):
        names = {f["name"] for f in faults}
        body = reply.body
        if "malformed_xml" in names and reply.status == 200:
            body = body[: len(body) // 2] + b"<Unclosed attr='>&&</Response"
        headers = [("Date", self.date_time_string())] + list(reply.headers)
        if self.command != "HEAD" and "chunked" in names:
            headers.append(("Transfer-Encoding", "chunked"))
        else:
            headers.append(("Content-Length", str(len(body))))
        if self.close_connection:
            headers.append(("Connection", "close"))
        if "lowercase_headers" in names:
            headers = [(k.lower(), v) for k, v in headers]
        phrase = http.HTTPStatus(reply.status).phrase if reply.status in http.HTTPStatus._value2member_map_ else ""
        head = "HTTP/1.1 %d %s\r\n" % (reply.status, phrase)
        head += "".join("%s: %s\r\n" % kv for kv in headers) + "\r\n"
        out = self.wfile
        out.write(head.encode("latin-1"))
        if self.command == "HEAD":
            out.flush()
            return
        if "close_mid_body" in names:
            out.write(body[: max(1, len(body) // 2)])
            out.flush()
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        if "chunked" in names:
            step = max(1, len(body) // 3 + 1)
            for i in range(0, len(body), step):
                chunk = body[i:i + step]
                out.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            out.write(b"0\r\n\r\n")
        else:
            out.write(body)
        out.flush()

    def dispatch(self):
        sb = self.server.sandbox
        url = urllib.parse.urlsplit(self.path)
        path, query = url.path, url.query
        try:
            body = self.read_body()
        except ValueError:
            self.close_connection = True
            self.send(Reply(413, "Request body too large or malformed", "text/html; charset=utf-8"))
            return
        except OSError:
            self.close_connection = True
            return
        if path.startswith("/_sandbox/"):
            try:
                reply = control(self.server.app, self.command, path, query, body)
            except Exception as e:   # a bad control request must not kill the sandbox
                reply = json_reply(400, {"error": str(e)})
            self.send(reply)
            return
        if not self.server.tls:
            self.send(json_reply(404, {"error": "only /_sandbox/ is served on this port"}))
            return
        entry = {"method": self.command, "path": urllib.parse.unquote(path), "raw_path": path,
                 "query": query,
                 "params": dict(urllib.parse.parse_qsl(query, keep_blank_values=True)),
                 "headers": {k: ("***" if k.lower() in SECRET_HEADERS and k.lower() != "authorization"
                                 else self.mask_auth(v) if k.lower() in SECRET_HEADERS else v)
                             for k, v in self.headers.items()},
                 "body": mask_params(body.decode("utf-8", "replace"))
                 if path == "/connect/token" else body[:LOG_BODY_LIMIT].decode("utf-8", "replace"),
                 "status": None, "time": time.time(), "connection": self.connection_number}
        with sb.lock:
            sb.request_log.append(entry)
            if len(sb.request_log) > LOG_ENTRIES_LIMIT:     # long benchmark runs
                del sb.request_log[: len(sb.request_log) - LOG_ENTRIES_LIMIT]
        sb.handling_changed(+1)
        try:
            self.answer(sb, entry, path, query, body)
        finally:
            sb.handling_changed(-1)

    def answer(self, sb, entry, path, query, body):
        faults = sb.take_faults(path)
        reply = None
        for f in faults:
            reply = fault_reply(self.server.app, f)
            if reply:
                break
        # A slow reply is slow while the call is in progress (it counts
        # against the concurrent-call limit).
        delay = sum(float(f.get("seconds", 2)) for f in faults if f["name"] == "slow")
        if reply is None:
            try:
                reply = route(self.server.app, self.command, path, query, self.headers, body, delay)
            except Exception as e:
                import traceback
                traceback.print_exc(file=sys.stderr)
                reply = Reply(500, "An error occurred in Xero. %s" % type(e).__name__,
                              "text/html; charset=utf-8")
        if path.startswith("/api.xro/"):
            reply.headers.extend(sb.limit_headers())
        reply.headers.append(("Xero-Correlation-Id", str(uuid.uuid4())))
        entry["status"] = reply.status
        self.send(reply, faults)

    @staticmethod
    def mask_auth(value):
        scheme, _, _ = value.partition(" ")
        return scheme + " ***"


def fault_reply(app, f):
    name = f["name"]
    if name == "500":
        return Reply(500, "An error occurred in Xero. Check the API Status page "
                          "http://status.developer.xero.com for current service status.",
                     "text/html; charset=utf-8")
    if name == "503":
        headers = []
        if f.get("rate_limit_problem"):
            headers.append(("X-Rate-Limit-Problem", str(f["rate_limit_problem"])))
        return Reply(503, "The Xero API is temporarily unavailable.", "text/html; charset=utf-8",
                     headers)
    if name in ("429", "429day"):
        problem = "minute" if name == "429" else "day"
        retry = str(f.get("retry_after", 1 if problem == "minute" else 3600))
        return Reply(429, "oauth_problem=rate%20limit%20exceeded&oauth_problem_advice="
                          "please%20wait%20before%20retrying%20the%20xero%20api",
                     "text/html; charset=utf-8",
                     [("Retry-After", retry), ("X-Rate-Limit-Problem", problem)])
    if name == "expired_token":
        return expired_reply(time.time() - 1)
    return None


def unauthorized_reply(detail="AuthenticationUnsuccessful"):
    return json_reply(401, {"Type": None, "Title": "Unauthorized", "Status": 401,
                            "Detail": detail, "Instance": str(uuid.uuid4()), "Extensions": {}},
                      [("WWW-Authenticate", 'Bearer error="invalid_token"')])


def expired_reply(expiry):
    when = datetime.datetime.fromtimestamp(expiry, datetime.timezone.utc)
    return unauthorized_reply("TokenExpired: token expired at "
                              + when.strftime("%m/%d/%Y %H:%M:%S"))


def forbidden_reply():
    return json_reply(403, {"type": None, "title": "Forbidden", "status": 403,
                            "detail": "AuthenticationUnsuccessful",
                            "instance": str(uuid.uuid4()), "extensions": {}})


def bearer_check(app, headers):
    """None when the Bearer token is live, else the 401 reply."""
    auth = headers.get("Authorization", "")
    if not auth.lower().startswith("bearer "):
        return unauthorized_reply()
    state, expiry = app.identity.check_access(auth[7:].strip())
    if state == "expired":
        return expired_reply(expiry)
    if state != "ok":
        return unauthorized_reply()
    return None


def route(app, method, path, query, headers, body, delay=0.0):
    if path == "/connect/token":
        return token_endpoint(app, method, query, headers, body)
    if path == "/connect/revocation":
        return revocation_endpoint(app, method, headers, body)
    if path == "/identity/connect/authorize":
        return authorize_endpoint(app, method, query)
    if path == "/identity/user/login":
        return Reply(200, "<html><body><h1>Xero Sandbox sign-in</h1><p>Approve with POST "
                          "/_sandbox/browser.</p></body></html>", "text/html; charset=utf-8")
    if delay and not path.startswith("/api.xro/"):
        time.sleep(delay)
    if path in ("/connections", "/connections/"):
        if method != "GET":
            return Reply(405, "", "text/html")
        denied = bearer_check(app, headers)
        if denied:
            return denied
        return json_reply(200, app.connections())
    if path.startswith("/api.xro/2.0/"):
        denied = bearer_check(app, headers)
        if denied:
            return denied
        tenant = (headers.get("xero-tenant-id") or "").strip().lower()
        if tenant not in app.api_tenants:
            return forbidden_reply()
        problem, retry = app.sandbox.admit_call()
        if problem:
            return Reply(429, "", None, [("Retry-After", str(retry)),
                                         ("X-Rate-Limit-Problem", problem)])
        try:
            if delay:
                time.sleep(delay)
            key = (headers.get("Idempotency-Key") or "").strip()
            if key and method in ("PUT", "POST"):
                reply = app.idempotency.run(
                    tenant, key,
                    lambda: api.handle(app, tenant, method, path[len("/api.xro/2.0/"):], query,
                                       headers, body))
            else:
                reply = api.handle(app, tenant, method, path[len("/api.xro/2.0/"):], query,
                                   headers, body)
        finally:
            app.sandbox.call_done()
        if app.sandbox.config["allocation_amount"] != "Amount" and reply.body.startswith(b"<"):
            reply.body = rename_allocation_amount(reply.body, app.sandbox.config["allocation_amount"])
        if "application/json" in (headers.get("Accept") or "").lower() and reply.body.startswith(b"<"):
            from .xmlio import xml_to_json
            reply.body = xml_to_json(reply.body, getattr(reply, "extra_json", None)).encode("utf-8")
            reply.headers = [(k, "application/json; charset=utf-8") if k == "Content-Type" else (k, v)
                             for k, v in reply.headers]
        return reply
    return Reply(404, "The resource you're looking for cannot be found",
                 "text/html; charset=utf-8")


FORM_TYPE = "application/x-www-form-urlencoded"


def rename_allocation_amount(body, name):
    """The Amount element of every Allocation of an XML reply under another name."""
    tag = name.encode()

    def rename(m):
        return (m.group(0).replace(b"<Amount>", b"<" + tag + b">")
                .replace(b"</Amount>", b"</" + tag + b">").replace(b"<Amount />", b"<" + tag + b" />"))
    return ALLOCATION_ELEMENT.sub(rename, body)


def token_endpoint(app, method, query, headers, body):
    """The OAuth 2 token endpoint, as strict as Xero's identity server: a POST
    whose parameters travel only in an application/x-www-form-urlencoded
    body. Anything else (another method, another content type, parameters in
    the query string alone) is 400 {"error": "invalid_request"} before the
    client is even authenticated. The query string is never read."""
    ctype = (headers.get("Content-Type") or "").split(";")[0].strip().lower()
    if method != "POST" or ctype != FORM_TYPE:
        return json_reply(400, {"error": "invalid_request"})
    params = dict(urllib.parse.parse_qsl(body.decode("utf-8", "replace"), keep_blank_values=True))
    if not app.identity.check_client(headers.get("Authorization")):
        return json_reply(400, {"error": "invalid_client"})
    grant = params.get("grant_type")
    if grant == "refresh_token":
        if not params.get("refresh_token"):
            return json_reply(400, {"error": "invalid_request"})
        ok = app.identity.exchange_refresh_token(params.get("refresh_token"))
    elif grant == "authorization_code":
        ok = app.identity.exchange_code(params.get("code"), params.get("redirect_uri"))
    else:
        return json_reply(400, {"error": "unsupported_grant_type"})
    if not ok:
        return json_reply(400, {"error": "invalid_grant"})
    app.identity.token_expiry = int(app.sandbox.config["token_expiry"])
    return json_reply(200, app.identity.token_reply(),
                      [("Cache-Control", "no-store, no-cache, max-age=0"), ("Pragma", "no-cache")])


def revocation_endpoint(app, method, headers, body):
    """Revoke a refresh token (RFC 7009): 200 whether or not it was valid."""
    if method != "POST":
        return Reply(405, "", "text/html")
    if not app.identity.check_client(headers.get("Authorization")):
        return json_reply(400, {"error": "invalid_client"})
    params = dict(urllib.parse.parse_qsl(body.decode("utf-8", "replace")))
    app.identity.exchange_refresh_token(params.get("token"))
    return Reply(200, b"")


def authorize_endpoint(app, method, query):
    params = dict(urllib.parse.parse_qsl(query))
    problem = authorize_problem(app, params)
    if problem:
        return Reply(400, "<html><body><h1>Error: %s</h1></body></html>" % problem,
                     "text/html; charset=utf-8")
    login = "https://127.0.0.1:%d/identity/user/login?ReturnUrl=%s" % (
        app.port, urllib.parse.quote("/identity/connect/authorize/callback?" + query, safe=""))
    return Reply(302, "", None, [("Location", login)])


def authorize_problem(app, params):
    if params.get("client_id") != app.identity.client_id:
        return "unauthorized_client"
    if params.get("response_type") != "code":
        return "unsupported_response_type"
    if not params.get("redirect_uri"):
        return "invalid_request"
    return None


def play_browser(app, authorize_url):
    """Approve the sign-in and GET the redirect_uri with code and state, as a
    browser would. The redirect must be a plain-http loopback address."""
    url = urllib.parse.urlsplit(authorize_url)
    params = dict(urllib.parse.parse_qsl(url.query))
    if url.path.rstrip("/").endswith("/identity/user/login") and "ReturnUrl" in params:
        # The sign-in page the authorize endpoint redirected to: the original
        # request travels in its ReturnUrl.
        params = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(params["ReturnUrl"]).query))
    problem = authorize_problem(app, params)
    if problem:
        return json_reply(400, {"error": problem})
    redirect = params["redirect_uri"]
    target = urllib.parse.urlsplit(redirect)
    if target.scheme != "http" or target.hostname not in ("127.0.0.1", "localhost", "::1"):
        return json_reply(400, {"error": "redirect_uri must be an http loopback address"})
    code = app.identity.new_code(redirect)
    extra = {"code": code, "scope": params.get("scope", identity.SCOPE)}
    if "state" in params:
        extra["state"] = params["state"]
    extra["session_state"] = uuid.uuid4().hex
    q = (target.query + "&" if target.query else "") + urllib.parse.urlencode(extra)
    req_path = (target.path or "/") + "?" + q
    host = target.hostname
    port = target.port or 80
    raw = b""
    # The program may print the address a moment before its listener is up.
    deadline = time.monotonic() + 10
    while True:
        try:
            probe = socket.create_connection((host, port), timeout=10)
            break
        except ConnectionRefusedError as e:
            if time.monotonic() > deadline:
                return json_reply(200, {"status": 0, "body": "", "error": str(e)})
            time.sleep(0.05)
        except OSError as e:
            return json_reply(200, {"status": 0, "body": "", "error": str(e)})
    try:
        with probe as s:
            s.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUser-Agent: Mozilla/5.0 (Xero Sandbox "
                       "browser)\r\nAccept: text/html\r\nConnection: close\r\n\r\n"
                       % (req_path, host, port)).encode())
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                raw += chunk
    except OSError as e:
        return json_reply(200, {"status": 0, "body": "", "error": str(e)})
    head, _, rest = raw.replace(b"\r\n", b"\n").partition(b"\n\n")
    first = head.split(b"\n", 1)[0].split()
    status = int(first[1]) if len(first) > 1 and first[1].isdigit() else 0
    return json_reply(200, {"status": status, "body": rest.decode("utf-8", "replace")})


def control(app, method, path, query, body):
    sb = app.sandbox
    data = json.loads(body.decode("utf-8")) if body.strip() else {}
    route_ = path[len("/_sandbox/"):].strip("/")
    if route_ == "requests":
        if method == "GET":
            with sb.lock:
                return json_reply(200, [{k: v for k, v in e.items() if k != "time"}
                                        for e in sb.request_log])
        if method == "DELETE":
            with sb.lock:
                sb.request_log.clear()
            return json_reply(200, {"ok": True})
    elif route_ == "faults":
        if method == "POST":
            sb.arm_fault(data)
            return json_reply(200, {"ok": True})
        if method == "DELETE":
            with sb.lock:
                sb.faults.clear()
            return json_reply(200, {"ok": True})
        if method == "GET":
            with sb.lock:
                return json_reply(200, list(sb.faults))
    elif route_ == "tokens" and method == "POST":
        return json_reply(200, {"refresh_token": app.identity.mint_refresh_token()})
    elif route_ == "browser" and method == "POST":
        return play_browser(app, data.get("authorize_url", ""))
    elif route_ == "config":
        if method == "POST":
            with sb.lock:
                for k, v in data.items():
                    if k == "expire_tokens":
                        if v:
                            app.identity.expire_all()
                        continue
                    if k not in sb.config:
                        raise ValueError("unknown setting %r" % k)
                    if k == "allocation_amount":
                        if v not in ALLOCATION_AMOUNT_NAMES:
                            raise ValueError("allocation_amount is one of %s"
                                             % ", ".join(ALLOCATION_AMOUNT_NAMES))
                        sb.config[k] = v
                        continue
                    sb.config[k] = float(v) if k == "idle_timeout" else int(v)
                    if k == "minute_limit":
                        sb.minute_calls.clear()
                    if k == "day_limit":
                        sb.day_calls = 0
                    if k == "token_expiry":
                        app.identity.token_expiry = int(v)
        with sb.lock:
            return json_reply(200, dict(sb.config))
    elif route_ == "info" and method == "GET":
        return json_reply(200, app.info())
    elif route_ == "inflight" and method == "GET":
        # {"in_flight": API calls in progress, "handling": requests of any kind
        # being handled}; with at_least=N it first waits (up to timeout
        # seconds, default 30) until N API calls are in progress.
        q = dict(urllib.parse.parse_qsl(query))
        if "at_least" in q:
            return json_reply(200, sb.wait_in_flight(int(q["at_least"]),
                                                     float(q.get("timeout", 30))))
        with sb.lock:
            return json_reply(200, {"in_flight": sb.in_flight, "handling": sb.handling})
    return json_reply(404, {"error": "no such control route"})


class TLSServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, addr, app, ssl_context):
        self.app = app
        self.sandbox = app.sandbox
        self.tls = ssl_context is not None
        self.ssl_context = ssl_context
        super().__init__(addr, SandboxHandler)

    def get_request(self):
        sock, addr = super().get_request()
        if self.ssl_context:
            sock = self.ssl_context.wrap_socket(sock, server_side=True,
                                                do_handshake_on_connect=False)
        return sock, addr

    def handle_error(self, request, client_address):
        exc = sys.exc_info()[1]
        if not isinstance(exc, (OSError, ssl.SSLError)):
            super().handle_error(request, client_address)


class IdempotentWrites:
    """Xero's Idempotency-Key on PUT and POST: the first request with a key
    runs and its reply is kept; a later request with the same key (per
    organisation) gets that reply again and changes nothing, so a client may
    resend a write whose reply it never saw. A reply of 500 or above is not
    kept (the write did not happen; the resend runs). Requests with one key
    run one at a time."""

    def __init__(self):
        self.lock = threading.Lock()
        self.replies = {}   # (tenant, key) -> (status, body, headers)

    def run(self, tenant, key, handle):
        with self.lock:
            kept = self.replies.get((tenant, key))
            if kept is not None:
                status, body, headers = kept
                return Reply(status, body, None, list(headers))
            reply = handle()
            if reply.status < 500:
                self.replies[(tenant, key)] = (reply.status, reply.body, list(reply.headers))
            return reply


class App:
    """The running sandbox: store, identity, tenants and the servers."""

    def __init__(self, args):
        self.idempotency = IdempotentWrites()
        self.state_dir = os.path.abspath(args.state_dir)
        # The directory holds the client secret and the CA key: owner only.
        os.makedirs(self.state_dir, mode=0o700, exist_ok=True)
        self.sandbox = Sandbox(args, self.state_dir)
        with open(os.path.join(self.state_dir, ".lock"), "w") as lockf:
            fcntl.flock(lockf, fcntl.LOCK_EX)
            self.ca_file, cert, key = certs.ensure_certificates(self.state_dir)
            wanted = generator.dataset_key(args.size, args.seed)
            template = store_mod.template_path(wanted)
            db_path = os.path.join(self.state_dir, store_mod.DB_NAME)
            if template and not os.path.exists(db_path) and os.path.exists(template):
                store_mod.copy_database(template, db_path)
            self.store = store_mod.open_store(self.state_dir)
            if self.store.get_meta("dataset") != wanted or self.store.is_empty():
                self.store.db.execute("DELETE FROM records")
                self.store.db.execute("DELETE FROM history")
                data, tenants = generator.generate(args.seed, args.size)
                self.store.bulk_insert(data)
                self.store.set_meta("tenants", json.dumps(tenants))
                self.store.set_meta("dataset", wanted)
                if template and not self.store.get_meta("client_id"):
                    self.store.save_template(template)
            else:
                self.store.load()
            if not self.store.get_meta("client_id"):
                import secrets
                self.store.set_meta("client_id", secrets.token_hex(16).upper())
                self.store.set_meta("client_secret", secrets.token_urlsafe(36))
        self.tenants = json.loads(self.store.get_meta("tenants"))
        self.api_tenants = {t["tenantId"]: t for t in self.tenants
                            if t["tenantType"] == "ORGANISATION"}
        self.identity = identity.Identity(self.store, self.store.get_meta("client_id"),
                                          self.store.get_meta("client_secret"), args.token_expiry)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = ssl.TLSVersion.TLSv1_2
        ctx.load_cert_chain(cert, key)
        self.server = TLSServer(("127.0.0.1", args.port), self, ctx)
        self.port = self.server.server_address[1]
        self.control_server = TLSServer(("127.0.0.1", args.control_port), self, None)
        self.control_port = self.control_server.server_address[1]

    def connections(self):
        return [{"id": t["id"], "authEventId": t["authEventId"], "tenantId": t["tenantId"],
                 "tenantType": t["tenantType"], "tenantName": t["tenantName"],
                 "createdDateUtc": t["createdDateUtc"], "updatedDateUtc": t["updatedDateUtc"]}
                for t in self.tenants]

    def primary_tenant(self):
        return next(t for t in self.tenants if t["tenantType"] == "ORGANISATION")

    def info(self):
        t = self.primary_tenant()
        return {"port": self.port, "control_port": self.control_port, "ca_file": self.ca_file,
                "client_id": self.identity.client_id, "client_secret": self.identity.client_secret,
                "tenant_id": t["tenantId"], "tenant_name": t["tenantName"],
                "state_dir": self.state_dir}

    def serve(self):
        for srv in (self.server, self.control_server):
            threading.Thread(target=srv.serve_forever, kwargs={"poll_interval": 0.2},
                             daemon=True).start()

    def shutdown(self):
        for srv in (self.server, self.control_server):
            srv.shutdown()
        self.close()

    def close(self):
        """Releases the sockets and the store of a sandbox that is not serving."""
        for srv in (self.server, self.control_server):
            srv.server_close()
        self.store.close()


def parse_args(argv):
    p = argparse.ArgumentParser(
        prog="sandbox/run", description="Local Xero API sandbox; prints one JSON line when ready.",
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="example: sandbox/run --minute-limit 1000   "
               "(no --state-dir: a temporary one, removed on exit)")
    p.add_argument("--port", type=int, default=0, help="TLS port (0: any free port)")
    p.add_argument("--control-port", type=int, default=0, help="plain-HTTP control port")
    p.add_argument("--state-dir", help="directory for certificates and data, kept between runs "
                   "(default: a temporary directory removed on exit)")
    p.add_argument("--size", choices=("small", "large"), default="small")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--token-expiry", type=int, default=1800, help="access token life, seconds")
    p.add_argument("--minute-limit", type=int, default=60)
    p.add_argument("--day-limit", type=int, default=5000)
    p.add_argument("--app-minute-limit", type=int, default=10000)
    p.add_argument("--concurrent-limit", type=int, default=5, help="API calls in progress at once")
    p.add_argument("--idle-timeout", type=float, default=60.0,
                   help="seconds an idle kept-alive connection stays open")
    p.add_argument("--allocation-amount", choices=ALLOCATION_AMOUNT_NAMES, default="Amount",
                   help="element name of an allocation's amount in replies (default: Amount)")
    p.add_argument("--fault", action="append", default=[], metavar="NAME[:COUNT]",
                   help="arm a fault at start (repeatable)")
    p.add_argument("--stay", action="store_true",
                   help="keep running when the starting process exits (default: stop)")
    p.add_argument("--prepare", action="store_true",
                   help="generate the data set (and its shared cached copy) and exit "
                        "without serving")
    return p.parse_args(argv)


def main(argv=None):
    parent = os.getppid()
    args = parse_args(sys.argv[1:] if argv is None else argv)
    temporary = None
    if args.state_dir is None:
        temporary = args.state_dir = tempfile.mkdtemp(prefix="cv-sandbox-")
    try:
        return serve(args, parent)
    finally:
        if temporary:
            shutil.rmtree(temporary, ignore_errors=True)


def serve(args, parent):
    try:
        app = App(args)
    except OSError as e:
        print("sandbox: %s" % e, file=sys.stderr)
        return 1
    if args.prepare:
        app.close()
        return 0
    app.sandbox.port = app.port
    for spec in args.fault:
        name, _, count = spec.partition(":")
        try:
            app.sandbox.arm_fault({"name": name, "count": int(count or 1)})
        except ValueError as e:
            print("sandbox: %s" % e, file=sys.stderr)
            return 2
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *a: stop.set())
    signal.signal(signal.SIGINT, lambda *a: stop.set())
    app.serve()
    info = app.info()
    line = {k: info[k] for k in ("port", "control_port", "ca_file", "client_id", "client_secret")}
    line["refresh_token"] = app.identity.mint_refresh_token()
    line["tenant_id"], line["tenant_name"] = info["tenant_id"], info["tenant_name"]
    line["state_dir"] = info["state_dir"]
    sys.stdout.buffer.write((json.dumps(line, ensure_ascii=False) + "\n").encode("utf-8"))
    sys.stdout.flush()
    while not stop.wait(0.5):
        # A test that dies without stopping its sandbox must not leave it behind.
        if not args.stay and os.getppid() != parent:
            break
    app.shutdown()
    return 0
