#!/bin/sh
# A call upwards declared weak links: the linker leaves a weak undefined symbol
# (frmMain* TheMainWindow() __attribute__((weak)); or #pragma weak) unresolved in the
# layer programs (tessora_layers_platform, tessora_layers_db) and binds it in the
# program to the function of the layer above; a weak definition of a layer's own is
# replaced in the program by the strong one of a layer above; and a strong definition
# of a layer's own that a layer above defines too is, in the program, the one the
# linker takes first: the layer above's, whose archive it reads first, and the lower
# layer's object is not linked at all when nothing else of it is needed (its calls go
# up). This reads the symbols of each layer's objects and refuses a weak undefined one
# (nm: w, v) that a layer above defines and neither that layer nor one below it does,
# a weak definition (W, V, u) that a layer above defines strongly, and a strong
# definition that another layer defines strongly too.
#   sh scripts/check_weak_calls.sh FILE... [-- FILE...]...
# Each group of archives and objects is a layer, from the lowest up. The build runs it
# on the platform, db and windows libraries and the object of main.cpp each time one of
# them is made again.
export LC_ALL=C
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
layers=1
for arg; do
    [ "$arg" = -- ] && layers=$((layers + 1))
done
# Per layer N, as "SYMBOL FILE:" lines: "defined.N" every symbol its files define,
# "strong.N" those defined strongly, "weakdef.N" those defined weakly and "weak.N" its
# weak undefined ones (the top layer calls nothing above it: of it, only what it
# defines is read).
n=1
for list in defined strong weakdef weak; do : >"$work/$list.1"; done
while [ $# -gt 0 ]; do
    if [ "$1" = -- ]; then
        n=$((n + 1))
        for list in defined strong weakdef weak; do : >"$work/$list.$n"; done
    else
        nm -A -g --defined-only "$1" >"$work/nm" || exit 2
        awk -v out="$work" -v n="$n" -v top="$((n == layers))" '
            NF >= 3 {
                file = $1
                sub(/:[0-9a-f]*$/, ":", file)
                print $NF, file >> (out "/defined." n)
                if ($(NF - 1) ~ /^[WVu]$/) {
                    if (!top) print $NF, file >> (out "/weakdef." n)
                } else {
                    print $NF, file >> (out "/strong." n)
                }
            }
        ' "$work/nm"
        if [ "$n" -lt "$layers" ]; then
            nm -A --undefined-only "$1" >"$work/nm" || exit 2
            awk '$(NF - 1) == "w" || $(NF - 1) == "v" { print $NF, $1 }' "$work/nm" >>"$work/weak.$n"
        fi
    fi
    shift
done
# Prints "FILE: SYMBOL" for each line of $2 ("SYMBOL FILE:") whose symbol is in $1.
report() {
    join "$1" "$2" | while read -r symbol where; do
        echo "${where%:} $(echo "$symbol" | c++filt)"
    done
}
status=0
: >"$work/below"
i=1
while [ "$i" -lt "$n" ]; do
    cut -d' ' -f1 "$work/defined.$i" | sort -u - "$work/below" -o "$work/below"
    j=$((i + 1))
    : >"$work/above"
    : >"$work/strongabove"
    while [ "$j" -le "$n" ]; do
        cut -d' ' -f1 "$work/defined.$j" >>"$work/above"
        cut -d' ' -f1 "$work/strong.$j" >>"$work/strongabove"
        j=$((j + 1))
    done
    sort -u "$work/above" | comm -23 - "$work/below" >"$work/up"
    sort -u "$work/strongabove" -o "$work/strongabove"
    sort -k1,1 "$work/weak.$i" | report "$work/up" - >>"$work/calls"
    sort -k1,1 "$work/weakdef.$i" | report "$work/strongabove" - >>"$work/replaced"
    sort -k1,1 "$work/strong.$i" | report "$work/strongabove" - >>"$work/twice"
    i=$((i + 1))
done
if [ -s "$work/calls" ]; then
    echo "Weak calls into a layer above (declared weak, they link, and the program runs them):"
    cat "$work/calls"
    status=1
fi
if [ -s "$work/replaced" ]; then
    echo "Weak definitions that a layer above replaces in the program (its function runs):"
    cat "$work/replaced"
    status=1
fi
if [ -s "$work/twice" ]; then
    echo "Definitions that a layer above defines too (the program links one of them, and"
    echo "this layer's calls may run the one above):"
    cat "$work/twice"
    status=1
fi
exit "$status"
