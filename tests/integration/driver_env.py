"""What the pyodbc tests of the driver share.

Importing this module first re-runs the test with the sanitizers' runtime
preloaded when the driver was built with them (CV_PRELOAD), before pyodbc
loads the driver manager, and makes the sandbox's fixture importable.
"""
import os
import sys

preload = os.environ.get("CV_PRELOAD", "")
if preload and os.environ.get("LD_PRELOAD") != preload:
    env = dict(os.environ, LD_PRELOAD=preload, ASAN_OPTIONS="detect_leaks=0")
    os.execve(sys.executable, [sys.executable] + sys.argv, env)

sys.path.insert(0, os.path.join(os.environ["CV_SOURCE_DIR"], "sandbox"))


def sandbox_keys(sb):
    """The connection-string keys, as (key, value) pairs, that point the
    driver at the running sandbox sb, with a fresh refresh token."""
    return [
        ("uri", sb.base_url + "/api.xro/2.0"),
        ("token_uri", sb.base_url + "/connect/token"),
        ("connections_uri", sb.base_url + "/connections"),
        ("cert", sb.ca_file),
        ("client_id", sb.client_id),
        ("client_secret", sb.client_secret),
        ("refresh_token", sb.new_refresh_token()),
    ]
