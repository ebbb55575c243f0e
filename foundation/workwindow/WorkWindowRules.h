#pragma once

#include "foundation/Connections.h"
#include "foundation/Db.h"

#include <QDate>
#include <QObject>
#include <QTime>

#include <functional>

namespace ravo {

// Which function keys and tool buttons a work window offers at a given moment.
struct KeyStates
{
    bool edit = false;     // F3
    bool remove = false;   // F4
    bool first = false;    // F6
    bool previous = false; // F7
    bool next = false;     // F8
    bool last = false;     // F9
    bool save = false;     // 存檔(&S)
    bool cancel = false;   // 取消(&C)
    bool query = true;     // 查詢(&Q)

    bool operator==(const KeyStates &) const = default;
};

// The behaviour every work window shares, without widgets: the mode letter, the key states that follow
// from it, the record lock taken for an edit and released by save, cancel or close, and the texts of
// the status bar. Windows supply only what differs: how to write their edits and how to drop them.
class WorkWindowRules : public QObject
{
    Q_OBJECT
public:
    static inline const QString ModeNone = QStringLiteral("0");
    static inline const QString ModeQuery = QStringLiteral("Q");
    static inline const QString ModeAdd = QStringLiteral("A");
    static inline const QString ModeEdit = QStringLiteral("E");

    static inline const QString LockedText = QStringLiteral("資料已被他人鎖定修改中 !!");
    static inline const QString SavingText = QStringLiteral("存檔中...");
    static inline const QString SavedText = QStringLiteral("存檔成功");
    static inline const QString NotEditingText = QStringLiteral("資料不在 新增/修改 狀態下");
    static inline const QString UnlockFailedText = QStringLiteral("解除此 Record (記錄) 的鎖定失敗!!");
    static inline const QString LeaveWhileEditingText =
        QStringLiteral("資料尚在編輯中. 是否離開 ?(警告!離開後該筆資料不存檔)");

    struct Options
    {
        QString programId;                          // "oe032": permissions, help, locks
        QString functionName;                       // the window's function, for the help title
        QString lockTable;                          // table id of the record locks
        QString lockRemark;                         // names the window's function in the lock row
        bool centralLock = false;                   // lock_record_central instead of lock_record
        QString dataConnection = Connections::DBS0; // where the window's edits are written
        bool permissionControlled = false;          // check_permission at creation
    };

    explicit WorkWindowRules(const Options &options, QObject *parent = nullptr);

    const Options &options() const { return m_options; }

    QString mode() const { return m_mode; }
    void setMode(const QString &mode);
    bool isEditing() const { return m_mode == ModeAdd || m_mode == ModeEdit; }

    // `in_update`: the key states of the mode (navigation keys left off, see fun_state).
    KeyStates in_update(bool resultEmpty) const;
    // `fun_state`: navigation keys after a move to `row` of `count` rows.
    static void fun_state(int row, int count, KeyStates &keys);

    // Any "insert", "update" or "delete" refused makes every data-bound field of the window read-only.
    // Windows not under per-user control are never restricted.
    bool checkPermissions();
    bool dataReadOnly() const { return m_dataReadOnly; }

    // F3: locks `key` in the retry loop and enters mode "E". False when the user gave up.
    bool beginEdit(const QString &key);
    // F2: mode "A" (a new record takes no lock).
    void beginInsert();

    // Writes the window's edits in one transaction on the data connection and releases the lock.
    // `post` writes everything (lines before header where the window says so); false keeps the mode
    // and shows the error, and nothing of the edit has been written.
    using PostFunction = std::function<bool(const Db &db, DbError *error)>;
    bool save(const PostFunction &post);
    // Drops the window's edits and releases the lock; `discard` forgets the edits.
    bool cancel(const std::function<void()> &discard, bool haveResult);
    // Asks before leaving an edit; false keeps the window (edit and lock untouched).
    bool confirmClose(const std::function<void()> &discard);

    bool lockHeld() const { return m_lockHeld; }
    QString lockKey() const { return m_lockKey; }

    QString status() const { return m_status; }
    void setStatus(const QString &text);

    // "  西元 2026年12月14日"
    static QString dateText(const QDate &date);
    // "  上午 9:5:3", "  下午 12:0:0" — 12-hour clock, no leading zeros, 0 shown as 12.
    static QString clockText(const QTime &time);
    // "<function> 操作說明 " — the help window's title.
    QString helpTitle() const;

Q_SIGNALS:
    void modeChanged(const QString &mode);
    void statusChanged(const QString &text);
    // Emitted between lock attempts, so the window can keep its panel painted.
    void lockRefused();

private:
    bool releaseLock();

    Options m_options;
    QString m_mode = ModeNone;
    QString m_lockKey;
    bool m_lockHeld = false;
    bool m_dataReadOnly = false;
    QString m_status;
};

} // namespace ravo
