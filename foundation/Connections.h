#pragma once

#include "foundation/Db.h"
#include "platform/OdbcDataSources.h"

#include <QHash>
#include <functional>
#include <optional>

namespace ravo {

// The named connections every program refers to: DBS0 (central database), DBS (company connection
// to the same server), DBS2 (local work database), DBSSWD (credential database) and the logical DBSP.
// Each stands behind an alias, which is a per-user data source; the login values come from a handler
// the program installs, so that no connection ever falls back to a built-in user.
class Connections
{
public:
    static const QString DBS0;
    static const QString DBS;
    static const QString DBS2;
    static const QString DBSSWD;
    static const QString DBSP;
    static const QString LocalAlias; // "RAVOPC"

    struct Login
    {
        QString user;
        QString password;
    };
    using LoginHandler = std::function<std::optional<Login>(const QString &connectionName)>;
    // Decides whether a login may open an embedded (SQLite) database, which has no server to ask.
    using EmbeddedLoginCheck =
        std::function<bool(const QString &connectionName, const DataSource &source, const Login &login, DbError *error)>;

    static Connections &instance();

    void setAlias(const QString &name, const QString &alias);
    QString alias(const QString &name) const;
    void setLoginHandler(const QString &name, LoginHandler handler);
    void setEmbeddedLoginCheck(EmbeddedLoginCheck check);

    // Connects explicitly; an already open connection is left as it is.
    bool open(const QString &name, DbError *error = nullptr);
    // The connection, opened on first use. When opening fails the returned Db is not open and
    // its statements fail with the driver's message.
    Db db(const QString &name, DbError *error = nullptr);
    // Open, or revived now after the server dropped it (see Db::isOpen).
    bool isOpen(const QString &name) const;
    // The same as a program ends: a dropped connection is tried once more at once, whatever the
    // pause between attempts, with a short connect timeout, so that the session log is checked out
    // if the server is back and the program does not hang if it is not.
    bool isOpenAtExit(const QString &name) const;
    static constexpr int ExitConnectTimeoutSec = 3;

    // Many sessions in one process (the load simulator): while a mapping lives on a thread, the
    // names it lists stand for connections the caller opened itself under other names, one set per
    // session, and are never opened from the data sources. Qt's connections belong to the thread
    // that opened them, so the mapping is per thread too.
    class ThreadNames
    {
    public:
        explicit ThreadNames(const QHash<QString, QString> &physical);
        ~ThreadNames();
        ThreadNames(const ThreadNames &) = delete;
        ThreadNames &operator=(const ThreadNames &) = delete;

    private:
        QHash<QString, QString> m_physical;
        const QHash<QString, QString> *m_previous;
    };

    // DBSP is DBS0 when the network selector is "2" and DBS when it is "3".
    static QString numberingConnection(const QString &netSelector);

    void close(const QString &name);
    void closeAll();

    // The local work database file ("C:\ravo\ravopc\" mapped onto the root directory).
    static QString localWorkDatabasePath();

private:
    Connections();
    // The connection a name stands for on this thread; null when nothing maps it.
    static const QString *mapped(const QString &name);
    bool openDataSource(const QString &name, const DataSource &source, DbError *error);

    QHash<QString, QString> m_aliases;
    QHash<QString, LoginHandler> m_loginHandlers;
    EmbeddedLoginCheck m_embeddedCheck;
};

} // namespace ravo
