// Every way the program writes, then back to each journal and to the rating: each shows
// the database as it is now, what the write changed included, exactly as F5 builds it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>

#include "MainWindowFixture.h"
#include "app/frmMain.h"
#include "attendance/frmHPos.h"
#include "attendance/frmHPosStud.h"
#include "attendance/frmHPosStudPer.h"
#include "db/SharedState.h"
#include "directories/DirectoryWindows.h"
#include "directories/frmSPRAV.h"
#include "grades/FrmAvtoR.h"
#include "grades/UspGridView.h"
#include "grades/frmHUsp.h"
#include "import/Form1.h"
#include "import/frmImport.h"
#include "platform/Database.h"
#include "platform/FrozenGrid.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "reports/LView.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// Group "П-11" of "Программирование": Антонов, Борисова, Волков. Algebra lessons on the
// 3rd, 5th and 10th of September 2024, two lesson grades of Антонов; the schedule option
// on, so days and months without a lesson are locked.
void FillCollege() {
    // RASP is expected to hold one row, which the UPDATE below fills in. A row is inserted only
    // when the table is empty, so the update has something to set and an existing row is reused
    // rather than joined by a second.
    if (Number(QStringLiteral("SELECT count(*) FROM RASP")) == 0)
        FillStatement(QStringLiteral("INSERT INTO RASP (MNJ) VALUES (2)"));
    // The UPDATE has no WHERE, so every RASP row gets the same values. DATN and DATK bound the
    // study year, 1 September 2024 to 30 June 2025, which holds all the lesson and grade dates
    // used here.
    FillStatement(
        QStringLiteral("UPDATE RASP SET DATR = '2024-09-16', DATN = '2024-09-01', "
                       "DATK = '2025-06-30', MNJ = 2, Uroki = -1"));
    FillStatement(
        QStringLiteral("INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES (1, '09.02.07', 'П', "
                       "'Программирование')"));
    FillStatement(
        QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) VALUES (1, 1, 1, 'П-11')"));
    FillStatement(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (1, 'Алгебра')"));
    FillStatement(QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (1, 'Синицына Е.Е.')"));
    // Load row 1 ties teacher 1, group 1 and subject 1 together for the whole year. The lessons
    // below point to it through IDN 1, and the grades through IDD 1.
    FillStatement(
        QStringLiteral("INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, IDGG, CHSEM, DATNN, DATKK) VALUES "
                       "(1, 1, 1, 1, 0, 72, '2024-09-01', '2025-06-30')"));
    FillStatement(QStringLiteral(
        "INSERT INTO SPSTUD (ID, IDG, IDGG, FAM, IM, OTCH) VALUES (1, 1, 0, 'Антонов', 'Олег', "
        "''), (2, 1, 0, 'Борисова', 'Анна', ''), (3, 1, 0, 'Волков', 'Иван', '')"));
    // One lesson on each of the three days, always lesson number 1 of load 1. The date is bound as
    // a QDate parameter rather than spelled into the SQL text.
    for (int day : {3, 5, 10})
        FillStatement(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDGG, IDD, IDN) "
                                     "VALUES (?, 1, 1, 1, 0, 1, 1)"),
                      {QDate(2024, 9, day)});
    // Both rows belong to student 1 and carry TEK = -1. The automatic-calculation writer later
    // expects exactly one USP row with it = 0 and TEK 0 or NULL, which tells its row apart from
    // these two.
    FillStatement(
        QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES "
                       "(1, 1, 5, '2024-09-03', 0, -1), (1, 1, 4, '2024-09-05', 0, -1)"));
}

