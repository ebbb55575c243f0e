#pragma once

#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Prompter.h"
#include "foundation/workwindow/EditableRowsModel.h"
#include "foundation/workwindow/LocalTables.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace ravo::replenishment {

// A slip's lines: the barcode is typed only on a new line, and 品名 ("show_name") is looked up.
class SlipLinesModel : public EditableRowsModel
{
    Q_OBJECT
public:
    using EditableRowsModel::EditableRowsModel;
    std::function<QString(int row)> nameOf;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
};

// The suggestion slip maintenance's rules without widgets (oe032): the query through the company's
// store links, the slip being shown or edited (its header and its lines, held until saved), the
// checks of header and lines, the save of a slip as one transaction, voiding, notifying the store
// through a message record, and the printing checks. Messages go through the prompter; the work state
// and the message field come out as signals.
class SuggestionSlipRules : public QObject
{
    Q_OBJECT
public:
    static inline const QString ProgramId = QStringLiteral("oe032");
    static inline const QString Title = QStringLiteral("補貨建議單維護");
    static inline const QString HelpTitle = QStringLiteral(" 補貨建議單維護 操作說明 ");
    static inline const QString SlipCode = QStringLiteral("S");
    static inline const QString LockTable = QStringLiteral("epuslpm");
    static inline const QString NamesTableName = QStringLiteral("oe032t2");

    static inline const QString NeedConditionText = QStringLiteral("請輸入任一條件查詢");
    static inline const QString NotFoundText = QStringLiteral("找不到資料");
    static inline const QString MaybeTurnedText =
        QStringLiteral("您要找的資料可能已經轉到進貨檔案中,\r是否勾選 <已轉檔> 繼續查詢 ?");
    static inline const QString NewSlipText = QStringLiteral("新增資料");
    static inline const QString NothingToEditText = QStringLiteral("無資料可修改");
    static inline const QString VoidedNoEditText = QStringLiteral("此單據已經作廢 , 無法修改!");
    static inline const QString TurnedNoEditText = QStringLiteral("此單據已經轉到訂單檔 , 無法修改!");
    static inline const QString NotifiedNoEditText = QStringLiteral("已傳送訊息至店家 , 無法再修改!");
    static inline const QString NotOriginalText = QStringLiteral("此單據非原始單據 , 無法修改");
    static inline const QString OwnStoreText = QStringLiteral("您是總店管理的身份 , 不可新增自己的店碼");
    static inline const QString NoStoreText = QStringLiteral(" 錯誤 : [ 分店碼 ] 不存在 ");
    static inline const QString NoVendorText = QStringLiteral("[ 供應商編號 ] 錯誤 : 無此供應商");
    static inline const QString UnlinkedVendorText =
        QStringLiteral("[ 供應商編號 ] 錯誤! (無關聯之供應商編號)");
    static inline const QString NeedStoreText = QStringLiteral("請輸入分店碼");
    static inline const QString NeedVendorText = QStringLiteral("請輸入供應商編號");
    static inline const QString LinesNeedEditText = QStringLiteral("請先按F2新增/F3修改,再輸入明細資料");
    static inline const QString NoItemText = QStringLiteral("單品條碼不存在單品主檔!");
    static inline const QString NotSuppliedText = QStringLiteral("錯誤 : 此供應商並無提供此項單品!");
    static inline const QString NeedQuantityText = QStringLiteral("請輸入 [ 建議採購量 ] ");
    static inline const QString NoHeaderText = QStringLiteral("沒有表頭資料,無法存檔");
    static inline const QString NoLinesText = QStringLiteral("沒有明細資料,無法存檔");
    static inline const QString SavingStateText = QStringLiteral("存檔中,請稍後...");
    static inline const QString SaveStartText = QStringLiteral("開始存檔...");
    static inline const QString SavingLinesText = QStringLiteral("明細資料存檔中...");
    static inline const QString SavingHeaderText = QStringLiteral("儲存主檔資料...");
    static inline const QString SaveFailedText = QStringLiteral("存檔失敗!");
    static inline const QString NotifyNowText = QStringLiteral("是否立即發送訊息給店家?");
    static inline const QString PrintNowText = QStringLiteral("存檔成功! 是否列印?");
    static inline const QString VoidedAgainText = QStringLiteral("此單據已經作廢 , 不可重複執行");
    static inline const QString TurnedNoVoidText = QStringLiteral("此單據已經轉到訂單檔 , 無法作廢");
    static inline const QString NothingToVoidText = QStringLiteral("無資料可作廢");
    static inline const QString VoidQuestion = QStringLiteral("作廢後無法再還原 ! 您確定要作廢嗎 ?");
    static inline const QString VoidFailedText = QStringLiteral("作廢失敗");
    static inline const QString VoidedText = QStringLiteral("作廢成功");
    static inline const QString ResendQuestion = QStringLiteral("您已經傳送過,是否確定再重傳一次?");
    static inline const QString SendingText = QStringLiteral("傳送中 , 請稍候...");
    static inline const QString SentText = QStringLiteral("傳送完畢!");
    static inline const QString VoidedNoPrintText = QStringLiteral("此單據已經作廢 , 無法列印");
    static inline const QString TurnedNoPrintText = QStringLiteral("此單據已經轉到訂單檔 , 無法列印");
    static inline const QString DeleteLineQuestion = QStringLiteral("是否刪除此筆明細?");

