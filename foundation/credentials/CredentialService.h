#pragma once

#include "foundation/Db.h"

#include <QDateTime>
#include <optional>

namespace ravo {

// What the credential lookup hands back. All empty but the maintenance marker of the control record
// when the password is wrong or the user unknown.
struct UserCredentials
{
    QString controlRecord;
    QString dbsPassword;
    QString dbUser;
    QString encodeYn;
    QString useTempYn;
};

// The credential service (sswdctl): the only code that talks to the credential database DBSSWD.
// On PostgreSQL the clients' role reaches twd, swd and dbip only through the server-side functions
// that LoginAccounts installs; the embedded (SQLite) database is read directly, with the same results.
class CredentialService
{
public:
    explicit CredentialService(const Db &db) : m_db(db) {}

    // Connects DBSSWD when it is not connected (alias by the session's network selector) and, on a
    // new connection, records the server address that answered. The Db is not open on failure.
    static Db connect(DbError *error = nullptr);
    // The credential server's address found by the portal's network bootstrap.
    static void setRememberedServerAddress(const QString &address);
    static QString rememberedServerAddress();

    std::optional<UserCredentials> fetchUserCredentials(const QString &userId, const QString &password,
                                                        DbError *error = nullptr) const;

    // Address of a server by name; the names "dbsys備用" and "dbsys備用2" pick the backups of "dbsys".
    // Empty when there is none or the lookup fails.
    QString serverAddress(const QString &name, DbError *error = nullptr) const;

    enum class Check { Matches, Wrong, Failed };
    Check checkPassword(const QString &userId, const QString &password, DbError *error = nullptr) const;
    // Stores a new password encoded, after checking the old one again; Wrong when it no longer matches.
    Check storePassword(const QString &userId, const QString &oldPassword, const QString &newPassword,
                        const QDateTime &pcNow, DbError *error = nullptr) const;

    // Names of the server-side functions (PostgreSQL).
    static const char *const FetchFunction;
    static const char *const AddressFunction;
    static const char *const ChangeFunction;

private:
    struct Row
    {
        QString storedPassword;
        QString encodeYn;
        QString useTempYn;
        QString dbsPassword;
        QString dbsUser;
    };
    std::optional<Row> readRow(const QString &userId, DbError *error) const;
    static bool matches(const Row &row, const QString &password);

    Db m_db;
};

} // namespace ravo