// The schedule program's file: the same college, and algebra lessons of group "П-11" on
// the 20th of September (a day without a lesson) and the 2nd of October (a month
// without one).
QString MakeSchedule() {
    // OpenEmptyDatabase makes this file the current database, so the Exec calls below write into
    // it until CloseTestDatabase.
    const QString path = OpenEmptyDatabase(QStringLiteral("schedule.mdb"));
    // The keys here (4, 5, 6, 7, 8) differ from those of the college file, where each of the
    // matching rows has key 1.
    Exec(
        QStringLiteral("INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES (4, '09.02.07', 'П', "
                       "'Программирование')"));
    Exec(QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (5, 'Синицына Е.Е.')"));
    Exec(QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) VALUES (6, 4, 1, 'П-11')"));
    Exec(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (7, 'Алгебра')"));
    Exec(
        QStringLiteral("INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, IDGG, CHSEM, DATNN, DATKK) "
                       "VALUES (8, 5, 6, 7, 0, 72, '2024-09-01', '2025-06-30')"));
    // Both dates fall inside the period the lessons-import writer sets, 1 September to 31 October.
    // That is why UROKI goes from the college's 3 rows to 5 after the import.
    Exec(
        QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDGG, IDD, IDN, IDR) VALUES "
                       "('2024-09-20', 1, 5, 6, 0, 7, 8, 0), ('2024-10-02', 1, 5, 6, 0, 7, 8, 0)"));
    // The schedule file is closed before returning, so the college database opened next in
    // prepare() becomes the current one. The schedule file is then only read through the import.
    CloseTestDatabase();
    return path;
}

