// Every list, tree, table and drop-down list the program's windows build, with a row
// chosen in it as the user chooses one: the row is drawn in the desktop's own selection
// colours, its text readable on its band.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "MainWindowFixture.h"
#include "app/frmAbout.h"
#include "app/frmCalend.h"
#include "app/frmDrive.h"
#include "app/frmLogin.h"
#include "app/frmLogin2.h"
#include "app/frmLoginMulti.h"
#include "app/frmMain.h"
#include "app/frmOption.h"
#include "app/frmSplash.h"
#include "attendance/PosJournal.h"
#include "attendance/frmHPos.h"
#include "attendance/frmHPosStud.h"
#include "attendance/frmHPosStudPer.h"
#include "db/DirectoryKind.h"
#include "db/SharedState.h"
#include "directories/DirectoryWindows.h"
#include "directories/frmPrintV.h"
#include "directories/frmSPRAV.h"
#include "directories/frmUrDial.h"
#include "grades/FrmAvtoR.h"
#include "grades/UspJournal.h"
#include "grades/frmHUsp.h"
#include "import/Form1.h"
#include "import/ImportWindows.h"
#include "import/frmImport.h"
#include "platform/Database.h"
#include "platform/ListView.h"
#include "platform/Prompt.h"
#include "record_editor/frmSim.h"
#include "reports/LView.h"
#include "reports/ReportWindows.h"
#include "reports/frmHPrint.h"
#include "reports/frmPrintGraf.h"
#include "reports/frmTab.h"
#include "services/FrmObnova.h"
#include "services/frmBrowser.h"
#include "services/frmTPmail.h"
#include "support/ChosenCells.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// A view's name in a failure: its window's class, then the view's own name (or its
// class and the name of the widget it lies in).
QString ViewName(const QAbstractItemView* view, const QString& window) {
    QString name = view->objectName();
    if (name.isEmpty()) {
        name = QString::fromLatin1(view->metaObject()->className());
        // Walks up the parent chain and stops at the first ancestor that has a name, so the
        // closest named container is used; an unnamed QTreeWidget inside a widget named fraList
        // becomes "QTreeWidget in fraList", and with no named ancestor the class name stands
        // alone.
        for (const QObject* up = view->parent(); up; up = up->parent())
            if (!up->objectName().isEmpty()) {
                name += QStringLiteral(" in ") + up->objectName();
                break;
            }
    }
    // With window "frmHPos" and view name "Спр" the result is "frmHPos/Спр".
    return window + QLatin1Char('/') + name;
}

// A cell a user can choose: with a text, shown, selectable.
bool Choosable(QAbstractItemView* view, const QModelIndex& i) {
    const Qt::ItemFlags flags = i.flags();
    // Both flags are required, because a cell that is selectable but disabled cannot be clicked.
    if (!(flags & Qt::ItemIsSelectable) || !(flags & Qt::ItemIsEnabled)) return false;
    // Cells whose display text is empty or only spaces are passed over, so the chosen cell always
    // has text whose look on the band can be judged.
    if (i.data().toString().trimmed().isEmpty()) return false;
    const auto* table = qobject_cast<QTableView*>(view);
    // Only table views are asked about hidden rows and columns; other kinds of view rely on the
    // size test below.
    if (table && (table->isColumnHidden(i.column()) || table->isRowHidden(i.row()))) return false;
    const QRect rect = view->visualRect(i);
    // A rect under 8 pixels in either direction counts as not shown; for example, a zero-width
    // column gives an empty rect and fails here.
    return rect.width() >= 8 && rect.height() >= 8;
}

