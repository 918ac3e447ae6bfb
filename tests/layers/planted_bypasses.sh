#!/bin/sh
# The layers check reads what the compiler includes, not how an include is spelt: in a
# copy of the sources it must refuse each of these planted bypasses, naming the file.
# A call upwards that no include shows is refused by the linker: the planted calls are
# linked into the build's layer programs (tessora_layers_platform, tessora_layers_db)
# with the link commands the build ran for them; one declared weak, which links, by its
# weak undefined symbol, and a function of db that a layer above defines too, by the
# two definitions (scripts/check_weak_calls.sh, which reads main.cpp's object with the
# layers); a call of db into Qt Widgets, Qt Print Support or Qt Charts by the symbols
# its object leaves undefined (scripts/check_db_symbols.sh). The build runs both
# scripts on the layers' libraries, and building the program alone builds all of this.
#   sh tests/layers/planted_bypasses.sh BUILD_DIR
set -u
repo=$(cd "$(dirname "$0")/../.." && pwd -P)
build=$(cd "${1:?the build tree}" && pwd -P) || exit 2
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
tab=$(printf '\t')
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
# Includes that only the build's own flags reveal: behind __has_include (the search
# paths), QT_VERSION (the Qt headers read) and QT_WIDGETS_LIB (the build's -D).
plant db/PlantedHasInclude.cpp '#if __has_include(<QComboBox>)
#include <QComboBox>
#endif'
plant db/PlantedVersion.cpp '#include <QtGlobal>
#if QT_VERSION >= 0x060000
#include "app/frmMain.h"
#endif'
plant db/PlantedWidgetsLib.cpp '#ifdef QT_WIDGETS_LIB
#include "reports/frmTab.h"
#endif'
# Symbolic links, to a header of a layer above and to another folder's window.
ln -s ../db/DirectoryKind.h platform/PlantedLink.h
ln -s ../services/frmBrowser.h reports/PlantedLink.h
# Windows whatever their bases are called: a scroll area, a child window of the MDI
# area, a dialog under an alias; and, not a window, a class whose base is only called
# like one.
plant services/PlantedScroll.h '#include <QScrollArea>
class PlantedScroll : public QScrollArea {};'
plant services/PlantedMdi.h '#include <QMdiSubWindow>
class PlantedMdi : public QMdiSubWindow {};'
plant services/PlantedAliased.h '#include <QDialog>
using PanelBase = QDialog;
class PlantedAliased : public PanelBase {};'
plant services/PlantedNotWindow.h 'struct QPlantedView {};
class PlantedNotWindow : public QPlantedView {};'
# A class template on a dialog that nobody instantiates (the compiler lists no class of
# it); a window in a header named .hpp; and a window by its name under every suffix a
# header goes by.
plant services/PlantedTemplate.h '#include <QDialog>
template <class T>
class PlantedTemplate : public QDialog {};'
plant services/PlantedSuffix.hpp '#include <QWidget>
class PlantedSuffix : public QWidget {};'
suffixes="h hh hpp hxx h++ hp H HPP"
n=0
for suffix in $suffixes; do
    n=$((n + 1))
    plant "services/frmPlanted$n.$suffix" "class frmPlanted$n;"
