// The grades journal inside the real main window: its menu item and toolbar button,
// the Action menu's delete item and the grade popup.

#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/frmMain.h"
#include "db/SharedState.h"
#include "grades/GradesFixture.h"
#include "grades/UspGridView.h"
#include "grades/frmHUsp.h"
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

}  // namespace
