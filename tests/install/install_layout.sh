#!/bin/sh
# `cmake --install` into a temporary prefix lays out exactly the files a user
# needs, the registration template names the installed driver, the driver
# manager loads the driver from there, and the Debian maintainer scripts
# register and unregister the driver (against a private odbcinst.ini).
#
#   install_layout.sh <build dir> <libdir> <docdir>   (libdir, docdir relative)
set -eu

build=$1
libdir=$2
docdir=$3
cmake=${CMAKE:-cmake}
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cv-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install"; }

# 1. Exactly these files, nothing more (no static libraries, no test or
#    layer-check objects).
driver=$prefix/$libdir/odbc/libcv0.so
cat >"$work/expected" <<EOF
bin/xero_oauth2
$libdir/odbc/libcv0.so
$docdir/README.md
$docdir/odbc.ini.sample
$docdir/odbcinst.ini.template
share/man/man1/xero_oauth2.1
EOF
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$work/found"
LC_ALL=C sort -o "$work/expected" "$work/expected"
diff -u "$work/expected" "$work/found" || fail "installed files differ from the expected layout"
[ -x "$prefix/bin/xero_oauth2" ] || fail "xero_oauth2 is not executable"

# 2. The template registers the installed driver by its full path.
template=$prefix/$docdir/odbcinst.ini.template
grep -qx '\[Xero\]' "$template" || fail "template has no [Xero] section"
grep -qx "Driver = $driver" "$template" || fail "template does not name $driver"

# 3. Registered from the template, the installed driver loads under the
#    driver manager and answers a data source without credentials with its
#    own diagnostic.
export ODBCSYSINI="$work/sys" ODBCINI="$work/sys/odbc.ini"
mkdir "$ODBCSYSINI"
: >"$ODBCSYSINI/odbcinst.ini"
odbcinst -i -d -f "$template" >/dev/null || fail "odbcinst -i -d -f template"
printf '[Install]\nDriver = Xero\n' >"$ODBCINI"
out=$(echo quit | env ASAN_OPTIONS=detect_leaks=0 LD_PRELOAD="${CV_PRELOAD:-}" isql -v Install 2>&1 || true)
case $out in
    *"Corvane Ledgerlink Driver]Refresh Key Required"*) ;;
    *) echo "$out" >&2; fail "installed driver did not answer through isql" ;;
esac

# 4. The package's maintainer scripts: install, upgrade (old prerm, new
#    postinst), removal. odbcinst counts registrations; one must remain
#    after an upgrade and none after removal.
: >"$ODBCSYSINI/odbcinst.ini"
scripts=$build/packaging/debian
usage() { sed -n 's/^UsageCount *= *//p' "$ODBCSYSINI/odbcinst.ini"; }
sh "$scripts/postinst" configure || fail "postinst configure"
odbcinst -q -d -n Xero | grep -q '^Driver=/.*/odbc/libcv0\.so$' || fail "postinst did not register Xero"
[ "$(usage)" = 1 ] || fail "usage count after install: $(usage)"
sh "$scripts/prerm" upgrade 0.1.0-1 || fail "prerm upgrade"
sh "$scripts/postinst" configure 0.1.0-1 || fail "postinst configure (upgrade)"
[ "$(usage)" = 1 ] || fail "usage count after upgrade: $(usage)"
sh "$scripts/prerm" remove || fail "prerm remove"
grep -q 'Xero' "$ODBCSYSINI/odbcinst.ini" && fail "registration left after removal"

# 5. The program's usage line for an unknown option, exit status 255.
status=0
"$prefix/bin/xero_oauth2" -x >"$work/usage" 2>&1 || status=$?
[ "$status" = 255 ] || fail "xero_oauth2 -x exited with $status"
grep -q '^Usage: .*xero_oauth2 \[-k client_key\] \[-s client_secret\] \[-a app_address\] \[-p app_port\]$' \
    "$work/usage" || fail "usage line: $(cat "$work/usage")"

# 6. The manual page formats without a warning (when groff is installed).
if command -v groff >/dev/null 2>&1; then
    warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/xero_oauth2.1" 2>&1)
    [ -z "$warnings" ] || fail "groff: $warnings"
fi

# 7. The sample data source mentions every key the driver reads: the
#    backend's keys and those the call layer completes from the data source.
src=${CV_SOURCE_DIR:?}/src
sample=$prefix/$docdir/odbc.ini.sample
keys=$(
    sed -n 's/.*get("\([A-Za-z_]*\)".*/\1/p' "$src/xero/session_settings.cpp"
    sed -n '/^void complete_from_dsn/,/^}/p' "$src/odbc/connect.cpp" |
        grep -o '"[A-Za-z_]*"' | tr -d '"'
)
[ -n "$keys" ] || fail "no keys found in the sources"
for key in $keys; do
    case $key in uid | pwd) continue ;; esac  # the connection-string names of user, password
    grep -qi "^;*$key *=" "$sample" || fail "odbc.ini.sample does not document $key"
done
echo "install layout ok"
