#pragma once

#include "foundation/Db.h"

#include <QDate>
#include <QMap>

namespace ravo::admin {

// What the sales windows need beyond the demo's stores, items and today's sales: the head stores'
// own item lists (the item data window offers stores of type 1 and 2, which are the head stores) and
// the uploads of the last days, some in packs of two, for the real-time quantities. Written from the
// rows already there, so it runs after the demo's other tables; adds its row counts to `rowCounts`.
bool writeSalesInfoDemo(const Db &central, const QDate &today, QMap<QString, qint64> *rowCounts,
                        DbError *error);

} // namespace ravo::admin
