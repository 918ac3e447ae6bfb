// The grades journal inside the real main window: its menu item and toolbar button,
// the Action menu's delete item and the grade popup.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/frmMain.h"
#include "db/SharedState.h"
#include "grades/GradesFixture.h"
#include "grades/UspGridView.h"
#include "grades/frmHUsp.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"
#include "support/UserMouse.h"
#include "support/WindowKeys.h"

namespace {

class UspInMainWindow : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        group = AddGroup("ИС-21");
        math = AddSubject("Математика");
        a = AddStudent(group, "Антонов");
        b = AddStudent(group, "Борисов");
        AddLoad(group, math, QDate(2022, 9, 1), QDate(2023, 6, 30));
        gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
        gAskWorkDate = false;
        gDbReady = true;
    }
    void TearDown() override {
        if (main) main->close();
        main.reset();
        gDbReady = false;
        ProcessEvents();
        GradesTest::TearDown();
    }
    // The main window at a screen's size, the journal opened from its menu in the month
    // view of October 2022.
    frmHUsp* openMonthView(const QSize& screen) {
        SaveSetting("Settings", "rejim", "0");
        SaveSetting("Settings", "god", " 2022");
        SaveSetting("Settings", "mes", "9");
        main = std::make_unique<frmMain>();
        main->resize(screen);
        main->show();
        QApplication::setActiveWindow(main.get());
        ProcessEvents();
        main->runCommand("mnuuspevaemost");
        ProcessEvents();
        return FindUspJournal();
    }
    std::unique_ptr<frmMain> main;
    qint64 group = 0, math = 0, a = 0, b = 0;
};

TEST_F(UspInMainWindow, MenuToolbarDeleteItemAndPopupReachTheJournal) {
    main = std::make_unique<frmMain>();
    main->show();
    ASSERT_TRUE(main->commandAction("mnuuspevaemost")->isEnabled());
    ASSERT_TRUE(main->commandAction("Usp")->isEnabled());
    main->runCommand("mnuuspevaemost");
    ProcessEvents();
    frmHUsp* w = FindUspJournal();
    ASSERT_NE(w, nullptr);
    EXPECT_NE(qobject_cast<QMdiSubWindow*>(w->parentWidget()), nullptr);
    EXPECT_TRUE(main->menu("mnudeistvie")->menuAction()->isVisible());
    EXPECT_TRUE(main->commandAction("mnudel_oc")->isVisible());
    EXPECT_FALSE(main->commandAction("mnuinsert")->isVisible());
    EXPECT_EQ(w->buildCount(), 1);

    // The toolbar button brings the same window forward.
    main->commandAction("Usp")->trigger();
    EXPECT_EQ(FindUspJournal(), w);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);

    // A right click on September of the second student, then "4 (хорошо)".
    ASSERT_EQ(w->ViewMode, 2);
    w->setCurrentCell(1, 5);
    auto* men = main->findChild<QMenu*>("Men");
    ASSERT_NE(men, nullptr);
    bool chosen = false;
    QTimer::singleShot(0, men, [men, &chosen] {
        if (QAction* item = men->findChild<QAction*>("Men1(1)"); item && men->isVisible()) {
            item->trigger();
            chosen = true;
        }
        men->close();
    });
    const QModelIndex cell = w->gridModel()->index(1, 2);
    QTest::mouseClick(w->HF1->viewport(), Qt::RightButton, {}, w->HF1->visualRect(cell).center());
    EXPECT_TRUE(chosen);
    EXPECT_EQ(GradeRows(b), QStringList{"4 0 0 2022-09-01"});

    // "У&далить оценку" deletes it again.
    w->setCurrentCell(2, 2);
    main->runCommand("mnudel_oc");
    EXPECT_TRUE(GradeRows(b).isEmpty());

    // Closing the journal hides the Action menu.
    w->parentWidget()->close();
    ProcessEvents();
    EXPECT_FALSE(main->menu("mnudeistvie")->menuAction()->isVisible());
}

