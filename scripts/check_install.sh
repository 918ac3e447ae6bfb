#!/bin/sh
# Installs a build tree into a temporary prefix and checks what a desktop needs of it:
# the files, the desktop entry and the AppStream metadata as their validators take them,
# and the installed program's answers to --version and to a wrong option.
set -u
build=${1:?usage: check_install.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail=0
say() { echo "install: $*"; fail=1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "install: cmake --install failed"; exit 1; }

for f in bin/tessora bin/tessora-xlsx \
    "share/tessora/Руководство пользователя.pdf" share/tessora/tessora.conf \
    "share/tessora/Помощник/index.htm" \
    share/applications/ru.tessora.Tessora.desktop \
    share/metainfo/ru.tessora.Tessora.metainfo.xml \
    share/icons/hicolor/scalable/apps/tessora.svg; do
    [ -e "$prefix/$f" ] || say "missing $f"
done
for size in 16 22 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/tessora.png"
    [ -s "$png" ] || say "missing the ${size}px icon"
done

desktop-file-validate "$prefix/share/applications/ru.tessora.Tessora.desktop" || say "desktop entry refused"
appstreamcli validate --no-net "$prefix/share/metainfo/ru.tessora.Tessora.metainfo.xml" >/dev/null ||
    say "AppStream metadata refused"

# The installed program answers without a display and without touching the user's files.
export ASAN_OPTIONS="detect_leaks=0"
unset DISPLAY WAYLAND_DISPLAY
version=$(cd / && "$prefix/bin/tessora" --version) || say "--version exited $?"
case "$version" in
    "Тессора "[0-9]*.[0-9]*.[0-9]*) ;;
    *) say "--version printed '$version'" ;;
esac
(cd / && "$prefix/bin/tessora" --help) | grep -q -- "--version" || say "--help does not list --version"
QT_QPA_PLATFORM=offscreen TESSORA_HOME="$prefix/home" "$prefix/bin/tessora" --no-such-option \
    >/dev/null 2>"$prefix/err"
code=$?
[ "$code" -eq 2 ] || say "a wrong option exited $code, not 2"
grep -q "неизвестный параметр «--no-such-option»" "$prefix/err" || say "a wrong option said: $(cat "$prefix/err")"
[ ! -e "$prefix/home" ] || say "a wrong option made the program's folder"

[ "$fail" -eq 0 ] && echo "install: ok"
exit "$fail"
