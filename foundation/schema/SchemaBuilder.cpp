/*
 * Brings a database up to a declared schema by adding what is missing and then running numbered
 * steps. Tables, columns and indexes become SQL through the connection's dialect, and upgrade()
 * runs it, stopping at the first failure. Existing columns are matched by name alone, so a changed
 * type, width or primary key needs a migration. Generated names are in lower case, while lookups
 * in the declaration ignore case.
 */
#include "foundation/schema/SchemaBuilder.h"

#include <algorithm>

namespace ravo::schema {

namespace {
const QString kVersionTable = QStringLiteral("ravo_schema_version");
}

const Column *Table::column(const QString &n) const
{
    for (const Column &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const Table *Database::table(const QString &n) const
{
    for (const Table &t : tables)
        if (t.name.compare(n, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Only a reference to the declaration is kept, so it has to outlive the builder. Sorting makes
// upgrade() apply the steps in ascending order, however the caller lists them.
SchemaBuilder::SchemaBuilder(const Db &db, const Database &declared, QList<Migration> migrations)
    : m_db(db), m_declared(declared), m_migrations(std::move(migrations))
{
    std::sort(m_migrations.begin(), m_migrations.end(),
              [](const Migration &a, const Migration &b) { return a.version < b.version; });
}

QString SchemaBuilder::columnSql(const Column &c) const
{
    const SqlDialect &d = m_db.dialect();
    QString type;
    switch (c.type) {
    case Type::Text:
        type = d.textType(c.width);
        break;
    case Type::Memo:
        type = d.textType(0);
        break;
    case Type::Integer:
        type = d.integerType();
        break;
    case Type::SmallInt:
        type = d.isSQLite() ? QStringLiteral("INTEGER") : QStringLiteral("smallint");
        break;
    case Type::Real:
        type = d.realType();
        break;
    case Type::Timestamp:
        type = d.timestampType();
        break;
    }
    QString sql = c.name.toLower() + QLatin1Char(' ') + type;
    if (c.notNull)
        sql += QStringLiteral(" not null");
    // The default goes into the statement as it stands, so a string default has to bring its own
    // quotes.
    if (!c.defaultSql.isEmpty())
        sql += QStringLiteral(" default ") + c.defaultSql;
    return sql;
}

QString SchemaBuilder::createTableSql(const Table &t) const
{
    QStringList parts;
    for (const Column &c : t.columns)
        parts << columnSql(c);
    if (!t.primaryKey.isEmpty())
        parts << QStringLiteral("primary key (%1)").arg(t.primaryKey.join(QStringLiteral(", ")).toLower());
    return QStringLiteral("create table %1 (\n  %2\n)").arg(t.name.toLower(), parts.join(QStringLiteral(",\n  ")));
}

// "if not exists" lets upgrade() issue these on each run; an index already present under that name
// stays as it is, even if its declared columns have changed.
QStringList SchemaBuilder::createIndexSql(const Table &t) const
{
    QStringList out;
    for (const Index &i : t.indexes)
        out << QStringLiteral("create %1index if not exists %2 on %3 (%4)")
                   .arg(i.unique ? QStringLiteral("unique ") : QString(), i.name.toLower(), t.name.toLower(),
                        i.columns.join(QStringLiteral(", ")).toLower());
    return out;
}

// Without migrations this is 1, the version upgrade() records as initial; with steps 2 and 3 it is
// 3.
int SchemaBuilder::currentVersion() const
{
    int v = 1;
    for (const Migration &m : m_migrations)
        v = std::max(v, m.version);
    return v;
}

int SchemaBuilder::storedVersion() const
{
    if (!m_db.tableExists(kVersionTable))
        return 0;
    // The maximum over an empty table is null, which toInt() turns into 0, the same as having no
    // table.
    return m_db.scalar(QStringLiteral("select max(version) from ") + kVersionTable).toInt();
}

bool SchemaBuilder::upgrade(DbError *error)
{
    if (!m_db.tableExists(kVersionTable)
        && !m_db.run(QStringLiteral("create table %1 (version integer not null, applied %2)")
                         .arg(kVersionTable, m_db.dialect().textType(19)),
                     {}, error, "schema version table"))
        return false;

    for (const Table &t : m_declared.tables) {
        if (!m_db.tableExists(t.name)) {
            if (!m_db.run(createTableSql(t), {}, error, "create table"))
                return false;
        } else {
            const QStringList existing = m_db.columnsOf(t.name);
            for (const Column &c : t.columns) {
                if (existing.contains(c.name.toLower()))
                    continue;
                if (!m_db.run(QStringLiteral("alter table %1 add column %2").arg(t.name.toLower(), columnSql(c)), {},
                              error, "add column"))
                    return false;
            }
        }
        for (const QString &sql : createIndexSql(t))
            if (!m_db.run(sql, {}, error, "create index"))
                return false;
    }

    // A new database gives 0 here, so migrations also run on tables just created in their declared
    // shape and have to cope with that. With 2 stored, step 2 is passed over and step 3 runs.
    const int stored = storedVersion();
    for (const Migration &m : m_migrations) {
        if (m.version <= stored)
            continue;
        // A step without a function only has its number recorded.
        if (m.apply && !m.apply(m_db, error))
            return false;
        if (!m_db.run(QStringLiteral("insert into %1 (version, applied) values (:v, :d)").arg(kVersionTable),
                      {{QStringLiteral("v"), m.version}, {QStringLiteral("d"), m.description.left(19)}}, error,
                      "schema version"))
            return false;
    }
    // Marks a database that came in at 0 as version 1; any higher number written by the loop still
    // wins in max(version).
    if (stored < 1 && !m_db.run(QStringLiteral("insert into %1 (version, applied) values (1, 'initial')").arg(kVersionTable),
                                {}, error, "schema version"))
        return false;
    return true;
}

} // namespace ravo::schema