// The words of the line of `text` that holds `name`, from the name on.
QStringList printedRow(const QString& text, const QString& name) {
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int at = int(line.indexOf(name));
        if (at >= 0) return line.mid(at + name.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return {QStringLiteral("<no line with ") + name + QLatin1Char('>')};
}

// The journal shows the study year 2022/23 while the options hold 2023/24: Ctrl+P in
// "Итоговые" prints the statement of the year shown, with its period and its grades.
TEST_F(UspInMainWindow, PrintInFinalsPrintsTheStudyYearTheJournalShows) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    setPeriod(QDate(2023, 9, 1), QDate(2024, 6, 30));
    AddLoad(group, math, QDate(2023, 9, 1), QDate(2024, 6, 30));
    AddGrade(a, math, 5, QDate(2023, 6, 30), true, false);
    AddGrade(b, math, 3, QDate(2023, 6, 30), true, false);
    AddGrade(a, math, 2, QDate(2024, 6, 30), true, false);
    AddGrade(b, math, 4, QDate(2024, 6, 30), true, false);

    main = std::make_unique<frmMain>();
    main->show();
    QApplication::setActiveWindow(main.get());
    main->runCommand("mnuuspevaemost");
    ProcessEvents();
    frmHUsp* w = FindUspJournal();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Option1[1]->isChecked());
    ASSERT_EQ(w->ViewMode, 2);
    EXPECT_EQ(w->Text1->text(), QStringLiteral("2023 - 2024"));

    // The year typed into the year box.
    w->Text1->setFocus();
    QTest::keyClick(w->Text1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->Text1, QStringLiteral("2022 - 2023"));
    ProcessEvents();
    ASSERT_EQ(w->List1->count(), 1);
    ASSERT_EQ(w->List1->currentRow(), 0);
    const int finalColumn = w->gridModel()->columnCount() - 1;
    ASSERT_EQ(w->gridModel()->headerData(finalColumn, Qt::Horizontal).toString(),
              QStringLiteral("Итог"));
    EXPECT_EQ(w->gridModel()->text(0, finalColumn), QStringLiteral("5"));
    EXPECT_EQ(w->gridModel()->text(1, finalColumn), QStringLiteral("3"));

    const QString pdf = TestFile(QStringLiteral("finals.pdf"));
    PromptScript script;
    script.answer(vbNo).answerText(pdf);
    w->HF1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    ProcessEvents();
    ASSERT_EQ(script.records().size(), 2);
    EXPECT_EQ(script.records()[0].buttons & 0xF, vbYesNoCancel);

    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Ведомость успеваемости по предметам")));
    EXPECT_TRUE(text.contains(QStringLiteral("Период: 01.09.2022 - 30.06.2023")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Итоговые оценки")));
    // The year grade, the average and the count of failing grades.
    EXPECT_EQ(printedRow(text, QStringLiteral("Антонов Иван Петрович")),
              (QStringList{"5", "5", "0"}));
    EXPECT_EQ(printedRow(text, QStringLiteral("Борисов Иван Петрович")),
              (QStringList{"3", "3", "0"}));
}

// The user's subject and cell stay chosen however the journal becomes the active window
// again: the "Окно" menu, Ctrl+Tab, a click on its caption, another window closed.
// A grade typed next goes under that subject, into that cell.
TEST_F(UspInMainWindow, TheSubjectAndCellStayOnEveryWayBack) {
    const qint64 sport = AddSubject("Физическая культура");
    AddLoad(group, sport, QDate(2022, 9, 1), QDate(2023, 6, 30));
    const qint64 c = AddStudent(group, "Васильев");
    frmHUsp* w = openMonthView(QSize(1366, 768));
    ASSERT_NE(w, nullptr);
    auto* journal = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_EQ(w->List1->count(), 2);
    QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {},
                      w->List1->visualItemRect(w->List1->item(1)).center());
    ProcessEvents();
    ASSERT_EQ(w->List1->currentItem()->text(), "Физическая культура");
    // Антонов on 3 October.
    QTest::mouseClick(w->HF1->viewport(), Qt::LeftButton, {},
                      w->HF1->visualRect(w->gridModel()->index(0, 4)).center());
    ASSERT_EQ(w->currentGridRow(), 1);
    ASSERT_EQ(w->currentGridColumn(), 4);

    // The attendance journal is the other window.
    main->runCommand("mnuposechaemost");
    ProcessEvents();
    QMdiSubWindow* other = main->mdiArea()->activeSubWindow();
    ASSERT_NE(other, journal);
    QMdiArea* area = main->mdiArea();
    auto fromWindowMenu = [&](QMdiSubWindow* to) {
        QMenuBar* bar = main->menuBar();
        QMenu* windows = main->menu("mnuwindow");
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(windows->menuAction()).center());
        ProcessEvents();
        ASSERT_TRUE(windows->isVisible());
        QAction* item = nullptr;
        for (QAction* a : windows->actions())
            if (a->objectName() == "mnuWindowList" && a->text().endsWith(to->windowTitle()))
                item = a;
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(windows, Qt::LeftButton, {}, windows->actionGeometry(item).center());
        ProcessEvents();
    };
    auto ctrlTab = [] { PressCtrlTab(); };
    auto clickCaption = [&](QMdiSubWindow* sub) {
        const int title = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        QTest::mouseClick(sub, Qt::LeftButton, {}, QPoint(sub->width() / 3, title / 2));
        ProcessEvents();
    };

    struct Way {
        const char* name;
        std::function<void()> away, back;
    };
    const Way ways[] = {
        {"the window menu", [&] { fromWindowMenu(other); }, [&] { fromWindowMenu(journal); }},
        {"Ctrl+Tab", ctrlTab, ctrlTab},
        {"the captions", [&] { clickCaption(other); }, [&] { clickCaption(journal); }},
        {"the other window closed", [&] { clickCaption(other); },
         [&] {
             other->close();
             ProcessEvents();
         }},
    };
    const qint64 students[] = {a, b, c, a};
    int row = 1;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(ways[i].name);
        QApplication::setActiveWindow(main.get());
        ways[i].away();
        ASSERT_EQ(area->activeSubWindow(), other);
        ways[i].back();
        ASSERT_EQ(area->activeSubWindow(), journal);
        EXPECT_EQ(w->List1->currentItem()->text(), "Физическая культура");
        EXPECT_EQ(w->currentGridRow(), row);
        EXPECT_EQ(w->currentGridColumn(), 4);
        // A typed grade: this student, this day, this subject.
        QTest::keyClick(w->HF1, Qt::Key_4);
        const QVariant stored = gDatabase->scalar(
            "SELECT group_concat(IDD || ':' || OC || ':' || DAT) FROM USP WHERE ID = ?",
            {students[i]});
        EXPECT_EQ(stored.toString(), QString::number(sport) + ":4:2022-10-03");
        Exec("DELETE FROM USP");
        row = row % 3 + 1;
    }
}

