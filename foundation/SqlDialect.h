#pragma once

#include <QString>

namespace ravo {

// Everything that differs between the engines the programs run on sits here, so statements elsewhere
// stay portable: PostgreSQL (production), SQLite (embedded default and the local work database) and
// SQL Server reached through ODBC.
class SqlDialect
{
public:
    enum class Engine { PostgreSQL, SQLite, SqlServer };

    explicit SqlDialect(Engine engine = Engine::SQLite) : m_engine(engine) {}
    static SqlDialect forDriver(const QString &qtDriverName);

    Engine engine() const { return m_engine; }
    bool isPostgreSQL() const { return m_engine == Engine::PostgreSQL; }
    bool isSQLite() const { return m_engine == Engine::SQLite; }

    // A statement returning one column: the server clock as a local date-time in the server's zone
    // (SQLite returns UTC; Db converts it).
    QString serverNowSql() const;
    bool serverNowIsUtc() const { return m_engine == Engine::SQLite; }

    // A table private to this connection; "#tmp1" in the original statements.
    QString createTempTable(const QString &name, const QString &columnDefinitions) const;
    QString dropTempTableIfExists(const QString &name) const;

    // Row limit: prefix goes right after SELECT (SQL Server), suffix at the end (others).
    // The count is a bound parameter named :limit_n.
    QString limitPrefix() const;
    QString limitSuffix() const;

    // Restricts rows of `alias` to the store links (bran_comp, fcty_no) of the company in `param`.
    // Stands for: bran_comp + fcty_no in (select bran_comp + fcty_no from fctycomp where comp_no = :p)
    // written as a pair comparison, which means the same and uses the link index.
    QString linkRestriction(const QString &alias, const QString &param = QStringLiteral("gBran_comp")) const;

    // LIKE with a typed pattern: no escape character on any engine, so "\" is literal.
    QString like(const QString &column, const QString &param) const;

    // Column type names for the few ad-hoc tables the windows create.
    QString textType(int width) const;
    QString realType() const;
    QString integerType() const;
    QString timestampType() const;

private:
    Engine m_engine;
};

} // namespace ravo
