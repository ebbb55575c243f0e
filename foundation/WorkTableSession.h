#pragma once

#include "foundation/Db.h"

#include <optional>

namespace ravo {

// Keeps a report's temporary work table on one server session from fill to drop. Behind a transaction
// pooler a temporary table lives only as long as the transaction that made it keeps its server
// connection, so on PostgreSQL the work runs in one transaction; the reports only read, so the rollback
// at the end is their whole end and takes the table along. This keeps the PC's one central connection,
// where a second, session-pooled one for reports would double every PC's logins. SQLite needs none, and
// its transaction would hold the file's write lock through the report.
class WorkTableSession
{
public:
    explicit WorkTableSession(const Db &db);

    // False when the transaction could not begin: the report must not run, since behind a pooler its
    // table would vanish between statements and the user would see a missing table instead of the cause.
    bool isOpen() const { return !m_error; }
    const DbError &error() const { return m_error; }

private:
    std::optional<Transaction> m_transaction;
    DbError m_error;
};

} // namespace ravo