// Until the user sizes the journal himself, it fits each journal it shows within the
// area: at 1920 x 1080 a group of 15 shows every student, every day of the month and the
// figures. A size the user gives it stays through the next group.
TEST_F(UspInMainWindow, RefitsToEachGroupUntilTheUserSizesIt) {
    const qint64 big = AddGroup("ИС-22");
    AddLoad(big, math, QDate(2022, 9, 1), QDate(2023, 6, 30));
    for (int i = 1; i <= 15; ++i)
        AddStudent(big, QStringLiteral("Константинопольский-%1").arg(i, 2, 10, QLatin1Char('0')));
    frmHUsp* w = openMonthView(QSize(1920, 1080));
    ASSERT_NE(w, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_EQ(w->Cm2->currentText(), "ИС-21");
    const QSize first = sub->size();
    auto wholeJournalShows = [&](const char* when) {
        SCOPED_TRACE(when);
        const QRect area(QPoint(0, 0), main->mdiArea()->viewport()->size());
        EXPECT_TRUE(area.contains(sub->geometry()));
        int width = 0;
        for (int c = 0; c < w->gridModel()->columnCount(); ++c) width += w->HF1->columnWidth(c);
        EXPECT_LE(width, w->HF1->viewport()->width());
        EXPECT_LE(w->gridModel()->rowCount() * w->HF1->verticalHeader()->defaultSectionSize(),
                  w->HF1->viewport()->height());
        for (QGroupBox* frame : {w->Frame1, w->Frame2})
            EXPECT_TRUE(w->rect().contains(frame->geometry()));
    };
    wholeJournalShows("two students");

    w->Cm2->setFocus();
    QTest::keyClick(w->Cm2, Qt::Key_Down);
    ProcessEvents();
    ASSERT_EQ(w->Cm2->currentText(), "ИС-22");
    ASSERT_EQ(w->gridModel()->rowCount(), 15);
    ASSERT_EQ(w->gridModel()->columnCount(), 2 + 31);
    EXPECT_GT(sub->height(), first.height());
    wholeJournalShows("fifteen students");

    // The user's size stays: he drags the window's corner.
    DragFrameCorner(sub, 900 - sub->width(), 500 - sub->height());
    QTest::keyClick(w->Cm2, Qt::Key_Up);
    ProcessEvents();
    ASSERT_EQ(w->Cm2->currentText(), "ИС-21");
    EXPECT_EQ(sub->size(), QSize(900, 500));
}

}  // namespace
