#pragma once

#include "claims/ClaimPrintLayouts.h"
#include "foundation/Db.h"
#include "foundation/report/ReportOutput.h"
#include "foundation/workwindow/LocalTables.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace ravo {
class Prompter;
class ReportLayout;
class RowsSource;
class SqlDialect;
} // namespace ravo

namespace ravo::claims {

class ClaimSlipRules;

// Printing of the claim slip shown in the claim window, without widgets: the state checks of the three
// buttons, the print table of one run with its page numbers, the three documents and the printed mark.
// The documents go out through `Output`, which the window binds to the report preview and the printer
// and tests bind to PDF files.
class ClaimPrintRules : public QObject
{
    Q_OBJECT
public:
    static inline const QString WorkTablePrefix = QStringLiteral("oe025t1");
    static inline const QString BusyText = QStringLiteral("執行中請稍後 . . . .");
    static inline const QString ReprintMark = QStringLiteral("( 重印 )");

    // The first page holds this many lines, every further page the second number.
    static constexpr int FirstPageLines = 15;
    static constexpr int LaterPageLines = 30;

    enum class Mode {
        Preview = 1,      // 瀏覽(&F): the claim slip in the preview
        Print = 2,        // 列印(&P): the claim slip to the printer, then the reconciliation copy if wanted
        StorePayment = 3, // 店家付款單 列印(&P): the store payment slip in the preview
    };
    enum class Outcome {
        Refused,       // a state check said no (told to the user)
        WrongPassword, // the claim password did not match (told); the password field wants the cursor
        Declined,      // the reprint question was answered No
        Empty,         // "無資料可列印"
        Failed,        // a database or print failure, told to the user
        Shown,         // the documents went out; `printed()` tells whether any reached the printer
    };
    // Shows or prints one document; `toPrinter` false means the preview.
    using Output = std::function<ReportOutcome(const ReportLayout &, const ReportSource &, bool toPrinter)>;

    // Page of a line by its line number, and the page count of a slip of `lines` lines.
    static int pageOfLine(int slipSeq);
    static int totalPages(int lines);

    // The print table belongs to one user, so two users of one work directory never print each other's
    // lines: "oe025t1_" + the user id.
    static QString workTableName(const QString &userId);
    static LocalTable workTable(const SqlDialect &localDialect, const QString &userId);
    static QStringList workColumns();

    // The vendor number whose slips are previewed and paid out whatever their state (setting
    // claims/print_exempt_vendor).
    static QString exemptVendor();

    // `table` is the print table the window created (workTable()); `central` is where the slip lives.
    ClaimPrintRules(ClaimSlipRules &slip, const Db &central, const Db &local, const QString &table,
                    Prompter &prompter, Output output, QObject *parent = nullptr);

    // The button of `mode` pressed on the slip the claim window shows.
    Outcome run(Mode mode);

    // Whether the last run sent a claim slip or a reconciliation copy to the printer, and whether it
    // marked the slip printed.
    bool printed() const { return m_printed; }
    bool marked() const { return m_marked; }

    // The pieces of a run, public for the window's tests: fills the print table from the central
    // tables and gives its rows back.
    bool fill(const QString &store, const QString &slipNo, DbError *error);
    std::unique_ptr<RowsSource> rows(DbError *error) const;
    // The head office's mailing address printed in the notes, found by fill().
    QString headOfficeAddress() const { return m_address; }

Q_SIGNALS:
    void statusChanged(const QString &text);

private:
    // Shown when the run may go on, else the refusal.
    Outcome check(Mode mode);
    // True when the document reached the printer.
    bool send(ClaimPrintLayouts::Document document, const RowsSource &rows, bool toPrinter,
              const QString &mark);
    bool markPrinted(const RowsSource &rows);

    ClaimSlipRules &m_slip;
    Db m_central;
    Db m_local;
    QString m_table;
    Prompter &m_prompter;
    Output m_output;
    QString m_address;
    bool m_printed = false;
    bool m_marked = false;
};

} // namespace ravo::claims
