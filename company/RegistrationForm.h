#pragma once

#include "foundation/report/ReportLayout.h"

namespace ravo::company {

// The application form "oe103a": one A4 page for the one row of the work table oe103t1, the current
// ("原始") and requested ("異動") values in four blocks, and the boxes for the signatures and seals.
// `applicationDate` is printed after "申請日期:".
ReportLayout registrationForm(const QString &applicationDate);

} // namespace ravo::company
