#pragma once

#include "foundation/Db.h"
#include "foundation/schema/Schema.h"

#include <functional>

namespace ravo::schema {

// Numbered upgrade steps that are more than "add what is missing" (data moves, renames).
struct Migration
{
    int version;
    QString description;
    std::function<bool(const Db &, DbError *)> apply;
};

class SchemaBuilder
{
public:
    SchemaBuilder(const Db &db, const Database &declared, QList<Migration> migrations = {});

    QString createTableSql(const Table &table) const;
    QString columnSql(const Column &column) const;
    QStringList createIndexSql(const Table &table) const;

    // Brings the database to the declared shape: creates missing tables, adds missing columns and
    // indexes, then runs the numbered migrations above the stored version. Idempotent. The caller
    // owns the transaction.
    bool upgrade(DbError *error);

    int storedVersion() const;
    int currentVersion() const;

private:
    Db m_db;
    const Database &m_declared;
    QList<Migration> m_migrations;
};

} // namespace ravo::schema
