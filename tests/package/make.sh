#!/usr/bin/env bash
# The package tests' fixture: makes the release files from the build folder under test, as
# `./dev package` does, signed with the tests' update key, and unpacks the .deb into a root of
# its own. Everything goes into PKG_DIR, which the last package test removes again.
#
#   tests/package/make.sh BUILD_DIR PKG_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1" pkg="$2"

fail()
{
    echo "make.sh: $*" >&2
    exit 1
}

rm -rf "$pkg"
mkdir -p "$pkg"
keys="$(mktemp -d)"
trap 'rm -rf "$keys"' EXIT
# The tests' key pair (tests/update/UpdateTestLists.h), whose seed is 32 bytes of 7.
printf '07%.0s' {1..32} >"$keys/secret"

# A key inside a git work tree is refused before anything is made.
if command -v git >/dev/null; then
    git init -q "$keys/repo"
    cp "$keys/secret" "$keys/repo/secret"
    if "$root/packaging/package.sh" "$build" "$pkg/out" --sign "$keys/repo/secret" 2>"$keys/refused"; then
        fail "packaging accepted a secret key inside a git work tree"
    fi
    grep -q "inside a git work tree" "$keys/refused" || fail "the refusal was: $(cat "$keys/refused")"
    [ ! -e "$pkg/out" ] || fail "the refused run made $pkg/out"
fi

"$root/packaging/package.sh" "$build" "$pkg/out" --sign "$keys/secret"
dpkg-deb -x "$pkg"/out/*.deb "$pkg/root"
