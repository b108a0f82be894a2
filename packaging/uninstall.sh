#!/bin/sh
# Removes the @PRODUCT@ that install.sh installed: every file it put in place, the plug-in bundles,
# and the folders it created once they are empty. Give the same option as to install.sh.
#
#   ./uninstall.sh                what was installed for you
#   sudo ./uninstall.sh --system  what was installed under /usr/local
#   ./uninstall.sh --prefix DIR   what was installed under DIR
set -eu

usage()
{
    sed -n '5,7s/^#//p' "$0"
}

case "${1:-}" in
    "") share="$HOME/.local/share" where="for you" ;;
    --system) share="/usr/local/share" where="under /usr/local" ;;
    --prefix)
        [ $# -ge 2 ] && [ -n "$2" ] || { usage >&2; exit 2; }
        share="$2/share" where="under $2"
        ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
esac

record="$share/@NAME@"
manifest="$record/installed"
if [ ! -f "$manifest" ]; then
    echo "The @PRODUCT@ is not installed $where (there is no $manifest); nothing changed."
    exit 0
fi
if [ ! -w "$record" ]; then
    echo "You cannot remove what is in $record; run it as root (sudo $0 $*)." >&2
    exit 1
fi

# Read it all first: the record goes with the rest.
entries="$(cat "$manifest")"

while IFS= read -r entry; do
    path="${entry#? }"
    case "$entry" in
        "f "*) rm -f "$path" ;;
        "b "*) rm -rf "$path" ;;
    esac
done <<EOF
$entries
EOF
rm -f "$manifest"

# Deepest first, so a folder is empty by the time its turn comes; one that holds something else
# stays.
printf '%s\n' "$entries" | sed -n 's/^d //p' | sort -r | while IFS= read -r folder; do
    rmdir "$folder" 2>/dev/null || true
done

echo "Removed the @PRODUCT@ $where."
