#pragma once

#include "foundation/Db.h"
#include "foundation/Prompter.h"

#include <QList>
#include <QString>

namespace ravo::salesinfo {

// One store link as the two store grids show it.
struct StoreLink
{
    QString bran_comp;
    QString fcty_no;
    QString bran_bname;

    bool sameLink(const StoreLink &other) const
    {
        return bran_comp == other.bran_comp && fcty_no == other.fcty_no;
    }
};

// What the store list query is narrowed by; empty values do not narrow.
struct StoreCriteria
{
    QString areaCode;  // the first two characters of the chosen customer area
    QString headStore; // parent_comp
    QString vendor;    // fcty_no
};

// The authorised store selection every sales window shares: a candidate list from the links of the
// session company, a selected list, and the store's grant checked for every row that moves over.
// The windows differ only in how the candidates are found and which grant lets a row through.
class StoreSelection
{
public:
    enum class Kind {
        SalesGranted, // 28-day and monthly sales: links with a sales grant, area and head store
        AnyLink,      // item sales and stock: every link, the vendor number optional
        VendorLinks,  // real-time sales: every link of a vendor number, sales grant to select
        ItemData,     // item data: links of a vendor number at stores of type 1 or 2, head stores too
    };

    static inline const QString NoSalesLinksText = QStringLiteral("查無[授權店家資料]!");
    static inline const QString NoLinksText = QStringLiteral("查無 [ 授權店家資料 ] !");
    static inline const QString NeedVendorText = QStringLiteral("請輸入廠商編號!");
    static inline const QString MarkCandidatesText = QStringLiteral("請先選取欲瀏覽之店碼");
    static inline const QString MarkSelectedText = QStringLiteral("請先選取資料");

    StoreSelection(Kind kind, const Db &central, Prompter &prompter);

    Kind kind() const { return m_kind; }

    // 店碼清單查詢: replaces the candidates (the selection stays). False when refused, empty or failed;
    // the user has been told. `message()` then holds what the message field shows.
    bool queryStores(const StoreCriteria &criteria, const QString &company);
    QString message() const { return m_message; }

    // 選出 →: every marked candidate whose link grants what this kind needs moves to the selected list;
    // the others are refused one by one and stay. Returns how many moved.
    int select(const QList<int> &markedCandidates);
    // ← 移回
    int moveBack(const QList<int> &markedSelected);
    // 單筆刪除 / 全部刪除
    void removeSelected(int row);
    void removeAll();

    const QList<StoreLink> &candidates() const { return m_candidates; }
    const QList<StoreLink> &selected() const { return m_selected; }
    void setSelected(const QList<StoreLink> &links) { m_selected = links; }

    // The selected (bran_comp, fcty_no) pairs as a temporary table of the central connection, for a
    // report to join; created afresh (an earlier failed run may have left one behind).
    static bool fillTempTable(const Db &db, const QString &name, const QList<StoreLink> &links,
                              DbError *error);
    static void dropTempTable(const Db &db, const QString &name);
    // The inserts that put `links` into the temporary table, as they are sent.
    static QList<std::pair<QString, Params>> insertStatements(const SqlDialect &dialect, const QString &table,
                                                              const QList<StoreLink> &links);
    // How statements name the temporary table ("#tmp1" on SQL Server).
    static QString tempTableRef(const SqlDialect &dialect, const QString &name);

    // "共查詢訂單清冊 " + count + " 筆!"
    static QString countText(int count);
    // "您未被授權讀取[ " + store + " ]此店家之銷售或庫存資料" (or "...之銷售資料" for real-time sales)
    static QString notGrantedText(const QString &store, bool salesOnly);
    // A head store's own code: its first four characters followed by "00".
    static bool isHeadStore(const QString &store);

private:
    bool granted(const StoreLink &link, DbError *error) const;

    Kind m_kind;
    Db m_db;
    Prompter &m_prompter;
    QList<StoreLink> m_candidates;
    QList<StoreLink> m_selected;
    QString m_message;
};

} // namespace ravo::salesinfo