done
plant reports/PlantedWindows.cpp "#include \"services/PlantedScroll.h\"
#include \"services/PlantedMdi.h\"
#include \"services/PlantedAliased.h\"
#include \"services/PlantedNotWindow.h\"
#include \"services/PlantedTemplate.h\"
#include \"services/PlantedSuffix.hpp\"
$(n=0; for suffix in $suffixes; do n=$((n + 1)); echo "#include \"services/frmPlanted$n.$suffix\""; done)"
# Upward includes of files whatever their suffix: a header, and a table read by an
# include.
plant app/PlantedUp.hpp 'void plantedUp();'
plant app/PlantedTable.inc 'PLANTED_ROW(1)'
plant db/PlantedSuffixes.cpp '#include "app/PlantedUp.hpp"
#define PLANTED_ROW(n) int plantedRow##n;
#include "app/PlantedTable.inc"'
# An include through a symbolic link kept outside src/: the file the compiler opens.
mkdir "$scratch/tools"
ln -s ../src/db "$scratch/tools/dblink"
plant platform/PlantedOutside.cpp '#include "../../tools/dblink/Schema.h"'
# Windows in files that are headers by no suffix of theirs, included from another window
# folder: by their classes, and by a window's name.
plant services/PlantedInl.inl '#include <QWidget>
class PlantedInl : public QWidget {};'
plant services/PlantedIpp.ipp '#include <QDialog>
class PlantedIpp : public QDialog {};'
plant services/PlantedTpp.tpp '#include <QFrame>
template <class T>
class PlantedTpp : public QFrame {};'
plant services/PlantedBare '#include <QWidget>
class PlantedBare : public QWidget {};'
plant services/frmPlantedBare 'class frmPlantedBare;'
plant reports/PlantedInline.cpp '#include "services/PlantedInl.inl"
#include "services/PlantedIpp.ipp"
#include "services/PlantedTpp.tpp"
#include "services/PlantedBare"
#include "services/frmPlantedBare"'
# A file the build compiled, changed since: its recorded graph is out of date.
printf '#include "app/frmLogin.h"\n' >>platform/PasswordHash.h
# Numbers made into kinds and codes, and kinds' numbers compared as numbers: each line
# from the fourth on must be refused.
plant directories/PlantedKinds.cpp '#include "db/DataAccess.h"
#include "db/DirectoryKind.h"
#include "db/ListCodes.h"
DirectoryKind planted1 = static_cast<DirectoryKind>(8);
DirectoryKind planted2 = DirectoryKind{8};
ListCode planted3 = (ListCode)8;
DirectoryKind planted4 = *KindFromNumber(8);
bool planted5(DirectoryKind kind) { return KindNumber(kind) < 8; }
bool planted6(ListCode code) { return 8 == ListNumber(code); }
int planted7(DirectoryKind kind) { switch (KindNumber(kind)) { default: return 0; } }
QVariant planted8 = GetSprFieldById(8, 1);
DirectoryKind planted9{8};
DirectoryKind planted10 = static_cast<const DirectoryKind>(8);
DirectoryKind planted11 = static_cast<::DirectoryKind>(8);
DirectoryKind planted12 = static_cast<enum DirectoryKind>(8);
DirectoryKind planted13 = (enum DirectoryKind)8;
ListCode planted14 = (const ::ListCode)8;
DirectoryKind planted15 = static_cast<decltype(kKindNagr)>(8);
DirectoryKind planted16 = decltype(gSprKind){8};
ListCode planted17 = (decltype(::kListTeachers))8;
typedef enum ::ListCode PlantedCode;
DirectoryKind planted18 = static_cast<'"$tab"'DirectoryKind>'"$tab"'(8);
DirectoryKind planted19 = static_cast</* the kind */DirectoryKind>(8);
DirectoryKind planted20 = DirectoryKind/**/{8};
DirectoryKind planted21 = (DirectoryKind)'"$tab"'8;
DirectoryKind planted22 = *KindFromNumber(/* eight */ 8);
bool planted23(DirectoryKind kind) { return KindNumber(kind)'"$tab"'<'"$tab"'8; }'
planted_kinds=24
# The same in a file named like the one that defines the type.
plant db/DirectoryKind.inl '#include "db/DirectoryKind.h"
DirectoryKind plantedBesideTheType = static_cast<DirectoryKind>(8);'
# Under an alias none of these spellings would be seen: the alias itself is refused.
plant directories/PlantedAlias.cpp '#include "db/DirectoryKind.h"
using PlantedKind = DirectoryKind;
DirectoryKind plantedAliased = PlantedKind(8);'

