// Dates typed into the card as people type them, read back from the database; unset
// dates that stay unset; and who may change which user.

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include "db/DataAccess.h"
#include "db/Session.h"
#include "platform/DateBox.h"
#include "platform/PasswordHash.h"
#include "record_editor/CardFixture.h"

namespace {

// Makes the card the application's active window and flushes pending events, so focus changes and
// key clicks sent afterwards are handled as in a window the user is working in.
void Activate(frmSD1& card) {
    QApplication::setActiveWindow(&card);
    card.activateWindow();
    ProcessEvents();
}

// Sends Ctrl+Enter as the keyboard save; what it does depends on which control holds focus, so a
// test that focuses Cancel first gets a close instead of a save.
void SaveByKeys(frmSD1& card) {
    // keyClick needs a receiving widget, so when nothing inside the card has focus the card itself
    // takes the keys.
    QWidget* target = card.focusWidget() ? card.focusWidget() : static_cast<QWidget*>(&card);
    QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
}

// Types into a date box key by key, or pastes with Ctrl+V, then leaves it with Enter.
void EnterDate(frmSD1& card, const char* name, const QString& text, bool paste) {
    const QString box = QString::fromLatin1(name);
    if (paste) {
        // The box is looked up by its object name, such as DT1(5), on each use rather than kept
        // between steps.
        auto* w = Child<DateBox>(card, box);
        w->setFocus(Qt::OtherFocusReason);
        // Selecting all first makes Ctrl+V replace the box's current text instead of inserting
        // into it; the clipboard is shared, so each paste overwrites whatever it held before.
        w->selectAll();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    } else {
        TypeInto(card, box, text);
    }
    // Enter is the moment the date is judged: the tests expect an accepted date to move focus on
    // and a refused one to keep focus and show a message.
    QTest::keyClick(Child<DateBox>(card, box), Qt::Key_Return);
    // Lets the queued focus change and any message run before the caller checks where focus went.
    ProcessEvents();
}

// One row of the card tests: the text, whether it arrives by paste or key by key, and the ISO text
// expected back from the database.
struct TypedCase {
    const char* typed;
    bool paste;
    const char* stored;  // nullptr: refused
};

// Accepted rows cover dots with and without leading zeros, 8- and 6-digit runs, a two-digit year
// and a pasted ISO date; refused rows cover 31 February in dotted and compact form, day 32, month
// 13 and words.
const TypedCase kTyped[] = {
    {"05.11.2022", false, "2022-11-05"}, {"20.12.2022", false, "2022-12-20"},
    {"5.11.2022", false, "2022-11-05"},  {"5.1.2022", false, "2022-01-05"},
    {"05112022", false, "2022-11-05"},   {"051122", false, "2022-11-05"},
    {"15.05.2008", false, "2008-05-15"}, {"05.11.22", false, "2022-11-05"},
    {"05.11.2022", true, "2022-11-05"},  {"2022-11-05", true, "2022-11-05"},
    {"31.02.2010", false, nullptr},      {"31022010", false, nullptr},
    {"32.01.2010", false, nullptr},      {"05.13.2010", false, nullptr},
    {"5 ноября", false, nullptr},
};

}  // namespace

