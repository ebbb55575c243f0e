/*
 * Moves a work window between the modes "0", "Q", "A" and "E" and ties the record lock, the save
 * transaction and the status text to those moves. An edit starts in beginEdit, which enters "E"
 * only once the lock is obtained, while beginInsert enters "A" without one. Both end in save,
 * cancel or confirmClose, which release the lock through releaseLock before leaving the editing
 * mode. Listeners learn of changes through modeChanged and statusChanged. The key states are
 * computed on request from the mode and the position in the result, and are not stored here.
 */
#include "foundation/workwindow/WorkWindowRules.h"

#include "foundation/Clock.h"
#include "foundation/ConnectionHealth.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"

#include <QSqlError>

namespace ravo {

WorkWindowRules::WorkWindowRules(const Options &options, QObject *parent)
    : QObject(parent), m_options(options)
{}

// Emits only on a real change, and after the member is set, so a listener that calls mode() or
// isEditing() already sees the new value.
void WorkWindowRules::setMode(const QString &mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged(m_mode);
}

KeyStates WorkWindowRules::in_update(bool resultEmpty) const
{
    KeyStates keys;
    keys.edit = keys.remove = keys.first = keys.previous = keys.next = keys.last = false;
    keys.save = keys.cancel = false;
    keys.query = true;
    if (m_mode == ModeAdd || m_mode == ModeEdit) {
        keys.save = keys.cancel = true;
        keys.query = false;
    } else if (m_mode == ModeQuery && !resultEmpty) {
        // Turns on all four navigation keys whatever the row; fun_state narrows them to the
        // position afterwards.
        keys.edit = keys.remove = keys.first = keys.previous = keys.next = keys.last = true;
    }
    return keys;
}

// Overwrites only the four navigation keys and leaves the rest of `keys` as in_update set them.
// With 3 rows, row 0 turns off first and previous, and row 2 turns off next and last; with a
// single row both tests hold and all four are off. A row of -1 counts as the first.
void WorkWindowRules::fun_state(int row, int count, KeyStates &keys)
{
    keys.first = keys.previous = keys.next = keys.last = true;
    if (count <= 0) {
        keys.first = keys.previous = keys.next = keys.last = false;
        return;
    }
    if (row <= 0)
        keys.first = keys.previous = false;
    if (row >= count - 1)
        keys.next = keys.last = false;
}

bool WorkWindowRules::checkPermissions()
{
    m_dataReadOnly = false;
    if (!m_options.permissionControlled)
        return true;
    ImLib &lib = ImLib::instance();
    // All three are asked, as each answer may bring its own message.
    const bool insert = lib.checkPermission(m_options.programId, QStringLiteral("insert"));
    const bool update = lib.checkPermission(m_options.programId, QStringLiteral("update"));
    const bool remove = lib.checkPermission(m_options.programId, QStringLiteral("delete"));
    m_dataReadOnly = !(insert && update && remove);
    return !m_dataReadOnly;
}

// Blocks until the lock is obtained or the user gives up. Key and held flag are set ahead of the
// first attempt, so the give-up path has to undo both; the mode is still unchanged at that point.
bool WorkWindowRules::beginEdit(const QString &key)
{
    m_lockKey = key;
    m_lockHeld = true;
    ImLib &lib = ImLib::instance();
    const QString user = SessionContext::current().user_id;
    for (;;) {
        const bool locked =
            m_options.centralLock
                ? lib.lockRecordCentral(m_options.lockTable, key, m_options.lockRemark, m_options.programId,
                                        user)
                : lib.lockRecord(m_options.lockTable, key, m_options.lockRemark, m_options.programId, user);
        if (locked)
            break;
        setStatus(LockedText);
        // Only the answer 1 gives up; any other value goes round the loop again. The locked text
        // is announced once, since setStatus ignores a repeated text.
        if (lib.lockRefusalAnswer() == 1) {
            setStatus(QString());
            // The lock was never ours: nothing to release later.
            m_lockHeld = false;
            m_lockKey.clear();
            return false;
        }
        Q_EMIT lockRefused();
        // A fresh foreign lock refuses silently; waiting a second between tries keeps the loop from
        // hammering the server until the holder saves or the lock ages into the notice.
        Clock::current().sleepMs(1000);
    }
    setStatus(QString());
    setMode(ModeEdit);
    return true;
}

void WorkWindowRules::beginInsert()
{
    setMode(ModeAdd);
}

// Without a held lock, as after beginInsert, this succeeds without a call to the server. The key
// must still be set when it runs, so callers clear m_lockKey afterwards.
bool WorkWindowRules::releaseLock()
{
    if (!m_lockHeld)
        return true;
    ImLib &lib = ImLib::instance();
    const bool ok = m_options.centralLock ? lib.unlockRecordCentral(m_options.lockTable, m_lockKey)
                                          : lib.unlockRecord(m_options.lockTable, m_lockKey);
    // Either way the lock is no longer ours to release: a refused release means another run took it
    // over after expiry, and a row left by a failure expires on its own.
    m_lockHeld = false;
    if (!ok)
        Prompter::current().warn(UnlockFailedText);
    return ok;
}

bool WorkWindowRules::save(const PostFunction &post)
{
    setStatus(SavingText);
    if (!isEditing()) {
        setStatus(QString());
        Prompter::current().warn(NotEditingText);
        return false;
    }
    const Db db = Connections::instance().db(m_options.dataConnection);
    DbError error;
    {
        // The inner scope destroys the transaction object before any message box waits for the
        // user.
        Transaction tx(db);
        if (!tx.isActive()) {
            error.driverText = db.database().lastError().text();
        } else if (post(db, &error) && tx.commit()) {
            // Drops whatever `post` may have left in `error` although it succeeded, so that a
            // committed save is not reported as failed.
            error = DbError();
        } else if (!error.isError()) {
            // Reached when `post` failed without filling `error`, or when the commit failed. The
            // driver's last error is taken first, and the fixed text steps in if that is empty
            // too, so a failure is never silent.
            error.driverText = db.database().lastError().text();
            if (!error.isError())
                error.userMessage = QStringLiteral("存檔失敗");
        }
    }
    // The server went away under the save: the plain message, not the driver's words.
    if (error.userMessage.isEmpty() && ConnectionHealth::isLost(db.connectionName()))
        error.userMessage = ConnectionHealth::LostText;
    if (error.isError()) {
        setStatus(QString());
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
        return false;
    }
    setStatus(SavedText);
    // The result is ignored on purpose: the data is committed by now, so a failed unlock only
    // warns and the save still returns true.
    releaseLock();
    m_lockKey.clear();
    setMode(ModeQuery);
    return true;
}

// False means either that nothing was being edited or that the unlock failed. In the latter case
// the edits are dropped and the mode has changed all the same, but the status text stays.
bool WorkWindowRules::cancel(const std::function<void()> &discard, bool haveResult)
{
    if (!isEditing())
        return false;
    if (discard)
        discard();
    const bool released = releaseLock();
    m_lockKey.clear();
    setMode(haveResult ? ModeQuery : ModeNone);
    if (released)
        setStatus(QString());
    return released;
}

bool WorkWindowRules::confirmClose(const std::function<void()> &discard)
{
    if (isEditing()) {
        if (!Prompter::current().confirm(LeaveWhileEditingText))
            return false;
        if (discard)
            discard();
    }
    // Also runs when no edit is open, where it does nothing. A failed unlock warns but does not
    // keep the window open.
    releaseLock();
    m_lockKey.clear();
    setMode(ModeNone);
    return true;
}

void WorkWindowRules::setStatus(const QString &text)
{
    if (text == m_status)
        return;
    m_status = text;
    Q_EMIT statusChanged(m_status);
}

// Pads the year to four digits and month and day to two: 5 March 2026 gives "  西元 2026年03月05日".
QString WorkWindowRules::dateText(const QDate &date)
{
    return QStringLiteral("  西元 %1年%2月%3日")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString WorkWindowRules::clockText(const QTime &time)
{
    const int h = time.hour();
    // Hours 0 and 12 both leave remainder 0 and show as 12; hour 13 shows as 1. The prefix tells
    // the halves of the day apart.
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("  %1 %2:%3:%4")
        .arg(h < 12 ? QStringLiteral("上午") : QStringLiteral("下午"))
        .arg(h12)
        .arg(time.minute())
        .arg(time.second());
}

QString WorkWindowRules::helpTitle() const
{
    return m_options.functionName + QStringLiteral(" 操作說明 ");
}

} // namespace ravo
