#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ravo::schema {

// Column kinds of the platform's tables. Widths of text columns count characters.
enum class Type {
    Text,      // char(n)/varchar(n) of the original: varchar(n) on PostgreSQL, TEXT on SQLite
    Memo,      // memo / unbounded text
    Integer,   // int
    SmallInt,  // smallint
    Real,      // float (double)
    Timestamp, // datetime: timestamp(0) on PostgreSQL, 'yyyy-MM-dd HH:mm:ss' TEXT on SQLite
};

struct Column
{
    QString name;
    Type type = Type::Text;
    int width = 0;           // Text only; 0 = unbounded
    QString defaultSql;      // literal SQL default, empty for none
    bool notNull = false;
};

struct Index
{
    QString name;
    QStringList columns;
    bool unique = false;
};

struct Table
{
    QString name;
    QList<Column> columns;
    QStringList primaryKey;
    QList<Index> indexes;

    const Column *column(const QString &name) const;
};

struct Database
{
    QString name;
    QList<Table> tables;
    const Table *table(const QString &name) const;
};

// Shorthands that keep the declarations readable.
inline Column text(const QString &name, int width) { return Column{name, Type::Text, width, {}, false}; }
inline Column flag(const QString &name) { return Column{name, Type::Text, 1, {}, false}; }
inline Column rocDate(const QString &name) { return Column{name, Type::Text, 7, {}, false}; }
inline Column yearMonth(const QString &name) { return Column{name, Type::Text, 5, {}, false}; }
inline Column memo(const QString &name) { return Column{name, Type::Memo, 0, {}, false}; }
inline Column integer(const QString &name) { return Column{name, Type::Integer, 0, {}, false}; }
inline Column smallint(const QString &name) { return Column{name, Type::SmallInt, 0, {}, false}; }
inline Column real(const QString &name) { return Column{name, Type::Real, 0, {}, false}; }
inline Column timestamp(const QString &name) { return Column{name, Type::Timestamp, 0, {}, false}; }
inline Column notNull(Column c) { c.notNull = true; return c; }
inline Column withDefault(Column c, const QString &sql) { c.defaultSql = sql; return c; }
inline Index index(const QString &name, const QStringList &columns) { return Index{name, columns, false}; }
inline Index unique(const QString &name, const QStringList &columns) { return Index{name, columns, true}; }

// The central database (connections DBS0, DBS, DBSP) and the credential database (DBSSWD).
const Database &central();
const Database &credentials();

} // namespace ravo::schema
