// The grades journal inside the real main window: its menu item and toolbar button,
// the Action menu's delete item and the grade popup.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/frmMain.h"
#include "db/SharedState.h"
#include "grades/GradesFixture.h"
#include "grades/UspGridView.h"
#include "grades/frmHUsp.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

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

}  // namespace
