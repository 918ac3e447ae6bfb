// The directory writes under a failing statement: every statement of a delete, the
// student cascade, the whole teaching load's delete, a copy of loads and a link fails
// once in turn; the database then holds the whole change or none of it, and the user
// is told when none of it was stored.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <memory>

#include "db/SharedState.h"
#include "directories/CommandSupport.h"
#include "directories/DirectoryKinds.h"
#include "directories/frmPrintV.h"
#include "directories/frmSPRAV.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/FaultSweep.h"
#include "support/TestSupport.h"

namespace {

// Each failing statement gets its own fresh database and window through `fresh`, and `sweep` feeds
// these into `SweepStatementFaults` together with the `told` check.
class WriteSweepTest : public DirectoryTest {
protected:
    void TearDown() override {
        // The prompt script goes before the base fixture's own teardown runs.
        script_.reset();
        DirectoryTest::TearDown();
    }

    // A fresh copy of the sample with no window open; then `prepare` puts in the rows of
    // the case, the window of `kind` opens and `answer` scripts the prompts.
    void fresh(DirectoryKind kind, const std::function<void()>& prepare,
               const std::function<void(frmSPRAV*, PromptScript&)>& answer) {
        // The previous run's answers are dropped before its windows are deleted.
        script_.reset();
        for (QMdiSubWindow* sub : shell_->mdiArea()->subWindowList()) delete sub;
        // Events left by the deleted windows are handled before the shared state and the database
        // are replaced, so each run starts from the same sample rows.
        ProcessEvents();
        ResetSharedState();
        OpenSampleDatabase();
        shell_->setStatusText(QString());
        // The case's rows go in before the window opens, so the window's lists already hold them.
        prepare();
        w_ = open(kind);
        // `ASSERT_TRUE` here returns only from `fresh`, not from the test.
        ASSERT_TRUE(w_);
        // Each run gets a new script, so a run that stopped early leaves no unused answers for the
        // next one.
        script_ = std::make_unique<PromptScript>();
        answer(w_, *script_);
    }

    // An error message; or, where the failure came while the chooser filled its lists,
    // the command stopped before its question, so the user never confirmed a change.
    bool told() const {
        // With no script no window was driven, so no failure counts as reported.
        if (!script_) return false;
        const QStringList texts = MessageTexts(*script_);
        for (const QString& text : texts)
            if (text.contains(QStringLiteral("ошибка"), Qt::CaseInsensitive)) return true;
        // No error text found: this branch counts as told only when `stopBefore_` is set and no
        // prompt carried it. For example, the copy case sets "Копировать?"; a fault while the
        // chooser fills its lists means that question never shows.
        return !stopBefore_.isEmpty() &&
               std::none_of(texts.begin(), texts.end(),
                            [&](const QString& t) { return t.contains(stopBefore_); });
    }

    void sweep(const char* name, DirectoryKind kind, const std::function<void()>& prepare,
               const std::function<void(frmSPRAV*, PromptScript&)>& answer,
               const std::function<void(frmSPRAV*)>& run) {
        // The lambdas capture by reference; this holds because `SweepStatementFaults` returns
        // before `sweep`'s arguments go out of scope.
        FaultSweep s;
        s.setUp = [&] { fresh(kind, prepare, answer); };
        s.run = [&] { run(w_); };
        s.failureReported = [&] { return told(); };
        const SweepReport report = SweepStatementFaults(s);
        // At least one statement must have been failed, or the sweep proved nothing.
        EXPECT_GT(report.injected, 0);
        EXPECT_TRUE(report.problems.isEmpty()) << name << ":\n"
                                               << report.problems.join('\n').toStdString();
        NoteSweep(QString::fromUtf8(name), report);
    }

    std::unique_ptr<PromptScript> script_;
    frmSPRAV* w_ = nullptr;
    // The single key a case works on: a teacher, a student, or the teacher whose loads are
    // filtered.
    qint64 key_ = 0;
    // Several load keys, for the cases that select more than one row.
    QList<qint64> keys_;
    // Empty except in the copy case, so `told` looks only for error texts elsewhere.
    QString stopBefore_;
};

// Drives the frmPrintV chooser: it picks `option`, checks each row of that list whose column 1
// holds one of `keys`, sets the link box, then confirms. Any other dialog is left alone.
void choose(PromptScript& script, int option, const QList<qint64>& keys, bool link) {
    // The lambda captures by value, since it runs after `choose` has returned.
    script.drive([=](QDialog* dialog) {
        auto* d = qobject_cast<frmPrintV*>(dialog);
        if (!d) return;
        d->Выбор[option]->click();
        for (int i = 0; i < d->Отд[option]->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = d->Отд[option]->topLevelItem(i);
            if (keys.contains(item->text(1).toLongLong())) item->setCheckState(0, Qt::Checked);
        }
        d->Check1->setChecked(link);
        d->Command1->click();
    });
}

}  // namespace

