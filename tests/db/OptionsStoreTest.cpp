// The program's options read and stored without a window: the settings record RASP and
// the site account in the settings file and the secret store.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>

#include "db/Options.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/Settings.h"
#include "platform/SitePassword.h"
#include "support/DbFixture.h"
#include "support/MemorySecretStore.h"

namespace {

// The settings-file group that holds the site login under Логин and, where no secret store takes
// it, the encrypted password under Пароль.
const QString kSettings = QStringLiteral("Settings");

// The settings file as it lies on the disk.
QString settingsFileText() {
    // Returns empty text when the file cannot be opened, so the contains() checks then find
    // nothing.
    QFile file(SettingsFilePath());
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

// Reads one RASP column from the first row in rowid order. The column name is pasted into the SQL,
// so only fixed names should be passed.
QVariant rasp(const char* field) {
    return gDatabase->scalar(QStringLiteral("SELECT ") + QString::fromLatin1(field) +
                             QStringLiteral(" FROM RASP ORDER BY rowid"));
}

class OptionsStore : public ::testing::Test {
protected:
    // A lower password iteration count keeps encryption fast in these tests. TearDown puts back
    // the default, so later tests see the normal value.
    void SetUp() override {
        SetSitePasswordIterations(1000);
        OpenEmptyDatabase();
        ASSERT_TRUE(gDatabase);
        // Makes sure exactly the one RASP row exists, with MNJ = 2, since an empty database may
        // come without it. Tests that need no row delete it themselves.
        if (gDatabase->scalar(QStringLiteral("SELECT count(*) FROM RASP")).toInt() == 0) {
            ASSERT_TRUE(gDatabase->execute(QStringLiteral("INSERT INTO RASP (MNJ) VALUES (2)")));
        }
    }
    void TearDown() override {
        // The iteration count is restored before the database closes, even after a failed test.
        SetSitePasswordIterations(kDefaultSitePasswordIterations);
        CloseTestDatabase();
    }
};

// Every field holds a non-default value. The texts use Cyrillic and the password has a space and
// non-ASCII letters, so a round trip shows that each field and its encoding survive.
Options sampleOptions() {
    Options o;
    o.workDate = QDate(2025, 2, 10);
    o.askWorkDate = true;
    o.periodStart = QDate(2024, 9, 2);
    o.periodEnd = QDate(2025, 6, 28);
    o.useSchedule = true;
    o.autoSave = true;
    o.hoursPerLesson = 1;
    o.instName = QStringLiteral("Колледж связи");
    o.instAddress = QStringLiteral("ул. Ленина, 1");
    o.headPosition = QStringLiteral("Директор");
    o.headName = QStringLiteral("И.И. Иванов");
    o.headSign = true;
    o.respPosition = QStringLiteral("Завуч");
    o.respName = QStringLiteral("П.П. Петров");
    o.respSign = true;
    o.siteLogin = QStringLiteral("college");
    o.sitePassword = QStringLiteral("s3cret пароль");
    o.siteTimeout = QStringLiteral("30");
    return o;
}

TEST_F(OptionsStore, SavedOptionsLoadBackAsTheyWere) {
    const Options saved = sampleOptions();
    QString reason;
    // An empty third argument means no earlier read error is pending. reason receives the failure
    // text if the save is refused.
    ASSERT_TRUE(SaveOptions(gDatabase.get(), saved, QString(), &reason)) << reason.toStdString();
    // Without a secret store the password is kept encrypted, never in the clear.
    const QString stored = GetSetting(kSettings, QStringLiteral("Пароль"));
    EXPECT_FALSE(stored.isEmpty());
    // The stored text differs from the password yet decrypts back to it.
    EXPECT_NE(stored, saved.sitePassword);
    EXPECT_EQ(DecryptSitePassword(stored), saved.sitePassword);
    // The raw file is searched too, so the password cannot appear there in any form GetSetting
    // might hide.
    EXPECT_FALSE(settingsFileText().contains(QStringLiteral("s3cret")));
    // With no secret store, the password counts as only obscured, kept encrypted in the settings
    // file.
    EXPECT_TRUE(SitePasswordOnlyObscured());
    EXPECT_EQ(ReadSiteAccount().login, QStringLiteral("college"));
    EXPECT_EQ(ReadSiteAccount().password, saved.sitePassword);

    Options loaded;
    // Loading into a default-built Options must bring back every saved field, compared one by one
    // below.
    ASSERT_TRUE(LoadOptions(gDatabase.get(), loaded));
    EXPECT_EQ(loaded.workDate, saved.workDate);
    EXPECT_EQ(loaded.askWorkDate, saved.askWorkDate);
    EXPECT_EQ(loaded.periodStart, saved.periodStart);
    EXPECT_EQ(loaded.periodEnd, saved.periodEnd);
    EXPECT_EQ(loaded.useSchedule, saved.useSchedule);
    EXPECT_EQ(loaded.autoSave, saved.autoSave);
    // An hours value of 1 is valid, so it is kept as saved.
    EXPECT_EQ(loaded.hoursPerLesson, 1);
    EXPECT_EQ(loaded.instName, saved.instName);
    EXPECT_EQ(loaded.instAddress, saved.instAddress);
    EXPECT_EQ(loaded.headPosition, saved.headPosition);
    EXPECT_EQ(loaded.headName, saved.headName);
    EXPECT_EQ(loaded.headSign, saved.headSign);
    EXPECT_EQ(loaded.respPosition, saved.respPosition);
    EXPECT_EQ(loaded.respName, saved.respName);
    EXPECT_EQ(loaded.respSign, saved.respSign);
    EXPECT_EQ(loaded.siteLogin, saved.siteLogin);
    EXPECT_EQ(loaded.sitePassword, saved.sitePassword);
    EXPECT_EQ(loaded.siteTimeout, saved.siteTimeout);
}

TEST_F(OptionsStore, EmptyTextsAreStoredAsNetAndUnusableHoursAreNotStored) {
    Options o = sampleOptions();
    o.instAddress.clear();
    o.respName.clear();
    o.sitePassword.clear();
    // 3 is not a valid hours value and must not be stored. The record keeps the 2 set on the next
    // line.
    o.hoursPerLesson = 3;
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("UPDATE RASP SET MNJ = 2")));
    ASSERT_TRUE(SaveOptions(gDatabase.get(), o, QString(), nullptr));
    // An empty address and an empty responsible name are stored as the word "нет", not as empty
    // text.
    EXPECT_EQ(rasp("ADR").toString(), QStringLiteral("нет"));
    EXPECT_EQ(rasp("OTV_FIO").toString(), QStringLiteral("нет"));
    EXPECT_EQ(rasp("NAIM").toString(), o.instName);
    EXPECT_EQ(rasp("MNJ").toInt(), 2);
    EXPECT_EQ(GetSetting(kSettings, QStringLiteral("Пароль"), QStringLiteral("<none>")), QString());
}

