// The import dialog as the user meets it: refusals, the file choice, the loaded list,
// "Проверка", "OK", sorting, help, and the directory window's import button.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "db/SharedState.h"
#include "directories/DirectoryWindows.h"
#include "directories/frmSPRAV.h"
#include "import/ImportFixtures.h"
#include "import/TableGrid.h"
#include "import/frmImport.h"
#include "platform/Help.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

namespace {

// Fixture for the import dialog: every test gets an empty database, gSchoolMode 0 and a FakeShell
// installed as the program's shell, so each test can read the status line the dialog leaves.
// TearDown undoes the setup in reverse order.
class ImportDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT_TRUE aborts the test at once if no database opened, since every later step reads
        // or writes gDatabase.
        OpenEmptyDatabase();
        ASSERT_TRUE(gDatabase);
        gSchoolMode = 0;
        shell_ = new FakeShell(9, 2022);
        SetShell(shell_);
    }
    // The manual opener is cleared first because a test may install a lambda that captures one of
    // its locals. The shell is unset before it is deleted so nothing reaches a freed pointer.
    // Pending events run before the database closes.
    void TearDown() override {
        SetUserManualOpener(nullptr);
        SetShell(nullptr);
        delete shell_;
        ProcessEvents();
        CloseTestDatabase();
    }
    // Lists the teachers stored in SPPREP in IDP order, which is the order the import added them.
    // Returns an empty list when the table is empty or the recordset cannot be opened.
    QStringList teachers() {
        QStringList names;
        auto rs = gDatabase->openRecordset(QStringLiteral("SELECT FAMIO FROM SPPREP ORDER BY IDP"));
        for (; rs && !rs->eof(); rs->moveNext()) names << rs->value(0).toString();
        return names;
    }
    // Reads column c of every top-level row in the list's current display order, so a sort shows
    // up in the result.
    static QStringList column(QTreeWidget* list, int c) {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(c);
        return out;
    }
    FakeShell* shell_ = nullptr;
};

// A header line and three semicolon-separated rows. The third repeats number 12 with the name in
// lower case, so loading counts 3 rows and the check keeps 2.
const QByteArray kTeachersCsv =
    "Таб. №;Фамилия И.О.;Примечание\n"
    "12;Петров П.П.;\n"
    "7;Алексеев А.А.;совместитель\n"
    "12;петров п.п.;повтор\n";

}  // namespace

// Projects and users are refused before any file is chosen. The only prompt recorded is the
// refusal, and the status line says the import was not done.
TEST_F(ImportDialogTest, TimetableProjectsAndUsersAreRefused) {
    struct Case {
        DirectoryKind kind;
        QString text;
    } cases[] = {
        {kKindProjects,
         QStringLiteral("Данные этого справочника нельзя импортировать, т.к. это нарушит связь "
                        "между проектом расписания и расписанием занятий.")},
        {kKindUsers, QStringLiteral("Импорт в этот справочник не предусмотрен.")},
    };
    for (const Case& c : cases) {
        // A fresh script for each case keeps the previous case's records out of the count.
        PromptScript script;
        gSprKind = c.kind;
        RunImportDialog(nullptr);
        ASSERT_EQ(script.records().size(), 1);
        EXPECT_EQ(script.records().at(0).text, c.text);
        EXPECT_EQ(script.records().at(0).icon, vbExclamation);
        EXPECT_EQ(shell_->statusText(), QStringLiteral("Импорт не был выполнен."));
    }
}

TEST_F(ImportDialogTest, CancelledOrEmptyFileChoiceNeverShowsTheDialog) {
    // The stored filter value is set up front and checked at the end, to show that neither a
    // cancelled choice nor a blank name rewrites it.
    SaveSetting(QStringLiteral("User"), QStringLiteral("frmImpFltr"), QStringLiteral("4"));
    {
        PromptScript script;
        // Cancelling the chooser leaves it as the only prompt; the dialog never opens.
        script.cancel();
        gSprKind = kKindTeachers;
        RunImportDialog(nullptr);
        ASSERT_EQ(script.records().size(), 1);
        const PromptRecord& chooser = script.records().at(0);
        EXPECT_EQ(chooser.kind, PromptKind::OpenFile);
        EXPECT_EQ(chooser.title, QStringLiteral("Импорт"));
        // The chooser opens on type 3 while the stored value is "4".
        EXPECT_EQ(chooser.fileType, 3);  // CSV, the third type offered
        EXPECT_EQ(chooser.filter,
                  QStringLiteral("Таблица Microsoft Excel (*.xls *.xlsx *.ods);;Текстовые файлы "
                                 "(*.txt);;CSV-файлы (*.csv);;Документ Microsoft Word (*.doc "
                                 "*.docx *.odt);;Базы данных Microsoft Access (*.mdb)"));
        EXPECT_EQ(shell_->statusText(), QStringLiteral("Файл не был открыт."));
    }
    {
        PromptScript script;
        // A name of spaces only counts as no name: the prompt after the chooser is the message.
        // value(1) yields an empty string rather than failing when that prompt is missing.
        script.answerFileOfType(QStringLiteral("   "), 1);
        RunImportDialog(nullptr);
        EXPECT_EQ(script.texts().value(1), QStringLiteral("Не было выбрано имя файла."));
        EXPECT_EQ(shell_->statusText(), QStringLiteral("Файл не был открыт."));
    }
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("frmImpFltr")),
              QStringLiteral("4"));
}

