"""xero_oauth2 against the sandbox: the whole sign-in with this test playing
the browser, the usage line for an unknown option, and the failures of the
first stage."""
import base64
import os
import socket
import subprocess
import sys
import threading
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.environ["CV_SOURCE_DIR"], "sandbox"))
from fixture import Sandbox  # noqa: E402

PROGRAM = sys.argv.pop(1)


class BasicProxy:
    """CONNECT proxy on loopback that asks for Basic credentials and then
    relays the tunnel. heads holds every request head it received."""

    def __init__(self, user, password):
        self.expected = "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode()
        self.heads = []
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.handle, args=(conn,), daemon=True).start()

    def handle(self, conn):
        with conn:
            f = conn.makefile("rb")
            while True:
                lines = []
                while True:
                    line = f.readline()
                    if not line:
                        return
                    if line in (b"\r\n", b"\n"):
                        break
                    lines.append(line.decode().rstrip("\r\n"))
                self.heads.append(lines)
                auth = [l.split(":", 1)[1].strip() for l in lines
                        if l.lower().startswith("proxy-authorization:")]
                if auth != [self.expected]:
                    conn.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                                 b"Proxy-Authenticate: Basic realm=\"t\"\r\nContent-Length: 0\r\n\r\n")
                    continue
                host, port = lines[0].split()[1].rsplit(":", 1)
                upstream = socket.create_connection((host, int(port)))
                conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                self.relay(conn, upstream)
                return

    @staticmethod
    def relay(a, b):
        def pump(src, dst):
            try:
                while True:
                    data = src.recv(65536)
                    if not data:
                        break
                    dst.sendall(data)
            except OSError:
                pass
            finally:
                for s in (src, dst):
                    try:
                        s.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
        t = threading.Thread(target=pump, args=(b, a), daemon=True)
        t.start()
        pump(a, b)
        t.join(10)
        b.close()

    def close(self):
        self.listener.close()