TEST_F(OptionsStore, DefaultsWhereTheRecordAndTheSettingsHoldNothing) {
    // DATR = 2000-01-01, MNJ = 0 and NAIM NULL all read as not set, so the load must fall back to
    // defaults.
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("UPDATE RASP SET DATR = ?, MNJ = 0, NAIM = NULL"),
                                   {QDate(2000, 1, 1)}));
    struct Case {
        int before;  // the hours held before the load
        int loaded;
    };
    // With MNJ = 0 in the record, the value already held decides. 1 and 2 are kept, and anything
    // else, such as 7 or 0, becomes 2.
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{7, 2}, Case{0, 2}}) {
        Options o;
        o.hoursPerLesson = c.before;
        ASSERT_TRUE(LoadOptions(gDatabase.get(), o));
        EXPECT_EQ(o.hoursPerLesson, c.loaded) << c.before;
        // 1 January 2000 stands for "not set": today.
        EXPECT_EQ(o.workDate, QDate::currentDate());
        EXPECT_EQ(o.instName, QString());
        EXPECT_EQ(o.siteLogin, QString());
        EXPECT_EQ(o.sitePassword, QString());
        // The timeout defaults to the text "150" when the settings file holds none.
        EXPECT_EQ(o.siteTimeout, QStringLiteral("150"));
    }
}