// Calls ReadTypedDate directly with a fixed today, so two-digit years do not depend on the clock.
TEST(TypedDate, ReadsWhatPeopleTypeAndRefusesWhatIsNoDate) {
    // With today at 2026-06-01, "01.01.46" reads as 2046 and "01.01.47" as 1947, so these cases
    // pin where two-digit years switch century.
    const QDate today(2026, 6, 1);
    const struct {
        const char* text;
        TypedDate state;
        QDate date;
    } cases[] = {
        {"", TypedDate::Empty, {}},
        {"   ", TypedDate::Empty, {}},
        {"05.11.2022", TypedDate::Valid, {2022, 11, 5}},
        {" 5.11.2022 ", TypedDate::Valid, {2022, 11, 5}},
        {"5/11/2022", TypedDate::Valid, {2022, 11, 5}},
        {"05-11-2022", TypedDate::Valid, {2022, 11, 5}},
        {"05.11.2022 г.", TypedDate::Valid, {2022, 11, 5}},
        {"2022-11-05", TypedDate::Valid, {2022, 11, 5}},
        {"05112022", TypedDate::Valid, {2022, 11, 5}},
        {"051122", TypedDate::Valid, {2022, 11, 5}},
        {"01.01.46", TypedDate::Valid, {2046, 1, 1}},
        {"01.01.47", TypedDate::Valid, {1947, 1, 1}},
        {"29.02.2024", TypedDate::Valid, {2024, 2, 29}},
        {"29.02.2023", TypedDate::Invalid, {}},
        {"31.02.2010", TypedDate::Invalid, {}},
        {"31022010", TypedDate::Invalid, {}},
        {"00.01.2010", TypedDate::Invalid, {}},
        {"1.2", TypedDate::Invalid, {}},
        {"1.2.3.4", TypedDate::Invalid, {}},
        {"0511202", TypedDate::Invalid, {}},
        {"05.11.202", TypedDate::Invalid, {}},
        {"123.1.2020", TypedDate::Invalid, {}},
        {"дата", TypedDate::Invalid, {}},
    };
    for (const auto& c : cases) {
        // d starts as 0001-01-01, a valid date, so the check on d proves Empty and Invalid results
        // overwrite it with a null QDate rather than leaving it untouched.
        QDate d(1, 1, 1);
        EXPECT_EQ(ReadTypedDate(QString::fromUtf8(c.text), &d, today), c.state) << c.text;
        EXPECT_EQ(d, c.date) << c.text;
    }
}

TEST_F(CardTest, DatesTypedOnTheLoadCardAreStoredExactly) {
    // The first load row is used; ASSERT_GT stops the test if the table is empty.
    const qint64 load = firstKey(QStringLiteral("SELECT IDN FROM SPNAGR ORDER BY IDN"));
    ASSERT_GT(load, 0);
    for (const TypedCase& c : kTyped) {
        SCOPED_TRACE(c.typed);
        // Both dates are reset each round, so a refused case is checked against known values and
        // an accepted case cannot pass on values left by the previous round.
        ASSERT_TRUE(gDatabase->execute(
            QStringLiteral("UPDATE SPNAGR SET DATNN='2020-01-01', DATKK='2030-01-01' WHERE IDN=?"),
            {load}));
        // The script collects the messages shown while it exists; MessageTexts reads them back.
        PromptScript script;
        const bool saved = RunCard(kKindNagr, load, false, [&](frmSD1& card) {
            Activate(card);
            // Start and end each take the typed text.
            EnterDate(card, "DT1(5)", QString::fromUtf8(c.typed), c.paste);
            // An accepted start date moves focus to DT1(6), which then takes the same text; a
            // refused one keeps focus on DT1(5) with the raw text still shown, so the end box is
            // never touched.
            if (c.stored) {
                EXPECT_EQ(FocusedControl(card), QStringLiteral("DT1(6)"));
                EnterDate(card, "DT1(6)", QString::fromUtf8(c.typed), c.paste);
            } else {
                EXPECT_EQ(FocusedControl(card), QStringLiteral("DT1(5)"));
                EXPECT_EQ(Child<DateBox>(card, "DT1(5)")->text(), QString::fromUtf8(c.typed));
            }
            // The save is tried even after a refusal; RunCard must then return false and neither
            // column may change.
            SaveByKeys(card);
        });
        const QString start =
            ReadBack(QStringLiteral("SELECT DATNN FROM SPNAGR WHERE IDN=?"), {load});
        const QString end =
            ReadBack(QStringLiteral("SELECT DATKK FROM SPNAGR WHERE IDN=?"), {load});
        if (c.stored) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(start, QString::fromLatin1(c.stored));
            EXPECT_EQ(end, QString::fromLatin1(c.stored));
            EXPECT_EQ(MessageTexts(script), QStringList());
        } else {
            EXPECT_FALSE(saved);
            EXPECT_EQ(start, QStringLiteral("2020-01-01"));
            EXPECT_EQ(end, QStringLiteral("2030-01-01"));
            // Once on leaving the box, once more at the save.
            EXPECT_EQ(MessageTexts(script), QStringList({CardDateMessage(), CardDateMessage()}));
        }
    }
}

