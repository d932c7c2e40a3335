"""Rate limits, switchable faults and connection handling."""
import http.client
import json
import os
import socket
import ssl
import sys
import time
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from fixture import Sandbox  # noqa: E402


class Faults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sb = Sandbox().start()
        cls.sb.access_token()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()

    def setUp(self):
        self.sb.clear_faults()
        self.sb.config(minute_limit=60, day_limit=5000)

    def raw_get(self, path="Currencies"):
        """The raw bytes of a reply, read until the server closes."""
        sb = self.sb
        ctx = ssl.create_default_context(cafile=sb.ca_file)
        with socket.create_connection(("127.0.0.1", sb.port), timeout=10) as s:
            with ctx.wrap_socket(s, server_hostname="127.0.0.1") as t:
                t.sendall(("GET /api.xro/2.0/%s HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer %s\r\n"
                           "xero-tenant-id: %s\r\nConnection: close\r\n\r\n"
                           % (path, sb._token, sb.tenant_id)).encode())
                data = b""
                while True:
                    try:
                        chunk = t.recv(65536)
                    except (ssl.SSLError, ConnectionError):
                        break
                    if not chunk:
                        break
                    data += chunk
        return data

    def test_minute_limit_gives_429(self):
        sb = self.sb
        sb.config(minute_limit=3)
        remaining = []
        for _ in range(3):
            status, h, _ = sb.api("GET", "Currencies")
            self.assertEqual(status, 200)
            remaining.append(h["x-minlimit-remaining"])
            self.assertIn("x-daylimit-remaining", h)
            self.assertIn("x-appminlimit-remaining", h)
        self.assertEqual(remaining, ["2", "1", "0"])
        status, h, _ = sb.api("GET", "Currencies")
        self.assertEqual(status, 429)
        self.assertEqual(h["x-rate-limit-problem"], "minute")
        self.assertTrue(1 <= int(h["retry-after"]) <= 60)

    def test_day_limit_gives_429(self):
        sb = self.sb
        sb.config(day_limit=1)
        self.assertEqual(sb.api("GET", "Currencies")[0], 200)
        status, h, _ = sb.api("GET", "Currencies")
        self.assertEqual((status, h["x-rate-limit-problem"]), (429, "day"))

    def test_status_faults(self):
        cases = [
            ("500", {}, 500, None),
            ("503", {}, 503, None),
            ("503", {"rate_limit_problem": "minute"}, 503, "minute"),
            ("429", {"retry_after": 7}, 429, "minute"),
            ("429day", {}, 429, "day"),
            ("expired_token", {}, 401, None),
        ]
        sb = self.sb
        for name, kw, status, problem in cases:
            with self.subTest(fault=name):
                sb.fault(name, count=1, **kw)
                got, h, body = sb.api("GET", "Currencies")
                self.assertEqual(got, status)
                self.assertEqual(h.get("x-rate-limit-problem"), problem)
                if name == "429":
                    self.assertEqual(h["retry-after"], "7")
                if name == "expired_token":
                    self.assertIn("TokenExpired", json.loads(body)["Detail"])
                self.assertEqual(sb.api("GET", "Currencies")[0], 200)   # one reply only

    def test_fault_count_and_connections_path(self):
        sb = self.sb
        sb.fault("503", count=2)
        self.assertEqual(sb.request("GET", "/connections",
                                    headers={"Authorization": "Bearer " + sb._token})[0], 503)
        self.assertEqual(sb.api("GET", "Currencies")[0], 503)
        self.assertEqual(sb.api("GET", "Currencies")[0], 200)

    def test_malformed_xml(self):
        self.sb.fault("malformed_xml")
        status, _, body = self.sb.api("GET", "Currencies")
        self.assertEqual(status, 200)
        with self.assertRaises(ET.ParseError):
            ET.fromstring(body)

    def test_chunked_reply_carries_the_same_document(self):
        _, _, plain = self.sb.api("GET", "Accounts")
        self.sb.fault("chunked")
        status, h, body = self.sb.api("GET", "Accounts")
        self.assertEqual(h.get("transfer-encoding"), "chunked")
        self.assertNotIn("content-length", h)
        strip = lambda b: ET.tostring(ET.fromstring(b).find("Accounts"))  # noqa: E731
        self.assertEqual(strip(body), strip(plain))

    def test_lowercase_headers(self):
        self.sb.fault("lowercase_headers")
        raw = self.raw_get()
        head = raw.split(b"\r\n\r\n", 1)[0].decode()
        names = [line.split(":", 1)[0] for line in head.split("\r\n")[1:]]
        self.assertIn("content-type", names)
        self.assertIn("x-minlimit-remaining", names)
        self.assertTrue(all(n == n.lower() for n in names))

    def test_close_mid_body(self):
        self.sb.fault("close_mid_body")
        raw = self.raw_get("Accounts")
        head, body = raw.split(b"\r\n\r\n", 1)
        length = int([l for l in head.decode().split("\r\n") if l.startswith("Content-Length")][0].split(":")[1])
        self.assertLess(len(body), length)
        self.assertGreater(len(body), 0)
        self.assertEqual(self.sb.api("GET", "Accounts")[0], 200)

    def test_slow_reply(self):
        self.sb.fault("slow", seconds=0.3)
        t = time.monotonic()
        self.assertEqual(self.sb.api("GET", "Currencies")[0], 200)
        self.assertGreaterEqual(time.monotonic() - t, 0.3)

    def test_unknown_fault_is_refused(self):
        status, _, _ = self.sb.request("POST", "/_sandbox/faults", json.dumps({"name": "bogus"}))
        self.assertEqual(status, 400)

    def test_survives_bad_clients_and_parallel_load(self):
        sb = self.sb
        sb.config(minute_limit=100000)
        with socket.create_connection(("127.0.0.1", sb.port), timeout=5) as s:   # not TLS
            s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
            try:
                s.recv(100)
            except OSError:
                pass
        ctx = ssl.create_default_context(cafile=sb.ca_file)
        with socket.create_connection(("127.0.0.1", sb.port), timeout=5) as s:
            with ctx.wrap_socket(s, server_hostname="localhost") as t:   # the SAN covers localhost
                t.sendall(b"\x00\x01garbage\r\n\r\n")
                self.assertIn(b"400", t.recv(400))
        with socket.create_connection(("127.0.0.1", sb.port), timeout=5) as s:
            with ctx.wrap_socket(s, server_hostname="127.0.0.1") as t:
                t.sendall(b"PUT /api.xro/2.0/Invoices HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999999\r\n\r\n")
                self.assertIn(b" 413 ", t.recv(200))
        import concurrent.futures
        sb.config(concurrent_limit=100)
        try:
            with concurrent.futures.ThreadPoolExecutor(8) as pool:
                statuses = list(pool.map(lambda i: sb.api("GET", "Invoices?page=%d" % (i % 13 + 1))[0],
                                         range(48)))
            self.assertEqual(set(statuses), {200})
        finally:
            sb.config(concurrent_limit=5)

    def test_concurrent_limit(self):
        import threading
        sb = self.sb
        sb.config(concurrent_limit=1)
        try:
            sb.fault("slow", seconds=3)
            self.assertEqual(sb.in_flight(), 0)
            first = []
            t = threading.Thread(target=lambda: first.append(sb.api("GET", "Currencies")[0]))
            t.start()
            self.assertTrue(sb.wait_in_flight(1))     # the slow call is in progress
            self.assertEqual(sb.in_flight(), 1)
            status, h, _ = sb.api("GET", "Currencies")
            t.join()
            self.assertEqual(sb.in_flight(), 0)
            self.assertEqual(first, [200])
            self.assertEqual((status, h.get("x-rate-limit-problem")), (429, "concurrent"))
            self.assertEqual(sb.api("GET", "Currencies")[0], 200)
        finally:
            sb.config(concurrent_limit=5)

    def test_keep_alive_and_idle_close(self):
        sb = self.sb
        conn = sb.connection()
        try:
            for _ in range(3):
                self.assertEqual(sb.api("GET", "Currencies", conn=conn)[0], 200)
            sb.config(idle_timeout=0.3)
            # The new timeout applies to connections opened from now on.
            conn2 = sb.connection()
            self.assertEqual(sb.api("GET", "Currencies", conn=conn2)[0], 200)
            time.sleep(0.6)
            with self.assertRaises((http.client.RemoteDisconnected, ConnectionError,
                                    http.client.BadStatusLine, ssl.SSLError)):
                conn2.request("GET", "/api.xro/2.0/Currencies",
                              headers={"Authorization": "Bearer " + sb._token,
                                       "xero-tenant-id": sb.tenant_id})
                conn2.getresponse().read()
            conn2.close()
        finally:
            sb.config(idle_timeout=60)
            conn.close()



class StartupSettings(unittest.TestCase):
    def test_command_line_faults_and_limits(self):
        with Sandbox(faults=["503:2", "lowercase_headers"], token_expiry=5, minute_limit=7) as sb:
            status, reply = sb.token()
            self.assertEqual((status, reply["expires_in"]), (200, 5))
            self.assertEqual([sb.api("GET", "Currencies")[0] for _ in range(3)], [503, 503, 200])
            status, h, _ = sb.api("GET", "Currencies")
            self.assertEqual(h["x-minlimit-remaining"], "5")    # faulted replies do not count


if __name__ == "__main__":
    unittest.main()