TEST_F(OptionsStore, WithoutTheRecordTheValuesStayAndNothingIsStored) {
    // Without a RASP row, load keeps every record-based value the caller passed in.
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("DELETE FROM RASP")));
    SaveSetting(kSettings, QStringLiteral("Логин"), QStringLiteral("kept"));
    Options o = sampleOptions();
    o.hoursPerLesson = 5;
    ASSERT_TRUE(LoadOptions(gDatabase.get(), o));
    EXPECT_EQ(o.instName, QStringLiteral("Колледж связи"));
    EXPECT_EQ(o.workDate, QDate(2025, 2, 10));
    EXPECT_TRUE(o.askWorkDate);
    // 5 is not a usable hours value, so it falls back to 2 even without the record.
    EXPECT_EQ(o.hoursPerLesson, 2);
    EXPECT_EQ(o.siteLogin, QStringLiteral("kept"));  // the settings file is read all the same

    QString reason;
    o.siteLogin = QStringLiteral("changed");
    // Save refuses before anything is written. The login in the settings file stays "kept", not
    // "changed".
    EXPECT_FALSE(SaveOptions(gDatabase.get(), o, QString(), &reason));
    EXPECT_EQ(reason, QStringLiteral("В базе данных нет записи параметров."));
    EXPECT_EQ(ReadSiteAccount().login, QStringLiteral("kept"));

    // A null database gives its own refusal text. Load on a null database reports success and
    // leaves the values untouched.
    EXPECT_FALSE(SaveOptions(nullptr, o, QString(), &reason));
    EXPECT_EQ(reason, QStringLiteral("Нет открытой базы данных."));
    Options none = sampleOptions();
    EXPECT_TRUE(LoadOptions(nullptr, none));
    EXPECT_EQ(none.instName, QStringLiteral("Колледж связи"));
}

TEST_F(OptionsStore, ARecordThatCouldNotBeReadIsNotWrittenOver) {
    QString reason;
    EXPECT_FALSE(
        SaveOptions(gDatabase.get(), sampleOptions(), QStringLiteral("Ошибка: чтение"), &reason));
    EXPECT_EQ(reason, QStringLiteral("Ошибка: чтение"));
    // Neither the record nor the settings login is written after the refusal.
    EXPECT_NE(rasp("NAIM").toString(), QStringLiteral("Колледж связи"));
    EXPECT_EQ(ReadSiteAccount().login, QString());
}

TEST_F(OptionsStore, ARefusedStoreChangesNeitherTheRecordNorTheSettings) {
    SaveSetting(kSettings, QStringLiteral("Логин"), QStringLiteral("before"));
    // The trigger aborts every UPDATE of RASP with its own message, so writing the record fails.
    ASSERT_TRUE(
        gDatabase->execute(QStringLiteral("CREATE TRIGGER no_rasp BEFORE UPDATE ON RASP BEGIN "
                                          "SELECT RAISE(ABORT, 'диск переполнен'); END")));
    const QString name = rasp("NAIM").toString();
    QString reason;
    EXPECT_FALSE(SaveOptions(gDatabase.get(), sampleOptions(), QString(), &reason));
    // The reason is "Ошибка: " followed by the engine's text, which includes the trigger's
    // message.
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Ошибка: "))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("диск переполнен"))) << reason.toStdString();
    EXPECT_EQ(rasp("NAIM").toString(), name);
    // The settings file keeps the login it had, since the failed record write leaves the settings
    // unchanged too.
    EXPECT_EQ(ReadSiteAccount().login, QStringLiteral("before"));
}

