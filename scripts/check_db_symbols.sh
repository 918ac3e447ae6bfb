#!/bin/sh
# The database layer holds no widget: none of its objects calls into the libraries of
# widgets (Qt Widgets, Qt Print Support with its print dialogs and preview, Qt Charts
# with its chart views), however the call is declared (the layers check refuses the Qt
# Widgets headers, which those libraries' widget headers include; a declaration of its
# own needs none). The platform layer, which db links, holds the prompts, controls and
# print preview and links Qt Widgets and Qt Print Support, so the linker alone cannot
# refuse such a call: this reads the symbols each object leaves undefined and refuses
# those that one of these libraries defines.
#   sh scripts/check_db_symbols.sh LIBRARY... -- ARCHIVE_OR_OBJECT...
# The build runs it on the db library each time it links tessora_layers_db.
export LC_ALL=C
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
: >"$work/libraries"
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    nm -D --defined-only "$1" >"$work/nm" || exit 2
    awk -v lib="${1##*/}" '{ sub(/@.*/, "", $NF); print $NF, lib }' "$work/nm" >>"$work/libraries"
    shift
done
if [ $# -lt 2 ]; then
    echo "check_db_symbols: sh scripts/check_db_symbols.sh LIBRARY... -- ARCHIVE_OR_OBJECT..."
    exit 2
fi
shift
sort -u -k1,1 "$work/libraries" >"$work/defined"
nm -A --undefined-only "$@" | awk '{ print $NF, $1 }' | sort -k1,1 >"$work/undefined" || exit 2
join "$work/defined" "$work/undefined" >"$work/calls"
if [ -s "$work/calls" ]; then
    echo "Calls into the widget libraries from the database layer (nothing in src/db uses a widget):"
    while read -r symbol lib where; do
        echo "${where%:} $(echo "$symbol" | c++filt) ($lib)"
    done <"$work/calls"
    exit 1
fi
exit 0
