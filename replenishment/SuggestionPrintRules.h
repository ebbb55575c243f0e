#pragma once

#include "foundation/Db.h"
#include "foundation/Prompter.h"
#include "foundation/report/ReportLayout.h"
#include "foundation/report/ReportSource.h"
#include "foundation/workwindow/LocalTables.h"

#include <QObject>
#include <QString>

#include <memory>

namespace ravo::replenishment {

// The suggestion slip printing window's rules without widgets (oe031): the store's short name, the
// work table oe031t1 of the slip lines matching the typed patterns, the format sample, and the layout
// oe031a the rows print on.
class SuggestionPrintRules : public QObject
{
    Q_OBJECT
public:
    static inline const QString ProgramId = QStringLiteral("oe031");
    static inline const QString Title = QStringLiteral("補貨建議單列印");
    static inline const QString WorkTableName = QStringLiteral("oe031t1");
    static inline const QString LayoutName = QStringLiteral("oe031a");

    static inline const QString NeedStoreText = QStringLiteral("請輸入店碼");
    static inline const QString NeedSlipText = QStringLiteral("請輸入單據號碼");
    static inline const QString NothingToPrintText = QStringLiteral("無資料可列印");
    static inline const QString BusyText = QStringLiteral("執行中請稍後 . . . .");

    static LocalTable workTable(const SqlDialect &localDialect);
    static std::unique_ptr<ReportLayout> layout();
    // "  上午 9:5:3"; unlike the other windows' clocks, 0 and 12 o'clock show as "0".
    static QString clockText(const QTime &time);

    enum class Field { Store, SlipNo };
    enum class Outcome { Refused, Empty, Failed, Ready };

    SuggestionPrintRules(const Db &central, const Db &local, Prompter &prompter, QObject *parent = nullptr);

    // Empty when the code is not exactly 6 characters or not found.
    QString storeShortName(const QString &store) const;

    // Fills the work table with the lines of the suggestion slips whose store and number match the
    // typed patterns, among the slips of the session company's store links.
    Outcome prepare(const QString &storePattern, const QString &slipPattern);
    // The nine rows of the format sample.
    bool prepareSample(DbError *error = nullptr);

    int workRowCount() const;
    std::unique_ptr<RowsSource> workRows(DbError *error = nullptr) const;

Q_SIGNALS:
    void focusRequested(SuggestionPrintRules::Field field);

private:
    bool emptyWork(DbError *error);
    void showDbError(const DbError &error) const;

    Db m_central;
    Db m_local;
    Prompter &m_prompter;
};

} // namespace ravo::replenishment