// ---- the password in the secret store ----

TEST_F(OptionsStore, WithASecretStoreThePasswordStaysOutOfTheSettingsFile) {
    // Installs an in-memory secret store and returns it, so the test can read its values and write
    // count and make it refuse writes.
    MemorySecretStore* store = UseMemorySecretStore();
    const Options saved = sampleOptions();
    QString reason;
    ASSERT_TRUE(SaveOptions(gDatabase.get(), saved, QString(), &reason)) << reason.toStdString();
    EXPECT_EQ(store->values.value(QStringLiteral("site-password")), saved.sitePassword);
    // Пароль is left as empty text, while the login still goes to the settings file.
    EXPECT_EQ(GetSetting(kSettings, QStringLiteral("Пароль"), QStringLiteral("<none>")), QString());
    EXPECT_EQ(GetSetting(kSettings, QStringLiteral("Логин")), QStringLiteral("college"));
    const QString file = settingsFileText();
    EXPECT_TRUE(file.contains(QStringLiteral("college"))) << file.toStdString();
    EXPECT_FALSE(file.contains(QStringLiteral("s3cret"))) << file.toStdString();
    // Encrypted passwords show "v1$" in the file, as the migration test asserts. Its absence here
    // means no encrypted copy was kept either.
    EXPECT_FALSE(file.contains(QStringLiteral("v1$"))) << file.toStdString();
    // With a store holding the password, it is not only obscured, and no notice about that is due.
    EXPECT_FALSE(SitePasswordOnlyObscured());
    EXPECT_FALSE(TakeObscuredPasswordNotice());

    Options loaded;
    ASSERT_TRUE(LoadOptions(gDatabase.get(), loaded));
    EXPECT_EQ(loaded.sitePassword, saved.sitePassword);
    EXPECT_EQ(ReadSiteAccount().password, saved.sitePassword);

    // The same password again is not written again; an empty one leaves the store.
    const int writes = store->writes;
    ASSERT_TRUE(SaveOptions(gDatabase.get(), saved, QString(), &reason));
    EXPECT_EQ(store->writes, writes);
    Options none = saved;
    none.sitePassword.clear();
    // An empty password deletes the store entry and leaves Пароль empty in the settings.
    ASSERT_TRUE(SaveOptions(gDatabase.get(), none, QString(), &reason));
    EXPECT_FALSE(store->values.contains(QStringLiteral("site-password")));
    EXPECT_EQ(ReadSiteAccount().password, QString());
    EXPECT_EQ(GetSetting(kSettings, QStringLiteral("Пароль"), QStringLiteral("<none>")), QString());
}

TEST_F(OptionsStore, AStoreThatRefusesThePasswordLeavesItEncryptedInTheSettings) {
    MemorySecretStore* store = UseMemorySecretStore();
    // Every store write is refused, yet the save still succeeds by keeping the password encrypted
    // in the settings file.
    store->failWrites = true;
    QString reason;
    ASSERT_TRUE(SaveOptions(gDatabase.get(), sampleOptions(), QString(), &reason))
        << reason.toStdString();
    EXPECT_TRUE(store->values.isEmpty());
    EXPECT_EQ(DecryptSitePassword(GetSetting(kSettings, QStringLiteral("Пароль"))),
              sampleOptions().sitePassword);
    EXPECT_TRUE(SitePasswordOnlyObscured());
    EXPECT_EQ(ReadSiteAccount().password, sampleOptions().sitePassword);
}

