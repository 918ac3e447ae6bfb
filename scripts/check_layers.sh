#!/bin/sh
# Layers point one way: platform <- db <- the windows. What a file includes is read from
# the include graph the compiler reports, never from the spelling of an #include line:
#   - a file of platform/ (or of a folder under it) reaches only platform/; one of db/
#     only platform/ and db/; and nothing of db/ reaches a Qt Widgets header;
#   - a window folder reaches another window folder's windows only through the small
#     headers that folder exports (listed in ARCHITECTURE.md under "Exported headers"),
#     never a file that declares a window: one named frm* or Form*, or one that
#     defines a class the compiler knows to be built on QWidget, whatever its bases are
#     called (a class template nobody instantiates: by its bases as written);
#   - src/ holds no symbolic link (a link would be judged where it lies, not where its
#     file is), and a file reached through a link outside src/ is the file of src/ the
#     link ends in.
# Every file of src/ is judged, whatever its name; a header is a file with any suffix a
# header goes by (.h, .hh, .hpp, .hxx, .h++, .hp, .H, .HPP), and any other file that
# another one includes (.inl, .tpp, none) is read for windows too.
# A call upwards that no include shows (a declaration of its own) is refused by the
# build itself: it links the platform layer, and the database layer, without the layers
# above (tessora_layers_platform, tessora_layers_db in CMakeLists.txt), and refuses a
# call declared weak, and a function that two layers define, by their symbols
# (scripts/check_weak_calls.sh).
# Also fails on some spellings of a directory kind or a list code made from a bare
# number (kinds_check below).
#
#   sh scripts/check_layers.sh BUILD_DIR
#
# The graph of a file the build compiled is the one it recorded (Ninja's dependency log,
# or the Makefile generator's *.o.d files) as long as no file of the program it names is
# newer than the record; every other file goes to the preprocessor (g++ -M) with the
# build's own flags (compile_commands.json), macros and search paths included.
build=${1:-}
if [ -z "$build" ] || [ ! -f "$build/CMakeCache.txt" ]; then
    echo "layers: name a build tree of the program: sh scripts/check_layers.sh BUILD_DIR"
    exit 2
fi
build=$(cd "$build" && pwd -P) || exit 2
if [ ! -f "$build/compile_commands.json" ]; then
    echo "layers: $build has no compile_commands.json (configure it again with cmake)"
    exit 2
fi
cd "$(dirname "$0")/../src" || exit 2
src=$(pwd -P)
status=0
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || qmake6 -query QT_INSTALL_HEADERS 2>/dev/null)
if [ ! -d "$headers/QtWidgets" ]; then
    echo "layers: the Qt Widgets headers are not found (qtpaths6 --query QT_INSTALL_HEADERS)"
    exit 2
fi

links=$(find . -type l -printf '%P -> %l\n' | sort)
if [ -n "$links" ]; then
    echo "Symbolic links in src/ (put the file itself in its folder, or include its target):"
    echo "$links"
    status=1
fi

