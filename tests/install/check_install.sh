#!/bin/sh
# Installs the build into a temporary DESTDIR (prefix /usr, as the Debian package does), lays the
# window test beside the installed program, makes the whole tree read-only and runs the test in it
# with a fresh home; then checks that the installed tree is exactly as installed.
#   check_install.sh <cmake> <build folder> <test program>
set -eu
cmake="$1"
build="$2"
driver="$3"

work="$(mktemp -d "${TMPDIR:-/tmp}/ovix-install-XXXXXX")"
cleanup() {
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

root="$work/root"
DESTDIR="$root" "$cmake" --install "$build" --prefix /usr >"$work/install.log" || {
    cat "$work/install.log" >&2
    exit 1
}
for f in usr/bin/ovix usr/share/ovix/ExempleOvixModelPlummer.ini usr/share/ovix/ExempleOvixModelGenerique.ini \
    usr/share/man/man1/ovix.1.gz usr/share/applications/io.github.ovix.Ovix.desktop \
    usr/share/metainfo/io.github.ovix.Ovix.metainfo.xml usr/share/icons/hicolor/scalable/apps/io.github.ovix.Ovix.svg \
    usr/share/icons/hicolor/48x48/apps/io.github.ovix.Ovix.png usr/share/icons/hicolor/256x256/apps/io.github.ovix.Ovix.png; do
    [ -f "$root/$f" ] || { echo "not installed: /$f" >&2; exit 1; }
done
[ -n "$(ls "$root/usr/share/ovix" | grep etoilesOvix)" ] || { echo "no star set installed" >&2; exit 1; }

cp "$driver" "$root/usr/bin/"
# Every file with its checksum and every folder: what the run must leave as it is.
listing() {
    (cd "$root" && find . -type d | sort && find . -type f -exec sha256sum {} + | sort -k 2)
}
listing >"$work/before"
chmod -R a-w "$root"

mkdir "$work/home"
status=0
HOME="$work/home" QT_QPA_PLATFORM=offscreen "$root/usr/bin/$(basename "$driver")" || status=$?

listing >"$work/after"
if ! cmp -s "$work/before" "$work/after"; then
    echo "the run changed the installed tree:" >&2
    diff "$work/before" "$work/after" >&2 || true
    status=1
fi
exit $status
