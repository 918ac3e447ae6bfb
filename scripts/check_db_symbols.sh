#!/bin/sh
# The database layer holds no widget: none of its objects calls into Qt Widgets, however
# the call is declared (the layers check refuses the Qt Widgets headers; a declaration
# of its own needs none). The platform layer, which db links, holds the prompts and
# controls and links Qt Widgets, so the linker alone cannot refuse such a call: this
# reads the symbols each object leaves undefined and refuses those Qt Widgets defines.
#   sh scripts/check_db_symbols.sh LIBQT6WIDGETS ARCHIVE_OR_OBJECT...
# The build runs it on the db library each time it links tessora_layers_db.
export LC_ALL=C
widgets=$1
shift
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
nm -D --defined-only "$widgets" | awk '{ sub(/@.*/, "", $NF); print $NF }' | sort -u >"$work/defined" &&
    nm -A --undefined-only "$@" | awk '{ print $NF, $1 }' | sort -k1,1 >"$work/undefined" || exit 2
join "$work/defined" "$work/undefined" >"$work/calls"
if [ -s "$work/calls" ]; then
    echo "Calls into Qt Widgets from the database layer (nothing in src/db uses a widget):"
    while read -r symbol where; do
        echo "${where%:} $(echo "$symbol" | c++filt)"
    done <"$work/calls"
    exit 1
fi
exit 0
