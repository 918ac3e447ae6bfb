// The attendance journal inside the real main window: the Action menu's "Поставить
// пропуск" reached by the mouse and by the keyboard, and the day card it opens.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "AttendanceFixture.h"
#include "app/frmMain.h"
#include "attendance/frmHPos.h"
#include "attendance/frmHPosStud.h"
#include "db/SharedState.h"
#include "platform/FrozenGrid.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

const QDate kSecond(2024, 9, 2);
const QString kChooseSubject =
    QStringLiteral("Для установки пропуска выберите дисциплину из списка.");

class PosInMainWindow : public AttendanceTest {
protected:
    void SetUp() override {
        AttendanceTest::SetUp();
        if (Number(QStringLiteral("SELECT count(*) FROM RASP")) == 0)
            Exec(QStringLiteral("INSERT INTO RASP (MNJ) VALUES (2)"));
        // The schedule option on, working date 16 September 2024.
        Exec(
            QStringLiteral("UPDATE RASP SET DATR = '2024-09-16', DATN = '2024-09-01', "
                           "DATK = '2025-06-30', MNJ = 2, Uroki = -1"));
        gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
        gAskWorkDate = false;
        gDbReady = true;
        main = std::make_unique<frmMain>();
        main->resize(1366, 768);
        main->show();
        QApplication::setActiveWindow(main.get());
        ProcessEvents();
    }
    void TearDown() override {
        if (main) main->close();
        main.reset();
        gDbReady = false;
        ProcessEvents();
        AttendanceTest::TearDown();
    }
    // "Действия" → "Поставить пропуск" with the mouse, as a user picks it.
    void markFromTheMenuWithTheMouse() {
        QMenuBar* bar = main->menuBar();
        QMenu* actions = main->menu(QStringLiteral("mnudeistvie"));
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(actions->menuAction()).center());
        ProcessEvents();
        ASSERT_TRUE(actions->isVisible());
        QAction* mark = main->commandAction(QStringLiteral("mnuinsert"));
        QTest::mouseClick(actions, Qt::LeftButton, {}, actions->actionGeometry(mark).center());
        ProcessEvents();
    }
    // Alt+Д opens "Действия" on its first item, Enter picks it.
    void markFromTheMenuWithTheKeyboard() {
        // The offscreen platform gives the activation back to no window after a modal
        // card; a desktop gives it back to the main window.
        QApplication::setActiveWindow(main.get());
        ProcessEvents();
        QWidget* from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr);
        const QString letter = QStringLiteral("д");
        QTest::sendKeyEvent(QTest::Press, from, Qt::Key_Alt, QString(), Qt::AltModifier);
        QTest::sendKeyEvent(QTest::Press, from, Qt::Key(u'Д'), letter, Qt::AltModifier);
        QTest::sendKeyEvent(QTest::Release, from, Qt::Key(u'Д'), letter, Qt::AltModifier);
        QTest::sendKeyEvent(QTest::Release, from, Qt::Key_Alt, QString(), Qt::NoModifier);
        ProcessEvents();
        QMenu* actions = main->menu(QStringLiteral("mnudeistvie"));
        ASSERT_TRUE(actions->isVisible());
        ASSERT_EQ(actions->activeAction(), main->commandAction(QStringLiteral("mnuinsert")));
        QTest::keyClick(actions, Qt::Key_Return);
        ProcessEvents();
    }
    static QPoint cellAt(frmHPos* w, int row, int col) {
        return w->HF1->visualRect(w->HF1->model()->index(row, col)).center();
    }
    std::unique_ptr<frmMain> main;
};

// With "Все дисциплины" chosen, the menu item opens the student's day card of every
// lesson of the day, on the first lesson's unexcused hours: Space marks it there and
// "ОК" stores it. The journal's own button "Den", Space, Enter and a second press keep
// asking for a subject.
TEST_F(PosInMainWindow, MarkingFromTheMenuWithAllSubjectsOpensTheDayCard) {
    main->runCommand(QStringLiteral("mnuposechaemost"));
    ProcessEvents();
    frmHPos* w = ThePosJournal();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(gUseSchedule);
    QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {},
                      w->List1->visualItemRect(w->List1->item(0)).center());
    ProcessEvents();
    ASSERT_EQ(w->List1->currentItem()->text(), QStringLiteral("Все дисциплины"));
    // Борисова on 2 September: lessons 1 and 3 of algebra, no absence yet.
    QTest::mouseClick(w->HF1->viewport(), Qt::LeftButton, {}, cellAt(w, 3, 2 + 2));
    ProcessEvents();
    ASSERT_EQ(PosRowsOf(keys_.borisova, kSecond), QString());

    PromptScript script;
    int openedOnRow = -1, openedOnColumn = -1;
    script.drive([&](QDialog* d) {
        auto* card = qobject_cast<frmHPosStud*>(d);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->HF1->item(1, 1)->text(), QStringLiteral("Алгебра"));
        openedOnRow = card->HF1->currentRow();
        openedOnColumn = card->HF1->currentColumn();
        ASSERT_EQ(QApplication::focusWidget(), card->HF1);
        QTest::keyClick(card->HF1, Qt::Key_Space);
        QTest::mouseClick(card->Command1, Qt::LeftButton);
    });
    markFromTheMenuWithTheMouse();
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_EQ(script.records().at(0).dialogClass, QStringLiteral("frmHPosStud"));
    EXPECT_EQ(openedOnRow, 1);
    EXPECT_EQ(openedOnColumn, 3);
    EXPECT_EQ(PosRowsOf(keys_.borisova, kSecond), QStringLiteral("1/1/0:0/2"));
    EXPECT_EQ(w->grid().cell(3, 2 + 2).text, QStringLiteral("2"));

    // From the keyboard the same card opens; "Отмена" keeps what is stored.
    script.drive([](QDialog* d) {
        auto* card = qobject_cast<frmHPosStud*>(d);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->HF1->currentRow(), 1);
        QTest::keyClick(card->HF1, Qt::Key_Space);
        QTest::keyClick(card->HF1, Qt::Key_Escape);
    });
    markFromTheMenuWithTheKeyboard();
    ASSERT_EQ(script.records().size(), 2);
    EXPECT_EQ(script.records().at(1).dialogClass, QStringLiteral("frmHPosStud"));
    EXPECT_EQ(PosRowsOf(keys_.borisova, kSecond), QStringLiteral("1/1/0:0/2"));

    // The journal's own ways keep their refusal.
    w->HF1->setFocus();
    QTest::keyClick(w->HF1, Qt::Key_Space);
    QTest::keyClick(w->HF1, Qt::Key_Return);
    QAction* den = w->Toolbar1->findChild<QAction*>(QStringLiteral("Den"));
    QTest::mouseClick(w->Toolbar1->widgetForAction(den), Qt::LeftButton);
    QTest::mouseClick(w->HF1->viewport(), Qt::LeftButton, {}, cellAt(w, 3, 2 + 2));
    ProcessEvents();
    EXPECT_EQ(script.texts().mid(2),
              (QStringList{kChooseSubject, kChooseSubject, kChooseSubject, kChooseSubject}));
    EXPECT_EQ(PosRowsOf(keys_.borisova, kSecond), QStringLiteral("1/1/0:0/2"));
}

}  // namespace
