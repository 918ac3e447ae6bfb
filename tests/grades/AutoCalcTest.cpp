// The automatic calculation: the averages, the writer's one transaction and the dialog
// as the journal opens it.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <memory>

#include "db/SharedState.h"
#include "grades/AutoCalc.h"
#include "grades/FrmAvtoR.h"
#include "grades/GradesFixture.h"
#include "grades/UspGridView.h"
#include "grades/frmHUsp.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "support/DateKeys.h"
#include "support/TestSupport.h"

namespace {

const QString kQuestion = QStringLiteral(
    "За выбранный период уже проставлены итоговые оценки. Продолжить автоматический расчет? "
    "\"Да\" - продолжить, оценки будут заменены, \"Нет\" - отменить.");

TEST(AutoCalcAverages, HalvesGoToTheEvenGradeAndPassesDoNotCount) {
    struct Case {
        QList<int> codes;
        int grade;  // 0: none
    } cases[] = {
        {{5, 4}, 4}, {{5, 5, 4}, 5}, {{4, 3}, 4},    {{3, 2}, 2},       {{5, 1, 3}, 4},
        {{1, 1}, 0}, {{5}, 5},       {{2, 2, 3}, 2}, {{4, 5, 5, 5}, 5},
    };
    for (const Case& c : cases) {
        QList<LessonGrade> lessons;
        for (int i = 0; i < c.codes.size(); ++i)
            lessons << LessonGrade{7, QDate(2022, 10, 3 + i), c.codes[i]};
        const QList<CalculatedGrade> out = CalcAutoGrades(lessons, true, false, QDate());
        if (c.grade == 0) {
            EXPECT_TRUE(out.isEmpty());
            continue;
        }
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0].code, c.grade) << c.codes.size();
        EXPECT_EQ(out[0].date, QDate(2022, 10, 1));
        EXPECT_FALSE(out[0].final);
    }
    EXPECT_EQ(RoundedAverage(9, 2), 4);
    EXPECT_EQ(RoundedAverage(7, 2), 4);
    EXPECT_EQ(RoundedAverage(5, 2), 2);
}

TEST(AutoCalcAverages, MonthsAndTheFinalPerStudent) {
    const QList<LessonGrade> lessons = {
        {1, QDate(2022, 9, 5), 5},  {1, QDate(2022, 9, 9), 4}, {1, QDate(2022, 10, 3), 1},
        {1, QDate(2023, 9, 3), 3},  {2, QDate(2022, 9, 5), 1}, {3, QDate(2022, 11, 30), 2},
        {3, QDate(2022, 12, 1), 3},
    };
    const QDate end(2023, 6, 30);
    QStringList got;
    for (const CalculatedGrade& g : CalcAutoGrades(lessons, true, true, end))
        got << QStringLiteral("%1 %2 %3 %4")
                   .arg(g.student)
                   .arg(g.code)
                   .arg(g.date.toString(Qt::ISODate))
                   .arg(g.final ? "итог" : "месяц");
    EXPECT_EQ(got,
              (QStringList{"1 4 2022-09-01 месяц", "1 3 2023-09-01 месяц", "1 4 2023-06-30 итог",
                           "3 2 2022-11-01 месяц", "3 3 2022-12-01 месяц", "3 2 2023-06-30 итог"}));
    EXPECT_EQ(CalcAutoGrades(lessons, false, true, end).size(), 2);
}

