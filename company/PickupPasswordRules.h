#pragma once

#include "foundation/Db.h"
#include "foundation/workwindow/WorkWindowRules.h"

#include <QString>

#include <vector>

namespace ravo::company {

// One store link of the supplier as the window lists it. The pick-up password is never read into
// the program: it is compared in the statement that changes it.
struct PickupLink
{
    QString bran_comp;
    QString bran_bname;
    QString fcty_no;
    QString fcty_bname;
    QString fcty_name;
};

// "取單密碼修改" (oe100): the supplier lists its store links and changes the pick-up password of one.
// The stores' programs read the password as stored, so it is stored exactly as typed.
class PickupPasswordRules
{
public:
    static inline const QString ProgramId = QStringLiteral("oe100");
    static inline const QString Title = QStringLiteral("取單密碼修改");
    static inline const QString AskForRange = QStringLiteral("請輸入明確的查詢資料範圍");
    static inline const QString StoreCodeTooShort = QStringLiteral("[ 店碼 ] 請至少輸入 4 碼 , 以便查詢 ");
    static inline const QString NothingFound = QStringLiteral("找不到資料");
    static inline const QString TooShort = QStringLiteral("請至少輸入 5 碼!");
    static inline const QString LinkGone = QStringLiteral("找不到資料修改!");
    static inline const QString WrongOld = QStringLiteral("舊密碼錯誤!");
    static inline const QString WrongConfirmation = QStringLiteral("新密碼錯誤!請再輸入一次.");
    static inline const QString Failed = QStringLiteral("修改失敗!");
    static inline const QString Changed = QStringLiteral("修改成功.");

    static WorkWindowRules::Options options();

    explicit PickupPasswordRules(const Db &db);

    struct Found
    {
        std::vector<PickupLink> links;
        // Set when the conditions were refused (nothing was asked of the database): the text and
        // whether it goes to the status panel (else a message box).
        QString refusal;
        bool refusalInStatus = false;
    };
    // The links of `company`; `storeType` is the user's company type ("0" = a supplier, which may
    // search by name alone).
    Found find(const QString &company, const QString &storeType, const QString &store, const QString &vendor,
               const QString &shortName, DbError *error = nullptr) const;

    enum class Focus { None, OldPassword, NewPassword };
    struct Outcome
    {
        bool changed = false;
        QString message; // the refusal, or Changed
        Focus focus = Focus::None;
    };
    // Changes the password of the link (store, vendor) of `company` in one transaction; the old
    // password must match the stored one.
    Outcome change(const QString &company, const QString &store, const QString &vendor,
                   const QString &oldPassword, const QString &newPassword, const QString &confirmation,
                   DbError *error = nullptr);

private:
    Db m_db;
};

} // namespace ravo::company
