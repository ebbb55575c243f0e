#pragma once

#include "foundation/Db.h"
#include "foundation/workwindow/LocalTables.h"
#include "foundation/workwindow/WorkWindowRules.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace ravo::jointpurchase {

// The query panel of the sign-off window.
struct SlipConditions
{
    QString store;          // 店碼
    QString vendor;         // 供應商編號
    QString slipNo;         // 單據號碼
    QString slipDate;       // 單據日期
    bool turned = false;    // 已轉檔
    bool signedOff = false; // 已簽認
};

// A delivery company the chooser offers for a slip.
struct DeliveryCompany
{
    QString comp_no;
    QString fcty_no;
    QString name; // bran_bname, with " (" + fcty_bname + " )" when the vendor name differs
    QString area;
};

// The vendor settings read when the vendor number is left during an edit.
struct VendorSettings
{
    QString check_pu_dept; // "Y": a department is required
    double payDays = 0;    // default pay days (safcty.pay_code)
};

struct Department
{
    QString dept_no;
    QString dept_name;
    double payDays = 0;
};

// "聯合採購-配送建議單簽認" (oe628, locks and help "pu628"): the supplier checks the stores'
// joint-purchase delivery suggestion slips, adjusts a few header terms, chooses the delivery company
// and signs the slip off, or withdraws the sign-off; at close the head office of every store group
// whose slips were signed gets one notice listing them, and so does the platform's central account.
class JointPurchaseRules
{
public:
    static inline const QString ProgramId = QStringLiteral("pu628");
    static inline const QString Title = QStringLiteral("聯合採購-配送建議單簽認");
    static inline const QString NeedCondition = QStringLiteral("請輸入任一條件查詢");
    static inline const QString NothingFound = QStringLiteral("找不到資料");
    static inline const QString Voided = QStringLiteral("此單據已經作廢 , 無法修改!");
    static inline const QString Turned = QStringLiteral("此單據已轉訂購單! 無法修改!");
    static inline const QString NothingToEdit = QStringLiteral("無資料可修改!");
    static inline const QString NoHeader = QStringLiteral("沒有表頭資料,無法存檔");
    static inline const QString NoLines = QStringLiteral("沒有明細資料,無法存檔");
    static inline const QString BadLine = QStringLiteral("[進價] 或 [折扣率] 錯誤! 無法存檔!");
    static inline const QString SaveFailed = QStringLiteral("存檔失敗!");
    static inline const QString SignedText = QStringLiteral("廠商簽認存檔成功");
    static inline const QString Withdrawn = QStringLiteral("取消簽認成功.");
    static inline const QString WithdrawFailed = QStringLiteral("取消簽認 失敗!");
    static inline const QString PressF3First = QStringLiteral("請先按【F3修改】");
    static inline const QString NoticeSubject = QStringLiteral("聯合採購-配送建議單簽認(通知)");
    static inline const QString VoidQuestion = QStringLiteral("作廢後無法再還原 ! 您確定要作廢嗎 ?");
    static inline const QString VoidDone = QStringLiteral("作廢成功");
    static inline const QString NoVoidRight = QStringLiteral("您沒有作廢的權限!");

    static WorkWindowRules::Options options();
    static QList<LocalTable> localTables();
    // The record-lock key of a slip: trimmed store + ";" + slip id.
    static QString lockKey(const QVariantMap &header);

    JointPurchaseRules(const Db &central, const Db &company, const Db &local);

    // --- Query ---------------------------------------------------------------------------------
    struct Found
    {
        QString refusal;
        std::vector<QVariantMap> headers;
    };
    // `company` is the session company: only slips of its store links are found.
    Found find(SlipConditions conditions, const QString &company, DbError *error = nullptr) const;
    std::optional<QVariantMap> header(const QString &store, int slipId, DbError *error = nullptr) const;
    // The lines in slip_seq order with the item's short name, specification and unit, also cached in
    // the local table pu628t2.
    std::vector<QVariantMap> lines(const QString &store, int slipId, DbError *error = nullptr) const;
    // "單價": (sug_qty × in_amt × dist − Down_price) ÷ (sug_qty + sent_qty) as "0.000", or empty when
    // the quantity or the line amount is zero.
    static QString unitPriceText(const QVariantMap &line);