# Where a kind or a code is taken, a number does not compile: the file below is
# compiled with a number on each marked line (an error on every one of them) and with
# the names in their place (no error), both while the check runs.
headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || qmake6 -query QT_INSTALL_HEADERS 2>/dev/null)
cxx=${CXX:-g++}
if [ -n "$build" ] && [ -f "$build/CMakeCache.txt" ]; then
    cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
fi
compiled="$scratch/compiled"
mkdir "$compiled"
cat >"$compiled/kinds.in" <<'PLANTED'
#include "db/DirectoryKind.h"
#include "db/ListFill.h"
#include "record_editor/RecordCard.h"

int plantedSwitch(DirectoryKind kind) {
    switch (kind) {
        case @KIND@:  // a switch case
            return 1;
        default:
            return 0;
    }
}
bool plantedLess(DirectoryKind kind) { return kind < @KIND@; }  // a comparison
void plantedAssign(CardRequest& r) { r.kind = @KIND@; }  // an assignment
CardRequest plantedRequest() { return CardRequest(@KIND@, 0, false); }  // a card request
QString plantedTable() { return DirectoryTable(@KIND@); }  // a kind's table
void plantedList(QComboBox* combo) { FillList(combo, @CODE@); }  // a list code
PLANTED
sed 's/@KIND@/8/; s/@CODE@/8/' "$compiled/kinds.in" >"$compiled/numbers.cpp"
sed 's/@KIND@/kKindHolidays/; s/@CODE@/kListSubjects/' "$compiled/kinds.in" >"$compiled/names.cpp"
compile() {
    "$cxx" -std=c++20 -fsyntax-only -fPIC -I "$scratch/src" -isystem "$headers" \
        -isystem "$headers/QtCore" "$1.cpp" >"$1.out" 2>&1
    echo $? >"$1.code"
}
compile "$compiled/numbers" &
compile "$compiled/names" &

