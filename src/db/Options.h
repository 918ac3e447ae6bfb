#pragma once
// The program's options: the institution's settings record RASP of the working database
// and the account on the maker's site (the login and the time-out in the settings file,
// the password in the desktop's secret store or, where none runs, encrypted in the
// settings file). They are read and stored here and nowhere else, without a window; the
// options dialog shows and edits them, the main window reads them at start and whenever
// the working database changes. The values in effect are CurrentOptions(); those read
// everywhere also have their variables in SharedState.h.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class Database;

struct Options {
    // ---- the settings record ----
    QDate workDate;            // DATR; today when the record holds none (WorkDateUnset)
    bool askWorkDate = false;  // LockOR: ask for the working date at start
    QDate periodStart;         // DATN
    QDate periodEnd;           // DATK
    bool useSchedule = false;  // Uroki
    bool autoSave = false;     // AvtSave: grades are saved as they are typed
    int hoursPerLesson = 2;    // MNJ; only 1 and 2 are stored
    QString instName;          // NAIM
    QString instAddress;       // ADR
    QString headPosition;      // DIR_D
    QString headName;          // DIR_FIO
    bool headSign = false;     // DIR_P: print "УТВЕРЖДАЮ"
    QString respPosition;      // OTV_D
    QString respName;          // OTV_FIO
    bool respSign = false;     // OTV_P: print the responsible person's signature
    // ---- the settings file ----
    QString siteLogin;  // "Settings"/"Логин"
    // In the secret store, else "Settings"/"Пароль" encrypted; here in the clear.
    QString sitePassword;
    QString siteTimeout;  // "Settings"/"МПТаймаутСайт" as typed; "150" when never set
};

// Whether a working date as stored means "not set": none, a day of 1899 (the empty date
// of older files) or 1 January 2000. The working date is then today.
bool WorkDateUnset(const QDate& stored);

// Reads the settings record's fields into `options`; the site account stays as it was.
// False, with `options` untouched, without a database, a readable record or its row.
bool ReadSettingsRecord(Database* db, Options& options);

// The study period as the settings record holds it, a date the record holds none of
// empty; false, with nothing set, without the record.
bool ReadStudyPeriod(Database* db, QDate& start, QDate& end);

// Readies the settings record of a database being opened: an empty table gets its row,
// and a working date that is not set is stored as today. Returns the working date now
// in effect (today for a stored value that reads as no date, which stays as stored);
// none without a record.
std::optional<QDate> SettleSettingsRecord(Database* db);

// The site account, the password in the clear (ReadKeptPassword: a password still in
// the settings file moves into the secret store when one runs).
struct SiteAccount {
    QString login;
    QString password;
};
SiteAccount ReadSiteAccount();

// True when the site password is kept in the settings file, where it is only obscured:
// no secret store took it.
bool SitePasswordOnlyObscured();
// What the options dialog says, once, when it left the password only obscured.
QString ObscuredPasswordNoticeText();
// True the first time the notice is due (the password is only obscured and the user was
// never told); records that it was told.
bool TakeObscuredPasswordNotice();

// Reads the options into `options`. Without the settings record (no database, no
// row) the record's values keep what `options` held; the site account is read all the
// same. Stored hours other than 1 and 2 keep `options`' hours when those are 1 or 2,
// else give 2. Returns false, with the reason in `error`, when the record cannot be read
// at all: the stored options must then not be written over.
bool LoadOptions(Database* db, Options& options, QString* error = nullptr);

// The options in effect (the settings record's; the site account is not kept).
Options CurrentOptions();
// Puts options in effect. The study period is read by the main window on its own, so
// it is set only with `withPeriod`; hours other than 1 and 2 leave gHoursPerLesson.
void ApplyOptions(const Options& options, bool withPeriod);

// Stores the options: the settings record whole, in one transaction, with the site
// account written to the settings file before it commits (and put back when the commit
// fails), so both are stored or neither is. The password goes to the secret store just
// before the transaction (and what the store held is put back when the save fails), and
// "Пароль" is then emptied; where no store takes it, "Пароль" keeps it encrypted. Empty
// texts are stored as "нет"; hours other than 1 and 2 are not stored. On failure returns
// false with the reason, the text that follows "Не удалось сохранить параметры. ".
// `loadError` is what LoadOptions said when the options being saved were read: a record
// that could not be read is not written over, and that is the reason.
// With `asShown`, the options as the dialog showed them when it was loaded, a value of
// the record left as shown is not written: the record keeps it as it is stored (a text
// longer than its field, a date in a form the dialog cannot read, hours other than 1 and
// 2, an empty or null field), but for a working date stored as not set (WorkDateUnset: 1
// January 2000, a day of 1899), which takes the date shown. A text the user changed is
// stored as long as the one shown was.
bool SaveOptions(Database* db, const Options& options, const QString& loadError, QString* reason,
                 const Options* asShown = nullptr);

class QObject;
// Windows that show what the options decide follow a save: after the options were
// stored and applied, NotifyOptionsSaved runs each call whose owner still lives.
void OnOptionsSaved(QObject* owner, std::function<void()> call);
void NotifyOptionsSaved();
