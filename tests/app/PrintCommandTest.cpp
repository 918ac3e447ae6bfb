// The main window's print command, by the active child window: the documents dialog
// without one, the statement of what a journal shows, a directory window's list, and
// nothing for a window without a print of its own. Every print hands over requests of
// its own: nothing asked for earlier is printed again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "app/frmMain.h"
#include "attendance/frmHPos.h"
#include "db/SharedState.h"
#include "grades/frmHUsp.h"
#include "platform/Prompt.h"
#include "reports/Documents.h"
#include "reports/frmHPrint.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

class PrintCommandTest : public testing::Test {
protected:
    void SetUp() override {
        gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
        gAskWorkDate = false;
        OpenSampleDatabase();
        gDbReady = true;
        window_ = std::make_unique<frmMain>();
        window_->showPlaced();
        SetDocumentSink([this](const DocumentRequest& r) { requests_ << r; });
    }
    void TearDown() override {
        SetDocumentSink({});
        if (window_) window_->close();
        window_.reset();
        ResetSharedState();
        ProcessEvents();
    }

    QAction* action(const char* name) const {
        return window_->commandAction(QString::fromLatin1(name));
    }
    void print() {
        ASSERT_TRUE(action("mnuprint")->isEnabled());
        action("mnuprint")->trigger();
        ProcessEvents();
    }
    template <typename W>
    W* openJournal(const char* command) {
        action(command)->trigger();
        ProcessEvents();
        QMdiSubWindow* sub = window_->mdiArea()->currentSubWindow();
        return sub ? qobject_cast<W*>(sub->widget()) : nullptr;
    }

    PromptScript script_;
    std::unique_ptr<frmMain> window_;
    QList<DocumentRequest> requests_;
};

// One request each: "kind group month year subject[ final]".
QString describe(const DocumentRequest& r) {
    static const char* const kKinds[] = {"PosMonth", "UspMonth",    "UspBySubject", "ReportCards",
                                         "Truancy",  "FinalReport", "Summary"};
    return QStringLiteral("%1 %2 %3 %4 %5%6")
        .arg(QString::fromLatin1(kKinds[int(r.kind)]))
        .arg(r.groupId)
        .arg(r.month)
        .arg(r.year)
        .arg(r.subjectId)
        .arg(r.finalGrades ? QStringLiteral(" final") : QString());
}

QStringList described(const QList<DocumentRequest>& requests) {
    QStringList out;
    for (const DocumentRequest& r : requests) out << describe(r);
    return out;
}

TEST_F(PrintCommandTest, WithoutAChildWindowItOpensTheDocumentsDialog) {
    EXPECT_TRUE(window_->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(action("Print")->isEnabled());
    print();
    frmHPrint* dialog = FindDocumentsDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_TRUE(window_->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(requests_.isEmpty());
    EXPECT_TRUE(script_.records().isEmpty());
    // The toolbar button is the same command; the dialog is not opened twice.
    action("Print")->trigger();
    ProcessEvents();
    EXPECT_EQ(FindDocumentsDialog(), dialog);
    int dialogs = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmHPrint*>(w)) ++dialogs;
    EXPECT_EQ(dialogs, 1);
}

TEST_F(PrintCommandTest, TheAttendanceJournalPrintsTheStatementOfWhatItShows) {
    frmHPos* w = openJournal<frmHPos>("mnuposechaemost");
    ASSERT_TRUE(w);
    // Chosen as a user chooses: another group, another month, the fourth subject.
    w->Cm2->setCurrentIndex(9);  // "П 12"
    w->Cm1->setCurrentIndex(9);  // October
    ProcessEvents();
    ASSERT_GT(w->List1->count(), 3);
    w->List1->setCurrentRow(3);
    ProcessEvents();
    const int subject = w->List1->currentItem()->data(Qt::UserRole).toInt();
    ASSERT_GT(subject, 0);
    print();
    EXPECT_EQ(described(requests_),
              QStringList{QStringLiteral("PosMonth 2 9 2022 %1").arg(subject)});
    EXPECT_EQ(requests_[0].periodStart, gPeriodStart);
    EXPECT_EQ(requests_[0].periodEnd, gPeriodEnd);

    // "Все дисциплины": every subject.
    requests_.clear();
    w->List1->setCurrentRow(0);
    ProcessEvents();
    print();
    EXPECT_EQ(described(requests_), QStringList{"PosMonth 2 9 2022 -1"});

    // Without a group: the refusal in the status line, nothing printed.
    requests_.clear();
    w->Cm2->setCurrentIndex(-1);
    ProcessEvents();
    print();
    EXPECT_EQ(window_->statusText(), QStringLiteral("Ошибка: не выбрана группа."));
    EXPECT_TRUE(requests_.isEmpty());
    EXPECT_TRUE(script_.records().isEmpty());
}

TEST_F(PrintCommandTest, TheGradesJournalPrintsOneOfItsTwoStatements) {
    frmHUsp* w = openJournal<frmHUsp>("mnuuspevaemost");
    ASSERT_TRUE(w);
    // "Текущие": the month's statement of the subject shown.
    QTest::mouseClick(w->Option1[0], Qt::LeftButton);
    ProcessEvents();
    ASSERT_TRUE(w->Option1[0]->isChecked());
    w->Cm2->setCurrentIndex(10);  // "П 13"
    ProcessEvents();
    ASSERT_GT(w->List1->count(), 1);
    w->List1->setCurrentRow(1);
    ProcessEvents();
    const int subject = w->List1->currentItem()->data(Qt::UserRole).toInt();
    const int month = w->Cm1->currentIndex();
    const int year = w->Text1->text().trimmed().toInt();
    ASSERT_GE(month, 0);
    print();
    EXPECT_EQ(described(requests_),
              QStringList{QStringLiteral("UspMonth 3 %1 %2 %3").arg(month).arg(year).arg(subject)});

    // "Итоговые": the statement by subjects of the final grades, alone.
    requests_.clear();
    QTest::mouseClick(w->Option1[1], Qt::LeftButton);
    ProcessEvents();
    ASSERT_TRUE(w->Option1[1]->isChecked());
    const UspPrintFilters shown = w->printFilters();
    print();
    ASSERT_EQ(requests_.size(), 1);
    EXPECT_EQ(requests_[0].kind, DocumentKind::UspBySubject);
    EXPECT_TRUE(requests_[0].finalGrades);
    EXPECT_EQ(requests_[0].groupId, 3);
    EXPECT_EQ(requests_[0].year, gPeriodStart.year());
    EXPECT_EQ(requests_[0].subjectId, shown.predId > 0 ? int(shown.predId) : -1);

    // "Текущие" without a subject: refused in the status line.
    requests_.clear();
    QTest::mouseClick(w->Option1[0], Qt::LeftButton);
    ProcessEvents();
    w->List1->setCurrentRow(-1);
    ProcessEvents();
    print();
    EXPECT_EQ(window_->statusText(), QStringLiteral("Ошибка: не выбрана дисциплина."));
    EXPECT_TRUE(requests_.isEmpty());
}

TEST_F(PrintCommandTest, ADirectoryWindowPrintsItsList) {
    action("mnugrup")->trigger();
    ProcessEvents();
    print();
    // The directory's own print asks for its columns first (cancelled here).
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].kind, PromptKind::Modal);
    EXPECT_EQ(script_.records()[0].dialogClass, QStringLiteral("frmUrDial"));
    EXPECT_TRUE(requests_.isEmpty());
    EXPECT_FALSE(FindDocumentsDialog());
}

