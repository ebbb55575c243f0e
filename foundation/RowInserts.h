#pragma once

#include "foundation/Db.h"
#include "foundation/SqlDialect.h"

#include <QList>
#include <QStringList>

#include <utility>

namespace ravo {

// The statements that put `rows` (text values, one per column) into `table`, as they are sent. On
// PostgreSQL one statement carries each column as a single array value, so a selection of thousands
// of rows costs one round trip; elsewhere a hundred rows a statement keeps the bound values under
// every engine's limit.
QList<std::pair<QString, Params>> insertTextRows(const SqlDialect &dialect, const QString &table,
                                                 const QStringList &columns, const QList<QStringList> &rows);

} // namespace ravo
