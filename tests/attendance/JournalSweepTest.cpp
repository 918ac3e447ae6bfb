// The attendance journal's writes under a failing statement: the hour step, the type
// change and the day's delete on the grid, the day card's save and the absence over a
// period, each driven from the journal as the user does it. Every statement of the
// operation fails once in turn; the database then holds the whole change or none of
// it, and when none of it was stored the user was told and the grid shows what is
// stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <memory>

#include "AttendanceFixture.h"
#include "attendance/frmHPos.h"
#include "attendance/frmHPosStud.h"
#include "attendance/frmHPosStudPer.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/FrozenGrid.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/DbFixture.h"
#include "support/FaultSweep.h"
#include "support/JournalSweep.h"
#include "support/TestSupport.h"

namespace {

const QDate kDay(2024, 9, 16);

struct Case {
    const char* name;
    bool schedule = false;
    bool lessonView = false;
    int subjectRow = 1;  // in the subject list: 0 all subjects, 1 algebra
    int row = 0;         // the grid cell the user acts on
    int col = 0;
    std::function<void()> prepare = [] {};
    std::function<void(PromptScript&)> answer = [](PromptScript&) {};
    std::function<void(frmHPos*)> act;
    std::function<void()> check = nullptr;  // after the undisturbed run
};

class JournalSweepTest : public AttendanceTest {
protected:
    void SetUp() override {
        AttendanceTest::SetUp();
        path_ = KeepSweepBase();
    }
    void TearDown() override {
        script_.reset();
        closeJournal();
        AttendanceTest::TearDown();
    }

    void closeJournal() {
        for (QMdiSubWindow* sub : shell_->mdiArea()->subWindowList()) delete sub;
        ProcessEvents();
    }

    // The journal open on the case's cell and the prompts scripted.
    void fresh(const Case& c) {
        script_.reset();
        closeJournal();
        gUseSchedule = c.schedule;
        SaveSetting(QStringLiteral("Settings"), QStringLiteral("keyCal"),
                    c.lessonView ? QStringLiteral("1") : QStringLiteral("0"));
        shell_->setStatusText(QString());
        w_ = ShowPosJournal();
        ProcessEvents();
        ASSERT_TRUE(w_);
        w_->List1->setCurrentRow(c.subjectRow);
        ProcessEvents();
        w_->HF1->setCurrentIndex(w_->HF1->model()->index(c.row, c.col));
        shown_ = cellAt(w_, c.row, c.col);
        script_ = std::make_unique<PromptScript>();
        c.answer(*script_);
    }

    // An error message or an error in the status line, no success text last, and the
    // cell still showing what the database holds.
    bool told(const Case& c) const {
        if (!script_ || !w_) return false;
        bool error = shell_->statusText().startsWith(QStringLiteral("Ошибка"));
        for (const PromptRecord& r : script_->records())
            if (r.kind == PromptKind::MessageBox &&
                r.text.contains(QStringLiteral("ошибка"), Qt::CaseInsensitive))
                error = true;
        return error && same(cellAt(w_, c.row, c.col), shown_);
    }

    void sweep(const Case& c, int maxRuns = 120) {
        JournalCellSweep op;
        op.name = c.name;
        op.prepare = c.prepare;
        op.open = [&] { fresh(c); };
        op.act = [&] {
            c.act(w_);
            ProcessEvents();
        };
        op.told = [&] { return told(c); };
        op.cell = [&] {
            const PosCell cell = cellAt(w_, c.row, c.col);
            return cell.text + QLatin1Char('|') + QString::number(int(cell.color));
        };
        op.statusSaysError = [&] {
            return shell_->statusText().startsWith(QStringLiteral("Ошибка"));
        };
        op.check = c.check;
        op.close = [&] {
            script_.reset();
            closeJournal();
        };
        op.maxRuns = maxRuns;
        SweepJournalCell(path_, op);
    }

    // The lessons of the 16th: algebra for the whole group at lesson 1, physics of
    // subgroups 1 and 2 at lesson 2, and at lesson 3 physics of subgroup 1 beside
    // algebra of subgroup 2; the 17th has lesson 1 as the 16th's lesson 3.
    static void lessonsOfTheSixteenth() {
        const QVariantList lessons[] = {{kDay, 1, 1, 0, 1},           {kDay, 2, 1, 1, 2},
                                        {kDay, 2, 1, 2, 2},           {kDay, 3, 1, 1, 2},
                                        {kDay, 3, 1, 2, 1},           {kDay.addDays(1), 1, 1, 1, 2},
                                        {kDay.addDays(1), 1, 1, 2, 1}};
        for (const QVariantList& l : lessons)
            Exec(QStringLiteral(
                     "INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, ?, ?, ?, ?)"),
                 l);
    }

