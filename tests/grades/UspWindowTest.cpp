// The grades journal window under the offscreen platform, driven by keys and clicks.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "app/frmOption.h"
#include "db/SharedState.h"
#include "grades/FrmAvtoR.h"
#include "grades/GradesFixture.h"
#include "grades/UspGridView.h"
#include "grades/frmHUsp.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/TextFit.h"
#include "support/CutTexts.h"
#include "support/TestSupport.h"

namespace {

QString setting(const char* key) {
    return GetSetting(QStringLiteral("Settings"), QString::fromLatin1(key),
                      QStringLiteral("<none>"));
}

class UspWindow : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        group = AddGroup("ИС-21");
        second = AddGroup("ПК-11");
        math = AddSubject("Математика");
        physics = AddSubject("Физика");
        a = AddStudent(group, "Антонов");
        b = AddStudent(group, "Борисов");
        c = AddStudent(group, "Васильев");
        AddStudent(second, "Григорьев");
        AddLoad(group, math, QDate(2022, 9, 1), QDate(2023, 6, 30));
        AddLoad(group, physics, QDate(2022, 9, 1), QDate(2022, 12, 28));
        AddLoad(second, physics, QDate(2022, 9, 1), QDate(2023, 6, 30));
    }
    void TearDown() override {
        closeWindow();
        GradesTest::TearDown();
    }
    frmHUsp* open() {
        window.reset(new frmHUsp);
        window->show();
        return window.get();
    }
    void closeWindow() {
        if (!window) return;
        window->close();
        window.reset();
    }
    // The month view of October 2022.
    frmHUsp* openMonthView() {
        SaveSetting("Settings", "rejim", "0");
        SaveSetting("Settings", "god", " 2022");
        SaveSetting("Settings", "mes", "9");
        return open();
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window->HF1, Qt::Key(k), mods);
    }
    QString cell(int row, int column) const { return window->gridModel()->text(row - 1, column); }
    QPoint cellCenter(int row, int column) const {
        return window->HF1->visualRect(window->gridModel()->index(row - 1, column)).center();
    }

    FakeShell shell{JournalShellSetup()};
    std::unique_ptr<frmHUsp> window;
    qint64 group = 0, second = 0, math = 0, physics = 0, a = 0, b = 0, c = 0;
};

TEST_F(UspWindow, TheFirstOpeningShowsTheStudyYear) {
    frmHUsp* w = open();
    EXPECT_TRUE(w->Option1[1]->isChecked());
    EXPECT_EQ(w->ViewMode, 2);
    EXPECT_TRUE(w->Cm1->isHidden());
    EXPECT_EQ(w->Text1->text(), "2022 - 2023");
    EXPECT_EQ(w->Cm1->currentIndex(), 9);  // the month of the working date
    EXPECT_EQ(w->Cm2->currentText(), "ИС-21");
    ASSERT_EQ(w->List1->count(), 2);
    EXPECT_EQ(w->List1->currentItem()->text(), "Математика");
    EXPECT_EQ(w->gridModel()->columnCount(), 2 + 10 + 1);
    EXPECT_EQ(w->gridModel()->headerData(6, Qt::Horizontal).toString(), "Январь");
    EXPECT_EQ(w->gridModel()->rowCount(), 3);
    EXPECT_TRUE(w->ToolbarButton("keyAvtoR")->isEnabled());
    EXPECT_EQ(w->buildCount(), 1);
    EXPECT_LE(w->lastBuildStatements(), 6u);
    EXPECT_EQ(setting("rejim"), "1");
    EXPECT_EQ(setting("group"), "0");
    EXPECT_EQ(setting("mes"), "9");
    // The Action menu offers the grade item only.
    EXPECT_TRUE(shell.actionMenu()->menuAction()->isVisible());
    EXPECT_TRUE(shell.item("mnudel_oc")->isVisible());
    for (const char* name : {"mnuins_oc", "mnuinsert", "mnuins_nuv", "mnuins_uv", "mnudelet"})
        EXPECT_FALSE(shell.item(name)->isVisible()) << name;
    w->close();
    EXPECT_FALSE(shell.actionMenu()->menuAction()->isVisible());
    EXPECT_FALSE(shell.item("mnudel_oc")->isVisible());
}

