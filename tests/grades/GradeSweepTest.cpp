// The grades journal's writes under a failing statement: a grade keyed into a day, a
// month and the final column, a clear of repeated rows, the main window's delete item
// and the automatic calculation replacing stored grades, each driven from the journal
// as the user does it. Every statement of the operation fails once in turn; the
// database then holds the whole change or none of it, and when none of it was stored
// the user was told and the cell shows what is stored.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <memory>

#include "db/SharedState.h"
#include "grades/FrmAvtoR.h"
#include "grades/GradesFixture.h"
#include "grades/UspGridView.h"
#include "grades/frmHUsp.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/DbFixture.h"
#include "support/FaultSweep.h"
#include "support/JournalSweep.h"
#include "support/TestSupport.h"

namespace {

struct Case {
    const char* name;
    bool monthView = true;  // October 2022 by day; otherwise the study year by month
    int row = 1;            // the grid cell the user acts on
    int column = 2;
    std::function<void()> prepare = [] {};
    std::function<void(PromptScript&)> answer = [](PromptScript&) {};
    std::function<void(frmHUsp*)> act;
    std::function<void()> check = nullptr;  // after the undisturbed run
};

class GradeSweepTest : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        group = AddGroup("ИС-21");
        math = AddSubject("Математика");
        a = AddStudent(group, "Антонов");
        b = AddStudent(group, "Борисов");
        v = AddStudent(group, "Васильев");
        AddLoad(group, math, QDate(2022, 9, 1), QDate(2023, 6, 30));
        path_ = KeepSweepBase();
    }
    void TearDown() override {
        script_.reset();
        window_.reset();
        GradesTest::TearDown();
    }

    // The journal on the case's cell and the prompts scripted.
    void fresh(const Case& c) {
        script_.reset();
        window_.reset();
        ProcessEvents();
        SaveSetting("Settings", "rejim", c.monthView ? "0" : "1");
        SaveSetting("Settings", "god", c.monthView ? " 2022" : "2022 - 2023");
        SaveSetting("Settings", "mes", "9");
        shell.setStatusText(QString());
        window_ = std::make_unique<frmHUsp>();
        window_->show();
        ProcessEvents();
        window_->setCurrentCell(c.row, c.column);
        shown_ = window_->gridModel()->text(c.row - 1, c.column);
        script_ = std::make_unique<PromptScript>();
        c.answer(*script_);
    }

    // "Ошибка сохранения оценки: …" in the status line or an error message, and the cell
    // showing what the database holds. A calculation whose lists could not be read stops
    // at its refusal ("Необходимо обязательно выбрать …") before anything was asked.
    bool told(const Case& c) const {
        if (!script_ || !window_) return false;
        bool error = shell.statusText().startsWith(QStringLiteral("Ошибка сохранения оценки: "));
        for (const PromptRecord& r : script_->records()) {
            if (r.kind != PromptKind::MessageBox) continue;
            if (r.text.contains(QStringLiteral("ошибка"), Qt::CaseInsensitive) ||
                r.text.startsWith(QStringLiteral("Необходимо обязательно выбрать")))
                error = true;
        }
        return error && window_->gridModel()->text(c.row - 1, c.column) == shown_;
    }

    void sweep(const Case& c) {
        JournalCellSweep op;
        op.name = c.name;
        op.prepare = c.prepare;
        op.open = [&] { fresh(c); };
        op.act = [&] {
            c.act(window_.get());
            ProcessEvents();
        };
        op.told = [&] { return told(c); };
        op.cell = [&] { return window_->gridModel()->text(c.row - 1, c.column); };
        op.statusSaysError = [&] {
            return shell.statusText().startsWith(QStringLiteral("Ошибка"));
        };
        op.check = c.check;
        op.close = [&] {
            script_.reset();
            window_.reset();
        };
        SweepJournalCell(path_, op);
    }

    static std::function<void(frmHUsp*)> press(Qt::Key k) {
        return [k](frmHUsp* w) { QTest::keyClick(w->HF1, k); };
    }

    FakeShell shell{JournalShellSetup()};
    std::unique_ptr<frmHUsp> window_;
    std::unique_ptr<PromptScript> script_;
    QString path_;
    QString shown_;
    qint64 group = 0, math = 0, a = 0, b = 0, v = 0;
};