class XeroOAuth2Test(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sb = Sandbox()
        cls.sb.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.sb.__exit__(None, None, None)

    def env(self, **extra):
        env = dict(os.environ)
        for k in ("HTTP_PROXY", "http_proxy"):
            env.pop(k, None)
        env.update(XERO_LOGIN_URI=self.sb.base_url + "/identity/connect/authorize",
                   XERO_TOKEN_URI=self.sb.base_url + "/connect/token",
                   SSL_CERT_FILE=self.sb.ca_file)
        env.update(extra)
        return env

    def run_flow(self, args, env, browse):
        out = []
        with subprocess.Popen([PROGRAM] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=env, text=True) as proc:
            try:
                for line in proc.stdout:
                    out.append(line)
                    if line.startswith("Listening on port "):
                        self.port = int(line[len("Listening on port "):])
                    if line.startswith("Use a browser to go to: "):
                        browse(line[len("Use a browser to go to: "):].strip())
                proc.wait(timeout=60)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
            err = proc.stderr.read()
        return proc.returncode, "".join(out), err

    def authorize_url(self, signin):
        # The sign-in page carries the authorisation request in ReturnUrl.
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(signin).query)["ReturnUrl"][0]
        return self.sb.base_url + "/identity/connect/authorize?" + query.split("?", 1)[1]

    def test_whole_flow_prints_refresh_token(self):
        seen = {}

        def browse(url):
            auth = self.authorize_url(url)
            seen["query"] = urllib.parse.parse_qs(urllib.parse.urlsplit(auth).query)
            seen["reply"] = self.sb.browser(auth)

        # Port 0: the program listens on a port of the system's choosing and
        # says which; the default app address carries it.
        code, out, err = self.run_flow(["-k", self.sb.client_id, "-s", self.sb.client_secret,
                                        "-p", "0"], self.env(), browse)
        self.assertEqual(code, 0, out + err)
        app = "http://localhost:%d/" % self.port
        self.assertIn("Requesting authorisation for Corvane ODBC Driver for Xero", out)
        self.assertIn("Add the following to your Xero DSN\n", out)
        token = [l for l in out.splitlines() if l.startswith("Refresh_Token=")]
        self.assertEqual(len(token), 1, out)
        self.assertEqual(seen["query"]["redirect_uri"], [app])
        self.assertEqual(len(seen["query"]["state"][0]), 32)
        self.assertEqual(seen["reply"]["status"], 200)
        self.assertIn("Auth done, return to terminal window", seen["reply"]["body"])
        # The printed token is a live one.
        status, reply = self.sb.token(token[0][len("Refresh_Token="):])
        self.assertEqual(status, 200, reply)

    def test_flow_through_proxy_from_environment(self):
        proxy = BasicProxy("puser", "p@ss")
        try:
            env = self.env(HTTP_PROXY="http://puser:p%%40ss@127.0.0.1:%d" % proxy.port,
                           http_proxy="http://nobody:none@127.0.0.1:1")
            code, out, err = self.run_flow(
                ["-k", self.sb.client_id, "-s", self.sb.client_secret, "-p", "0"], env,
                lambda url: self.sb.browser(self.authorize_url(url)))
        finally:
            proxy.close()
        self.assertEqual(code, 0, out + err)
        self.assertIn("Refresh_Token=", out)
        # Both stages went through the tunnel, each after one Basic challenge.
        connects = [h for h in proxy.heads if h[0].startswith("CONNECT 127.0.0.1:%d " % self.sb.port)]
        self.assertEqual(len(connects), 4, proxy.heads)
        self.assertIn("Proxy-Authorization: " + proxy.expected, connects[1])

    def test_client_from_environment_and_wrong_state(self):
        seen = {}

        def browse(url):
            query = urllib.parse.urlsplit(self.authorize_url(url)).query
            seen["redirect_uri"] = urllib.parse.parse_qs(query)["redirect_uri"]
            # A redirect that carries a code but not the state sent.
            with socket.create_connection(("127.0.0.1", self.port)) as s:
                s.sendall(b"GET /?code=abc&state=forged HTTP/1.1\r\nHost: x\r\n\r\n")
                s.recv(1024)

        # An app address given with -a is sent as it stands.
        code, out, _ = self.run_flow(["-p", "0", "-a", "http://127.0.0.1/callback"],
                                     self.env(XERO_CLIENT_ID=self.sb.client_id,
                                              XERO_CLIENT_SECRET=self.sb.client_secret), browse)
        self.assertEqual(code, 255)
        self.assertIn("failed to recieve the first stage token", out)
        self.assertEqual(seen["redirect_uri"], ["http://127.0.0.1/callback"])

    def test_bad_options_are_refused_before_any_request(self):
        usage = ("Usage: %s [-k client_key] [-s client_secret] [-a app_address] [-p app_port]"
                 % PROGRAM)
        port = "%s: -p takes a port number from 0 to 65535" % PROGRAM
        for args, message in ((["-x"], usage), (["-p", "abc"], port), (["-p", "65536"], port),
                              (["-p", "-1"], port), (["-p", ""], port)):
            with self.subTest(args=args):
                r = subprocess.run([PROGRAM, "-k", "a", "-s", "b"] + args, capture_output=True,
                                   text=True, env=self.env(), timeout=30)
                self.assertEqual(r.returncode, 255)
                self.assertIn(message, r.stderr)
                self.assertEqual(r.stdout, "")

    def test_refused_authorisation_prints_no_redirect(self):
        code, out, _ = self.run_flow(["-k", "unknown-client", "-s", "x", "-p", "0"],
                                     self.env(), lambda url: None)
        self.assertEqual(code, 255)
        self.assertIn("Unexpected Response 400", out)
        self.assertIn("no redirect", out)

    def test_untrusted_certificate_fails(self):
        code, out, err = self.run_flow(["-k", "a", "-s", "b", "-p", "0"],
                                       self.env(SSL_CERT_FILE="/dev/null"), lambda url: None)
        self.assertEqual(code, 255)
        self.assertIn("SSL Provider: unable to get local issuer certificate", err)


if __name__ == "__main__":
    unittest.main()