TEST_F(UspWindow, OneCalendarYearKeepsTheMonthList) {
    setPeriod(QDate(2023, 1, 9), QDate(2023, 5, 25));
    frmHUsp* w = open();
    EXPECT_EQ(w->ViewMode, 1);
    EXPECT_FALSE(w->Cm1->isHidden());
    EXPECT_EQ(w->Text1->text(), "2023");
    EXPECT_EQ(w->gridModel()->columnCount(), 2 + 5 + 1);
}

TEST_F(UspWindow, SettingsRoundTripAndOneBuildPerChoice) {
    frmHUsp* w = open();
    QTest::mouseClick(w->Option1[0], Qt::LeftButton);
    EXPECT_EQ(w->ViewMode, 0);
    EXPECT_EQ(w->buildCount(), 2);
    EXPECT_LE(w->lastBuildStatements(), 6u);
    EXPECT_EQ(setting("rejim"), "0");
    EXPECT_FALSE(w->ToolbarButton("keyAvtoR")->isEnabled());
    EXPECT_EQ(w->Text1->text(), " 2022");  // the main window's year
    EXPECT_EQ(w->gridModel()->columnCount(), 2 + 31);

    w->Cm1->setCurrentIndex(10);  // Ноябрь
    EXPECT_EQ(w->buildCount(), 3);
    EXPECT_EQ(setting("mes"), "10");
    EXPECT_EQ(w->gridModel()->columnCount(), 2 + 30);

    // November 2023 has no load: no subject, an empty grid.
    w->UD1->setValue(2023);
    EXPECT_EQ(w->Text1->text(), " 2023");
    EXPECT_EQ(setting("god"), " 2023");
    EXPECT_EQ(w->List1->count(), 0);
    EXPECT_EQ(w->gridModel()->columnCount(), 0);
    w->UD1->setValue(2022);
    EXPECT_EQ(w->buildCount(), 4);

    w->Cm2->setCurrentIndex(1);
    EXPECT_EQ(w->buildCount(), 5);
    EXPECT_EQ(setting("group"), "1");
    EXPECT_EQ(w->List1->currentItem()->text(), "Физика");
    EXPECT_LE(w->lastBuildStatements(), 6u);

    closeWindow();
    EXPECT_EQ(setting("rejim"), "0");
    EXPECT_EQ(setting("mes"), "10");
    EXPECT_EQ(setting("god"), " 2022");

    w = open();
    EXPECT_TRUE(w->Option1[0]->isChecked());
    EXPECT_EQ(w->Cm1->currentIndex(), 10);
    EXPECT_EQ(w->Text1->text(), " 2022");
    // Loading chooses the first group again.
    EXPECT_EQ(w->Cm2->currentIndex(), 0);
    EXPECT_EQ(w->buildCount(), 1);
}