TEST_F(GradeSweepTest, GradesKeyedAndCleared) {
    // Month view: column 4 is the 3rd of October; rows 1.. Антонов, Борисов, Васильев.
    const Case cases[] = {
        {.name = "grade entry: a new grade", .row = 1, .column = 4, .act = press(Qt::Key_4)},
        {.name = "grade entry: a stored grade changed",
         .row = 1,
         .column = 4,
         .prepare = [this] { AddGrade(a, math, 5, QDate(2022, 10, 3), false, true); },
         .act = press(Qt::Key_3)},
        {.name = "clear of a grade with repeated rows (Delete)",
         .row = 2,
         .column = 4,
         .prepare =
             [this] {
                 AddGrade(b, math, 5, QDate(2022, 10, 3), false, true);
                 AddGrade(b, math, 2, QDate(2022, 10, 3), false, true);
             },
         .act = press(Qt::Key_Delete)},
        {.name = "the main window's delete of a grade",
         .row = 2,
         .column = 4,
         .prepare =
             [this] {
                 AddGrade(b, math, 5, QDate(2022, 10, 3), false, true);
                 AddGrade(b, math, 2, QDate(2022, 10, 3), false, true);
             },
         .act =
             [](frmHUsp* w) {
                 // What "У&далить оценку" runs.
                 w->DeleteGradeCommand();
             }},
    };
    for (const Case& c : cases) sweep(c);
}

TEST_F(GradeSweepTest, MonthlyAndFinalGrades) {
    // The study year: column 6 is January 2023, column 12 "Итог".
    const Case cases[] = {
        {.name = "monthly grade: a new one",
         .monthView = false,
         .row = 1,
         .column = 6,
         .act = press(Qt::Key_5)},
        {.name = "final grade: a stored one changed and re-dated",
         .monthView = false,
         .row = 2,
         .column = 12,
         .prepare = [this] { AddGrade(b, math, 3, QDate(2022, 12, 20), true, false); },
         .act = press(Qt::Key_4)},
    };
    for (const Case& c : cases) sweep(c);
}

TEST_F(GradeSweepTest, TheAutomaticCalculationReplacesStoredGrades) {
    // Lesson grades of three months; a stored monthly grade of Антонов and a stored
    // final grade of Борисов are replaced after the question is answered "Да".
    const Case calc{
        .name = "automatic calculation with stored grades replaced",
        .monthView = false,
        .row = 1,
        .column = 3,
        .prepare =
            [this] {
                for (const auto& [student, day, code] :
                     std::initializer_list<std::tuple<qint64, QDate, int>>{{a, {2022, 9, 5}, 5},
                                                                           {a, {2022, 10, 3}, 4},
                                                                           {a, {2022, 10, 4}, 3},
                                                                           {b, {2022, 10, 3}, 5},
                                                                           {b, {2022, 11, 7}, 2},
                                                                           {v, {2022, 11, 8}, 4}})
                    AddGrade(student, math, code, day, false, true);
                AddGrade(a, math, 2, QDate(2022, 10, 1), false, false);
                AddGrade(b, math, 3, QDate(2023, 6, 30), true, false);
            },
        .answer =
            [](PromptScript& script) {
                script
                    .drive([](QDialog* d) {
                        if (auto* f = qobject_cast<FrmAvtoR*>(d))
                            QTest::mouseClick(f->cmdOK, Qt::LeftButton);
                    })
                    .answer(vbYes);
            },
        .act = [](frmHUsp* w) { w->ToolbarButton("keyAvtoR")->trigger(); },
        .check =
            [this] {
                EXPECT_EQ(GradeRows(a), (QStringList{"5 0 1 2022-09-05", "4 0 1 2022-10-03",
                                                     "3 0 1 2022-10-04", "5 0 0 2022-09-01",
                                                     "4 0 0 2022-10-01", "4 1 0 2023-06-30"}));
                EXPECT_EQ(GradeRows(b).filter(" 1 0 "), QStringList{"4 1 0 2023-06-30"});
            }};
    sweep(calc);
}

}  // namespace
