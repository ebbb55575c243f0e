#pragma once

#include "foundation/Db.h"
#include "foundation/Prompter.h"
#include "foundation/report/ReportLayout.h"
#include "foundation/report/ReportSource.h"
#include "foundation/workwindow/LocalTables.h"

#include <QObject>

#include <memory>

namespace ravo::quotations {

// The quotation sheet printing window's rules without widgets (oe041): the work table oe041t1 with one
// row per quotation line in the print range, each with its effective cost, and the two sheet layouts.
class QuotationPrintRules : public QObject
{
    Q_OBJECT
public:
    static inline const QString ProgramId = QStringLiteral("oe041");
    static inline const QString Title = QStringLiteral("新單品資料報價表");
    static inline const QString WorkTableName = QStringLiteral("oe041t1");

    enum class Paper { None, A4, Continuous };
    enum class Field { DateFrom, DateTo };
    enum class Outcome { Refused, Empty, Failed, Ready };

    // The print range as typed; an empty "to" takes its "from", and the dates come back widened.
    struct Range
    {
        QString company;
        QString storeFrom, storeTo;
        QString itemFrom, itemTo;
        QString classFrom, classTo;
        QString dateFrom, dateTo;
        QString verify; // "", "Y" or "N"
    };

    static LocalTable workTable(const SqlDialect &localDialect);
    static QStringList workFields();
    // 進貨成本: the unit price after discount spread over the bought and the free quantity.
    static double effectiveCost(double price, double dist, double sentBas, double sentQty);
    // "oe041a" on A4 or "oe041b" on Letter; one sheet per row.
    static std::unique_ptr<ReportLayout> layout(Paper paper);

    QuotationPrintRules(const Db &central, const Db &local, Prompter &prompter, QObject *parent = nullptr);

    Outcome prepare(Paper paper, Range &range);
    std::unique_ptr<RowsSource> workRows(DbError *error = nullptr) const;

Q_SIGNALS:
    void focusRequested(QuotationPrintRules::Field field);

private:
    Db m_central;
    Db m_local;
    Prompter &m_prompter;
};

} // namespace ravo::quotations
