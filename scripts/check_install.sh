#!/bin/sh
# Installs a build tree into a temporary prefix and checks what a desktop and a Debian
# system need of it: the files, the menu entries and the AppStream metadata as their
# validators take them, the manual page, the package's documents and configuration
# file, and the installed program's answers to --version and to a wrong option. A second
# install under the system's prefix /usr (into a DESTDIR, as the package is made) checks
# where the configuration file goes there.
set -u
build=${1:?usage: check_install.sh BUILD_DIR}
prefix=$(mktemp -d)
system=$(mktemp -d)
trap 'rm -rf "$prefix" "$system"' EXIT
fail=0
say() { echo "install: $*"; fail=1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "install: cmake --install failed"; exit 1; }
DESTDIR=$system cmake --install "$build" --prefix /usr >/dev/null ||
    { echo "install: cmake --install under /usr failed"; exit 1; }

manual="share/tessora/Руководство пользователя.pdf"
for f in bin/tessora lib/tessora/tessora-xlsx "$manual" etc/tessora/tessora.conf \
    "share/tessora/Помощник/index.htm" \
    share/applications/ru.tessora.Tessora.desktop \
    share/applications/ru.tessora.Tessora.Manual.desktop \
    share/metainfo/ru.tessora.Tessora.metainfo.xml \
    share/icons/hicolor/scalable/apps/tessora.svg \
    share/man/man1/tessora.1.gz share/doc/tessora/copyright share/doc/tessora/changelog.gz; do
    [ -e "$prefix/$f" ] || say "missing $f"
done
# The workbook writer is the program's own, not for every user's PATH.
[ -x "$prefix/lib/tessora/tessora-xlsx" ] || say "lib/tessora/tessora-xlsx is not executable"
for f in bin/tessora-xlsx share/tessora/tessora.conf; do
    [ ! -e "$prefix/$f" ] || say "$f is installed"
done
[ "$(ls "$prefix/bin")" = tessora ] || say "bin/ holds more than tessora: $(ls "$prefix/bin")"

# Under /usr the deployment values are the package's configuration file in /etc, listed
# as a conffile, so that an upgrade keeps the administrator's changes.
[ -f "$system/etc/tessora/tessora.conf" ] || say "under /usr, tessora.conf is not in /etc/tessora"
[ ! -e "$system/usr/etc" ] || say "under /usr, something went to /usr/etc"
[ "$(cat "$build/debian/conffiles" 2>/dev/null)" = /etc/tessora/tessora.conf ] ||
    say "the package's conffiles do not list /etc/tessora/tessora.conf"

# The package's suggested packages as cpack writes them: LibreOffice Writer, through
# which the import reads legacy .doc documents.
printf 'include("%s")\nmessage("${CPACK_DEBIAN_PACKAGE_SUGGESTS}")\n' "$build/CPackConfig.cmake" \
    >"$system/suggests.cmake"
suggests=$(cmake -P "$system/suggests.cmake" 2>&1)
echo ", $suggests," | grep -q ', *libreoffice-writer *,' ||
    say "the package suggests '$suggests', not libreoffice-writer"

# The copyright file in Debian's machine-readable form, naming the program's licence.
copyright="$prefix/share/doc/tessora/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    say "the copyright file is not machine-readable"
grep -q '^Files: \*$' "$copyright" && grep -q '^License: proprietary$' "$copyright" ||
    say "the copyright file has no Files paragraph with its licence"
gzip -t "$prefix/share/doc/tessora/changelog.gz" 2>/dev/null &&
    zcat "$prefix/share/doc/tessora/changelog.gz" | head -n 1 | grep -q '^tessora ([0-9.]*) ' ||
    say "the changelog is not a package changelog"

# The manual page: compressed, read by groff without a warning, naming what it must.
page="$prefix/share/man/man1/tessora.1.gz"
if gzip -t "$page" 2>/dev/null; then
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z -K utf8 2>&1)
    [ -z "$warnings" ] || say "groff reads the manual page with warnings: $warnings"
    for word in -- --help --version TESSORA_HOME .local/share/tessora .config/tessora/tessora.conf \
        /etc/tessora/tessora.conf; do
        zcat "$page" | sed 's/\\-/-/g' | grep -qF -- "$word" || say "the manual page does not name $word"
    done
else
    say "the manual page is not a gzip file"
fi
for size in 16 22 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/tessora.png"
    [ -s "$png" ] || say "missing the ${size}px icon"
done

for entry in ru.tessora.Tessora ru.tessora.Tessora.Manual; do
    desktop-file-validate "$prefix/share/applications/$entry.desktop" || say "desktop entry $entry refused"
    grep -qx 'Categories=Education;' "$prefix/share/applications/$entry.desktop" ||
        say "desktop entry $entry is not in Education alone"
done
# The manual's entry opens the installed PDF with the desktop's viewer.
entry=$prefix/share/applications/ru.tessora.Tessora.Manual.desktop
grep -qx 'Name=Тессора - Руководство пользователя' "$entry" || say "the manual's entry has another name"
grep -q "^Exec=.*xdg-open.* \"$prefix/$manual\"\$" "$entry" || say "the manual's entry does not open $prefix/$manual"
grep -q "^Exec=.* \"/usr/$manual\"\$" "$system/usr/share/applications/ru.tessora.Tessora.Manual.desktop" ||
    say "under /usr, the manual's entry does not open /usr/$manual"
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