TEST_F(UspWindow, KeysEnterAndClearLessonGrades) {
    frmHUsp* w = openMonthView();
    ASSERT_EQ(w->gridModel()->columnCount(), 2 + 31);
    w->setCurrentCell(1, 4);  // 3 October
    key(Qt::Key_4);
    EXPECT_EQ(GradeRows(a), QStringList{"4 0 1 2022-10-03"});
    EXPECT_EQ(cell(1, 4), "4");
    EXPECT_EQ(w->currentGridRow(), 2);
    EXPECT_EQ(w->currentGridColumn(), 4);
    EXPECT_EQ(w->Label2[1]->text(), "1");
    EXPECT_EQ(w->Label2[6]->text(), "4");
    EXPECT_EQ(gChangeCounter, 1);

    key(Qt::Key_Up);
    EXPECT_EQ(w->currentGridRow(), 1);
    EXPECT_EQ(w->Label2[12]->text(), "1");  // the student's fours

    key(Qt::Key_Delete);
    EXPECT_TRUE(GradeRows(a).isEmpty());
    EXPECT_EQ(cell(1, 4), "");

    // The last row wraps to the first; P enters a pass, Ctrl+P nothing.
    w->setCurrentCell(3, 5);
    key(Qt::Key_P);
    EXPECT_EQ(GradeRows(c), QStringList{"1 0 1 2022-10-04"});
    EXPECT_EQ(cell(3, 5), "Зачет");
    EXPECT_EQ(w->currentGridRow(), 1);
    key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(GradeRows(a).isEmpty());
    key(Qt::Key_1);
    EXPECT_TRUE(GradeRows(a).isEmpty());

    // The toolbar's buttons enter as the keys do.
    w->setCurrentCell(2, 2);
    w->ToolbarButton("k5")->trigger();
    EXPECT_EQ(GradeRows(b), QStringList{"5 0 1 2022-10-01"});
    EXPECT_EQ(w->Label2[0]->text(), "1");

    // F5 builds again from the database.
    const int builds = w->buildCount();
    key(Qt::Key_F5);
    EXPECT_EQ(w->buildCount(), builds + 1);
    EXPECT_EQ(cell(2, 2), "5");
    EXPECT_EQ(cell(3, 5), "Зачет");
}

// Shift with a digit, as a real keyboard sends it (the symbol of the layout, the native
// code of the digit key), enters the digit's grade; the cursor moves down each time.
// Shift with a keypad digit under Num Lock is the key's other meaning: keypad 4 is Left.
TEST_F(UspWindow, ShiftWithADigitEntersItsGrade) {
    frmHUsp* w = openMonthView();
    w->setCurrentCell(1, 4);
    w->HF1->setFocus();
    struct Press {
        int key;
        Qt::KeyboardModifiers mods;
        quint32 scan, keysym, native;
        const char* text;
    } presses[] = {
        {Qt::Key_Percent, Qt::ShiftModifier, 14, 0x25, 0x1, "%"},  // US
        {0x2116, Qt::ShiftModifier, 12, 0x6b0, 0x11, "№"},         // RU, Num Lock on
        {Qt::Key_Left, Qt::ShiftModifier | Qt::KeypadModifier, 83, 0xff96, 0x11, ""},  // keypad 4
    };
    for (const Press& p : presses) {
        const QString text = QString::fromUtf8(p.text);
        QKeyEvent down(QEvent::KeyPress, p.key, p.mods, p.scan, p.keysym, p.native, text);
        QKeyEvent up(QEvent::KeyRelease, p.key, p.mods, p.scan, p.keysym, p.native, text);
        QApplication::sendEvent(w->HF1, &down);
        QApplication::sendEvent(w->HF1, &up);
    }
    EXPECT_EQ(cell(1, 4), "5");
    EXPECT_EQ(cell(2, 4), "3");
    EXPECT_EQ(cell(3, 4), "");
    EXPECT_EQ(GradeRows(a), QStringList{"5 0 1 2022-10-03"});
    EXPECT_EQ(GradeRows(b), QStringList{"3 0 1 2022-10-03"});
    EXPECT_EQ(GradeRows(c), QStringList());
    EXPECT_EQ(w->currentGridRow(), 3);
    EXPECT_EQ(w->currentGridColumn(), 3);
}

