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

// The database logins of every user of the credential database, with the roles and rights they need
// (on PostgreSQL the central URL's user must be allowed to create roles).
bool setUpLogins(const Db &central, const Db &credentials, DbError *error);

// Puts the operator's reset password into the user's credential row; the user must change it.
bool resetUserPassword(const Db &credentials, const QString &userId, DbError *error);

} // namespace ravo::admin