TEST_F(OptionsStore, AFailedSavePutsTheStoreBackAsItWas) {
    ASSERT_TRUE(
        gDatabase->execute(QStringLiteral("CREATE TRIGGER no_rasp BEFORE UPDATE ON RASP BEGIN "
                                          "SELECT RAISE(ABORT, 'диск переполнен'); END")));
    // A password the store held, and none.
    for (const bool held : {true, false}) {
        // A fresh store each round: "old" is seeded in the first round, and the second starts
        // empty.
        MemorySecretStore* store = UseMemorySecretStore();
        if (held) store->values.insert(QStringLiteral("site-password"), QStringLiteral("old"));
        QString reason;
        EXPECT_FALSE(SaveOptions(gDatabase.get(), sampleOptions(), QString(), &reason));
        EXPECT_TRUE(reason.contains(QStringLiteral("диск переполнен"))) << reason.toStdString();
        // After the failed save the store is as it was: "old" stays in round one, and no entry
        // appears in round two.
        EXPECT_EQ(store->values.value(QStringLiteral("site-password"), QStringLiteral("<none>")),
                  held ? QStringLiteral("old") : QStringLiteral("<none>"))
            << held;
        // The login is never written when the record write fails.
        EXPECT_EQ(ReadSiteAccount().login, QString()) << held;
    }
}

TEST_F(OptionsStore, PasswordsInTheSettingsFileMoveIntoTheStoreAtTheFirstSignIn) {
    // Written where no store ran: both passwords encrypted in the settings file.
    SaveSetting(kSettings, QStringLiteral("Логин"), QStringLiteral("college"));
    // The passwords are stored as a run without a store would write them: both encrypted, the
    // second under the mail group's sendpassword key.
    SaveSetting(kSettings, QStringLiteral("Пароль"), EncryptSitePassword(QStringLiteral("сайт-1")));
    SaveSetting(QStringLiteral("mail"), QStringLiteral("sendpassword"),
                EncryptSitePassword(QStringLiteral("почта-2")));
    ASSERT_TRUE(settingsFileText().contains(QStringLiteral("v1$")));

    // Still no store: nothing moves, both read back.
    MoveKeptPasswordsIntoSecretStore();
    // Without a store, both passwords are read by decrypting the settings-file values.
    EXPECT_EQ(ReadSiteAccount().password, QStringLiteral("сайт-1"));
    EXPECT_EQ(SupportMailPassword(), QStringLiteral("почта-2"));
    ASSERT_TRUE(settingsFileText().contains(QStringLiteral("v1$")));

    // A store that refuses them: they stay where they are.
    MemorySecretStore* store = UseMemorySecretStore();
    store->failWrites = true;
    // With store writes refused, both passwords stay in the file and remain readable from it.
    MoveKeptPasswordsIntoSecretStore();
    EXPECT_TRUE(store->values.isEmpty());
    EXPECT_EQ(ReadSiteAccount().password, QStringLiteral("сайт-1"));
    EXPECT_EQ(SupportMailPassword(), QStringLiteral("почта-2"));

    // A store that takes them, holding an older site password: the settings' are newer.
    store->failWrites = false;
    store->values.insert(QStringLiteral("site-password"), QStringLiteral("старый"));
    // The settings' value replaces the older one the store held, and the mail password moves under
    // its own store key.
    MoveKeptPasswordsIntoSecretStore();
    EXPECT_EQ(store->values.value(QStringLiteral("site-password")), QStringLiteral("сайт-1"));
    EXPECT_EQ(store->values.value(QStringLiteral("support-mail-password")),
              QStringLiteral("почта-2"));
    EXPECT_EQ(GetSetting(kSettings, QStringLiteral("Пароль"), QStringLiteral("<none>")),
              QStringLiteral("<none>"));
    EXPECT_EQ(GetSetting(QStringLiteral("mail"), QStringLiteral("sendpassword"),
                         QStringLiteral("<none>")),
              QStringLiteral("<none>"));
    const QString file = settingsFileText();
    EXPECT_FALSE(file.contains(QStringLiteral("v1$"))) << file.toStdString();
    // Only the passwords move; the login stays in the file.
    EXPECT_TRUE(file.contains(QStringLiteral("college"))) << file.toStdString();
    EXPECT_FALSE(SitePasswordOnlyObscured());
    // Read from the store from now on.
    EXPECT_EQ(ReadSiteAccount().password, QStringLiteral("сайт-1"));
    EXPECT_EQ(SupportMailPassword(), QStringLiteral("почта-2"));
    Options loaded;
    ASSERT_TRUE(LoadOptions(gDatabase.get(), loaded));
    EXPECT_EQ(loaded.sitePassword, QStringLiteral("сайт-1"));
}

