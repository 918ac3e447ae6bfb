#!/bin/sh
# Layers point one way: platform <- db <- the windows. What a file includes is read from
# the include graph the compiler reports, never from the spelling of an #include line:
#   - a file of platform/ (or of a folder under it) reaches only platform/; one of db/
#     only platform/ and db/; and nothing of db/ reaches a Qt Widgets header;
#   - a window folder reaches another window folder's windows only through the small
#     headers that folder exports (listed in ARCHITECTURE.md under "Exported headers"),
#     never a header that declares a window (frm*.h, Form*.h, or a class built on a Qt
#     widget, however it is declared).
# Also fails on a directory kind or a list code made from a bare number outside its one
# definition (db/DirectoryKind.h, db/ListCodes.h), where the compiler cannot refuse it:
# code names them (kKindHolidays, kListMonths).
#
#   sh scripts/check_layers.sh [BUILD_DIR]
#
# With a build tree of the Makefile generator, the graph of a file the build compiled is
# its dependency file (*.o.d) as long as no file of the program it names is newer than
# it; the preprocessor (g++ -M) is asked about every other file. Without a build tree it
# is asked about every file, which takes longer.
build=${1:-}
if [ -n "$build" ]; then
    build=$(cd "$build" && pwd -P) || exit 2
fi
cd "$(dirname "$0")/../src" || exit 2
src=$(pwd -P)
status=0
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT

headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || qmake6 -query QT_INSTALL_HEADERS 2>/dev/null)
if [ ! -d "$headers/QtWidgets" ]; then
    echo "layers: the Qt Widgets headers are not found (qtpaths6 --query QT_INSTALL_HEADERS)"
    exit 2
fi

# Every file of the program (relative to src/) with its modification time.
find . \( -name '*.cpp' -o -name '*.h' \) -type f -printf '%T@ %P\n' | sort -k2 >"$work/files"

# Make rules (dependency files, g++ -M output) as lines "FILE DEP": FILE a rule's first
# prerequisite, DEP each one after it; a file of the program is named relative to src/,
# anything else as the compiler wrote it. The file DEPFILES lists the rule files as
# "MTIME PATH": a rule is kept when no file of the program it names is newer than MTIME
# ("-": always). BASE is the folder the compiler ran in, ROOT the src/ folder it read.
rules_to_edges='
    function norm(p,   n, parts, out, i, k) {
        if (substr(p, 1, 1) != "/") p = base "/" p
        n = split(p, parts, "/"); k = 0
        for (i = 1; i <= n; i++) {
            if (parts[i] == "" || parts[i] == ".") continue
            if (parts[i] == "..") { if (k > 0) k--; continue }
            out[++k] = parts[i]
        }
        p = ""
        for (i = 1; i <= k; i++) p = p "/" out[i]
        return p
    }
    function name(p,   full) {
        full = norm(p)
        if (substr(full, 1, length(root)) == root && substr(full, length(root) + 1) in mtime)
            return substr(full, length(root) + 1)
        return substr(p, 1, 1) == "/" ? full : p
    }
    # Reads the rules of one stream (a line ending in a backslash goes on); "file" and
    # "dep" hold the rule being read, which flush() prints whole or not at all.
    function read(stream, made,   line, n, i, t, count, fresh) {
        count = 0; fresh = 1; file = ""
        while ((getline line < stream) > 0) {
            sub(/\\$/, "", line)
            n = split(line, t, " ")
            for (i = 1; i <= n; i++) {
                if (t[i] ~ /:$/) {
                    if (file != "") flush(made, fresh, count)
                    file = ""; count = 0; fresh = 1
                    continue
                }
                if (file == "") {
                    file = name(t[i])
                    if (!(file in mtime) || (made != "" && mtime[file] + 0 > made)) fresh = 0
                    continue
                }
                dep[++count] = name(t[i])
                if (dep[count] in mtime && made != "" && mtime[dep[count]] + 0 > made) fresh = 0
            }
        }
        if (file != "") flush(made, fresh, count)
        close(stream)
    }
    function flush(made, fresh, count,   i) {
        if (!(file in mtime) || !fresh) return
        for (i = 1; i <= count; i++) print file, dep[i]
    }
    BEGIN {
        while ((getline line < files) > 0) {
            split(line, f, " ")
            mtime[f[2]] = f[1]
        }
        while ((getline line < depfiles) > 0) {
            made = line; sub(/ .*/, "", made)
            path = substr(line, length(made) + 2)
            read(path, made == "-" ? "" : made + 0)
        }
    }
'
: >"$work/graph"
if [ -n "$build" ] && [ -f "$build/CMakeCache.txt" ]; then
    root=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
    find "$build" -name '*.o.d' -type f -printf '%T@ %p\n' >"$work/depfiles"
    awk -v base="$build" -v root="$root/src/" -v files="$work/files" \
        -v depfiles="$work/depfiles" "$rules_to_edges" >"$work/graph"
fi

# The files the build's graph does not answer for: those it did not compile, and the
# headers that no compiled file of their own top folder reaches (a header reached only
# from another folder is judged by that folder's rules there, not by its own).
awk '
    FILENAME == ARGV[1] { own[$2] = 1; next }
    {
        top = $1; sub(/\/.*/, "", top)
        seen[$1] = 1
        dtop = $2; sub(/\/.*/, "", dtop)
        if ($2 in own && dtop == top) seen[$2] = 1
    }
    END { for (f in own) if (!(f in seen)) print f }
