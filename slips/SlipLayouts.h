#pragma once

#include "foundation/report/ReportLayout.h"
#include "slips/SlipPrintProfile.h"

#include <memory>

namespace ravo::slips {

// The three slip layouts, over the rows of the printing window's work table; the profile gives the
// document's texts and its line columns.
// Every slip page is a group of its own (slip number and page number): a new sheet whenever either
// changes, the slip's header on top and its footer at the bottom of the sheet.
class SlipLayouts
{
public:
    // `slipCode` picks the profile's title; the reprint mark is printed by the A4 and A5 layouts only.
    static std::unique_ptr<ReportLayout> build(const SlipPrintProfile &profile, Paper paper,
                                               const QString &slipCode, bool reprint);

    static inline const QString ReprintMark = QStringLiteral("重  印");
    static inline const QString ContinuedEndLine = QStringLiteral("* * * * * 接 續 下 頁 * * * * *");
    static inline const QString FinalEndLine = QStringLiteral("* * * * * 印 表 結 束 * * * * *");
    static inline const QString TearLine = QStringLiteral("** 接續下頁 請勿撕開 **");

    // True when the page just printed is the last page of its slip: no row of the same slip follows.
    static bool lastPageOfSlip(const ReportContext &ctx);

private:
    static void buildSheet(ReportLayout &layout, const SlipPrintProfile &profile, Paper paper,
                           const QString &slipCode, bool reprint);
    static void buildMidCut(ReportLayout &layout, const SlipPrintProfile &profile, const QString &slipCode);
};

} // namespace ravo::slips
