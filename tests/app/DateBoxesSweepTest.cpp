// Every date box of the program's windows takes a date as people write it: each window
// that holds date boxes is opened the way the program opens it, and every date box it
// holds (a date picker or a card's date field) is typed into key by key with the date's
// separators, at a person's pace, and pasted into with a line break at the date's end.
// The date it shows and the date the window reads from it are the date written. A new
// date box of these windows, a new date field of a card, joins the table without a line
// of test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "WindowVisits.h"
#include "app/frmOption.h"
#include "attendance/frmHPosStudPer.h"
#include "db/DirectoryKind.h"
#include "db/ListCodes.h"
#include "db/ListFill.h"
#include "db/Options.h"
#include "db/SharedState.h"
#include "grades/FrmAvtoR.h"
#include "import/Form1.h"
#include "import/ImportWindows.h"
#include "platform/DateBox.h"
#include "platform/Prompt.h"
#include "record_editor/CardFields.h"
#include "record_editor/frmSD1.h"
#include "reports/LView.h"
#include "reports/ReportWindows.h"
#include "reports/frmHPrint.h"
#include "support/DateKeys.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/PasteWays.h"
#include "support/TestSupport.h"

namespace {

struct DateWindow {
    std::string name;
    std::function<void(const Check&)> visit;
};

void PrintTo(const DateWindow& w, std::ostream* os) { *os << w.name; }

// A modal dialog the program shows through the prompt layer, checked while it is shown.
void Modal(const std::function<void()>& show, const Check& check) {
    PromptScript script;
    bool seen = false;
    script.drive([&](QDialog* d) {
        seen = true;
        check(d);
        d->reject();
    });
    show();
    EXPECT_TRUE(seen);
}

// A schedule program's database without lessons, beside the working one.
QString EmptySchedule() {
    const QString work = gDatabase->path();
    const QString path = OpenEmptyDatabase(QStringLiteral("schedule.mdb"));
    CloseTestDatabase();
    DbError error;
    gDatabase = Database::open(work, true, &error);
    return path;
}

std::vector<DateWindow> DateWindows() {
    std::vector<DateWindow> windows = {
        {"Options", [](const Check& c) { Own(new frmOption, c); }},
        {"AbsencePeriod",
         [](const Check& c) {
             auto* d = new frmHPosStudPer;
             d->start(gDatabase->scalar(QStringLiteral("SELECT min(ID) FROM SPSTUD")).toLongLong(),
                      QStringLiteral("Студент"), QDate(2022, 9, 5));
             Own(d, c);
         }},
        {"LessonsImport",
         [](const Check& c) {
             PromptScript script;
             script.answerText(EmptySchedule());
             Child(ShowLessonsImport(), c);
         }},
        {"Rating", [](const Check& c) { Child(ShowRatingWindow(), c); }},
        {"Documents", DocumentsDialog},
        {"AutoCalc",
         [](const Check& c) {
             AutoCalcDialogRequest request;
             request.month = 8;
             request.yearText = QStringLiteral("2022");
             Modal([&] { ShowAutoCalc(request); }, c);
         }},
    };
    // The card of every kind with a date field, on a stored row or a new one.
    for (const DirectoryKindDef& d : DirectoryKindDefs()) {
        const DirectoryKind kind = d.kind;
        bool dates = false;
        for (const CardField& f : CardFieldsFor(kind, 0)) dates = dates || f.kind == kFieldDate;
        if (!FindCardKind(kind) || !dates) continue;
        windows.push_back(
            {"Card_" + std::string(d.table), [kind](const Check& c) { FirstRowCard(kind, c); }});
    }
    return windows;
}

// A date box as the user reaches it: what holds it shown and enabled.
void Reach(QWidget* box, QWidget* window) {
    QList<QWidget*> hidden;
    for (QWidget* w = box; w && w != window; w = w->parentWidget())
        if (w->isHidden()) hidden.prepend(w);
    for (QWidget* w : hidden) w->show();
    for (QWidget* w = box; w && w != window; w = w->parentWidget()) w->setEnabled(true);
}

QLineEdit* TextOf(QWidget* box) {
    if (auto* edit = qobject_cast<QLineEdit*>(box)) return edit;
    return box->findChild<QLineEdit*>();
}

QDate DateOf(QWidget* box) {
    if (auto* picker = qobject_cast<QDateEdit*>(box)) return picker->date();
    return static_cast<DateBox*>(box)->date();
}

void SetDateOf(QWidget* box, const QDate& date) {
    if (auto* picker = qobject_cast<QDateEdit*>(box))
        picker->setDate(date);
    else
        static_cast<DateBox*>(box)->setDate(date);
}

// The focus moved on, as Tab moves it.
void Leave(QWidget* box, QWidget* window) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Tab);
    ProcessEvents();
    if (box->hasFocus()) window->setFocus();
    ProcessEvents();
}

