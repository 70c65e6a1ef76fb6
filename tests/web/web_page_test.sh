#!/bin/sh
# The web page in headless Chromium (web_page_test.py): installs what it
# needs when missing, builds the page from this build's fonts, runs the test.
#
# Usage: web_page_test.sh SOURCE_DIR BUILD_DIR [REAL_DATA_DIR]
# Exit status: 0 passed, 1 failed, 77 skipped (Emscripten, Chromium or
# Selenium could not be installed).
set -u
SRC=${1:?usage: $0 SOURCE_DIR BUILD_DIR [REAL_DATA_DIR]}
BIN=${2:?usage: $0 SOURCE_DIR BUILD_DIR [REAL_DATA_DIR]}
REAL=${3:-}

PACKAGES="emscripten chromium chromium-driver python3-selenium"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo -n"
    echo "Installing Debian packages:$missing"
    # One apt at a time on the machine: wait for a lock another run holds.
    if ! { $SUDO apt-get -o DPkg::Lock::Timeout=300 update -qq &&
           DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=300 install -y -qq \
               --no-install-recommends $missing; } >"$BIN/web-apt.log" 2>&1; then
        echo "SKIP: could not install$missing (see $BIN/web-apt.log)"
        exit 77
    fi
fi

PAGE="$BIN/web-page"
if ! "$SRC/tools/build_web.sh" "$BIN" "$PAGE" 4 >"$BIN/web-build.log" 2>&1; then
    echo "FAIL: the page did not build:"
    tail -30 "$BIN/web-build.log"
    exit 1
fi
exec /usr/bin/python3 "$SRC/tests/web/web_page_test.py" --page "$PAGE" --kelvano "$BIN/kelvano" \
    --demo "$BIN/shipped-demo" --keys "$SRC/tests/web/walkthrough.keys" ${REAL:+--real-data "$REAL"}
