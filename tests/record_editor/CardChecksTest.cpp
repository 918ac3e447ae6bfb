// The save's refusals and questions: each with its exact text and the focus on its field,
// and the cases the checks must let through.

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "db/DataAccess.h"
#include "db/DirectoryKind.h"
#include "db/TextRules.h"
#include "platform/Controls.h"
#include "platform/DateBox.h"
#include "record_editor/CardFixture.h"
#include "support/TextEnds.h"

namespace {

// Sends Ctrl+Return to the widget holding the card's focus, or to the card itself when no widget
// has focus yet, so the save is reached through the keyboard as a user would reach it rather than
// by calling the card directly.
void SaveByKeys(frmSD1& card) {
    QWidget* target = card.focusWidget() ? card.focusWidget() : static_cast<QWidget*>(&card);
    QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
}

// Finds the date box by its object name (such as "DT1(0)") and sets the date on it directly,
// without typing, so the date parsing of the box plays no part in these cases.
void SetDate(frmSD1& card, const char* name, const QDate& d) {
    Child<DateBox>(card, QString::fromLatin1(name))->setDate(d);
}

// Wraps a text in straight double quotes, as the card's messages quote values and captions:
// Q("Г-1") gives "Г-1" in quotes, ready to be compared with the message text.
QString Q(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// One save that the card must refuse: which directory kind's card to open, which row, whether as a
// copy, what to type, the exact message expected and the object name of the control that must hold
// the focus afterwards.
struct Refusal {
    const char* name;
    DirectoryKind kind;
    std::function<qint64()> row;  // nullptr: a new row
    // True opens the row as a copy, so saving it unchanged repeats every value of its source.
    bool copy;
    std::function<void(frmSD1&)> fill;
    // A function rather than a text, so a message that quotes stored values can read them from the
    // database when its case runs.
    std::function<QString()> message;
    // Object name of the control the refusal must leave focused, such as "Text1(1)" or "Cm1(0)".
    const char* focus;
    // Runs before the row is chosen and before the counts are taken, so rows it inserts are part
    // of the baseline the case compares against.
    std::function<void()> prepare = nullptr;
};

// Returns the first column of the first row as an integer; a query with no rows yields 0, since
// QVariant::toLongLong gives 0 for a null value.
qint64 First(const char* sql) { return gDatabase->scalar(QString::fromUtf8(sql)).toLongLong(); }

// The cases run in order on one database, so a row that one case's prepare or row function inserts
// is still there for every case after it.
TEST_F(CardTest, EachRefusalShowsItsMessageAndFocusesItsField) {
    const QList<Refusal> cases = {
        {"required list", kKindGroups, nullptr, false,
         [](frmSD1& c) {
             // The number and name are filled but the specialty list is left unchosen, so the only
             // fault is that list, and the focus goes to Cm1(0).
             TypeInto(c, "Text1(1)", "1");
             TypeInto(c, "Text1(2)", "Г-1");
         },
         [] {
             return QStringLiteral(
                 "Необходимо обязательно выбрать строку в списке \"! Специальность\".");
         },
         "Cm1(0)"},
        {"required text of blanks", kKindTeachers, nullptr, false,
         [](frmSD1& c) { TypeInto(c, "Text1(1)", "   "); },
         [] { return QStringLiteral("Необходимо обязательно заполнить поле \"! Фамилия И.О.\"."); },
         "Text1(1)"},
        {"unique, differing in letter case only", kKindTeachers, nullptr, false,
         [](frmSD1& c) { TypeInto(c, "Text1(1)", " кукушкина в.с. "); },
         [] {
             // The typed value has blanks at both ends and differs from a stored name only in
             // letter case; the message shows it trimmed but in the letter case typed.
             return QStringLiteral(
                 "Значение \"кукушкина в.с.\" поля \"! Фамилия И.О.\" уже имеется в другой "
                 "строке справочника. Измените введенное значение.");
         },
         "Text1(1)"},
        {"a copy keeps its source's unique value", kKindClassroomTypes,
         [] {
             // Inserts a classroom type and opens it as a copy; saved unchanged, the copy repeats
             // the unique name, so the refusal names "Компьютерная" and focuses Text1(0).
             gDatabase->execute(
                 QStringLiteral("INSERT INTO SPAUD (NAIM, SOKR) VALUES ('Компьютерная', 'К')"));
             return First("SELECT IDT FROM SPAUD WHERE NAIM='Компьютерная'");
         },
         true, [](frmSD1&) {},
         [] {
             return QStringLiteral(
                 "Значение \"Компьютерная\" поля \"! Наименование\" уже имеется в другой "
                 "строке справочника. Измените введенное значение.");
         },
         "Text1(0)"},
        {"password and confirmation", kKindUsers, nullptr, false,
         [](frmSD1& c) {
             TypeInto(c, "Text1(0)", "Гость");
             // "abc" against "ABC": the password check tells letter case apart, unlike the
             // unique-name check above, so the two are refused as different.
             TypeInto(c, "Text1(2)", "abc");
             TypeInto(c, "Text1(3)", "ABC");
         },
         [] {
             return QStringLiteral(
                 "Пароль и подтверждение пароля не совпадают. Введите пароль заново.");
         },
         "Text1(2)"},
        {"project ends before it starts", kKindProjects, nullptr, false,
         [](frmSD1& c) {
             // The start date comes after the end date; the focus goes to the start date, DT1(0).
             SetDate(c, "DT1(0)", QDate(2023, 3, 1));
             SetDate(c, "DT1(1)", QDate(2023, 2, 1));
         },
         [] { return QStringLiteral("Дата начала должна быть раньше даты окончания."); }, "DT1(0)"},
        {"load hours with a leading zero", kKindNagr, nullptr, false,
         [](frmSD1& c) {
             // The first entry is chosen in both required lists, so the hours "012" are the only
             // fault; a leading zero is refused even though the value is a positive whole number.
             ChooseIn(c, "Cm1(1)", 0);
             ChooseIn(c, "Cm1(3)", 0);
             TypeInto(c, "Text1(4)", "012");
         },
         [] {
             return QStringLiteral(
                 "Необходимо ввести целое положительное число в поле \"! Часов в семестре\". "
                 "Другие символы запрещены.");
         },
         "Text1(4)"},
        {"load period", kKindNagr, nullptr, false,
         [](frmSD1& c) {
             // Valid hours this time, so the checks reach the period: a start of 1 January 2023
             // after an end of 1 December 2022.
             ChooseIn(c, "Cm1(1)", 0);
             ChooseIn(c, "Cm1(3)", 0);
             TypeInto(c, "Text1(4)", "12");
             SetDate(c, "DT1(5)", QDate(2023, 1, 1));
             SetDate(c, "DT1(6)", QDate(2022, 12, 1));
         },
         [] { return QStringLiteral("Дата начала должна быть раньше даты окончания."); }, "DT1(5)"},
        {"the same load again, answered No", kKindNagr,
         [] { return First("SELECT IDN FROM SPNAGR ORDER BY IDN"); }, true, [](frmSD1&) {},
         [] {
             // A copy of the first load saved unchanged raises a question, not a refusal; no
             // answer is queued, and the case expects the save to stay refused with No, the second
             // button, as the default.
             return QStringLiteral(
                 "Такая нагрузка уже имеется в другой строке справочника (преподаватель, "
                 "группа, п/г и дисциплина). Сохранить?");
         },
         "Cm1(0)"},
        {"30 February", kKindHolidays, nullptr, false,
         [](frmSD1& c) {
             // Month index 1 allows days 1 to 29, so the 29th of February is accepted in any year,
             // as the passing cases confirm.
             TypeInto(c, "Text1(0)", "30");
             ChooseIn(c, "Cm1(1)", 1);
         },
         [] { return QStringLiteral("День может иметь значение от 1 до 29."); }, "Text1(0)"},
        {"31 April", kKindHolidays, nullptr, false,
         [](frmSD1& c) {
             // Month index 3 allows days 1 to 30, so the 31st is refused.
             TypeInto(c, "Text1(0)", "31");
             ChooseIn(c, "Cm1(1)", 3);
         },
         [] { return QStringLiteral("День может иметь значение от 1 до 30."); }, "Text1(0)"},
        {"holiday twice", kKindHolidays, nullptr, false,
         [](frmSD1& c) {
             // The prepare step stores day 8 with month 2; typing 8 and choosing index 2 repeats
             // it, and the message names the month "Март", so stored months and list indexes both
             // count from zero.
             TypeInto(c, "Text1(0)", "8");
             ChooseIn(c, "Cm1(1)", 2);
         },
         [] {
             return QStringLiteral(
                 "Нерабочий день \"8 Март\" уже имеется в другой строке. Измените день или месяц.");
         },
         "Text1(0)",
         [] { gDatabase->execute(QStringLiteral("INSERT INTO HOLI (DAY, MN) VALUES (8, 2)")); }},
        {"group twice", kKindGroups, [] { return First("SELECT IDG FROM SPGRUP ORDER BY IDG"); },
         true, [](frmSD1&) {},
         [] {
             // Built from the database: the first group's name and its specialty's code, two
             // blanks and name, each in quotes; opening that group as a copy repeats all three
             // values.
             const qint64 g = First("SELECT IDG FROM SPGRUP ORDER BY IDG");
             return "Группа " +
                    Q(ReadBack(QStringLiteral("SELECT NAIM FROM SPGRUP WHERE IDG=?"), {g})) +
                    " специальность " +
                    Q(ReadBack(QStringLiteral(
                                   "SELECT KOD||'  '||NAIM FROM SPOTD WHERE IDO=(SELECT IDO FROM "
                                   "SPGRUP WHERE IDG=?)"),
                               {g})) +
                    " уже имеется в другой строке справочника. Измените наименование группы или "
                    "выберите "
                    "другую специальность, или измените курс.";
         },
         "Cm1(0)"},
        {"lesson number twice", kKindLessonTimes, [] { return qint64(1); }, true, [](frmSD1&) {},
         [] {
             // The prepare step stores lesson 1 before row 1 is opened as a copy, so the copy
             // repeats its number; the focus goes to Text2(0), not a Text1 box.
             return QStringLiteral(
                 "Занятие (урок) с таким номером уже имеется в другой строке справочника. "
                 "Измените номер занятия (урока) или нажмите кнопку Отмена.");
         },
         "Text2(0)",
         [] {
             gDatabase->execute(
                 QStringLiteral("INSERT INTO UR_TIME (IDUR, NAIM) VALUES (1, '8.30-10.00')"));
         }},
        {"born tomorrow", kKindStudents, nullptr, false,
         [](frmSD1& c) {
             TypeInto(c, "Text1(1)", "Завтрашний");
             TypeInto(c, "Text1(2)", "Ребенок");
             // One day past today's date on each run; the passing cases accept a birth date of
             // today.
             SetDate(c, "DT1(7)", QDate::currentDate().addDays(1));
         },
         [] { return QStringLiteral("Дата рождения больше текущей даты! Измените значение."); },
         "DT1(7)"},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        if (r.prepare) r.prepare();
        // 0 opens the card on a new row.
        const qint64 row = r.row ? r.row() : 0;
        // Snapshot of the change counter: a refused save must leave it unchanged.
        const int counter = gChangeCounter;
        const QString table = FindCardKind(r.kind)->table;
        const int rows = GetRecordCount("SELECT * FROM " + table);
        // Taken before the card opens, so any value the message quotes is read from the same rows
        // the save checks against.
        const QString message = r.message();
        // Collects the message boxes shown while this case runs, one script per case, so the
        // messages of earlier cases are not counted.
        PromptScript script;
        QString focus;
        bool open = false;
        EXPECT_FALSE(RunCard(r.kind, row, r.copy, [&](frmSD1& card) {
            r.fill(card);
            SaveByKeys(card);
            // Read inside the callback, after the save keys: a refused save must leave the card
            // open.
            open = card.isVisible();
            focus = FocusedControl(card);
        }));
        EXPECT_TRUE(open);
        EXPECT_EQ(MessageTexts(script), QStringList{message});
        EXPECT_EQ(focus, QString::fromLatin1(r.focus));
        EXPECT_EQ(gChangeCounter, counter);
        EXPECT_EQ(GetRecordCount("SELECT * FROM " + table), rows);
        // The last box shown decides the buttons: the one question, ending in "Сохранить?", must
        // offer Yes and No with No as the default, and every other case an OK button with the
        // exclamation icon.
        const PromptRecord& box = script.records().last();
        if (message.endsWith(QStringLiteral("Сохранить?"))) {
            EXPECT_EQ(box.buttons | box.icon | box.defaultButton,
                      vbYesNo | vbQuestion | vbDefaultButton2);
        } else {
            EXPECT_EQ(box.buttons | box.icon, vbOKOnly | vbExclamation);
        }
    }
}

// Two questions are raised for a start in 1999; the answers are queued before the save, Yes to the
// first and No to the second, so the second stops the save.
TEST_F(CardTest, ProjectQuestionsComeInTurnAndNoStops) {
    PromptScript script;
    QString focus;
    EXPECT_FALSE(RunCard(kKindProjects, 0, false, [&](frmSD1& card) {
        SetDate(card, "DT1(0)", QDate(1999, 5, 1));
        SetDate(card, "DT1(1)", QDate(2023, 1, 10));
        // Answers are used in the order the questions come; a second No would have stopped the
        // save at the first question.
        PromptScript::current()->answer(vbYes).answer(vbNo);
        SaveByKeys(card);
        focus = FocusedControl(card);
        // Closes the card without saving, so RunCard reports false.
        card.reject();
    }));
    // Every project question ends with the same sentence naming the expected period and asking
    // whether to save.
    const QString likely =
        QStringLiteral(" Скорее всего должна быть дата с 01.09.2022 по 30.06.2023. Сохранить?");
    EXPECT_EQ(
        MessageTexts(script),
        (QStringList{
            "Дата начала проекта расписания находится за пределами учебного периода." + likely,
            "Дата начала проекта расписания раньше 2000 года." + likely}));
    EXPECT_EQ(focus, QStringLiteral("DT1(0)"));
    // No project row exists, so the Yes given to the first question did not save anything by
    // itself.
    EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT * FROM SPRASP")), 0);

    // Answered Yes throughout, the project is saved.
    PromptScript again;
    EXPECT_TRUE(RunCard(kKindProjects, 0, false, [&](frmSD1& card) {
        // Dates in 2051 raise four questions: for each date, first that it is outside the period,
        // then that it is past 2050, the period questions coming before the year questions.
        SetDate(card, "DT1(0)", QDate(2051, 5, 1));
        SetDate(card, "DT1(1)", QDate(2051, 6, 1));
        // One Yes for each of the four questions; a fifth question would find no answer queued.
        PromptScript::current()->answer(vbYes).answer(vbYes).answer(vbYes).answer(vbYes);
        SaveByKeys(card);
    }));
    EXPECT_EQ(
        MessageTexts(again),
        (QStringList{
            "Дата начала проекта расписания находится за пределами учебного периода." + likely,
            "Дата окончания проекта расписания находится за пределами учебного периода." + likely,
            "Дата начала проекта расписания позже 2050 года." + likely,
            "Дата окончания проекта расписания позже 2050 года." + likely}));
}

// Saves that look like refusals but must go through: each case expects RunCard to report true.
TEST_F(CardTest, ChecksLetThroughWhatTheyMust) {
    struct Pass {
        const char* name;
        DirectoryKind kind;
        std::function<qint64()> row;
        std::function<void(frmSD1&)> fill;
    };
    const QList<Pass> cases = {
        {"29 February", kKindHolidays, nullptr,
         [](frmSD1& c) {
             TypeInto(c, "Text1(0)", "29");
             ChooseIn(c, "Cm1(1)", 1);
         }},
        {"a holiday edited on its own day", kKindHolidays,
         [] {
             // Stores a holiday on day 1 of month index 4 and edits that same row, so a row's own
             // day and month never count as a repeat.
             gDatabase->execute(
                 QStringLiteral("INSERT INTO HOLI (DAY, MN, NAIM) VALUES (1, 4, 'Май')"));
             return First("SELECT IDH FROM HOLI WHERE DAY=1");
         },
         [](frmSD1& c) { TypeInto(c, "Text1(2)", "Первомай"); }},
        {"a group edited to equal another", kKindGroups,
         [] {
             // Stores a second group with the same specialty, course and name as the first, then
             // edits the first: an edit that leaves a group equal to another row is still saved.
             const qint64 g = First("SELECT IDG FROM SPGRUP ORDER BY IDG");
             gDatabase->execute(
                 QStringLiteral("INSERT INTO SPGRUP (IDO, KURS, NAIM) SELECT IDO, KURS, NAIM FROM "
                                "SPGRUP WHERE IDG=?"),
                 {g});
             return g;
         },
         [](frmSD1& c) { TypeInto(c, "Text1(4)", "Дубль"); }},
        {"a teacher keeping his own name", kKindTeachers,
         [] { return First("SELECT IDP FROM SPPREP ORDER BY IDP"); },
         [](frmSD1& c) { TypeInto(c, "Text1(2)", "Заметка"); }},
        {"born today", kKindStudents, nullptr,
         [](frmSD1& c) {
             TypeInto(c, "Text1(1)", "Сегодняшний");
             TypeInto(c, "Text1(2)", "Ребенок");
             SetDate(c, "DT1(7)", QDate::currentDate());
         }},
        {"a lesson time edited under its own number", kKindLessonTimes,
         [] {
             // Stores lesson 2 and opens row 2 for editing, not as a copy, so its own number does
             // not count as a repeat.
             gDatabase->execute(
                 QStringLiteral("INSERT INTO UR_TIME (IDUR, NAIM) VALUES (2, '10.10-11.40')"));
             return qint64(2);
         },
         [](frmSD1& c) { TypeInto(c, "Text2(1)", "10.15-11.45"); }},
        {"the same load again, answered Yes", kKindNagr,
         [] { return First("SELECT IDN FROM SPNAGR ORDER BY IDN"); },
         [](frmSD1& c) {
             // The copied load is given another value in Text1(7) and Yes is queued for the
             // question about the repeated load, so the save goes on.
             TypeInto(c, "Text1(7)", "Вторая");
             PromptScript::current()->answer(vbYes);
         }},
    };
    for (const Pass& p : cases) {
        SCOPED_TRACE(p.name);
        const qint64 row = p.row ? p.row() : 0;
        // Only the "answered Yes" case opens its row as a copy, and only that case expects one
        // message, the question.
        const bool copy = QByteArray(p.name).contains("answered Yes");
        PromptScript script;
        EXPECT_TRUE(RunCard(p.kind, row, copy, [&](frmSD1& card) {
            p.fill(card);
            SaveByKeys(card);
        }));
        EXPECT_EQ(MessageTexts(script).size(), copy ? 1 : 0)
            << MessageTexts(script).join("\n").toStdString();
    }
}

}  // namespace

namespace {

// Pastes into a field with Ctrl+V, replacing what it held.
void PasteInto(frmSD1& card, const char* name, const QString& text) {
    // Ctrl+A selects everything in the field and Ctrl+V pastes over it, so the field's own paste
    // handling applies to the text, unlike setText; the clipboard's text is replaced.
    QLineEdit* edit = Child<QLineEdit>(card, QString::fromLatin1(name));
    // ASSERT_TRUE returns only from this helper when the field is missing, and the test goes on.
    ASSERT_TRUE(edit);
    edit->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

}  // namespace

TEST_F(CardTest, ControlAndDirectionCharactersAreRefusedAsTheImportRefusesThem) {
    // A teacher's name pasted from elsewhere: what the import's row check refuses, shown
    // with the character written where it stands.
    const QString refused = QStringLiteral(
        "Поле «Фамилия И.О.» содержит управляющий символ или знак направления письма: «%1».");
    // Each case pairs a pasted name with the text the message must show, with every refused
    // character written as <U+XXXX>.
    const struct {
        const char* name;
        QString pasted;
        const char* shown;
    } cases[] = {
        {"a direction mark", QStringLiteral("Иванов\u202E И.И."), "Иванов<U+202E> И.И."},
        {"an isolate", QStringLiteral("П\u2067етров\u2069 П.П."), "П<U+2067>етров<U+2069> П.П."},
        {"a control character", QStringLiteral("Сидоров") + QChar(0x01) + QStringLiteral("С.С."),
         "Сидоров<U+0001>С.С."},
        {"a noncharacter", QStringLiteral("Шумов Ш.Ш.\uFFFE"), "Шумов Ш.Ш.<U+FFFE>"},
    };
    // Count of teachers before the cases; each refused case must leave it unchanged.
    const int teachers = GetRecordCount(QStringLiteral("SELECT * FROM SPPREP"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptScript script;
        QString focus;
        bool open = false;
        QString kept;
        EXPECT_FALSE(RunCard(kKindTeachers, 0, false, [&](frmSD1& card) {
            PasteInto(card, "Text1(1)", c.pasted);
            SaveByKeys(card);
            open = card.isVisible();
            focus = FocusedControl(card);
            // The field's text after the refusal: the pasted characters stay in the field as they
            // were.
            kept = Child<QLineEdit>(card, QStringLiteral("Text1(1)"))->text();
        }));
        EXPECT_TRUE(open);
        EXPECT_EQ(MessageTexts(script), QStringList{refused.arg(QString::fromUtf8(c.shown))});
        EXPECT_EQ(script.records().last().buttons | script.records().last().icon,
                  vbOKOnly | vbExclamation);
        EXPECT_EQ(focus, QStringLiteral("Text1(1)"));
        EXPECT_EQ(kept, c.pasted);  // left as typed, for the user to correct
        EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT * FROM SPPREP")), teachers);
    }

    // A tab pasted inside (a row of spreadsheet cells) comes in as a blank, as a line break
    // does; one at either end goes with the blanks the save trims.
    PromptScript script;
    // A tab between the two parts is stored as a blank: "Орлов", tab, "О.О." is saved as "Орлов
    // О.О." with no message.
    EXPECT_TRUE(RunCard(kKindTeachers, 0, false, [](frmSD1& card) {
        PasteInto(card, "Text1(1)", QStringLiteral("Орлов\tО.О."));
        SaveByKeys(card);
    }));
    EXPECT_TRUE(MessageTexts(script).isEmpty()) << MessageTexts(script).join('|').toStdString();
    EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT * FROM SPPREP WHERE FAMIO = 'Орлов О.О.'")), 1);
    EXPECT_TRUE(RunCard(kKindTeachers, 0, false, [](frmSD1& card) {
        // A tab at the start and a line break at the end of the name, and a tab at the end of the
        // note, are all trimmed by the save.
        PasteInto(card, "Text1(1)", QStringLiteral("\tКузнецов К.К.\r\n"));
        PasteInto(card, "Text1(2)", QStringLiteral("Зав. кафедрой\t"));
        SaveByKeys(card);
    }));
    EXPECT_TRUE(MessageTexts(script).isEmpty()) << MessageTexts(script).join('|').toStdString();
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT MEMO FROM SPPREP WHERE FAMIO = ?"),
                       {QStringLiteral("Кузнецов К.К.")}),
              QStringLiteral("Зав. кафедрой"));

