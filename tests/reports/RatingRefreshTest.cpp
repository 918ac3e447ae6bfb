// The rating window shows what is stored: it builds again when it comes to the front
// after a write, on F5, and when the options are saved.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "reports/LView.h"
#include "reports/RatingFixture.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

constexpr int kAbsenceColumn = 18;  // "Пропуски учебных часов"

class RatingRefreshTest : public RatingMainWindowTest {
protected:
    LView* open() {
        main_->commandAction(QStringLiteral("mnuototd"))->trigger();
        ProcessEvents();
        return FindRatingWindow();
    }
    // The absence hours of the speciality "Программирование".
    static QString absences(LView* w) {
        for (int i = 0; i < w->Lv1->topLevelItemCount(); ++i)
            if (w->Lv1->topLevelItem(i)->text(1) == QStringLiteral("Программирование"))
                return w->Lv1->topLevelItem(i)->text(kAbsenceColumn);
        return QStringLiteral("<none>");
    }
    // Two unexcused hours of Аксенов (group П-11) within the period.
    static void addAbsence(int day) {
        Exec(
            QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (1, 0, 2, ?, 5, 1)"),
            {QDate(2023, 9, day)});
    }
};

}  // namespace

TEST_F(RatingRefreshTest, ComesToTheFrontAfterAWriteAndOnF5WithWhatIsStored) {
    LView* w = open();
    ASSERT_TRUE(w);
    const int before = absences(w).toInt();

    // Another window comes to the front and a write is counted there.
    QMdiArea* area = TheShell()->mdiArea();
    auto* other = new QWidget;
    QMdiSubWindow* otherFrame = area->addSubWindow(other);
    other->show();
    area->setActiveSubWindow(otherFrame);
    ProcessEvents();
    addAbsence(20);
    BumpChangeCounter();
    EXPECT_EQ(ShowRatingWindow(), w);
    ProcessEvents();
    EXPECT_EQ(absences(w).toInt(), before + 2);

    // Brought to the front with nothing counted, it keeps its build.
    area->setActiveSubWindow(otherFrame);
    ProcessEvents();
    const quint64 statements = gDatabase->statementCount();
    ShowRatingWindow();
    ProcessEvents();
    EXPECT_EQ(gDatabase->statementCount(), statements);

    // F5 builds from the database whatever was counted.
    addAbsence(21);
    QTest::keyClick(w->Lv1, Qt::Key_F5);
    EXPECT_EQ(absences(w).toInt(), before + 4);
}

TEST_F(RatingRefreshTest, SavedOptionsBuildTheRatingAgain) {
    LView* w = open();
    ASSERT_TRUE(w);
    const int before = absences(w).toInt();
    addAbsence(20);
    PromptScript script;
    script.drive([](QDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    main_->commandAction(QStringLiteral("mnuNastroiki"))->trigger();
    ProcessEvents();
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_EQ(script.records().at(0).dialogClass, QStringLiteral("frmOption"));
    EXPECT_EQ(absences(w).toInt(), before + 2);
}