// On the student card a single box, DT1(7), holds the birth date, and an accepted entry sends
// focus on to Text1(8).
TEST_F(CardTest, DatesTypedOnTheStudentCardAreStoredExactly) {
    const qint64 student = firstKey(QStringLiteral("SELECT ID FROM SPSTUD ORDER BY ID"));
    ASSERT_GT(student, 0);
    for (const TypedCase& c : kTyped) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(gDatabase->execute(
            QStringLiteral("UPDATE SPSTUD SET D_R='2001-01-01' WHERE ID=?"), {student}));
        PromptScript script;
        const bool saved = RunCard(kKindStudents, student, false, [&](frmSD1& card) {
            Activate(card);
            EnterDate(card, "DT1(7)", QString::fromUtf8(c.typed), c.paste);
            EXPECT_EQ(FocusedControl(card),
                      c.stored ? QStringLiteral("Text1(8)") : QStringLiteral("DT1(7)"));
            SaveByKeys(card);
        });
        const QString born =
            ReadBack(QStringLiteral("SELECT D_R FROM SPSTUD WHERE ID=?"), {student});
        // Saving succeeds exactly for the rows with a stored value; each refused row shows two
        // messages, one on Enter and one at the save.
        EXPECT_EQ(saved, c.stored != nullptr);
        EXPECT_EQ(born, c.stored ? QString::fromLatin1(c.stored) : QStringLiteral("2001-01-01"));
        EXPECT_EQ(MessageTexts(script).size(), c.stored ? 0 : 2);
    }
}

TEST_F(CardTest, AnUnsetDateStaysUnset) {
    // The new student takes its group from the lowest IDG in SPGRUP and is given no D_R, so the
    // birth date starts unset.
    ASSERT_TRUE(gDatabase->execute(QStringLiteral(
        "INSERT INTO SPSTUD (FAM, IM, IDG, POL) SELECT 'Пустов', 'П', IDG, -1 FROM SPGRUP "
        "ORDER BY IDG LIMIT 1")));
    const qint64 id = gDatabase->lastInsertId();
    PromptScript script;
    // Another field changed: the birth date is still unset afterwards.
    EXPECT_TRUE(RunCard(kKindStudents, id, false, [](frmSD1& card) {
        // An unset date opens as an empty box, not as a default date.
        EXPECT_EQ(Child<DateBox>(card, "DT1(7)")->text(), QString());
        TypeInto(card, "Text1(3)", "Петрович");
        SaveByKeys(card);
    }));
    // coalesce turns NULL into the text null, so the read tells an unset date from an empty
    // string; joining with OTCH checks that the other edit was saved in the same read.
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT OTCH||'|'||coalesce(D_R,'null') FROM SPSTUD "
                                      "WHERE ID=?"),
                       {id}),
              QStringLiteral("Петрович|null"));
    // A date typed, then emptied again, is stored as unset.
    EXPECT_TRUE(RunCard(kKindStudents, id, false, [](frmSD1& card) {
        EnterDate(card, "DT1(7)", QStringLiteral("01.09.2005"), false);
        SaveByKeys(card);
    }));
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT D_R FROM SPSTUD WHERE ID=?"), {id}),
              QStringLiteral("2005-09-01"));
    EXPECT_TRUE(RunCard(kKindStudents, id, false, [](frmSD1& card) {
        // Entering empty text clears the box, and the save must then write NULL rather than an
        // empty string or the earlier date.
        EnterDate(card, "DT1(7)", QString(), false);
        SaveByKeys(card);
    }));
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT coalesce(D_R,'null') FROM SPSTUD WHERE ID=?"), {id}),
              QStringLiteral("null"));
    // None of the three runs may show a message.
    EXPECT_EQ(MessageTexts(script), QStringList());
}

