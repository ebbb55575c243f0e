#pragma once

#include "foundation/Db.h"

#include <QDate>

namespace ravo::admin::demo {

// The company-data part of the demo, written over the companies, links and items the demo made:
// registration change requests in their review states, store links marked for the new data, and
// joint-purchase delivery suggestion slips with their lines in every state the sign-off window knows.
bool writeCompanyRequests(const Db &central, const QDate &today, DbError *error);
bool writeJointPurchaseSlips(const Db &central, const QDate &today, DbError *error);

} // namespace ravo::admin::demo