# Calls upwards that no include shows: each layer declares what it calls itself. Each
# file is compiled with its layer's flags and linked with the link command of its
# layer's program, beside that program's own object.
mkdir "$scratch/linked"
plant "$scratch/linked/db.cpp" 'class frmMain;
frmMain* TheMainWindow();
void plantedUpwardCall() { (void)TheMainWindow(); }'
plant "$scratch/linked/platform.cpp" 'void BumpChangeCounter();
void plantedUpwardCall() { BumpChangeCounter(); }'
# Calls upwards declared weak, which link: their weak undefined symbols are refused,
# and so is a weak definition of a function a layer above defines, which the program
# replaces by that one (scripts/check_weak_calls.sh, which the build runs on the
# layers' libraries).
plant "$scratch/linked/dbweak.cpp" 'class frmMain;
frmMain* TheMainWindow() __attribute__((weak));
void plantedDbWeakCall() { (void)TheMainWindow(); }'
plant "$scratch/linked/platformweak.cpp" 'void BumpChangeCounter();
#pragma weak BumpChangeCounter
extern int gSprKind __attribute__((weak));
void plantedWeakCall() { BumpChangeCounter(); }
int plantedWeakRead() { return gSprKind; }
__attribute__((weak)) void ResetSharedState() {}
void plantedReplacedCall() { ResetSharedState(); }'
# A function of db that a layer above defines again: the program links one of them.
plant "$scratch/linked/dbtwice.cpp" 'void CompactDatabaseCommand() {}'
# A weak call of db into main.cpp, read with main's object.
plant "$scratch/linked/main.cpp" 'void PlantedStartOption() {}
int main() { PlantedStartOption(); return 0; }'
cat >>"$scratch/linked/dbweak.cpp" <<'PLANTED'
void PlantedStartOption() __attribute__((weak));
void plantedMainCall() { PlantedStartOption(); }
PLANTED
# And widgets of the database layer's own declaring (a widget, a print dialog, a chart
# view), which the program it links (Qt Widgets and Qt Print Support come with the
# platform library) cannot refuse: their symbols can.
plant "$scratch/linked/dbwidgets.cpp" 'class QWidget {
public:
    void show();
};
class QPrintDialog {
public:
    int exec();
};
class QChartView {
public:
    QChartView(QWidget* parent = nullptr);
};
void plantedWidgetCall(QWidget* widget) { widget->show(); }
int plantedPrintCall(QPrintDialog* dialog) { return dialog->exec(); }
QChartView* plantedChartCall() { return new QChartView; }'
generator_ninja=
[ -f "$build/build.ninja" ] && generator_ninja=$(sed -n 's/^CMAKE_MAKE_PROGRAM:[A-Z]*=//p' "$build/CMakeCache.txt")
compile_command() {  # the build's command that compiles a file of the layer $1, without its file
    perl -MJSON::PP -e '
        my ($commands, $layer) = @ARGV;
        open my $in, "<", $commands or die "$commands: $!\n";
        for my $e (@{JSON::PP->new->decode(do { local $/; <$in> })}) {
            next unless $e->{command} =~ m{\sCMakeFiles/tessora_\Q$layer\E\.dir/};
            my $c = $e->{command};
            $c =~ s{\s-o\s+\S+}{ }g;
            $c =~ s{\s-c\s+\S+}{ }g;
            $c =~ s{\s-M[TFQ]\s+\S+}{ }g;
            $c =~ s{\s-MM?D\b}{ }g;
            print $c; exit 0;
        }
        exit 1;
    ' "$build/compile_commands.json" "$1"
}
link_planted() {  # link_planted LAYER: "$scratch/linked/LAYER.out" gets what was said
    layer=$1 program=tessora_layers_$1 dir="$scratch/linked"
    compile=$(compile_command "$layer") || { echo "no compile command of $layer" >"$dir/$layer.out"; return; }
    if [ -n "$generator_ninja" ]; then
        link=$("$generator_ninja" -C "$build" -t commands "$program" | tail -n 1)
    else
        link=$(cat "$build/CMakeFiles/$program.dir/link.txt")
    fi
    main="CMakeFiles/$program.dir/tools/layers_link.cpp.o"
    case $link in
        *"$main"*) ;;
        *) echo "the link command of $program names no $main: $link" >"$dir/$layer.out"; return ;;
    esac
    link=$(printf '%s' "$link" | sed "s| $main | $main $dir/$layer.o |; s| -o $program | -o $dir/$layer |")
    { (cd "$build" && eval "$compile -o '$dir/$layer.o' -c '$dir/$layer.cpp'") &&
        (cd "$build" && eval "$link"); } >"$dir/$layer.out" 2>&1
    echo $? >"$dir/$layer.code"
    if [ "$layer" = db ]; then
        libs=$(qtpaths6 --query QT_INSTALL_LIBS 2>/dev/null || qmake6 -query QT_INSTALL_LIBS)
        { (cd "$build" && eval "$compile -o '$dir/dbwidgets.o' -c '$dir/dbwidgets.cpp'") &&
            sh "$repo/scripts/check_db_symbols.sh" "$libs/libQt6Widgets.so.6" \
                "$libs/libQt6PrintSupport.so.6" "$libs/libQt6Charts.so.6" -- "$dir/dbwidgets.o"; } \
            >"$dir/dbwidgets.out" 2>&1
        echo $? >"$dir/dbwidgets.code"
    fi
}
link_planted db &
link_planted platform &
# The weak calls: each object compiled with its layer's flags and read with its layer's
# library, as the build reads the libraries.
weak_calls() {
    dir="$scratch/linked"
    for object in platform:platformweak db:dbweak db:dbtwice main:main; do
        compile=$(compile_command "${object%%:*}") &&
            (cd "$build" && eval "$compile -o '$dir/${object#*:}.o' -c '$dir/${object#*:}.cpp'") ||
            return
    done
    sh "$repo/scripts/check_weak_calls.sh" "$build/libtessora_platform.a" "$dir/platformweak.o" -- \
        "$build/libtessora_db.a" "$dir/dbweak.o" "$dir/dbtwice.o" -- "$build/libtessora_windows.a" \
        -- "$dir/main.o"
}
{
    weak_calls >"$scratch/linked/weak.out" 2>&1
    echo $? >"$scratch/linked/weak.code"
} &

