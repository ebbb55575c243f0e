/*
 * Begins a transaction on PostgreSQL only, keeping any begin error for isOpen() to report.
 */
#include "foundation/WorkTableSession.h"

namespace ravo {

WorkTableSession::WorkTableSession(const Db &db)
{
    if (!db.dialect().isPostgreSQL())
        return;
    m_transaction.emplace(db);
    if (!m_transaction->isActive())
        m_error = m_transaction->error();
}

} // namespace ravo
