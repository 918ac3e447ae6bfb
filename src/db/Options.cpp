#include "db/Options.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <utility>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/SecretStore.h"
#include "platform/Settings.h"
#include "platform/SitePassword.h"

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kLoginKey = QStringLiteral("Логин");
const QString kPasswordKey = QStringLiteral("Пароль");
const QString kTimeoutKey = QStringLiteral("МПТаймаутСайт");
const QString kDefaultTimeout = QStringLiteral("150");
const QString kNoticeKey = QStringLiteral("PasswordObscuredNotice");

QString errorText(const DbError& e) { return QStringLiteral("Ошибка: ") + e.text(); }

QString fieldText(const QVariant& v) { return v.isValid() ? v.toString() : QString(); }

// An empty detail is stored as "нет", as the printed documents expect something there.
QString storedText(const QString& text) { return text.isEmpty() ? QStringLiteral("нет") : text; }

bool usableHours(qint64 hours) { return hours == 1 || hours == 2; }

// A date field as stored; the engine may hand back a date with a time.
QDate storedDate(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    return v.toDate();
}

// The settings record of `db`: its one row, or null without a database or a
// readable table. `error` gets the reason of an unreadable one.
std::unique_ptr<Recordset> openRecord(Database* db, QString* error = nullptr) {
    if (!db) return nullptr;
    std::unique_ptr<Recordset> rs = db->openRecordset(QStringLiteral("select rasp.* from rasp;"));
    if (!rs && error) *error = errorText(db->lastError());
    return rs;
}

// The option values in effect that no other variable holds: the institution's details.
Options& inEffect() {
    static Options options;
    return options;
}

void readRecord(const Recordset& rs, Options& o) {
    const auto flag = [&rs](const char* field, bool& target) {
        const QVariant v = rs.value(QString::fromLatin1(field));
        if (v.isValid()) target = v.toBool();
    };
    const auto date = [&rs](const char* field, QDate& target) {
        const QDate d = storedDate(rs.value(QString::fromLatin1(field)));
        if (d.isValid()) target = d;
    };
    const auto text = [&rs](const char* field, QString& target) {
        target = fieldText(rs.value(QString::fromLatin1(field)));
    };

    const QDate datr = storedDate(rs.value(QStringLiteral("DATR")));
    o.workDate = WorkDateUnset(datr) ? QDate::currentDate() : datr;
    flag("AvtSave", o.autoSave);
    date("DATN", o.periodStart);
    date("DATK", o.periodEnd);
    flag("Uroki", o.useSchedule);
    text("NAIM", o.instName);
    text("ADR", o.instAddress);
    text("DIR_D", o.headPosition);
    text("DIR_FIO", o.headName);
    text("OTV_D", o.respPosition);
    text("OTV_FIO", o.respName);
    flag("DIR_P", o.headSign);
    flag("OTV_P", o.respSign);
    // Asking for the working date is off unless the record says so.
    const QVariant ask = rs.value(QStringLiteral("LockOR"));
    o.askWorkDate = ask.isValid() && ask.toBool();
    const qint64 hours = ValKey(rs.value(QStringLiteral("MNJ")));
    o.hoursPerLesson = usableHours(hours) ? int(hours) : 0;
}

// The site password as it was in the secret store before a save wrote it there, put
// back when the save fails.
class StoreUndo {
public:
    StoreUndo(SecretStore& store, QString key, bool had, QString previous)
        : store_(&store), key_(std::move(key)), had_(had), previous_(std::move(previous)) {}
    StoreUndo(const StoreUndo&) = delete;
    StoreUndo& operator=(const StoreUndo&) = delete;
    ~StoreUndo() {
        if (!store_) return;
        if (had_)
            store_->write(key_, previous_);
        else
            store_->remove(key_);
    }
    void keep() { store_ = nullptr; }

private:
    SecretStore* store_;
    QString key_;
    bool had_;
    QString previous_;
};

}  // namespace

SiteAccount ReadSiteAccount() {
    return {GetSetting(kSettings, kLoginKey, QString()), ReadKeptPassword(KeptPassword::Site)};
}

bool SitePasswordOnlyObscured() { return !GetSetting(kSettings, kPasswordKey).isEmpty(); }

QString ObscuredPasswordNoticeText() {
    return QStringLiteral(
        "Хранилище паролей рабочего стола недоступно, поэтому пароль для входа на сайт "
        "сохранен в файле настроек программы. Там он только скрыт, а не защищен.");
}

bool TakeObscuredPasswordNotice() {
    if (!SitePasswordOnlyObscured()) return false;
    if (GetSetting(kSettings, kNoticeKey) == QLatin1String("1")) return false;
    SaveSetting(kSettings, kNoticeKey, QStringLiteral("1"));
    return true;
}

bool WorkDateUnset(const QDate& stored) {
    return !stored.isValid() || stored.year() == 1899 || stored == QDate(2000, 1, 1);
}

