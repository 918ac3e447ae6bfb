// The student day card: its fill, the hour entry, the option frames, the save plan, a
// failed save, and the absence over a period.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <functional>

#include "AttendanceFixture.h"
#include "attendance/PosMarking.h"
#include "attendance/frmHPosStud.h"
#include "attendance/frmHPosStudPer.h"
#include "db/SharedState.h"
#include "platform/Prompt.h"
#include "platform/TextFit.h"
#include "support/DateKeys.h"
#include "support/TestSupport.h"
#include "support/TypedKeys.h"

namespace {

const QDate kDay(2024, 9, 16);

// The 16th: algebra for the whole group at lesson 1; physics of subgroups 1 and 2 at
// lesson 2. Борисова (subgroup 2) has a grid-step physics row without a subgroup, an
// algebra row of the whole group and a whole-day algebra row without a lesson number.
class DayCardTest : public AttendanceTest {
protected:
    void SetUp() override {
        AttendanceTest::SetUp();
        const QVariantList lessons[] = {{kDay, 1, 1, 0, 1}, {kDay, 2, 1, 1, 2}, {kDay, 2, 1, 2, 2}};
        for (const QVariantList& l : lessons)
            Exec(QStringLiteral(
                     "INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, ?, ?, ?, ?)"),
                 l);
        storeBorisovasDay();
    }
    // Борисова's rows of the 16th, in place of any she has.
    void storeBorisovasDay() {
        Exec(QStringLiteral("DELETE FROM POS WHERE ID = ? AND dat = ?"), {keys_.borisova, kDay});
        Exec(QStringLiteral("INSERT INTO POS (ID, dat, UR, IDD, IDDG, uv, nuv) VALUES "
                            "(?, ?, 2, 2, NULL, 0, 2), (?, ?, 1, 1, 0, 1, 0), "
                            "(?, ?, NULL, 1, NULL, 0, 2)"),
             {keys_.borisova, kDay, keys_.borisova, kDay, keys_.borisova, kDay});
    }
};

TEST_F(DayCardTest, FillShowsEachStoredRowOnceAndSaveReplacesTheLessonsChanged) {
    const quint64 before = gDatabase->statementCount();
    DayCard card = DayCard::Load(*gDatabase, false, keys_.borisova, kDay, 0);
    EXPECT_EQ(gDatabase->statementCount() - before, 3u);
    EXPECT_EQ(card.studentName, QStringLiteral("Борисова Вера Олеговна"));
    EXPECT_EQ(card.groupText, QStringLiteral("П-11, 2"));
    ASSERT_EQ(card.lessons.size(), 4);
    EXPECT_EQ(card.lessons[0].uv, 1);
    EXPECT_EQ(card.lessons[1].nuv + card.lessons[1].uv, 0);  // subgroup 1: not hers
    EXPECT_EQ(card.lessons[2].nuv, 2);                       // her subgroup's physics
    // The whole-day algebra row: a line of its own, without a lesson number.
    EXPECT_EQ(card.lessons[3].lesson, 0);
    EXPECT_EQ(card.lessons[3].subjectName, QStringLiteral("Алгебра"));
    EXPECT_EQ(card.lessons[3].nuv, 2);
    EXPECT_TRUE(card.lessonTaken.value(2));
    // The twin lesson at number 2 cannot be marked while hers holds hours.
    EXPECT_FALSE(card.press(1, 0, 2));
    EXPECT_TRUE(card.press(0, 0, 2));  // algebra: 1 excused, so 1 unexcused joins it
    EXPECT_EQ(card.lessons[0].nuv, 1);
    EXPECT_EQ(card.totalNuv(), 5);
    EXPECT_EQ(card.totalUv(), 1);
    QString error;
    ASSERT_TRUE(ApplyDayCardSave(*gDatabase, keys_.borisova, kDay, card.savePlan(), &error))
        << error.toStdString();
    // Algebra is written anew; the physics row and the whole-day row, left as they were
    // loaded, stay as they are stored.
    EXPECT_EQ(PosRowsOf(keys_.borisova, kDay), QStringLiteral("-/1/-:0/2 1/1/0:1/1 2/2/-:0/2"));
}

// A one-subject card stores its subject's day without a lesson number; the card of all
// lessons then shows that row on a line of its own, counts it, and its save keeps it
// beside the lesson marked next to it, neither hidden nor doubled.
TEST_F(DayCardTest, AWholeDayRowShowsOnTheCardOfEveryLesson) {
    PromptScript script;
    {
        frmHPosStud one;
        one.OneSubject = true;
        one.StudId = keys_.volkov;
        one.PosDate = kDay;
        one.PredId = 1;
        one.show();
        ProcessEvents();
        one.Option1[11]->click();  // 2 lessons excused: 4 hours
        QTest::mouseClick(one.Command1, Qt::LeftButton);
    }
    ASSERT_EQ(PosRowsOf(keys_.volkov, kDay), QStringLiteral("-/1/-:4/0"));

    frmHPosStud card;
    card.StudId = keys_.volkov;
    card.PosDate = kDay;
    card.show();
    ProcessEvents();
    ASSERT_EQ(card.HF1->rowCount(), 6);  // header, three lessons, the whole day, totals
    EXPECT_EQ(card.HF1->item(4, 0)->text(), QString());
    EXPECT_EQ(card.HF1->item(4, 1)->text(), QStringLiteral("Алгебра"));
    EXPECT_EQ(card.HF1->item(4, 3)->text(), QString());
    EXPECT_EQ(card.HF1->item(4, 4)->text(), QStringLiteral("4"));
    EXPECT_EQ(card.HF1->item(5, 4)->text(), QStringLiteral("4"));
    // Lesson 1 is marked with the keyboard: 2 unexcused hours, 6 in all.
    card.HF1->setFocus();
    card.HF1->setCurrentCell(1, 3);
    QTest::keyClick(card.HF1, Qt::Key_Space);
    EXPECT_EQ(card.HF1->item(1, 3)->text(), QStringLiteral("2"));
    EXPECT_EQ(card.HF1->item(5, 3)->text(), QStringLiteral("2"));
    EXPECT_EQ(card.HF1->item(5, 4)->text(), QStringLiteral("4"));
    QTest::mouseClick(card.Command1, Qt::LeftButton);
    EXPECT_EQ(PosRowsOf(keys_.volkov, kDay), QStringLiteral("-/1/-:4/0 1/1/0:0/2"));
    EXPECT_TRUE(script.records().isEmpty());

    // Emptied on the card, the whole-day row goes with the save.
    frmHPosStud again;
    again.StudId = keys_.volkov;
    again.PosDate = kDay;
    again.show();
    ProcessEvents();
    again.HF1->setFocus();
    again.HF1->setCurrentCell(4, 4);
    QTest::keyClick(again.HF1, Qt::Key_Delete);
    EXPECT_EQ(again.HF1->item(5, 4)->text(), QString());
    QTest::mouseClick(again.Command1, Qt::LeftButton);
    EXPECT_EQ(PosRowsOf(keys_.volkov, kDay), QStringLiteral("1/1/0:0/2"));
}

// The card opens on the first lesson's unexcused hours, where Space marks, with every
// column and toolbar button in view; a day without lessons has only its totals row.
TEST_F(DayCardTest, OpensOnTheFirstLessonWithEveryColumnInView) {
    frmHPosStud card;
    card.StudId = keys_.volkov;
    card.PosDate = kDay;
    card.show();
    ProcessEvents();
    QTableWidget* g = card.HF1;
    EXPECT_EQ(g->currentRow(), 1);
    EXPECT_EQ(g->currentColumn(), 3);
    EXPECT_EQ(g->item(0, 4)->text(), QStringLiteral("Уважительные"));
    EXPECT_FALSE(g->horizontalScrollBar()->isVisible());
    EXPECT_LE(g->columnViewportPosition(4) + g->columnWidth(4), g->viewport()->width());
    for (int c = 0; c < g->columnCount(); ++c)
        EXPECT_LE(g->fontMetrics().horizontalAdvance(g->item(0, c)->text()), g->columnWidth(c))
            << c;
    for (QAction* a : card.Toolbar1->actions()) {
        QWidget* button = card.Toolbar1->widgetForAction(a);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << a->text().toStdString();
    }
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(g->item(1, 3)->text(), QStringLiteral("2"));
    QTest::mouseClick(card.Command1, Qt::LeftButton);
    EXPECT_EQ(PosRowsOf(keys_.volkov, kDay), QStringLiteral("1/1/0:0/2"));

    frmHPosStud empty;
    empty.StudId = keys_.volkov;
    empty.PosDate = kDay.addDays(1);
    empty.show();
    ProcessEvents();
    EXPECT_EQ(empty.HF1->rowCount(), 2);
    EXPECT_EQ(empty.HF1->currentRow(), 1);
}

// The hours of every lesson line of the card, "unexcused/excused" each.
QStringList CardHours(const QTableWidget* g) {
    QStringList hours;
    for (int r = 1; r + 1 < g->rowCount(); ++r)
        hours << g->item(r, 3)->text() + QLatin1Char('/') + g->item(r, 4)->text();
    return hours;
}

// The hours of rows as PosRowsOf gives them, each as "number/subject:excused/unexcused"
// (the card stores a lesson's row with the lesson's subgroup), but those of one lesson
// ("number/subject").
QStringList HoursBeside(const QString& rows, const QString& lesson) {
    QStringList kept;
    for (const QString& row : rows.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString place = row.section(QLatin1Char(':'), 0, 0).section(QLatin1Char('/'), 0, 1);
        if (place != lesson) kept << place + QLatin1Char(':') + row.section(QLatin1Char(':'), 1);
    }
    return kept;
}

// Every character typed on the card's grid (both layouts, with and without Shift, the
// keypad, Ctrl with a letter) after a click on the hours of algebra, each followed by a
// key or a toolbar button that acts: the cell stays on the clicked lesson, the keys
// without a role change nothing, and only that lesson's hours change; "ОК" stores the
// other lessons as they were.
TEST_F(DayCardTest, AKeyWithoutARoleLeavesTheCellOnTheClickedLesson) {
    const SpacedTyping spaced;
    const QList<TypedKey> keys = PrintableKeys() + CtrlLetterKeys();
    const QString stored = PosRowsOf(keys_.borisova, kDay);
    const QString algebra = QStringLiteral("1/1");  // lesson 1, algebra
    // The cells clicked before the keys, and the algebra line's hours then: a click on its
    // empty unexcused hours marks 1 beside its excused hour; two on its excused hour
    // empty it and mark 2, which leaves "Сделать неуважительными" enabled.
    const struct {
        const char* act;
        QList<int> clickedColumns;
        const char* hours;
    } cases[] = {
        {"Space", {3}, "1/1"},  {"Enter", {3}, "1/1"}, {"Insert", {3}, "1/1"},
        {"Delete", {3}, "1/1"}, {"uv", {3}, "1/1"},    {"nuv", {4, 4}, "/2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.act);
        storeBorisovasDay();
        PromptScript script;
        frmHPosStud card;
        card.StudId = keys_.borisova;
        card.PosDate = kDay;
        card.show();
        QApplication::setActiveWindow(&card);
        ProcessEvents();
        QTableWidget* g = card.HF1;
        const QModelIndex clicked = g->model()->index(1, c.clickedColumns.first());
        for (int column : c.clickedColumns)
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                              g->visualRect(g->model()->index(1, column)).center());
        ASSERT_EQ(RowAndColumn(g->currentIndex()), RowAndColumn(clicked));
        ASSERT_EQ(QApplication::focusWidget(), g);
        ASSERT_EQ(CardHours(g).value(0), QString::fromUtf8(c.hours));
        const QStringList others = CardHours(g).mid(1);
        QAction* button = card.Toolbar1->findChild<QAction*>(QString::fromLatin1(c.act));
        if (button) {
            ASSERT_TRUE(button->isEnabled());
        }
        for (const TypedKey& k : keys) {
            SCOPED_TRACE(k.name.toStdString());
            const QStringList before = CardHours(g);
            PressKey(QApplication::focusWidget(), k);
            ASSERT_EQ(RowAndColumn(g->currentIndex()), RowAndColumn(clicked));
            EXPECT_EQ(CardHours(g), before);
            if (button)
                QTest::mouseClick(card.Toolbar1->widgetForAction(button), Qt::LeftButton);
            else
                QTest::keyClick(g, QKeySequence(QString::fromLatin1(c.act))[0].key());
            ASSERT_EQ(RowAndColumn(g->currentIndex()), RowAndColumn(clicked));
            EXPECT_EQ(CardHours(g).mid(1), others);
        }
        QTest::mouseClick(card.Command1, Qt::LeftButton);
        EXPECT_FALSE(card.isVisible());
        EXPECT_EQ(HoursBeside(PosRowsOf(keys_.borisova, kDay), algebra),
                  HoursBeside(stored, algebra));
        EXPECT_TRUE(script.records().isEmpty()) << script.texts().join('|').toStdString();
    }
}

TEST_F(DayCardTest, TheHourCycle) {
    // The pressed cell after each press, and the other cell at the end.
    const struct {
        int h, other;
        QList<int> cycle;
        int otherAfter;
    } cases[] = {
        {2, 0, {2, 1, 0, 2}, 0}, {2, 2, {1}, 1}, {2, 1, {1}, 1},
        {1, 0, {1, 0, 1}, 0},    {1, 1, {0}, 1},
    };
    for (const auto& c : cases) {
        DayCard card;
        card.lessons << CardLesson{};
        card.lessons[0].lesson = 1;
        card.lessons[0].uv = c.other;
        card.lessonTaken[1] = c.other > 0;
        for (int i = 0; i < c.cycle.size(); ++i) {
            ASSERT_TRUE(card.press(0, 0, c.h));
            EXPECT_EQ(card.lessons[0].nuv, c.cycle[i]) << c.h << " " << c.other << " #" << i;
        }
        EXPECT_EQ(card.lessons[0].uv, c.otherAfter) << c.h << " " << c.other;
        EXPECT_EQ(card.lessonTaken.value(1), card.lessons[0].uv + card.lessons[0].nuv > 0);
    }
}

TEST_F(DayCardTest, TypeChangeFromTheTotalsRowAndTheOptionFrames) {
    DayCard card = DayCard::Load(*gDatabase, false, keys_.borisova, kDay, 0);
    EXPECT_TRUE(card.setType(-1, true));  // the whole-day row's 2 hours too
    EXPECT_EQ(card.totalNuv(), 0);
    EXPECT_EQ(card.totalUv(), 5);
    DayCard one = DayCard::Load(*gDatabase, true, keys_.borisova, kDay, 1);
    EXPECT_EQ(one.cardNuv, 2);
    EXPECT_EQ(one.cardUv, 1);
    EXPECT_EQ(one.subjectName, QStringLiteral("Алгебра"));
    one.setType(-1, false);
    EXPECT_EQ(one.cardNuv, 3);

    const struct {
        int hours, h, chosen;
        const char* other;
    } options[] = {{3, 2, 4, "3"}, {8, 2, 3, ""}, {10, 2, 4, "10"}, {0, 2, -1, ""},
                   {2, 2, 0, ""},  {3, 1, 2, ""}, {5, 1, 4, "5"}};
    for (const auto& o : options) {
        const HourOptions r = OptionsForHours(o.hours, o.h);
        EXPECT_EQ(r.chosen, o.chosen) << o.hours << "/" << o.h;
        EXPECT_EQ(r.otherText, QString::fromUtf8(o.other)) << o.hours << "/" << o.h;
        EXPECT_EQ(r.otherEnabled, o.chosen == 4);
    }
    EXPECT_EQ(OptionsForHours(0, 2).captions, (QStringList{"2", "4", "6", "8"}));
}

TEST_F(DayCardTest, OtherHoursText) {
    const QString plain = QStringLiteral(
        "Введите целое положительное число. Можно вводить только цифры. Пробел, запятая, точка и "
        "другие знаки и буквы недопустимы.");
    const struct {
        const char* in;
        int value;
        const char* text;
        bool refused;
    } cases[] = {{"12", 12, "12", false}, {"05", 5, "5", true}, {"1,5", 1, "1", true},
                 {"-3", 0, "", true},     {"abc", 0, "", true}, {"0", 0, "0", false},
                 {"", 0, "", false}};
    for (const auto& c : cases) {
        const OtherHours r = CheckOtherHours(QString::fromUtf8(c.in));
        EXPECT_EQ(r.value, c.value) << c.in;
        EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << c.in;
        EXPECT_EQ(r.message, c.refused ? plain : QString()) << c.in;
    }
    const OtherHours big = CheckOtherHours(QStringLiteral("300"));
    EXPECT_EQ(big.value, 255);
    EXPECT_EQ(big.text, QStringLiteral("255"));
    EXPECT_EQ(big.message, QStringLiteral("Введите целое положительное число не больше 255."));
}

TEST_F(DayCardTest, AFailedSaveLeavesTheRowsAndKeepsTheCardOpen) {
    const QString before = PosRowsOf(keys_.borisova, kDay);
    // The second insert of the save fails.
    Exec(
        QStringLiteral("CREATE TRIGGER failing BEFORE INSERT ON POS WHEN NEW.IDD = 2 "
                       "BEGIN SELECT RAISE(ABORT, 'диск переполнен'); END"));
    frmHPosStud card;
    card.StudId = keys_.borisova;
    card.PosDate = kDay;
    card.show();
    ProcessEvents();
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Установите нужное количество пропусков."));
    EXPECT_EQ(card.Text2->text(), QStringLiteral("Борисова Вера Олеговна"));
    // The card opens with the focus on its grid, every column showing its header whole.
    EXPECT_EQ(card.focusWidget(), card.HF1);
    for (int c = 0; c < card.HF1->columnCount(); ++c) {
        const QString head = card.HF1->item(0, c)->text();
        EXPECT_LT(card.HF1->fontMetrics().horizontalAdvance(head), card.HF1->columnWidth(c))
            << head.toStdString();
    }
    EXPECT_EQ(card.HF1->rowCount(), 6);
    EXPECT_EQ(card.HF1->item(3, 3)->text(), QStringLiteral("2"));
    EXPECT_EQ(card.HF1->item(4, 3)->text(), QStringLiteral("2"));  // the whole-day row
    EXPECT_EQ(card.HF1->item(5, 3)->text(), QStringLiteral("4"));  // totals
    EXPECT_EQ(card.HF1->item(5, 4)->text(), QStringLiteral("1"));
    // Her physics hours are changed, so that the save writes its lesson.
    card.HF1->setFocus();
    card.HF1->setCurrentCell(3, 3);
    QTest::keyClick(card.HF1, Qt::Key_Space);
    EXPECT_EQ(card.HF1->item(3, 3)->text(), QStringLiteral("1"));
    PromptScript script;
    card.Command1->click();
    ProcessEvents();
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_TRUE(script.records().at(0).text.startsWith(QStringLiteral(
        "Произошла непредвиденная ошибка при сохранении пропусков. Проверьте, сохранены ли "
        "данные. Ошибка: ")));
    EXPECT_TRUE(script.records().at(0).text.contains(QStringLiteral("диск переполнен")));
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Ошибка сохранения пропусков."));
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(PosRowsOf(keys_.borisova, kDay), before);
}

TEST_F(DayCardTest, OneSubjectCardTakesOptionsAndOtherHours) {
    frmHPosStud card;
    card.OneSubject = true;
    card.StudId = keys_.volkov;
    card.PosDate = kDay;
    card.PredId = 1;
    card.show();
    ProcessEvents();
    EXPECT_FALSE(card.HF1->isVisible());
    EXPECT_EQ(card.Option1[0]->text(), QStringLiteral("2"));
    EXPECT_FALSE(card.Option1[0]->isChecked());
    PromptScript script;
    card.Option1[4]->setChecked(true);
    card.Text5[0]->setText(QStringLiteral("05"));
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_EQ(card.Text5[0]->text(), QStringLiteral("5"));
    card.Option1[10]->setChecked(true);
    card.Command1->click();
    EXPECT_EQ(PosRowsOf(keys_.volkov, kDay), QStringLiteral("-/1/-:2/5"));
}

// Moving 255 unexcused and 10 excused hours into one kind would make 265: refused with
// the message, and the card and the stored row stay as they were.
TEST_F(DayCardTest, ATypeChangePastTheHourFieldIsRefused) {
    Exec(QStringLiteral("INSERT INTO POS (ID, dat, UR, IDD, IDDG, uv, nuv) VALUES "
                        "(?, ?, NULL, 1, NULL, 10, 255)"),
         {keys_.volkov, kDay});
    frmHPosStud card;
    card.OneSubject = true;
    card.StudId = keys_.volkov;
    card.PosDate = kDay;
    card.PredId = 1;
    card.show();
    ProcessEvents();
    EXPECT_EQ(card.Text5[0]->text(), QStringLiteral("255"));
    EXPECT_EQ(card.Text5[1]->text(), QStringLiteral("10"));
    PromptScript script;
    for (const char* key : {"uv", "nuv"}) {
        QAction* action = card.Toolbar1->findChild<QAction*>(QString::fromLatin1(key));
        QTest::mouseClick(card.Toolbar1->widgetForAction(action), Qt::LeftButton);
        EXPECT_EQ(card.Text5[0]->text(), QStringLiteral("255")) << key;
        EXPECT_EQ(card.Text5[1]->text(), QStringLiteral("10")) << key;
        EXPECT_TRUE(card.Option1[4]->isChecked()) << key;
        EXPECT_TRUE(card.Option1[14]->isChecked()) << key;
    }
    ASSERT_EQ(script.records().size(), 2);
    for (const auto& r : script.records()) {
        EXPECT_EQ(r.text, QStringLiteral("Введите целое положительное число не больше 255."));
        EXPECT_EQ(r.icon, int(vbInformation));
    }
    QTest::mouseClick(card.Command1, Qt::LeftButton);
    EXPECT_EQ(PosRowsOf(keys_.volkov, kDay), QStringLiteral("-/1/-:10/255"));

    // The same on a lesson line of the card of every lesson.
    DayCard lines = DayCard::Load(*gDatabase, false, keys_.volkov, kDay, 0);
    ASSERT_EQ(lines.lessons.size(), 4);
    EXPECT_FALSE(lines.setType(-1, true));
    EXPECT_FALSE(lines.setType(3, false));
    EXPECT_TRUE(lines.setType(0, true));
    EXPECT_EQ(lines.lessons[3].uv, 10);
    EXPECT_EQ(lines.lessons[3].nuv, 255);
}

// ---- the absence over a period ----

// The 16th also holds, at lesson 3, physics of subgroup 1 and algebra of subgroup 2;
// the 17th, at lesson 1, physics of subgroup 1 and algebra of subgroup 2 again.
class PeriodTest : public DayCardTest {
protected:
    void SetUp() override {
        DayCardTest::SetUp();
        Exec(QStringLiteral("DELETE FROM POS WHERE ID = ?"), {keys_.borisova});
        const QVariantList lessons[] = {{kDay, 3, 1, 1, 2},
                                        {kDay, 3, 1, 2, 1},
                                        {kDay.addDays(1), 1, 1, 1, 2},
                                        {kDay.addDays(1), 1, 1, 2, 1},
                                        {kDay, 1, 2, 0, 1}};
        for (const QVariantList& l : lessons)
            Exec(QStringLiteral(
                     "INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, ?, ?, ?, ?)"),
                 l);
        // A namesake in the other group.
        Exec(
            QStringLiteral("INSERT INTO SPSTUD (IDG, IDGG, FAM, IM, OTCH) VALUES (2, 0, "
                           "'Борисова', 'Вера', 'Олеговна')"));
        namesake_ = gDatabase->lastInsertId();
    }
    // Борисова's day card of the 16th, shown.
    void showCard(frmHPosStud& card) {
        card.StudId = keys_.borisova;
        card.PosDate = kDay;
        card.show();
        ProcessEvents();
    }
    // Opens the card's period dialog and answers it.
    static void answerPeriod(frmHPosStud& card,
                             const std::function<void(frmHPosStudPer*)>& answer) {
        PromptScript script;
        script.drive([&](QDialog* d) {
            auto* per = qobject_cast<frmHPosStudPer*>(d);
            ASSERT_TRUE(per);
            answer(per);
        });
        card.Toolbar1->findChild<QAction*>(QStringLiteral("per"))->trigger();
    }
    qint64 namesake_ = 0;
};

TEST_F(PeriodTest, ATwoSubgroupSlotStopsAndARememberedChoiceResolvesLaterOnes) {
    PeriodPlanner p = PeriodPlanner::Load(*gDatabase, keys_.borisova, kDay, kDay.addDays(1));
    PeriodPlanner::Step s = p.run(true, 2);
    ASSERT_FALSE(s.done);
    ASSERT_EQ(s.candidates.size(), 2);  // lesson 2: physics of subgroups 1 and 2
    EXPECT_EQ(s.candidates[0].caption, QStringLiteral("Физика (1 п/г)"));
    EXPECT_EQ(s.candidates[1].caption, QStringLiteral("Физика (2 п/г)"));
    EXPECT_EQ(s.lesson, 2);
    QString error;
    ASSERT_TRUE(ApplyPeriodOps(*gDatabase, keys_.borisova, s.ops, &error));
    EXPECT_EQ(PosRowsOf(keys_.borisova, kDay), QStringLiteral("1/1/0:2/0"));
    s = p.choose(1, false, true, 2);
    ASSERT_FALSE(s.done);  // lesson 3 of the 16th
    EXPECT_EQ(s.candidates[1].caption, QStringLiteral("Алгебра (2 п/г)"));
    ASSERT_TRUE(ApplyPeriodOps(*gDatabase, keys_.borisova, s.ops, &error));
    s = p.choose(1, true, false, 2);  // remembered: algebra of subgroup 2, now unexcused
    EXPECT_TRUE(s.done);
    ASSERT_TRUE(ApplyPeriodOps(*gDatabase, keys_.borisova, s.ops, &error));
    EXPECT_EQ(PosRowsOf(keys_.borisova, kDay), QStringLiteral("1/1/0:2/0 2/2/2:2/0 3/1/2:0/2"));
    EXPECT_EQ(PosRowsOf(keys_.borisova, kDay.addDays(1)), QStringLiteral("1/1/2:0/2"));
    EXPECT_EQ(PosRowsOf(namesake_, kDay), QString());
}

TEST_F(PeriodTest, TheDialogFromTheCardCancelledWhileAChoiceWaits) {
    frmHPosStud card;
    showCard(card);
    QString caption;
    QString frame;
    answerPeriod(card, [&](frmHPosStudPer* per) {
        caption = per->windowTitle();
        per->O2->setChecked(true);
        per->Ok->click();
        frame = per->Frame2->title();
        EXPECT_EQ(per->pred1.size(), 2);
        per->Cancel->click();
    });
    EXPECT_EQ(caption, QStringLiteral("Борисова Вера Олеговна"));
    EXPECT_EQ(frame, QStringLiteral("Выберите подгруппу для 2 занятия 16.09.2024"));
    // A cancelled run writes nothing, not even the slots before its choice.
    EXPECT_EQ(PosRowsOf(keys_.borisova, kDay), QString());
    EXPECT_EQ(card.HF1->item(1, 3)->text(), QString());
}

// The caption is the student's whole name, however long: the dialog is as wide as its
// title bar needs to show it.
TEST_F(PeriodTest, TheCaptionShowsALongNameWhole) {
    Exec(QStringLiteral("UPDATE SPSTUD SET FAM = ?, IM = ?, OTCH = ? WHERE ID = ?"),
         {QStringLiteral("Константинопольская-Васильева"), QStringLiteral("Анастасия-Владислава"),
          QStringLiteral("Александровна"), keys_.borisova});
    frmHPosStud card;
    showCard(card);
    QString caption;
    int width = 0, wanted = 0;
    answerPeriod(card, [&](frmHPosStudPer* per) {
        caption = per->windowTitle();
        width = per->width();
        wanted = TitleWidthFor(per, caption);
        EXPECT_LE(wanted, ScreenRoomWidth(per));
        per->Cancel->click();
    });
    EXPECT_EQ(caption,
              QStringLiteral("Константинопольская-Васильева Анастасия-Владислава Александровна"));
    EXPECT_GE(width, wanted);
}

// The dates show as "16.09.2024" and take typed digits.
TEST_F(PeriodTest, TypedDigitsChangeTheDates) {
    frmHPosStud card;
    showCard(card);
    answerPeriod(card, [&](frmHPosStudPer* per) {
        EXPECT_EQ(per->DT1->text(), QStringLiteral("16.09.2024"));
        TypeIntoDateSection(per->DT2, 0, QStringLiteral("20"));
        EXPECT_EQ(per->DT2->date(), QDate(2024, 9, 20));
        per->Cancel->click();
    });
}

TEST_F(PeriodTest, TheDialogRunsToTheEnd) {
    frmHPosStud card;
    showCard(card);
    answerPeriod(card, [&](frmHPosStudPer* per) {
        per->Ok->click();  // stops at lesson 2
        per->pred1[1]->setChecked(true);
        per->Ok->click();  // stops at lesson 3
        per->Ok->click();  // physics of subgroup 1
    });
    EXPECT_EQ(PosRowsOf(keys_.borisova, kDay), QStringLiteral("1/1/0:2/0 2/2/2:2/0 3/2/1:2/0"));
    EXPECT_EQ(card.HF1->item(3, 4)->text(), QStringLiteral("2"));
}

}  // namespace