    // "計選出: " + n + " 筆 "
    static QString countText(int rows);
    static QString lockKey(const QString &store, int slipId);
    static LocalTable namesTable(const SqlDialect &localDialect);

    struct Conditions
    {
        QString slipNo, slipDate, store, vendor;
        bool turned = false;
    };

    SuggestionSlipRules(const Db &central, const Db &local, Prompter &prompter, Clock &clock,
                        QObject *parent = nullptr);

    // --- Query -----------------------------------------------------------------------------------
    // Completes the date in `c`; false when refused or failed (told). The result may be empty.
    bool query(Conditions &c);
    EditableRowsModel *result() { return &m_result; }
    int resultCount() const { return m_result.rowCount(); }
    // Shows slip `row` of the result: header and lines.
    bool show(int row);
    void clear();

    // --- The slip shown or edited --------------------------------------------------------------
    QVariantMap header() const { return m_header; }
    QString headerText(const QString &column) const;
    void setHeaderValue(const QString &column, const QVariant &value);
    SlipLinesModel *lines() { return &m_lines; }
    bool hasSlip() const { return !m_header.isEmpty(); }

    // F2: a new header with a fresh slip id; false when no id could be drawn.
    bool beginNew(const QString &mode);
    // F3's checks before the lock; false when told why not.
    bool checkEditable();
    QString currentLockKey() const;

    // Leaving the store code / the vendor number while adding or editing.
    bool checkStore(const QString &store);
    bool checkVendor(const QString &store, const QString &vendor);
    // "u1" + store.
    static QString defaultRecipient(const QString &store);

    // --- Lines (only while adding or editing) ---------------------------------------------------
    bool canEditLines(const QString &mode);
    // A new line at the end, numbered after the highest line of the slip; -1 when refused.
    int addLine(const QString &mode);
    bool checkLineItem(int row);
    bool postLine(int row);
    // Deletes a line after asking; while adding a slip the other lines are numbered 1, 2, 3 … again.
    bool deleteLine(int row, const QString &mode);

    // --- Save, void, notify, print ---------------------------------------------------------------
    // The checks and preparations before the transaction: header and lines present, dates completed,
    // buyer stamped, slip number drawn for a new slip, header values copied into every line.
    bool prepareSave();
    // Writes the lines, then the header, on `db` (inside the caller's transaction).
    bool post(const Db &db, DbError *error);
    // After the commit: the slip as written becomes the one shown.
    void saved();
    // The slip just saved becomes the whole result, shown.
    bool showSaved();
    void discard();

    bool voidSlip();
    // `recipient`: the recipient field; empty means the store's last buyer, else "u1" + store.
    bool notify(const QString &recipient);
    bool checkPrintable();

    QString itemName(int row) const;

Q_SIGNALS:
    void workStateChanged(const QString &text);
    void messageChanged(const QString &text);

private:
    bool loadLines(DbError *error);
    void rememberNames();
    void touch();
    void showDbError(const DbError &error) const;

    Db m_central;
    Db m_local;
    Prompter &m_prompter;
    Clock &m_clock;
    EditableRowsModel m_result;
    SlipLinesModel m_lines;
    QHash<QString, QString> m_names;
    QVariantMap m_header;
    QVariantMap m_loadedHeader;
    bool m_newSlip = false;
};

} // namespace ravo::replenishment