TEST_F(OptionsStore, TheObscuredPasswordNoticeIsDueOnce) {
    EXPECT_FALSE(TakeObscuredPasswordNotice());  // no password kept
    SaveSetting(kSettings, QStringLiteral("Пароль"), EncryptSitePassword(QStringLiteral("pw")));
    // The notice is due once an encrypted password is kept in the settings file.
    EXPECT_TRUE(TakeObscuredPasswordNotice());
    // Taking the notice clears it, so a second call reports nothing.
    EXPECT_FALSE(TakeObscuredPasswordNotice());
}

TEST_F(OptionsStore, TheOptionVariablesTakeWhatWasLoaded) {
    gHoursPerLesson = 2;
    gPeriodStart = QDate(2020, 9, 1);
    Options o = sampleOptions();
    // With false the study period is not applied; the other values are. gPeriodStart keeps its
    // earlier date.
    ApplyOptions(o, false);
    EXPECT_EQ(gWorkDate, o.workDate);
    EXPECT_TRUE(gAskWorkDate);
    EXPECT_EQ(gHoursPerLesson, 1);
    EXPECT_EQ(CurrentOptions().instName, o.instName);
    EXPECT_EQ(CurrentOptions().respName, o.respName);
    EXPECT_TRUE(CurrentOptions().headSign);
    EXPECT_EQ(gPeriodStart, QDate(2020, 9, 1));  // the main window reads the period itself
    // An hours value of 0 is not applied, so the 1 applied before stays in effect.
    o.hoursPerLesson = 0;
    ApplyOptions(o, true);
    EXPECT_EQ(gHoursPerLesson, 1);
    EXPECT_EQ(gPeriodStart, o.periodStart);
    EXPECT_EQ(gPeriodEnd, o.periodEnd);
    // CurrentOptions returns the applied values, including the hours kept at 1.
    const Options back = CurrentOptions();
    EXPECT_EQ(back.workDate, o.workDate);
    EXPECT_EQ(back.instAddress, o.instAddress);
    EXPECT_EQ(back.hoursPerLesson, 1);
}

TEST_F(OptionsStore, OneRuleTellsAWorkingDateThatIsNotSet) {
    // In these cases an empty date, both 1899 dates and exactly 2000-01-01 count as unset, while
    // 1900-01-01 and 2000-01-02 do not. So 2000-01-01 is a single marker value, not a cut-off.
    const std::pair<QDate, bool> cases[] = {{QDate(), true},
                                            {QDate(1899, 12, 30), true},
                                            {QDate(1899, 1, 1), true},
                                            {QDate(2000, 1, 1), true},
                                            {QDate(2000, 1, 2), false},
                                            {QDate(1900, 1, 1), false},
                                            {QDate(2024, 3, 15), false}};
    for (const auto& [stored, unset] : cases)
        EXPECT_EQ(WorkDateUnset(stored), unset) << stored.toString(Qt::ISODate).toStdString();
}