TEST_F(ImportDialogTest, LoadCheckAndImportATeachersFile) {
    const QString path = WriteTestFile(QStringLiteral("teachers.txt"), kTeachersCsv);
    PromptScript script;
    script.answerFileOfType(path, 3);
    QString loadedLabel, loadedStatus, checkedLabel, checkedStatus;
    QStringList headers, names;
    // The drive callback runs while the dialog is open. It reads the label before and after the
    // check, then clicks OK, which ends the dialog and lets RunImportDialog return.
    script.drive([&](QDialog* d) {
        auto* dialog = static_cast<frmImport*>(d);
        loadedLabel = dialog->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        loadedStatus = shell_->statusText();
        // The hidden "Сортировка" column sits first with width 0, so the surname is column 2.
        QTreeWidget* list = dialog->Спр;
        for (int c = 0; c < list->columnCount(); ++c) headers << list->headerItem()->text(c);
        EXPECT_EQ(list->columnWidth(0), 0);
        // The check drops the lower-case repeat of number 12, taking the list from 3 rows to 2.
        QTest::mouseClick(dialog->CheckIt, Qt::LeftButton);
        checkedLabel = dialog->Label1[0]->text();
        checkedStatus = shell_->statusText();
        names = column(list, 2);
        QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
    });
    // gSprKind must be set before RunImportDialog because it chooses the directory to import into.
    gSprKind = kKindTeachers;
    RunImportDialog(nullptr);
    EXPECT_EQ(headers, (QStringList{"Сортировка", "Таб. №", "Фамилия И.О.", "Примечание"}));
    EXPECT_EQ(loadedLabel, QStringLiteral("Строк: 3. Требуется проверка качества данных. Нажмите "
                                          "кнопку \"Проверка\"."));
    EXPECT_EQ(loadedStatus, QStringLiteral("Данные загружены в окно диалога."));
    EXPECT_EQ(checkedLabel, QStringLiteral("Строк к добавлению: 2"));
    EXPECT_EQ(checkedStatus, QStringLiteral("Проверка завершена."));
    EXPECT_EQ(names, (QStringList{"Петров П.П.", "Алексеев А.А."}));
    EXPECT_EQ(script.texts().last(), QStringLiteral("Импортировано строк: 2."));
    EXPECT_EQ(script.records().last().icon, vbInformation);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Импорт завершен."));
    EXPECT_EQ(teachers(), (QStringList{"Петров П.П.", "Алексеев А.А."}));
    // The chosen path is stored under frmImpFile, and the filter value stays "4" although type 3
    // was picked.
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("frmImpFile")), path);
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("frmImpFltr")),
              QStringLiteral("4"));
    // Neither the check nor the import counted as directory edits.
    EXPECT_EQ(gChangeCounter, 0);
}

TEST_F(ImportDialogTest, ImportWithoutCheckRefusesTheRepeatAndCancelWritesNothing) {
    const QString path = WriteTestFile(QStringLiteral("teachers.csv"), kTeachersCsv);
    {
        PromptScript script;
        // Cancel closes the dialog without writing a single teacher.
        script.answerFileOfType(path, 3).drive([](QDialog* d) {
            QTest::mouseClick(static_cast<frmImport*>(d)->CancelButton, Qt::LeftButton);
        });
        gSprKind = kKindTeachers;
        RunImportDialog(nullptr);
        EXPECT_TRUE(teachers().isEmpty());
    }
    PromptScript script;
    // OK without pressing "Проверка" still adds 2 rows, so the repeated row is also kept out on
    // this path.
    script.answerFileOfType(path, 3).drive([](QDialog* d) {
        QTest::mouseClick(static_cast<frmImport*>(d)->OKButton, Qt::LeftButton);
    });
    RunImportDialog(nullptr);
    EXPECT_EQ(script.texts().last(), QStringLiteral("Импортировано строк: 2."));
}

