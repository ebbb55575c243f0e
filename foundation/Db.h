#pragma once

#include "foundation/DbError.h"
#include "foundation/SqlDialect.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>

#include <optional>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcSql)

namespace ravo {

using Params = QVariantMap;

// A value that must never be part of a statement's text: a password, a composed password, a key.
// Bound values reach the PostgreSQL server as literals in the statement text, which every other
// session of the same role reads in pg_stat_activity and which statement logging keeps; a Secret
// travels out of line instead. Wrap such values with Db::secret().
struct Secret
{
    QString value;
};

// The one door to SQL. Every statement of the programs goes through here with its values bound as
// :name parameters; the connection's dialect is known here, and so are the conversions that the
// engines disagree on (date-times as text on SQLite, padded char values on the server).
class Db
{
public:
    Db() = default;
    explicit Db(const QString &connectionName);

    bool isValid() const;
    // Open, or opened again just now: a server connection that the server dropped is revived with its
    // own login (spaced out while the server stays away), so "when connected" checks recover by
    // themselves once the server is back.
    bool isOpen() const;
    QString connectionName() const { return m_name; }
    QSqlDatabase database() const;
    const SqlDialect &dialect() const { return m_dialect; }

    // Runs a statement; for selects the returned query is positioned before the first row. When the
    // server connection was lost it is opened again and the statement sent once more where that is
    // safe; otherwise, and while the server stays away, the error carries ConnectionHealth::LostText
    // for the user (the driver's words stay in driverText and the log).
    std::optional<QSqlQuery> exec(const QString &sql, const Params &params = {}, DbError *error = nullptr,
                                  const char *where = nullptr) const;
    bool run(const QString &sql, const Params &params = {}, DbError *error = nullptr,
             const char *where = nullptr) const;
    int affected(const QString &sql, const Params &params = {}, DbError *error = nullptr,
                 const char *where = nullptr) const;

    // First column of the first row; an invalid QVariant when there is no row or on error.
    QVariant scalar(const QString &sql, const Params &params = {}, DbError *error = nullptr,
                    const char *where = nullptr) const;
    std::vector<QSqlRecord> records(const QString &sql, const Params &params = {},
                                    DbError *error = nullptr, const char *where = nullptr) const;

    // Server clock in the server's zone (PostgreSQL: the session zone; SQLite: UTC converted to the
    // configured server zone).
    QDateTime serverNow(DbError *error = nullptr) const;

    static QVariant secret(const QString &value);

    // False when no transaction could be begun (e.g. another writer held an SQLite file past the busy
    // timeout) or the commit failed; a failed commit has rolled everything back. `error` says why.
    bool transaction(DbError *error = nullptr) const;
    bool commit(DbError *error = nullptr) const;
    bool rollback() const;

    bool tableExists(const QString &table) const;
    QStringList columnsOf(const QString &table) const;

    // Values as the engines hand them back, normalised: text trimmed of padding, date-times parsed.
    static QString text(const QVariant &value);
    static QDateTime dateTime(const QVariant &value);
    static QString formatDateTime(const QDateTime &dt);

private:
    QVariant bindable(const QVariant &value) const;
    bool beginOnServer() const;
    std::optional<QSqlQuery> attempt(const QString &sql, const Params &params, bool *sent,
                                     DbError *error) const;
    std::optional<QSqlQuery> attemptOnServer(const QString &sql, const Params &params, DbError *error) const;
    QString literal(const QVariant &value) const;

    QString m_name;
    SqlDialect m_dialect;
};

// Rolls back unless committed. A guard that is not active after construction holds no transaction:
// the caller must not write (every statement would stand on its own), and error() says why.
class Transaction
{
public:
    explicit Transaction(const Db &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    const DbError &error() const { return m_error; }

private:
    Db m_db;
    bool m_active = false;
    DbError m_error;
};

} // namespace ravo

Q_DECLARE_METATYPE(ravo::Secret)