TEST_F(WriteSweepTest, DeletingAFreeRowAndRefusingAReferencedOne) {
    // A teacher without references goes; one with lessons in the timetable stays after
    // all his reference checks ran.
    for (const bool referenced : {false, true}) {
        SCOPED_TRACE(referenced);
        sweep(
            referenced ? "delete refused by a reference" : "delete of a directory row",
            kKindTeachers,
            [&] {
                // The referenced case adds one UROKI row pointing at the teacher through IDP.
                key_ = AddTeacher(QStringLiteral("Тестов Т.Т."));
                if (referenced)
                    Insert(QStringLiteral("INSERT INTO UROKI (IDP) VALUES (?)"), {key_});
            },
            [&](frmSPRAV* w, PromptScript& script) {
                SelectKeys(w, w->Спр, {key_});
                // In order: the confirmation, then two acknowledgements.
                script.answer(vbYes).answer(vbOK).answer(vbOK);
            },
            [](frmSPRAV* w) { w->DeleteSprRows(w->Спр); });
    }
}

TEST_F(WriteSweepTest, AStudentGoesWithHisAbsencesAndGrades) {
    sweep(
        "student cascade", kKindStudents,
        [&] {
            key_ =
                Insert(QStringLiteral("INSERT INTO SPSTUD (IDG, IDGG, FAM, IM, OTCH) VALUES (1, 0, "
                                      "'Журналов', 'Иван', 'Иванович')"));
            // Two days, each with one POS row and one USP row for the student, so the cascade has
            // two rows to remove from each table.
            for (const char* day : {"2022-09-05", "2022-09-06"}) {
                Insert(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, 0, "
                                      "2, ?, 1, 1)"),
                       {key_, QString::fromLatin1(day)});
                Insert(QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it) VALUES (?, 1, 5, ?, "
                                      "0)"),
                       {key_, QString::fromLatin1(day)});
            }
        },
        [&](frmSPRAV* w, PromptScript& script) {
            ChooseFilter(w, 1);
            SelectKeys(w, w->Спр, {key_});
            // Two confirmations come before the acknowledgement.
            script.answer(vbYes).answer(vbYes).answer(vbOK);
        },
        [](frmSPRAV* w) { w->DeleteSprRows(w->Спр); });
}

TEST_F(WriteSweepTest, TheWholeTeachingLoadGoesOrStays) {
    // Without lessons and grades the load goes; with them the counts refuse it.
    for (const bool journals : {false, true}) {
        SCOPED_TRACE(journals);
        sweep(
            journals ? "delete-all of the load refused" : "delete-all of the load", kKindNagr,
            [&] {
                // The journals case keeps the sample's lessons and grades, so the delete is
                // refused.
                if (journals) return;
                // Without journals, every UROKI row gets ZP = -1 and all of USP is emptied before
                // the delete-all runs.
                Exec(QStringLiteral("UPDATE UROKI SET ZP = -1"));
                Exec(QStringLiteral("DELETE FROM USP"));
            },
            [](frmSPRAV*, PromptScript& script) {
                script.answer(vbYes).answer(vbYes).answer(vbYes).answer(vbOK);
            },
            [](frmSPRAV* w) { w->DeleteAllNagr(); });
    }
}

TEST_F(WriteSweepTest, CopyingLoadsToGroupsWithLinks) {
    sweep(
        "copy of loads to groups", kKindNagr,
        [&] {
            stopBefore_ = QStringLiteral("Копировать?");
            const qint64 teacher = AddTeacher();
            // Two loads of one new teacher; the second passes the extra arguments 0 and 72.
            keys_ = {AddLoad(teacher, 1, 1), AddLoad(teacher, 1, 2, 0, 72)};
            key_ = teacher;
        },
        [&](frmSPRAV* w, PromptScript& script) {
            ChooseFilter(w, key_);
            SelectKeys(w, w->Спр, keys_);
            // In list 2, groups 2, 3 and 4 are checked, with linking on.
            choose(script, 2, {2, 3, 4}, true);
            script.answer(vbYes).answer(vbOK).answer(vbOK);
        },
        [](frmSPRAV* w) { w->CopyNagrToGroups(w->Спр); });
}

TEST_F(WriteSweepTest, LinkingLoadsAndMergingLinks) {
    sweep(
        "link of loads", kKindNagr,
        [&] {
            const qint64 teacher = AddTeacher();
            keys_.clear();
            // Five loads of one teacher, in groups 1 to 5.
            for (int group = 1; group <= 5; ++group) keys_ << AddLoad(teacher, group, 1);
            // Loads 0 and 1 share link keys_[0], and loads 2 and 3 share keys_[2]; load 4 stays
            // unlinked.
            for (const auto& [link, members] :
                 {std::pair{keys_[0], QList<qint64>{keys_[0], keys_[1]}},
                  std::pair{keys_[2], QList<qint64>{keys_[2], keys_[3]}}})
                for (qint64 load : members)
                    Exec(QStringLiteral("UPDATE SPNAGR SET IDNN = ? WHERE IDN = ?"), {link, load});
            key_ = teacher;
        },
        [&](frmSPRAV* w, PromptScript& script) {
            ChooseFilter(w, key_);
            // One load from each link plus the free one are selected, so the link has both
            // existing links to merge.
            SelectKeys(w, w->Спр, {keys_[0], keys_[2], keys_[4]});
            // `LinkNagr` takes no grid, and Спр gets the focus before it runs.
            w->Спр->setFocus();
            script.answer(vbYes).answer(vbYes).answer(vbOK);
        },
        [](frmSPRAV* w) { w->LinkNagr(); });
}
