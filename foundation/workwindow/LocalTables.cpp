#include "foundation/workwindow/LocalTables.h"

#include "foundation/Db.h"
#include "foundation/SessionContext.h"
#include "platform/WinPath.h"

#include <QLockFile>
#include <QRegularExpression>

namespace ravo {

namespace {
// Table names come from the windows' code, but they end up in statements and file names.
bool plainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}
} // namespace

LocalTables::LocalTables(const QString &connection) : m_connection(connection) {}

LocalTables::~LocalTables()
{
    release();
}

QString LocalTables::inUseText(const QString &table)
{
    return QStringLiteral("相同的暫存檔(") + table + QStringLiteral(".db)使用中!");
}

QString LocalTables::lockFilePath(const QString &table)
{
    QString dir = SessionContext::current().work_dir;
    if (!dir.endsWith(QLatin1Char('\\')) && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('\\');
    return WinPath::mapForWriting(dir + table + QStringLiteral(".lck"));
}

bool LocalTables::prepare(const QList<LocalTable> &tables, QString *inUse, DbError *error)
{
    release();
    for (const LocalTable &t : tables) {
        if (!plainName(t.name)) {
            if (error)
                error->userMessage = QStringLiteral("暫存檔名稱錯誤: ") + t.name;
            return false;
        }
    }
    // Every guard first, so a copy that finds one taken leaves the other copy's tables alone.
    for (const LocalTable &t : tables) {
        if (!t.guarded)
            continue;
        auto lock = std::make_unique<QLockFile>(lockFilePath(t.name));
        // Held for the window's whole life; only a dead owner makes it stale, never its age.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            release();
            if (inUse)
                *inUse = t.name;
            return false;
        }
        m_locks.push_back(std::move(lock));
    }
    const Db db = Connections::instance().db(m_connection);
    for (const LocalTable &t : tables) {
        if (db.tableExists(t.name) &&
            !db.run(QStringLiteral("drop table ") + t.name, {}, error, "LocalTables"))
            return false;
        if (!db.run(t.createSql, {}, error, "LocalTables"))
            return false;
    }
    return true;
}

void LocalTables::release()
{
    for (auto &lock : m_locks)
        lock->unlock();
    m_locks.clear();
}

} // namespace ravo
