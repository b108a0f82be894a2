#!/bin/sh
# Installs the @PRODUCT@ @VERSION@ from this folder.
#
#   ./install.sh                for you: the VST3 plug-in in ~/.vst3, the LV2 plug-in in ~/.lv2,
#                               the app (kw-t7) and kwt7 in ~/.local/bin, the menu entry, icons,
#                               man pages and documents in ~/.local/share
#   sudo ./install.sh --system  for everyone, under /usr/local
#   ./install.sh --prefix DIR   for everyone, under DIR
#
# Running it again changes nothing that is already in place; uninstall.sh (also kept in
# share/@NAME@ of the place installed to) removes everything it installed.
set -eu

here="$(cd "$(dirname "$0")" && pwd)"

usage()
{
    sed -n '4,8s/^#//p' "$0"
}

case "${1:-}" in
    "") prefix="" ;;
    --system) prefix=/usr/local ;;
    --prefix)
        [ $# -ge 2 ] && [ -n "$2" ] || { usage >&2; exit 2; }
        prefix="$2"
        ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
esac

if [ -z "$prefix" ]; then
    vst3="$HOME/.vst3" lv2="$HOME/.lv2" bin="$HOME/.local/bin" share="$HOME/.local/share"
    where="for you"
else
    vst3="$prefix/lib/vst3" lv2="$prefix/lib/lv2" bin="$prefix/bin" share="$prefix/share"
    where="under $prefix"
fi
record="$share/@NAME@"

# The shared libraries the programs and plug-ins need, each with the Debian package that has it.
needs="
@NEEDS@
"

# Say which packages are missing before anything is changed; without ldconfig there is no asking.
libraries=""
for ldconfig in ldconfig /sbin/ldconfig /usr/sbin/ldconfig; do
    if libraries="$("$ldconfig" -p 2>/dev/null)"; then
        break
    fi
    libraries=""
done
if [ -n "$libraries" ]; then
    missing=""
    present="$(printf '%s\n' "$libraries" | awk 'NR > 1 { print $1 }')"
    for entry in $(printf '%s\n' "$needs" | awk 'NF == 2 { print $1 "=" $2 }'); do
        soname="${entry%%=*}" package="${entry#*=}"
        if ! printf '%s\n' "$present" | grep -qxF "$soname"; then
            case " $missing " in *" $package "*) ;; *) missing="${missing:+$missing }$package" ;; esac
        fi
    done
    if [ -n "$missing" ]; then
        echo "You need these packages first: $missing. On Debian or Ubuntu: sudo apt install $missing" >&2
        exit 1
    fi
fi

if [ -n "$prefix" ]; then
    writable="$prefix"
    while [ ! -d "$writable" ]; do writable="$(dirname "$writable")"; done
    if [ ! -w "$writable" ]; then
        echo "You cannot write to $prefix; run it as root (sudo ./install.sh $*)." >&2
        exit 1
    fi
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: >"$work/record"
: >"$work/changed"

# A folder, and every parent it needs, each created one noted as ours.
ensure_dir()
{
    [ -d "$1" ] && return 0
    ensure_dir "$(dirname "$1")"
    mkdir "$1"
    echo "d $1" >>"$work/record"
}

# One file, copied only when it differs, so that a second run leaves even the times alone.
put()
{
    ensure_dir "$(dirname "$2")"
    echo "f $2" >>"$work/record"
    cmp -s "$1" "$2" && return 0
    cp "$1" "$2"
    if [ -x "$1" ]; then chmod 0755 "$2"; else chmod 0644 "$2"; fi
    echo "$2" >>"$work/changed"
}

# Every file of a folder into another folder of the same layout.
put_tree()
{
    [ -d "$1" ] || return 0
    (cd "$1" && find . -type f) | sort | while IFS= read -r file; do
        put "$1/${file#./}" "$2/${file#./}"
    done
}

# A plug-in bundle is ours as a whole: files it held that this version lacks go too.
put_bundles()
{
    for bundle in "$1"/*; do
        [ -d "$bundle" ] || continue
        target="$2/$(basename "$bundle")"
        put_tree "$bundle" "$target"
        echo "b $target" >>"$work/record"
        (cd "$target" && find . -type f) | while IFS= read -r file; do
            if [ ! -e "$bundle/${file#./}" ]; then
                rm -f "$target/${file#./}"
                echo "$target/${file#./}" >>"$work/changed"
            fi
        done
    done
}

put_bundles "$here/lib/vst3" "$vst3"
put_bundles "$here/lib/lv2" "$lv2"
put_tree "$here/bin" "$bin"
for folder in icons man doc; do
    put_tree "$here/share/$folder" "$share/$folder"
done
# The menu entry starts the app by its full path, quoted: ~/.local/bin is not on every PATH.
exec_dir="$(printf '%s' "$bin" | sed 's/[&|\\]/\\&/g')"
for entry in "$here"/share/applications/*.desktop; do
    sed "s|^Exec=\(.*\)|Exec=\"$exec_dir/\1\"|" "$entry" >"$work/$(basename "$entry")"
    put "$work/$(basename "$entry")" "$share/applications/$(basename "$entry")"
done
put "$here/uninstall.sh" "$record/uninstall.sh"

# What an earlier install put in place and this one does not is removed; the folders it created
# stay on record, for uninstall.sh.
manifest="$record/installed"
if [ -f "$manifest" ]; then
    grep '^d ' "$manifest" >>"$work/record" || true
    grep '^f ' "$manifest" | cut -c3- | while IFS= read -r old; do
        if ! grep -qxF "f $old" "$work/record"; then
            rm -f "$old"
            echo "$old" >>"$work/changed"
        fi
    done
fi
sort -u "$work/record" >"$work/installed"
if ! cmp -s "$work/installed" "$manifest"; then
    cp "$work/installed" "$manifest"
    chmod 0644 "$manifest"
fi

if [ ! -s "$work/changed" ]; then
    echo "The @PRODUCT@ @VERSION@ is installed $where already; nothing changed."
    exit 0
fi
echo "Installed the @PRODUCT@ @VERSION@ $where:"
echo "  the VST3 plug-in in $vst3 and the LV2 plug-in in $lv2,"
echo "  the app (kw-t7, also in your desktop's menu) and kwt7 in $bin."
echo "To remove it: $record/uninstall.sh${prefix:+ --prefix $prefix}"
case ":$PATH:" in
    *":$bin:"*) ;;
    *) echo "$bin is not on your PATH: add it there to start kw-t7 and kwt7 by name." ;;
esac