bool ReadSettingsRecord(Database* db, Options& options) {
    std::unique_ptr<Recordset> rs = openRecord(db);
    if (!rs || rs->eof()) return false;
    readRecord(*rs, options);
    return true;
}

bool ReadStudyPeriod(Database* db, QDate& start, QDate& end) {
    std::unique_ptr<Recordset> rs = openRecord(db);
    if (!rs || rs->eof()) return false;
    start = storedDate(rs->value(QStringLiteral("DATN")));
    end = storedDate(rs->value(QStringLiteral("DATK")));
    return true;
}

std::optional<QDate> SettleSettingsRecord(Database* db) {
    if (!db) return std::nullopt;
    std::unique_ptr<Recordset> rs = db->openTable(QStringLiteral("RASP"));
    if (!rs) return std::nullopt;
    if (rs->eof()) {
        if (rs->addNew() && !rs->update()) rs->cancelUpdate();
    }
    rs->moveFirst();
    if (rs->eof()) return std::nullopt;
    const QVariant stored = rs->value(QStringLiteral("DATR"));
    const QDate date = storedDate(stored);
    // A value that is there but reads as no date (a day number, a text another tool
    // wrote) is the file's own: the program works on today and leaves it as stored.
    if (!date.isValid() && !stored.isNull()) return QDate::currentDate();
    if (WorkDateUnset(date) && rs->edit()) {
        rs->setValue(QStringLiteral("DATR"), QDate::currentDate());
        if (!rs->update()) rs->cancelUpdate();
    }
    return storedDate(rs->value(QStringLiteral("DATR")));
}

bool LoadOptions(Database* db, Options& options, QString* error) {
    const int hoursBefore = options.hoursPerLesson;
    std::unique_ptr<Recordset> rs = openRecord(db, error);
    const bool readable = !db || rs;
    // Without the record the values stay what they were; only the hours are checked.
    if (rs && !rs->eof())
        readRecord(*rs, options);
    else
        options.hoursPerLesson = 0;
    if (!usableHours(options.hoursPerLesson))
        options.hoursPerLesson = usableHours(hoursBefore) ? hoursBefore : 2;

    const SiteAccount account = ReadSiteAccount();
    options.siteLogin = account.login;
    options.sitePassword = account.password;
    options.siteTimeout = GetSetting(kSettings, kTimeoutKey, kDefaultTimeout);
    return readable;
}

Options CurrentOptions() {
    // The institution's details as last applied; the values the journals read from their
    // variables, which other code may have moved since.
    Options o = inEffect();
    o.workDate = gWorkDate;
    o.askWorkDate = gAskWorkDate;
    o.periodStart = gPeriodStart;
    o.periodEnd = gPeriodEnd;
    o.useSchedule = gUseSchedule;
    o.autoSave = gAutoSave;
    o.hoursPerLesson = gHoursPerLesson;
    return o;
}

void ApplyOptions(const Options& o, bool withPeriod) {
    gWorkDate = o.workDate;
    gAskWorkDate = o.askWorkDate;
    if (withPeriod) {
        gPeriodStart = o.periodStart;
        gPeriodEnd = o.periodEnd;
    }
    gUseSchedule = o.useSchedule;
    gAutoSave = o.autoSave;
    if (usableHours(o.hoursPerLesson)) gHoursPerLesson = o.hoursPerLesson;
    // The site account is never kept in effect.
    Options details = o;
    details.siteLogin = Options().siteLogin;
    details.sitePassword = Options().sitePassword;
    details.siteTimeout = Options().siteTimeout;
    inEffect() = details;
}

