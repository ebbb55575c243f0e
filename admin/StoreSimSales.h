#pragma once

#include "foundation/Db.h"

#include <QDate>
#include <QString>

namespace ravo::admin {

struct StoreSalesResult
{
    int items = 0;   // items of the vendor with fresh period sales
    int bundles = 0; // bundles with a day's sales written
};

// Uploads a store's sales figures for one vendor's items as the store's program does every night: the
// period sales of the 28 days before `today` (powrsa, replacing the vendor's rows), yesterday's bundle
// sales (sasagi) of the bundles those items are part of, and a stock balance (imbaln) for items that
// have none. The quantities change from day to day but are the same for the same day. Caller owns the
// transaction.
bool simulateSales(const Db &central, const QString &store, const QString &vendor, const QDate &today,
                   StoreSalesResult *result, DbError *error);

} // namespace ravo::admin
