#!/bin/bash
# The Debian package as a user gets it: built with CPack from the build
# folder, installed with dpkg into a clean root of its own (the machine's
# own package database is never touched), its files in place, the manual
# pages and the desktop entry well formed, one headless run of the
# installed program (which must find its title font under the prefix), and
# removed again without a trace.
#
# Usage: deb_install_test.sh BUILD_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (cpack or dpkg missing).
set -u

BUILD=${1:?usage: $0 BUILD_DIR}
BUILD=$(realpath "$BUILD")
for tool in cpack dpkg dpkg-deb; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kv-deb-test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
pass() { echo "ok:   $*"; }

# --- the package -----------------------------------------------------------------
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 ||
    { cat "$WORK/cpack.log"; fail "cpack did not build the package"; }
DEB=$(ls "$WORK"/pkg/kelvano_*.deb 2>/dev/null | head -1)
[ -n "$DEB" ] || fail "no kelvano_*.deb made"
pass "built $(basename "$DEB")"
depends=$(dpkg-deb -f "$DEB" Depends)
for p in libc6 libstdc++6 libsdl2-2.0-0 libxrl11; do
    case ", $depends," in *", $p,"*) ;; *) fail "Depends '$depends' lacks $p" ;; esac
done
pass "depends on $depends"

# lintian, pedantic and with its notes, where it is installed (the Spanish
# "serie" and the demo folder's README are overridden in the package).
if command -v lintian >/dev/null 2>&1; then
    tags=$(lintian --pedantic --display-info "$DEB" 2>&1 | grep -v 'running with root privileges')
    [ -z "$tags" ] || fail "lintian: $tags"
    pass "lintian --pedantic --display-info says nothing"
fi

# --- installed into a clean root ---------------------------------------------------
ROOT="$WORK/root"
mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates"
touch "$ROOT/var/lib/dpkg/status" "$ROOT/var/lib/dpkg/available"
FORCE=--force-depends
[ "$(id -u)" -eq 0 ] || FORCE="$FORCE,not-root"
dpkg --root="$ROOT" --log=/dev/null "$FORCE" -i "$DEB" >"$WORK/dpkg.log" 2>&1 ||
    { cat "$WORK/dpkg.log"; fail "dpkg -i failed"; }
dpkg --root="$ROOT" -s kelvano 2>/dev/null | grep -q '^Status: install ok installed' ||
    fail "dpkg does not list kelvano as installed"
pass "dpkg installed it into a clean root"

for f in usr/bin/kelvano usr/bin/talmiron usr/share/kelvano/f1s16x32.bin \
    usr/share/kelvano/demo/MO_ZR.DAT usr/share/kelvano/demo/kelvano.cnf \
    usr/share/man/man1/kelvano.1.gz usr/share/man/man1/talmiron.1.gz \
    usr/share/applications/kelvano.desktop usr/share/icons/hicolor/scalable/apps/kelvano.svg \
    usr/share/doc/kelvano/copyright usr/share/doc/kelvano/changelog.gz; do
    [ -s "$ROOT/$f" ] || fail "the package has no /$f"
done
pass "programs, title font, demo, manual pages, desktop entry, icon and notices in place"

if command -v groff >/dev/null 2>&1; then
    for page in kelvano talmiron; do
        out=$(gzip -dc "$ROOT/usr/share/man/man1/$page.1.gz" | groff -man -ww -z -K utf8 2>&1)
        [ -z "$out" ] || fail "$page.1: $out"
    done
    gzip -dc "$ROOT/usr/share/man/man1/kelvano.1.gz" | grep -qF '\-\-convert' ||
        fail "kelvano.1 does not describe --convert"
    pass "the manual pages format without warnings"
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
    out=$(desktop-file-validate "$ROOT/usr/share/applications/kelvano.desktop" 2>&1)
    [ -z "$out" ] || fail "kelvano.desktop: $out"
    pass "the desktop entry is valid"
fi
grep -q '^Exec=kelvano --home %F$' "$ROOT/usr/share/applications/kelvano.desktop" ||
    fail "the desktop entry does not start kelvano in its working folder with the files given"
grep -q '^MimeType=application/x-kelvano-xry;$' "$ROOT/usr/share/applications/kelvano.desktop" ||
    fail "the desktop entry does not take measurement files"

# The measurement file type: the XR01 line or the .xry name tells it.
MIME_XML="$ROOT/usr/share/mime/packages/kelvano.xml"
[ -s "$MIME_XML" ] || fail "the package has no /usr/share/mime/packages/kelvano.xml"
if command -v update-mime-database >/dev/null 2>&1; then
    mkdir -p "$WORK/mime/packages"
    cp "$MIME_XML" "$WORK/mime/packages/"
    update-mime-database "$WORK/mime" >"$WORK/mime.log" 2>&1 ||
        { cat "$WORK/mime.log"; fail "update-mime-database refused kelvano.xml"; }
    grep -qx '[0-9]*:application/x-kelvano-xry:\*\.xry' "$WORK/mime/globs2" ||
        fail "no *.xry glob in the MIME database"
    grep -aq 'XR01' "$WORK/mime/magic" || fail "no XR01 magic in the MIME database"
    pass "the MIME type knows measurement files by their XR01 line and the *.xry name"
fi