class AutoCalcDialog : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        group = AddGroup("ИС-21");
        math = AddSubject("Математика");
        a = AddStudent(group, "Антонов");
        b = AddStudent(group, "Борисов", 2);
        c = AddStudent(group, "Васильев", 0, "Приказ 12");
        d = AddStudent(group, "Григорьев");
        AddStudent(AddGroup("ЯЯ-99"), "Чужой");
        AddLoad(group, math, QDate(2022, 9, 1), QDate(2023, 6, 30));
        for (const auto& [student, day, code] :
             std::initializer_list<std::tuple<qint64, QDate, int>>{{a, {2022, 9, 5}, 5},
                                                                   {a, {2022, 9, 12}, 4},
                                                                   {a, {2022, 10, 3}, 5},
                                                                   {a, {2022, 10, 4}, 5},
                                                                   {a, {2022, 10, 5}, 4},
                                                                   {a, {2022, 11, 7}, 5},
                                                                   {a, {2022, 11, 8}, 1},
                                                                   {a, {2022, 11, 9}, 3},
                                                                   {b, {2022, 10, 3}, 4},
                                                                   {b, {2022, 10, 4}, 3},
                                                                   {b, {2022, 12, 5}, 3},
                                                                   {b, {2022, 12, 6}, 2},
                                                                   {c, {2022, 9, 20}, 5},
                                                                   {d, {2022, 9, 20}, 1}})
            AddGrade(student, math, code, day, false, true);
    }
    void TearDown() override {
        if (journal) journal->close();
        journal.reset();
        GradesTest::TearDown();
    }
    // The stored monthly and final grades of a student.
    QStringList calculated(qint64 student) {
        QStringList out;
        for (const QString& row : GradeRows(student))
            if (!row.contains(" 0 1 ")) out << row;
        return out;
    }
    QStringList wholeTable() {
        QStringList out;
        std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
            "SELECT rowid, ID, IDD, OC, DAT, it, TEK FROM USP ORDER BY rowid");
        for (; rs && !rs->eof(); rs->moveNext()) {
            QStringList row;
            for (int i = 0; i < 7; ++i) row << rs->value(i).toString();
            out << row.join('|');
        }
        return out;
    }
    AutoCalcDialogRequest presets(int month, const QString& year) const {
        return {.groupId = group, .month = month, .yearText = year, .subjectId = math};
    }
    static FrmAvtoR* dialogOf(QDialog* d) { return qobject_cast<FrmAvtoR*>(d); }

    FakeShell shell{JournalShellSetup()};
    std::unique_ptr<frmHUsp> journal;
    qint64 group = 0, math = 0, a = 0, b = 0, c = 0, d = 0;
};

TEST_F(AutoCalcDialog, TheWholePeriodFromTheJournal) {
    AddGrade(b, math, 2, QDate(2022, 12, 20), true, false);  // an existing final grade
    journal = std::make_unique<frmHUsp>();
    journal->show();
    ASSERT_EQ(journal->ViewMode, 2);
    journal->setCurrentCell(1, 3);  // October, keyed 10/2022
    const int builds = journal->buildCount();

    PromptScript script;
    script.drive([&](QDialog* dlg) {
        FrmAvtoR* f = dialogOf(dlg);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), "Параметры авторасчета");
        EXPECT_EQ(f->Cm1->currentText(), "ИС-21");
        EXPECT_EQ(f->Combo1->currentText(), "Математика");
        EXPECT_EQ(f->Cm2->currentText(), "Октябрь");
        EXPECT_EQ(f->DTPicker1[0]->date(), QDate(2022, 10, 1));
        EXPECT_EQ(f->DTPicker1[1]->date(), QDate(2022, 11, 1));
        EXPECT_TRUE(f->Op1[0]->isChecked());
        EXPECT_FALSE(f->Cm2->isEnabled());
        EXPECT_FALSE(f->DTPicker1[0]->isEnabled());
        f->Op1[2]->click();
        EXPECT_FALSE(f->Cm2->isEnabled());
        EXPECT_TRUE(f->DTPicker1[1]->isEnabled());
        TypeIntoDateSection(f->DTPicker1[1], 0, QStringLiteral("15"));
        EXPECT_EQ(f->DTPicker1[1]->date(), QDate(2022, 11, 15));
        f->Op1[3]->click();  // keeps the controls as they are
        EXPECT_TRUE(f->DTPicker1[1]->isEnabled());
        f->Op1[1]->click();
        EXPECT_TRUE(f->Cm2->isEnabled());
        EXPECT_FALSE(f->DTPicker1[0]->isEnabled());
        f->Op1[0]->click();
        QTest::mouseClick(f->cmdOK, Qt::LeftButton);
    });
    journal->ToolbarButton("keyAvtoR")->trigger();
    EXPECT_EQ(script.records().size(), 1);  // no question: no monthly grades were stored

    EXPECT_EQ(calculated(a), (QStringList{"4 0 0 2022-09-01", "5 0 0 2022-10-01",
                                          "4 0 0 2022-11-01", "4 1 0 2023-06-30"}));
    // The stored final grade is changed in place, before the new monthly grades.
    EXPECT_EQ(calculated(b),
              (QStringList{"3 1 0 2023-06-30", "4 0 0 2022-10-01", "2 0 0 2022-12-01"}));
    EXPECT_EQ(calculated(c), (QStringList{"5 0 0 2022-09-01", "5 1 0 2023-06-30"}));
    EXPECT_TRUE(calculated(d).isEmpty());
    EXPECT_EQ(journal->buildCount(), builds + 1);
    EXPECT_EQ(journal->gridModel()->text(0, 2), "4");
    EXPECT_EQ(journal->gridModel()->text(0, 12), "4");
}

