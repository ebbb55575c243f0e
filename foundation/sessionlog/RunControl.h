#pragma once

#include "foundation/DbError.h"

#include <QDateTime>
#include <QString>

namespace ravo {

// The run-control rules the module shells apply around their session log row: who may start, and
// what the shell's one-second timer does while the program runs. The shell owns the timer and the
// windows; this class decides, stamps and shows the messages through the prompter.
class RunControl
{
public:
    static const QString TooManyRunsMessage; // "錯誤：已超出可同時執行次數! 或上次不正常結束! "
    static const QString RunTimeExceededText; // "逾時:本功能已經逾時使用! 請先離開後再進入!"
    static const QString IdleNoticeText;      // "逾時:本功能已經逾時使用!\r\n即將自動關閉."

    struct StartVerdict
    {
        enum Refusal { None, TooManyRuns, SameUserElsewhere, DatabaseError };
        Refusal refusal = None;
        QString otherPc; // create_pc of the blocking row (SameUserElsewhere)
        // SameUserElsewhere: server time when the last of the blocking rows stops blocking (ten
        // minutes after its last liveness stamp), and whether the blocking run was this PC's own
        // and its program is no longer running here (it died).
        QDateTime blockedUntil;
        bool diedHere = false;
        DbError error; // DatabaseError
        bool allowed() const { return refusal == None; }
    };

    // The start-up checks for the session's user and `progId` on log_db: unclosed runs started within
    // the last hour against max_login_cnt, then the start-up stamp and runs stamped within the last
    // ten minutes. Shows nothing; the shell shows its own texts. `serverNow` is the server time the
    // caller has just read (the server's clock is read here when it is not given).
    static StartVerdict checkStart(const QString &progId, const QDateTime &serverNow = QDateTime());
    // Only the second half of checkStart: the start-up stamp and the runs stamped within the last ten
    // minutes. The portal applies this rule alone.
    static StartVerdict checkSameUser(const QString &progId, const QDateTime &serverNow = QDateTime());

    // The warning naming the PC of the user's other run.
    static QString sameUserWarning(const QString &otherPc);
    // What the user is shown: the warning, then when the block ends and, for a run of this PC that
    // died, that it did.
    static QString sameUserRefusal(const StartVerdict &verdict);

    // --- The module shell's one-second timer (the supplier platform and the claims program) ------
    struct TickResult
    {
        bool runTimeChecked = false;
        bool runTimeExceeded = false;
        bool idleNoticeShown = false;
        bool idleContinued = false; // the user answered "繼續" on the idle notice
        bool stampedActive = false;
        // A stamp failed; its driver message has been shown. The timer goes on, and the stamp is
        // tried again when its interval has passed once more.
        bool failed = false;
    };

    // At the shell window's show: the run-time check and the liveness stamp count from now.
    void prepare();
    // At the end of a successful start-up: the run time counts from now (the reference time).
    void startRun();

    // One pass on the clock's PC time. `centralOpen`: whether the central connection is open (no
    // checks or stamps without it). Before startRun() there is no activity to measure idleness from.
    TickResult tick(bool centralOpen);

    QDateTime runReference() const { return m_runReference; }
    QDateTime lastPoll() const { return m_lastPoll; }
    QDateTime lastActiveStamp() const { return m_lastActiveStamp; }

private:
    QDateTime m_runReference;
    QDateTime m_lastPoll;
    QDateTime m_lastActiveStamp;
};

} // namespace ravo