    // So does a zero-width no-break space (U+FEFF) at either end, and a name that only
    // such ends set apart from a stored one is that stored name.
    EXPECT_TRUE(RunCard(kKindTeachers, 0, false, [](frmSD1& card) {
        // Zero-width no-break spaces and blanks at the ends are trimmed from both fields; the
        // stored lengths prove it: "Лебедев Л.Л." is 12 characters and "доцент" 6, read with
        // COLLATE BINARY so only the exact name matches.
        PasteInto(card, "Text1(1)", QStringLiteral("\uFEFFЛебедев Л.Л.\uFEFF "));
        PasteInto(card, "Text1(2)", QStringLiteral(" \uFEFFдоцент\uFEFF"));
        SaveByKeys(card);
    }));
    EXPECT_TRUE(MessageTexts(script).isEmpty()) << MessageTexts(script).join('|').toStdString();
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT length(FAMIO) || '|' || length(MEMO) || '|' || MEMO "
                                      "FROM SPPREP WHERE FAMIO = ? COLLATE BINARY"),
                       {QStringLiteral("Лебедев Л.Л.")}),
              QStringLiteral("12|6|доцент"));
    // The teacher count before pasting the same name with a trailing U+FEFF; the refusal must add
    // nothing.
    const int saved = GetRecordCount(QStringLiteral("SELECT * FROM SPPREP"));
    bool open = false;
    EXPECT_FALSE(RunCard(kKindTeachers, 0, false, [&](frmSD1& card) {
        PasteInto(card, "Text1(1)", QStringLiteral("Лебедев Л.Л.\uFEFF"));
        SaveByKeys(card);
        open = card.isVisible();
    }));
    EXPECT_TRUE(open);
    // The message quotes the name without the U+FEFF.
    EXPECT_EQ(MessageTexts(script),
              QStringList{QStringLiteral("Значение \"Лебедев Л.Л.\" поля \"! Фамилия И.О.\" уже "
                                         "имеется в другой строке справочника. Измените "
                                         "введенное значение.")});
    EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT * FROM SPPREP")), saved);
}

