// The wait while a document is prepared: past the delay, the wait cursor and
// "Подготовка документа…" in the status line, the windows served between the rows
// read, and everything as it was before the preview question.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include "db/SharedState.h"
#include "platform/BusyWait.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "reports/DocumentFixture.h"
#include "reports/Documents.h"
#include "support/FakeShell.h"

namespace {

const QString kPreparing = QStringLiteral("Подготовка документа…");

class DocumentWaitTest : public testing::Test {
protected:
    void SetUp() override {
        OpenDocumentFixture();
        ASSERT_TRUE(gDatabase);
    }
    void TearDown() override {
        SetBusyWaitDelay(300);
        ResetSharedState();
    }
};

DocumentRequest summary() {
    DocumentRequest q;
    q.kind = DocumentKind::Summary;
    q.periodStart = kStudyStart;
    q.periodEnd = kStudyEnd;
    return q;
}

// What a timer queued before the build saw when it ran.
struct Seen {
    bool ran = false;
    QString status;
    int cursor = -1;  // the override cursor's shape, -1 for none
    qsizetype prompts = -1;
    quint64 statements = 0;
};

}  // namespace

TEST_F(DocumentWaitTest, ALongBuildShowsTheWaitAndServesTheWindowsMeanwhile) {
    struct Case {
        int delay;
        bool shown;
    };
    // A delay of 0 stands for a build as long as the whole college's summary; a long one
    // for a build that is over before it.
    for (const Case& c : {Case{0, true}, Case{600000, false}}) {
        SCOPED_TRACE(c.delay);
        FakeShell shell;
        ScopedShell scoped(&shell);
        ShowStatus(QStringLiteral("Готово"));
        SetBusyWaitDelay(c.delay);
        PromptScript script;
        script.answer(vbCancel);  // the preview question
        Seen seen;
        const quint64 before = gDatabase->statementCount();
        QTimer::singleShot(0, &shell, [&] {
            seen.ran = true;
            seen.status = shell.statusText();
            const QCursor* cursor = QGuiApplication::overrideCursor();
            seen.cursor = cursor ? int(cursor->shape()) : -1;
            seen.prompts = script.records().size();
            seen.statements = gDatabase->statementCount() - before;
        });
        ASSERT_TRUE(ShowDocument(summary()));
        const quint64 all = gDatabase->statementCount() - before;
        if (c.shown) {
            // The queued timer ran while the rows were read, under the wait.
            EXPECT_TRUE(seen.ran);
            EXPECT_EQ(seen.status, kPreparing);
            EXPECT_EQ(seen.cursor, int(Qt::WaitCursor));
            EXPECT_EQ(seen.prompts, 0);
            EXPECT_LT(seen.statements, all);
            EXPECT_EQ(shell.statusLog, (QStringList{"Готово", kPreparing, "Готово"}));
        } else {
            EXPECT_FALSE(seen.ran);
            EXPECT_EQ(shell.statusLog, QStringList{"Готово"});
        }
        // The question comes with the cursor and the status line as they were.
        ASSERT_EQ(script.records().size(), 1);
        EXPECT_TRUE(script.records()[0].text.startsWith(QStringLiteral("Открыть печатную форму")));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(shell.statusText(), QStringLiteral("Готово"));
        QCoreApplication::processEvents();
    }
}

TEST_F(DocumentWaitTest, ARefusalOrAFailedReadEndsTheWaitBeforeItsMessage) {
    FakeShell shell;
    ScopedShell scoped(&shell);
    SetBusyWaitDelay(0);
    DocumentRequest noGroup = summary();
    noGroup.kind = DocumentKind::FinalReport;
    noGroup.groupId = -1;
    PromptScript script;
    EXPECT_FALSE(ShowDocument(noGroup));
    ArmStatementFault(3, 10 /* SQLITE_IOERR */);
    EXPECT_FALSE(ShowDocument(summary()));
    DisarmStatementFault();
    EXPECT_EQ(script.texts().value(0), QStringLiteral("Не выбрана группа."));
    EXPECT_TRUE(
        script.texts().value(1).startsWith(QStringLiteral("Произошла непредвиденная ошибка")))
        << script.texts().value(1).toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_NE(shell.statusText(), kPreparing);
}