out=$(sh ../scripts/check_layers.sh "$build" 2>&1)
code=$?
wait
fail=0
if [ "$code" -ne 1 ]; then
    echo "the check exited $code, not 1"
    fail=1
fi
{
    cat <<'EXPECTED'
db/PlantedAngle.cpp: app/frmMain.h
db/PlantedSpaced.cpp: directories/frmSPRAV.h
platform/PlantedSpaced.h: db/Schema.h
db/cache/PlantedDeep.h: reports/frmTab.h
platform/linux/PlantedDeep.cpp: app/Startup.h
db/PlantedMacro.cpp: grades/frmHUsp.h
reports/PlantedUser.cpp: services/PlantedPanel.h
platform/PasswordHash.cpp: app/frmLogin.h
db/Session.cpp: app/frmLogin.h
db/PlantedVersion.cpp: app/frmMain.h
db/PlantedWidgetsLib.cpp: reports/frmTab.h
platform/PlantedLink.h -> ../db/DirectoryKind.h
reports/PlantedLink.h -> ../services/frmBrowser.h
reports/PlantedWindows.cpp: services/PlantedScroll.h
reports/PlantedWindows.cpp: services/PlantedMdi.h
reports/PlantedWindows.cpp: services/PlantedAliased.h
reports/PlantedWindows.cpp: services/PlantedTemplate.h
reports/PlantedWindows.cpp: services/PlantedSuffix.hpp
db/PlantedSuffixes.cpp: app/PlantedUp.hpp
db/PlantedSuffixes.cpp: app/PlantedTable.inc
platform/PlantedOutside.cpp: db/Schema.h
reports/PlantedInline.cpp: services/PlantedInl.inl
reports/PlantedInline.cpp: services/PlantedIpp.ipp
reports/PlantedInline.cpp: services/PlantedTpp.tpp
reports/PlantedInline.cpp: services/PlantedBare
reports/PlantedInline.cpp: services/frmPlantedBare
EXPECTED
    n=0
    for suffix in $suffixes; do
        n=$((n + 1))
        echo "reports/PlantedWindows.cpp: services/frmPlanted$n.$suffix"
    done
} | while IFS= read -r expected; do
    if ! printf '%s\n' "$out" | grep -qxF "$expected"; then
        echo "not refused: $expected"
    fi
done >"$scratch/missed"
if [ -s "$scratch/missed" ]; then
    cat "$scratch/missed"
    fail=1
fi
for file in db/PlantedWidgets.cpp db/PlantedHasInclude.cpp; do
    if ! printf '%s\n' "$out" | grep -q "^$file: .*QtWidgets/QComboBox$"; then
        echo "not refused: $file: QtWidgets/QComboBox"
        fail=1
    fi
done
if printf '%s\n' "$out" | grep -q "PlantedNotWindow"; then
    echo "refused, though no window: services/PlantedNotWindow.h"
    fail=1
fi
# The build's own record answers for the files it compiled and are unchanged.
if ! printf '%s\n' "$out" | grep -q "^layers: the build's record gave the includes of [1-9][0-9]* compiled files"; then
    echo "the check did not read the build's record of what each file includes"
    fail=1
fi
# What each reading of symbols said ("CHECK.out"), by the line it must hold.
while read -r check refused; do
    if [ "$(cat "$scratch/linked/$check.code" 2>/dev/null)" != 1 ] ||
        ! grep -qxF "$refused" "$scratch/linked/$check.out"; then
        echo "not refused by its symbols: $refused"
        cat "$scratch/linked/$check.out"
        fail=1
    fi