TEST_F(UspWindow, RefusalsWriteNothing) {
    frmHUsp* w = openMonthView();
    // A day after the load of Физика has ended is locked.
    w->Cm1->setCurrentIndex(11);
    ASSERT_EQ(w->List1->item(1)->text(), "Физика");
    w->List1->setCurrentRow(1);
    ASSERT_EQ(cell(1, 31), "X");
    w->setCurrentCell(1, 31);
    PromptScript script;
    key(Qt::Key_5);
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_EQ(script.records()[0].text, "Данные в этой ячейке невозможно изменить.");
    EXPECT_EQ(script.records()[0].icon, int(vbExclamation));
    EXPECT_EQ(shell.statusText(), "Данные в этой ячейке невозможно изменить.");
    EXPECT_EQ(w->currentGridRow(), 1);
    EXPECT_EQ(UspRowCount(), 0);

    // The name columns stand for no grade.
    w->setCurrentCell(1, 1);
    key(Qt::Key_5);
    EXPECT_EQ(UspRowCount(), 0);

    // No subject chosen.
    w->List1->setCurrentRow(-1);
    w->setCurrentCell(1, 3);
    key(Qt::Key_5);
    EXPECT_EQ(shell.statusText(), "Выберите дисциплину.");
    EXPECT_EQ(UspRowCount(), 0);
}

TEST_F(UspWindow, AFailedSaveSaysSoAndShowsWhatIsStored) {
    AddGrade(a, math, 5, QDate(2022, 10, 3), false, true);
    frmHUsp* w = openMonthView();
    ASSERT_EQ(cell(1, 4), "5");
    Exec(
        "CREATE TRIGGER usp_full BEFORE UPDATE ON USP BEGIN SELECT RAISE(ABORT, 'диск полон'); "
        "END");
    w->setCurrentCell(1, 4);
    key(Qt::Key_3);
    EXPECT_TRUE(shell.statusText().startsWith("Ошибка сохранения оценки: "))
        << shell.statusText().toStdString();
    EXPECT_TRUE(shell.statusText().contains("диск полон"));
    EXPECT_EQ(cell(1, 4), "5");
    EXPECT_EQ(GradeRows(a), QStringList{"5 0 1 2022-10-03"});
}

TEST_F(UspWindow, MonthlyAndFinalGradesAreStoredAndFoundAgain) {
    frmHUsp* w = open();
    ASSERT_EQ(w->ViewMode, 2);
    w->setCurrentCell(1, 2 + 4);  // Январь, keyed 1/2023
    key(Qt::Key_5);
    w->setCurrentCell(1, 12);  // Итог
    key(Qt::Key_4);
    EXPECT_EQ(GradeRows(a), (QStringList{"5 0 0 2023-01-01", "4 1 0 2023-06-30"}));
    w->setCurrentCell(1, 2 + 4);
    key(Qt::Key_3);
    w->setCurrentCell(1, 12);
    key(Qt::Key_2);
    EXPECT_EQ(GradeRows(a), (QStringList{"3 0 0 2023-01-01", "2 1 0 2023-06-30"}));
    key(Qt::Key_F5);
    EXPECT_EQ(cell(1, 6), "3");
    EXPECT_EQ(cell(1, 12), "2");
    // "Итог" never counts in the figures.
    w->setCurrentCell(1, 6);
    w->CalcUspStats();
    EXPECT_EQ(w->Label2[5]->text(), "1");
    EXPECT_EQ(w->Label2[7]->text(), "3");
}

TEST_F(UspWindow, RepeatedRowsAndTheDeleteCommand) {
    AddGrade(b, math, 5, QDate(2022, 10, 3), false, true);
    AddGrade(b, math, 2, QDate(2022, 10, 3), false, true);
    frmHUsp* w = openMonthView();
    EXPECT_EQ(cell(2, 4), "2");  // the later row shows
    w->setCurrentCell(2, 4);
    key(Qt::Key_4);
    EXPECT_EQ(GradeRows(b), (QStringList{"5 0 1 2022-10-03", "4 0 1 2022-10-03"}));
    key(Qt::Key_F5);
    EXPECT_EQ(cell(2, 4), "4");
    w->setCurrentCell(2, 4);
    w->DeleteGradeCommand();
    EXPECT_TRUE(GradeRows(b).isEmpty());
    EXPECT_EQ(cell(2, 4), "");
}

