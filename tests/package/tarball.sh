#!/usr/bin/env bash
# The tarball that make.sh made: the same files as the Debian package; install.sh into a
# temporary home (twice, the second time changing nothing), then uninstall.sh leaving the home as
# it was; the same under a prefix; and a missing library named by its package before anything is
# changed.
#
#   tests/package/tarball.sh PKG_DIR
set -euo pipefail
pkg="$1"
status=0

fail()
{
    echo "tarball.sh: $*" >&2
    status=1
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tarball="$(ls "$pkg"/out/Tamberlo-*.tar.gz)"
tar -xzf "$tarball" -C "$work"
folder="$work/$(basename "$tarball" .tar.gz)"
[ -x "$folder/install.sh" ] && [ -x "$folder/uninstall.sh" ] || { echo "tarball.sh: no scripts in $folder" >&2; exit 1; }

# The programs, plug-ins, entry, icons and man pages are the package's, byte for byte.
for tree in bin lib share/applications share/icons share/man; do
    diff -r "$folder/$tree" "$pkg/root/usr/$tree" >/dev/null || fail "$tree differs from the package's"
done

# Every folder with its mode, every file with its mode, size and time: what "left as it was"
# compares (a folder's own time changes whenever an entry comes and goes).
snapshot()
{
    (cd "$1" && find . \( -type d -printf '%y %m %p\n' \) -o -printf '%y %m %s %T@ %p\n' | sort)
}

# A home that already holds a plug-in, a program and a menu entry of other makers.
home="$work/home"
mkdir -p "$home/.vst3/Other.vst3/Contents" "$home/.local/bin" "$home/.local/share/applications"
echo other >"$home/.vst3/Other.vst3/Contents/other.so"
echo other >"$home/.local/bin/other-tool"
echo other >"$home/.local/share/applications/other.desktop"
before="$(snapshot "$home")"

as_user()
{
    env -u XDG_DATA_HOME HOME="$home" "$@"
}

as_user "$folder/install.sh" >"$work/first.txt" || fail "install.sh failed: $(cat "$work/first.txt")"
bundle="$home/.vst3/KW-T7 Tube Bus Limiter.vst3/Contents/$(uname -m)-linux/KW-T7 Tube Bus Limiter.so"
while IFS= read -r expected; do
    [ -e "$home/$expected" ] || fail "install.sh did not install ~/$expected"
done <<EXPECTED
.vst3/KW-T7 Tube Bus Limiter.vst3/Contents/$(uname -m)-linux/KW-T7 Tube Bus Limiter.so
.lv2/KW-T7 Tube Bus Limiter.lv2/manifest.ttl
.local/bin/kw-t7
.local/bin/kwt7
.local/share/applications/com.kelderwick.kwt7.desktop
.local/share/icons/hicolor/48x48/apps/com.kelderwick.kwt7.png
.local/share/man/man1/kwt7.1.gz
.local/share/doc/kw-t7/LICENSE
EXPECTED
cmp -s "$bundle" "$folder/lib/vst3/KW-T7 Tube Bus Limiter.vst3/Contents/$(uname -m)-linux/KW-T7 Tube Bus Limiter.so" ||
    fail "the installed VST3 differs from the tarball's"
"$home/.local/bin/kwt7" --version >/dev/null || fail "the installed kwt7 does not run"
entry="$home/.local/share/applications/com.kelderwick.kwt7.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the installed entry"
grep -qxF "Exec=\"$home/.local/bin/kw-t7\"" "$entry" || fail "the installed entry starts $(grep ^Exec= "$entry")"

installed="$(snapshot "$home")"
as_user "$folder/install.sh" >"$work/second.txt" || fail "install.sh failed the second time"
grep -q "nothing changed" "$work/second.txt" || fail "the second install said: $(cat "$work/second.txt")"
[ "$(snapshot "$home")" = "$installed" ] || fail "the second install changed: $(diff <(echo "$installed") <(snapshot "$home"))"

# A file that an earlier version installed and this one lacks goes at the next install.
manifest="$home/.local/share/kw-t7/installed"
echo old >"$home/.local/bin/kw-t7-old-helper"
echo "f $home/.local/bin/kw-t7-old-helper" >>"$manifest"
as_user "$folder/install.sh" >/dev/null || fail "install.sh failed over an earlier version"
[ ! -e "$home/.local/bin/kw-t7-old-helper" ] || fail "install.sh left an earlier version's file"

as_user "$home/.local/share/kw-t7/uninstall.sh" >/dev/null || fail "uninstall.sh failed"
[ "$(snapshot "$home")" = "$before" ] || fail "uninstall.sh left: $(diff <(echo "$before") <(snapshot "$home"))"

# Under a prefix, as --system does under /usr/local; its folders are made and taken away again.
prefix="$work/opt/kw"
"$folder/install.sh" --prefix "$prefix" >/dev/null || fail "install.sh --prefix failed"
for expected in "lib/vst3/KW-T7 Tube Bus Limiter.vst3" "lib/lv2/KW-T7 Tube Bus Limiter.lv2" bin/kw-t7 bin/kwt7 \
    share/applications/com.kelderwick.kwt7.desktop share/man/man1/kw-t7.1.gz; do
    [ -e "$prefix/$expected" ] || fail "install.sh --prefix did not install $expected"
done
"$folder/uninstall.sh" --prefix "$prefix" >/dev/null || fail "uninstall.sh --prefix failed"
[ ! -e "$work/opt" ] || fail "uninstall.sh --prefix left: $(find "$work/opt")"

# A library missing: install.sh names its Debian package and changes nothing.
mkdir -p "$work/stub"
printf '#!/bin/sh\necho "0 libs found in cache"\n' >"$work/stub/ldconfig"
chmod +x "$work/stub/ldconfig"
if PATH="$work/stub:$PATH" as_user "$folder/install.sh" >"$work/missing.txt" 2>&1; then
    fail "install.sh went ahead without the libraries"
fi
grep -q "You need these packages first: .*libasound2" "$work/missing.txt" ||
    fail "install.sh said: $(cat "$work/missing.txt")"
[ "$(snapshot "$home")" = "$before" ] || fail "install.sh changed the home although libraries were missing"

exit "$status"