done <<CALLS
dbwidgets $scratch/linked/dbwidgets.o QWidget::show() (libQt6Widgets.so.6)
dbwidgets $scratch/linked/dbwidgets.o QPrintDialog::exec() (libQt6PrintSupport.so.6)
dbwidgets $scratch/linked/dbwidgets.o QChartView::QChartView(QWidget*) (libQt6Charts.so.6)
weak $scratch/linked/dbweak.o TheMainWindow()
weak $scratch/linked/platformweak.o BumpChangeCounter()
weak $scratch/linked/platformweak.o gSprKind
weak $scratch/linked/platformweak.o ResetSharedState()
weak $scratch/linked/dbweak.o PlantedStartOption()
weak $scratch/linked/dbtwice.o CompactDatabaseCommand()
CALLS
for layer in db platform; do
    if [ "$(cat "$scratch/linked/$layer.code" 2>/dev/null)" = 0 ] ||
        ! grep -q "undefined reference to .*\(TheMainWindow\|BumpChangeCounter\)()" \
            "$scratch/linked/$layer.out"; then
        echo "not refused by the linker: the call upwards of $layer"
        cat "$scratch/linked/$layer.out"
        fail=1
    fi
done
line=4
while [ "$line" -lt $((planted_kinds + 4)) ]; do
    if ! printf '%s\n' "$out" | grep -q "^directories/PlantedKinds.cpp:$line:"; then
        echo "not refused: line $line of directories/PlantedKinds.cpp"
        fail=1
    fi
    line=$((line + 1))
done
if ! printf '%s\n' "$out" | grep -q "^directories/PlantedAlias.cpp:2:"; then
    echo "not refused: the alias of directories/PlantedAlias.cpp"
    fail=1
fi
if ! printf '%s\n' "$out" | grep -q "^db/DirectoryKind.inl:2:"; then
    echo "not refused: the cast of db/DirectoryKind.inl"
    fail=1
fi
# Building the program alone (scripts/run.sh: --target tessora) links the layer programs
# and reads the weak calls too.
if [ -n "$generator_ninja" ]; then
    needs=$("$generator_ninja" -C "$build" -t query tessora)
else
    needs=$(sed -n 's|^CMakeFiles/tessora\.dir/all: ||p' "$build/CMakeFiles/Makefile2")
fi
for target in tessora_layers_platform tessora_layers_db tessora_layers_weak; do
    if ! printf '%s\n' $needs | grep -qx "\(CMakeFiles/\)\?$target\(\.dir/all\)\?"; then
        echo "building tessora does not build $target"
        fail=1
    fi
done
# And the weak calls are read with main.cpp's object among the layers.
if [ -n "$generator_ninja" ]; then
    weak=$("$generator_ninja" -C "$build" -t commands tessora_layers_weak | grep check_weak_calls)
else
    weak=$(grep check_weak_calls "$build/CMakeFiles/tessora_layers_weak.dir/build.make")
fi
case $weak in
    *"-- "*"/src/main.cpp.o"*) ;;
    *)
        echo "the build reads the weak calls without main.cpp's object: $weak"
        fail=1
        ;;
esac
if [ "$fail" -ne 0 ]; then
    echo "--- the check said:"
    printf '%s\n' "$out"
fi

if [ "$(cat "$compiled/names.code")" -ne 0 ]; then
    echo "the planted file does not compile with the names:"
    cat "$compiled/names.out"
    fail=1
else
    grep -n '@KIND@\|@CODE@' "$compiled/kinds.in" | while IFS=: read -r line text; do
        if ! grep -q "^$compiled/numbers.cpp:$line:[0-9]*: error:" "$compiled/numbers.out"; then
            echo "not refused by the compiler: ${text#*// } (line $line)"
        fi
    done >"$compiled/missed"
    if [ -s "$compiled/missed" ]; then
        cat "$compiled/missed"
        echo "--- the compiler said:"
        cat "$compiled/numbers.out"
        fail=1
    fi
fi
[ "$fail" -ne 0 ] && exit 1
echo "layers bypasses: all refused"