TEST_F(ImportDialogTest, HeaderClicksSortAndHelpOpensTheManual) {
    int manuals = 0;
    // Each opening of the manual is counted instead of shown; TearDown clears this opener.
    SetUserManualOpener([&manuals] { ++manuals; });
    const QString path = WriteTestFile(QStringLiteral("t.csv"), kTeachersCsv);
    PromptScript script;
    QStringList ascending, descending, afterHidden;
    script.answerFileOfType(path, 3).drive([&](QDialog* d) {
        auto* dialog = static_cast<frmImport*>(d);
        QHeaderView* header = dialog->Спр->header();
        // Clicks the middle of a header section in viewport coordinates. Events run first so the
        // header has its final layout and section positions.
        auto click = [&](int section) {
            ProcessEvents();
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                       header->height() / 2));
        };
        // The first click sorts the surnames ascending: "Алексеев А.А.", "Петров П.П.", "петров
        // п.п.". The second click reverses the order and brings "Петров П.П." to the top.
        click(2);
        ascending = column(dialog->Спр, 2);
        click(2);
        descending = column(dialog->Спр, 2);
        // Calling the handler directly with 1 is expected to leave the descending order as it was.
        dialog->Спр_ColumnClick(1);
        afterHidden = column(dialog->Спр, 2);
        // The help button and F1 each open the manual once, for a total of 2.
        QTest::mouseClick(dialog->Комманда2, Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_F1);
    });
    gSprKind = kKindTeachers;
    RunImportDialog(nullptr);
    EXPECT_EQ(ascending, (QStringList{"Алексеев А.А.", "Петров П.П.", "петров п.п."}));
    EXPECT_EQ(descending.first(), QStringLiteral("Петров П.П."));
    EXPECT_EQ(afterHidden, descending);
    EXPECT_EQ(manuals, 2);
}