TEST_F(UspWindow, TheRightClickedCellTakesThePopupsGrade) {
    frmHUsp* w = openMonthView();
    w->setCurrentCell(1, 2);
    shell.onCommand = [w](const QString& name) {
        if (name == "Men") w->ВписатьОценку(3);
    };
    QTest::mouseClick(w->HF1->viewport(), Qt::RightButton, {}, cellCenter(2, 6));
    EXPECT_EQ(shell.commands, QStringList{"Men"});
    EXPECT_EQ(GradeRows(b), QStringList{"3 0 1 2022-10-05"});
    EXPECT_TRUE(GradeRows(a).isEmpty());
    EXPECT_EQ(w->currentGridRow(), 3);
}

TEST_F(UspWindow, AStudentPastTheHundredAndFirstRowGetsHisOwnGrades) {
    const qint64 big = AddGroup("АА-01");  // first by name
    AddLoad(big, math, QDate(2022, 9, 1), QDate(2023, 6, 30));
    QList<qint64> ids;
    for (int i = 1; i <= 105; ++i)
        ids << AddStudent(big, QStringLiteral("Студент %1").arg(i, 3, 10, QLatin1Char('0')));
    AddGrade(ids[103], math, 5, QDate(2022, 10, 7), false, true);
    frmHUsp* w = openMonthView();
    ASSERT_EQ(w->gridModel()->rowCount(), 105);
    EXPECT_EQ(cell(104, 8), "5");
    w->setCurrentCell(103, 8);
    key(Qt::Key_4);
    EXPECT_EQ(GradeRows(ids[102]), QStringList{"4 0 1 2022-10-07"});
    EXPECT_EQ(GradeRows(ids[103]), QStringList{"5 0 1 2022-10-07"});
    EXPECT_EQ(w->currentGridRow(), 104);
}

TEST_F(UspWindow, ThePrintCommandReadsTheFilters) {
    frmHUsp* w = openMonthView();
    const UspPrintFilters p = w->printFilters();
    EXPECT_FALSE(p.byStudyYear);
    EXPECT_EQ(p.groupId, group);
    EXPECT_EQ(p.month, 9);
    EXPECT_EQ(p.yearText, " 2022");
    EXPECT_EQ(p.predId, math);
}

