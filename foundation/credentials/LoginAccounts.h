#pragma once

#include "foundation/Db.h"

namespace ravo {

// The database logins that the composed passwords open; the operator's tool sets them up.
//
// PostgreSQL: every platform user logs in under its own role (LoginComposition::loginName) with its
// composed password; the module user of the settings is a role without login that holds the rights on
// the central tables and that every user's role is a member of. The credential database's client role
// (setting login/credential_user) may only run the credential service's functions. Roles this tool
// makes carry a comment, and a role without it (or a superuser) is never touched.
//
// SQLite has no server login: the same names and passwords are kept as salted hashes in a table of the
// database file itself, and Connections asks verifyEmbedded before it opens such a file.
class LoginAccounts
{
public:
    static bool prepareCentral(const Db &central, DbError *error);
    static bool prepareCredentials(const Db &credentials, DbError *error);

    // The login of one platform user, composed from its credential row; refuses a login name that
    // another user shares with a different password.
    static bool setUserLogin(const Db &central, const Db &credentials, const QString &userId, DbError *error);

    // One login with its password; `member` makes it a member of the module user's role (PostgreSQL).
    static bool setLogin(const Db &db, const QString &loginName, const QString &password, bool member,
                         DbError *error);

    // The login names of the users in the credential database.
    static QStringList userLogins(const Db &credentials, DbError *error);
    // Takes the logins away from these names (PostgreSQL: NOLOGIN and no password, only on roles this
    // tool made; SQLite: the stored hash is removed), e.g. for users a new demo platform no longer has.
    static bool disableLogins(const Db &central, const QStringList &loginNames, DbError *error);

    // Whether `password` opens `loginName` in the embedded database file.
    static bool verifyEmbedded(const QString &databaseFile, const QString &loginName, const QString &password,
                               DbError *error);

    // Letters, digits and "_" only (1 to 63 characters, not beginning with "pg_").
    static bool isValidLoginName(const QString &name);
    // Names a platform user's login may never take: the module role, the credential client role, the
    // server's own roles and words (any case).
    static bool isReservedLoginName(const QString &name);

    // PostgreSQL's SCRAM-SHA-256 secret of a password, as the server stores it.
    static QString scramSecret(const QString &password, const QByteArray &salt, int iterations = 4096);
    static bool scramMatches(const QString &secret, const QString &password);

    static const char *const EmbeddedTable;

private:
    static bool installHelpers(const Db &db, DbError *error);
};

} // namespace ravo