    // Антонов's 2nd (day view, column 4) gets two more rows: three in all.
    void threeRows() {
        Exec(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, 1, 1, ?, 1, "
                            "1), (?, 0, 2, ?, 2, 2)"),
             {keys_.antonov, QDate(2024, 9, 2), keys_.antonov, QDate(2024, 9, 2)});
    }
    // The day card opened from the grid opens the period dialog, which `period` drives;
    // the card is closed with "Отмена" afterwards, so every row stored is the period's.
    static std::function<void(PromptScript&)> fromTheCard(
        const std::function<void(frmHPosStudPer*)>& period) {
        return [period](PromptScript& script) {
            script
                .drive([](QDialog* d) {
                    auto* card = qobject_cast<frmHPosStud*>(d);
                    if (!card) return;
                    card->Toolbar1->findChild<QAction*>(QStringLiteral("per"))->trigger();
                    card->Command2->click();
                })
                .drive([period](QDialog* d) {
                    if (auto* per = qobject_cast<frmHPosStudPer*>(d)) period(per);
                });
        };
    }
    static void key(frmHPos* w, Qt::Key k) { QTest::keyClick(w->HF1, k); }
    // The cell, or an empty one where the grid has no such cell (a build that failed).
    static PosCell cellAt(frmHPos* w, int row, int col) {
        const PosGrid& g = w->grid();
        return row < g.rows && col < g.cols ? g.cell(row, col) : PosCell{};
    }
    static bool same(const PosCell& x, const PosCell& y) {
        return x.text == y.text && x.color == y.color;
    }
    // A student's rows of a day as "lesson/subject/subgroup:uv/nuv".

    QString path_;
    std::unique_ptr<PromptScript> script_;
    frmHPos* w_ = nullptr;
    PosCell shown_;
};

TEST_F(JournalSweepTest, TheHourStepOnTheGrid) {
    // Lesson view of algebra: columns 3, 4 and 5 are lessons 1 and 3 of the 2nd and
    // lesson 2 of the 5th; rows 2.. Антонов, Борисова, Волков.
    const Case cases[] = {
        {.name = "hour step: a new absence",
         .schedule = true,
         .lessonView = true,
         .row = 3,
         .col = 3,
         .act = [](frmHPos* w) { key(w, Qt::Key_Space); }},
        {.name = "hour step: duplicates removed, one hour less",
         .schedule = true,
         .lessonView = true,
         .row = 2,
         .col = 4,
         .prepare =
             [this] {
                 Exec(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, 1, "
                                     "1, ?, 3, 1), (?, 0, 1, ?, 3, 1)"),
                      {keys_.antonov, QDate(2024, 9, 2), keys_.antonov, QDate(2024, 9, 2)});
             },
         .act = [](frmHPos* w) { key(w, Qt::Key_Return); },
         // The oldest of the three rows stays, one unexcused hour less.
         .check =
             [this] {
                 EXPECT_EQ(PosRowsOf(keys_.antonov, QDate(2024, 9, 2)),
                           QStringLiteral("3/1/-:0/1"));
                 EXPECT_EQ(shell_->statusText(),
                           QStringLiteral("Количество неуважительных пропусков: 1"));
                 EXPECT_EQ(cellAt(w_, 2, 4).text, QStringLiteral("1"));
             }},
        {.name = "hour step: the last hour goes",
         .schedule = true,
         .lessonView = true,
         .row = 4,
         .col = 3,
         .prepare = [] { Exec(QStringLiteral("UPDATE POS SET nuv = 1 WHERE UR = 1")); },
         .act = [](frmHPos* w) { key(w, Qt::Key_Enter); }},
    };
    for (const Case& c : cases) sweep(c);
}

TEST_F(JournalSweepTest, TheTypeChangeOnTheGrid) {
    // Day view of all subjects: Антонов's 2nd (column 4) holds three rows.
    const Case cases[] = {
        {.name = "type change to excused (Insert)",
         .subjectRow = 0,
         .row = 2,
         .col = 4,
         .prepare = [this] { threeRows(); },
         .act = [](frmHPos* w) { key(w, Qt::Key_Insert); }},
        {.name = "type change to unexcused (the Action menu)",
         .subjectRow = 0,
         .row = 2,
         .col = 4,
         .prepare = [this] { threeRows(); },
         .act = [](frmHPos* w) { w->ИзменитьТипПропусков(false); }},
    };
    for (const Case& c : cases) sweep(c);
}