' "$work/files" "$work/graph" | sort >"$work/ask"
if [ -s "$work/ask" ]; then
    jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
    # -nostdinc: headers of the system and of Qt are named, not read (-MG), so only the
    # program's own files are opened.
    xargs -P "$jobs" -n 4 sh -c \
        'exec g++ -std=c++20 -x c++ -M -MG -nostdinc -nostdinc++ -I . "$@" >"$0.$$.rules"' \
        "$work/asked" <"$work/ask" 2>"$work/errors" || {
        echo "layers: the preprocessor could not read the sources:"
        cat "$work/errors"
        exit 2
    }
    for rules in "$work"/asked.*.rules; do echo "- $rules"; done >"$work/rulefiles"
    awk -v base="$src" -v root="$src/" -v files="$work/files" -v depfiles="$work/rulefiles" \
        "$rules_to_edges" >>"$work/graph"
fi
sort -u "$work/graph" -o "$work/graph"

# The window headers: by name, or declaring a class built on a Qt widget (comments
# dropped, declarations over several lines, "final", export macros and attributes
# allowed).
grep '\.h$' "$work/files" | cut -d' ' -f2 | xargs perl -0777 -ne '
    my $text = $_;
    $text =~ s{/\*.*?\*/}{ }gs;
    $text =~ s{//[^\n]*}{ }g;
    (my $base = $ARGV) =~ s{.*/}{};
    my $window = $base =~ /^(frm|Frm|Form)/;
    # A class head runs from "class" or "struct" to its brace; its bases follow the
    # first colon that is not part of "::".
    while (!$window && $text =~ /\b(?:class|struct)\b([^;{}]*)\{/g) {
        my $head = $1;
        $head =~ s/::/ /g;
        $window = 1 if $head =~ /:.*\bQ\w*(?:Widget|Dialog|MainWindow|Frame|View)\b/s;
    }
    print "$ARGV\n" if $window;
' >"$work/windows"

ls "$headers/QtWidgets" >"$work/qtwidgets"
awk -v out="$work" '
    FILENAME == ARGV[1] { window[$1] = 1; next }
    FILENAME == ARGV[2] { widget[$1] = 1; next }
    FILENAME == ARGV[3] { own[$2] = 1; next }
    {
        file = $1; dep = $2
        if (file !~ /\//) next
        top = file; sub(/\/.*/, "", top)
        if (dep in own) {
            dtop = dep; sub(/\/.*/, "", dtop)
            if (top == "platform" && dtop != "platform" ||
                top == "db" && dtop != "platform" && dtop != "db")
                print file ": " dep > (out "/upward")
            else if (top != "platform" && top != "db" && dtop != "platform" &&
                     dtop != "db" && dtop != top && dep in window)
                print file ": " dep > (out "/cross")
        } else if (top == "db" && (dep ~ /(^|\/)QtWidgets(\/|$)/ || dep in widget)) {
            print file ": " dep > (out "/widgets")
        }
    }
' "$work/windows" "$work/qtwidgets" "$work/files" "$work/graph"

if [ -s "$work/upward" ]; then
    echo "Upward includes (platform reaches only platform; db only platform and db):"
    cat "$work/upward"
    status=1
fi
if [ -s "$work/widgets" ]; then
    echo "Widget headers in the database layer (nothing in src/db reaches Qt Widgets):"
    cat "$work/widgets"
    status=1
fi
if [ -s "$work/cross" ]; then
    echo "Window headers reached from another window folder (include what that folder"
    echo "exports instead; the list is in ARCHITECTURE.md, \"Exported headers\"):"
    cat "$work/cross"
    status=1
fi

exported=$(sed -n '/^### Exported headers/,/^##/p' ../ARCHITECTURE.md |
           grep -o '`[a-z_]*/[A-Za-z0-9_]*\.h`' | tr -d '`')
for header in $exported; do
    if [ ! -f "$header" ]; then
        echo "ARCHITECTURE.md exports $header, which does not exist."
        status=1
    elif grep -qx "$header" "$work/windows"; then
        echo "ARCHITECTURE.md exports $header, which declares a window."
        status=1
    fi
done

# Directory kinds and list codes are types of their own (db/DirectoryKind.h,
# db/ListCodes.h) with no conversion from a number: DirectoryTable(8), case 8:, kind < 8,
# r.kind = 8 and CardRequest(8, ...) do not compile. What the compiler lets through is
# refused here: a number made into a kind or a code (a cast, DirectoryKind{8},
# KindFromNumber(8)), and a kind's or a code's number compared or switched on as a
# number (KindNumber(kind) == 8). GetSprFieldById's lookups 0..9 are list codes.
sources=$(find . -name '*.cpp' -o -name '*.h' | grep -v '^\./db/\(DirectoryKind\|ListCodes\)\.' | sort)
types='DirectoryKind|ListCode'
numbers='KindNumber|ListNumber'
compare='==|!=|<=|>=|<|>'
bare=$( {
    grep -nE "_cast *< *($types) *>" $sources
    grep -nE "\b($types) *[({]" $sources
    grep -nE "\( *($types) *\) *[-+(0-9A-Za-z_]" $sources |
        grep -vE "\( *($types) *\) *(const|override|noexcept|final)\b"
    grep -nE '\bKindFromNumber *\( *[-+]?[0-9]' $sources
    grep -nE "\b($numbers) *\([^()]*\) *($compare) *[-+]?[0-9]" $sources
    grep -nE "[0-9] *($compare) *($numbers) *\(" $sources
    grep -nE "\bswitch *\( *($numbers) *\(" $sources
    grep -nE '\bGetSprFieldById *\( *[-+]?[0-9]' $sources
} | sed 's|^\./||' )
if [ -n "$bare" ]; then
    echo "Directory kinds and list codes go by name (db/DirectoryKind.h, db/ListCodes.h):"
    echo "$bare"
    status=1
fi
[ "$status" -eq 0 ] && echo "layers: ok"
exit "$status"
