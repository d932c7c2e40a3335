"""OAuth 2 identity service: clients, refresh tokens, access tokens and
authorisation codes.

Tokens are random; only their SHA-256 digests are kept (in memory and, for
refresh tokens, in the store), so the state directory never holds a usable
token. Every refresh rotates the refresh token: the used one is rejected
afterwards with {"error": "invalid_grant"}. Access tokens are JWT-shaped
(header.payload.signature, about a kilobyte), as Xero's are, so that clients
are exercised with long Authorization headers.
"""
import base64
import hashlib
import hmac
import json
import secrets
import threading
import time

SCOPE = ("openid accounting.transactions accounting.journals.read accounting.settings "
         "accounting.contacts accounting.attachments offline_access accounting.reports.read")


def _digest(token):
    return hashlib.sha256(token.encode()).hexdigest()


def _b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


class Identity:
    def __init__(self, store, client_id, client_secret, token_expiry=1800):
        self.lock = threading.Lock()
        self.store = store
        self.client_id = client_id
        self.client_secret = client_secret
        self.token_expiry = token_expiry
        self.signing_key = secrets.token_bytes(32)
        self.access = {}        # digest -> expiry (epoch seconds)
        self.codes = {}         # code -> (redirect_uri, expiry)

    # Client authentication (HTTP Basic, as Xero requires).
    def check_client(self, authorization):
        if not authorization or not authorization.lower().startswith("basic "):
            return False
        try:
            raw = base64.b64decode(authorization[6:].strip(), validate=True).decode()
        except Exception:
            return False
        cid, _, secret = raw.partition(":")
        return (hmac.compare_digest(cid, self.client_id)
                and hmac.compare_digest(secret, self.client_secret))

    def mint_refresh_token(self):
        token = secrets.token_hex(32)
        self.store.add_refresh_token(_digest(token))
        return token

    def _mint_access_token(self):
        now = int(time.time())
        header = _b64url(json.dumps({"alg": "HS256", "kid": "sandbox", "typ": "JWT"}).encode())
        payload = _b64url(json.dumps({
            "nbf": now, "exp": now + self.token_expiry, "iss": "https://identity.xero.com",
            "aud": "https://identity.xero.com/resources", "client_id": self.client_id,
            "sub": secrets.token_hex(16), "auth_time": now, "xero_userid": secrets.token_hex(16),
            "global_session_id": secrets.token_hex(16), "jti": secrets.token_hex(16),
            "authentication_event_id": secrets.token_hex(16),
            "scope": SCOPE.split(), "amr": ["pwd"]}).encode())
        sig = _b64url(hmac.new(self.signing_key, (header + "." + payload).encode(),
                               hashlib.sha256).digest())
        token = header + "." + payload + "." + sig
        with self.lock:
            self.access[_digest(token)] = time.time() + self.token_expiry
        return token

    def token_reply(self):
        return {"id_token": self._mint_access_token(), "access_token": self._mint_access_token(),
                "expires_in": self.token_expiry, "token_type": "Bearer",
                "refresh_token": self.mint_refresh_token(), "scope": SCOPE}

    def exchange_refresh_token(self, token):
        """Consume a refresh token; True when it was valid (it is now used)."""
        return bool(token) and self.store.use_refresh_token(_digest(token))

    def new_code(self, redirect_uri):
        code = secrets.token_hex(16)
        with self.lock:
            self.codes[code] = (redirect_uri, time.time() + 300)
        return code

    def exchange_code(self, code, redirect_uri):
        with self.lock:
            entry = self.codes.pop(code or "", None)
        return bool(entry) and entry[1] > time.time() and entry[0] == redirect_uri

    def check_access(self, token):
        """'ok', 'expired' (with its expiry time) or 'unknown'."""
        with self.lock:
            expiry = self.access.get(_digest(token or ""))
        if expiry is None:
            return "unknown", None
        if expiry <= time.time():
            return "expired", expiry
        return "ok", expiry

    def expire_all(self):
        with self.lock:
            for k in self.access:
                self.access[k] = 0
