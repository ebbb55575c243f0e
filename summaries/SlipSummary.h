#pragma once

#include "foundation/Db.h"
#include "foundation/Prompter.h"
#include "foundation/report/ReportSource.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace ravo::summaries {

// What the order summary (oe023) and the inquiry summary (oe063) do differently; everything else of
// the two windows is one component.
struct SummarySetup
{
    QString programId;   // "oe023"
    QString slipCode;    // epuslpm/epuslip slip_code: "P" orders, "0" inquiries
    QString title;       // the window's title
    QString slipCaption; // "訂單" / "詢價單": the query button, the grids and the number list
    QString dateExample; // the date field's hint
    QString selectedHeading;
    // Inquiries sum per item, unit and specification (both trimmed) and read the reply-side columns.
    bool perUnitAndSpec = false;
    // The temporary table of the central session that holds the selected slips, one name per window.
    QString tempTable;

    static SummarySetup orders();
    static SummarySetup inquiries();
};

// One slip as the two grids show it.
struct SummarySlip
{
    QString bran_comp;
    QString slip_no;
    QString bran_bname;
};

// What the slip list is narrowed by; empty values do not narrow.
struct SlipCriteria
{
    QString dateFrom;
    QString dateTo;
    QString areaCode;  // the first two characters of the chosen customer area
    QString headStore; // parent_comp
    QString vendor;    // fcty_no
};

// The three report forms.
enum class SummaryForm {
    ByItem, // 單品別數量總表: one grouping value "*"
    ByDate, // 日期別單品項總表: per slip date
    BySlip, // 單號別數量總表: per slip number
};

// A statement with its values, as the rules run it and as a benchmark replays it.
struct SummaryStatement
{
    QString sql;
    Params params;
};

// The slip summary reports: a candidate list of picked-up slips of the session company's store links,
// a selected list, and the total quantity (asked plus free gift) per item over the selected slips in
// one of three forms. The sums are one grouped statement over the slip lines joined to the selected
// slips in a temporary table of the central session.
class SlipSummary
{
public:
    static inline const QString NeedDateText = QStringLiteral("請輸入 單據日期!");
    static inline const QString NothingFoundText = QStringLiteral("查無資料!");
    static inline const QString NeedSelectionText = QStringLiteral("請先選出要彙總之訂單!");
    static inline const QString NothingToPrintText = QStringLiteral("無資料可列印");
    static inline const QString BusyText = QStringLiteral("執行中請稍後 . . . .");
    // The report's slip-number list starts a new line once the current one is longer than this.
    static constexpr int NumberLineLength = 59;

    SlipSummary(const SummarySetup &setup, const Db &central, Prompter &prompter);
    ~SlipSummary();
    SlipSummary(const SlipSummary &) = delete;
    SlipSummary &operator=(const SlipSummary &) = delete;

    const SummarySetup &setup() const { return m_setup; }

    // --- Look-ups beside the fields -------------------------------------------------------------
    QString storeShortName(const QString &store) const;
    // The vendor's short name: the order summary looks in the vendor master of the configured store
    // group, the inquiry summary in that of the head store's group (all stores when it is empty).
    QString vendorName(const QString &vendor, const QString &headStore) const;
    // "code_no" immediately followed by "code_desc" for every customer area.
    QStringList areaEntries() const;

    // --- The slip list --------------------------------------------------------------------------
    enum class QueryOutcome {
        NeedDate,    // "請輸入 單據日期!" shown
        BadDateFrom, // the date check told the user
        BadDateTo,
        Failed, // a database error, shown
        Empty,  // "查無資料!" shown
        Listed,
    };
    // 清冊查詢: empties both lists and lists the picked-up slips of the criteria. An empty "to" date
    // takes the "from" date (written back into `criteria`).
    QueryOutcome querySlips(SlipCriteria &criteria, const QString &company);
    // What the message line shows after the last query ("共查詢訂單清冊 N 筆!").
    QString message() const { return m_message; }

    // 選出 → / ← 移回: moves the marked rows over; nothing marked does nothing. Returns how many moved.
    int select(const QList<int> &markedCandidates);
    int moveBack(const QList<int> &markedSelected);
    // 單筆刪除 / 全部刪除: gone from the selection, not returned to the candidates.
    void removeSelected(int row);
    void removeAll();

    const QList<SummarySlip> &candidates() const { return m_candidates; }
    const QList<SummarySlip> &selected() const { return m_selected; }

    // --- The summary ----------------------------------------------------------------------------
    struct Result
    {
        enum class Outcome {
            NoSelection, // "請先選出要彙總之訂單!" shown
            Empty,       // "無資料可列印" shown
            Failed,      // a database error, shown
            Ready,
        };
        Outcome outcome = Outcome::NoSelection;
        // Fields slip_date (the grouping value), item_no, item_bname, item_spec, unit_1, qty, in print
        // order.
        std::unique_ptr<RowsSource> rows;
        // The selected slip numbers as the report's closing list prints them.
        QStringList numberLines;
    };
    Result summarize(SummaryForm form);

    // The grouped statement over the lines of the slips in `tempTableRef`.
    static SummaryStatement summaryStatement(const SummarySetup &setup, SummaryForm form,
                                             const QString &tempTableRef);
    // The selected slips into the temporary table, as they are sent.
    static QList<std::pair<QString, Params>> insertStatements(const SqlDialect &dialect, const QString &tempTableRef,
                                                              const QList<SummarySlip> &slips);
    static QString tempTableColumns(const SqlDialect &dialect);
    // Three blanks and the number for every slip; a line longer than NumberLineLength is closed before
    // the next number is added.
    static QStringList numberLines(const QStringList &slipNumbers);
    // "共查詢訂單清冊 " + count + " 筆!"
    static QString countText(int count);

private:
    bool fillTempTable(DbError *error) const;
    void dropTempTable() const;
    QString tempTableRef() const;

    SummarySetup m_setup;
    Db m_db;
    Prompter &m_prompter;
    QList<SummarySlip> m_candidates;
    QList<SummarySlip> m_selected;
    QString m_message;
};

} // namespace ravo::summaries
