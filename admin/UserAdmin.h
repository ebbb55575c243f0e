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
};

// A platform user: its ssuser row in the central database and its credential row.
bool addPlatformUser(const Db &central, const Db &credentials, const NewUser &user, DbError *error);

// Puts the operator's reset password into the user's credential row; the user must change it.
bool resetUserPassword(const Db &credentials, const QString &userId, DbError *error);

} // namespace ravo::admin