TEST_F(ImportDialogTest, DirectoryWindowImportButtonRebuildsItsList) {
    const QString path = WriteTestFile(QStringLiteral("t.csv"), kTeachersCsv);
    // The window's toolbar button starts the dialog itself, so no gSprKind is set here.
    frmSPRAV* window = LoadNewSpr(kKindTeachers);
    ASSERT_TRUE(window);
    QAction* button = window->ToolbarButton(QStringLiteral("keyImp"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isEnabled());
    PromptScript script;
    script.answerFileOfType(path, 3).drive([](QDialog* d) {
        QTest::mouseClick(static_cast<frmImport*>(d)->OKButton, Qt::LeftButton);
    });
    button->trigger();
    // Record 0 is the file chooser and record 1 is the dialog it led to.
    EXPECT_EQ(script.records().at(1).dialogClass, QStringLiteral("frmImport"));
    // After OK the window rebuilds its list from the table, which now holds the 2 imported
    // teachers. gSprKind still names teachers afterwards.
    EXPECT_EQ(window->Спр->topLevelItemCount(), 2);
    EXPECT_EQ(gSprKind, kKindTeachers);
}

// Students imported from the students window go to the group chosen there, stored as an
// older file holds it with a blank or a format character at an end; a workbook's rows
// take the window's group, a CSV file's rows the group they name (with or without such
// an end): the check keeps every row, OK stores them all in that group.
TEST_F(ImportDialogTest, StudentsGoToAGroupStoredWithABlankAtAnEnd) {
    // Groups 1 to 3 are stored with a blank or a format character at one or both ends, as the case
    // names spell out. Group 4 is stored plain.
    Exec(
        QStringLiteral("INSERT INTO SPGRUP (IDG, NAIM) VALUES (1, ' П 11'), "
                       "(2, 'П 12' || char(6158)), (3, char(160) || 'П 13' || char(8203)), "
                       "(4, 'П 14')"));
    const struct {
        const char* name;
        qint64 group;        // the group chosen in the window
        int fileType;        // 1 a workbook, 3 CSV
        const char* inFile;  // the group the CSV file's rows name
    } cases[] = {
        {"a workbook into \" П 11\"", 1, 1, ""},
        {"a workbook into \"П 12\" + U+180E", 2, 1, ""},
        {"a workbook into U+00A0 + \"П 13\" + U+200B", 3, 1, ""},
        {"a CSV file naming \"П 11\"", 1, 3, "П 11"},
        {"a CSV file naming \"п 12\"", 2, 3, "п 12"},
        {"a CSV file naming \"П 14\" + U+2060", 4, 3, "П 14\u2060"},
    };
    // The shell is shown and events run before the window loads, and again after it, so the group
    // box is filled before it is searched.
    shell_->showActive();
    ProcessEvents();
    frmSPRAV* window = LoadNewSpr(kKindStudents);
    ASSERT_TRUE(window);
    ProcessEvents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int at = -1;
        // Finds the combo entry whose data is the case's group id; at stays -1 if there is none.
        // The count is printed when the assertion fails.
        for (int i = 0; i < window->Cm1[0]->count(); ++i)
            if (window->Cm1[0]->itemData(i).toLongLong() == c.group) at = i;
        ASSERT_GE(at, 0) << window->Cm1[0]->count();
        window->Cm1[0]->setCurrentIndex(at);
        ProcessEvents();
        QString path;
        if (c.fileType == 1) {
            // The workbook's rows name the group "Другая", which matches no stored group, yet they
            // are expected to land in the group chosen in the window.
            path = WriteTestFile(QStringLiteral("students.xlsx"),
                                 MakeXlsx(FiveStudents(QStringLiteral("Другая"))));
        } else {
            QStringList lines;
            // The CSV rows name the group as written in the case: a different case in the letters,
            // or a trailing format character.
            for (const QStringList& row : FiveStudents(QString::fromUtf8(c.inFile)))
                lines << row.join(QLatin1Char(';'));
            path = WriteTestFile(QStringLiteral("students.csv"), lines.join('\n').toUtf8());
        }
        PromptScript script;
        QString checked;
        script.answerFileOfType(path, c.fileType).drive([&](QDialog* d) {
            auto* dialog = static_cast<frmImport*>(d);
            QTest::mouseClick(dialog->CheckIt, Qt::LeftButton);
            checked = dialog->Label1[0]->text();
            QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
        });
        window->ToolbarButton(QStringLiteral("keyImp"))->trigger();
        EXPECT_EQ(checked, QStringLiteral("Строк к добавлению: 5"));
        EXPECT_EQ(script.texts().last(), QStringLiteral("Импортировано строк: 5."));
        // All five students are in the chosen group and none are elsewhere.
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM SPSTUD WHERE IDG = ?"), {c.group}),
                  5);
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM SPSTUD WHERE IDG <> ?"), {c.group}),
                  0);
        EXPECT_EQ(window->Спр->topLevelItemCount(), 5);
        // Emptying SPSTUD lets each case count from zero. The groups stay for the next case.
        Exec(QStringLiteral("DELETE FROM SPSTUD"));
    }
}