    // The names shown beside the store, the vendor and the delivery company.
    struct Names
    {
        QString store, vendor, delivery;
    };
    Names names(const QVariantMap &header, DbError *error = nullptr) const;

    // --- Edit ----------------------------------------------------------------------------------
    // F3's refusals, in their order; empty when the slip may be edited.
    static QString editRefusal(const std::optional<QVariantMap> &header);
    VendorSettings vendorSettings(const QString &vendor, DbError *error = nullptr) const;
    // The departments of the vendor at the store group's head office.
    std::vector<Department> departments(const QString &store, const QString &vendor,
                                        DbError *error = nullptr) const;
    // Leaving the department list: the pay days the slip takes, or the refusal text.
    static QString leaveDepartment(QVariantMap &header, const std::vector<Department> &departments,
                                   const VendorSettings &settings);
    // Leaving "帳期": empty when the period is acceptable, else the message already shown.
    QString leavePeriod(const QString &period) const;

    // --- Totals --------------------------------------------------------------------------------
    static double roundWhole(double v);
    // Entering "合計": the lines' amounts, rounded to a whole number.
    static double lineTotal(const std::vector<QVariantMap> &lines);
    // Leaving "扣%", the empty amounts, entering "總金額".
    static void computeTotals(QVariantMap &header, const std::vector<QVariantMap> &lines);

    // --- Saving --------------------------------------------------------------------------------
    // The header checks before every save, in their order; normalises the header and returns the
    // first failing check's message (empty when all pass).
    QString checkHeader(QVariantMap &header, const QString &userId) const;
    // "廠商簽認" up to the writing: the sign-off, the line checks and copies, the header checks. The
    // messages to show, in order (empty when the slip may be written); nothing is changed then.
    QStringList prepareSignOff(QVariantMap &header, std::vector<QVariantMap> &lines,
                               const QString &userId) const;
    // "取消簽認" up to the writing: clears the sign-off and the delivery company, then the checks.
    QStringList prepareWithdrawal(QVariantMap &header, const QString &userId) const;
    // Writes the lines' copies (when given) and the header, inside the caller's transaction.
    static bool writeSlip(const Db &db, const QVariantMap &header, const std::vector<QVariantMap> &lines,
                          DbError *error);
    // Lists a signed slip for the notice to its head office.
    bool listForNotice(const QVariantMap &header, DbError *error = nullptr);
    // Sign-off and withdrawal in one transaction each (without the window's record lock).
    QStringList signOff(QVariantMap &header, std::vector<QVariantMap> &lines, const QString &userId,
                        DbError *error = nullptr);
    QStringList withdraw(QVariantMap &header, const QString &userId, DbError *error = nullptr);
    // F4: sets cancel_yn on the slip unless it is voided or turned into an order already.
    bool voidSlip(const QVariantMap &header, DbError *error = nullptr);

    // --- Delivery companies ----------------------------------------------------------------------
    std::vector<DeliveryCompany> deliveryCompanies(const QString &store, const QString &supplier,
                                                   DbError *error = nullptr) const;

    // --- Notices at close ------------------------------------------------------------------------
    // The central account that gets a copy of every notice (setting joint_purchase/copy_user_id).
    static QString copyRecipient();
    // One notice per head office listed in oe628mailt, each followed by its copy to the central
    // account; a one-second pause after each. Returns the number of notices sent.
    int sendNotices(const QString &userId, const QString &company, DbError *error = nullptr);

private:
    static QString headOffice(const QString &store) { return store.trimmed().left(4) + QStringLiteral("00"); }

    Db m_central;
    Db m_company;
    Db m_local;
};

} // namespace ravo::jointpurchase
