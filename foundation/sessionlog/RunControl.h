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
    // ten minutes. Shows nothing; the shell shows its own texts.
    static StartVerdict checkStart(const QString &progId);
    // Only the second half of checkStart: the start-up stamp and the runs stamped within the last ten
    // minutes. The portal applies this rule alone.
    static StartVerdict checkSameUser(const QString &progId);

    // The warning naming the PC of the user's other run.
    static QString sameUserWarning(const QString &otherPc);
    // What the user is shown: the warning, then when the block ends and, for a run of this PC that
    // died, that it did.
    static QString sameUserRefusal(const StartVerdict &verdict);

    struct TickResult
    {
        bool stampedActive = false;
        bool runTimeExceeded = false;
        bool idleNoticeShown = false;
    };

    // `startedAt`: PC time when the shell finished its start-up (start_time_local).
    explicit RunControl(const QDateTime &startedAt = QDateTime());

    // One tick of the shell's timer, on the current clock's PC time. `centralOpen`: whether the
    // central connection is open (no stamps otherwise).
    TickResult tick(bool centralOpen);

private:
    QDateTime m_startedAt;
    QDateTime m_lastStamp;
    QDateTime m_lastRunCheck;
};

} // namespace ravo
