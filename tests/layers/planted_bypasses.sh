#!/bin/sh
# The layers check reads what the compiler includes, not how an include is spelt: in a
# copy of the sources it must refuse each of these planted bypasses, naming the file.
#   sh tests/layers/planted_bypasses.sh [BUILD_DIR]
set -u
repo=$(cd "$(dirname "$0")/../.." && pwd -P)
build=${1:-}
[ -n "$build" ] && build=$(cd "$build" && pwd -P)
scratch=$(mktemp -d) || exit 2
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/scripts"
cp -p "$repo/scripts/check_layers.sh" "$scratch/scripts/"
cp -p "$repo/ARCHITECTURE.md" "$scratch/"
# -p keeps the times: the files left as they are keep the build's graph, the planted
# and changed ones are newer than it and go to the compiler.
cp -pR "$repo/src" "$scratch/src"
cd "$scratch/src" || exit 2

plant() {
    mkdir -p "$(dirname "$1")"
    printf '%s\n' "$2" >"$1"
}
# An include in angle brackets (the compiler finds it through the same -I).
plant db/PlantedAngle.cpp '#include <app/frmMain.h>'
# Spaces between "#" and "include", and a tab before the name.
plant db/PlantedSpaced.cpp '#  include	"directories/frmSPRAV.h"'
plant platform/PlantedSpaced.h '  #   include "db/Schema.h"'
# A file in a folder under db/ or platform/, reaching up by a relative path.
plant db/cache/PlantedDeep.h '#include "../../reports/frmTab.h"'
plant platform/linux/PlantedDeep.cpp '#include "app/Startup.h"'
# An include through a macro.
plant db/PlantedMacro.cpp '#define PLANTED_WINDOW "grades/frmHUsp.h"
#include PLANTED_WINDOW'
# A Qt Widgets header in the database layer, reached through a header of its own.
plant db/PlantedWidgets.h '#include <QtWidgets/QComboBox>'
plant db/PlantedWidgets.cpp '#include "db/PlantedWidgets.h"'
# A window whose class is declared final (its file name says nothing), over two lines,
# included from another window folder.
plant services/PlantedPanel.h '#include <QDialog>
class PlantedPanel final
    : public QDialog {};'
plant reports/PlantedUser.cpp '#include "services/PlantedPanel.h"'
# A file the build compiled, changed since: its recorded graph is out of date.
printf '#include "app/frmLogin.h"\n' >>platform/PasswordHash.h

out=$(sh ../scripts/check_layers.sh $build 2>&1)
code=$?
fail=0
if [ "$code" -ne 1 ]; then
    echo "the check exited $code, not 1"
    fail=1
fi
for expected in \
    "db/PlantedAngle.cpp: app/frmMain.h" \
    "db/PlantedSpaced.cpp: directories/frmSPRAV.h" \
    "platform/PlantedSpaced.h: db/Schema.h" \
    "db/cache/PlantedDeep.h: reports/frmTab.h" \
    "platform/linux/PlantedDeep.cpp: app/Startup.h" \
    "db/PlantedMacro.cpp: grades/frmHUsp.h" \
    "db/PlantedWidgets.cpp: QtWidgets/QComboBox" \
    "reports/PlantedUser.cpp: services/PlantedPanel.h" \
    "platform/PasswordHash.cpp: app/frmLogin.h" \
    "db/Session.cpp: app/frmLogin.h"; do
    if ! printf '%s\n' "$out" | grep -qxF "$expected"; then
        echo "not refused: $expected"
        fail=1
    fi
done
if [ "$fail" -ne 0 ]; then
    echo "--- the check said:"
    printf '%s\n' "$out"
    exit 1
fi
echo "layers bypasses: all refused"
