"""Start/stop, identity endpoints, control path and request log."""
import base64
import http.server
import json
import os
import signal
import subprocess
import sys
import threading
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from fixture import Sandbox, PYTHON, HERE  # noqa: E402


class StartStop(unittest.TestCase):
    def test_ready_line_and_sigterm(self):
        with Sandbox() as sb:
            info = sb.info
            for key in ("port", "control_port", "ca_file", "client_id", "client_secret",
                        "refresh_token", "tenant_id", "tenant_name"):
                self.assertIn(key, info)
            self.assertTrue(os.path.isabs(info["ca_file"]))
            self.assertTrue(os.path.exists(info["ca_file"]))
            self.assertEqual(sb.base_url, "https://127.0.0.1:%d" % sb.port)
            proc = sb.proc
            proc.send_signal(signal.SIGTERM)
            self.assertEqual(proc.wait(timeout=10), 0)

    def test_restart_keeps_state_and_certificates(self):
        import tempfile
        import shutil
        d = tempfile.mkdtemp()
        try:
            with Sandbox(state_dir=d) as a:
                with open(a.ca_file) as f:
                    ca1 = f.read()
                client1 = a.client_id
                tenant1 = a.tenant_id
            with Sandbox(state_dir=d) as b:
                with open(b.ca_file) as f:
                    self.assertEqual(f.read(), ca1)
                self.assertEqual(b.client_id, client1)
                self.assertEqual(b.tenant_id, tenant1)
                status, _, _ = b.api("GET", "Organisation")
                self.assertEqual(status, 200)
        finally:
            shutil.rmtree(d)

    def test_stops_when_its_parent_dies(self):
        import tempfile
        import shutil
        import time
        d = tempfile.mkdtemp()
        try:
            # A middle process starts the sandbox, waits until it is ready, then exits.
            code = ("import subprocess, sys; p = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE); "
                    "p.stdout.readline(); print(p.pid)")
            out = subprocess.run([PYTHON, "-c", code, PYTHON, os.path.join(HERE, "run"), "--port", "0",
                                  "--state-dir", d], capture_output=True, text=True, timeout=30).stdout
            pid = int(out.split()[-1])
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline:
                try:
                    with open("/proc/%d/stat" % pid) as f:
                        if f.read().split(") ")[1].startswith("Z"):
                            break
                except FileNotFoundError:
                    break
                time.sleep(0.1)
            else:
                os.kill(pid, signal.SIGKILL)
                self.fail("sandbox outlived its parent")
        finally:
            shutil.rmtree(d)

    def test_bare_run_uses_a_temporary_state_dir_and_removes_it(self):
        proc = subprocess.Popen([PYTHON, os.path.join(HERE, "run")], stdout=subprocess.PIPE,
                                stdin=subprocess.DEVNULL)
        try:
            info = json.loads(proc.stdout.readline().decode("utf-8"))
            state_dir = info["state_dir"]
            self.assertTrue(os.path.isfile(os.path.join(state_dir, "xero.sqlite")))
            self.assertEqual(os.path.dirname(info["ca_file"]), state_dir)
        finally:
            proc.send_signal(signal.SIGTERM)
            self.assertEqual(proc.wait(timeout=30), 0)
            proc.stdout.close()
        self.assertFalse(os.path.exists(state_dir))

    def test_help_shows_an_example(self):
        out = subprocess.run([PYTHON, os.path.join(HERE, "run"), "--help"], capture_output=True,
                             text=True, timeout=30).stdout
        examples = [line for line in out.splitlines() if line.startswith("example: sandbox/run")]
        self.assertEqual(len(examples), 1, out)

    def test_bad_arguments_exit_nonzero(self):
        r = subprocess.run([PYTHON, os.path.join(HERE, "run"), "--state-dir", "/nonexistent/x/y",
                            "--fault", "nope"], capture_output=True)
        self.assertNotEqual(r.returncode, 0)


