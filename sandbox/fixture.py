"""Test fixture: start the sandbox on free ports for one test and stop it after.

    import sys, os
    sys.path.insert(0, os.path.join(os.environ["CV_SOURCE_DIR"], "sandbox"))
    from fixture import Sandbox

    with Sandbox() as sb:
        token = sb.access_token()          # a live access token (uses a fresh refresh token)
        status, headers, body = sb.api("GET", "Invoices?page=1")
        sb.requests()                      # the request log
        sb.fault("503", count=2)
        sb.wait_in_flight(2)               # until two API calls are in progress

Keyword arguments of Sandbox(): size, seed, token_expiry, minute_limit,
faults (list of "NAME[:COUNT]"), state_dir (default: a fresh temporary
directory, removed afterwards), extra_args.
"""
import base64
import http.client
import json
import os
import select
import shutil
import ssl
import subprocess
import tempfile
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = os.environ.get("PYTHON") or "/usr/bin/python3"


class SandboxError(RuntimeError):
    pass


class Sandbox:
    def __init__(self, size="small", seed=None, token_expiry=None, minute_limit=None,
                 faults=(), state_dir=None, extra_args=()):
        self._own_dir = state_dir is None
        self.state_dir = state_dir
        self.args = ["--size", size]
        if seed is not None:
            self.args += ["--seed", str(seed)]
        if token_expiry is not None:
            self.args += ["--token-expiry", str(token_expiry)]
        if minute_limit is not None:
            self.args += ["--minute-limit", str(minute_limit)]
        for f in faults:
            self.args += ["--fault", f]
        self.args += list(extra_args)
        self.proc = None
        self._ssl = None
        self._token = None

    # Life cycle.
    def start(self):
        if self._own_dir:
            self.state_dir = tempfile.mkdtemp(prefix="cv-sandbox-")
        cmd = [PYTHON, os.path.join(HERE, "run"), "--port", "0", "--state-dir", self.state_dir]
        # Tests that load the sanitized driver into Python preload the
        # sanitizer runtime; the sandbox must not inherit it.
        env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
        self.proc = subprocess.Popen(cmd + self.args, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                     env=env)
        ready, _, _ = select.select([self.proc.stdout], [], [], 120)
        line = self.proc.stdout.readline() if ready else b""
        if not line:
            if self.proc.poll() is None:
                self.proc.kill()
            self.proc.wait()
            status = self.proc.returncode
            self.stop()
            raise SandboxError("sandbox exited with status %s before it was ready" % status)
        info = json.loads(line.decode("utf-8"))
        self.info = info
        for key in ("port", "control_port", "ca_file", "client_id", "client_secret",
                    "refresh_token", "tenant_id", "tenant_name"):
            setattr(self, key, info[key])
        self.base_url = "https://127.0.0.1:%d" % self.port
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.proc:
            self.proc.stdout.close()
        self.proc = None
        if self._own_dir and self.state_dir:
            shutil.rmtree(self.state_dir, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # Control path (plain HTTP on control_port).
    def control(self, method, path, body=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.control_port, timeout=120)
        try:
            data = json.dumps(body).encode() if body is not None else None
            conn.request(method, "/_sandbox/" + path.lstrip("/"), body=data,
                         headers={"Content-Type": "application/json"} if data else {})
            resp = conn.getresponse()
            text = resp.read().decode("utf-8")
            if resp.status != 200:
                raise SandboxError("control %s %s: %d %s" % (method, path, resp.status, text))
            return json.loads(text) if text else None
        finally:
            conn.close()

    def requests(self):
        return self.control("GET", "requests")

    def reset_requests(self):
        self.control("DELETE", "requests")

    def fault(self, name, count=1, **kw):
        self.control("POST", "faults", dict(kw, name=name, count=count))

    def clear_faults(self):
        self.control("DELETE", "faults")

    def new_refresh_token(self):
        return self.control("POST", "tokens")["refresh_token"]

    def browser(self, url):
        return self.control("POST", "browser", {"authorize_url": url})

    def config(self, **kw):
        return self.control("POST", "config", kw)

    def in_flight(self):
        """API calls in progress now."""
        return self.control("GET", "inflight")["in_flight"]

    def wait_in_flight(self, at_least, timeout=30):
        """Wait (in the sandbox, no polling) until at least this many API calls
        are in progress; True when reached within the timeout."""
        return self.control("GET", "inflight?at_least=%d&timeout=%g" % (at_least, timeout))["reached"]

    # Client helpers for tests of the sandbox itself.
    def ssl_context(self):
        if self._ssl is None:
            self._ssl = ssl.create_default_context(cafile=self.ca_file)
        return self._ssl

    def connection(self):
        return http.client.HTTPSConnection("127.0.0.1", self.port, context=self.ssl_context(),
                                           timeout=30)

    def request(self, method, path, body=None, headers=None, conn=None):
        """(status, headers dict with lower-case names, body bytes)."""
        own = conn is None
        conn = conn or self.connection()
        try:
            if isinstance(body, str):
                body = body.encode("utf-8")
            conn.request(method, path, body=body, headers=headers or {})
            resp = conn.getresponse()
            data = resp.read()
            return resp.status, {k.lower(): v for k, v in resp.getheaders()}, data
        finally:
            if own:
                conn.close()

    def token(self, refresh_token=None, grant="refresh_token", **extra):
        basic = base64.b64encode(("%s:%s" % (self.client_id, self.client_secret)).encode()).decode()
        form = {"grant_type": grant}
        if grant == "refresh_token":
            form["refresh_token"] = refresh_token or self.new_refresh_token()
        form.update(extra)
        status, _, body = self.request("POST", "/connect/token", urllib.parse.urlencode(form),
                                       {"Authorization": "Basic " + basic,
                                        "Content-Type": "application/x-www-form-urlencoded"})
        return status, json.loads(body.decode("utf-8"))

    def access_token(self):
        status, reply = self.token()
        if status != 200:
            raise SandboxError("token exchange failed: %s" % reply)
        return reply["access_token"]

    def api(self, method, path, body=None, headers=None, token=None, tenant=None, conn=None):
        if token is None and self._token is None:
            self._token = self.access_token()
        tok = token or self._token
        h = {"Authorization": "Bearer " + tok, "xero-tenant-id": tenant or self.tenant_id,
             "Accept": "application/xml"}
        if body is not None:
            h["Content-Type"] = "application/xml; charset=utf-8"
        h.update(headers or {})
        return self.request(method, "/api.xro/2.0/" + path.lstrip("/"), body, h, conn)
