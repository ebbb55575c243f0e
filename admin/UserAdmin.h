#pragma once

#include "foundation/Db.h"

namespace ravo::admin {

struct NewUser
{
    QString userId;
    QString password;
    QString company;
    QString name;
    QString level;
    bool operatorUser = false;
    // The company's business number (統一編號), the account the portal asks for. Written into the
    // company's registration row when it has none; a company without one can never log in.
    QString taxNo;
};

// A platform user: its ssuser row in the central database, its credential row (with a database
// password of its own) and the database login that its composed password opens. The company's
// registration row (imfcty_ask) is created or kept with its business number.
bool addPlatformUser(const Db &central, const Db &credentials, const NewUser &user, DbError *error);

// User ids: a lower-case letter and 1 to 7 lower-case letters or digits (the id names the user's
// database login, so it must not be able to name anything else).
bool isValidUserId(const QString &userId);

// The database logins of every user of the credential database, with the roles and rights they need
// (on PostgreSQL the central URL's user must be allowed to create roles).
bool setUpLogins(const Db &central, const Db &credentials, DbError *error);

// Gives the user a random one-time password (returned once in `oneTimePassword`, stored encoded and
// marked use_temp_yn = "Y"); it opens the portal, which launches nothing until the user changed it.
bool resetUserPassword(const Db &credentials, const QString &userId, QString *oneTimePassword,
                       DbError *error);

} // namespace ravo::admin