// F5, new options and the automatic calculation build the grid again with the user's
// cell current and the grid scrolled as it was: a grade typed next goes there.
TEST_F(UspWindow, ARebuildKeepsTheCellAndScroll) {
    frmHUsp* w = openMonthView();
    w->resize(520, 360);
    ProcessEvents();
    // Борисов on 3 October, then to the right until the grid scrolls.
    QTest::mouseClick(w->HF1->viewport(), Qt::LeftButton, {}, cellCenter(2, 4));
    for (int i = 0; i < 20; ++i) key(Qt::Key_Right);
    ASSERT_EQ(w->currentGridColumn(), 24);  // 23 October
    const int scrolled = w->HF1->horizontalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    auto kept = [&](const char* after, int row, int column) {
        SCOPED_TRACE(after);
        EXPECT_EQ(w->currentGridRow(), row);
        EXPECT_EQ(w->currentGridColumn(), column);
        EXPECT_EQ(w->HF1->horizontalScrollBar()->value(), scrolled);
    };

    int builds = w->buildCount();
    key(Qt::Key_F5);
    EXPECT_EQ(w->buildCount(), builds + 1);
    kept("F5", 2, 24);
    key(Qt::Key_4);
    EXPECT_EQ(GradeRows(b), QStringList{"4 0 1 2022-10-23"});

    // New options rebuild the journal; Васильев's cell, reached by the entry, stays.
    builds = w->buildCount();
    {
        frmOption options;
        options.show();
        ProcessEvents();
        PromptScript script;
        QTest::mouseClick(options.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        ProcessEvents();
    }
    EXPECT_GT(w->buildCount(), builds);
    kept("the options", 3, 24);
    key(Qt::Key_5);
    EXPECT_EQ(GradeRows(c), QStringList{"5 0 1 2022-10-23"});

    // The calculation, from its key in the study-year view: Антонов's October.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::mouseClick(w->Option1[1], Qt::LeftButton);
    ProcessEvents();
    ASSERT_EQ(w->ViewMode, 2);
    QTest::mouseClick(w->HF1->viewport(), Qt::LeftButton, {}, cellCenter(1, 3));
    ASSERT_EQ(w->currentGridColumn(), 3);
    builds = w->buildCount();
    {
        PromptScript script;
        script.drive([](QDialog* d) {
            auto* f = qobject_cast<FrmAvtoR*>(d);
            ASSERT_NE(f, nullptr);
            QTest::mouseClick(f->cmdOK, Qt::LeftButton);
        });
        key(Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(script.records().size(), 1);
    }
    EXPECT_EQ(w->buildCount(), builds + 1);
    EXPECT_EQ(GradeRows(c),
              (QStringList{"5 0 1 2022-10-23", "5 0 0 2022-10-01", "5 1 0 2023-06-30"}));
    EXPECT_EQ(w->currentGridRow(), 1);
    EXPECT_EQ(w->currentGridColumn(), 3);
    key(Qt::Key_3);
    EXPECT_EQ(GradeRows(a), QStringList{"3 0 0 2022-10-01"});
}

// In a window the user made small, the texts still show whole: the subjects of the
// next group, every caption and figure under the grid (one panel above the other when
// they do not fit side by side), and a pass entered in a day column.
TEST_F(UspWindow, TextsShowWholeInASmallWindow) {
    const qint64 third = AddGroup("ЭК-31");
    const qint64 hardware = AddSubject("Архитектура аппаратных средств");
    const qint64 safety = AddSubject("Безопасность жизнедеятельности");
    AddLoad(third, hardware, QDate(2022, 9, 1), QDate(2023, 6, 30));
    AddLoad(third, safety, QDate(2022, 9, 1), QDate(2023, 6, 30));
    const qint64 d = AddStudent(third, "Дмитриев");
    frmHUsp* w = openMonthView();
    ProcessEvents();
    w->resize(780, 420);
    ProcessEvents();
    auto figuresWhole = [&](const char* when) {
        SCOPED_TRACE(when);
        for (QGroupBox* frame : {w->Frame1, w->Frame2}) {
            EXPECT_TRUE(w->rect().contains(frame->geometry()));
            EXPECT_FALSE(w->HF1->geometry().intersects(frame->geometry()));
        }
        EXPECT_FALSE(w->Frame1->geometry().intersects(w->Frame2->geometry()));
        for (int i = 0; i < 14; ++i)
            for (QLabel* label : {w->Label1[i], w->Label2[i]}) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
                EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()))
                    << label->text().toStdString();
            }
    };
    figuresWhole("a small window");

    // The group with the long subject names, chosen with the keyboard.
    w->Cm2->setFocus();
    QTest::keyClick(w->Cm2, Qt::Key_End);
    ProcessEvents();
    ASSERT_EQ(w->Cm2->currentText(), "ЭК-31");
    ASSERT_EQ(w->List1->item(0)->text(), "Архитектура аппаратных средств");
    EXPECT_EQ(w->size(), QSize(780, 420));
    EXPECT_GE(w->List1->viewport()->width(), w->List1->sizeHintForColumn(0));
    figuresWhole("the next group");

    // A pass on 3 October: the day column widens to hold "Зачет".
    w->setCurrentCell(1, 4);
    w->HF1->setFocus();
    key(Qt::Key_P);
    EXPECT_EQ(GradeRows(d), QStringList{"1 0 1 2022-10-03"});
    EXPECT_EQ(cell(1, 4), "Зачет");
    EXPECT_GE(w->HF1->columnWidth(4), w->HF1->fontMetrics().horizontalAdvance("Зачет") + 6);
}