TEST_F(PrintCommandTest, AChildWindowWithoutAPrintOfItsOwnHasNoPrintCommand) {
    auto* plain = new QWidget;
    plain->setAttribute(Qt::WA_DeleteOnClose);
    window_->showChild(plain);
    window_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(plain->parentWidget()));
    ProcessEvents();
    EXPECT_FALSE(action("mnuprint")->isEnabled());
    EXPECT_FALSE(action("Print")->isEnabled());
    action("mnuprint")->trigger();
    ProcessEvents();
    EXPECT_FALSE(FindDocumentsDialog());
    EXPECT_TRUE(requests_.isEmpty());
    // Closed, the main window has no child again: the documents dialog.
    window_->mdiArea()->closeAllSubWindows();
    ProcessEvents();
    EXPECT_TRUE(action("mnuprint")->isEnabled());
}

TEST_F(PrintCommandTest, NothingAskedForEarlierIsPrintedAgain) {
    // The dialog asks for the truancy and the final report.
    action("mnuotchProgul")->trigger();
    ProcessEvents();
    frmHPrint* dialog = FindDocumentsDialog();
    ASSERT_TRUE(dialog);
    dialog->Ch3->click();
    QTest::mouseClick(dialog->Command1, Qt::LeftButton);
    ProcessEvents();
    ASSERT_EQ(requests_.size(), 2);
    EXPECT_EQ(requests_[0].kind, DocumentKind::FinalReport);
    EXPECT_EQ(requests_[1].kind, DocumentKind::Truancy);
    const int dialogGroup = requests_[0].groupId;

    // The journal then prints its own statement only, of its own group.
    requests_.clear();
    frmHPos* pos = openJournal<frmHPos>("mnuposechaemost");
    ASSERT_TRUE(pos);
    pos->Cm2->setCurrentIndex(12);  // "П 22"
    ProcessEvents();
    print();
    ASSERT_EQ(requests_.size(), 1);
    EXPECT_EQ(requests_[0].kind, DocumentKind::PosMonth);
    EXPECT_EQ(requests_[0].groupId, 5);
    EXPECT_NE(requests_[0].groupId, dialogGroup);

    // And again: one request each time, nothing piles up.
    print();
    EXPECT_EQ(requests_.size(), 2);
    EXPECT_EQ(describe(requests_[1]), describe(requests_[0]));
    frmHUsp* usp = openJournal<frmHUsp>("mnuuspevaemost");
    ASSERT_TRUE(usp);
    print();
    ASSERT_EQ(requests_.size(), 3);
    EXPECT_EQ(requests_[2].kind,
              usp->Option1[1]->isChecked() ? DocumentKind::UspBySubject : DocumentKind::UspMonth);
}

}  // namespace
