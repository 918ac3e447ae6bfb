#!/bin/sh
# Layers point one way: platform <- db <- the windows. Fails on an include that
# points upwards, naming the file and the line. A window folder reaches another window
# folder's windows only through the small headers that folder exports (listed in
# ARCHITECTURE.md under "Exported headers"), never through a header that declares a
# window. Also fails on a directory kind or a list code written as a bare number
# outside its one definition (db/DirectoryKind.h, db/ListCodes.h): code names them
# (kKindHolidays, kListMonths), and on a widget header in the database layer.
cd "$(dirname "$0")/../src" || exit 2
status=0
bad=$( { grep -n '#include "' platform/* 2>/dev/null | grep -v '#include "platform/' ;
         grep -n '#include "' db/* 2>/dev/null | grep -v '#include "\(platform\|db\)/' ; } )
if [ -n "$bad" ]; then
    echo "Upward includes (platform may include only platform; db only platform and db):"
    echo "$bad"
    status=1
fi

# Where a directory kind is held: the shared state, the windows' and dialogs' own
# copies, and the functions that take a kind first.
holders='gSprKind|WindowKind|ImportKind|CardKind|cardKind\(\)'
takers='FindDirectoryKind|DirectoryTable|DirectoryKeyField|DirectoryKindTitle|DirectoryRowTitle'
takers="$takers|HasDirectoryWindow|DirectoryTitle|DirectoryColumns|FixedDirectoryQuery"
takers="$takers|ToolbarButtonShown|LoadNewSpr|FindCardKind|CardKindHasFields|CardFieldsFor"
takers="$takers|ImportTableName|ImportRefusalOf|ImportColumns|MakeImportConfig"
takers="$takers|PlanSprDelete|ApplySprDelete|ReferenceChecks|ReferenceRefusalText"
sources=$(find . -name '*.cpp' -o -name '*.h' | grep -v '^\./db/\(DirectoryKind\|ListCodes\)\.' | sort)
# The files that work with directory kinds: there a plain `kind` is one.
kindfiles=$(grep -l '#include "\(db/DirectoryKind\|directories/DirectoryKinds\|import/ImportConfig\|record_editor/CardFields\)\.h"' $sources)
bare=$( {
    grep -nE "\b($holders) *([!=]=|=) *[0-9]" $sources
    grep -nE "\b($takers)\( *[0-9]" $sources
    grep -nE '\bFill(List|GroupListView)\([^,()]+, *[0-9]' $sources
    grep -nE '[.>]kind *[!=]= *[0-9]' $sources
    [ -n "$kindfiles" ] && grep -nE '\bkind *[!=]= *[0-9]' $kindfiles
    # A case label with a number in a switch over a kind.
    [ -n "$kindfiles" ] && awk '
        FNR == 1 { inKind = 0 }
        /switch *\(/ { inKind = ($0 ~ /switch *\(([A-Za-z_]+(\.|->))?kind *\)/) }
        inKind && /case +[0-9]+ *:/ { print FILENAME ":" FNR ":" $0 }
    ' $kindfiles
} | sed 's|^\./||' )
if [ -n "$bare" ]; then
    echo "Directory kinds and list codes go by name (db/DirectoryKind.h, db/ListCodes.h):"
    echo "$bare"
    status=1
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
    status=1
fi

# A window header: a frm*/Frm*/Form* header, or one declaring a class built on a Qt
# widget (a window, a dialog, a view).
is_window_header() {
    case "$(basename "$1")" in
        frm*.h | Frm*.h | Form*.h) return 0 ;;
    esac
    grep -q '^class [A-Za-z_0-9]* *:.*public Q\(Widget\|Dialog\|MainWindow\|Frame\|[A-Za-z]*View\|[A-Za-z]*Widget\)\b' "$1"
}

exported=$(sed -n '/^### Exported headers/,/^##/p' ../ARCHITECTURE.md |
           grep -o '`[a-z_]*/[A-Za-z0-9_]*\.h`' | tr -d '`')
for header in $exported; do
    if [ ! -f "$header" ]; then
        echo "ARCHITECTURE.md exports $header, which does not exist."
        status=1
    elif is_window_header "$header"; then
        echo "ARCHITECTURE.md exports $header, which declares a window."
        status=1
    fi
done

cross=$(for dir in */; do
    dir=${dir%/}
    case "$dir" in platform | db) continue ;; esac
    for file in "$dir"/*; do
        grep -n '#include "[a-z_]*/[^"]*\.h"' "$file" | while IFS= read -r line; do
            target=$(printf '%s\n' "$line" | sed 's/.*#include "\([^"]*\)".*/\1/')
            folder=${target%%/*}
            case "$folder" in platform | db | "$dir") continue ;; esac
            [ -f "$target" ] || continue
            if is_window_header "$target"; then
                printf '%s:%s\n' "$file" "$line"
            fi
        done
    done
done)
if [ -n "$cross" ]; then
    echo "Window headers included from another window folder (include what that folder"
    echo "exports instead; the list is in ARCHITECTURE.md, \"Exported headers\"):"
    echo "$cross"
    status=1
fi
[ "$status" -eq 0 ] && echo "layers: ok"
exit "$status"
