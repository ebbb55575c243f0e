#pragma once

#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Prompter.h"
#include "foundation/workwindow/PagedQueryModel.h"
#include "slips/SlipQuery.h"

#include <QList>
#include <QObject>
#include <QVariantMap>

#include <functional>

namespace ravo::slips {

// The pick-up windows' rules without widgets: the query through the company's store links, the list of
// stores with slips waiting, the lines shown after the pick-up password, and the pick-up with its print
// and confirmation under the record lock. The profile says which documents and texts. Messages go
// through the prompter; what the window shows (header, lines, list, message bar, work state, where the
// cursor goes) comes out as state and signals.
class SlipPickupRules : public QObject
{
    Q_OBJECT
public:
    // Slips read per page of the result grid: more than the grid shows at once, few enough that the
    // first page comes with the count at no noticeable cost.
    static constexpr int ResultPageSize = 50;

    static inline const QString NeedConditionText = QStringLiteral("請輸入任一條件查詢");
    static inline const QString NotFoundText = QStringLiteral("找不到資料");
    static inline const QString WrongPasswordText = QStringLiteral("取單密碼錯誤!");
    static inline const QString QueryBeforeLinesText = QStringLiteral("請先查詢,再顯示明細!");
    static inline const QString QueryBeforePrintText = QStringLiteral("請先查詢再列印!");
    static inline const QString QueryFirstText = QStringLiteral("請先查詢!");
    static inline const QString ClosedText = QStringLiteral("本單已經結案!不可列印!");
    static inline const QString ConfirmText = QStringLiteral("是否確定取單?");
    static inline const QString LockedText = QStringLiteral("該單據已被他人鎖定修改中,無法繼續 !!");
    static inline const QString PickedUpText = QStringLiteral("取單成功.");
    static inline const QString PickUpFailedText = QStringLiteral("取單失敗!");
    static inline const QString LockTable = QStringLiteral("epuslpm");

    // "本單據已進貨結案!不可再取單列印!(結案日期：" + date + ")"
    static QString receivedText(const QString &receiptDate);
    // "計選出: " + n + " 筆 "
    static QString countText(int rows);

    enum class Focus { StoreCode, Password };

    // What the printing window is opened with: exactly the current slip.
    struct PrintRequest
    {
        QString store;
        QString slipNo;
        QString vendor;
        QString slipDate;
        QString slipCode;
        bool reprint = false;
        QString today; // server date of the pick-up, stamped on the slip by a direct print
    };
    using PrintWindowOpener = std::function<void(const PrintRequest &)>;

    struct PendingStore
    {
        QString store;
        QString slipCode;
    };

    SlipPickupRules(const PickupProfile &profile, const Db &central, Prompter &prompter, Clock &clock,
                    QObject *parent = nullptr);

    const PickupProfile &profile() const { return m_profile; }

    // --- Query -----------------------------------------------------------------------------------
    // Completes a six-digit date in `conditions` (for the field to show it) and runs the query. False
    // when refused or when the database failed (both told to the user).
    bool query(SlipConditions &conditions);
    PagedQueryModel *result() { return &m_result; }
    int resultCount() const { return m_result.rowCount(); }
    QString currentType() const { return m_type; }

    // --- The current slip ------------------------------------------------------------------------
    // Moves to `row` of the result (-1: none): the header is read again, the lines follow when they are
    // unlocked.
    void setCurrentRow(int row);
    int currentRow() const { return m_row; }
    bool hasCurrent() const { return !m_header.isEmpty(); }
    QVariantMap header() const { return m_header; }
    QString headerText(const QString &field) const;
    // 名稱 of the slip's operating department (fydept), empty when it has none.
    QString departmentName() const;
    QList<QVariantMap> lines() const { return m_lines; }
    // Reads the current slip's lines again (they show whether or not the password unlocked them).
    bool reloadLines() { return loadLines(); }
    bool detailsUnlocked() const { return m_unlocked; }

    // 顯示明細 / 不顯示明細
    bool showLines(const QString &typedPassword);
    void hideLines();

    // 取單列印: `typeChoice` is the document-type choice as it stands now.
    bool pickUpAndPrint(const QString &typedPassword, bool distributor, const QString &typeChoice,
                        const PrintWindowOpener &openPrintWindow);
    // The confirmation after printing, under the central record lock; true when this call picked the
    // slip up.
    bool confirmPickUp(const QString &today);
    // The slip's record-lock key: trim(bran_comp) + ";" + type + ";" + trim(slip_no).
    QString lockKey() const;

    // ↓待取單店碼
    bool loadPendingStores();
    QList<PendingStore> pendingStores() const { return m_pending; }

    QString message() const { return m_message; }
    QString workState() const { return m_workState; }

    // The link's password compared by the database: the password itself is never read.
    bool passwordMatches(const QString &store, const QString &vendor, const QString &typed) const;

Q_SIGNALS:
    void messageChanged(const QString &text);
    void workStateChanged(const QString &text);
    void headerChanged();
    void linesChanged();
    void pendingStoresChanged();
    void focusRequested(Focus field);

protected:
    void setMessage(const QString &text);
    void setWorkState(const QString &text);
    void touch();
    bool rereadHeader();
    bool loadLines();
    void clearLines();
    bool deleteNotice();
    void showDbError(const DbError &error) const;
    Params currentKey() const;

    PickupProfile m_profile;
    Db m_db;
    Prompter &m_prompter;
    Clock &m_clock;
    PagedQueryModel m_result;
    QString m_type;
    int m_row = -1;
    QVariantMap m_header;
    QList<QVariantMap> m_lines;
    bool m_unlocked = false;
    QList<PendingStore> m_pending;
    QString m_message;
    QString m_workState;
};

} // namespace ravo::slips