TEST_F(OptionsStore, OpeningStoresTodayForAWorkingDateThatIsNotSet) {
    const QDate today = QDate::currentDate();
    const std::pair<QVariant, QDate> cases[] = {{QVariant(), today},
                                                {QDate(1899, 12, 30), today},
                                                {QDate(2000, 1, 1), today},
                                                {QDate(2024, 3, 15), QDate(2024, 3, 15)}};
    for (const auto& [stored, settled] : cases) {
        ASSERT_TRUE(gDatabase->execute(QStringLiteral("UPDATE RASP SET DATR = ?"), {stored}));
        // SettleSettingsRecord returns the settled working date and writes today into DATR when
        // the stored date is unset. A set date is returned and left as it is.
        EXPECT_EQ(SettleSettingsRecord(gDatabase.get()), std::optional<QDate>(settled))
            << stored.toString().toStdString();
        EXPECT_EQ(rasp("DATR").toDate(), settled) << stored.toString().toStdString();
        Options o;
        // Reading the record afterwards gives the same settled date.
        ASSERT_TRUE(ReadSettingsRecord(gDatabase.get(), o));
        EXPECT_EQ(o.workDate, settled);
    }

    // A value another tool wrote that reads as no date is worked on as today and kept.
    for (const QString& unreadable : {QStringLiteral("38873.0"), QStringLiteral("garbage")}) {
        // Text that reads as no date gives today, but DATR keeps the text as stored.
        ASSERT_TRUE(gDatabase->execute(QStringLiteral("UPDATE RASP SET DATR = ?"), {unreadable}));
        EXPECT_EQ(SettleSettingsRecord(gDatabase.get()), std::optional<QDate>(today))
            << unreadable.toStdString();
        EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT DATR FROM RASP")).toString(),
                  unreadable);
        Options o;
        ASSERT_TRUE(ReadSettingsRecord(gDatabase.get(), o));
        EXPECT_EQ(o.workDate, today);
    }

    // An empty table gets its one row first.
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("DELETE FROM RASP")));
    // An empty table first gets one row. A second call finds it and adds no other.
    EXPECT_EQ(SettleSettingsRecord(gDatabase.get()), std::optional<QDate>(today));
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT count(*) FROM RASP")).toInt(), 1);
    EXPECT_EQ(SettleSettingsRecord(gDatabase.get()), std::optional<QDate>(today));
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT count(*) FROM RASP")).toInt(), 1);

    // Without a database there is nothing to settle, so no date is returned.
    EXPECT_EQ(SettleSettingsRecord(nullptr), std::nullopt);
}

TEST_F(OptionsStore, TheStudyPeriodIsReadAsStoredEmptyDatesIncluded) {
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("UPDATE RASP SET DATN = ?, DATK = NULL"),
                                   {QDate(2024, 9, 2)}));
    // Both dates start as a marker value, so the test can tell whether the read overwrote them.
    QDate start(2000, 5, 5), end(2000, 5, 5);
    ASSERT_TRUE(ReadStudyPeriod(gDatabase.get(), start, end));
    EXPECT_EQ(start, QDate(2024, 9, 2));
    // A NULL DATK becomes an invalid QDate, not a default date.
    EXPECT_EQ(end, QDate());

    // Without the record nothing is set.
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("DELETE FROM RASP")));
    start = end = QDate(2000, 5, 5);
    // Without the record the call returns false and leaves both dates at the marker value.
    EXPECT_FALSE(ReadStudyPeriod(gDatabase.get(), start, end));
    EXPECT_EQ(start, QDate(2000, 5, 5));
    EXPECT_EQ(end, QDate(2000, 5, 5));
    Options o = sampleOptions();
    // ReadSettingsRecord also returns false and leaves the passed Options as they were.
    EXPECT_FALSE(ReadSettingsRecord(gDatabase.get(), o));
    EXPECT_EQ(o.instName, sampleOptions().instName);
    // A null database also returns false.
    EXPECT_FALSE(ReadStudyPeriod(nullptr, start, end));
}

TEST_F(OptionsStore, TheSitePasswordIsNotKeptInEffect) {
    // Applying the sample keeps the institution values in effect but not the site login or
    // password.
    ApplyOptions(sampleOptions(), true);
    const Options inEffect = CurrentOptions();
    EXPECT_EQ(inEffect.instName, sampleOptions().instName);
    EXPECT_EQ(inEffect.sitePassword, QString());
    EXPECT_EQ(inEffect.siteLogin, QString());
}

}  // namespace
