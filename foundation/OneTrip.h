#pragma once

#include "foundation/Db.h"

namespace ravo {

// Db::scalar() for a statement a connection sends over and over (numbering): on PostgreSQL it is
// prepared once per server session and then costs one round trip, where the driver's own prepare
// sends a PREPARE, an EXECUTE and a DEALLOCATE every time. Elsewhere, and whenever the connection is
// not in a plain usable state (lost, in a transaction the loss cut off, secret values), it is
// Db::scalar() itself, which knows how to revive a connection and word the error. Behind a
// transaction pooler (setting database/transaction_pooler) the statement still goes in one trip, but
// unnamed: the pooler cannot promise the next transaction the server session that holds a named one.
QVariant scalarOneTrip(const Db &db, const QString &sql, const Params &params = {}, DbError *error = nullptr,
                       const char *where = nullptr);

} // namespace ravo