TEST_F(CardTest, TheCalendarSetsTheDate) {
    const qint64 student = firstKey(QStringLiteral("SELECT ID FROM SPSTUD ORDER BY ID"));
    PromptScript script;
    RunCard(kKindStudents, student, false, [](frmSD1& card) {
        auto* box = Child<DateBox>(card, "DT1(7)");
        // The date is set directly so the popup has a known day to open on.
        box->setDate(QDate(2005, 3, 14));
        box->setFocus(Qt::OtherFocusReason);
        // Alt+Down opens the calendar, which the test then finds by its object name.
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        auto* calendar = box->findChild<QCalendarWidget*>(QStringLiteral("calendarPopup"));
        ASSERT_TRUE(calendar);
        EXPECT_TRUE(calendar->isVisible());
        EXPECT_EQ(calendar->selectedDate(), QDate(2005, 3, 14));
        // Emitting activated stands for picking a day; the popup must close, the box show the day
        // as dd.MM.yyyy and the title gain " *" as an unsaved change.
        emit calendar->activated(QDate(2005, 3, 20));
        EXPECT_FALSE(calendar->isVisible());
        EXPECT_EQ(box->text(), QStringLiteral("20.03.2005"));
        EXPECT_TRUE(card.windowTitle().endsWith(QStringLiteral(" *")));
        // reject closes without saving, so the student's stored date is left as it was.
        card.reject();
    });
}

// ---- who may change which user ----

namespace {

// Stores the hash of the password rather than the text and returns the new row's id; the insert's
// result is not checked.
qint64 AddUser(const char* name, int role, const char* password) {
    gDatabase->execute(QStringLiteral("INSERT INTO USERS (NAIM, ROLE, PSSW) VALUES (?, ?, ?)"),
                       {QString::fromUtf8(name), role, HashPassword(QString::fromUtf8(password))});
    return gDatabase->lastInsertId();
}

// Reads the raw stored hash, so comparing it before and after shows whether any save wrote the
// password.
QString StoredHash(qint64 id) {
    return ReadBack(QStringLiteral("SELECT PSSW FROM USERS WHERE IDU=?"), {id});
}

}  // namespace