// Every refusal of every loader: its message, then "Импорт не был выполнен." in the status
// line, whether the dialog closes (a workbook, a text file too large) or shows what was
// read before the loader stopped (a document, a database).
TEST_F(ImportDialogTest, EveryRefusalOfEveryLoaderTellsTheImportWasNotDone) {
    // The second row holds the marker that the case names call an error cell, for each workbook
    // format in turn.
    const Rows errorCell = {{"Таб. №", "Фамилия И.О.", "Примечание"},
                            {"1", "Петров П.П.", "#ERR:#DIV/0!"}};
    // One header line and kMaxGridRows + 1 data lines, one line more than the limit the case
    // names.
    const QByteArray manyLines =
        QByteArray("Фамилия И.О.\n") + QByteArray("Петров П.П.\n").repeated(kMaxGridRows + 1);
    // A file over the size a text may have: its size alone refuses it (made sparse).
    const auto oversized = [](const QString& name) {
        const QString path = WriteTestFile(name, "Фамилия И.О.\n");
        QFile f(path);
        // Growing the file to kMaxEntryBytes + 1 bytes puts it one byte over the size that alone
        // refuses it.
        EXPECT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(kMaxEntryBytes + 1));
        return path;
    };
    // Groups whose class teacher the source lacks: the first group is read, then the load
    // stops.
    const auto brokenLookup = [] {
        // Builds a second database while remembering the working one. The second group's IDP is 7
        // and only one teacher is inserted. The working database is reopened at the end so
        // gDatabase points back to it.
        const QString work = gDatabase->path();
        const QString path = OpenEmptyDatabase(QStringLiteral("groups.mdb"));
        Exec(QStringLiteral("INSERT INTO SPOTD (KOD, NAIM, SOKR) VALUES ('09', 'ИС', 'ИС')"));
        Exec(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Петров П.П.')"));
        Exec(
            QStringLiteral("INSERT INTO SPGRUP (IDO, KURS, NAIM, IDP) VALUES (1, 1, 'ИС-11', 1), "
                           "(1, 3, 'ИС-31', 7)"));
        CloseTestDatabase();
        DbError err;
        gDatabase = Database::open(work, true, &err);
        return path;
    };
    const auto jet = [] {
        // Copies the fixture database to a test file; the open's result is not checked.
        QFile f(QStringLiteral(TESSORA_JET_FIXTURE));
        f.open(QIODevice::ReadOnly);
        return WriteTestFile(QStringLiteral("jet.mdb"), f.readAll());
    };
    // The array initialiser calls every helper, so all files exist before the loop. brokenLookup's
    // reopening of gDatabase also happens here.
    const struct {
        const char* what;
        DirectoryKind kind;
        int fileType;  // as the file dialog offers them: 1 a workbook … 5 a database
        QString path;
        bool dialogShown;
    } cases[] = {
        {"a workbook that is none", kKindTeachers, 1,
         WriteTestFile(QStringLiteral("none.xlsx"), "no workbook"), false},
        {"a workbook missing", kKindTeachers, 1, QStringLiteral("/nonexistent/t.xlsx"), false},
        {"an .xlsx cell of an error", kKindTeachers, 1,
         WriteTestFile(QStringLiteral("e.xlsx"), MakeXlsx(errorCell)), false},
        {"an .ods cell of an error", kKindTeachers, 1,
         WriteTestFile(QStringLiteral("e.ods"), MakeOds(errorCell)), false},
        {"an .xls cell of an error", kKindTeachers, 1,
         WriteTestFile(QStringLiteral("e.xls"), MakeXls(errorCell)), false},
        {"a text file missing", kKindTeachers, 2, QStringLiteral("/nonexistent/t.txt"), false},
        {"a text file too large", kKindTeachers, 2, oversized(QStringLiteral("big.txt")), false},
        {"a text file of too many lines", kKindTeachers, 2,
         WriteTestFile(QStringLiteral("many.txt"), manyLines), false},
        {"a CSV file too large", kKindTeachers, 3, oversized(QStringLiteral("big.csv")), false},
        {"a CSV file of too many lines", kKindTeachers, 3,
         WriteTestFile(QStringLiteral("many.csv"), manyLines), false},
        {"a document without a table", kKindTeachers, 4,
         WriteTestFile(QStringLiteral("none.docx"), MakeDocx({}, false)), true},
        {"a document that is none", kKindTeachers, 4,
         WriteTestFile(QStringLiteral("bad.docx"), "no document"), true},
        {"a document's merged cell", kKindTeachers, 4,
         WriteTestFile(
             QStringLiteral("merged.odt"),
             MakeOdt({{"Таб. №", "Фамилия И.О.", "Примечание"}, {"#MERGE:1", "Петров П.П."}})),
         true},
        {"a database that is none", kKindTeachers, 5,
         WriteTestFile(QStringLiteral("bad.mdb"), "no database"), true},
        {"a database without the table", kKindTeachers, 5, jet(), true},
        {"a database of a key its lookup lacks", kKindGroups, 5, brokenLookup(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The status is cleared so a value left by the previous case cannot satisfy the check.
        shell_->setStatusText(QString());
        PromptScript script;
        QString shownStatus;
        bool shown = false;
        script.answerFileOfType(c.path, c.fileType);
        // When the dialog is expected to open, the script answers the refusal's message box with
        // OK first.
        if (c.dialogShown) script.answer(vbOK);  // the refusal's message
        script.drive([&](QDialog* d) {
            shown = true;
            shownStatus = shell_->statusText();
            // Cancel closes the shown dialog so RunImportDialog returns.
            QTest::mouseClick(static_cast<frmImport*>(d)->CancelButton, Qt::LeftButton);
        });
        gSprKind = c.kind;
        RunImportDialog(nullptr);
        // At least the chooser and the refusal that follows it must be recorded.
        ASSERT_GE(script.records().size(), 2);
        EXPECT_NE(script.records().at(1).kind, PromptKind::OpenFile);  // the refusal told
        EXPECT_EQ(shown, c.dialogShown);
        // A shown dialog must already carry the status while it is open; otherwise the status is
        // read after the call returns.
        if (c.dialogShown)
            EXPECT_EQ(shownStatus, QStringLiteral("Импорт не был выполнен."));
        else
            EXPECT_EQ(shell_->statusText(), QStringLiteral("Импорт не был выполнен."));
    }
}
