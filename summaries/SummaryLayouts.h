#pragma once

#include "foundation/report/ReportLayout.h"
#include "foundation/report/ReportSource.h"
#include "summaries/SlipSummary.h"

#include <memory>

namespace ravo::summaries {

// What the page headers of the summary reports print besides the rows, as the last slip list query
// left it.
struct SummaryHeading
{
    QString area;      // 客戶商區: the chosen entry as shown
    QString headStore; // 總店店碼
    QString headStoreName;
    QString dateFrom, dateTo;
};

// The three Letter layouts of the summary reports (oe023a/b/c, oe063a/b/c).
namespace SummaryLayouts {

// The rows the layout prints: the summary rows, then the closing caption ("訂單號碼如下：") and the
// slip-number lines as rows of their own, so that a long list runs onto further pages.
std::unique_ptr<RowsSource> printRows(const SummarySetup &setup, const RowsSource &summary,
                                      const QStringList &numberLines);

std::unique_ptr<ReportLayout> layout(const SummarySetup &setup, SummaryForm form,
                                     const SummaryHeading &heading);

} // namespace SummaryLayouts

} // namespace ravo::summaries
