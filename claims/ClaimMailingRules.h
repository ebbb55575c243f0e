#pragma once

#include "claims/AuthCode.h"
#include "foundation/Db.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSqlRecord>
#include <QString>

#include <memory>
#include <vector>

namespace ravo {
class Clock;
class Prompter;
} // namespace ravo

namespace ravo::claims {

// One claim slip of the parcel.
struct ParcelRow
{
    QString bran_comp;
    QString fcty_no;
    QString slip_no;
    QString auth_code; // the authentication code as typed
    QString slip_date; // filled by the checks
};

// A store's payment address for a vendor number, as collected from the parcel.
struct PaymentAddress
{
    QString bran_comp;
    QString fcty_no;
    QString amt_addr;
    bool chosen = false;
};

// The conditions of the mail enquiry (郵件調閱查詢).
struct MailEnquiry
{
    QString store;
    QString vendor;
    QString slipNo;
    QString slipDate;
    QString period;
    bool unconfirmed = false;
};

// "請款單網路批次郵寄" (oe028) without widgets: a parcel of printed claim slips of one store group, each
// row checked against the slip, the store's claim window, the link and its registered authentication
// code; the payment address; the one-minute confirmation code; the stamping of the slips with the
// receipts into the supplier's own mailbox; the reminder and the address confirmation.
//
// The parcel and its addresses are held by this object, so two users (or two copies) never share
// them. Stamping a parcel and writing its receipts is one transaction: a parcel is mailed whole or
// not at all.
class ClaimMailingRules : public QObject
{
    Q_OBJECT
public:
    static inline const QString ProgramId = QStringLiteral("oe028");
    static inline const QString Title = QStringLiteral("請款單網路批次郵寄");
    static inline const QString HelpTitle = QStringLiteral("請款單網路批次郵寄 操作說明 ");

    enum class State { Idle, Collecting, CodeShown, Sent };

    ClaimMailingRules(const Db &central, Prompter &prompter, Clock &clock, const QByteArray &key,
                      QObject *parent = nullptr);
    ~ClaimMailingRules() override;

    State state() const { return m_state; }
    // YYYMM: today's month after the 25th, else the month of the day before today.
    static QString claimPeriod(const QString &todayRoc);

    // 開始新增請款單明細.
    void start();
    // Posting a parcel row: the checks in order; false refuses it (message shown).
    bool postRow(const ParcelRow &row);
    bool removeRow(int row);
    const QList<ParcelRow> &parcel() const { return m_parcel; }
    QString groupCode() const { return m_group; }
    QString period() const { return m_period; }

    enum class Finish { Refused, ChooseAddress, CodeShown };
    // 輸入完畢確認.
    Finish finish();
    // The different addresses the parcel collected, when they must be chosen from.
    const QList<PaymentAddress> &addresses() const { return m_addresses; }
    // 確認 of the address choice: the address becomes the chosen one and finishing runs again.
    Finish chooseAddress(int index);
    QString chosenAddressText() const;
    QString shownCode() const { return m_shownCode; }
    int failures() const { return m_failures; }

    enum class Send { Refused, TimedOut, Wrong, Sent };
    // 確定寄出(&Y) with the typed confirmation code.
    Send send(const QString &typedCode);
    // Slips of the window's claim period still to be mailed (the reminder); -1 on error.
    int unmailedCount();
    // 確認離開: the chosen payment address onto the mailed slips; the parcel is cleared.
    bool confirmAddresses();
    // 取消重新輸入: asks first.
    bool cancel();

    // The body of the receipt of one run of slips; `followed` when another run comes after it.
    static QString receiptBody(const QList<ParcelRow> &run, bool followed);

    // 郵件調閱查詢: false when refused or empty (message shown); `countText` receives the count text.
    bool enquire(const MailEnquiry &conditions, std::vector<QSqlRecord> *rows, QString *countText);

    QString status() const { return m_status; }

Q_SIGNALS:
    void statusChanged(const QString &text);
    void parcelChanged();
    void stateChanged(ravo::claims::ClaimMailingRules::State state);

private:
    void setStatus(const QString &text);
    void setState(State state);
    bool dbFailed(const DbError &e);
    Finish showCode();
    bool stamp(const QString &confirmation, DbError *error);

    Db m_db;
    Prompter &m_prompter;
    Clock &m_clock;
    QByteArray m_key;
    std::unique_ptr<ConfirmationCodes> m_codes;
    State m_state = State::Idle;
    QList<ParcelRow> m_parcel;
    QList<PaymentAddress> m_addresses;
    QString m_group;
    QString m_today;
    QString m_period;
    QString m_shownCode;
    int m_failures = 0;
    QString m_status;
};

} // namespace ravo::claims
