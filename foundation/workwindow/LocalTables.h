#pragma once

#include "foundation/Connections.h"
#include "foundation/DbError.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QLockFile;

namespace ravo {

// A temporary table of one window run in the local work database, created by the window's own
// statement ("create table oe032t1 (...)").
struct LocalTable
{
    QString name;
    QString createSql;
    // A guarded table may be used by one copy of the program at a time.
    bool guarded = false;
};

// Drops and creates a window's temporary tables when it opens, so rows of an earlier run are gone.
// The local work database is one file that every copy of the program on the PC shares, and it would
// let two copies use the same table without a word; a guarded table is therefore also held with an OS
// file lock in the work directory for as long as the window is open.
class LocalTables
{
public:
    explicit LocalTables(const QString &connection = Connections::DBS2);
    ~LocalTables();
    LocalTables(const LocalTables &) = delete;
    LocalTables &operator=(const LocalTables &) = delete;

    // False with `inUse` naming the first guarded table another copy holds (nothing is dropped then),
    // or with `error` set when a statement fails.
    bool prepare(const QList<LocalTable> &tables, QString *inUse, DbError *error);
    void release();

    // "相同的暫存檔(oe064t1.db)使用中!"
    static QString inUseText(const QString &table);
    static QString lockFilePath(const QString &table);

private:
    QString m_connection;
    std::vector<std::unique_ptr<QLockFile>> m_locks;
};

} // namespace ravo
