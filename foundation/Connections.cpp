/*
 * Resolves the connection names used by the programs to Qt connections and opens them on demand.
 * db() looks first for a mapping on the current thread, then for an open connection, and finally
 * opens one: the local work database from a fixed path, the others through their alias, data
 * source and login handler. Apart from the local database, a name needs its login handler
 * installed before it is first opened, or the open fails.
 */
#include "foundation/Connections.h"

#include "foundation/ConnectionHealth.h"
#include "foundation/DbUrl.h"
#include "platform/WinPath.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

namespace ravo {

const QString Connections::DBS0 = QStringLiteral("DBS0");
const QString Connections::DBS = QStringLiteral("DBS");
const QString Connections::DBS2 = QStringLiteral("DBS2");
const QString Connections::DBSSWD = QStringLiteral("DBSSWD");
const QString Connections::DBSP = QStringLiteral("DBSP");
const QString Connections::LocalAlias = QStringLiteral("RAVOPC");

namespace {
thread_local const QHash<QString, QString> *t_names = nullptr;
}

// The mapping is copied, so the caller's table may go away. Nested mappings must end in reverse
// order on the same thread, because each destructor puts back the pointer its constructor found.
Connections::ThreadNames::ThreadNames(const QHash<QString, QString> &physical)
    : m_physical(physical), m_previous(t_names)
{
    t_names = &m_physical;
}

Connections::ThreadNames::~ThreadNames()
{
    t_names = m_previous;
}

const QString *Connections::mapped(const QString &name)
{
    if (!t_names)
        return nullptr;
    const auto it = t_names->constFind(name);
    return it == t_names->constEnd() ? nullptr : &it.value();
}

Connections &Connections::instance()
{
    static Connections connections;
    return connections;
}

// DBS0 and DBS start on the same data source. DBSP has no entry since open() turns it into DBS0
// first, and the entry for DBS2 is not read when opening, because that path is fixed.
Connections::Connections()
{
    m_aliases.insert(DBS0, QStringLiteral("posdata"));
    m_aliases.insert(DBS, QStringLiteral("posdata"));
    m_aliases.insert(DBS2, LocalAlias);
    m_aliases.insert(DBSSWD, QStringLiteral("DBSYS"));
}

void Connections::setAlias(const QString &name, const QString &alias)
{
    m_aliases.insert(name, alias);
}

QString Connections::alias(const QString &name) const
{
    return m_aliases.value(name);
}

void Connections::setLoginHandler(const QString &name, LoginHandler handler)
{
    m_loginHandlers.insert(name, std::move(handler));
}

void Connections::setEmbeddedLoginCheck(EmbeddedLoginCheck check)
{
    m_embeddedCheck = std::move(check);
}

QString Connections::numberingConnection(const QString &netSelector)
{
    // Any selector but "3", the empty one included, gives DBS0.
    return netSelector == QLatin1String("3") ? DBS : DBS0;
}

QString Connections::localWorkDatabasePath()
{
    return QDir(WinPath::map(QStringLiteral("C:\\ravo\\ravopc\\"))).filePath(QStringLiteral("ravopc.db"));
}

bool Connections::isOpen(const QString &name) const
{
    // DBSP is replaced before the mapping is consulted, so a thread mapping has to list DBS0: with
    // DBS0 mapped to "s7", DBSP also reaches "s7".
    const QString target = name == DBSP ? DBS0 : name;
    if (const QString *physical = mapped(target))
        return Db(*physical).isOpen();
    return Db(target).isOpen();
}

bool Connections::isOpenAtExit(const QString &name) const
{
    const QString target = name == DBSP ? DBS0 : name;
    // Embedded or unregistered connections never count as lost, so they fall through to the plain
    // check, which opens nothing.
    if (ConnectionHealth::isLost(target))
        return ConnectionHealth::instance().reviveNow(target, ExitConnectTimeoutSec);
    return QSqlDatabase::contains(target) && QSqlDatabase::database(target, false).isOpen();
}

bool Connections::open(const QString &name, DbError *error)
{
    if (isOpen(name))
        return true;
    const QString target = name == DBSP ? DBS0 : name;
    if (target == DBS2) {
        DbUrl url;
        url.kind = DbUrl::Kind::SQLite;
        url.path = localWorkDatabasePath();
        return openDbUrl(url, DBS2, true, error);
    }
    const QString aliasName = alias(target);
    const DataSource source = OdbcDataSources::read(aliasName);
    if (!source.exists()) {
        if (error)
            *error = DbError{QString(), QStringLiteral("data source \"%1\" is not configured").arg(aliasName), {},
                             "Connections::open"};
        return false;
    }
    return openDataSource(target, source, error);
}

bool Connections::openDataSource(const QString &name, const DataSource &source, DbError *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = DbError{QString(), text, {}, "Connections::open"};
        return false;
    };
    const LoginHandler handler = m_loginHandlers.value(name);
    const std::optional<Login> login = handler ? handler(name) : std::nullopt;
    // No login values: the original fell back to the driver's own prompt, which a program cannot
    // answer; the login simply fails instead of trying some built-in user.
    if (!login || login->user.isEmpty())
        return fail(QStringLiteral("no login values for connection %1").arg(name));

    if (source.kind == DataSource::Kind::SQLite) {
        // The check fills in the error itself. For SQLite the login values are used only here,
        // since the URL below carries no user.
        if (m_embeddedCheck && !m_embeddedCheck(name, source, *login, error))
            return false;
        DbUrl url;
        url.kind = DbUrl::Kind::SQLite;
        url.path = source.database;
        return openDbUrl(url, name, false, error);
    }
    if (source.kind == DataSource::Kind::PostgreSQL) {
        DbUrl url;
        url.kind = DbUrl::Kind::PostgreSQL;
        url.host = source.server.isEmpty() ? QStringLiteral("localhost") : source.server;
        url.port = source.port > 0 ? source.port : 5432;
        url.database = source.database;
        url.user = login->user;
        url.password = login->password;
        url.sslMode = source.sslMode;
        return openDbUrl(url, name, false, error);
    }
    // A registration left by an earlier failed or closed connection is dropped so the name can be
    // added afresh.
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    db.setDatabaseName(source.name);
    db.setUserName(login->user);
    db.setPassword(login->password);
    if (!db.open()) {
        // The message is copied first; then the handle is emptied, because Qt expects no live
        // QSqlDatabase copy when a connection is removed.
        const QString text = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return fail(text);
    }
    return prepareSession(name, error);
}

Db Connections::db(const QString &name, DbError *error)
{
    const QString target = name == DBSP ? DBS0 : name;
    if (const QString *physical = mapped(target))
        return Db(*physical);
    if (!isOpen(target))
        open(target, error);
    // Built after opening, since Db picks its SQL dialect from the registered driver in its
    // constructor.
    return Db(target);
}

void Connections::close(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

void Connections::closeAll()
{
    // DBSP is missing because it shares DBS0; connections opened under other names for a thread
    // mapping are left to their caller.
    for (const QString &name : {DBS0, DBS, DBS2, DBSSWD})
        close(name);
}

} // namespace ravo
