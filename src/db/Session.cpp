#include "db/Session.h"

#include <memory>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "db/TextRules.h"
#include "platform/PasswordHash.h"

namespace {

struct SignedInUser {
    bool signedIn = false;
    qint64 id = 0;
    QString name;
    int role = kRoleAdministrator;
};

SignedInUser gUser;

// A stored password matches by its hash; a value older versions kept as plain text
// matches by the text itself. No stored password matches only an empty one.
bool passwordMatches(const QString& typed, const QString& stored) {
    if (stored.isEmpty()) return typed.isEmpty();
    if (IsPasswordHash(stored)) return VerifyPassword(typed, stored);
    return typed == stored;
}

// A password an older version kept as plain text is replaced by its hash once its
// owner has given it. A failure leaves it as it was: the next sign-in tries again.
void rehashPassword(qint64 id, const QString& password) {
    const QString hash = HashPassword(password);
    if (hash.isEmpty()) return;
    std::unique_ptr<Recordset> rs =
        gDatabase->openTable(QStringLiteral("USERS"), QStringLiteral("IDU = ?"), {id});
    if (!rs || rs->eof()) return;
    if (!rs->edit() || !rs->setValue(QStringLiteral("PSSW"), hash) || !rs->update())
        rs->cancelUpdate();
}

// The user of the current row of a USERS query becomes the signed-in one.
void signInRow(const Recordset& rs) {
    gUser.signedIn = true;
    gUser.id = ValKey(rs.value(QStringLiteral("IDU")));
    gUser.name = rs.value(QStringLiteral("NAIM")).toString();
    gUser.role = Session::RoleOf(rs.value(QStringLiteral("ROLE")));
}

}  // namespace

int Session::RoleOf(const QVariant& stored) {
    if (!stored.isValid() || IsNullVariant(stored) || IsEmptyVariant(stored)) return kRoleUser;
    bool whole = false;
    qlonglong code = 0;
    switch (stored.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            code = stored.toLongLong(&whole);
            break;
        case QMetaType::Double: {
            const double d = stored.toDouble();
            whole = d == 0.0 || d == 1.0;
            code = qlonglong(d);
            break;
        }
        case QMetaType::QString:
            code = stored.toString().toLongLong(&whole);
            break;
        default:
            break;
    }
    if (whole && code == kRoleAdministrator) return kRoleAdministrator;
    if (whole && code == kRoleDispatcher) return kRoleDispatcher;
    return kRoleUser;
}

bool Session::AnyUserHasPassword() {
    if (!gDatabase) return false;
    const QVariant n = gDatabase->scalar(
        QStringLiteral("SELECT Count(*) FROM USERS WHERE coalesce(USERS.PSSW, '') <> ''"));
    return ValKey(n) > 0;
}

bool Session::SignIn(const QString& name, const QString& password) {
    const QString key = NameKey(name);
    if (!gDatabase || key.isEmpty()) return false;
    // The users are few: each stored name is read and judged by the one name key, which
    // the engine cannot apply itself.
    std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
        QStringLiteral("SELECT USERS.IDU, USERS.NAIM, USERS.ROLE, USERS.PSSW FROM USERS "
                       "ORDER BY USERS.IDU"));
    if (!rs) return false;
    // Names need not be unique: the first user of that name whose password fits.
    for (; !rs->eof(); rs->moveNext()) {
        if (NameKey(rs->value(QStringLiteral("NAIM")).toString()) != key) continue;
        const QString stored = rs->value(QStringLiteral("PSSW")).toString();
        if (!passwordMatches(password, stored)) continue;
        signInRow(*rs);
        if (!stored.isEmpty() && !IsPasswordHash(stored)) rehashPassword(gUser.id, password);
        return true;
    }
    return false;
}

bool Session::SignInAgain(qint64 id, const QString& name) {
    SignOut();
    if (!gDatabase || id <= 0) return false;
    std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
        QStringLiteral("SELECT USERS.IDU, USERS.NAIM, USERS.ROLE FROM USERS WHERE USERS.IDU = ?"),
        {id});
    if (!rs || rs->eof() || rs->value(QStringLiteral("NAIM")).toString() != name) return false;
    signInRow(*rs);
    return true;
}

void Session::SignOut() { gUser = SignedInUser{}; }

bool Session::SignedIn() { return gUser.signedIn; }

qint64 Session::CurrentUserId() { return gUser.signedIn ? gUser.id : 0; }

QString Session::CurrentUserName() { return gUser.signedIn ? gUser.name : QString(); }

int Session::CurrentRole() { return gUser.signedIn ? gUser.role : int(kRoleAdministrator); }

bool Session::IsAdministrator() { return CurrentRole() == kRoleAdministrator; }