bool SaveOptions(Database* db, const Options& o, const QString& loadError, QString* reason,
                 const Options* asShown) {
    const auto fail = [reason](const QString& why) {
        if (reason) *reason = why;
        return false;
    };

    // The record is written whole or not at all; the settings change only with it.
    if (!db) return fail(QStringLiteral("Нет открытой базы данных."));
    if (!loadError.isEmpty()) return fail(loadError);

    // The password goes to the secret store when one takes it, before the transaction:
    // the store may wait for the desktop's unlock prompt. A failed save puts back what
    // the store held.
    SecretStore& store = TheSecretStore();
    const QString secretKey = KeptPasswordSecretKey(KeptPassword::Site);
    std::unique_ptr<StoreUndo> undo;
    bool inStore = false;
    if (store.available()) {
        QString previous;
        const SecretStore::ReadResult had = store.read(secretKey, &previous);
        const bool found = had == SecretStore::ReadResult::Found;
        if (had == SecretStore::ReadResult::Failed) {
            inStore = false;
        } else if (o.sitePassword.isEmpty() ? !found : found && previous == o.sitePassword) {
            inStore = true;  // the store holds it already
        } else if (o.sitePassword.isEmpty() ? store.remove(secretKey)
                                            : store.write(secretKey, o.sitePassword)) {
            inStore = true;
            undo = std::make_unique<StoreUndo>(store, secretKey, found, previous);
        }
    }
    const QString encrypted =
        inStore || o.sitePassword.isEmpty() ? QString() : EncryptSitePassword(o.sitePassword);
    // An empty result for a password would silently drop the account.
    if (!inStore && !o.sitePassword.isEmpty() && encrypted.isEmpty())
        return fail(QStringLiteral("Не удалось зашифровать пароль для входа на сайт."));

    Transaction tx(db);
    if (!tx.active()) return fail(errorText(db->lastError()));
    std::unique_ptr<Recordset> rs = db->openTable(QStringLiteral("RASP"));
    if (!rs) return fail(errorText(db->lastError()));
    if (rs->eof()) return fail(QStringLiteral("В базе данных нет записи параметров."));
    // What the save writes: every value, or with `asShown` those the user changed.
    struct Value {
        const char* field;
        QVariant value;
        bool write;
        qsizetype room;  // a text: the length of the one shown
    };
    const auto flag = [asShown](const char* field, bool value, bool shown) {
        return Value{field, value, !asShown || value != shown, 0};
    };
    const auto text = [asShown](const char* field, const QString& value, const QString& shown) {
        return Value{field, storedText(value), !asShown || value != shown,
                     asShown ? shown.size() : 0};
    };
    const auto date = [asShown](const char* field, const QDate& value, const QDate& shown) {
        return Value{field, value, !asShown || value != shown, 0};
    };
    const Options& s = asShown ? *asShown : o;
    const QDate storedWorkDate = storedDate(rs->value(QStringLiteral("DATR")));
    Value workDate = date("DATR", o.workDate, s.workDate);
    workDate.write = workDate.write || (storedWorkDate.isValid() && WorkDateUnset(storedWorkDate));
    const QList<Value> values = {
        flag("AvtSave", o.autoSave, s.autoSave),
        flag("LockOR", o.askWorkDate, s.askWorkDate),
        flag("Uroki", o.useSchedule, s.useSchedule),
        text("DIR_D", o.headPosition, s.headPosition),
        text("DIR_FIO", o.headName, s.headName),
        flag("DIR_P", o.headSign, s.headSign),
        text("OTV_D", o.respPosition, s.respPosition),
        text("OTV_FIO", o.respName, s.respName),
        flag("OTV_P", o.respSign, s.respSign),
        text("ADR", o.instAddress, s.instAddress),
        text("NAIM", o.instName, s.instName),
        workDate,
        date("DATN", o.periodStart, s.periodStart),
        date("DATK", o.periodEnd, s.periodEnd),
        {"MNJ", o.hoursPerLesson,
         usableHours(o.hoursPerLesson) && (!asShown || o.hoursPerLesson != s.hoursPerLesson), 0},
    };
    bool ok = rs->edit();
    for (const Value& v : values) {
        if (!ok) break;
        if (v.write) ok = rs->setValue(QString::fromLatin1(v.field), v.value, v.room);
    }
    if (ok) ok = rs->update();
    if (!ok) {
        const DbError e = rs->error();
        rs->cancelUpdate();
        return fail(errorText(e));
    }
    // The settings go with the record: a store that cannot be written keeps the record
    // as it was.
    const QList<QPair<QString, QString>> before = {
        {kLoginKey, GetSetting(kSettings, kLoginKey)},
        {kPasswordKey, GetSetting(kSettings, kPasswordKey)},
        {kTimeoutKey, GetSetting(kSettings, kTimeoutKey, kDefaultTimeout)},
    };
    if (!SaveSettings(
            kSettings,
            {{kLoginKey, o.siteLogin}, {kPasswordKey, encrypted}, {kTimeoutKey, o.siteTimeout}}))
        return fail(SettingsWriteFailureText());
    if (!tx.commit()) {
        SaveSettings(kSettings, before);
        return fail(errorText(db->lastError()));
    }
    if (undo) undo->keep();
    return true;
}

namespace {
struct OptionsFollower {
    QPointer<QObject> owner;
    std::function<void()> call;
};
QList<OptionsFollower>& optionsFollowers() {
    static QList<OptionsFollower> followers;
    return followers;
}
}  // namespace

void OnOptionsSaved(QObject* owner, std::function<void()> call) {
    if (owner && call) optionsFollowers().append({owner, std::move(call)});
}

void NotifyOptionsSaved() {
    QList<OptionsFollower>& followers = optionsFollowers();
    followers.removeIf([](const OptionsFollower& f) { return f.owner.isNull(); });
    // A call may open or close windows: run a copy, each only while its owner lives.
    const QList<OptionsFollower> now = followers;
    for (const OptionsFollower& f : now)
        if (f.owner) f.call();
}
