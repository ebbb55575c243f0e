#pragma once

#include "foundation/Db.h"

#include <QDate>

namespace ravo::admin::demo {

// The supplier items and quotations of the demo's supplier companies, written after the catalogue and
// the store links: per company two catalogue items taken over as approved and quoted to its linked
// stores (unsent, being uploaded, and sent with the store's answer), and one item of its own in each
// verification state (waiting, sent back with the verifier's message, refused, not approved, and one
// marked deleted).
bool writeQuotations(const Db &central, const QDate &today, DbError *error);

} // namespace ravo::admin::demo
