#pragma once

#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Prompter.h"
#include "foundation/report/ReportSource.h"
#include "foundation/workwindow/LocalTables.h"
#include "slips/SlipPrintProfile.h"

#include <QObject>
#include <QString>

#include <memory>

namespace ravo::slips {

// The range the printing window prints, as typed.
struct PrintRange
{
    QString store;
    QString slipNoFrom, slipNoTo;
    QString vendorFrom, vendorTo;
    QString dateFrom, dateTo;
    bool reprint = false;
    Paper paper = Paper::A4;
    QString slipCode = QStringLiteral("P");
};

// The printing window's rules without widgets: the checks of a run, the work table of the lines to print
// with their page numbers, and the marking of the printed slips. The profile says which document.
class SlipPrintRules : public QObject
{
    Q_OBJECT
public:
    static inline const QString NeedStoreText = QStringLiteral("請輸入店碼");
    static inline const QString NeedRangeText = QStringLiteral("請輸入訂單編號或廠商編號或日期");
    static inline const QString NothingToPrintText = QStringLiteral("無資料可列印");
    static inline const QString MarkFailedText = QStringLiteral("列印碼更新失敗");
    static inline const QString BusyText = QStringLiteral("執行中請稍後 . . . .");
    // "筆數超過" + limit + "筆 請縮小列印範圍"
    static QString tooManyText(int limit);
    // Lines on one page: 20 on A4, 7 on A5 and 中一刀.
    static int linesPerPage(Paper paper);
    // Pages follow the line numbers, not the count of lines printed.
    static int pageOfLine(int slipSeq, int perPage);
    static int pageCount(int lines, int perPage);

    // The work table in the local work database, created afresh whenever the window opens.
    static LocalTable workTable(const SlipPrintProfile &profile, const SqlDialect &localDialect);

    enum class Field { Store, DateFrom, DateTo };
    enum class Outcome {
        Refused, // told to the user, nothing written
        Empty,   // "無資料可列印"
        Failed,  // a database error, told to the user
        Ready,   // the work table holds the lines
    };

    SlipPrintRules(const SlipPrintProfile &profile, const Db &central, const Db &local, Prompter &prompter,
                   Clock &clock, QObject *parent = nullptr);

    const SlipPrintProfile &profile() const { return m_profile; }

    // Checks the range (completing dates and empty "to" values in `range`), counts against the
    // program's limit and fills the work table.
    Outcome prepare(PrintRange &range);
    int workRowCount() const { return m_rows; }
    // The work rows in print order, for a layout.
    std::unique_ptr<RowsSource> workRows(DbError *error = nullptr) const;

    // After a print on paper: every slip of the work table of a marked type not yet printed is marked
    // printed and picked up on `today`. Returns the slips marked; each slip is one transaction, and one that
    // fails is told and left as it was while the others go on.
    int markPrinted(const QString &today);

    // Short names shown beside the range fields.
    QString storeShortName(const QString &store) const;
    QString vendorShortName(const QString &company, const QString &vendor) const;

    // `max_qry_cnt` of the window's registry row; 0 when missing.
    int maxLines() const;

Q_SIGNALS:
    void focusRequested(Field field);
    void reprintCleared();

private:
    QString conditions(const PrintRange &range, Params *params, bool forCount) const;
    bool fillWorkTable(const PrintRange &range, DbError *error);
    void showDbError(const DbError &error) const;

    SlipPrintProfile m_profile;
    Db m_central;
    Db m_local;
    Prompter &m_prompter;
    Clock &m_clock;
    QString m_slipCode;
    int m_rows = 0;
};

} // namespace ravo::slips
