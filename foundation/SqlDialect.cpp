/*
 * Maps a Qt driver name to a database engine and supplies the SQL fragments that engine accepts.
 * Each fragment depends only on the engine fixed at construction and the arguments; the code
 * returns text and executes nothing. Table, column and alias names are pasted in as given, so they
 * must already be valid SQL, while values stay named placeholders that the caller has to bind.
 */
#include "foundation/SqlDialect.h"

namespace ravo {

SqlDialect SqlDialect::forDriver(const QString &qtDriverName)
{
    if (qtDriverName == QLatin1String("QPSQL"))
        return SqlDialect(Engine::PostgreSQL);
    if (qtDriverName == QLatin1String("QODBC"))
        return SqlDialect(Engine::SqlServer);
    // QSQLITE, an empty name and any unrecognised driver all end here, on the engine the
    // constructor also defaults to.
    return SqlDialect(Engine::SQLite);
}

QString SqlDialect::serverNowSql() const
{
    switch (m_engine) {
    case Engine::PostgreSQL:
        return QStringLiteral("select localtimestamp(0)");
    case Engine::SqlServer:
        return QStringLiteral("select getdate()");
    case Engine::SQLite:
        break;
    }
    // SQLite's datetime('now') is UTC, unlike the two local clocks above, so the caller has to
    // consult serverNowIsUtc() before using the value.
    return QStringLiteral("select datetime('now')");
}

QString SqlDialect::createTempTable(const QString &name, const QString &columnDefinitions) const
{
    // The # prefix is what makes a SQL Server table temporary, so the name is passed without it:
    // "w" becomes #w here and plain w on the other engines.
    if (m_engine == Engine::SqlServer)
        return QStringLiteral("create table #%1 (%2)").arg(name, columnDefinitions);
    return QStringLiteral("create temporary table %1 (%2)").arg(name, columnDefinitions);
}

QString SqlDialect::dropTempTableIfExists(const QString &name) const
{
    // SQL Server keeps # tables in tempdb, so object_id must look there rather than in the current
    // database.
    if (m_engine == Engine::SqlServer)
        return QStringLiteral("if object_id('tempdb..#%1') is not null drop table #%1").arg(name);
    return QStringLiteral("drop table if exists %1").arg(name);
}

QString SqlDialect::limitPrefix() const
{
    // Exactly one of limitPrefix() and limitSuffix() is non-empty, so a portable statement
    // includes both and binds :limit_n once.
    return m_engine == Engine::SqlServer ? QStringLiteral(" top (:limit_n) ") : QString();
}

QString SqlDialect::limitSuffix() const
{
    return m_engine == Engine::SqlServer ? QString() : QStringLiteral(" limit :limit_n");
}

QString SqlDialect::linkRestriction(const QString &alias, const QString &param) const
{
    if (alias.isEmpty()) {
        // Without an alias the outer columns cannot be told from the link's inside EXISTS.
        return QStringLiteral("(bran_comp, fcty_no) in (select lnk.bran_comp, lnk.fcty_no from fctycomp lnk"
                              " where lnk.comp_no = :%1)")
            .arg(param);
    }
    // The dot joins the alias here, so "s" yields lnk.bran_comp = s.bran_comp.
    const QString a = alias + QLatin1Char('.');
    return QStringLiteral("exists (select 1 from fctycomp lnk where lnk.bran_comp = %1bran_comp"
                          " and lnk.fcty_no = %1fcty_no and lnk.comp_no = :%2)")
        .arg(a, param);
}

QString SqlDialect::like(const QString &column, const QString &param) const
{
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("%1 like :%2 escape ''").arg(column, param);
    return QStringLiteral("%1 like :%2").arg(column, param);
}

QString SqlDialect::textType(int width) const
{
    if (m_engine == Engine::SQLite)
        return QStringLiteral("TEXT");
    // A width of zero or less means unbounded: 20 gives varchar(20), 0 gives text. The C collation
    // compares by byte value, whatever the database locale.
    if (m_engine == Engine::PostgreSQL)
        return width > 0 ? QStringLiteral("varchar(%1) collate \"C\"").arg(width) : QStringLiteral("text collate \"C\"");
    return width > 0 ? QStringLiteral("nvarchar(%1)").arg(width) : QStringLiteral("nvarchar(max)");
}

QString SqlDialect::realType() const
{
    return m_engine == Engine::PostgreSQL ? QStringLiteral("double precision")
                                          : (m_engine == Engine::SQLite ? QStringLiteral("REAL")
                                                                        : QStringLiteral("float"));
}

QString SqlDialect::integerType() const
{
    return m_engine == Engine::SQLite ? QStringLiteral("INTEGER") : QStringLiteral("integer");
}

QString SqlDialect::timestampType() const
{
    switch (m_engine) {
    case Engine::PostgreSQL:
        return QStringLiteral("timestamp(0)");
    case Engine::SqlServer:
        return QStringLiteral("datetime");
    case Engine::SQLite:
        break;
    }
    // Stored as 'yyyy-MM-dd HH:mm:ss' text so that text order is time order.
    return QStringLiteral("TEXT");
}

} // namespace ravo