TEST_F(AutoCalcDialog, NoKeepsTheDialogOpenAndCancelKeepsTheGrid) {
    AddGrade(a, math, 3, QDate(2022, 10, 1), false, false);
    journal = std::make_unique<frmHUsp>();
    journal->show();
    const int builds = journal->buildCount();
    const QStringList before = wholeTable();
    PromptScript script;
    script
        .drive([&](QDialog* dlg) {
            FrmAvtoR* f = dialogOf(dlg);
            QTest::mouseClick(f->cmdOK, Qt::LeftButton);
            EXPECT_TRUE(f->isVisible());
            QTest::mouseClick(f->cmdCancel, Qt::LeftButton);
        })
        .answer(vbNo);
    journal->ToolbarButton("keyAvtoR")->trigger();
    ASSERT_EQ(script.records().size(), 2);
    EXPECT_EQ(script.records()[1].text, kQuestion);
    EXPECT_EQ(script.records()[1].buttons, int(vbYesNo));
    EXPECT_EQ(script.records()[1].icon, int(vbQuestion));
    EXPECT_EQ(script.records()[1].defaultButton, int(vbDefaultButton2));
    EXPECT_EQ(wholeTable(), before);
    EXPECT_EQ(journal->buildCount(), builds);

    // Closed by its close box the dialog leaves the flag clear: the grid is built anew.
    script.clear();
    script.drive([](QDialog*) {}, QDialog::Rejected);
    journal->ToolbarButton("keyAvtoR")->trigger();
    EXPECT_EQ(journal->buildCount(), builds + 1);

    // What the journal goes by: the cancel button, and not the close box, says cancelled.
    script.clear();
    script.drive([](QDialog* dlg) { QTest::mouseClick(dialogOf(dlg)->cmdCancel, Qt::LeftButton); });
    EXPECT_TRUE(ShowAutoCalc(presets(9, "2022")).cancelled);
    script.clear();
    script.drive([](QDialog*) {}, QDialog::Rejected);
    EXPECT_FALSE(ShowAutoCalc(presets(9, "2022")).cancelled);

    // The month view offers no calculation.
    QTest::mouseClick(journal->Option1[0], Qt::LeftButton);
    script.clear();
    journal->ToolbarButton("keyAvtoR")->trigger();
    EXPECT_TRUE(script.records().isEmpty());
}

