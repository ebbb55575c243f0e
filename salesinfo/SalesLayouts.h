#pragma once

#include "foundation/report/ReportLayout.h"

#include <memory>

namespace ravo::salesinfo {

// What the page headers of the sales reports print besides the rows.
struct SalesHeading
{
    QString area;      // 客戶商區
    QString headStore; // 總店店碼
    QString headStoreName;
    QString startDate, endDate;
    QString vendor;      // 廠商編號: the company's first vendor number
    QString companyName; // 廠商名稱: the session's company name
    QString store, storeName;
    int storeItemCount = 0;
};

// The banded layouts of the sales and stock reports.
namespace SalesLayouts {
std::unique_ptr<ReportLayout> sales28(const SalesHeading &heading);         // Toe033aForm
std::unique_ptr<ReportLayout> monthly(const SalesHeading &heading);         // Toe037aForm
std::unique_ptr<ReportLayout> itemStock(const SalesHeading &heading);       // Toe035aForm
std::unique_ptr<ReportLayout> ranking(const SalesHeading &heading);         // Toe036aForm
std::unique_ptr<ReportLayout> realTimeDetail(const SalesHeading &heading);  // Toe039aForm
std::unique_ptr<ReportLayout> realTimeSummary(const SalesHeading &heading); // Toe039bForm
std::unique_ptr<ReportLayout> vendorItems(const SalesHeading &heading);     // Toe042aForm
} // namespace SalesLayouts

} // namespace ravo::salesinfo
