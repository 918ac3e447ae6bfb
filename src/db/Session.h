#pragma once
// The signed-in user and the access rights the directories check.
//
// While no row of USERS has a password, nobody signs in and the program runs as the
// administrator. Once any user has a password, start-up asks for a name and password
// (SignIn) before the main window opens, and from then on the role checks apply to
// the user who signed in.

#include <QString>
#include <QVariant>

enum UserRole : int { kRoleAdministrator = 0, kRoleDispatcher = 1, kRoleUser = 2 };

class Session {
public:
    // Whether some row of USERS keeps a password (then start-up must ask for sign-in).
    // False without a database or without the table.
    static bool AnyUserHasPassword();

    // The role a stored USERS.ROLE gives: 0 the administrator, 1 the dispatcher, any
    // other value (another number, a fraction, a text, none) a plain user.
    static int RoleOf(const QVariant& stored);

    // Checks the name (found by the one name key, NameKey, as the record card and the
    // imports find names: letter case, the kind of blank and blanks at either end aside)
    // and the password against USERS; on success that user becomes the
    // signed-in one. A user without a password signs in with an empty one. A wrong
    // name or password changes nothing and returns false.
    static bool SignIn(const QString& name, const QString& password);
    // Signs the user with key `id` and name `name` in again without the password: for a
    // database opened again after that user signed in to it in this run. False, with
    // nobody signed in, when no such user is there any more.
    static bool SignInAgain(qint64 id, const QString& name);
    // Back to nobody signed in (the administrator of a database without passwords).
    static void SignOut();

    static bool SignedIn();
    // The signed-in user's key (USERS.IDU); 0 when nobody signed in.
    static qint64 CurrentUserId();
    static QString CurrentUserName();
    // The signed-in user's role; the administrator's when nobody signed in.
    static int CurrentRole();
    static bool IsAdministrator();
};
