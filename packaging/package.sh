#!/usr/bin/env bash
# Makes the release files from a build folder whose plug-in formats, kwt7 and update key tool are
# built: the Debian package, the tarball that the update checker downloads (with its install and
# uninstall scripts), SHA256SUMS, and the update list's payload offering the tarball, signed when a
# secret key is given. `./dev package` builds Release and runs this; the package tests run it on
# the build folder they test.
#
#   packaging/package.sh BUILD_DIR OUT_DIR [--sign KEYFILE] [--notes FILE]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"

fail()
{
    echo "package: $*" >&2
    exit 1
}

[ $# -ge 2 ] || fail "usage: packaging/package.sh BUILD_DIR OUT_DIR [--sign KEYFILE] [--notes FILE]"
build="$(cd "$1" && pwd)"
out="$2"
shift 2
key=""
notes="$here/release-notes.txt"
while [ $# -gt 0 ]; do
    case "$1" in
        --sign) [ $# -ge 2 ] || fail "You gave --sign without a key file."; key="$2"; shift 2 ;;
        --notes) [ $# -ge 2 ] || fail "You gave --notes without a file."; notes="$2"; shift 2 ;;
        *) fail "You gave an unknown option, $1." ;;
    esac
done

if [ -n "$key" ]; then
    [ -f "$key" ] || fail "You gave $key as the secret key, but there is no such file."
    # A secret key inside a work tree is one "git add" away from being published.
    if git -C "$(dirname "$key")" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        fail "You gave a secret key inside a git work tree ($key); keep it outside every repository."
    fi
fi
[ -f "$notes" ] || fail "You gave $notes as the release notes, but there is no such file."

# The facts every file is named by: the package's name from the build's install layout, and the
# product, its version and the installer's name from the product record, through the key tool.
key_tool="$build/tools/kwt7_update_key"
[ -x "$key_tool" ] || fail "$build has no kwt7_update_key; build the package targets first (./dev package)."
# shellcheck source=/dev/null
. "$build/packaging/package.env"
while IFS='=' read -r field value; do
    case "$field" in
        product) product="$value" ;;
        version) version="$value" ;;
        installer) tarball="$value" ;;
        website) website="$value" ;;
    esac
done < <("$key_tool" release)
arch="$(dpkg --print-architecture)"
deb="${name}_${version}_${arch}.deb"
maintainer="Kelderwick <packages@kelderwick.com>"

# Dates inside the files (man pages, changelog, archive members) are the last commit's, so the
# same sources give the same files.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)"
fi
export SOURCE_DATE_EPOCH

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage="$work/deb"

# The install layout of cmake/Install.cmake, under /usr.
DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$work/install.log" ||
    { cat "$work/install.log" >&2; fail "cmake --install failed; is $build fully built?"; }
usr="$stage/usr"

help2man --no-info --section 1 --name "render, measure and analyse audio through the $product" \
    --output "$usr/share/man/man1/kwt7.1" "$usr/bin/kwt7"