TEST_F(JournalSweepTest, TheDayDeleteOnTheGrid) {
    const Case cases[] = {
        {.name = "delete of the whole day, all subjects",
         .subjectRow = 0,
         .row = 2,
         .col = 4,
         .prepare = [this] { threeRows(); },
         .act = [](frmHPos* w) { key(w, Qt::Key_Delete); }},
        {.name = "delete of one subject's absences of the day",
         .subjectRow = 1,
         .row = 2,
         .col = 4,
         .prepare = [this] { threeRows(); },
         .act = [](frmHPos* w) { key(w, Qt::Key_Delete); }},
    };
    for (const Case& c : cases) sweep(c);
}

TEST_F(JournalSweepTest, TheDayCardsSave) {
    const Case cases[] = {
        // The lessons of the day: Антонов's 2nd has algebra at lessons 1 and 3; the
        // card marks lesson 1 unexcused and lesson 3, which held 2 unexcused hours,
        // excused as well.
        {.name = "day card save, lessons of the day",
         .schedule = true,
         .row = 2,
         .col = 4,
         .answer =
             [](PromptScript& script) {
                 script.drive([](QDialog* d) {
                     auto* card = qobject_cast<frmHPosStud*>(d);
                     if (!card) return;
                     for (const auto& [row, col] : {std::pair{1, 3}, std::pair{2, 4}}) {
                         card->HF1->setCurrentCell(row, col);
                         QTest::keyClick(card->HF1, Qt::Key_Space);
                     }
                     card->Command1->click();
                 });
             },
         .act = [](frmHPos* w) { key(w, Qt::Key_Space); }},
        // One subject without the schedule: Волков's 12th holds two algebra rows; the
        // card makes them 4 unexcused and 3 excused hours in one row.
        {.name = "day card save, one subject",
         .row = 4,
         .col = 14,
         .prepare =
             [this] {
                 Exec(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, 1, "
                                     "0, ?, 2, 1)"),
                      {keys_.volkov, QDate(2024, 9, 12)});
             },
         .answer =
             [](PromptScript& script) {
                 script.drive([](QDialog* d) {
                     auto* card = qobject_cast<frmHPosStud*>(d);
                     if (!card) return;
                     card->Option1[1]->setChecked(true);
                     card->Option1[14]->setChecked(true);
                     card->Text5[1]->setText(QStringLiteral("3"));
                     card->Command1->click();
                 });
             },
         .act = [](frmHPos* w) { key(w, Qt::Key_Space); }},
    };
    for (const Case& c : cases) sweep(c);
}

TEST_F(JournalSweepTest, TheAbsenceOverAPeriodWithSubgroupChoices) {
    // Борисова's 16th from the journal's day view: the period over the 16th and the 17th
    // with two subgroup choices, the second remembered for the 17th.
    const Case c{
        .name = "period with subgroup choices",
        .schedule = true,
        .row = 3,
        .col = 18,
        .prepare =
            [this] {
                lessonsOfTheSixteenth();
                // A stored absence of the other kind is replaced.
                Exec(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD, IDDG) VALUES "
                                    "(?, 0, 2, ?, 1, 1, 0)"),
                     {keys_.borisova, kDay});
            },
        .answer = fromTheCard([](frmHPosStudPer* per) {
            per->DT2->setDate(kDay.addDays(1));
            per->Ok->click();  // stops at lesson 2 of the 16th
            if (!per->isVisible() || per->pred1.size() != 2) return;
            per->pred1[1]->setChecked(true);
            per->Ok->click();  // stops at lesson 3
            if (!per->isVisible() || per->pred1.size() != 2) return;
            per->pred1[1]->setChecked(true);
            per->Ch1->setChecked(true);
            per->Ok->click();  // the 17th takes the remembered choice
        }),
        .act = [](frmHPos* w) { key(w, Qt::Key_Space); },
        .check =
            [this] {
                EXPECT_EQ(PosRowsOf(keys_.borisova, kDay),
                          QStringLiteral("1/1/0:2/0 2/2/2:2/0 3/1/2:2/0"));
                EXPECT_EQ(PosRowsOf(keys_.borisova, kDay.addDays(1)), QStringLiteral("1/1/2:2/0"));
            }};
    sweep(c);
}

TEST_F(JournalSweepTest, TheAbsenceOverAPeriodOfSeveralDays) {
    const Case c{.name = "period over several days without a choice",
                 .schedule = true,
                 .row = 2,
                 .col = 4,
                 .answer = fromTheCard([](frmHPosStudPer* per) {
                     per->DT2->setDate(QDate(2024, 9, 6));
                     per->O2->setChecked(true);
                     per->Ok->click();
                 }),
                 .act = [](frmHPos* w) { key(w, Qt::Key_Space); }};
    sweep(c);
}

}  // namespace