// A name pasted with blanks or format characters of any kind at an end (a zero-width
// space, a word joiner, the Mongolian vowel separator, a soft hyphen...) is stored
// without them, and a stored name pasted so is that name: refused with the "Значение"
// message, nothing added.
TEST_F(CardTest, NamesPastedWithBlanksOrFormatCharactersAtTheirEndsAreStoredTrimmed) {
    // Each end character in each of three positions saves one new teacher, and the pass deletes it
    // again, so every pass starts from the same count.
    const int teachers = GetRecordCount(QStringLiteral("SELECT * FROM SPPREP"));
    for (const TextEnd& end : TextEnds()) {
        for (const char* where : {"before", "after", "on both sides"}) {
            SCOPED_TRACE(std::string(end.name) + " " + where);
            const QString w = QString::fromLatin1(where);
            // Puts the end character before the text, after it, or on both sides, as the current
            // position says.
            const auto edged = [&](const QString& t) {
                if (w == QLatin1String("before")) return end.text + t;
                if (w == QLatin1String("after")) return t + end.text;
                return end.text + t + end.text;
            };
            PromptScript script;
            EXPECT_TRUE(RunCard(kKindTeachers, 0, false, [&](frmSD1& card) {
                PasteInto(card, "Text1(1)", edged(QStringLiteral("Лебедева Л.Л.")));
                PasteInto(card, "Text1(2)", edged(QStringLiteral("доцент")));
                SaveByKeys(card);
            }));
            EXPECT_TRUE(MessageTexts(script).isEmpty())
                << MessageTexts(script).join('|').toStdString();
            // The newest row, the one with the largest IDP, is the one this pass saved.
            EXPECT_EQ(ReadBack(QStringLiteral("SELECT FAMIO || '|' || MEMO FROM SPPREP WHERE "
                                              "IDP = (SELECT max(IDP) FROM SPPREP)")),
                      QStringLiteral("Лебедева Л.Л.|доцент"));
            EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT * FROM SPPREP")), teachers + 1);

            // The name typed in capitals with the end character is refused as a stored one, and
            // the message shows it trimmed but in the capitals typed.
            EXPECT_FALSE(RunCard(kKindTeachers, 0, false, [&](frmSD1& card) {
                PasteInto(card, "Text1(1)", edged(QStringLiteral("СИНИЦЫНА Е.Е.")));
                SaveByKeys(card);
            }));
            EXPECT_EQ(MessageTexts(script),
                      QStringList{QStringLiteral(
                          "Значение \"СИНИЦЫНА Е.Е.\" поля \"! Фамилия И.О.\" уже имеется в "
                          "другой строке справочника. Измените введенное значение.")});
            EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT * FROM SPPREP")), teachers + 1);
            // Removes the teacher this pass added, so "Лебедева Л.Л." is free again; without this,
            // the next pass's save would be refused as a repeat.
            ASSERT_TRUE(gDatabase->execute(
                QStringLiteral("DELETE FROM SPPREP WHERE IDP = (SELECT max(IDP) FROM SPPREP)")));
        }
    }
}

