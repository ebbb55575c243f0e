#pragma once

#include "foundation/Db.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace ravo {
class Clock;
class Prompter;
} // namespace ravo

namespace ravo::claims {

// One line of a claim slip as the window holds it.
struct ClaimLine
{
    int slip_seq = 0;
    QString in_out_code; // "1" purchase, "4" return, "K" deduction, "J" supplement
    QString in_out_no;
    QString fcty_no;
    QString rec_date;
    QVariant in_amt, out_amt; // typed; empty until typed
    double dist_amt = 0, add_amt = 0, ap_sum = 0, pay_amt = 0;
    int ctrl_num = 1;
    QString ctrl_code1, ctrl_code2, ctrl_code3;
    QString modify_user, modify_pc;
    QDateTime modify_time;
    QString src_slip_no, back_code;
    QVariant pay_day;
    bool posted = false; // passed the posting rules since it was last changed

    QString key() const { return in_out_code + in_out_no; }
};

// The query strip of the claim slip window.
struct ClaimConditions
{
    QString slipNo;     // 請款單號碼
    QString slipDate;   // 請款日期
    QString store;      // 店碼
    QString vendor;     // 廠商編號
    QString purchaseNo; // 進貨單號
    bool unaudited = false;
    bool unconfirmed = false;
    bool unprinted = false;
};

// "請款單輸入維護" (oe025) and its progress-query mode "請款對帳審核進度查詢" (oe026), without widgets: a
// supplier's claim slips against the source slips its stores released (apsale), with the claim
// password of the store link, the claim window and invoice rules of the store, the duplicate tests,
// totals, save, void and the import of pending slips. A save or a void writes the header, the lines
// and the marks of the source slips in one transaction on the central database; a source slip is
// marked "K" only by the statement that also proves it was still open, so two sessions never both
// claim it. Messages go through the prompter, today through the clock (server date).
class ClaimSlipRules : public QObject
{
    Q_OBJECT
public:
    static inline const QString ProgramId = QStringLiteral("oe025");
    static inline const QString Title = QStringLiteral("請款單輸入維護");
    static inline const QString QueryProgramId = QStringLiteral("oe026");
    static inline const QString QueryTitle = QStringLiteral("請款對帳審核進度查詢");
    static constexpr int MaxPurchaseLines = 49;

    enum class Focus {
        None,
        Store,
        Vendor,
        Period,
        PayDays,
        Password,
        Grid,
        CodeColumn,
        NumberColumn,
        QueryStore,
        QueryVendor,
    };

    ClaimSlipRules(const Db &central, Prompter &prompter, Clock &clock, bool progressQuery = false,
                   QObject *parent = nullptr);

    bool progressQuery() const { return m_progressQuery; }
    QString mode() const { return m_mode; }
    QString status() const { return m_status; }
    bool isEditing() const { return m_mode == QLatin1String("A") || m_mode == QLatin1String("E"); }

    // The default password hint of the claim password messages comes from the settings.
    static QString wrongPasswordText();      // edit, save, leaving the vendor or password field
    static QString wrongPasswordPrintText(); // void, preview, print

    // --- Claim period and the store's claim window ----------------------------------------------
    // YYYMM: today's month after the 25th, else the previous month.
    static QString defaultClaimPeriod(const QString &todayRoc);
    // Days S = 31 - before_days .. 31 and 01 .. after_date, compared as two-digit texts.
    static bool claimWindowOpen(const QString &todayRoc, int beforeDays, int afterDate);

    // --- Query -----------------------------------------------------------------------------------
    bool query(const ClaimConditions &conditions);
    int resultCount() const { return int(m_result.size()); }
    int currentRow() const { return m_row; }
    // Shows the header and lines of a result row.
    bool moveTo(int row);
    QString countText() const { return m_countText; }
    // Typing a purchase slip number into the query strip: false clears the field (message shown).
    bool checkPurchaseNoTyped(const QString &purchaseNo, const QString &storeCondition);

    // --- The slip shown --------------------------------------------------------------------------
    const QVariantMap &header() const { return m_header; }
    QString headerText(const QString &column) const;
    void setHeaderValue(const QString &column, const QVariant &value);
    const QList<ClaimLine> &lines() const { return m_lines; }
    int purchaseLineCount() const;
    QString storeShortName() const { return m_storeShortName; }
    QString maximumPeriod() const { return m_maxPeriod; }

    // The claim password as typed in the header.
    void setTypedPassword(const QString &password) { m_password = password; }
    QString typedPassword() const { return m_password; }

    // --- Entry -----------------------------------------------------------------------------------
    // F2: the notice, then a new header in mode "A".
    bool startNew();
    // F3.
    bool beginEdit();
    // Leaving the header fields of a new slip; false keeps the cursor there (message shown).
    bool leaveStore(const QString &store);
    bool leaveVendor(const QString &vendor);
    bool leavePeriod(const QString &period);
    bool leavePassword();