# --- the installed program runs ---------------------------------------------------------
version=$("$ROOT/usr/bin/kelvano" --version) || fail "kelvano --version failed"
[ "$version" = "$("$BUILD/kelvano" --version)" ] || fail "the version is '$version'"
pass "kelvano --version says '$version'"
"$ROOT/usr/bin/talmiron" --version >/dev/null || fail "talmiron --version failed"

# Drive C: without the title font: the installed program has to find its own.
mkdir "$WORK/drive" "$WORK/drive2"
cp "$ROOT/usr/share/kelvano/demo/"*.DAT "$ROOT/usr/share/kelvano/demo/kelvano.cnf" "$WORK/drive/"
cp "$WORK/drive/"* "$WORK/drive2/"
# The title screen is taken first, while its lettering shows.
keys='F{enter}{enter}MO_ZR.DAT{enter}{esc}{f12}'
KELVANO_ICA="$WORK/ica" "$ROOT/usr/bin/kelvano" --keys - --drive-c "$WORK/drive" \
    --state "$WORK/state.json" <<<"{shot $WORK/installed.png}$keys" \
    >"$WORK/run.out" 2>&1 || { cat "$WORK/run.out"; fail "the headless run failed"; }
grep -q '"attLoaded": 1' "$WORK/state.json" || fail "the run did not read MO_ZR.DAT"
[ -s "$WORK/drive/KELV0001.PNG" ] || fail "{f12} wrote no KELV0001.PNG"
pass "a headless run of the installed program read a spectrum and saved a picture"
KELVANO_ICA="$WORK/ica" "$BUILD/kelvano" --keys - --drive-c "$WORK/drive2" \
    <<<"{shot $WORK/built.png}" >/dev/null 2>&1 || fail "the built program failed"
cmp -s "$WORK/installed.png" "$WORK/built.png" ||
    fail "the installed program's screen differs from the built one's (title font not found?)"
pass "the installed program found its title font"

# The window lives in a module of its own: the program itself does not
# link SDL, the module does, and the installed program finds it (with no
# display to open, the reason given is the display, not the module).
module=$(find "$ROOT/usr/lib" -name kelvano-window.so 2>/dev/null | head -1)
[ -n "$module" ] || fail "the package has no kelvano-window.so"
if command -v readelf >/dev/null 2>&1; then
    readelf -d "$ROOT/usr/bin/kelvano" | grep -q 'NEEDED.*libSDL2' && fail "kelvano links SDL"
    readelf -d "$module" | grep -q 'NEEDED.*libSDL2' || fail "the window module lacks SDL"
fi
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER KELVANO_ICA="$WORK/ica" \
    "$ROOT/usr/bin/kelvano" --drive-c "$WORK/drive" 2>&1 </dev/null)
case "$out" in
    *"window module"*) fail "the installed program did not load its window module: $out" ;;
    *"no display available"*) ;;
    *) fail "the installed program without a display said: $out" ;;
esac
pass "the window module $(basename "$module") is installed and found; only it links SDL"

# xraylib is loaded when the reference data are first asked for: the
# program does not link it, and the installed program still has the
# tabulated Mo K alpha (the doublet's mean, about 71.07 pm).
if command -v readelf >/dev/null 2>&1; then
    readelf -d "$ROOT/usr/bin/kelvano" | grep -q 'NEEDED.*libxrl' && fail "kelvano links xraylib"
fi
out=$("$ROOT/usr/bin/kelvano" --lines "$ROOT/usr/share/kelvano/demo/MO_SIN.DAT" 2>&1) ||
    fail "kelvano --lines failed: $out"
printf '%s\n' "$out" | grep -qP '^line_Ka_pm\t[0-9.]+\t[0-9.]+\t71\.0[6-9][0-9]$' ||
    fail "the installed program has no tabulated Mo K alpha: $out"
pass "xraylib is loaded on first use and gives the tabulated lines"

# Started as the desktop entry starts it: its working folder made on first
# use, with the demo spectra of the package in it, and a file given read.
mkdir "$WORK/user"
env -u XDG_DOCUMENTS_DIR HOME="$WORK/user" XDG_CONFIG_HOME="$WORK/user/.config" KELVANO_ICA="$WORK/ica" \
    "$ROOT/usr/bin/kelvano" --home --keys - --state "$WORK/home.json" \
    "$ROOT/usr/share/kelvano/demo/MO_ZR.DAT" <<<"" >"$WORK/run.out" 2>&1 ||
    { cat "$WORK/run.out"; fail "the --home run failed"; }
[ -s "$WORK/user/kelvano/MO_SIN.DAT" ] || fail "--home made no ~/kelvano with the demo in it"
grep -q '"graphState": 1' "$WORK/home.json" || fail "the file given was not shown"
pass "--home made ~/kelvano with the demo spectra and showed the file given"

# --- and removed again -----------------------------------------------------------------------
dpkg --root="$ROOT" --log=/dev/null "$FORCE" -r kelvano >"$WORK/dpkg.log" 2>&1 ||
    { cat "$WORK/dpkg.log"; fail "dpkg -r failed"; }
left=$(find "$ROOT/usr" -type f 2>/dev/null | head -3)
[ -z "$left" ] || fail "files left after removal: $left"
pass "dpkg removed it without a trace"
echo "PASS"
