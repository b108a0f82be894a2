#!/usr/bin/env bash
# The Debian package that make.sh made: its control fields (the version everywhere the project's,
# the dependencies those dpkg-shlibdeps finds plus the libraries JUCE opens itself, each linked
# library's notices shipped), its files, lintian without errors, the desktop entry, the man pages
# and the checksums.
#
#   tests/package/deb.sh PKG_DIR BUILD_DIR VERSION
set -euo pipefail
pkg="$1" build="$2" version="$3"
status=0

fail()
{
    echo "deb.sh: $*" >&2
    status=1
}

. "$build/packaging/package.env"
arch="$(dpkg --print-architecture)"
deb="$pkg/out/${name}_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "deb.sh: there is no $deb; the folder holds: $(ls "$pkg/out" | paste -sd " ")" >&2; exit 1; }
usr="$pkg/root/usr"

field()
{
    dpkg-deb --field "$deb" "$1"
}

# Control fields.
[ "$(field Package)" = "$name" ] || fail "Package is $(field Package), not $name"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture), not $arch"
reported="$("$usr/bin/kwt7" --version)"
[ "$reported" = "kwt7 (KW-T7 Tube Bus Limiter) $version" ] || fail "the packaged kwt7 reports: $reported"

depends="$(field Depends | tr ',' '\n' | sed 's/^ *//')"
elves=("$usr"/bin/* "$usr"/lib/vst3/*/Contents/*/*.so "$usr"/lib/lv2/*/*.so)
shlibs="$(mkdir -p "$pkg/shlibs/debian" && cd "$pkg/shlibs" &&
    printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >debian/control &&
    dpkg-shlibdeps -O "${elves[@]}" 2>/dev/null | sed 's/^shlibs:Depends=//' | tr ',' '\n' | sed 's/^ *//')"
[ -n "$shlibs" ] || fail "dpkg-shlibdeps found no dependencies"
while IFS= read -r dependency; do
    grep -qxF "$dependency" <<<"$depends" || fail "Depends lacks \"$dependency\", which dpkg-shlibdeps finds"
done <<<"$shlibs"
# Every library the programs are linked against has its notices shipped (the C and C++ runtimes
# aside): a library added to the build without them is caught here.
notices="$(zcat "$usr/share/doc/$name/THIRD-PARTY-NOTICES.txt.gz" | tr '\n' ' ' | tr -s ' ')"
while IFS= read -r dependency; do
    package="${dependency%% *}"
    case "$package" in libc6 | libgcc-s1 | libstdc++6) continue ;; esac
    grep -qE "Debian package ${package}[,)]" <<<"$notices" ||
        fail "THIRD-PARTY-NOTICES.txt has no section for $package, which the programs are linked against"
done <<<"$shlibs"
for library in libx11-6 libxext6 libxcursor1 libxinerama1 libxrender1 libxrandr2; do
    grep -qx "$library" <<<"$depends" || fail "Depends lacks $library, which JUCE opens when it makes a window"
done

# Files: each where the desktop, hosts and man look for it, nothing outside /usr, all root's.
listing="$(dpkg-deb --contents "$deb")"
paths="$(awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' <<<"$listing")"
while IFS= read -r expected; do
    grep -qxF "./usr/$expected" <<<"$paths" || fail "the package lacks /usr/$expected"
done <<EXPECTED
lib/vst3/KW-T7 Tube Bus Limiter.vst3/Contents/$(uname -m)-linux/KW-T7 Tube Bus Limiter.so
lib/lv2/KW-T7 Tube Bus Limiter.lv2/manifest.ttl
lib/lv2/KW-T7 Tube Bus Limiter.lv2/dsp.ttl
lib/lv2/KW-T7 Tube Bus Limiter.lv2/libKW-T7 Tube Bus Limiter.so
bin/kw-t7
bin/kwt7
share/applications/com.kelderwick.kwt7.desktop
share/icons/hicolor/16x16/apps/com.kelderwick.kwt7.png
share/icons/hicolor/48x48/apps/com.kelderwick.kwt7.png
share/icons/hicolor/256x256/apps/com.kelderwick.kwt7.png
share/man/man1/kw-t7.1.gz
share/man/man1/kwt7.1.gz
share/doc/$name/copyright
share/doc/$name/changelog.gz
share/doc/$name/README.md.gz
share/doc/$name/THIRD-PARTY-NOTICES.txt.gz
EXPECTED
outside="$(grep -v '^\./$' <<<"$paths" | grep -v '^\./usr/' || true)"
[ -z "$outside" ] || fail "the package installs outside /usr: $outside"
owners="$(awk '{ print $2 }' <<<"$listing" | sort -u)"
[ "$owners" = "root/root" ] || fail "files are owned by $owners"

# lintian: errors fail, everything else is shown.
if ! lintian --fail-on error "$deb" >"$pkg/lintian.txt" 2>&1; then
    fail "lintian finds errors:"
    cat "$pkg/lintian.txt" >&2
fi

# The desktop entry: valid, and naming an icon and a program that the package has.
entry="$usr/share/applications/com.kelderwick.kwt7.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
icon="$(sed -n 's/^Icon=//p' "$entry")"
[ "$(ls "$usr"/share/icons/hicolor/*/apps/"$icon".png | wc -l)" -ge 6 ] || fail "few icons named $icon"
program="$(sed -n 's/^Exec=//p' "$entry")"
[ -x "$usr/bin/$program" ] || fail "the entry starts $program, which is not in /usr/bin"

# The man pages: kwt7's written from its --help, with its synopsis and version.
page="$(zcat "$usr/share/man/man1/kwt7.1.gz")"
grep -q '^\.SH SYNOPSIS' <<<"$page" || fail "kwt7's man page has no synopsis"
grep -q "^\.TH KWT7 \"1\" .*\"KW-T7 Tube Bus Limiter $version\"" <<<"$page" || fail "kwt7's man page is not of $version"
grep -q -- '--threshold' <<<"$page" || fail "kwt7's man page lacks the options"
zcat "$usr/share/man/man1/kw-t7.1.gz" | grep -q '^\.SH NAME' || fail "kw-t7's man page has no name"

(cd "$pkg/out" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match the files"

exit "$status"