// A paste longer than the field is cut where the field ends, never inside a character:
// an emoji that would end the name past the field's 255 places is left out whole, and
// the name saves as the user pasted it, less that character.
TEST_F(CardTest, APasteCutToTheFieldKeepsWholeCharacters) {
    // 254 letters plus an emoji make 256 UTF-16 units, as the emoji takes two; only one place is
    // left, so the emoji is dropped whole and the field shows exactly the 254 letters.
    const QString name = QString(254, QChar(u'Я'));
    PromptScript script;
    QString shown;
    EXPECT_TRUE(RunCard(kKindTeachers, 0, false, [&](frmSD1& card) {
        PasteInto(card, "Text1(1)", name + QStringLiteral("\U0001F600"));
        shown = Child<QLineEdit>(card, QStringLiteral("Text1(1)"))->text();
        SaveByKeys(card);
    }));
    EXPECT_EQ(shown, name);
    EXPECT_TRUE(MessageTexts(script).isEmpty()) << MessageTexts(script).join('|').toStdString();
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT count(*) FROM SPPREP WHERE FAMIO = ?"), {name}),
              QStringLiteral("1"));
}

namespace {

// The fields of a kind's card that must not repeat a stored value: texts the card
// requires unique.
QList<int> UniqueTextFields(const CardKindDef& def) {
    // Returns indexes into def.fields; the test below opens each of them as the box
    // "Text1(index)".
    QList<int> fields;
    for (int i = 0; i < def.fields.size(); ++i)
        if (def.fields.at(i).required == 2 && def.fields.at(i).kind == kFieldText) fields << i;
    return fields;
}

// Every kind whose card has such a field.
std::vector<DirectoryKind> KindsWithUniqueNames() {
    // Kinds with no card definition, or whose card has no such field, are skipped, so each
    // parameter has at least one field to check.
    std::vector<DirectoryKind> kinds;
    for (const DirectoryKindDef& d : DirectoryKindDefs())
        if (const CardKindDef* def = FindCardKind(d.kind); def && !UniqueTextFields(*def).isEmpty())
            kinds.push_back(d.kind);
    return kinds;
}

// The same card checks, run once for each directory kind listed by KindsWithUniqueNames.
class CardNamesTest : public CardTest, public testing::WithParamInterface<DirectoryKind> {};

}  // namespace

