#pragma once

#include <QSqlResult>

struct pg_result;

namespace ravo {

// The answer to a statement Db sent itself over libpq (one with out-of-line values), shaped as the
// PostgreSQL driver's own result so callers read it through QSqlQuery as any other. Values decode
// as the driver decodes them: integers, floating and numeric as numbers, dates and times as Qt's,
// booleans, bytea as bytes, the rest as text.
class ServerRows : public QSqlResult
{
public:
    // Takes ownership of `result`; a failed result becomes the query's error, with the server's
    // SQLSTATE as its native code so ConnectionHealth can tell a lost session.
    ServerRows(const QSqlDriver *driver, pg_result *result, const QString &failureWhenNull);
    ~ServerRows() override;
    ServerRows(const ServerRows &) = delete;
    ServerRows &operator=(const ServerRows &) = delete;

protected:
    QVariant data(int field) override;
    bool isNull(int field) override;
    bool reset(const QString &) override { return false; }
    bool fetch(int row) override;
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(size() - 1); }
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;

private:
    pg_result *m_result = nullptr;
};

} // namespace ravo
