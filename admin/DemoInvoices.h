#pragma once

#include "foundation/Db.h"

#include <QDate>

namespace ravo::admin::demo {

// Invoice records the uninvoiced shipment list shows whatever the seed: at the first store of every
// supplier's first vendor number, one delivery still waiting for its invoice ("未開"), and beside it a
// voided one and a receipt, which the list leaves out. Their slip numbers ("IV" and the vendor number) belong
// to no released slip, so the claim windows never meet them.
bool writeUninvoicedRecords(const Db &central, const QDate &today, DbError *error);

} // namespace ravo::admin::demo