// A run replaces a stored monthly grade only where it is dated within the range and the
// run writes a new one for the same student and month; every other stays.
TEST_F(AutoCalcDialog, AStoredGradeGoesOnlyWhereTheRunWritesItsReplacement) {
    struct Case {
        const char* name;
        int choice;      // Op1 index
        QDate from, to;  // the date pickers when choice is 2
        int month;       // the preset month (0 = January)
        std::function<void()> stored;
        QStringList a, b, c, d;
        bool asked = true;  // the question about grades to replace comes
    };
    const Case cases[] = {
        // The preset dates 01.09–01.10 take in the 1st of October: only b has a lesson
        // grade that day, so only b's October grade is replaced.
        {"the preset period",
         2,
         {},
         {},
         8,
         [this] {
             AddGrade(b, math, 5, QDate(2022, 10, 1), false, true);
             for (qint64 s : {a, b, c, d}) AddGrade(s, math, 3, QDate(2022, 10, 1), false, false);
         },
         {"3 0 0 2022-10-01", "4 0 0 2022-09-01"},
         {"5 0 0 2022-10-01"},
         {"3 0 0 2022-10-01", "5 0 0 2022-09-01"},
         {"3 0 0 2022-10-01"}},
        // From the 15th: the September grades are dated the 1st, before the range, so
        // nobody is asked about them and they stay; c, with a lesson grade on the 20th,
        // gets a second September grade beside his.
        {"from the fifteenth",
         2,
         {2022, 9, 15},
         {2022, 10, 15},
         8,
         [this] {
             AddGrade(a, math, 2, QDate(2022, 9, 1), false, false);
             AddGrade(c, math, 2, QDate(2022, 9, 1), false, false);
         },
         {"2 0 0 2022-09-01", "5 0 0 2022-10-01"},
         {"4 0 0 2022-10-01"},
         {"2 0 0 2022-09-01", "5 0 0 2022-09-01"},
         {},
         false},
        // The current month: d's hand-entered grade stays, he has no lesson grade.
        {"the current month",
         1,
         {},
         {},
         9,
         [this] {
             AddGrade(a, math, 2, QDate(2022, 10, 1), false, false);
             AddGrade(d, math, 4, QDate(2022, 10, 1), false, false);
         },
         {"5 0 0 2022-10-01"},
         {"4 0 0 2022-10-01"},
         {},
         {"4 0 0 2022-10-01"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Exec("DELETE FROM USP WHERE TEK = 0");
        k.stored();
        PromptScript script;
        script
            .drive([&](QDialog* dlg) {
                FrmAvtoR* f = dialogOf(dlg);
                f->Op1[k.choice]->click();
                if (k.from.isValid()) {
                    f->DTPicker1[0]->setDate(k.from);
                    f->DTPicker1[1]->setDate(k.to);
                }
                QTest::mouseClick(f->cmdOK, Qt::LeftButton);
            })
            .answer(vbYes);
        FrmAvtoR dialog(presets(k.month, "2022"));
        EXPECT_EQ(RunModal(&dialog), QDialog::Accepted);
        EXPECT_FALSE(dialog.result().cancelled);
        if (k.asked) {
            ASSERT_EQ(script.records().size(), 2);
            EXPECT_EQ(script.records()[1].text, kQuestion);
            EXPECT_EQ(script.records()[1].defaultButton, int(vbDefaultButton2));
        } else {
            EXPECT_EQ(script.records().size(), 1);
        }
        EXPECT_EQ(calculated(a), k.a);
        EXPECT_EQ(calculated(b), k.b);
        EXPECT_EQ(calculated(c), k.c);
        EXPECT_EQ(calculated(d), k.d);
    }
}

// "За период" from the journal's toolbar: the monthly grades of September are dated the
// 1st, before a period from the 24th, so the run neither asks about them nor touches
// them; every stored row stays as it was, and the new grades come beside them. Within
// the period a stored monthly grade is asked about and replaced.
TEST_F(AutoCalcDialog, APeriodLeavesGradesDatedOutsideItAlone) {
    AddGrade(a, math, 3, QDate(2022, 9, 26), false, true);
    AddGrade(c, math, 2, QDate(2022, 9, 27), false, true);
    AddGrade(b, math, 4, QDate(2022, 9, 28), false, true);
    AddGrade(b, math, 5, QDate(2022, 10, 3), false, true);
    for (const auto& [student, code] :
         std::initializer_list<std::pair<qint64, int>>{{a, 3}, {b, 4}, {c, 4}, {d, 5}})
        AddGrade(student, math, code, QDate(2022, 9, 1), false, false);
    AddGrade(b, math, 2, QDate(2022, 10, 1), false, false);
    AddGrade(a, math, 5, QDate(2023, 6, 30), true, false);
    journal = std::make_unique<frmHUsp>();
    journal->show();
    journal->setCurrentCell(1, 2);  // September, keyed 9/2022

    struct Case {
        const char* name;
        QDate from, to;
        QString asked;            // the question, or nothing
        QStringList gone, added;  // rows as "student OC DAT"
    };
    auto key = [](qint64 s, int oc, const char* day) {
        return QStringLiteral("%1 %2 %3").arg(s).arg(oc).arg(QLatin1String(day));
    };
    const Case cases[] = {
        {"24.09–30.09",
         {2022, 9, 24},
         {2022, 9, 30},
         QString(),
         {},
         {key(a, 3, "2022-09-01"), key(b, 4, "2022-09-01"), key(c, 2, "2022-09-01")}},
        {"01.10–31.10",
         {2022, 10, 1},
         {2022, 10, 31},
         kQuestion,
         {key(b, 2, "2022-10-01")},
         {key(a, 5, "2022-10-01"), key(b, 4, "2022-10-01")}},
    };
    // The monthly and final grades: "rowid|student OC DAT".
    auto stored = [] {
        QStringList out;
        std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
            "SELECT rowid, ID, OC, DAT FROM USP WHERE TEK = 0 ORDER BY rowid");
        for (; rs && !rs->eof(); rs->moveNext())
            out << rs->value(0).toString() + '|' + rs->value(1).toString() + ' ' +
                       rs->value(2).toString() + ' ' + rs->value(3).toString().left(10);
        return out;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QStringList lessonsBefore = wholeTable().filter(QRegularExpression("\\|0\\|-1$"));
        const QStringList before = stored();
        PromptScript script;
        script
            .drive([&](QDialog* dlg) {
                FrmAvtoR* f = dialogOf(dlg);
                f->Op1[2]->click();
                f->DTPicker1[0]->setDate(k.from);
                f->DTPicker1[1]->setDate(k.to);
                QTest::mouseClick(f->cmdOK, Qt::LeftButton);
            })
            .answer(vbYes);
        journal->ToolbarButton("keyAvtoR")->trigger();
        QStringList texts = script.texts();
        texts.removeFirst();  // the dialog
        EXPECT_EQ(texts, k.asked.isEmpty() ? QStringList() : QStringList{k.asked});
        const QStringList after = stored();
        // Every row that was stored stays, with its row and values, except the asked ones.
        QStringList kept;
        for (const QString& row : before)
            if (!k.gone.contains(row.section('|', 1))) kept << row;
        for (const QString& row : kept) EXPECT_TRUE(after.contains(row)) << row.toStdString();
        QStringList added;
        for (const QString& row : after)
            if (!kept.contains(row)) added << row.section('|', 1);
        added.sort();
        QStringList want = k.added;
        want.sort();
        EXPECT_EQ(added, want);
        EXPECT_EQ(wholeTable().filter(QRegularExpression("\\|0\\|-1$")), lessonsBefore);
    }
}

// "За период" takes its two dates in either order: typed with the end first, the period
// writes what it writes typed in order.
TEST_F(AutoCalcDialog, APeriodTakesItsDatesInEitherOrder) {
    journal = std::make_unique<frmHUsp>();
    journal->show();
    journal->setCurrentCell(1, 2);  // September, keyed 9/2022: 01.09.2022 and 01.10.2022
    struct Order {
        const char* name;
        const char* firstDay;   // typed over the day of the first date
        const char* secondDay;  // of the second date, once its month is September
        QDate first, second;
    };
    const Order orders[] = {
        {"in order", "12", "20", {2022, 9, 12}, {2022, 9, 20}},
        {"the end first", "20", "12", {2022, 9, 20}, {2022, 9, 12}},
    };
    QStringList written[2];
    for (int i = 0; i < 2; ++i) {
        const Order& o = orders[i];
        SCOPED_TRACE(o.name);
        PromptScript script;
        script.drive([&](QDialog* dlg) {
            FrmAvtoR* f = dialogOf(dlg);
            ASSERT_NE(f, nullptr);
            // On its round mark, at the left.
            QTest::mouseClick(f->Op1[2], Qt::LeftButton, {}, QPoint(8, f->Op1[2]->height() / 2));
            ASSERT_TRUE(f->Op1[2]->isChecked());
            TypeIntoDateSection(f->DTPicker1[0], 0, QString::fromLatin1(o.firstDay));
            TypeIntoDateSection(f->DTPicker1[1], 1, QStringLiteral("09"));
            TypeIntoDateSection(f->DTPicker1[1], 0, QString::fromLatin1(o.secondDay));
            EXPECT_EQ(f->DTPicker1[0]->date(), o.first);
            EXPECT_EQ(f->DTPicker1[1]->date(), o.second);
            QTest::mouseClick(f->cmdOK, Qt::LeftButton);
        });
        journal->ToolbarButton("keyAvtoR")->trigger();
        EXPECT_EQ(script.records().size(), 1);  // the dialog, and no question
        for (qint64 student : {a, b, c, d})
            for (const QString& row : calculated(student))
                written[i] << QString::number(student) + ' ' + row;
        Exec("DELETE FROM USP WHERE TEK = 0");
    }
    // Антонов's 4 of the 12th and Васильев's 5 of the 20th; Григорьев's pass counts not.
    EXPECT_EQ(written[0], (QStringList{QString::number(a) + " 4 0 0 2022-09-01",
                                       QString::number(c) + " 5 0 0 2022-09-01"}));
    EXPECT_EQ(written[1], written[0]);
}

TEST_F(AutoCalcDialog, AFailureMidWriteLeavesEveryGradeAsItWas) {
    AddGrade(a, math, 2, QDate(2022, 9, 1), false, false);
    AddGrade(b, math, 3, QDate(2022, 12, 1), false, false);
    // The delete passes; the first insert of a new grade fails.
    Exec(
        "CREATE TRIGGER usp_full BEFORE INSERT ON USP BEGIN SELECT RAISE(ABORT, 'диск полон'); "
        "END");
    const QStringList before = wholeTable();
    PromptScript script;
    script
        .drive([&](QDialog* dlg) {
            FrmAvtoR* f = dialogOf(dlg);
            QTest::mouseClick(f->cmdOK, Qt::LeftButton);
            EXPECT_TRUE(f->isVisible());
        })
        .answer(vbYes)
        .answer(vbOK);
    ShowAutoCalc(presets(9, "2022"));
    ASSERT_EQ(script.records().size(), 3);
    const QString text = script.records()[2].text;
    EXPECT_TRUE(text.startsWith("Произошла непредвиденная ошибка при расчете оценок: "));
    EXPECT_TRUE(text.contains("диск полон"));
    EXPECT_TRUE(text.endsWith("\nОценки не изменены."));
    EXPECT_EQ(script.records()[2].icon, int(vbCritical));
    EXPECT_EQ(wholeTable(), before);
}

TEST_F(AutoCalcDialog, RefusalsAndFinalGradesOnly) {
    AutoCalcDialogRequest noGroup = presets(9, "2022");
    noGroup.groupId = 0;
    PromptScript script;
    script.drive([&](QDialog* dlg) {
        FrmAvtoR* f = dialogOf(dlg);
        QTest::mouseClick(f->cmdOK, Qt::LeftButton);
        f->Cm1->setCurrentIndex(f->Cm1->findText("ИС-21"));
        f->Combo1->setCurrentIndex(-1);
        QTest::mouseClick(f->cmdOK, Qt::LeftButton);
        EXPECT_TRUE(f->isVisible());
    });
    ShowAutoCalc(noGroup);
    ASSERT_EQ(script.records().size(), 3);
    EXPECT_EQ(script.records()[1].text, "Необходимо обязательно выбрать группу.");
    EXPECT_EQ(script.records()[1].icon, int(vbExclamation));
    EXPECT_EQ(script.records()[2].text, "Необходимо обязательно выбрать дисциплину.");
    EXPECT_EQ(UspRowCount(), 14);

    // Final grades only: the stored ones are asked about, replaced, and no monthly ones;
    // d, whose lesson grades are passes only, gets no new one and keeps his.
    AddGrade(a, math, 2, QDate(2022, 12, 20), true, false);
    AddGrade(d, math, 3, QDate(2023, 6, 30), true, false);
    script.clear();
    script
        .drive([&](QDialog* dlg) {
            dialogOf(dlg)->Op1[3]->click();
            QTest::mouseClick(dialogOf(dlg)->cmdOK, Qt::LeftButton);
        })
        .answer(vbYes);
    EXPECT_FALSE(ShowAutoCalc(presets(9, "2022")).cancelled);
    EXPECT_EQ(script.texts().value(1), kQuestion);
    EXPECT_EQ(calculated(a), QStringList{"4 1 0 2023-06-30"});
    EXPECT_EQ(calculated(b), QStringList{"3 1 0 2023-06-30"});
    EXPECT_EQ(calculated(d), QStringList{"3 1 0 2023-06-30"});
}

TEST_F(AutoCalcDialog, TheWriterRunsAFixedNumberOfStatements) {
    AutoCalcRequest r;
    r.groupId = group;
    r.subjectId = math;
    r.from = gPeriodStart;
    r.to = gPeriodEnd;
    r.finalDate = gPeriodEnd;
    AutoCalcResult result;
    QString error;
    quint64 before = gDatabase->statementCount();
    ASSERT_TRUE(WriteAutoGrades(*gDatabase, r, false, &result, &error)) << error.toStdString();
    const quint64 first = gDatabase->statementCount() - before;
    EXPECT_EQ(result.monthly, 6);
    EXPECT_EQ(result.finals, 3);
    EXPECT_LE(first, 8u);
    // Again, replacing: the finals are changed in place, the monthly ones replaced.
    EXPECT_EQ(CountReplacedGrades(*gDatabase, r), 6);
    before = gDatabase->statementCount();
    ASSERT_TRUE(WriteAutoGrades(*gDatabase, r, true, &result, &error));
    EXPECT_LE(gDatabase->statementCount() - before, 9u);
    EXPECT_EQ(result.deleted, 6);
    EXPECT_EQ(UspRowCount(), 14 + 9);
}

// The grades a run reads, counts and replaces are found through the group's students, by
// subject and student together or by row; no step walks every grade of the subject in
// the college.
TEST_F(AutoCalcDialog, ItsReadsGoStraightToTheGroupsStudents) {
    for (AutoCalcChoice choice : {AutoCalcChoice::WholePeriod, AutoCalcChoice::FinalOnly}) {
        SCOPED_TRACE(int(choice));
        AutoCalcRequest r;
        r.groupId = group;
        r.subjectId = math;
        r.choice = choice;
        r.from = gPeriodStart;
        r.to = gPeriodEnd;
        r.finalDate = gPeriodEnd;
        AutoCalcResult result;
        QString error;
        ASSERT_TRUE(WriteAutoGrades(*gDatabase, r, false, &result, &error)) << error.toStdString();
        QList<Database::LoggedStatement> log;
        gDatabase->setStatementLog(&log);
        EXPECT_GT(CountReplacedGrades(*gDatabase, r), 0);
        const bool written = WriteAutoGrades(*gDatabase, r, true, &result, &error);
        gDatabase->setStatementLog(nullptr);
        ASSERT_TRUE(written) << error.toStdString();
        int uspSteps = 0;
        for (const Database::LoggedStatement& st : log) {
            std::unique_ptr<Recordset> plan =
                gDatabase->openRecordset(QStringLiteral("EXPLAIN QUERY PLAN ") + st.sql, st.params);
            for (; plan && !plan->eof(); plan->moveNext()) {
                const QString step = plan->value(QStringLiteral("detail")).toString();
                if (!step.contains(QStringLiteral(" USP "))) continue;
                ++uspSteps;
                EXPECT_TRUE(step.contains(QStringLiteral("(IDD=? AND ID=?")) ||
                            step.contains(QStringLiteral("(rowid=?)")) ||
                            step.contains(QStringLiteral("(ID=?)")))
                    << step.toStdString() << " | " << st.sql.toStdString();
            }
        }
        EXPECT_GE(uspSteps, 2);
    }
}

}  // namespace
