#pragma once

#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Prompter.h"
#include "slips/SlipPickupRules.h"

#include <QList>
#include <QObject>
#include <QVariantMap>

namespace ravo::inquiries {

// The reply to one inquiry slip without widgets: reply mode under the slip's record lock, per-line
// changes of pricing unit, quantity and latest price held here until 存檔, and the save that writes
// the lines, then the header, in one transaction. The current slip is the pick-up rules' one.
class InquiryReplyRules : public QObject
{
    Q_OBJECT
public:
    static inline const QString LockedText = QStringLiteral("該單據已被他人鎖定修改中,無法繼續 !!");
    static inline const QString LineInEditText = QStringLiteral("請先儲存明細資料,再按【存檔】按鈕");
    static inline const QString SaveFailedText = QStringLiteral("存檔失敗!");
    static inline const QString LineEditingState = QStringLiteral("明細輸入完,請按ESC");
    static inline const QString LeaveWhileEditingText =
        QStringLiteral("資料尚在編輯中. 是否離開 ?(警告!離開後該筆資料不存檔)");
    // The pricing units offered; any other text is taken as typed.
    static QStringList offeredUnits();
    // The columns a reply may change.
    static inline const QStringList ReplyFields{QStringLiteral("new_unit_m"), QStringLiteral("issue_qty"),
                                                QStringLiteral("new_in_amt")};

    // `issue_qty` × `new_in_amt` as a whole number, halves away from zero.
    static double lineAmount(double issueQty, double newPrice);

    InquiryReplyRules(slips::SlipPickupRules &pickup, const Db &central, Prompter &prompter,
                      QObject *parent = nullptr);
    ~InquiryReplyRules() override;

    // F3: takes the slip's lock and holds its lines for editing; false when refused (told).
    bool begin();
    bool isReplying() const { return m_replying; }
    QList<QVariantMap> lines() const { return m_lines; }

    // A change typed into `row`: that line is in edit until it is posted.
    bool editLine(int row, const QString &field, const QVariant &value);
    // Posts the line in edit: an empty discount rate becomes 1 and the amount is computed.
    void postLine();
    // Forgets what was typed into the line in edit since its last post.
    void cancelLine();
    int lineInEdit() const { return m_editRow; }

    // 存檔: false when refused or when the write failed (the reply then stays held, lock and all).
    bool save();
    // 取消: drops the held reply and releases the lock.
    void cancel();

Q_SIGNALS:
    void linesChanged();
    void replyingChanged(bool replying);
    void lineEditing(bool editing);

private:
    void finish();

    slips::SlipPickupRules &m_pickup;
    Db m_db;
    Prompter &m_prompter;
    bool m_replying = false;
    QString m_lockKey;
    QList<QVariantMap> m_lines;
    QList<QVariantMap> m_saved; // the lines as read at F3
    int m_editRow = -1;
    QVariantMap m_beforeEdit;
};

} // namespace ravo::inquiries