// What a list or grid shows, cell by cell.
QStringList Shown(const QAbstractItemModel* m) {
    // Each row becomes one string, its cells joined with '|'. For example, cells "a", "" and "b"
    // give "a||b". A null model gives an empty list, because the loop condition tests m before
    // asking for a row count.
    QStringList out;
    for (int r = 0; m && r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c) row << m->index(r, c).data().toString();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// The fixture writes the schedule file first, then opens and fills the college database and stores
// the settings. Tests then reach each window through its menu command with front() and read it
// through views().
class ShownAfterWrites : public MainWindowFixture {
protected:
    void prepare() override {
        // The path is kept in schedule_ so the lessons-import writer can give it to the prompt
        // that asks for the schedule file.
        schedule_ = MakeSchedule();
        OpenFilledDatabase(QStringLiteral("shown-after-writes"), FillCollege);
        ASSERT_TRUE(gDatabase);
        // Attendance by day, grades of the study year, September 2024; the rating of
        // September's monthly grades.
        SaveSetting("Settings", "keyCal", "0");
        SaveSetting("Settings", "mes1", "8");
        SaveSetting("Settings", "god1", "2024");
        SaveSetting("Settings", "rejim", "1");
        SaveSetting("Settings", "mes", "8");
        SaveSetting("Settings", "group", "0");
        SaveSetting("User", "LWdate1", "01.09.2024");
        SaveSetting("User", "LWdate2", "01.10.2024");
        SaveSetting("User", "optr", "0");
        SaveSetting("User", "ListIndexStud", "0");
    }
    void showWindow() override { showAtLaptopSize(); }

public:
    // A window brought to the front by its menu command, as the user does.
    void front(const char* command) {
        // The main window is made active before the command runs, as it is when a user picks the
        // menu item. ProcessEvents lets the raised subwindow finish showing before the caller
        // looks it up.
        QApplication::setActiveWindow(window_.get());
        window_->runCommand(QString::fromLatin1(command));
        ProcessEvents();
    }

    // The three windows that show what is stored, each brought to the front: what it
    // shows, then what F5 builds from the database.
    struct View {
        const char* name;
        const char* command;
        std::function<QStringList()> shown;
        std::function<void()> f5;
    };
    // The order of the list matters: index 0 is the attendance journal, 1 the grades journal and 2
    // the rating. It matches the attendance, grades and rating flags of Writer and the `shows`
    // array in the test.
    QList<View> views() {
        return {
            {"the attendance journal", "mnuposechaemost",
             [] { return Shown(ThePosJournal()->HF1->model()); },
             [] { QTest::keyClick(ThePosJournal()->HF1, Qt::Key_F5); }},
            {"the grades journal", "mnuuspevaemost",
             [] { return Shown(FindUspJournal()->HF1->model()); },
             [] { QTest::keyClick(FindUspJournal()->HF1, Qt::Key_F5); }},
            {"the rating", "mnuototd",
             [] {
                 // The rating has two lists, and their rows are joined into one list. A change in
                 // either list therefore counts as a change of the rating.
                 LView* w = FindRatingWindow();
                 return Shown(w->Lv1->model()) + Shown(w->LV2->model());
             },
             [] { QTest::keyClick(FindRatingWindow()->Lv1, Qt::Key_F5); }},
        };
    }

    frmSPRAV* students() {
        front("mnustud");
        // The directory window is found by its title among the open directory windows.
        return FindSprWindow(QStringLiteral("Студенты"));
    }
    Form1* lessonsImport() {
        // The import window is found by its type among the MDI subwindows. The result is nullptr
        // while that window is not open.
        for (QMdiSubWindow* sub : window_->mdiArea()->subWindowList())
            if (auto* f = qobject_cast<Form1*>(sub->widget())) return f;
        return nullptr;
    }
    frmHPos* attendanceOnAntonov() {
        front("mnuposechaemost");
        frmHPos* w = ThePosJournal();
        EXPECT_EQ(w->List1->currentItem()->text(), QStringLiteral("Алгебра"));
        // Антонов on the 3rd, chosen with a click; the next press opens his day card.
        const QRect cell = w->HF1->visualRect(w->HF1->model()->index(2, 2 + 3));
        QTest::mouseClick(w->HF1->viewport(), Qt::LeftButton, {}, cell.center());
        ProcessEvents();
        return w;
    }

    // Path of the schedule file written by MakeSchedule, filled in prepare().
    QString schedule_;
};

// One way the program writes to the database, paired with the views that must show a difference
// afterwards.
struct Writer {
    const char* name;
    std::function<void(ShownAfterWrites*, PromptScript&)> write;
    // Which of the attendance journal, the grades journal and the rating show it.
    bool attendance, grades, rating;
    // Written from the attendance journal, on Антонов's 3rd of September; else the
    // journal was left on Борисова's 5th.
    bool onAntonov = false;
};

// The student and the day of the attendance journal's current cell.
QString CellKey() {
    // The current index is mapped through the grid's student ids and column dates. QList::value
    // returns 0 and an invalid date for an index out of range, so a lost cell reads "0 " instead
    // of failing. For example, row 3 and column 7 give "2 2024-09-05".
    const frmHPos* w = ThePosJournal();
    const QModelIndex cell = w->HF1->currentIndex();
    return QString::number(w->grid().studIds.value(cell.row())) + QLatin1Char(' ') +
           w->grid().colDates.value(cell.column()).toString(Qt::ISODate);
}

TEST_F(ShownAfterWrites, EveryWayThatWritesThenBackToEachWindow) {
    // The three windows open, the directory of students beside them.
    for (const char* command : {"mnustud", "mnuposechaemost", "mnuuspevaemost", "mnuototd"})
        front(command);
    ASSERT_TRUE(ThePosJournal());
    ASSERT_TRUE(FindUspJournal());
    ASSERT_TRUE(FindRatingWindow());
    ASSERT_EQ(FindUspJournal()->ViewMode, 2);

    // The writers run in this order against the same database, so each one starts from what the
    // earlier ones left.
    const Writer writers[] = {
        {"the card of a new student",
         [](ShownAfterWrites* t, PromptScript& script) {
             frmSPRAV* s = t->students();
             ASSERT_TRUE(s);
             // The card's handler is queued before the Insert key that opens the card.
             script.drive([](QDialog* d) {
                 // Letters the test library does not spell go as the keys' text.
                 for (const auto& [field, text] :
                      {std::pair{"Text1(1)", "Егоров"}, std::pair{"Text1(2)", "Егор"}}) {
                     QLineEdit* edit = d->findChild<QLineEdit*>(QString::fromLatin1(field));
                     edit->setFocus();
                     QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown,
                                         QString::fromUtf8(text), Qt::NoModifier);
                 }
                 // Ctrl+Return goes to whichever box has focus after the two surnames and first
                 // names are typed, and confirms the card.
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
             });
             s->Спр->setFocus();
             QTest::keyClick(s->Спр, Qt::Key_Insert);
             // The new student lands in group 1, the group the journals and the rating show. That
             // is why all three views are expected to change.
             EXPECT_EQ(Number(QStringLiteral("SELECT IDG FROM SPSTUD WHERE FAM = 'Егоров'")), 1);
         },
         true, true, true},
        {"the delete of a student",
         [](ShownAfterWrites* t, PromptScript& script) {
             frmSPRAV* s = t->students();
             ASSERT_TRUE(s);
             QTreeWidgetItem* row = nullptr;
             // Every column is searched because the column holding the surname is not fixed here.
             // If several rows match, the last one wins.
             for (int i = 0; i < s->Спр->topLevelItemCount(); ++i)
                 for (int c = 0; c < s->Спр->columnCount(); ++c)
                     if (s->Спр->topLevelItem(i)->text(c) == QStringLiteral("Волков"))
                         row = s->Спр->topLevelItem(i);
             ASSERT_TRUE(row);
             s->Спр->setCurrentItem(row);
             // The Delete key raises a confirmation, and the queued vbYes accepts it.
             script.answer(vbYes);
             QTest::keyClick(s->Спр, Qt::Key_Delete);
             EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM SPSTUD WHERE FAM = 'Волков'")),
                       0);
         },
         true, true, true},
        {"the import of students",
         [](ShownAfterWrites* t, PromptScript& script) {
             frmSPRAV* s = t->students();
             ASSERT_TRUE(s);
             // A header line and two students of group П-11, each with an empty subgroup field.
             // The import message expects exactly these 2 rows.
             const QString path = WriteTestFile(QStringLiteral("students.csv"),
                                                QByteArray("Фамилия;Имя;Отчество;Группа;П/г\n"
                                                           "Жуков;Илья;;П-11;\n"
                                                           "Зайцева;Вера;;П-11;\n"));
             script.answerFileOfType(path, 3).drive([](QDialog* d) {
                 QTest::mouseClick(static_cast<frmImport*>(d)->OKButton, Qt::LeftButton);
             });
             s->ToolbarButton(QStringLiteral("keyImp"))->trigger();
             EXPECT_EQ(script.texts().last(), QStringLiteral("Импортировано строк: 2."));
         },
         true, true, true},
        {"the import of lessons",
         [](ShownAfterWrites* t, PromptScript& script) {
             // The queued text answer gives the schedule file's path to the prompt raised by the
             // import command.
             script.answerText(t->schedule_);
             t->front("mnuImpUr");
             Form1* w = t->lessonsImport();
             ASSERT_TRUE(w);
             // This period covers both schedule lessons, on 20 September and 2 October.
             w->Dat1->setDate(QDate(2024, 9, 1));
             w->Dat2->setDate(QDate(2024, 10, 31));
             QTest::mouseClick(w->OKButton, Qt::LeftButton);
             ProcessEvents();
             EXPECT_EQ(script.texts().last(), QStringLiteral("Импорт успешно завершен."));
             // The college's 3 lessons plus the 2 imported ones make 5.
             EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM UROKI")), 5);
         },
         true, true, true},
        {"the automatic calculation",
         [](ShownAfterWrites* t, PromptScript& script) {
             t->front("mnuuspevaemost");
             script.drive([](QDialog* d) {
                 QTest::mouseClick(qobject_cast<FrmAvtoR*>(d)->cmdOK, Qt::LeftButton);
             });
             // After the calculation is confirmed, one USP row has it = 0 and TEK 0 or NULL,
             // beside the two rows seeded with TEK = -1. Attendance is flagged false for this
             // writer, so the attendance journal only has to match its F5 rebuild.
             FindUspJournal()->ToolbarButton(QStringLiteral("keyAvtoR"))->trigger();
             EXPECT_EQ(Number(QStringLiteral(
                           "SELECT count(*) FROM USP WHERE it = 0 AND coalesce(TEK, 0) = 0")),
                       1);
         },
         false, true, true},
        {"the day card",
         [](ShownAfterWrites* t, PromptScript& script) {
             // The helper has already clicked student 1's cell on the 3rd. In the card that opens,
             // Space on the card's grid and then Command1 leave one POS row.
             frmHPos* w = t->attendanceOnAntonov();
             script.drive([](QDialog* d) {
                 auto* card = qobject_cast<frmHPosStud*>(d);
                 ASSERT_TRUE(card);
                 QTest::keyClick(card->HF1, Qt::Key_Space);
                 QTest::mouseClick(card->Command1, Qt::LeftButton);
             });
             // Space on the journal's selected cell opens the day card, whose handler was queued
             // just before.
             QTest::keyClick(w->HF1, Qt::Key_Space);
             ProcessEvents();
             EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM POS")), 1);
         },
         true, false, true, true},
        {"the absence over a period",
         [](ShownAfterWrites* t, PromptScript& script) {
             frmHPos* w = t->attendanceOnAntonov();
             script.drive([](QDialog* d) {
                 auto* card = qobject_cast<frmHPosStud*>(d);
                 ASSERT_TRUE(card);
                 // A second script, created inside the card's handler, answers the period dialog
                 // that opens from the card's toolbar action.
                 PromptScript period;
                 period.drive([](QDialog* p) {
                     auto* per = qobject_cast<frmHPosStudPer*>(p);
                     ASSERT_TRUE(per);
                     // Only the period's end date is set, to the 10th. The check below looks for
                     // rows of student 1 on the lesson days after the card's own day.
                     per->DT2->setDate(QDate(2024, 9, 10));
                     per->Ok->click();
                 });
                 card->Toolbar1->findChild<QAction*>(QStringLiteral("per"))->trigger();
                 QTest::mouseClick(card->Command1, Qt::LeftButton);
             });
             QTest::keyClick(w->HF1, Qt::Key_Space);
             ProcessEvents();
             EXPECT_GT(Number(QStringLiteral("SELECT count(*) FROM POS WHERE ID = 1 AND "
                                             "substr(dat, 1, 10) IN ('2024-09-05', '2024-09-10')")),
                       0);
         },
         true, false, true, true},
    };

    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        QList<QStringList> before;
        // Each view is rebuilt with F5 before its snapshot is taken. `before` then reflects the
        // database as the previous writers left it, not a build left over from an earlier round.
        for (const View& v : views()) {
            front(v.command);
            v.f5();
            ProcessEvents();
            before << v.shown();
        }
        // The user's cell in the attendance journal: Борисова's 5th, chosen with a click.
        front("mnuposechaemost");
        frmHPos* pos = ThePosJournal();
        // Row 3 and column 2 + 5 select student 2 on the 5th, which CellKey reports as "2
        // 2024-09-05".
        QTest::mouseClick(pos->HF1->viewport(), Qt::LeftButton, {},
                          pos->HF1->visualRect(pos->HF1->model()->index(3, 2 + 5)).center());
        ProcessEvents();
        ASSERT_EQ(CellKey(), QStringLiteral("2 2024-09-05"));
        {
            // The script lives in its own scope, so it is destroyed before the views are read.
            PromptScript script;
            writer.write(this, script);
            // An ASSERT inside the writer's lambda leaves only the lambda. HasFatalFailure stops
            // the test here instead of checking views after a failed write.
            if (HasFatalFailure()) return;
        }
        ProcessEvents();
        const bool shows[] = {writer.attendance, writer.grades, writer.rating};
        int i = 0;
        for (const View& v : views()) {
            SCOPED_TRACE(v.name);
            front(v.command);
            // What the window shows is read before F5. If it equals F5's rebuild, the write
            // already brought the window up to date.
            const QStringList shown = v.shown();
            // The journal built again keeps the user's cell on the student and day it
            // stood for.
            if (i == 0) {
                // Only the attendance journal, index 0, has a current cell whose student and day
                // must survive the rebuild.
                EXPECT_EQ(CellKey(), writer.onAntonov ? QStringLiteral("1 2024-09-03")
                                                      : QStringLiteral("2 2024-09-05"));
            }
            v.f5();
            ProcessEvents();
            EXPECT_EQ(shown, v.shown());
            // Writers flagged for this view must also change what it shows compared with the
            // snapshot taken before the write. The others only have to agree with F5.
            if (shows[i]) {
                EXPECT_NE(shown, before.at(i));
            }
            ++i;
        }
    }
}

}  // namespace
