#pragma once

#include <QString>

namespace ravo {

// How the database logins are put together from the credential record; the one place that knows the
// positions and tables, shared by the portal, the modules and the operator's tool.
//
// Control record (swd.pwd_ctrl, positions counted from 1):
//   5-10 and 33-38  the 12-character fingerprint that keys the login caches
//   17 and 49       the login prefix ("00" = none)
//   60-67           the default password for the placeholder "?" ("?" characters are filler)
//   68              the extra character for "u" users whose database user is "u001user"
//   70              the character "f" users get in place of the default's second character
//   80              "x" = maintenance (no login), "F" = the "f" users' variant is in force
class LoginComposition
{
public:
    static QString fingerprint(const QString &controlRecord);
    static QString prefix(const QString &controlRecord);
    static bool underMaintenance(const QString &controlRecord);
    static QString defaultPassword(const QString &controlRecord, const QString &userId,
                                   const QString &dbUser);

    // The password of a database login: prefix + the user's database password, or prefix + the
    // default when that is the placeholder "?"; trimmed. Maintenance is not applied here.
    static QString compose(const QString &controlRecord, const QString &dbsPassword, const QString &userId,
                           const QString &dbUser);
    // What a login under maintenance gets instead of its prefix; no login's password begins with it.
    static QString blockedPrefix();

    // The database login name: the credential record's database user when it sorts after "00000000",
    // else the user id.
    static QString loginName(const QString &userId, const QString &dbUser);
    // The database user name the credential lookup hands out: the user id itself for "u0" users.
    static QString dbUserOf(const QString &userId, const QString &dbsUser);

    // What a caller that has not proven the user's password may see of the control record: only the
    // maintenance marker, since the rest carries every default password.
    static QString redacted(const QString &controlRecord);

    // Credential database. The network selector "1", "2" or "3" picks the key file; anything else is "2".
    static QString normalisedSelector(const QString &netSelector);
    // First line of "c:\pdoxusrs.net<selector>", or the default key string (setting) when it is
    // missing or empty.
    static QString keyString(const QString &netSelector);
    // The credential database's password: 8 characters from fixed places of the key string, five of
    // them through the two substitution tables.
    static QString credentialPassword(const QString &keyString);
    static QString credentialUser();
    // "dbsysv" for the selectors "2" and "3", "DBSYS" otherwise.
    static QString credentialAlias(const QString &netSelector);
};

} // namespace ravo
