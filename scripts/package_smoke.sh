#!/usr/bin/env bash
# Installs the Debian package into a throwaway root and uses it: in a private
# mount namespace, overlays over /usr, /etc and /var take every change, so the
# machine itself is left as it was. Checks, with the real dpkg and unixODBC:
# install registers the driver in /etc/odbcinst.ini, isql connects to the
# local sandbox through it and the refresh token is written back, a
# reinstall (the upgrade path) keeps one registration, removal deletes the
# registration and the files.
#   scripts/package_smoke.sh [package.deb]    (as root; default: build with scripts/package.sh)
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."
if [ "${1:-}" = --inside ]; then
    shift
    root=$1 deb=$2 sandbox=$3
    for d in usr etc var; do
        mkdir -p "$root/$d.upper" "$root/$d.work"
        mount -t overlay overlay -o "lowerdir=/$d,upperdir=$root/$d.upper,workdir=$root/$d.work" "/$d"
    done
    fail() { echo "FAIL: $*" >&2; exit 1; }
    field() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$sandbox" "$1"; }
    unset ODBCSYSINI
    echo "--- dpkg -i"
    dpkg -i "$deb"
    grep -qx 'Driver=/usr/lib/.*/odbc/libcv0.so' /etc/odbcinst.ini || fail "driver not registered"
    cat /etc/odbcinst.ini
    [ -x /usr/bin/xero_oauth2 ] || fail "xero_oauth2 missing"

    port=$(field port)
    token=$(curl -sS -X POST "http://127.0.0.1:$(field control_port)/_sandbox/tokens" |
            python3 -c 'import json,sys; print(json.load(sys.stdin)["refresh_token"])')
    export ODBCINI=$root/odbc.ini
    cat >"$ODBCINI" <<INI
[MyXero]
Driver = Xero
client_id = $(field client_id)
client_secret = $(field client_secret)
refresh_token = $token
uri = https://127.0.0.1:$port/api.xro/2.0
token_uri = https://127.0.0.1:$port/connect/token
login_uri = https://127.0.0.1:$port/identity/connect/authorize
connections_uri = https://127.0.0.1:$port/connections
cert = $(field ca_file)
INI
    echo "--- isql -v MyXero"
    out=$(echo quit | isql -v MyXero 2>&1 || true)
    case $out in *Connected!*) echo connected ;; *) echo "$out"; fail "isql did not connect" ;; esac
    grep -q "refresh_token *= *$token\$" "$ODBCINI" && fail "refresh token not rotated"
    echo "refresh token rotated and written back"

    echo "--- reinstall (upgrade path)"
    dpkg -i "$deb" >/dev/null
    grep -qx 'UsageCount=1' /etc/odbcinst.ini || { cat /etc/odbcinst.ini; fail "usage count"; }
    echo "--- dpkg -r"
    dpkg -r odbc-xero
    grep -q '^\[Xero\]' /etc/odbcinst.ini && fail "registration left behind"
    ls /usr/lib/*/odbc/libcv0.so /usr/bin/xero_oauth2 2>/dev/null && fail "files left behind"
    echo "package smoke test ok"
    exit 0
fi

[ "$(id -u)" = 0 ] || { echo "run as root (dpkg, mount namespaces)" >&2; exit 1; }
deb=${1:-$(scripts/package.sh | tail -1)}
deb=$(realpath "$deb")
work=$(mktemp -d /tmp/cv-package.XXXXXX)
sandbox_pid=""
cleanup() {
    if [ -n "$sandbox_pid" ]; then kill "$sandbox_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
/usr/bin/python3 sandbox/run --port 0 --state-dir "$work/sandbox" >"$work/sandbox.json" &
sandbox_pid=$!
for _ in $(seq 100); do [ -s "$work/sandbox.json" ] && break; sleep 0.1; done
unshare --mount --propagation private "$self" --inside "$work" "$deb" "$work/sandbox.json"
