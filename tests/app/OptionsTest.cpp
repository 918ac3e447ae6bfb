/*
 * Tests the options dialog (frmOption) against a sample database. Each test loads the RASP
 * settings record and the "Settings" section of the settings file into the dialog, works its
 * controls directly or through PromptScript callbacks, presses OK or Cancel, and then checks the
 * record, the stored settings and the global option variables. The fixture opens a fresh sample
 * database for each test and lowers the site password's iteration count so encryption is quick.
 * PromptScript lists every dialog and message shown, in order, so a count of 2 means the dialog
 * plus one message. A final fault sweep fails each statement of the save in turn and checks that
 * everything or nothing is stored.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <memory>

#include "app/frmMain.h"
#include "app/frmOption.h"
#include "db/Options.h"
#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/SitePassword.h"
#include "platform/TextFit.h"
#include "services/SiteLogin.h"
#include "support/DateKeys.h"
#include "support/DbFixture.h"
#include "support/FaultSweep.h"
#include "support/MemorySecretStore.h"
#include "support/PasteWays.h"
#include "support/TestSupport.h"

namespace {

// Section under which every setting these tests read or write is kept; setting() reads from it.
const QString kSettings = QStringLiteral("Settings");

QString setting(const char* key) {
    return GetSetting(kSettings, QString::fromUtf8(key), QStringLiteral("<none>"));
}

// Writes fields of the settings record through the layer, as the program does.
void setRasp(const QList<std::pair<const char*, QVariant>>& values) {
    // Edits the table's current record through the database layer. Each ASSERT here returns from
    // this helper only, so a failed write is reported but the calling test goes on.
    std::unique_ptr<Recordset> rs = gDatabase->openTable(QStringLiteral("RASP"));
    ASSERT_TRUE(rs && !rs->eof());
    ASSERT_TRUE(rs->edit());
    // The field name is streamed into the failure so a rejected field can be identified.
    for (const auto& [field, value] : values)
        ASSERT_TRUE(rs->setValue(QString::fromLatin1(field), value)) << field;
    ASSERT_TRUE(rs->update());
}

// Reads one field with plain SQL, bypassing the dialog, so the checks see what was really stored;
// ordering by rowid makes repeated reads pick the same row.
QVariant rasp(const char* field) {
    return gDatabase->scalar(QStringLiteral("SELECT ") + QString::fromLatin1(field) +
                             QStringLiteral(" FROM RASP ORDER BY rowid"));
}

// Finds a descendant widget by object name. A missing name fails the expectation, naming the
// widget, and the helper returns null.
template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Typed shortcuts over child(). Names such as "Ch1(2)" or "txtRuk1(0)" are the dialog's own object
// names, used as they stand.
QLineEdit* edit(QWidget* w, const char* name) { return child<QLineEdit>(w, name); }
QCheckBox* check(QWidget* w, const char* name) { return child<QCheckBox>(w, name); }
QDateEdit* date(QWidget* w, const char* name) { return child<QDateEdit>(w, name); }
// click() emits the button's signal at once, so the button's handler, and any message it raises,
// has run when press returns.
void press(QWidget* w, const char* name) { child<QPushButton>(w, name)->click(); }

// Fixture for the dialog tests; script_ is created with it, so every test starts with an empty
// record of prompts.
class OptionsTest : public testing::Test {
protected:
    void SetUp() override {
        // With 1000 iterations each encryption stays quick; SitePasswordIsEncryptedAndComesBack
        // sees this count inside the stored text as "v1$1000$".
        SetSitePasswordIterations(1000);
        // A fresh sample database, plus fixed values for these globals, since globals outlive a
        // test and the dialog both reads and writes them.
        OpenSampleDatabase();
        gHoursPerLesson = 2;
        gAskWorkDate = false;
    }
    void TearDown() override {
        // Restores the program's own iteration count so nothing after this fixture uses the
        // reduced one.
        SetSitePasswordIterations(kDefaultSitePasswordIterations);
        CloseTestDatabase();
        // Runs the events still queued once the database is closed, so none of them reaches the
        // next test.
        ProcessEvents();
    }
    // Records each dialog and message box shown while it lives, answers them from answer() and
    // acts on dialogs through drive() callbacks.
    PromptScript script_;
};

// ---- the site password ----

TEST_F(OptionsTest, SitePasswordIsEncryptedAndComesBack) {
    // Mixed Cyrillic and Latin text checks that non-ASCII characters survive the round trip.
    const QString plain = QStringLiteral("Пароль-1 secret");
    const QString first = EncryptSitePassword(plain);
    const QString second = EncryptSitePassword(plain);
    // The stored text starts with a version tag and the iteration count, then the encrypted value,
    // so the plain text never appears in it.
    EXPECT_TRUE(first.startsWith(QStringLiteral("v1$1000$"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("secret")));
    EXPECT_NE(first, second);  // a fresh salt and nonce each time
    EXPECT_EQ(DecryptSitePassword(first), plain);
    EXPECT_EQ(DecryptSitePassword(second), plain);

    // Empty maps to empty in both directions, so an unset password stays unset instead of becoming
    // an encrypted empty text.
    EXPECT_EQ(EncryptSitePassword(QString()), QString());
    EXPECT_EQ(DecryptSitePassword(QString()), QString());

    // A changed value or another pass phrase gives the empty text.
    QString damaged = first;
    // Changes one character near the end, turning 'A' into 'B' and any other character into 'A',
    // so the text always differs. Decryption then yields the empty text rather than an error.
    damaged[damaged.size() - 3] =
        damaged[damaged.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_EQ(DecryptSitePassword(damaged), QString());
    // Text that was never encrypted also yields the empty text.
    EXPECT_EQ(DecryptSitePassword(QStringLiteral("not encrypted")), QString());
    // This phrase is the one in use while no phrase is stored in the settings.
    EXPECT_EQ(SitePasswordPhrase(), QStringLiteral("qhep7bn8eqgb3kata4fjkx"));
    // Storing another phrase makes every value encrypted under the old phrase unreadable.
    SaveSetting(kSettings, QStringLiteral("SitePasswordPhrase"), QStringLiteral("другая фраза"));
    EXPECT_EQ(DecryptSitePassword(first), QString());
    // Under the new phrase its own values work.
    EXPECT_EQ(DecryptSitePassword(EncryptSitePassword(plain)), plain);
}

// Not a fixture test: no database is opened, only the text parsing and the settings lookup are
// checked.
TEST(SiteTimeout, WholeSecondsFromOneToAnHour) {
    // Whole numbers from 1 to 3600 are taken, and surrounding spaces are allowed (" 20 " gives
    // 20). Zero, negatives, 3601, decimals, letters, trailing letters and the empty text all give
    // the default of 150.
    const QList<std::pair<const char*, int>> cases = {
        {"150", 150}, {"15", 15},  {" 20 ", 20}, {"1", 1},      {"3600", 3600}, {"3601", 150},
        {"0", 150},   {"-5", 150}, {"abc", 150}, {"15.5", 150}, {"", 150},      {"12abc", 150}};
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(SiteTimeoutFromText(QString::fromUtf8(text)), seconds) << text;
    // With no key stored, the default of 150 applies.
    EXPECT_EQ(SiteTimeoutSeconds(), 150);  // no setting yet
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("МПТаймаутСайт"), QStringLiteral("40"));
    EXPECT_EQ(SiteTimeoutSeconds(), 40);
}

// ---- load, OK, Cancel ----

TEST_F(OptionsTest, EveryControlRoundTripsThroughTheRecordAndTheSettings) {
    // Sets every field the dialog shows so that both the load and the save of each control can be
    // seen.
    setRasp({{"DATR", QDate(2024, 3, 15)},
             {"LockOR", true},
             {"DATN", QDate(2023, 9, 1)},
             {"DATK", QDate(2024, 6, 30)},
             {"Uroki", true},
             {"AvtSave", false},
             {"MNJ", 1},
             {"NAIM", "Колледж связи"},
             {"ADR", "ул. Ленина, 1"},
             {"DIR_D", "Директор"},
             {"DIR_FIO", "И.И. Иванов"},
             {"DIR_P", true},
             {"OTV_D", "Завуч"},
             {"OTV_FIO", "П.П. Петров"},
             {"OTV_P", false}});
    // The password is stored encrypted; the dialog shows it decrypted (the "pass" box below).
    SaveSetting(kSettings, QStringLiteral("Логин"), QStringLiteral("college"));
    SaveSetting(kSettings, QStringLiteral("Пароль"), EncryptSitePassword(QStringLiteral("s3cret")));
    SaveSetting(kSettings, QStringLiteral("МПТаймаутСайт"), QStringLiteral("30"));

    auto d = std::make_unique<frmOption>();
    // Load: the controls and the option variables.
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Параметры"));
    // Field to control and variable: DATR → DT0/gWorkDate, LockOR → Ch1(2)/gAskWorkDate, DATN and
    // DATK → DT1(0) and DT1(1), Uroki → Ch1(0)/gUseSchedule, AvtSave → Ch1(1)/gAutoSave, MNJ →
    // Text12/gHoursPerLesson.
    EXPECT_EQ(date(d.get(), "DT0")->date(), QDate(2024, 3, 15));
    EXPECT_TRUE(check(d.get(), "Ch1(2)")->isChecked());
    EXPECT_EQ(date(d.get(), "DT1(0)")->date(), QDate(2023, 9, 1));
    EXPECT_EQ(date(d.get(), "DT1(1)")->date(), QDate(2024, 6, 30));
    EXPECT_TRUE(check(d.get(), "Ch1(0)")->isChecked());
    EXPECT_FALSE(check(d.get(), "Ch1(1)")->isChecked());
    EXPECT_EQ(edit(d.get(), "Text12")->text(), QStringLiteral("1"));
    EXPECT_EQ(edit(d.get(), "txtNaim")->text(), QStringLiteral("Колледж связи"));
    EXPECT_EQ(edit(d.get(), "txtAdres")->text(), QStringLiteral("ул. Ленина, 1"));
    EXPECT_EQ(edit(d.get(), "txtRuk1(0)")->text(), QStringLiteral("Директор"));
    EXPECT_EQ(edit(d.get(), "txtRuk1(1)")->text(), QStringLiteral("И.И. Иванов"));
    EXPECT_TRUE(check(d.get(), "RukCH(0)")->isChecked());
    EXPECT_EQ(edit(d.get(), "txtDol1(2)")->text(), QStringLiteral("Завуч"));
    EXPECT_EQ(edit(d.get(), "txtDol1(3)")->text(), QStringLiteral("П.П. Петров"));
    EXPECT_FALSE(check(d.get(), "dolCH(1)")->isChecked());
    EXPECT_EQ(edit(d.get(), "login")->text(), QStringLiteral("college"));
    EXPECT_EQ(edit(d.get(), "pass")->text(), QStringLiteral("s3cret"));
    // The password box hides what is typed even though the box holds the decrypted text.
    EXPECT_EQ(edit(d.get(), "pass")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit(d.get(), "timeout")->text(), QStringLiteral("30"));
    // This box comes from the configured update address, not from RASP.
    EXPECT_EQ(edit(d.get(), "puttserv")->text(), UpdateServiceAddress());
    EXPECT_TRUE(UpdateServiceAddress().endsWith(QStringLiteral("/webservices/update/")));
    EXPECT_EQ(gWorkDate, QDate(2024, 3, 15));
    EXPECT_TRUE(gAskWorkDate);
    EXPECT_TRUE(gUseSchedule);
    EXPECT_FALSE(gAutoSave);
    EXPECT_EQ(gHoursPerLesson, 1);
    EXPECT_EQ(CurrentOptions().instName, QStringLiteral("Колледж связи"));
    EXPECT_EQ(CurrentOptions().instAddress, QStringLiteral("ул. Ленина, 1"));
    EXPECT_EQ(CurrentOptions().headPosition, QStringLiteral("Директор"));
    EXPECT_EQ(CurrentOptions().headName, QStringLiteral("И.И. Иванов"));
    EXPECT_TRUE(CurrentOptions().headSign);
    EXPECT_EQ(CurrentOptions().respPosition, QStringLiteral("Завуч"));
    EXPECT_EQ(CurrentOptions().respName, QStringLiteral("П.П. Петров"));
    EXPECT_FALSE(CurrentOptions().respSign);

    // Every control changed, then OK.
    date(d.get(), "DT0")->setDate(QDate(2025, 2, 10));
    check(d.get(), "Ch1(2)")->setChecked(false);
    date(d.get(), "DT1(0)")->setDate(QDate(2024, 9, 2));
    date(d.get(), "DT1(1)")->setDate(QDate(2025, 6, 28));
    check(d.get(), "Ch1(0)")->setChecked(false);
    check(d.get(), "Ch1(1)")->setChecked(true);
    // The spinner's up arrow raises Text12 from 1 to 2, the highest value the dialog takes (see
    // HoursPerLessonTakesOnlyOneOrTwo).
    QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("UpDown9Up")), Qt::LeftButton);
    EXPECT_EQ(edit(d.get(), "Text12")->text(), QStringLiteral("2"));
    edit(d.get(), "txtNaim")->setText(QStringLiteral("Техникум"));
    // An emptied box is stored as "нет" (ADR, OTV_FIO below), while the matching CurrentOptions
    // field keeps the empty text.
    edit(d.get(), "txtAdres")->setText(QString());
    edit(d.get(), "txtRuk1(0)")->setText(QStringLiteral("Ректор"));
    edit(d.get(), "txtRuk1(1)")->setText(QStringLiteral("С.С. Сидоров"));
    check(d.get(), "RukCH(0)")->setChecked(false);
    edit(d.get(), "txtDol1(2)")->setText(QStringLiteral("Методист"));
    edit(d.get(), "txtDol1(3)")->setText(QString());
    check(d.get(), "dolCH(1)")->setChecked(true);
    edit(d.get(), "login")->setText(QStringLiteral("tech"));
    edit(d.get(), "pass")->setText(QStringLiteral("новый пароль"));
    // Not a number: the text is stored as typed, although SiteTimeoutFromText would read it as
    // 150.
    edit(d.get(), "timeout")->setText(QStringLiteral("abc"));
    // cmdOK_Click returns true once the save has succeeded and the dialog has been accepted.
    EXPECT_TRUE(d->cmdOK_Click());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // Without a secret store the only message is the notice about the password.
    EXPECT_EQ(script_.texts(), QStringList{ObscuredPasswordNoticeText()});

    EXPECT_EQ(rasp("DATR").toDate(), QDate(2025, 2, 10));
    EXPECT_EQ(rasp("LockOR").toBool(), false);
    EXPECT_EQ(rasp("DATN").toDate(), QDate(2024, 9, 2));
    EXPECT_EQ(rasp("DATK").toDate(), QDate(2025, 6, 28));
    EXPECT_EQ(rasp("Uroki").toBool(), false);
    EXPECT_EQ(rasp("AvtSave").toBool(), true);
    EXPECT_EQ(rasp("MNJ").toInt(), 2);
    EXPECT_EQ(rasp("NAIM").toString(), QStringLiteral("Техникум"));
    EXPECT_EQ(rasp("ADR").toString(), QStringLiteral("нет"));
    EXPECT_EQ(rasp("DIR_D").toString(), QStringLiteral("Ректор"));
    EXPECT_EQ(rasp("DIR_FIO").toString(), QStringLiteral("С.С. Сидоров"));
    EXPECT_EQ(rasp("DIR_P").toBool(), false);
    EXPECT_EQ(rasp("OTV_D").toString(), QStringLiteral("Методист"));
    EXPECT_EQ(rasp("OTV_FIO").toString(), QStringLiteral("нет"));
    EXPECT_EQ(rasp("OTV_P").toBool(), true);
    EXPECT_EQ(setting("Логин"), QStringLiteral("tech"));
    // The settings file holds the encrypted form, never the typed password.
    EXPECT_NE(setting("Пароль"), QStringLiteral("новый пароль"));
    EXPECT_EQ(DecryptSitePassword(setting("Пароль")), QStringLiteral("новый пароль"));
    EXPECT_EQ(setting("МПТаймаутСайт"), QStringLiteral("abc"));  // stored as typed

    // OK also updates the globals; gPeriodStart and gPeriodEnd come from the two DT1 boxes.
    EXPECT_EQ(gWorkDate, QDate(2025, 2, 10));
    EXPECT_FALSE(gAskWorkDate);
    EXPECT_FALSE(gUseSchedule);
    EXPECT_TRUE(gAutoSave);
    EXPECT_EQ(gHoursPerLesson, 2);
    EXPECT_EQ(gPeriodStart, QDate(2024, 9, 2));
    EXPECT_EQ(gPeriodEnd, QDate(2025, 6, 28));
    EXPECT_EQ(CurrentOptions().instName, QStringLiteral("Техникум"));
    EXPECT_EQ(CurrentOptions().instAddress, QString());  // the variable keeps the empty text
    EXPECT_EQ(CurrentOptions().headPosition, QStringLiteral("Ректор"));
    EXPECT_FALSE(CurrentOptions().headSign);
    EXPECT_EQ(CurrentOptions().respName, QString());
    EXPECT_TRUE(CurrentOptions().respSign);

    // The next load shows what was stored, "нет" included.
    d = std::make_unique<frmOption>();
    EXPECT_EQ(date(d.get(), "DT0")->date(), QDate(2025, 2, 10));
    EXPECT_EQ(edit(d.get(), "txtAdres")->text(), QStringLiteral("нет"));
    EXPECT_EQ(edit(d.get(), "txtNaim")->text(), QStringLiteral("Техникум"));
    // The password is decrypted again for display on each load.
    EXPECT_EQ(edit(d.get(), "pass")->text(), QStringLiteral("новый пароль"));
    EXPECT_EQ(edit(d.get(), "timeout")->text(), QStringLiteral("abc"));
    EXPECT_TRUE(check(d.get(), "Ch1(1)")->isChecked());
}

// Every control is changed and then Cancel is pressed: the record, the settings and the globals
// all keep what was loaded.
TEST_F(OptionsTest, CancelChangesNothing) {
    setRasp({{"NAIM", "Колледж"}, {"DATR", QDate(2024, 1, 20)}, {"MNJ", 2}, {"Uroki", false}});
    SaveSetting(kSettings, QStringLiteral("Логин"), QStringLiteral("before"));
    frmOption d;
    edit(&d, "txtNaim")->setText(QStringLiteral("Другое"));
    date(&d, "DT0")->setDate(QDate(2030, 5, 5));
    edit(&d, "Text12")->setText(QStringLiteral("1"));
    check(&d, "Ch1(0)")->setChecked(true);
    edit(&d, "login")->setText(QStringLiteral("after"));
    edit(&d, "pass")->setText(QStringLiteral("x"));
    press(&d, "cmdCancel");
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(rasp("NAIM").toString(), QStringLiteral("Колледж"));
    EXPECT_EQ(rasp("DATR").toDate(), QDate(2024, 1, 20));
    EXPECT_EQ(rasp("MNJ").toInt(), 2);
    EXPECT_FALSE(rasp("Uroki").toBool());
    EXPECT_EQ(setting("Логин"), QStringLiteral("before"));
    // No password was ever saved, so the key is still absent.
    EXPECT_EQ(setting("Пароль"), QStringLiteral("<none>"));
    EXPECT_EQ(CurrentOptions().instName, QStringLiteral("Колледж"));
    // gWorkDate equals the stored date because loading the dialog set it, and Cancel did not
    // change it.
    EXPECT_EQ(gWorkDate, QDate(2024, 1, 20));
    EXPECT_EQ(gHoursPerLesson, 2);
    EXPECT_FALSE(gUseSchedule);
}

// Long details show from their start, in boxes as wide as their texts within the
// screen.
TEST_F(OptionsTest, LongDetailsShowFromTheirStart) {
    // Longer than the boxes are wide by default, so the test can see where the text starts and how
    // wide the box gets.
    const QString position = QStringLiteral("Заместитель директора по учебной работе колледжа");
    // The street is repeated until the address has at least 250 characters, then cut to exactly
    // 250.
    QString address = QStringLiteral("620000, Свердловская область, город Екатеринбург, ");
    while (address.size() < 250) address += QStringLiteral("улица Мира, дом 1, ");
    address = address.left(250);
    setRasp({{"OTV_D", position}, {"DIR_D", position}, {"ADR", address}});
    frmOption d;
    // Index 1 is the institution page (see TabsShowTheirPages), so its boxes become visible once
    // the dialog is shown.
    d.findChild<QTabBar*>(QStringLiteral("tbsOptions"))->setCurrentIndex(1);
    d.show();
    ProcessEvents();
    // Width the dialog's screen has room for; the whole frame must fit within it.
    const int screen = ScreenRoomWidth(&d);
    EXPECT_LE(d.frameGeometry().width(), screen);
    for (const char* name : {"txtDol1(2)", "txtRuk1(0)", "txtAdres"}) {
        SCOPED_TRACE(name);
        QLineEdit* box = edit(&d, name);
        ASSERT_TRUE(box->isVisible());
        // Cursor position 0 keeps the start of a long text in view rather than its end.
        EXPECT_EQ(box->cursorPosition(), 0);
        EXPECT_EQ(box->text(), QString::fromUtf8(name) == "txtAdres" ? address : position);
    }
    for (const char* name : {"txtDol1(2)", "txtRuk1(0)"}) {
        QLineEdit* box = edit(&d, name);
        // Each box is at least as wide as the position needs, capped at a quarter of the screen:
        // on a screen with room for 1920 pixels, at least the smaller of the needed width and 480.
        EXPECT_GE(box->width(), std::min(LineEditWidthFor(box, position), screen / 4)) << name;
    }
}

// Each stored value, 1 and 2, is crossed with each typed text. Only "1" or "2" replaces the stored
// value; "3", "0", "x" and the empty text keep it.
TEST_F(OptionsTest, HoursPerLessonTakesOnlyOneOrTwo) {
    for (const int stored : {1, 2}) {
        for (const char* typed : {"1", "2", "3", "0", "x", ""}) {
            // Reset on each pass, since each OK writes MNJ.
            setRasp({{"MNJ", stored}});
            // Set before loading so that the pass with a stored 1 shows the load itself sets the
            // variable.
            gHoursPerLesson = 2;
            frmOption d;
            EXPECT_EQ(gHoursPerLesson, stored) << "loaded";
            EXPECT_EQ(edit(&d, "Text12")->text(), QString::number(stored));
            edit(&d, "Text12")->setText(QString::fromLatin1(typed));
            ASSERT_TRUE(d.cmdOK_Click());
            const QString t = QString::fromLatin1(typed);
            const int expected =
                (t == QLatin1String("1") || t == QLatin1String("2")) ? t.toInt() : stored;
            EXPECT_EQ(rasp("MNJ").toInt(), expected) << stored << " " << typed;
            EXPECT_EQ(gHoursPerLesson, expected) << stored << " " << typed;
        }
    }
    // None of the refused values raised a message.
    EXPECT_TRUE(script_.records().isEmpty());  // no message for a value not taken
}

// A stored 5 cannot be shown: the load falls back to 2 in both the box and the variable,
// overriding the 7 set beforehand.
TEST_F(OptionsTest, UnusableStoredHoursFallBackToTwo) {
    setRasp({{"MNJ", 5}});
    gHoursPerLesson = 7;
    frmOption d;
    EXPECT_EQ(gHoursPerLesson, 2);
    EXPECT_EQ(edit(&d, "Text12")->text(), QStringLiteral("2"));
}

// OK with nothing touched gives back what the dialog cannot show, as it is stored: a name
// longer than its field (an older file's, another tool's) shown whole, dates it cannot
// read, hours other than 1 and 2, an empty and a null detail; without a word. A box the
// user empties is still stored as "нет", and a long name he shortens is stored so.
TEST_F(OptionsTest, OkGivesBackWhatTheDialogCannotShow) {
    // Built to exactly 122 characters: padded with '!' if short, cut if long.
    QString name = QStringLiteral(
        "Государственное бюджетное профессиональное образовательное учреждение «Северореченский "
        "колледж имени основателя технического образования»");
    while (name.size() < 122) name += QLatin1Char('!');
    name.truncate(122);
    // Raw SQL stores values the dialog could never write: an unreadable DATK, DATR as a number in
    // text, 45 hours, a NULL OTV_D and an empty OTV_FIO.
    ASSERT_TRUE(gDatabase->execute(
        QStringLiteral("UPDATE RASP SET NAIM = ?, DATK = 'garbage', DATR = '38873.0', "
                       "MNJ = 45, OTV_D = NULL, OTV_FIO = ''"),
        {name}));
    // quote() renders each value with its SQL type, so NULL, '' and 45 versus '45' are told apart
    // in the comparison.
    const auto stored = [] {
        return gDatabase
            ->scalar(QStringLiteral("SELECT quote(NAIM) || '|' || quote(DATK) || '|' || "
                                    "quote(DATR) || '|' || quote(MNJ) || '|' || quote(OTV_D) "
                                    "|| '|' || quote(OTV_FIO) || '|' || quote(DIR_D) FROM RASP"))
            .toString();
    };
    const QString before = stored();
    {
        frmOption d;
        EXPECT_EQ(edit(&d, "txtNaim")->text(), name);
        // 45 hours is shown as 2, yet an untouched OK leaves 45 stored.
        EXPECT_EQ(edit(&d, "Text12")->text(), QStringLiteral("2"));
        press(&d, "cmdOK");
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // The whole quoted row is unchanged, including the field types.
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(script_.records().isEmpty());

    // Second round: the user edits two boxes and leaves everything else as loaded.
    frmOption d;
    d.findChild<QTabBar*>(QStringLiteral("tbsOptions"))->setCurrentIndex(1);
    d.show();
    // The window must be exposed before key clicks reach the focused box.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QLineEdit* box = edit(&d, "txtNaim");
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Exclam);  // no room beyond what was loaded
    EXPECT_EQ(box->text(), name);
    // Removes the last '!', leaving a 121-character name, which is what gets stored.
    QTest::keyClick(box, Qt::Key_Backspace);
    QLineEdit* position = edit(&d, "txtRuk1(0)");
    position->setFocus(Qt::OtherFocusReason);
    // Selecting all and deleting empties the director's position box (DIR_D), which is then stored
    // as "нет".
    position->selectAll();
    QTest::keyClick(position, Qt::Key_Delete);
    press(&d, "cmdOK");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Only field 0 (NAIM) and field 6 (DIR_D) change. The unreadable date, the 45 hours, the NULL
    // and the empty text all stay as they were.
    QStringList expected = before.split(QLatin1Char('|'));
    // Quoting through the database gives exactly the rendering that stored() produced.
    expected[0] =
        gDatabase->scalar(QStringLiteral("SELECT quote(?)"), {name.chopped(1)}).toString();
    expected[6] = QStringLiteral("'нет'");
    EXPECT_EQ(stored(), expected.join(QLatin1Char('|')));
    EXPECT_TRUE(script_.records().isEmpty());
}

// A working date of 1 January 2000 is treated as unset: the dialog opens on today, sets gWorkDate
// to it, and OK stores today.
TEST_F(OptionsTest, UnsetWorkingDateOpensAsTodayAndIsStoredSo) {
    setRasp({{"DATR", QDate(2000, 1, 1)}});
    frmOption d;
    EXPECT_EQ(date(&d, "DT0")->date(), QDate::currentDate());
    EXPECT_EQ(gWorkDate, QDate::currentDate());
    ASSERT_TRUE(d.cmdOK_Click());
    EXPECT_EQ(rasp("DATR").toDate(), QDate::currentDate());
}

// The date edit takes typed digits: section 0 is expected to be the day, so typing 15 over 1
// September gives 15 September.
TEST_F(OptionsTest, TypedDigitsChangeThePeriod) {
    frmOption d;
    d.show();
    // The window must be exposed for the typed keys to reach the date edit.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    date(&d, "DT1(0)")->setDate(QDate(2024, 9, 1));
    TypeIntoDateSection(date(&d, "DT1(0)"), 0, QStringLiteral("15"));
    ASSERT_TRUE(d.cmdOK_Click());
    EXPECT_EQ(rasp("DATN").toDate(), QDate(2024, 9, 15));
}

// No order is enforced between the period's dates: a start after the end is stored unchanged.
TEST_F(OptionsTest, PeriodEndingBeforeItsStartIsStoredAsIs) {
    frmOption d;
    date(&d, "DT1(0)")->setDate(QDate(2025, 6, 1));
    date(&d, "DT1(1)")->setDate(QDate(2024, 9, 1));
    ASSERT_TRUE(d.cmdOK_Click());
    EXPECT_EQ(rasp("DATN").toDate(), QDate(2025, 6, 1));
    EXPECT_EQ(rasp("DATK").toDate(), QDate(2024, 9, 1));
}

// Clearing the box stores the empty text, not an encrypted empty value, and the next load shows an
// empty box.
TEST_F(OptionsTest, EmptyPasswordStaysEmpty) {
    SaveSetting(kSettings, QStringLiteral("Пароль"), EncryptSitePassword(QStringLiteral("old")));
    frmOption d;
    edit(&d, "pass")->clear();
    ASSERT_TRUE(d.cmdOK_Click());
    EXPECT_EQ(setting("Пароль"), QString());
    frmOption again;
    EXPECT_EQ(edit(&again, "pass")->text(), QString());
    // No timeout key was ever stored, so the box shows 150.
    EXPECT_EQ(edit(&again, "timeout")->text(), QStringLiteral("150"));  // no key: the default
}

TEST_F(OptionsTest, WithoutASecretStoreTheDialogSaysOnceThatThePasswordIsOnlyObscured) {
    // The exact text the notice must have.
    const QString notice = QStringLiteral(
        "Хранилище паролей рабочего стола недоступно, поэтому пароль для входа на сайт "
        "сохранен в файле настроек программы. Там он только скрыт, а не защищен.");
    // No password: nothing to say.
    {
        // OK with no password saves nothing worth noting, so no message appears.
        frmOption d;
        ASSERT_TRUE(d.cmdOK_Click());
        EXPECT_TRUE(script_.records().isEmpty());
    }
    // The first password kept in the settings file: said once, as the user closes the
    // dialog with OK (Enter on the focused button).
    for (int round = 0; round < 2; ++round) {
        script_.clear();
        script_.drive([&](QDialog* d) {
            QLineEdit* p = edit(d, "pass");
            p->setFocus();
            // Ctrl+A selects the previous round's password so the typed text replaces it.
            QTest::keyClick(p, Qt::Key_A, Qt::ControlModifier);  // typing replaces the old one
            QTest::keyClicks(p, QStringLiteral("pw") + QString::number(round));
            auto* ok = child<QPushButton>(d, "cmdOK");
            ok->setFocus();
            // Return on the focused OK button closes the dialog by keyboard, the way a user would.
            QTest::keyClick(ok, Qt::Key_Return);
        });
        auto d = std::make_unique<frmOption>();
        // Shows the dialog modally; the drive callback runs inside it and closes it.
        RunModal(d.get());
        EXPECT_EQ(d->result(), QDialog::Accepted) << round;
        EXPECT_EQ(DecryptSitePassword(setting("Пароль")),
                  QStringLiteral("pw") + QString::number(round));
        if (round == 0) {
            // Record 0 is the dialog itself and record 1 is the notice.
            ASSERT_EQ(script_.records().size(), 2);
            const PromptRecord& message = script_.records()[1];
            EXPECT_EQ(message.kind, PromptKind::MessageBox);
            EXPECT_EQ(message.text, notice);
            EXPECT_EQ(message.icon, vbInformation);
            EXPECT_EQ(message.buttons, vbOKOnly);
        } else {
            EXPECT_EQ(script_.records().size(), 1)  // the dialog alone
                << script_.texts().join(QLatin1Char('|')).toStdString();
        }
    }
}

// The in-memory store holds values by key. The dialog shows the password from "site-password", and
// OK writes the new one back there.
TEST_F(OptionsTest, WithASecretStoreThePasswordIsShownFromItAndNothingIsSaid) {
    MemorySecretStore* store = UseMemorySecretStore();
    store->values.insert(QStringLiteral("site-password"), QStringLiteral("из хранилища"));
    frmOption d;
    EXPECT_EQ(edit(&d, "pass")->text(), QStringLiteral("из хранилища"));
    edit(&d, "pass")->setText(QStringLiteral("новый"));
    ASSERT_TRUE(d.cmdOK_Click());
    EXPECT_TRUE(script_.records().isEmpty())
        << script_.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(store->values.value(QStringLiteral("site-password")), QStringLiteral("новый"));
    // The settings key holds the empty text rather than being absent, and no notice is shown.
    EXPECT_EQ(setting("Пароль"), QString());
}

// A failed save of the record must keep the dialog open, show the database's message and leave the
// record, the settings and the globals as they were.
TEST_F(OptionsTest, FailedStoreKeepsTheDialogOpenAndChangesNothing) {
    setRasp({{"NAIM", "Колледж"}, {"MNJ", 2}, {"Uroki", false}});
    // The trigger aborts every UPDATE on RASP with its own message, so the record's write fails
    // inside the database.
    ASSERT_TRUE(
        gDatabase->execute(QStringLiteral("CREATE TRIGGER no_rasp BEFORE UPDATE ON RASP BEGIN "
                                          "SELECT RAISE(ABORT, 'диск переполнен'); END")));
    SaveSetting(kSettings, QStringLiteral("Логин"), QStringLiteral("before"));

    bool stayedOpen = false;
    // Clicks OK, notes whether the dialog still shows, then cancels so that RunModal returns.
    script_.drive([&](QDialog* d) {
        edit(d, "txtNaim")->setText(QStringLiteral("Новое"));
        edit(d, "Text12")->setText(QStringLiteral("1"));
        edit(d, "login")->setText(QStringLiteral("after"));
        check(d, "Ch1(0)")->setChecked(true);
        press(d, "cmdOK");
        stayedOpen = d->isVisible();
        press(d, "cmdCancel");
    });
    auto d = std::make_unique<frmOption>();
    RunModal(d.get());

    EXPECT_TRUE(stayedOpen);
    // Record 0 is the dialog and record 1 the warning, whose text starts with the save-failure
    // prefix and carries the trigger's message.
    ASSERT_EQ(script_.records().size(), 2);
    const PromptRecord& message = script_.records()[1];
    EXPECT_EQ(message.kind, PromptKind::MessageBox);
    EXPECT_EQ(message.icon, vbExclamation);
    EXPECT_TRUE(message.text.startsWith(QStringLiteral("Не удалось сохранить параметры. ")))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QStringLiteral("диск переполнен")))
        << message.text.toStdString();
    EXPECT_EQ(rasp("NAIM").toString(), QStringLiteral("Колледж"));
    EXPECT_EQ(rasp("MNJ").toInt(), 2);
    // The login was not saved to the settings either, although it was changed together with the
    // record.
    EXPECT_EQ(setting("Логин"), QStringLiteral("before"));
    EXPECT_EQ(CurrentOptions().instName, QStringLiteral("Колледж"));
    EXPECT_EQ(gHoursPerLesson, 2);
    EXPECT_FALSE(gUseSchedule);
    // Nothing half-done is left waiting in the connection.
    EXPECT_EQ(gDatabase->transactionDepth(), 0);
}

// The same all-or-nothing rule when the settings file is the part that cannot be written.
TEST_F(OptionsTest, AStoreThatCannotBeWrittenKeepsTheDialogOpenAndTheRecordAsItWas) {
    setRasp({{"NAIM", "Колледж"}});
    // The settings folder is a plain file: no user, root included, can write there.
    WriteTestFile(QStringLiteral("blocked"), "a file where the settings folder should be");
    // The settings file path lies inside a plain file, so no folder can be made there and the
    // write fails.
    SetSettingsFile(TestFile(QStringLiteral("blocked/tessora.ini")));

    bool stayedOpen = false;
    script_.drive([&](QDialog* d) {
        edit(d, "txtNaim")->setText(QStringLiteral("Новое"));
        edit(d, "login")->setText(QStringLiteral("after"));
        press(d, "cmdOK");
        stayedOpen = d->isVisible();
        press(d, "cmdCancel");
    });
    auto d = std::make_unique<frmOption>();
    RunModal(d.get());

    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(script_.records().size(), 2);
    // The message names both the settings file and the folder that must be writable.
    EXPECT_EQ(script_.records()[1].text,
              QStringLiteral("Не удалось сохранить параметры. Не удалось сохранить настройки "
                             "программы в файл ") +
                  TestFile(QStringLiteral("blocked/tessora.ini")) +
                  QStringLiteral(". Проверьте, что папка ") + TestFile(QStringLiteral("blocked")) +
                  QStringLiteral(" и файл доступны для записи."));
    // RASP keeps its old name although only the settings write failed, so the record's change does
    // not outlive the failure.
    EXPECT_EQ(rasp("NAIM").toString(), QStringLiteral("Колледж"));
    EXPECT_EQ(CurrentOptions().instName, QStringLiteral("Колледж"));
    EXPECT_EQ(setting("Логин"), QStringLiteral("<none>"));
    // No transaction is left open after the rollback.
    EXPECT_EQ(gDatabase->transactionDepth(), 0);
}

// Three tabs, each showing one page: index 0 → picOptions(0), 1 → picOptions(3), 2 →
// picOptions(4).
TEST_F(OptionsTest, TabsShowTheirPages) {
    frmOption d;
    auto* tabs = child<QTabBar>(&d, "tbsOptions");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("&Общие"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("&Учебное заведение"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("&Сеть"));
    EXPECT_EQ(tabs->tabToolTip(1), QStringLiteral("Реквизиты учебного заведения"));
    EXPECT_EQ(tabs->tabToolTip(2), QStringLiteral("Параметры сетевой версии"));
    const auto shown = [&d] {
        QStringList pages;
        for (const char* name : {"picOptions(0)", "picOptions(3)", "picOptions(4)"})
            if (!d.findChild<QWidget*>(QString::fromLatin1(name))->isHidden())
                pages << QString::fromLatin1(name);
        return pages;
    };
    EXPECT_EQ(shown(), QStringList{QStringLiteral("picOptions(0)")});
    tabs->setCurrentIndex(1);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("picOptions(3)")});
    tabs->setCurrentIndex(0);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("picOptions(0)")});
    tabs->setCurrentIndex(2);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("picOptions(4)")});
}

// Lines pasted into the institution's boxes (a name or an address copied from a letter,
// with its line breaks of any kind) are stored as the one line each box shows, whichever
// way they come in; the clipboard keeps what was copied.
TEST_F(OptionsTest, LinesPastedIntoItsBoxesAreStoredAsOneLine) {
    // Mixes CRLF, line and paragraph separators (U+2028, U+2029), a vertical tab, NEL (U+0085), a
    // tab and LF.
    const QString lines = QStringLiteral(
        "620000, г. Екатеринбург,\r\nул. Мира, 1\u2028корп. 2\v"
        "каб. 3\u2029этаж 4\u0085вход\tсо двора\nи только");
    // Each break or tab becomes a single space.
    const QString line = QStringLiteral(
        "620000, г. Екатеринбург, ул. Мира, 1 корп. 2 каб. 3 этаж 4 вход со двора и только");
    // Each box paired with the RASP field it is stored in.
    const std::pair<const char*, const char*> boxes[] = {
        {"txtNaim", "NAIM"},       {"txtAdres", "ADR"},     {"txtRuk1(0)", "DIR_D"},
        {"txtRuk1(1)", "DIR_FIO"}, {"txtDol1(2)", "OTV_D"}, {"txtDol1(3)", "OTV_FIO"}};
    // Both ways of pasting must give the same stored text.
    for (const PasteBy way : {PasteBy::CtrlV, PasteBy::ContextMenu}) {
        SCOPED_TRACE(PasteByName(way));
        setRasp({{"NAIM", "Колледж"}, {"ADR", "ул. Ленина, 1"}});
        QGuiApplication::clipboard()->setText(lines);
        frmOption d;
        d.findChild<QTabBar*>(QStringLiteral("tbsOptions"))->setCurrentIndex(1);
        d.show();
        // The dialog must be the active window for Ctrl+V and the context menu to reach the
        // focused box.
        QApplication::setActiveWindow(&d);
        ProcessEvents();
        for (const auto& [box, field] : boxes) PasteWith(edit(&d, box), way);
        EXPECT_TRUE(d.cmdOK_Click());
        for (const auto& [box, field] : boxes) {
            SCOPED_TRACE(box);
            // The stored text is the one-line text cut to the box's field size.
            EXPECT_EQ(rasp(field).toString(), line.left(FieldSize(edit(&d, box))));
        }
        // Pasting does not rewrite the clipboard.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), lines);
        // Clears the records from this way so the next pass starts empty.
        script_.clear();
    }
}

// ---- the login prompt ----

TEST_F(OptionsTest, SiteLoginIsAskedOnlyWhenMissing) {
    // Installed before AskSiteLogin, whose Yes answer below opens the options dialog.
    InstallSiteAccountEditor();
    QString login;
    QString password;
    // No: nothing opens.
    script_.answer(vbNo);
    // With login and password both empty, the question is asked; No returns vbNo, and the single
    // record shows that no dialog opened.
    EXPECT_EQ(AskSiteLogin(login, password), vbNo);
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text, SiteLoginQuestion());
    EXPECT_EQ(script_.records()[0].buttons, vbYesNo);
    EXPECT_EQ(script_.records()[0].icon, vbQuestion);
    EXPECT_TRUE(SiteLoginQuestion().endsWith(
        QStringLiteral(". \"Да\" - ввести, \"Нет\" - отмена обновления программы.")));

    // Yes: the options open on the network page, and what was entered is read back.
    script_.clear();
    bool networkPage = false;
    // The question is answered Yes, then the dialog that opens is driven: the network page is
    // checked, the login and password are filled in, and OK is pressed.
    script_.answer(vbYes).drive([&](QDialog* d) {
        networkPage = !d->findChild<QWidget*>(QStringLiteral("picOptions(4)"))->isHidden();
        edit(d, "login")->setText(QStringLiteral("college"));
        edit(d, "pass")->setText(QStringLiteral("pw"));
        press(d, "cmdOK");
    });
    // Returns 0 after the dialog, with login and password set from what was entered.
    EXPECT_EQ(AskSiteLogin(login, password), 0);
    EXPECT_TRUE(networkPage);
    EXPECT_EQ(login, QStringLiteral("college"));
    EXPECT_EQ(password, QStringLiteral("pw"));

    // Both set: nothing asked.
    script_.clear();
    // Both are now non-empty, so nothing is asked and 0 comes back.
    EXPECT_EQ(AskSiteLogin(login, password), 0);
    EXPECT_TRUE(script_.records().isEmpty());
}

// ---- with the main window ----

class OptionsInMainWindowTest : public OptionsTest {
protected:
    // The main window is built against these globals; TearDown clears gDbReady again.
    void SetUp() override {
        OptionsTest::SetUp();
        gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
        gDbReady = true;
    }
    void TearDown() override {
        // Closing before the reset lets the window's close handling run before it is destroyed.
        if (window_) window_->close();
        window_.reset();
        gDbReady = false;
        OptionsTest::TearDown();
    }
    // The status bar label that shows the working date, as dd.MM.yyyy.
    QString panel2() const {
        return window_->findChild<QLabel*>(QStringLiteral("sbPanel2"))->text();
    }
    std::unique_ptr<frmMain> window_;
};

TEST_F(OptionsInMainWindowTest, OkMovesTheSelectorAndTheWorkingDate) {
    setRasp({{"DATR", QDate(2024, 3, 15)}});
    window_ = std::make_unique<frmMain>();
    EXPECT_EQ(panel2(), QStringLiteral("15.03.2024"));

    // Returns a drive callback that sets DT0 to the given date and presses OK.
    const auto setDate = [](const QDate& to) {
        return [to](QDialog* d) {
            date(d, "DT0")->setDate(to);
            press(d, "cmdOK");
        };
    };
    script_.drive(setDate(QDate(2025, 2, 10)));
    // After OK, the status panel, the work month and year, and RASP's DATR all follow the new
    // date.
    window_->runCommand(QStringLiteral("mnuNastroiki"));
    EXPECT_EQ(panel2(), QStringLiteral("10.02.2025"));
    EXPECT_EQ(window_->workMonth(), 2);
    EXPECT_EQ(window_->workYear(), 2025);
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT DATR FROM RASP")).toDate(),
              QDate(2025, 2, 10));

    // A click on the working date opens the dialog too, loaded afresh.
    QDate shownAtOpen;
    script_.drive([&](QDialog* d) {
        shownAtOpen = date(d, "DT0")->date();
        setDate(QDate(2024, 11, 3))(d);
    });
    // A click on the date panel opens the dialog, which loads the date stored by the previous OK.
    QTest::mouseClick(window_->findChild<QLabel*>(QStringLiteral("sbPanel2")), Qt::LeftButton);
    EXPECT_EQ(shownAtOpen, QDate(2025, 2, 10));
    EXPECT_EQ(panel2(), QStringLiteral("03.11.2024"));
    EXPECT_EQ(window_->workMonth(), 11);
    // The toolbar button runs the same command.
    script_.drive([](QDialog* d) { press(d, "cmdCancel"); });
    // The toolbar action runs the same command; Cancel leaves the date as it was.
    window_->commandAction(QStringLiteral("keyOpt"))->trigger();
    EXPECT_EQ(script_.records().last().dialogClass, QStringLiteral("frmOption"));
    EXPECT_EQ(panel2(), QStringLiteral("03.11.2024"));
}

// With LockOR set, building the main window shows the dialog once, and its OK sets the working
// date before the window finishes.
TEST_F(OptionsInMainWindowTest, AskingForTheWorkingDateShowsTheDialogAtStart) {
    setRasp({{"LockOR", true}, {"DATR", QDate(2024, 5, 6)}});
    script_.drive([](QDialog* d) {
        date(d, "DT0")->setDate(QDate(2024, 5, 20));
        press(d, "cmdOK");
    });
    window_ = std::make_unique<frmMain>();
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].dialogClass, QStringLiteral("frmOption"));
    EXPECT_EQ(gWorkDate, QDate(2024, 5, 20));
    EXPECT_EQ(window_->workMonth(), 5);
    EXPECT_EQ(panel2(), QStringLiteral("20.05.2024"));
}

TEST_F(OptionsInMainWindowTest, TheDialogShowsWhatIsStoredWhenItOpens) {
    // The window exists before the login is saved, so the dialog must read the settings when it
    // opens, not when the window was built.
    window_ = std::make_unique<frmMain>();
    // The login entered meanwhile through the update service's own dialog.
    SaveSetting(kSettings, QStringLiteral("Логин"), QStringLiteral("entered later"));
    QString shown;
    script_.drive([&](QDialog* d) {
        shown = edit(d, "login")->text();
        press(d, "cmdOK");
    });
    window_->ShowOptions();
    EXPECT_EQ(shown, QStringLiteral("entered later"));
    // An untouched OK writes back the same login it loaded.
    EXPECT_EQ(setting("Логин"), QStringLiteral("entered later"));
}

}  // namespace

// A failing statement anywhere in the save: the record and the settings file are both
// stored, or neither is and the dialog says so.
TEST_F(OptionsTest, ASaveStoresEverythingOrTellsTheUser) {
    // Held by pointer so that setUp can drop and recreate it for each injected fault.
    std::unique_ptr<PromptScript> script;
    // SweepStatementFaults calls these hooks; its report counts the injected faults and lists any
    // problems it found.
    FaultSweep sweep;
    sweep.setUp = [&] {
        // The old script is dropped before the database is closed and the sample reopened, so
        // every run starts the same way.
        script.reset();
        CloseTestDatabase();
        OpenSampleDatabase();
        gHoursPerLesson = 2;
        SaveSetting(kSettings, QStringLiteral("Логин"), QStringLiteral("before"));
        script = std::make_unique<PromptScript>();
        script->drive([](QDialog* d) {
            edit(d, "txtNaim")->setText(QStringLiteral("Новое"));
            edit(d, "Text12")->setText(QStringLiteral("1"));
            edit(d, "login")->setText(QStringLiteral("after"));
            check(d, "Ch1(0)")->setChecked(true);
            press(d, "cmdOK");
            // If OK failed, the dialog still shows and is cancelled so that RunModal returns.
            if (d->isVisible()) press(d, "cmdCancel");
        });
        // Answers the failure message when one is shown.
        script->answer(vbOK);
    };
    sweep.run = [] {
        auto d = std::make_unique<frmOption>();
        RunModal(d.get());
    };
    // A failure counts as reported when any message starts with the save-failure prefix.
    sweep.failureReported = [&] {
        return std::any_of(
            script->records().begin(), script->records().end(), [](const PromptRecord& r) {
                return r.text.startsWith(QStringLiteral("Не удалось сохранить параметры. "));
            });
    };
    // Digest of the whole database plus the login setting, so a change to either store is seen.
    sweep.state = [] { return DatabaseDigest(*gDatabase) + setting("Логин").toUtf8(); };
    sweep.tearDown = [&] { script.reset(); };
    const SweepReport report = SweepStatementFaults(sweep);
    // At least one statement was failed, so the sweep really exercised the save.
    EXPECT_GT(report.injected, 0);
    EXPECT_TRUE(report.problems.isEmpty()) << report.problems.join('\n').toStdString();
    NoteSweep(QStringLiteral("options save"), report);
}
