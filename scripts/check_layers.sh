#!/bin/sh
# Layers point one way: platform <- db <- the windows. Fails on an include that
# points upwards, naming the file and the line.
cd "$(dirname "$0")/../src" || exit 2
bad=$( { grep -n '#include "' platform/* 2>/dev/null | grep -v '#include "platform/' ;
         grep -n '#include "' db/* 2>/dev/null | grep -v '#include "\(platform\|db\)/' ; } )
if [ -n "$bad" ]; then
    echo "Upward includes (platform may include only platform; db only platform and db):"
    echo "$bad"
    exit 1
fi

# The database layer has no widget: no header of Qt Widgets in src/db (the widgets
# the lists go into are filled by the platform layer).
headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || qmake6 -query QT_INSTALL_HEADERS 2>/dev/null)
if [ ! -d "$headers/QtWidgets" ]; then
    echo "layers: the Qt Widgets headers are not found (qtpaths6 --query QT_INSTALL_HEADERS)"
    exit 2
fi
widgets=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' db/* 2>/dev/null |
    while IFS= read -r line; do
        name=$(printf '%s\n' "$line" | sed 's/.*<\([^>]*\)>.*/\1/')
        case "$name" in
            QtWidgets | QtWidgets/*) echo "$line" ;;
            *) [ -e "$headers/QtWidgets/$name" ] && echo "$line" ;;
        esac
    done)
if [ -n "$widgets" ]; then
    echo "Widget headers in the database layer (src/db includes no Qt Widgets header):"
    echo "$widgets"
    exit 1
fi
echo "layers: ok"