// The cell to choose: one of the row the view has chosen already, else the first one
// the view shows now, else the first one anywhere.
QModelIndex CellToChoose(QAbstractItemView* view) {
    QAbstractItemModel* model = view->model();
    // Without a model there is nothing to choose; the invalid index returned here makes checkView
    // record "no row".
    if (!model) return {};
    const QModelIndex root = view->rootIndex();
    const QModelIndex current = view->currentIndex();
    // The current row is tried first, column by column, so a view that already has a row chosen
    // keeps that row rather than being moved.
    if (current.isValid())
        for (int c = 0; c < model->columnCount(current.parent()); ++c) {
            const QModelIndex i = current.siblingAtColumn(c);
            if (Choosable(view, i)) return i;
        }
    QModelIndex anywhere;
    // At most the first 200 rows directly under the root are scanned, which bounds the time spent
    // on long lists; children in a tree are not visited.
    const int rows = std::min(model->rowCount(root), 200);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < model->columnCount(root); ++c) {
            const QModelIndex i = model->index(r, c, root);
            if (!Choosable(view, i)) continue;
            // A cell whose centre lies inside the viewport is returned at once; otherwise the
            // first choosable cell is kept as the fallback, and checkView can scroll to it.
            if (view->viewport()->rect().contains(view->visualRect(i).center())) return i;
            if (!anywhere.isValid()) anywhere = i;
        }
    return anywhere;
}

// A row in each directory the sample leaves empty, so that every list has one to
// choose: a text in each text field, a date in each date, 1 in each number.
void PlantARowInEveryEmptyDirectory() {
    for (const DirectoryKindDef& def : DirectoryKindDefs()) {
        const QString table = QString::fromLatin1(def.table);
        // A table that already has rows is left exactly as the sample has it.
        if (Number(QStringLiteral("SELECT count(*) FROM ") + table) > 0) continue;
        QStringList fields;
        QVariantList values;
        auto rs = gDatabase->openRecordset(
            QStringLiteral("SELECT name, upper(type), pk FROM pragma_table_info(?)"), {table});
        for (; rs && !rs->eof(); rs->moveNext()) {
            // Primary-key columns (pk not 0) are left out, so the database gives the new row its
            // key.
            if (rs->value(2).toInt() != 0) continue;
            const QString type = rs->value(1).toString();
            fields << rs->value(0).toString();
            // The value is chosen by type prefix: DATE… gets a date, TEXT… gets a text, and any
            // other type, an empty one included, gets 1.
            values << (type.startsWith(u"DATE")   ? QVariant(QStringLiteral("2022-09-01"))
                       : type.startsWith(u"TEXT") ? QVariant(QStringLiteral("Проба"))
                                                  : QVariant(1));
        }
        // A table whose only columns are key columns would leave nothing to insert; the assertion
        // ends the function before a malformed INSERT is built.
        ASSERT_FALSE(fields.isEmpty()) << def.table;
        // Values are bound, one "?" per field: fields a and b give "INSERT INTO T (a,b) VALUES
        // (?,?)".
        Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table, fields.join(QLatin1Char(',')),
                      QStringList(fields.size(), QStringLiteral("?")).join(QLatin1Char(','))),
             values);
    }
}

