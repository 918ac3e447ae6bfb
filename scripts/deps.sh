#!/bin/sh
# Installs the Debian packages the program and its tests need, when any is missing.
# Extra package names given as arguments are installed with them (scripts/fuzz.sh
# asks so for clang and its libFuzzer runtime).
set -e
PACKAGES="cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
qt6-base-dev libgl-dev qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n libsqlite3-dev libssl-dev libcurl4-openssl-dev libquazip1-qt6-dev libicu-dev \
qtkeychain-qt6-dev libfreexl-dev mdbtools-dev libxlsxwriter-dev clang-format poppler-utils strace git fonts-dejavu-core \
desktop-file-utils appstream dpkg-dev dbus-daemon groff-base xvfb libxcb1-dev $*"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