gzip -9n "$usr"/share/man/man1/*.1

elves=("$usr"/bin/* "$usr"/lib/vst3/*/Contents/*/*.so "$usr"/lib/lv2/*/*.so)
strip --strip-unneeded --remove-section=.comment --remove-section=.note "${elves[@]}"
find "$usr" -type d -exec chmod 0755 {} +
find "$usr" -type f -exec chmod 0644 {} +
chmod 0755 "$usr"/bin/*

# Every shared library the programs and plug-ins need, each with the Debian package that has it
# here. JUCE opens the X11 libraries itself when it first makes a window, so they are named here:
# no tool can read them from the binaries.
runtime_opened=(libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrender.so.1 libXrandr.so.2)
# ldconfig lives in /sbin, which is not on every user's PATH.
ldconfig="$(command -v ldconfig || echo /sbin/ldconfig)"
package_of()
{
    local path candidate
    path="$("$ldconfig" -p | awk -v lib="$1" '$1 == lib && /x86-64|aarch64/ { print $NF; exit }')"
    [ -n "$path" ] || return 1
    # With /lib merged into /usr/lib, a library is registered under either of its paths.
    for candidate in "$path" "$(realpath "$path")" "/usr${path#/usr}" "${path#/usr}"; do
        dpkg-query --search "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1 && return 0
    done
    return 1
}
sonames="$(
    for elf in "${elves[@]}"; do
        readelf --dynamic "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
    done
    printf '%s\n' "${runtime_opened[@]}"
)"
needs=""
for soname in $(sort -u <<<"$sonames"); do
    package="$(package_of "$soname")" || fail "No installed package has $soname; run ./dev setup."
    needs+="$soname $package"$'\n'
done
runtime_packages=()
for soname in "${runtime_opened[@]}"; do
    runtime_packages+=("$(awk -v lib="$soname" '$1 == lib { print $2 }' <<<"$needs")")
done

# The tarball: the same files, laid out as under /usr, with the scripts that install them for the
# user or under /usr/local. Hard links: nothing below changes a file in place.
folder="${tarball%.tar.gz}"
tree="$work/tar/$folder"
mkdir -p "$tree"
cp -al "$usr/." "$tree/"
for script in install.sh uninstall.sh; do
    awk -v name="$name" -v version="$version" -v product="$product" -v needs="${needs%$'\n'}" '
        $0 == "@NEEDS@" { print needs; next }
        { gsub(/@NAME@/, name); gsub(/@VERSION@/, version); gsub(/@PRODUCT@/, product); print }
    ' "$here/$script" >"$tree/$script"
    chmod 0755 "$tree/$script"
done
ln "$tree/share/doc/$name/README.md" "$tree/README.md"

# Debian's own documents: the copyright file in place of the licence's full text (Debian keeps
# that in /usr/share/common-licenses, and lintian counts a second copy as an error), a changelog,
# and the long documents compressed.
doc="$usr/share/doc/$name"
rm "$doc/LICENSE"
cp "$here/copyright" "$doc/copyright"
{
    echo "$name ($version) stable; urgency=medium"
    echo
    # Each paragraph of the notes one item, wrapped as changelogs are.
    awk 'NF { line = line (line == "" ? "" : " ") $0; next } line != "" { print line; line = "" }
         END { if (line != "") print line }' "$notes" |
        while IFS= read -r paragraph; do
            fold -s -w 72 <<<"$paragraph" | sed -e 's/ *$//' -e '1s/^/  * /' -e '2,$s/^/    /'
        done
    echo
    echo " -- $maintainer  $(date -R -u -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.gz"
# Forced: the tarball holds other links to them, uncompressed.
gzip -9nf "$doc/README.md" "$doc/THIRD-PARTY-NOTICES.txt"
chmod 0644 "$doc"/*

# dpkg-shlibdeps reads the package's name from a debian/control of its own.
mkdir -p "$work/shlibs/debian" "$stage/DEBIAN"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$work/shlibs/debian/control"
linked="$(cd "$work/shlibs" && dpkg-shlibdeps -O "${elves[@]}" 2>"$work/shlibdeps.log")" ||
    { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps failed."; }
depends="${linked#shlibs:Depends=}, $(printf '%s\n' "${runtime_packages[@]}" | sort -u | paste -sd, - | sed 's/,/, /g')"

cat >"$stage/DEBIAN/control" <<CONTROL
Package: $name
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk "$usr" | cut -f1)
Depends: $depends
Section: sound
Priority: optional
Homepage: $website
Description: tube bus limiter: VST3 and LV2 plug-in, standalone app and renderer
 The $product is a stereo limiter for mixing and mastering:
 a tube stage, a long frequency-shaping filter, a program-dependent gain
 computer with six attack and release pairs (two of them releasing in two
 stages) and a wet/dry mix, with a fixed latency of 64 samples.
 .
 This package holds the VST3 plug-in (in /usr/lib/vst3) and the LV2 plug-in
 (in /usr/lib/lv2) for hosts, the standalone app kw-t7 with its menu entry,
 and kwt7, which renders, measures and analyses sound files from a terminal.
CONTROL
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

mkdir -p "$out"
rm -f "$out"/*.deb "$out"/*.tar.gz "$out/SHA256SUMS" "$out/update-payload.json" "$out/manifest.json"
# gzip rather than xz: most of the bytes are the embedded art, PNG already, so xz saves some 5 %
# and takes ten times as long.
dpkg-deb --root-owner-group -Zgzip --build "$stage" "$out/$deb" >/dev/null
tar --sort=name --owner=0 --group=0 --numeric-owner --hard-dereference --mtime="@$SOURCE_DATE_EPOCH" \
    -C "$work/tar" -cf - "$folder" | gzip -n >"$out/$tarball"
(cd "$out" && sha256sum "$deb" "$tarball" >SHA256SUMS)

"$key_tool" payload "$notes" "$out/$tarball" "$out/update-payload.json"
if [ -n "$key" ]; then
    "$key_tool" sign "$key" "$out/update-payload.json" "$out/manifest.json"
fi

echo "Made in $out:"
(cd "$out" && ls -l --block-size=K "$deb" "$tarball" SHA256SUMS update-payload.json \
    $([ -n "$key" ] && echo manifest.json) | awk '{ print "  " $NF " (" $5 ")" }')
if [ -z "$key" ]; then
    echo "The update list's payload is unsigned: give --sign KEYFILE to make manifest.json from it."
fi