# Directory kinds and list codes are scoped enums (db/DirectoryKind.h, db/ListCodes.h):
# DirectoryTable(8), case 8:, kind < 8, r.kind = 8 and CardRequest(8, ...) do not
# compile. Of what the compiler lets through, this text check refuses these spellings,
# each on one line: a cast to the type (static_cast<DirectoryKind>(8), also with const,
# enum or "::" before the name, and (ListCode)8), the type made from braces or
# parentheses (DirectoryKind{8}, DirectoryKind k{8}), KindFromNumber with a number, a
# kind's or a code's number (KindNumber, ListNumber) compared with a number or switched
# on, and GetSprFieldById with a number (its lookups 0..9 are list codes). The type is
# also seen as decltype of an enumerator or of a constant or shared variable of the
# type (decltype(kKindNagr), decltype(gSprKind)), and an alias of the type, under which
# none of this would be seen, is refused (using Kind = DirectoryKind, typedef). It
# cannot see one split over lines, a number reaching a cast or a brace through a
# variable or a macro, a member set from braces in a constructor's list, the type named
# through a template (std::type_identity_t<DirectoryKind>, an alias template) or as
# decltype of anything else (a local variable, a member, a call), nor a kind made a
# number without KindNumber (static_cast<int>(kind) == 8): review keeps those out.
# Each line is read as the compiler reads it: its comments are blanks, and a run of
# blanks (spaces, tabs) is one space. Every file of src/ is read but the ones that
# define the two types.
# It runs beside the rest of the check, from when the files are listed.
kinds_check() {
    sources=$(cut -d' ' -f2 "$work/files" | grep -vxE 'db/(DirectoryKind\.(h|cpp)|ListCodes\.(h|cpp))')
    mkdir "$work/plain"
    cut -d' ' -f2 "$work/files" | perl -e '
        my $out = shift;
        while (my $file = <STDIN>) {
            chomp $file;
            open my $in, "<", $file or die "$file: $!\n";
            my $t = do { local $/; <$in> };
            my $plain = "";
            # Comments out, each a blank (a block comment keeps its lines); strings, raw
            # strings and character literals as they are.
            for ($t) {
                while (1) {
                    if (/\G(R"([^()\\\s]{0,16})\(.*?\)\2")/gcs) { $plain .= $1 }
                    elsif (/\G("(?:[^"\\\n]|\\.)*")/gc) { $plain .= $1 }
                    elsif (/\G(\x27(?:[^\x27\\\n]|\\.)*\x27)/gc) { $plain .= $1 }
                    elsif (/\G\/\/[^\n]*/gc) { $plain .= " " }
                    elsif (/\G\/\*(.*?)(?:\*\/|\z)/gcs) { $plain .= " " . ("\n" x ($1 =~ tr/\n//)) }
                    elsif (/\G([^"\x27\/R]+|.)/gcs) { $plain .= $1 }
                    else { last }
                }
            }
            $plain =~ s/[ \t\f\x0B]+/ /g;
            (my $dir = "$out/$file") =~ s{/[^/]*$}{};
            system("mkdir", "-p", $dir) == 0 or die unless -d $dir;
            open my $o, ">", "$out/$file" or die "$out/$file: $!\n";
            print $o $plain;
        }
    ' "$work/plain" || return 2
    cd "$work/plain" || return 2
    numbers='KindNumber|ListNumber'
    compare='==|!=|<=|>=|<|>'
    cv='((const|volatile|enum|typename) +|:: *)*'
    cvafter='( +(const|volatile))*'
    word='[A-Za-z_][A-Za-z0-9_]*'
    # The program-wide names of the type: the enumerators, and constants and shared
    # variables (kName, gName) declared of it.
    declared=$( {
        awk '/enum class (DirectoryKind|ListCode)[^A-Za-z0-9_]/ { on = 1; next }
             on && /^}/ { on = 0 }
             on && match($0, /^ *k[A-Za-z0-9_]+/) { print substr($0, RSTART, RLENGTH) }' \
            db/DirectoryKind.h db/ListCodes.h | tr -d ' '
        cut -d' ' -f2 "$work/files" | xargs grep -hoIE "\b(DirectoryKind|ListCode)$cvafter +[kg][A-Z][A-Za-z0-9_]* *[=;{]" |
            sed -E 's/.*[^A-Za-z0-9_]([A-Za-z0-9_]+) *.$/\1/'
    } | sort -u | paste -sd'|')
    types="DirectoryKind|ListCode|\b(decltype|typeof|__typeof|__typeof__) *\( *(:: *)?(($word) *:: *)*($declared) *\)"
    bare=$( {
        grep -nIE "\b(using +$word *= *$cv($types)$cvafter *;|typedef +$cv($types)$cvafter +$word *;)" $sources
        grep -nIE "_cast *< *$cv($types)$cvafter *>" $sources
        grep -nIE "\b($types) *[({]" $sources
        grep -nIE "\b($types) +[A-Za-z_][A-Za-z0-9_]* *\{ *[-+]?[0-9]" $sources
        grep -nIE "\( *$cv($types)$cvafter *\) *[-+(0-9A-Za-z_]" $sources |
            grep -vE "\( *$cv($types)$cvafter *\) *(const|override|noexcept|final)\b"
        grep -nIE '\bKindFromNumber *\( *[-+]?[0-9]' $sources
        grep -nIE "\b($numbers) *\([^()]*\) *($compare) *[-+]?[0-9]" $sources
        grep -nIE "[0-9] *($compare) *($numbers) *\(" $sources
        grep -nIE "\bswitch *\( *($numbers) *\(" $sources
        grep -nIE '\bGetSprFieldById *\( *[-+]?[0-9]' $sources
    } )
    if [ -n "$bare" ]; then
        echo "Directory kinds and list codes go by name (db/DirectoryKind.h, db/ListCodes.h):"
        echo "$bare"
        return 1
    fi
    return 0
}

# Every file of the program (relative to src/) with its modification time: whatever its
# name, a file that another one includes is judged as a file of its folder. The ones
# the compiler reads on their own are the sources (.cpp) and the headers, by any suffix
# a header goes by.
find . -type f -printf '%T@ %P\n' | sort -k2 >"$work/files"
header='\.(h|hh|hpp|hxx|h\+\+|hp|H|HPP)$'
{
    kinds_check >"$work/kinds.out" 2>&1
    echo $? >"$work/kinds.code"
} &
kinds=$!

# The build's compiler command per layer (platform, db, the windows), made to read this
# src/ folder (the build may have been made from another copy of it) and to take the
# file it is given last: "$work/cc.LAYER" runs it with the arguments it is given.
root=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
perl -MJSON::PP -e '
    my ($commands, $root, $src, $work) = @ARGV;
    open my $in, "<", $commands or die "$commands: $!\n";
    my $list = JSON::PP->new->decode(do { local $/; <$in> });
    my %done;
    for my $entry (@$list) {
        my $command = $entry->{command};
        $command = join " ", map { "\x27$_\x27" } @{$entry->{arguments}} unless defined $command;
        # A file of the layer library itself (the workbook writer, with flags of its
        # own, compiles one of platform too).
        my ($layer) = $command =~ m{\sCMakeFiles/tessora_(platform|db|windows)\.dir/} or next;
        next if $done{$layer}++;
        $command =~ s{\s-o\s+\S+}{ }g;
        $command =~ s{\s-c\s+\S+}{ }g;
        $command =~ s{\s-M[TFQ]\s+\S+}{ }g;
        $command =~ s{\s-MM?D\b}{ }g;
        $command =~ s{\Q$root/src\E(?=[/\s\x27"]|$)}{$src}g;
        open my $out, ">", "$work/cc.$layer" or die;
        print $out "cd \x27$src\x27 || exit 2\nexec $command \"\$@\"\n";
    }
    for my $layer (qw(platform db windows)) {
        die "compile_commands.json names no file of the $layer layer\n" unless $done{$layer};
    }
' "$build/compile_commands.json" "$root" "$src" "$work" || exit 2

# What a class of the window folders is built on the compiler says, in the background
# while the include graph is read: one translation unit holding every header of the
# window folders is read with -fdump-lang-class, which lists each class with all its
# bases (aliases, macros and every generation of bases resolved). Which header defines
# such a class is read from the same unit preprocessed (kept by -save-temps as
# classes.ii), where each line carries its file.
cut -d' ' -f2 "$work/files" | grep -E "$header" | grep -v '^platform/\|^db/\|^[^/]*$' >"$work/wheaders"
sed 's/.*/#include "&"/' "$work/wheaders" >"$work/classes.cpp"
{
    sh "$work/cc.windows" -fsyntax-only -fdump-lang-class -save-temps -dumpdir "$work/" \
        -dumpbase classes -x c++ "$work/classes.cpp" 2>"$work/classes.errors"
    echo $? >"$work/classes.code"
} &
classes=$!

# A file of the program reached through a symbolic link outside src/ (a folder linked
# elsewhere, "tools/dblink -> ../src/db", that an include names) is the file the
# compiler opens: every path of the rule files listed in DEPFILES (as for rules_to_edges
# below) that lies outside ROOT, as the rules name it relative to BASE, is followed as
# the system follows it, and one that ends in a file of src/ (ROOT or this src/ folder)
# is written "PATH FILE", PATH as rules_to_edges makes it absolute, FILE relative to
# src/.
aliases() {  # aliases BASE ROOT DEPFILES
    perl -MCwd=realpath -e '
        my ($base, $root, $src, $files, $depfiles) = @ARGV;
        my %own;
        open my $f, "<", $files or die "$files: $!\n";
        while (<$f>) { chomp; my (undef, $p) = split / /, $_, 2; $own{$p} = 1 }
        my @roots;
        for my $r ($root, $src) { my $real = realpath($r); push @roots, "$real/" if defined $real }
        sub norm { my @out; for (split m{/}, shift) { next if $_ eq "" || $_ eq "."; if ($_ eq "..") { pop @out } else { push @out, $_ } } "/" . join "/", @out }
        my %seen;
        open my $d, "<", $depfiles or die "$depfiles: $!\n";
        while (my $line = <$d>) {
            chomp $line;
            my (undef, $path) = split / /, $line, 2;
            open my $rules, "<", $path or next;
            while (<$rules>) {
                s/\\$//;
                for my $t (split) {
                    next if $t =~ /:$/ || $seen{$t}++;
                    my $abs = $t =~ m{^/} ? $t : "$base/$t";
                    my $key = norm($abs);
                    next if index($key, $root) == 0 && $own{substr($key, length $root)};
                    my $real = realpath($abs);
                    next unless defined $real && -f $real;
                    for my $r (@roots) {
                        next unless index($real, $r) == 0 && $own{substr($real, length $r)};
                        print "$key ", substr($real, length $r), "\n";
                        last;
                    }
                }
            }
        }
    ' "$1" "$2" "$src" "$work/files" "$3"
}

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
        if (full in alias) return alias[full]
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
        while ((getline line < aliases) > 0) {
            split(line, f, " ")
            alias[f[1]] = f[2]
        }
        while ((getline line < depfiles) > 0) {
            made = line; sub(/ .*/, "", made)
            path = substr(line, length(made) + 2)
            read(path, made == "-" ? "" : made + 0)
        }
    }
'
# The build's records: Ninja keeps them in its log (ninja -t deps: each object with the
# time of its record in nanoseconds, then its files one a line), written out here as one
# rule file per object; the Makefile generator leaves them in *.o.d files.
if [ -f "$build/build.ninja" ]; then
    ninja=$(sed -n 's/^CMAKE_MAKE_PROGRAM:[A-Z]*=//p' "$build/CMakeCache.txt")
    mkdir "$work/ninja"
    "${ninja:-ninja}" -C "$build" -t deps 2>/dev/null | awk -v dir="$work/ninja" '
        / #deps [0-9]+, deps mtime [0-9]+ \((VALID|STALE)\)$/ {
            if (out != "") close(out)
            out = ""
            if ($NF != "(VALID)") next
            m = $(NF - 1)
            out = dir "/" (++n) ".d"
            print substr(m, 1, length(m) - 9) "." substr(m, length(m) - 8), out
            print $1 >out
            next
        }
        /^    / && out != "" { sub(/^ +/, ""); print $0 >out }
    ' >"$work/depfiles"
else
    find "$build" -name '*.o.d' -type f -printf '%T@ %p\n' >"$work/depfiles"
fi
aliases "$build" "$root/src/" "$work/depfiles" >"$work/aliases" || exit 2
awk -v base="$build" -v root="$root/src/" -v files="$work/files" -v aliases="$work/aliases" \
    -v depfiles="$work/depfiles" "$rules_to_edges" >"$work/graph"
from_build=$(cut -d' ' -f1 "$work/graph" | sort -u | wc -l)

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
' "$work/files" "$work/graph" | grep -E "\.cpp\$|$header" | sort >"$work/ask"
asked=0
if [ -s "$work/ask" ]; then
    asked=$(wc -l <"$work/ask")
    # Each with its layer's flags; -MG: a header the build generates (moc) may be
    # missing. One line per run of the preprocessor: its layer's command and up to 4
    # files of that layer, as many as spread them over the jobs.
    awk -v jobs="$jobs" -v total="$asked" -v work="$work" '
        BEGIN { per = int((total + jobs - 1) / jobs); if (per > 4) per = 4; if (per < 1) per = 1 }
        {
            layer = $0; sub(/\/.*/, "", layer)
            if (layer != "platform" && layer != "db") layer = "windows"
            if (layer != last || count == per) {
                if (line != "") print line
                line = work "/cc." layer; count = 0; last = layer
            }
            line = line " " $0; count++
        }
        END { if (line != "") print line }
    ' "$work/ask" >"$work/runs"
    xargs -P "$jobs" -L 1 sh -c 'exec sh "$0" -M -MG -x c++ "$@" >"$0.$$.rules"' \
        <"$work/runs" 2>"$work/errors" || {
        wait
        echo "layers: the preprocessor could not read the sources:"
        cat "$work/errors"
        exit 2
    }
    for rules in "$work"/cc.*.rules; do echo "- $rules"; done >"$work/rulefiles"
    aliases "$src" "$src/" "$work/rulefiles" >"$work/aliases" || exit 2
    awk -v base="$src" -v root="$src/" -v files="$work/files" -v aliases="$work/aliases" \
        -v depfiles="$work/rulefiles" "$rules_to_edges" >>"$work/graph"
fi
sort -u "$work/graph" -o "$work/graph"

# The files of the window folders that a file of another folder includes, whatever
# their suffix (an .inl, a .tpp, none), are read for windows too: those that are no
# header by their suffix, in the unit of a file that includes them (preprocessed and
# listed as above), one run per such file.
awk 'FILENAME == ARGV[1] { own[$2] = 1; next }
     {
         top = $1; sub(/\/.*/, "", top)
         dtop = $2; sub(/\/.*/, "", dtop)
     }
     $2 in own && $2 ~ /\// && dtop != top && dtop != "platform" && dtop != "db" && !($2 in seen) {
         seen[$2] = 1
         print $1, $2
     }' "$work/files" "$work/graph" | grep -vE "$header" >"$work/included"
if [ -s "$work/included" ]; then
    cut -d' ' -f1 "$work/included" | sort -u | awk -v work="$work" '{
        layer = $0; sub(/\/.*/, "", layer)
        if (layer != "platform" && layer != "db") layer = "windows"
        print work "/cc." layer, work, NR, $0
    }' >"$work/includers"
    xargs -P "$jobs" -L 1 sh -c 'exec sh "$0" -fsyntax-only -fdump-lang-class -save-temps \
        -dumpdir "$1/" -dumpbase "classes-$2" -x c++ "$3" 2>"$1/classes-$2.errors"' \
        <"$work/includers" || {
        wait
        echo "layers: the compiler could not read the files that include these:"
        cat "$work/included" "$work"/classes-*.errors
        exit 2
    }
fi

# The window headers: by name, or defining a class built on QWidget (read from the
# compiler's list of classes, made while the graph was read).
wait "$classes"
if [ "$(cat "$work/classes.code")" -ne 0 ]; then
    echo "layers: the compiler could not read the headers of the window folders:"
    cat "$work/classes.errors"
    exit 2
fi
# A class block of the dump: "Class NAME", its sizes, then its bases one a line down to
# an empty line; a widget's reach QWidget. Every class the dump lists goes to "dumped",
# the widgets also to "widgetclasses".
: >"$work/dumped"
: >"$work/widgetclasses"
awk -v out="$work" '
    /^Class / { name = substr($0, 7); widget = 0; next }
    name != "" && /^ *QWidget \(0x/ { widget = 1 }
    name != "" && /^$/ {
        sub(/<.*/, "", name); sub(/.*::/, "", name)
        print name > (out "/dumped")
        if (widget) print name > (out "/widgetclasses")
        name = ""
    }
' "$work"/classes*.class
sort -u "$work/widgetclasses" -o "$work/widgetclasses"
# A class template nobody instantiates is not in the dump: it is a window when one of
# its bases, as written, is a widget's own name (an alias or a template parameter
# there is not resolved).
perl -MCwd -ne '
    BEGIN {
        my ($widgets, $classes, $src, $included) = splice @ARGV, 0, 4;
        open my $w, "<", $widgets or die; chomp(my @w = <$w>); %widget = map { $_ => 1 } @w;
        open my $c, "<", $classes or die; chomp(my @c = <$c>); %dumped = map { $_ => 1 } @c;
        # Of the unit of a file that includes one, only the files read for it.
        open my $i, "<", $included or die; %included = map { (split)[1] => 1 } <$i>;
        $root = "$src/";
        $first = $ARGV[0];
    }
    # Each file by the name the compiler opened it under, followed as the system follows
    # it (a link outside src/, "..").
    if (/^# \d+ "([^"]*)"/) {
        my $path = $1;
        $path = "$root$path" unless $path =~ m{^/};
        unless (exists $name{$path}) {
            my $real = Cwd::realpath($path);
            $name{$path} = defined $real && -e $real && index($real, $root) == 0
                ? substr($real, length $root) : "";
        }
        $file = $name{$path};
        next;
    }
    $text{$file} .= $_ if $file ne "" && ($ARGV eq $first || $included{$file});
    END {
        FILE: for my $file (sort keys %text) {
            my $t = $text{$file};
            # A class head with bases: "class|struct" ... NAME [final] : BASES {
            while ($t =~ /\b(?:class|struct)\b([^;{}]*)\{/g) {
                (my $head = $1) =~ s/::/\x01/g;
                next unless $head =~ /^([^:]*):(.*)$/s;
                (my $before = $1) =~ s/\[\[.*?\]\]|__attribute__\s*\(\(.*?\)\)|alignas\s*\(.*?\)//gs;
                my $bases = $2;
                $before =~ s/\bfinal\b//;
                my ($name) = $before =~ /(\w+)\s*$/ or next;
                if ($widget{$name}) { print "$file\n"; next FILE }
                next if $dumped{$name};
                1 while $bases =~ s/<[^<>]*>//g;
                for my $base (split /,/, $bases) {
                    my ($last) = $base =~ /(\w+)\s*$/ or next;
                    if ($widget{$last}) { print "$file\n"; next FILE }
                }
            }
        }
    }
' "$work/widgetclasses" "$work/dumped" "$src" "$work/included" "$work/classes.ii" \
    $(ls "$work" | sed -n "s|^classes-.*\.ii\$|$work/&|p") >"$work/windows"
{ cut -d' ' -f2 "$work/files" | grep -E "$header"; cut -d' ' -f2 "$work/included"; } |
    grep -E '(^|/)(frm|Frm|Form)[^/]*$' >>"$work/windows"
sort -u "$work/windows" -o "$work/windows"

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
    # Per file the headers named after a class (QComboBox), which the code includes; the
    # ones they bring along (qcombobox.h, qwidget.h...) only when there are none.
    awk '
        { line[$1] = line[$1] $0 "\n"; if ($2 !~ /\.[^\/]*$/) named[$1] = named[$1] $0 "\n" }
        END { for (f in line) printf "%s", (f in named) ? named[f] : line[f] }
    ' "$work/widgets" | sort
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

wait "$kinds"
case $(cat "$work/kinds.code") in
    0) ;;
    1)
        cat "$work/kinds.out"
        status=1
        ;;
    *)
        echo "layers: the sources could not be read for the directory kinds:"
        cat "$work/kinds.out"
        exit 2
        ;;
esac
echo "layers: the build's record gave the includes of $from_build compiled files; the preprocessor was asked about $asked"
[ "$status" -eq 0 ] && echo "layers: ok"
exit "$status"
