#pragma once

#include "foundation/Db.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ravo::company {

// One entry of a code list: the code and the text shown beside it.
struct CodeEntry
{
    QString code;
    QString text;
};

// The code lists the company windows show beside the codes of imfcty.
enum class CodeList {
    CompType,  // 主業種: imcode type "1"
    TradeType, // 業態別: imcode type "5"
    Area,      // 商區碼: imcode type "6"
    Circle,    // 商圈碼: imcode type "7"
    Class,     // 大分類: sacomp comparison code "03"
};

// What the company windows share: finding the company in the vendor master imfcty by the two
// conditions "公司編號" and "簡稱", reading its row, and the code lists.
class CompanyLookup
{
public:
    static inline const QString AskForRange = QStringLiteral("請輸入明確的查詢資料範圍");
    static inline const QString NothingFound = QStringLiteral("找不到資料");

    explicit CompanyLookup(const Db &db);

    struct Found
    {
        QStringList companies; // comp_no in order
        // Empty conditions: AskForRange; otherwise empty.
        QString refusal;
    };
    // "*" as the company condition lists every company the name matches.
    Found find(const QString &compNo, const QString &shortName, DbError *error = nullptr) const;

    // The company's row with every column this system knows; nullopt when it is missing or on error.
    std::optional<QVariantMap> company(const QString &compNo, DbError *error = nullptr) const;

    std::vector<CodeEntry> codes(CodeList list, DbError *error = nullptr) const;
    static QString textOf(const std::vector<CodeEntry> &entries, const QString &code);

    // "計選出: 3 筆 "
    static QString countText(int count);

    // A record's values keyed by lower-case column, text trimmed of padding.
    static QVariantMap values(const QSqlRecord &record);

private:
    Db m_db;
};

} // namespace ravo::company
