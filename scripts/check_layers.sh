#!/bin/sh
# Layers point one way: platform <- db <- the windows. Fails on an include that
# points upwards, naming the file and the line. A window folder reaches another window
# folder's windows only through the small headers that folder exports (listed in
# ARCHITECTURE.md under "Exported headers"), never through a header that declares a
# window.
cd "$(dirname "$0")/../src" || exit 2
status=0
bad=$( { grep -n '#include "' platform/* 2>/dev/null | grep -v '#include "platform/' ;
         grep -n '#include "' db/* 2>/dev/null | grep -v '#include "\(platform\|db\)/' ; } )
if [ -n "$bad" ]; then
    echo "Upward includes (platform may include only platform; db only platform and db):"
    echo "$bad"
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