// A name set apart from a stored one only by what the reader cannot tell (another kind of
// blank, a character that shows nothing between letters, at its ends too) is the stored
// name: for every field of the kind that must not repeat, a copy of a stored row given
// its name so is refused with the "Значение" message, and nothing is added. The message
// shows the name as typed, trimmed.
TEST_P(CardNamesTest, NamesSetApartOnlyByUnseenCharactersAreTheStoredOnes) {
    const DirectoryKind kind = GetParam();
    const CardKindDef* def = FindCardKind(kind);
    ASSERT_TRUE(def);
    const QString table = DirectoryTable(kind);
    const QString key = DirectoryKeyField(kind);
    const QList<int> unique = UniqueTextFields(*def);
    for (const int i : unique) {
        const CardField& f = def->fields.at(i);
        SCOPED_TRACE((table + QLatin1Char('.') + f.name).toStdString());
        // A stored name of two letters or more; where the table holds none, a row of one
        // (an empty directory of the sample).
        const QString stored = QStringLiteral("SELECT %1 FROM %2 WHERE length(%3) > 1 ORDER BY %1")
                                   .arg(key, table, f.name);
        qint64 row = gDatabase->scalar(stored).toLongLong();
        if (row == 0) {
            // "Образец" is cut to the field's size, so the inserted value fits a short field too.
            ASSERT_TRUE(gDatabase->execute(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, f.name),
                {QStringLiteral("Образец").left(f.size)}));
            row = gDatabase->scalar(stored).toLongLong();
        }
        ASSERT_GT(row, 0) << "no stored row to repeat";
        const QString name = ReadBack(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(f.name, table, key), {row});
        const int rows = GetRecordCount(QStringLiteral("SELECT * FROM ") + table);
        // Each variant of the stored name with an unseen character inside it is saved as a copy of
        // the stored row.
        for (const TextInside& inside : TextInsides()) {
            SCOPED_TRACE(inside.name);
            QString typed = WithInside(inside, name);
            PromptScript script;
            EXPECT_FALSE(RunCard(kind, row, true, [&](frmSD1& card) {
                // In a short field only what fits can be typed: the character inside the
                // name without its ends; a field too short for that takes no such twin.
                const QString box = QStringLiteral("Text1(%1)").arg(i);
                // typed is captured by reference: when it is too long for the box, it is first
                // trimmed of its ends, and when still too long, replaced by the stored name
                // itself, which is refused as a repeat too; the message check below uses the text
                // actually typed.
                const int room = FieldSize(Child<QLineEdit>(card, box));
                if (typed.size() > room) typed = TrimmedText(typed);
                if (typed.size() > room) typed = name;
                // The copy's other fields that must not repeat get names of their own.
                for (const int j : unique)
                    if (j != i)
                        PasteInto(card, qPrintable(QStringLiteral("Text1(%1)").arg(j)),
                                  QStringLiteral("Ъ%1").arg(j));
                PasteInto(card, qPrintable(box), typed);
                SaveByKeys(card);
            }));
            // The message quotes the typed text trimmed and the field's caption, each in quotes.
            EXPECT_EQ(MessageTexts(script),
                      QStringList{QStringLiteral("Значение ") + Q(TrimmedText(typed)) +
                                  QStringLiteral(" поля ") + Q(f.caption) +
                                  QStringLiteral(" уже имеется в другой строке справочника. "
                                                 "Измените введенное значение.")});
            EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT * FROM ") + table), rows);
        }
    }
}