class Identity(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sb = Sandbox().start()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()

    def test_refresh_rotates_and_old_token_is_rejected(self):
        sb = self.sb
        status, first = sb.token(sb.new_refresh_token())
        self.assertEqual(status, 200)
        self.assertEqual(first["token_type"], "Bearer")
        self.assertEqual(first["expires_in"], 1800)
        self.assertEqual(first["access_token"].count("."), 2)   # JWT-shaped
        status, second = sb.token(first["refresh_token"])
        self.assertEqual(status, 200)
        self.assertNotEqual(second["refresh_token"], first["refresh_token"])
        status, again = sb.token(first["refresh_token"])
        self.assertEqual((status, again), (400, {"error": "invalid_grant"}))
        # A revoked refresh token is refused too.
        import base64
        basic = base64.b64encode(("%s:%s" % (sb.client_id, sb.client_secret)).encode()).decode()
        status, _, _ = sb.request("POST", "/connect/revocation",
                                  urllib.parse.urlencode({"token": second["refresh_token"]}),
                                  {"Authorization": "Basic " + basic,
                                   "Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(status, 200)
        self.assertEqual(sb.token(second["refresh_token"])[0], 400)
        # Both access tokens stay valid until they expire.
        for tok in (first["access_token"], second["access_token"]):
            self.assertEqual(sb.api("GET", "Currencies", token=tok)[0], 200)

    def test_client_authentication_and_grants(self):
        sb = self.sb
        form = urllib.parse.urlencode({"grant_type": "refresh_token",
                                       "refresh_token": sb.new_refresh_token()})
        cases = [
            ({}, 400, "invalid_client"),
            ({"Authorization": "Basic bm9ib2R5Om5vdGhpbmc="}, 400, "invalid_client"),
        ]
        for headers, want_status, want_error in cases:
            h = dict(headers, **{"Content-Type": "application/x-www-form-urlencoded"})
            status, _, body = sb.request("POST", "/connect/token", form, h)
            self.assertEqual(status, want_status)
            self.assertEqual(json.loads(body)["error"], want_error)
        status, reply = sb.token(grant="client_credentials")
        self.assertEqual((status, reply["error"]), (400, "unsupported_grant_type"))
        status, reply = sb.token("not-a-token")
        self.assertEqual((status, reply["error"]), (400, "invalid_grant"))

    def test_token_parameters_only_from_a_form_body(self):
        """Xero's identity server reads grant parameters only from an
        application/x-www-form-urlencoded POST body; the query string never."""
        sb = self.sb
        basic = base64.b64encode(("%s:%s" % (sb.client_id, sb.client_secret)).encode()).decode()
        form_type = "application/x-www-form-urlencoded"
        refresh = sb.new_refresh_token()
        form = urllib.parse.urlencode({"grant_type": "refresh_token", "refresh_token": refresh})
        as_json = json.dumps({"grant_type": "refresh_token", "refresh_token": refresh})
        # (method, query, content type, body, status, error)
        cases = [
            ("GET", form, None, "", 400, "invalid_request"),
            ("GET", form, form_type, "", 400, "invalid_request"),
            ("PUT", "", form_type, form, 400, "invalid_request"),
            ("POST", form, None, "", 400, "invalid_request"),
            ("POST", "", None, form, 400, "invalid_request"),
            ("POST", "", "text/plain", form, 400, "invalid_request"),
            ("POST", "", "application/json", as_json, 400, "invalid_request"),
            ("POST", "", "multipart/form-data; boundary=x", form, 400, "invalid_request"),
            # A form content type with the parameters in the query string only:
            # the body has no grant type.
            ("POST", form, form_type, "", 400, "unsupported_grant_type"),
            ("POST", "", form_type, "grant_type=refresh_token", 400, "invalid_request"),
        ]
        for method, query, ctype, body, want_status, want_error in cases:
            with self.subTest(method=method, query=bool(query), ctype=ctype):
                headers = {"Authorization": "Basic " + basic}
                if ctype:
                    headers["Content-Type"] = ctype
                status, _, reply = sb.request(method, "/connect/token" + ("?" + query if query else ""),
                                              body, headers)
                self.assertEqual((status, json.loads(reply)), (want_status, {"error": want_error}))
        # None of these used the refresh token; a proper form body (with a
        # charset parameter) still exchanges it.
        status, _, reply = sb.request("POST", "/connect/token", form,
                                      {"Authorization": "Basic " + basic,
                                       "Content-Type": form_type + "; charset=UTF-8"})
        self.assertEqual(status, 200, reply)
        self.assertIn("access_token", json.loads(reply))

    def test_authorization_code_flow_through_loopback_listener(self):
        sb = self.sb
        seen = {}

        class Listener(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                seen.update(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query))
                body = b"<html><body><h2>Auth done, return to terminal window</h2></body></html>"
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *a):
                pass

        srv = http.server.HTTPServer(("127.0.0.1", 0), Listener)
        threading.Thread(target=srv.handle_request, daemon=True).start()
        redirect = "http://localhost:%d/" % srv.server_address[1]
        query = urllib.parse.urlencode({"redirect_uri": redirect, "response_type": "code",
                                        "client_id": sb.client_id, "scope": "openid offline_access",
                                        "state": "st4te-123"})
        status, headers, _ = sb.request("GET", "/identity/connect/authorize?" + query)
        self.assertEqual(status, 302)
        self.assertTrue(headers["location"].startswith("https://127.0.0.1:%d/" % sb.port))
        # The printed address may be the authorize URL or the sign-in page it redirects to.
        threading.Thread(target=srv.handle_request, daemon=True).start()
        result = sb.browser(headers["location"])
        self.assertEqual(result["status"], 200)
        first_code = seen["code"]
        result = sb.browser(sb.base_url + "/identity/connect/authorize?" + query)
        srv.server_close()
        self.assertNotEqual(seen["code"], first_code)
        self.assertEqual(result["status"], 200)
        self.assertIn("Auth done", result["body"])
        self.assertEqual(seen["state"], "st4te-123")
        status, reply = sb.token(grant="authorization_code", code=seen["code"], redirect_uri=redirect)
        self.assertEqual(status, 200)
        status, reply2 = sb.token(reply["refresh_token"])
        self.assertEqual(status, 200)
        # A code is good once.
        status, again = sb.token(grant="authorization_code", code=seen["code"], redirect_uri=redirect)
        self.assertEqual((status, again["error"]), (400, "invalid_grant"))

    def test_authorize_rejects_unknown_client(self):
        query = urllib.parse.urlencode({"redirect_uri": "http://localhost:9998/",
                                        "response_type": "code", "client_id": "WRONG"})
        status, _, _ = self.sb.request("GET", "/identity/connect/authorize?" + query)
        self.assertEqual(status, 400)

    def test_connections(self):
        sb = self.sb
        status, headers, body = sb.request("GET", "/connections",
                                           headers={"Authorization": "Bearer " + sb.access_token()})
        self.assertEqual(status, 200)
        self.assertTrue(headers["content-type"].startswith("application/json"))
        tenants = json.loads(body)
        self.assertEqual([t["tenantType"] for t in tenants], ["PRACTICE", "ORGANISATION", "ORGANISATION"])
        orgs = [t for t in tenants if t["tenantType"] == "ORGANISATION"]
        self.assertNotEqual(orgs[0]["tenantName"], orgs[1]["tenantName"])
        self.assertEqual(orgs[0]["tenantId"], sb.tenant_id)
        self.assertEqual(orgs[0]["tenantName"], sb.tenant_name)
        for t in tenants:
            self.assertEqual(set(t) >= {"id", "tenantId", "tenantType", "tenantName",
                                        "createdDateUtc", "updatedDateUtc"}, True)

    def test_authorisation_failures_are_json_problems(self):
        sb = self.sb
        good = sb.access_token()
        cases = [
            ("/connections", {}, 401, "AuthenticationUnsuccessful"),
            ("/connections", {"Authorization": "Bearer nonsense"}, 401, "AuthenticationUnsuccessful"),
            ("/api.xro/2.0/Invoices", {"Authorization": "Bearer " + good}, 403, "AuthenticationUnsuccessful"),
            ("/api.xro/2.0/Invoices", {"Authorization": "Bearer " + good,
                                       "xero-tenant-id": "00000000-0000-0000-0000-000000000000"}, 403,
             "AuthenticationUnsuccessful"),
        ]
        for path, headers, want, detail in cases:
            status, h, body = sb.request("GET", path, headers=headers)
            self.assertEqual(status, want, path)
            self.assertTrue(h["content-type"].startswith("application/json"))
            doc = json.loads(body)
            self.assertEqual(doc.get("Detail", doc.get("detail")), detail)

    def test_expired_access_token(self):
        sb = self.sb
        tok = sb.access_token()
        sb.config(expire_tokens=True)
        status, _, body = sb.api("GET", "Currencies", token=tok)
        self.assertEqual(status, 401)
        self.assertTrue(json.loads(body)["Detail"].startswith("TokenExpired: token expired at "))
        sb._token = None
        self.assertEqual(sb.api("GET", "Currencies")[0], 200)

    def test_second_organisation_is_served_separately(self):
        sb = self.sb
        tok = sb.access_token()
        _, _, body = sb.request("GET", "/connections", headers={"Authorization": "Bearer " + tok})
        other = [t for t in json.loads(body) if t["tenantType"] == "ORGANISATION"][1]
        status, _, org = sb.api("GET", "Organisation", tenant=other["tenantId"])
        self.assertEqual(status, 200)
        self.assertIn(b"<Name>Harbour View Holdings</Name>", org)
        status, _, inv = sb.api("GET", "Invoices?where=Status%3D%3D%22PAID%22", tenant=other["tenantId"])
        self.assertEqual(status, 200)
        self.assertIn(b"<Invoices />", inv)

    def test_request_log_masks_secrets_and_resets(self):
        sb = self.sb
        sb.reset_requests()
        rt = sb.new_refresh_token()
        status, reply = sb.token(rt)
        sb.api("GET", "Invoices?page=2&where=Status%3D%3D%22PAID%22", token=reply["access_token"])
        log = sb.requests()
        self.assertEqual([e["path"] for e in log], ["/connect/token", "/api.xro/2.0/Invoices"])
        text = json.dumps(log)
        for secret in (rt, reply["access_token"], reply["refresh_token"], sb.client_secret):
            self.assertNotIn(secret, text)
        self.assertEqual(log[1]["headers"]["Authorization"], "Bearer ***")
        self.assertEqual(log[1]["params"], {"page": "2", "where": 'Status=="PAID"'})
        self.assertEqual(log[1]["query"], "page=2&where=Status%3D%3D%22PAID%22")
        sb.api("GET", "Invoices/BILL%2012%2FA", token=reply["access_token"])
        last = sb.requests()[-1]
        self.assertEqual((last["path"], last["raw_path"]),
                         ("/api.xro/2.0/Invoices/BILL 12/A", "/api.xro/2.0/Invoices/BILL%2012%2FA"))
        self.assertEqual([e["status"] for e in log], [200, 200])
        sb.reset_requests()
        self.assertEqual(sb.requests(), [])

    def test_control_path_on_tls_port_too(self):
        status, _, body = self.sb.request("POST", "/_sandbox/tokens")
        self.assertEqual(status, 200)
        self.assertTrue(json.loads(body)["refresh_token"])


if __name__ == "__main__":
    unittest.main()
