#pragma once

#include "foundation/Db.h"

#include <QDate>

namespace ravo::admin::demo {

// Claim slips of the demo's store links, written after the released slips and the counters: for the
// first links with released slips one claim slip each, in turn entered, printed, audited with a
// reconciliation deduction, audited for payment, mailed and received, and voided; the source slips of
// the active ones are marked claimed, audited slips carry their deduction and supplement items, and
// the claim counters continue after them. Most released slips stay open for new claims.
bool writeClaims(const Db &central, const QDate &today, DbError *error);

} // namespace ravo::admin::demo
