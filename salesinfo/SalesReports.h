#pragma once

#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Prompter.h"
#include "foundation/report/ReportSource.h"
#include "salesinfo/StoreSelection.h"

#include <QStringList>

#include <memory>

namespace ravo::salesinfo {

// A report statement with its values, as the rules run it and as a benchmark replays it.
struct Statement
{
    QString sql;
    Params params;
};

// The rows of one report run and what its heading needs from them.
struct ReportResult
{
    enum class Outcome {
        Refused, // told to the user, nothing read
        Empty,   // "無資料可列印"
        Failed,  // a database error, told to the user
        Ready,
    };
    Outcome outcome = Outcome::Refused;
    std::unique_ptr<ReportSource> rows;
    QString startDate, endDate; // the sales period the heading prints
    int storeItemCount = 0;     // the ranking's "店總銷售品項 計"
};

// The sales and stock reports over the stores chosen with the store selection: 28-day sales, monthly
// sales, item sales and stock, real-time sales quantities. Each report is one statement on the central
// database that joins the selected links from a temporary table and returns the lines in print order,
// already reduced to what the user may see (quantities of links without the grant are 0).
class SalesReports
{
public:
    static inline const QString NeedSelectionText = QStringLiteral("請先選出要瀏覽之店碼!");
    static inline const QString NothingToPrintText = QStringLiteral("無資料可列印");
    static inline const QString BusyText = QStringLiteral("執行中請稍後 . . . .");
    static inline const QString MonthLengthText = QStringLiteral("月份 長度錯誤 !");
    static inline const QString StartDateText = QStringLiteral("請輸入完整的開始日期 ! 長度必須為 7 碼 !");
    static inline const QString EndDateText = QStringLiteral("請輸入完整的結束日期 ! 長度必須為 7 碼 !");
    // The group whose vendor master names the vendor numbers typed into the sales windows.
    static inline const QString VendorNameGroup = QStringLiteral("8140");

    enum class Sort { ByItem, ByStore };

    SalesReports(const Db &central, Prompter &prompter, Clock &clock);

    // --- Look-ups beside the fields -------------------------------------------------------------
    QString storeShortName(const QString &store) const;
    QString vendorName(const QString &vendor) const;
    // "code_no" immediately followed by "code_desc" for every customer area.
    QStringList areaEntries() const;
    // The first vendor number of the company's links, for the report headings.
    QString firstVendor(const QString &company) const;
    // Today's date on the server clock, as the stores' uploads are dated.
    QString todayRoc() const;

    // --- 28-day sales (oe033) and monthly sales (oe037) ------------------------------------------
    ReportResult sales28(const QList<StoreLink> &selected, Sort sort);
    // The month 30 days before today: the default and the latest month allowed.
    QString latestMonth() const;
    ReportResult monthly(const QList<StoreLink> &selected, const QString &month, Sort sort);
    // "您輸入的月份 不可 大於上個月份( " + latest + " )!"
    static QString monthTooLateText(const QString &latest);

    // --- Item sales and stock (oe035) -------------------------------------------------------------
    ReportResult itemStock(const QList<StoreLink> &selected);

    // --- Real-time sales quantities (oe039) -------------------------------------------------------
    struct RealTimeRange
    {
        QString itemFrom, itemTo;
        QString dateFrom, dateTo;
        bool summary = false;
    };
    // Completes an empty "to" barcode in `range`.
    ReportResult realTime(const QList<StoreLink> &selected, RealTimeRange &range);

    // The statements, for the benchmark; the selected links are in the temporary table named here.
    static Statement sales28Statement(const QString &tempTable, Sort sort);
    static Statement monthlyStatement(const QString &tempTable, const QString &month, Sort sort);
    static Statement itemStockStatement(const QString &tempTable, const QString &today);
    static Statement realTimeStatement(const QString &tempTable, const RealTimeRange &range);

    // A statement's rows as a report source, every field by its lower-case column name, each value
    // read when a page needs it.
    static std::unique_ptr<ReportSource> readRows(const Db &db, const Statement &statement, DbError *error);

private:
    ReportResult run(const QList<StoreLink> &selected, const QString &tempTable, const Statement &statement);

    Db m_db;
    Prompter &m_prompter;
    Clock &m_clock;
};

} // namespace ravo::salesinfo
