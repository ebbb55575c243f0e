#pragma once

#include "salesinfo/SalesReports.h"

namespace ravo::salesinfo {

// The item sales ranking of one store and one of the supplier's vendor numbers there (oe036): the
// stores' own ranks, best first, for the link the supplier is granted to read.
class ItemRanking
{
public:
    static inline const QString NeedStoreText = QStringLiteral("請選出要瀏覽之店碼!");
    static inline const QString NeedVendorText = QStringLiteral("請選出要瀏覽之廠商編號!");
    static inline const QString BadStoreText = QStringLiteral("店碼 錯誤!");
    static inline const QString BadVendorText = QStringLiteral("廠商編號輸入錯誤 請重新輸入");
    static inline const QString BadCountText = QStringLiteral("查詢品項 必須為 1 以上的整數 !");
    static inline const QString DefaultCount = QStringLiteral("500");
    // Vendor data and amounts never leave the store's ranking in clear.
    static inline const QString MaskedVendor = QStringLiteral("********");
    static inline const QString MaskedVendorName = QStringLiteral("************");
    static inline const QString MaskedAmount = QStringLiteral("*******");

    enum class Key { TotalScore, Quantity, Amount };
    enum class Field { Store, Vendor, Count };

    struct Request
    {
        QString store;
        QString vendor;
        Key key = Key::TotalScore;
        QString dateFrom, dateTo;
        QString count = DefaultCount;
    };

    ItemRanking(const Db &central, Prompter &prompter);

    // The store's sales period, for the two date fields; empty when the store has no ranks.
    QPair<QString, QString> storePeriod(const QString &store) const;
    // The store's short name; empty when the store does not exist.
    QString storeName(const QString &store, bool *exists = nullptr) const;
    // The vendor number's short name at the store (any store when none is typed).
    QString vendorName(const QString &store, const QString &vendor, bool *exists = nullptr) const;

    // Checks the request (completing an empty "to" date) and reads the ranking. `focus` names the
    // field a refusal concerns.
    ReportResult run(Request &request, Field *focus = nullptr);

    // The ranking statement: every typed value is bound, the rank column comes from a fixed map.
    static Statement statement(const Request &request, const SqlDialect &dialect, int count);
    // "s_total_expt", "s_sale_qty", "s_sale_amt"
    static QString keyColumn(Key key);
    // A positive whole number of at most 7 digits, else 0.
    static int parseCount(const QString &text);

private:
    Db m_db;
    Prompter &m_prompter;
};

} // namespace ravo::salesinfo
