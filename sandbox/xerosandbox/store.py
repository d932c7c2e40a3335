"""Durable record store: one SQLite file in the state directory, mirrored in
memory for fast reads.

Tables: meta (settings such as the client id and the data set's seed and
size), records (tenant, collection, id, seq, doc as JSON), history (History
records per document) and refresh_tokens (SHA-256 digests only). Every write
is committed before the reply is sent. Callers hold `lock` around any
read-modify-write sequence.
"""
import json
import os
import shutil
import sqlite3
import tempfile
import threading
import time

SCHEMA = """
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS records (
  tenant TEXT NOT NULL, collection TEXT NOT NULL, id TEXT NOT NULL,
  seq INTEGER NOT NULL, doc TEXT NOT NULL, PRIMARY KEY (tenant, collection, id));
CREATE TABLE IF NOT EXISTS history (
  tenant TEXT NOT NULL, collection TEXT NOT NULL, id TEXT NOT NULL,
  seq INTEGER PRIMARY KEY AUTOINCREMENT, doc TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS history_by_record ON history (tenant, collection, id);
CREATE TABLE IF NOT EXISTS refresh_tokens (digest TEXT PRIMARY KEY, created REAL, used REAL);
"""


class Store:
    def __init__(self, path):
        self.path = path
        if not os.path.exists(path):
            os.close(os.open(path, os.O_CREAT | os.O_WRONLY, 0o600))
        self.lock = threading.RLock()
        self.db = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
        self.db.execute("PRAGMA journal_mode=WAL")
        self.db.execute("PRAGMA synchronous=FULL")
        self.db.executescript(SCHEMA)
        self.data = {}          # tenant -> collection -> {id: record}
        self.seq = 0
        self._fields = {}       # collection -> set of known top-level names

    # Meta settings.
    def get_meta(self, key, default=None):
        with self.lock:
            row = self.db.execute("SELECT value FROM meta WHERE key=?", (key,)).fetchone()
        return row[0] if row else default

    def set_meta(self, key, value):
        with self.lock:
            self.db.execute("INSERT OR REPLACE INTO meta VALUES (?, ?)", (key, str(value)))

    def is_empty(self):
        return self.db.execute("SELECT COUNT(*) FROM records").fetchone()[0] == 0

    def load(self):
        with self.lock:
            self.data = {}
            for tenant, coll, rid, seq, doc in self.db.execute(
                    "SELECT tenant, collection, id, seq, doc FROM records ORDER BY seq"):
                self.data.setdefault(tenant, {}).setdefault(coll, {})[rid] = json.loads(doc)
                self.seq = max(self.seq, seq)

    def bulk_insert(self, data):
        """Store a freshly generated data set (tenant -> collection -> list)."""
        with self.lock:
            rows = []
            for tenant, colls in data.items():
                for coll, records in colls.items():
                    for rec in records:
                        self.seq += 1
                        rid = rec.pop("@id")
                        rows.append((tenant, coll, rid, self.seq, json.dumps(rec)))
                        self.data.setdefault(tenant, {}).setdefault(coll, {})[rid] = rec
            self.db.execute("BEGIN")
            self.db.executemany("INSERT OR REPLACE INTO records VALUES (?,?,?,?,?)", rows)
            self.db.execute("COMMIT")

    # Records.
    def collection(self, tenant, coll):
        return self.data.get(tenant, {}).get(coll, {})

    def get(self, tenant, coll, rid):
        return self.data.get(tenant, {}).get(coll, {}).get(rid)

    def put_many(self, tenant, items):
        """Write [(collection, id, record)] in one transaction."""
        with self.lock:
            self.db.execute("BEGIN")
            try:
                for coll, rid, rec in items:
                    bucket = self.data.setdefault(tenant, {}).setdefault(coll, {})
                    if rid in bucket:
                        self.db.execute(
                            "UPDATE records SET doc=? WHERE tenant=? AND collection=? AND id=?",
                            (json.dumps(rec), tenant, coll, rid))
                    else:
                        self.seq += 1
                        self.db.execute("INSERT INTO records VALUES (?,?,?,?,?)",
                                        (tenant, coll, rid, self.seq, json.dumps(rec)))
                    bucket[rid] = rec
                    self._fields.pop(coll, None)
                self.db.execute("COMMIT")
            except BaseException:
                self.db.execute("ROLLBACK")
                self.load()
                raise

    def delete(self, tenant, coll, rid):
        with self.lock:
            self.db.execute("DELETE FROM records WHERE tenant=? AND collection=? AND id=?",
                            (tenant, coll, rid))
            self.data.get(tenant, {}).get(coll, {}).pop(rid, None)

    def known_fields(self, tenant, coll):
        """Element names the collection's records use, in any organisation
        (so that an empty collection still knows its properties)."""
        fields = self._fields.get(coll)
        if fields is None:
            fields = set()
            for colls in self.data.values():
                for rec in colls.get(coll, {}).values():
                    fields.update(rec.keys())
            self._fields[coll] = fields
        return fields

    # History.
    def add_history(self, tenant, coll, rid, entry):
        with self.lock:
            self.db.execute("INSERT INTO history (tenant, collection, id, doc) VALUES (?,?,?,?)",
                            (tenant, coll, rid, json.dumps(entry)))

    def history(self, tenant, coll, rid):
        with self.lock:
            rows = self.db.execute(
                "SELECT doc FROM history WHERE tenant=? AND collection=? AND id=? ORDER BY seq",
                (tenant, coll, rid)).fetchall()
        return [json.loads(d) for (d,) in rows]

    # Refresh tokens (digests only).
    def add_refresh_token(self, digest):
        with self.lock:
            self.db.execute("INSERT INTO refresh_tokens VALUES (?, ?, NULL)", (digest, time.time()))

    def use_refresh_token(self, digest):
        with self.lock:
            cur = self.db.execute(
                "UPDATE refresh_tokens SET used=? WHERE digest=? AND used IS NULL",
                (time.time(), digest))
            return cur.rowcount == 1

    def save_template(self, path):
        """Copy the database (data set only: no credentials yet) to path."""
        with self.lock:
            self.db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
            tmp = "%s.%d.tmp" % (path, os.getpid())
            try:
                copy_database(self.path, tmp)
                os.replace(tmp, path)
            except OSError:
                pass

    def close(self):
        with self.lock:
            self.db.close()


DB_NAME = "xero.sqlite"


def open_store(state_dir):
    return Store(os.path.join(state_dir, DB_NAME))


def template_path(dataset_key):
    """Where a freshly generated data set is kept for the next fresh state
    directory: a per-user directory under the temporary directory (or
    $CV_SANDBOX_CACHE), used only when it belongs to this user and nobody else
    can write to it. None disables the cache."""
    base = os.environ.get("CV_SANDBOX_CACHE") or os.path.join(
        tempfile.gettempdir(), "cv-sandbox-cache-%d" % os.getuid())
    try:
        os.makedirs(base, mode=0o700, exist_ok=True)
        st = os.stat(base)
    except OSError:
        return None
    if st.st_uid != os.getuid() or st.st_mode & 0o022:
        return None
    return os.path.join(base, dataset_key + ".sqlite")


def copy_database(src, dst):
    tmp = dst + ".tmp"
    with open(src, "rb") as fin:
        fd = os.open(tmp, os.O_CREAT | os.O_WRONLY | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "wb") as fout:
            shutil.copyfileobj(fin, fout)
    os.replace(tmp, dst)