// The journal opens holding its filters, its whole grid and the figures; every column
// shows its header and values whole, each header also as a tooltip.
TEST_F(UspWindow, OpensFittedWithHeadersAndValuesWhole) {
    for (bool monthView : {false, true}) {
        frmHUsp* w = monthView ? openMonthView() : open();
        ProcessEvents();
        SCOPED_TRACE(w->ViewMode);
        EXPECT_GE(w->width(), w->sizeHint().width());
        EXPECT_GE(w->height(), w->sizeHint().height());
        QAbstractItemModel* m = w->gridModel();
        ASSERT_GT(m->columnCount(), 2);
        const QFontMetrics headerFont = w->HF1->horizontalHeader()->fontMetrics();
        const QFontMetrics cellFont = w->HF1->fontMetrics();
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString head = m->headerData(c, Qt::Horizontal).toString();
            EXPECT_LT(headerFont.horizontalAdvance(head), w->HF1->columnWidth(c))
                << head.toStdString();
            EXPECT_EQ(m->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), head);
            for (int r = 0; r < m->rowCount(); ++r)
                EXPECT_LT(cellFont.horizontalAdvance(m->index(r, c).data().toString()),
                          w->HF1->columnWidth(c));
        }
        EXPECT_GE(w->CmPg->width(), w->CmPg->sizeHint().width());
        closeWindow();
    }
}

// Tab and Shift+Tab run through the filters, the view and the grid; the arrows move
// inside the grid and switch the view; the calculation has a key of its own.
TEST_F(UspWindow, TabRunsThroughTheControlsAndTheCalculationHasAKey) {
    frmHUsp* w = openMonthView();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_TRUE(w->Option1[0]->isChecked());
    w->Cm1->setFocus();
    ProcessEvents();
    ASSERT_EQ(QApplication::focusWidget(), w->Cm1);
    QList<QWidget*> forward;
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget();
        ASSERT_NE(forward.last(), nullptr) << i;
    }
    EXPECT_EQ(forward, (QList<QWidget*>{w->Text1, w->Cm2, w->CmPg, w->List1, w->Option1[0], w->HF1,
                                        w->Cm1}));
    // The arrows stay in the grid.
    QTest::keyClick(w->Cm1, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), w->HF1);
    w->setCurrentCell(1, 3);
    QTest::keyClick(w->HF1, Qt::Key_Right);
    QTest::keyClick(w->HF1, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), w->HF1);
    EXPECT_EQ(w->currentGridRow(), 2);
    EXPECT_EQ(w->currentGridColumn(), 4);

    // Shift+Tab back to the view; the arrow switches it and builds once.
    QTest::keyClick(w->HF1, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), w->Option1[0]);
    // No calculation in the month view.
    {
        PromptScript none;
        QTest::keyClick(w->Option1[0], Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(none.records().isEmpty());
    }
    const int builds = w->buildCount();
    QTest::keyClick(w->Option1[0], Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), w->Option1[1]);
    EXPECT_TRUE(w->Option1[1]->isChecked());
    EXPECT_EQ(w->ViewMode, 2);
    EXPECT_EQ(w->buildCount(), builds + 1);
    EXPECT_EQ(setting("rejim"), "1");
    // The month list is hidden in this view, so Tab passes it by.
    QTest::keyClick(w->Option1[1], Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w->HF1);
    QTest::keyClick(w->HF1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->Text1);
    QTest::keyClick(w->Text1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->HF1);

    // Ctrl+R opens the calculation from any control of the window; Cancel keeps the grid.
    EXPECT_EQ(w->ToolbarButton("keyAvtoR")->toolTip(), "Авторасчет (Ctrl+R)");
    for (QWidget* from : {static_cast<QWidget*>(w->HF1), static_cast<QWidget*>(w->List1)}) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        from->setFocus();
        ProcessEvents();
        const int before = w->buildCount();
        bool opened = false;
        PromptScript script;
        script.drive([&](QDialog* dlg) {
            auto* f = qobject_cast<FrmAvtoR*>(dlg);
            opened = f != nullptr;
            if (f) QTest::mouseClick(f->cmdCancel, Qt::LeftButton);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(opened) << from->objectName().toStdString();
        EXPECT_EQ(w->buildCount(), before);
    }
}