    enum class PasswordCheck { Ok, NoLink, Wrong };
    // Compared inside the database; the stored password never reaches the program. A link whose
    // claim password is empty accepts anything. NoLink clears the vendor and the password.
    PasswordCheck checkPassword();

    // 新增明細: the row of the new line, or -1 (message shown).
    int appendLine();
    // Before typing into an existing line.
    bool mayEditLine(int row);
    // Leaving the cells of a line; false keeps the cursor in the cell (message shown).
    bool leaveCode(int row, const QString &code);
    bool leaveNumber(int row, const QString &number);
    void setAmount(int row, const QString &column, const QVariant &value);
    // Posts the line (the rules in order); false leaves it unposted. A new slip is written as soon as
    // its first line is posted.
    bool postLine(int row);
    // Esc in the grid: a new line without a number is dropped, any other line posted.
    bool escapeLine(int row);
    bool deleteLine(int row);

    struct SaveOutcome
    {
        bool saved = false;
        // Return, deduction and supplement slips of the same store and vendor still open, when the
        // user asked to import them.
        QList<QVariantMap> pending;
    };
    SaveOutcome save();
    // Imports the chosen pending slips as lines and writes the slip; false leaves it as it was.
    bool importPending(const QList<QVariantMap> &slips);
    QList<QVariantMap> pendingSlips();
    void cancel();
    bool voidSlip();

    // --- Amounts ---------------------------------------------------------------------------------
    struct Totals
    {
        double in = 0, out = 0, dist = 0, add = 0, apSum = 0;
        QString paid, rounding;                              // empty unless audited
        QString approved, supplement, deduction, netPayment; // payment summary, empty unless audited
    };
    Totals totals() const;
    static QString amountText(double value);
    // 合計金額試算.
    QString trialTotalText() const;

    // --- Other actions ---------------------------------------------------------------------------
    // 扣(補)款明細查詢: kind "1" deductions, "2" supplements, "3" both. Rows of apcutm; `summary`
    // receives the sum text.
    bool auditedForDetails();
    std::vector<QSqlRecord> deductionDetails(const QString &kind, QString *summary);
    // 測試連結客戶資料 with the query strip's store and vendor.
    bool linkTest(const QString &store, const QString &vendor);
    // Re-creates the header of a claim slip whose lines exist without it.
    bool repairHeader(const QString &slipNo);

    // Test hook: called inside a save's transaction after the lines are written and before the
    // header; the kill test stops the process there.
    void setBetweenWritesHook(std::function<void()> hook) { m_betweenWrites = std::move(hook); }

Q_SIGNALS:
    void statusChanged(const QString &text);
    void modeChanged(const QString &mode);
    void headerChanged();
    void linesChanged();
    void focusRequested(ravo::claims::ClaimSlipRules::Focus focus, int row);
    void resultChanged();
    // The header could not be written: the slip number goes into the query field.
    void repairSuggested(const QString &slipNo);

private:
    void setStatus(const QString &text);
    void setMode(const QString &mode);
    void warn(const QString &text);
    void focus(Focus f, int row = -1) { Q_EMIT focusRequested(f, row); }
    Params linkParams() const;
    bool loadSlip(const QString &store, int slipId, const QString &yy);
    void clearSlip();
    bool headerIsNew() const { return m_mode == QLatin1String("A"); }
    bool headerPostChecks();
    bool newHeaderChecks();
    bool drawSlipNo();
    QString otherClaimOf(const QString &code, const QString &number, DbError *error) const;
    bool invoiceAllows(const QString &number);
    bool writeSlip(bool newSlip, QString *failure);
    bool markSources(const Db &db, QString *failure);
    void readControls(const QString &store);
    QString storeOf() const { return headerText(QStringLiteral("bran_comp")); }
    QString vendorOf() const { return headerText(QStringLiteral("fcty_no")); }

    Db m_db;
    Prompter &m_prompter;
    Clock &m_clock;
    bool m_progressQuery = false;
    QString m_mode = QStringLiteral("0");
    QString m_status;
    QString m_password;

    struct ResultRow
    {
        QString store;
        int slipId = 0;
        QString yy;
        QString slipNo;
    };
    std::vector<ResultRow> m_result;
    int m_row = -1;
    QString m_countText;

    QVariantMap m_header;
    QList<ClaimLine> m_lines;
    // Source slips (code + number) of the lines as last written, to give back those an edit dropped.
    QStringList m_savedKeys;
    QString m_storeShortName;
    QString m_maxPeriod;
    QString m_invoiceRule = QStringLiteral("N");
    bool m_passwordFailed = false;
    std::function<void()> m_betweenWrites;
};

} // namespace ravo::claims