void ExpectDatesAsWritten(QWidget* window) {
    ASSERT_TRUE(window);
    QList<QWidget*> boxes;
    for (QDateEdit* p : window->findChildren<QDateEdit*>())
        if (!qobject_cast<QTimeEdit*>(p)) boxes << p;
    for (DateBox* b : window->findChildren<DateBox*>()) boxes << b;
    ASSERT_FALSE(boxes.isEmpty()) << "the window holds no date box";
    struct Written {
        QDate before;  // what the box showed
        QString keys;
        QDate date;
        int pace;  // ms between keys
    };
    const Written written[] = {
        {QDate(2022, 9, 15), QStringLiteral("02.04.2023"), QDate(2023, 4, 2), 300},
        {QDate(2022, 2, 1), QStringLiteral("31.01.2023"), QDate(2023, 1, 31), 0},
        {QDate(2022, 9, 30), QStringLiteral("29.02.2024"), QDate(2024, 2, 29), 0},
        {QDate(2022, 9, 15), QStringLiteral("1.9.2022"), QDate(2022, 9, 1), 0},
        {QDate(2022, 9, 15), QStringLiteral("05/11/2022"), QDate(2022, 11, 5), 0},
        {QDate(2022, 9, 15), QStringLiteral("10122022"), QDate(2022, 12, 10), 0},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (QWidget* box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString() +
                     box->property("Index").toString().toStdString());
        Reach(box, window);
        const QDate held = DateOf(box);
        for (const Written& w : written) {
            SCOPED_TRACE(w.keys.toStdString());
            SetDateOf(box, w.before);
            WriteDateKeys(box, w.keys, w.pace);
            EXPECT_EQ(DateOf(box), w.date) << TextOf(box)->text().toStdString();
            Leave(box, window);
            EXPECT_EQ(DateOf(box), w.date) << TextOf(box)->text().toStdString();
        }
        for (const QString& pasted :
             {QStringLiteral("01.10.2022\r\n"), QStringLiteral("01.10.2022\n"),
              QStringLiteral(" 01.10.2022")}) {
            SCOPED_TRACE("pasted " + pasted.toStdString());
            SetDateOf(box, QDate(2022, 9, 15));
            clipboard->setText(pasted);
            PasteWith(TextOf(box), PasteBy::CtrlV);
            Leave(box, window);
            EXPECT_EQ(DateOf(box), QDate(2022, 10, 1)) << TextOf(box)->text().toStdString();
            EXPECT_EQ(clipboard->text(), pasted);
        }
        SetDateOf(box, held);
    }
}

class DateBoxesSweep : public SampleShellTest, public testing::WithParamInterface<DateWindow> {};
class TypedPeriod : public SampleShellTest {};

}  // namespace

TEST_P(DateBoxesSweep, EveryDateBoxTakesADateTypedWithSeparatorsOrPastedWithABreak) {
    PromptScript script;
    GetParam().visit(ExpectDatesAsWritten);
}

INSTANTIATE_TEST_SUITE_P(Windows, DateBoxesSweep, testing::ValuesIn(DateWindows()),
                         [](const testing::TestParamInfo<DateWindow>& info) {
                             return info.param.name;
                         });

// What the options store is the period typed: "Учебный период с:" typed with its dots
// at a person's pace, OK, and the settings record holds that day.
TEST_F(TypedPeriod, OptionsStoreTheStudyPeriodTypedWithItsSeparators) {
    PromptScript script;
    frmOption options;
    Shown(&options);
    auto* start = options.findChild<QDateEdit*>(QStringLiteral("DT1(0)"));
    ASSERT_TRUE(start);
    start->setDate(QDate(2022, 9, 1));
    WriteDateKeys(start, QStringLiteral("02.04.2023"), 300);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    options.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    ProcessEvents();
    QDate from, to;
    ASSERT_TRUE(ReadStudyPeriod(gDatabase.get(), from, to));
    EXPECT_EQ(from, QDate(2023, 4, 2));
}