// check walks a window's views and its drop-down lists, and checkView chooses a cell in each one.
// Results accumulate in seen_ and faults_, which each test reads at its end. prepare fills the
// empty directories so that their lists have rows.
class SelectedRows : public MainWindowFixture {
public:
    // Every view of the window, and every drop-down list's list, with a row chosen.
    void check(QWidget* window, const QString& name) {
        // The assertion returns from check alone, and the failure names the window.
        ASSERT_NE(window, nullptr) << name.toStdString();
        // Pending events are handled first so that views filled by queued work already hold their
        // rows.
        ProcessEvents();
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
            // A view whose parent is a combo box is that combo's list; it is skipped here and
            // checked in the second loop, with its popup open.
            if (qobject_cast<QComboBox*>(view->parentWidget()) || !view->isVisible()) continue;
            // A header names the columns; it has no rows.
            if (qobject_cast<QHeaderView*>(view)) continue;
            // Views belonging to another top-level window are left out, since they do not lie in
            // this window.
            if (view->window() != window->window()) continue;
            checkView(view, ViewName(view, name));
        }
        for (QComboBox* combo : window->findChildren<QComboBox*>()) {
            // Hidden or empty combos are skipped; each popup is hidden again before the next one
            // opens.
            if (!combo->isVisible() || combo->count() == 0) continue;
            combo->showPopup();
            ProcessEvents();
            checkView(combo->view(), name + QLatin1Char('/') + combo->objectName() +
                                         QStringLiteral(" (drop-down list)"));
            combo->hidePopup();
            ProcessEvents();
        }
    }

    // A modal dialog the program shows: checked as it stands, then closed.
    void checkModal(const QString& name, const std::function<void()>& open) {
        // Earlier answers are cleared, so only the handler set up here responds to the dialog this
        // call opens.
        script_.clear();
        bool seen = false;
        // The handler runs while the program's dialog is up, so its views are checked in their
        // live state.
        script_.drive([&](QDialog* d) {
            seen = true;
            check(d, name);
        });
        open();
        ProcessEvents();
        // seen stays false when open() never showed a dialog, and the test reports that by name.
        EXPECT_TRUE(seen) << name.toStdString() << " did not open";
    }

    // A window made on its own, shown, checked and closed.
    template <class W, class... Args>
    void checkMade(const QString& name, Args&&... args) {
        // The window is owned here and is destroyed when the function returns, after it has been
        // closed.
        auto w = std::make_unique<W>(std::forward<Args>(args)...);
        w->show();
        ProcessEvents();
        check(w.get(), name);
        w->close();
    }

    // A child window the main window's command opens.
    QWidget* openChild(const char* command) {
        // The command's child is taken to be the MDI area's active subwindow; with none active the
        // result is nullptr, which check's assertion reports.
        window_->runCommand(QString::fromLatin1(command));
        ProcessEvents();
        QMdiSubWindow* sub = window_->mdiArea()->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }

    frmMain* mainWindow() const { return window_.get(); }
    PromptScript& script() { return script_; }

protected:
    void prepare() override { PlantARowInEveryEmptyDirectory(); }
    void showWindow() override { showAtLaptopSize(); }

    void checkView(QAbstractItemView* view, const QString& name) {
        // A view with no selection cannot show a chosen row; it is recorded in seen_ and is not
        // counted as a fault.
        if (view->selectionMode() == QAbstractItemView::NoSelection) {
            seen_ << name + QStringLiteral(": chooses nothing");
            return;
        }
        const QModelIndex cell = CellToChoose(view);
        if (!cell.isValid()) {
            seen_ << name + QStringLiteral(": no row");
            return;
        }
        // Scrolling comes first so that the cell lies on screen when its colours are examined.
        if (view->hasAutoScroll()) view->scrollTo(cell);
        // A view that takes focus is given it, as a user's click would give it.
        if (view->focusPolicy() != Qt::NoFocus) view->setFocus();
        // The explicit select that follows uses ClearAndSelect, so afterwards the selection is
        // exactly this cell, or its row, whatever setCurrentIndex selected.
        view->setCurrentIndex(cell);
        // A row-selecting view gets its whole row chosen; in any other view NoUpdate adds nothing,
        // and only the cell is chosen.
        const QItemSelectionModel::SelectionFlags rows =
            view->selectionBehavior() == QAbstractItemView::SelectRows
                ? QItemSelectionModel::Rows
                : QItemSelectionModel::NoUpdate;
        view->selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect | rows);
        ProcessEvents();
        seen_ << name;
        // An empty string means no fault; any fault message is stored together with the cell's
        // text.
        const QString fault = ChosenCellFault(view, cell);
        if (!fault.isEmpty())
            faults_ << name + QStringLiteral(" (\"") + cell.data().toString() +
                           QStringLiteral("\"): ") + fault;
    }

    // What the case checked: each view, or why it had no row to choose; and the faults.
    QStringList seen_;
    QStringList faults_;
};

// ---- every directory's window and its record card ----

class DirectoryRows : public SelectedRows, public testing::WithParamInterface<DirectoryKind> {};