// Each instance is named after its kind's table.
INSTANTIATE_TEST_SUITE_P(EveryKind, CardNamesTest, testing::ValuesIn(KindsWithUniqueNames()),
                         [](const testing::TestParamInfo<DirectoryKind>& info) {
                             return DirectoryTable(info.param).toStdString();
                         });

// A new group named so in the speciality and course of a stored one is refused with the
// groups' message, and nothing is added.
TEST_F(CardTest, AGroupSetApartOnlyByUnseenCharactersIsTheStoredOne) {
    // The group with the smallest key is copied, so its specialty and course stay as stored and
    // only its name is typed again.
    const qint64 group = First("SELECT min(IDG) FROM SPGRUP");
    const QString name = ReadBack(QStringLiteral("SELECT NAIM FROM SPGRUP WHERE IDG = ?"), {group});
    const int groups = GetRecordCount(QStringLiteral("SELECT * FROM SPGRUP"));
    for (const TextInside& inside : TextInsides()) {
        SCOPED_TRACE(inside.name);
        const QString typed = WithInside(inside, name);
        PromptScript script;
        QString speciality;
        EXPECT_FALSE(RunCard(kKindGroups, group, true, [&](frmSD1& card) {
            // Read before the save, so the message can be built from the specialty the copy shows.
            speciality = Child<QComboBox>(card, QStringLiteral("Cm1(0)"))->currentText();
            PasteInto(card, "Text1(2)", typed);
            SaveByKeys(card);
        }));
        EXPECT_EQ(MessageTexts(script),
                  QStringList{QStringLiteral("Группа ") + Q(TrimmedText(typed)) +
                              QStringLiteral(" специальность ") + Q(TrimmedText(speciality)) +
                              QStringLiteral(" уже имеется в другой строке справочника. Измените "
                                             "наименование группы или выберите другую "
                                             "специальность, или измените курс.")});
        EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT * FROM SPGRUP")), groups);
    }
}