TEST_F(CardTest, OnlyAnAdministratorChangesOtherUsers) {
    const qint64 admin = AddUser("Админ", kRoleAdministrator, "a1");
    const qint64 plain = AddUser("Кассир", kRoleUser, "p1");
    const qint64 dispatcher = AddUser("Диспетчер1", kRoleDispatcher, "d1");
    const QString adminHash = StoredHash(admin);
    const QString refused = QStringLiteral(
        "Добавлять пользователей и изменять других пользователей может только Администратор.");

    // Every step in the next two blocks runs as the dispatcher.
    ASSERT_TRUE(Session::SignIn(QStringLiteral("Диспетчер1"), QStringLiteral("d1")));
    {
        PromptScript script;
        // Another user's card is a view: nothing can be typed, OK writes nothing.
        EXPECT_FALSE(RunCard(kKindUsers, admin, false, [](frmSD1& card) {
            for (const char* name : {"Text1(0)", "Cm1(1)", "Text1(2)", "Text1(3)"})
                EXPECT_FALSE(Child<QWidget>(card, QString::fromLatin1(name))->isEnabled()) << name;
            // With Cancel focused, Ctrl+Enter closes the card without saving, which is why RunCard
            // returns false.
            Child<QPushButton>(card, "Cancel")->setFocus();
            SaveByKeys(card);
            EXPECT_FALSE(card.isVisible());
        }));
        // Even when the fields are changed behind the disabled controls, the save refuses.
        EXPECT_FALSE(RunCard(kKindUsers, admin, false, [](frmSD1& card) {
            // setText bypasses the disabled controls, and MarkCardModified makes the card treat
            // itself as edited, so Ok_Click really tries to save and must be refused by the save
            // itself.
            Child<QLineEdit>(card, "Text1(2)")->setText(QStringLiteral("взлом"));
            Child<QLineEdit>(card, "Text1(3)")->setText(QStringLiteral("взлом"));
            card.MarkCardModified();
            card.Ok_Click();
        }));
        EXPECT_EQ(StoredHash(admin), adminHash);
        // No new user either.
        const QString before = ReadBack(QStringLiteral("SELECT Count(*) FROM USERS"));
        // Key 0 opens a card for a new user.
        EXPECT_FALSE(RunCard(kKindUsers, 0, false, [](frmSD1& card) {
            Child<QLineEdit>(card, "Text1(0)")->setText(QStringLiteral("Новый"));
            card.Ok_Click();
        }));
        EXPECT_EQ(ReadBack(QStringLiteral("SELECT Count(*) FROM USERS")), before);
        // Two refusals: the forced save and the new user; the first, view-only run shows none.
        EXPECT_EQ(MessageTexts(script), QStringList({refused, refused}));
    }
    {
        PromptScript script;
        // His own password he changes; his role he cannot raise.
        EXPECT_TRUE(RunCard(kKindUsers, dispatcher, false, [](frmSD1& card) {
            EXPECT_FALSE(Child<QWidget>(card, "Cm1(1)")->isEnabled());
            TypeInto(card, "Text1(2)", "new");
            TypeInto(card, "Text1(3)", "new");
            SaveByKeys(card);
        }));
        // VerifyPassword checks the typed text against the stored hash, since the hash itself
        // cannot be compared to "new".
        EXPECT_TRUE(VerifyPassword(QStringLiteral("new"), StoredHash(dispatcher)));
        EXPECT_FALSE(RunCard(kKindUsers, dispatcher, false, [](frmSD1& card) {
            // ChooseIn sets the disabled role list anyway, as the save must still refuse.
            ChooseIn(card, "Cm1(1)", 0);  // as if the list were reached: Администратор
            card.MarkCardModified();
            card.Ok_Click();
        }));
        // The refused save leaves the stored role as it was.
        EXPECT_EQ(ReadBack(QStringLiteral("SELECT ROLE FROM USERS WHERE IDU=?"), {dispatcher}),
                  QStringLiteral("1"));
        EXPECT_EQ(MessageTexts(script),
                  QStringList({QStringLiteral("Пользователь не может повысить свою роль.")}));
    }
    // Signing out before signing in as the administrator keeps the two sessions apart.
    Session::SignOut();

    // The administrator changes another user's password and role.
    ASSERT_TRUE(Session::SignIn(QStringLiteral("Админ"), QStringLiteral("a1")));
    {
        PromptScript script;
        EXPECT_TRUE(RunCard(kKindUsers, plain, false, [](frmSD1& card) {
            // For the administrator the role list is enabled on another user's card.
            EXPECT_TRUE(Child<QWidget>(card, "Cm1(1)")->isEnabled());
            ChooseIn(card, "Cm1(1)", 1);
            TypeInto(card, "Text1(2)", "p2");
            TypeInto(card, "Text1(3)", "p2");
            SaveByKeys(card);
        }));
        EXPECT_TRUE(VerifyPassword(QStringLiteral("p2"), StoredHash(plain)));
        EXPECT_EQ(ReadBack(QStringLiteral("SELECT ROLE FROM USERS WHERE IDU=?"), {plain}),
                  QStringLiteral("1"));
        EXPECT_EQ(MessageTexts(script), QStringList());
    }
    // Signing out leaves no session behind for later tests.
    Session::SignOut();
}