// For each directory kind: open its window, link two rows for the teaching-load kind so that its
// second list fills, check the window, then open and check the record card.
TEST_P(DirectoryRows, ChosenRowsAreDrawnInTheDesktopSelectionColours) {
    const DirectoryKindDef* def = FindDirectoryKind(GetParam());
    ASSERT_NE(def, nullptr);
    frmSPRAV* w = LoadNewSpr(def->kind);
    if (!w) GTEST_SKIP() << "no window";
    ProcessEvents();
    const QString name = QStringLiteral("frmSPRAV ") + QString::fromUtf8(def->title);
    // The first two teaching loads the window shows linked, so that the list of the
    // chosen load's links shows them.
    if (def->kind == kKindNagr) {
        ASSERT_GE(w->Спр->topLevelItemCount(), 2);
        const qint64 first = frmSPRAV::RowKey(w->Спр->topLevelItem(0), w->KeyColumn());
        const qint64 second = frmSPRAV::RowKey(w->Спр->topLevelItem(1), w->KeyColumn());
        // Both rows get the first row's key in IDNN, and ref reloads the list.
        Exec(QStringLiteral("UPDATE SPNAGR SET IDNN = ? WHERE IDN IN (?, ?)"),
             {first, first, second});
        w->ref();
        // After the reload, the row keyed first is chosen again so that Спр2 lists its links.
        for (int i = 0; i < w->Спр->topLevelItemCount(); ++i)
            if (frmSPRAV::RowKey(w->Спр->topLevelItem(i), w->KeyColumn()) == first)
                ChooseListRow(w->Спр, w->Спр->topLevelItem(i));
        ProcessEvents();
        // Exactly two entries are expected, the two linked loads.
        ASSERT_EQ(w->Спр2->topLevelItemCount(), 2);
    }
    check(w, name);
    // The card is opened only when the kind has a non-empty row title and a row is current;
    // keyEdit opens it as a modal dialog.
    if (*def->rowTitle && w->Спр->currentItem())
        checkModal(name + QStringLiteral(" card"),
                   [w] { w->Toolbar1_ButtonClick(QStringLiteral("keyEdit")); });
    // Any view left without a row fails here, while "chooses nothing" entries are allowed.
    EXPECT_TRUE(seen_.filter(QStringLiteral(": no row")).isEmpty())
        << seen_.join('\n').toStdString();
    EXPECT_EQ(faults_, QStringList());
}

std::string KindName(const testing::TestParamInfo<DirectoryKind>& info) {
    // A kind numbered 3 yields the test name "Kind3".
    return "Kind" + std::to_string(KindNumber(info.param));
}

QList<DirectoryKind> AllKinds() {
    QList<DirectoryKind> kinds;
    for (const DirectoryKindDef& def : DirectoryKindDefs()) kinds << def.kind;
    return kinds;
}

// One test is created for each entry of DirectoryKindDefs.
INSTANTIATE_TEST_SUITE_P(SelectedRows, DirectoryRows, testing::ValuesIn(AllKinds()), KindName);

// ---- every other window of the program ----

struct Window {
    // The entry's name becomes the test's name, and open both opens the window and checks it
    // through the fixture.
    const char* name;
    void (*open)(SelectedRows& t);
};