// A student whose surname, name and patronymic have 50 characters each: the names'
// column keeps to its cap, the name ends in "…" with the whole of it in its tooltip, and
// the scroll bar brings "Итог" into view beside the names.
TEST_F(UspWindow, ALongNameLeavesTheGradesWithinReach) {
    const QString fam = QString(50, QChar(0x0416));
    const QString im = QString(50, QChar(0x0428));
    const QString otch = QString(50, QChar(0x0429));
    const qint64 longName = AddStudent(group, fam);
    ASSERT_TRUE(gDatabase->execute("UPDATE SPSTUD SET IM = ?, OTCH = ? WHERE ID = ?",
                                   {im, otch, longName}));
    frmHUsp* w = open();
    ProcessEvents();
    w->resize(1000, 500);
    ProcessEvents();
    QAbstractItemModel* m = w->gridModel();
    const int last = m->columnCount() - 1;
    ASSERT_EQ(m->headerData(last, Qt::Horizontal).toString(), "Итог");
    int row = -1;
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 1).data().toString().startsWith(fam)) row = r;
    ASSERT_GE(row, 0);
    const QModelIndex name = m->index(row, 1);

    const int frozen = w->HF1->columnWidth(0) + w->HF1->columnWidth(1);
    EXPECT_LE(frozen, w->HF1->viewport()->width() / 2);
    EXPECT_TRUE(CellTextCut(w->HF1->frozenView(), name));
    EXPECT_EQ(name.data(Qt::ToolTipRole).toString(), name.data().toString());
    EXPECT_TRUE(name.data().toString().contains(otch));

    w->HF1->horizontalScrollBar()->setValue(w->HF1->horizontalScrollBar()->maximum());
    ProcessEvents();
    const QRect total = w->HF1->visualRect(m->index(row, last));
    EXPECT_GE(total.left(), frozen);
    EXPECT_LE(total.right(), w->HF1->viewport()->width());
}

// A subject of two hundred characters: the filters' column keeps to a third of the
// window, the subject ends in "…" and shows whole in its tooltip; a journal without any
// group still shows its subgroups whole.
TEST_F(UspWindow, LongSubjectsKeepTheFiltersBesideTheGrid) {
    QString subject = QStringLiteral("Междисциплинарный курс ");
    while (subject.size() < 200) subject += QStringLiteral("проектирования ");
    subject = subject.left(200);
    const qint64 third = AddGroup("ЭК-31");
    AddLoad(third, AddSubject(subject), QDate(2022, 9, 1), QDate(2023, 6, 30));
    AddStudent(third, "Дмитриев");
    frmHUsp* w = openMonthView();
    ProcessEvents();
    w->resize(1000, 500);
    ProcessEvents();
    w->Cm2->setFocus();
    QTest::keyClick(w->Cm2, Qt::Key_End);
    ProcessEvents();
    ASSERT_EQ(w->Cm2->currentText(), "ЭК-31");
    ASSERT_EQ(w->List1->item(0)->text(), subject);
    EXPECT_LE(w->List1->width(), w->width() / 3);
    EXPECT_GE(w->HF1->width(), w->width() / 2);
    const QModelIndex item = w->List1->model()->index(0, 0);
    EXPECT_TRUE(CellTextCut(w->List1, item));
    EXPECT_EQ(ToolTipAt(w->List1->viewport(), w->List1->visualRect(item).center()), subject);
    closeWindow();

    // No groups at all: the subgroups' list still reads whole.
    ASSERT_TRUE(gDatabase->execute("DELETE FROM SPSTUD"));
    ASSERT_TRUE(gDatabase->execute("DELETE FROM SPNAGR"));
    ASSERT_TRUE(gDatabase->execute("DELETE FROM SPGRUP"));
    w = open();
    ProcessEvents();
    ASSERT_EQ(w->Cm2->count(), 0);
    ASSERT_EQ(w->CmPg->currentText(), "0 (группа полностью)");
    EXPECT_FALSE(ComboTextCut(w->CmPg));
    EXPECT_GE(w->CmPg->width(), ComboContentWidth(w->CmPg));
}

}  // namespace