const Window kWindows[] = {
    {"frmMain", [](SelectedRows& t) { t.check(t.mainWindow(), QStringLiteral("frmMain")); }},
    // The import of teachers from a file, checked; then the rows to import chosen as the
    // user chooses them, a click and a click with Ctrl: each one drawn chosen, its name
    // readable.
    {"frmImport",
     [](SelectedRows& t) {
         // A header line and three rows, so the dialog's list is expected to hold exactly three
         // items.
         const QString path = WriteTestFile(
             QStringLiteral("teachers.csv"),
             "Таб. №;Фамилия И.О.;Примечание\n12;Вавилов В.В.;\n7;Алексеев А.А.;совместитель\n"
             "9;Борисов Б.Б.;\n");
         t.script().clear();
         // The file prompt is answered with this path.
         t.script().answerFileOfType(path, 3);
         bool shown = false;
         t.script().drive([&](QDialog* d) {
             shown = true;
             auto* dialog = qobject_cast<frmImport*>(d);
             ASSERT_NE(dialog, nullptr);
             // CheckIt is clicked before the check runs.
             QTest::mouseClick(dialog->CheckIt, Qt::LeftButton);
             t.check(dialog, QStringLiteral("frmImport"));
             QTreeWidget* list = dialog->Спр;
             ASSERT_EQ(list->topLevelItemCount(), 3);
             auto at = [list](int row) {
                 return list->visualItemRect(list->topLevelItem(row)).center();
             };
             // The first click chooses row 0 alone; the Ctrl click adds row 2 without clearing, so
             // rows 0 and 2 are chosen and row 1 is not.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at(0));
             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at(2));
             ProcessEvents();
             for (int row : {0, 2}) {
                 // Column 2 is the cell examined in each of the two rows.
                 const QModelIndex name = list->model()->index(row, 2);
                 ASSERT_TRUE(list->selectionModel()->isSelected(name)) << row;
                 EXPECT_EQ(ChosenCellFault(list, name), QString())
                     << name.data().toString().toStdString();
             }
         });
         // The directory kind is set to teachers before the import dialog is run.
         gSprKind = kKindTeachers;
         RunImportDialog(t.mainWindow());
         EXPECT_TRUE(shown);
     }},
    {"frmPrintV",
     [](SelectedRows& t) {
         // Each of the three choices is opened and checked as a modal dialog of its own.
         for (GroupChoiceOf of :
              {GroupChoiceOf::Groups, GroupChoiceOf::Teachers, GroupChoiceOf::Classrooms})
             t.checkModal(QStringLiteral("frmPrintV %1").arg(int(of)),
                          [of] { ShowGroupChoice({.of = of, .subgroups = true}); });
     }},
    {"frmUrDial",
     [](SelectedRows& t) {
         t.checkModal(QStringLiteral("frmUrDial"), [] {
             ShowPrintColumns({.captions = {"№ п/п", "Фамилия", "Имя"}, .key = QString()});
         });
     }},
    {"frmSim",
     [](SelectedRows& t) { t.checkModal(QStringLiteral("frmSim"), [] { ShowQuotePicker({}); }); }},
    {"frmHPos",
     [](SelectedRows& t) { t.check(t.openChild("mnuposechaemost"), QStringLiteral("frmHPos")); }},
    {"frmHPosStud",
     [](SelectedRows& t) {
         // The card lives on the stack and is destroyed when the lambda ends.
         frmHPosStud card;
         // The first POS row supplies the id and the date, and the assertion requires that such a
         // row exists.
         auto rs = gDatabase->openRecordset(QStringLiteral("SELECT ID, dat FROM POS LIMIT 1"));
         ASSERT_TRUE(rs && !rs->eof());
         card.StudId = rs->value(0).toLongLong();
         card.PosDate = rs->value(1).toDate();
         card.Fill();
         card.show();
         t.check(&card, QStringLiteral("frmHPosStud"));
     }},
    {"frmHPosStudPer",
     [](SelectedRows& t) { t.checkMade<frmHPosStudPer>(QStringLiteral("frmHPosStudPer")); }},
    {"frmHUsp",
     [](SelectedRows& t) { t.check(t.openChild("mnuuspevaemost"), QStringLiteral("frmHUsp")); }},
    {"FrmAvtoR",
     [](SelectedRows& t) { t.checkModal(QStringLiteral("FrmAvtoR"), [] { ShowAutoCalc({}); }); }},
    {"LView", [](SelectedRows& t) { t.check(t.openChild("mnuototd"), QStringLiteral("LView")); }},
    {"frmPrintGraf",
     [](SelectedRows& t) {
         // The rating print choice is opened while the LView child is open.
         ASSERT_NE(t.openChild("mnuototd"), nullptr);
         OpenRatingPrintChoice();
         ProcessEvents();
         t.check(FindPrintGraf(), QStringLiteral("frmPrintGraf"));
     }},
    {"frmHPrint", [](SelectedRows& t) { t.checkMade<frmHPrint>(QStringLiteral("frmHPrint")); }},
    {"frmTab",
     [](SelectedRows& t) {
         // The group id is taken from the first student row.
         t.checkMade<frmTab>(QStringLiteral("frmTab"),
                             int(Number(QStringLiteral("SELECT IDG FROM SPSTUD LIMIT 1"))));
     }},
    {"frmOption", [](SelectedRows& t) { t.checkMade<frmOption>(QStringLiteral("frmOption")); }},
    {"frmCalend", [](SelectedRows& t) { t.checkMade<frmCalend>(QStringLiteral("frmCalend")); }},
    {"frmDrive", [](SelectedRows& t) { t.checkMade<frmDrive>(QStringLiteral("frmDrive")); }},
    {"frmTPmail", [](SelectedRows& t) { t.checkMade<frmTPmail>(QStringLiteral("frmTPmail")); }},
    {"frmAbout", [](SelectedRows& t) { t.checkMade<frmAbout>(QStringLiteral("frmAbout")); }},
    {"frmSplash", [](SelectedRows& t) { t.checkMade<frmSplash>(QStringLiteral("frmSplash")); }},
    {"frmLogin",
     [](SelectedRows& t) {
         t.checkMade<frmLogin>(QStringLiteral("frmLogin"));
         // owner outlives the frmLogin2 that checkMade makes and destroys.
         frmLogin owner(PasswordMode::Set);
         t.checkMade<frmLogin2>(QStringLiteral("frmLogin2"), &owner);
     }},
    {"frmLoginMulti",
     [](SelectedRows& t) { t.checkMade<frmLoginMulti>(QStringLiteral("frmLoginMulti")); }},
    {"FrmObnova", [](SelectedRows& t) { t.checkMade<FrmObnova>(QStringLiteral("FrmObnova")); }},
    {"frmBrowser",
     [](SelectedRows& t) {
         // The assistant page is written before the browser child opens.
         gAssistantPage = WriteTestFile(QStringLiteral("Помощник/index.htm"),
                                        "<html><body><p>Помощник</p></body></html>");
         t.check(t.openChild("mnuBrowser"), QStringLiteral("frmBrowser"));
     }},
    // The lessons import, from a copy of the working file as the schedule's database,
    // over the month of its lessons.
    {"Form1",
     [](SelectedRows& t) {
         const QString source = TestFile(QStringLiteral("schedule.mdb"));
         // QFile::copy does not overwrite an existing file, so the assertion fails if schedule.mdb
         // already exists.
         ASSERT_TRUE(QFile::copy(gDatabase->path(), source));
         t.script().clear();
         t.script().answerText(source);
         Form1* w = ShowLessonsImport();
         ProcessEvents();
         ASSERT_NE(w, nullptr);
         // The range from 1 to 30 September 2022 covers 2022-09-01, the date written into planted
         // rows.
         w->Dat1->setDate(QDate(2022, 9, 1));
         w->Dat2->setDate(QDate(2022, 9, 30));
         ProcessEvents();
         t.check(w, QStringLiteral("Form1"));
     }},
};

class WindowRows : public SelectedRows, public testing::WithParamInterface<int> {};

TEST_P(WindowRows, ChosenRowsAreDrawnInTheDesktopSelectionColours) {
    // The entry runs its own checks; unlike the directory test, views with no row are not failed
    // here.
    kWindows[GetParam()].open(*this);
    EXPECT_EQ(faults_, QStringList());
    // What was looked at, for a reader of the test's output.
    for (const QString& s : seen_) RecordProperty("seen", s.toStdString());
}

std::string WindowName(const testing::TestParamInfo<int>& info) {
    // Test names are the entry names, such as "frmMain".
    return kWindows[info.param].name;
}

// Range over 0 up to the table's size gives one index, and so one test, per entry.
INSTANTIATE_TEST_SUITE_P(SelectedRows, WindowRows, testing::Range(0, int(std::size(kWindows))),
                         WindowName);

}  // namespace
