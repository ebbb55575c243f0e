#include "foundation/sessionlog/RunControl.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/sessionlog/SessionLog.h"

namespace ravo {

const QString RunControl::TooManyRunsMessage =
    QStringLiteral("錯誤：已超出可同時執行次數! 或上次不正常結束! ");
const QString RunControl::RunTimeExceededText = QStringLiteral("逾時:本功能已經逾時使用! 請先離開後再進入!");
const QString RunControl::IdleNoticeText = QStringLiteral("逾時:本功能已經逾時使用!\r\n即將自動關閉.");

namespace {
// A run that crashed keeps counting against the user for an hour after its start, and blocks for
// ten minutes after its last liveness stamp.
constexpr int kCountWindowSecs = 3600;
constexpr int kActiveWindowSecs = 600;
constexpr int kStampEverySecs = 59;    // stamped when more than this has passed
constexpr int kRunCheckEverySecs = 29; // run time compared when more than this has passed
} // namespace

RunControl::StartVerdict RunControl::checkStart(const QString &progId)
{
    const SessionContext &ctx = SessionContext::current();
    StartVerdict verdict;
    const QDateTime now = Clock::current().serverNow();
    const int open =
        SessionLog::countOpenRuns(ctx.user_id, progId, now.addSecs(-kCountWindowSecs), &verdict.error);
    if (open < 0) {
        verdict.refusal = StartVerdict::DatabaseError;
        return verdict;
    }
    if (open >= ctx.max_login_cnt) {
        verdict.refusal = StartVerdict::TooManyRuns;
        return verdict;
    }
    return checkSameUser(progId);
}

RunControl::StartVerdict RunControl::checkSameUser(const QString &progId)
{
    const SessionContext &ctx = SessionContext::current();
    StartVerdict verdict;
    const QDateTime now = Clock::current().serverNow();
    // Rows that were never stamped (a run that died before its first minute) count as active now.
    if (SessionLog::stampUnstampedRuns(ctx.user_id, progId, now, &verdict.error) < 0) {
        verdict.refusal = StartVerdict::DatabaseError;
        return verdict;
    }
    const auto rows =
        SessionLog::activeRuns(ctx.user_id, progId, now.addSecs(-kActiveWindowSecs), &verdict.error);
    if (verdict.error) {
        verdict.refusal = StartVerdict::DatabaseError;
        return verdict;
    }
    if (!rows.empty()) {
        verdict.refusal = StartVerdict::SameUserElsewhere;
        verdict.otherPc = Db::text(rows.front().value(QStringLiteral("create_pc")));
    }
    return verdict;
}

QString RunControl::sameUserWarning(const QString &otherPc)
{
    return QStringLiteral("警告! 目前有相同使用者正在執行本系統!\r      其電腦名稱為 ") + otherPc +
           QStringLiteral("\r      (相同使用者同時段僅能執行1個相同功能)\r"
                          "      (如果您是因為斷訊,則請10分鐘後再進入)\r      請先退出再執行!");
}

RunControl::RunControl(const QDateTime &startedAt)
{
    const QDateTime now = Clock::current().pcNow();
    m_startedAt = startedAt.isValid() ? startedAt : now;
    m_lastStamp = now;
    m_lastRunCheck = now;
}

RunControl::TickResult RunControl::tick(bool centralOpen)
{
    SessionContext &ctx = SessionContext::current();
    const QDateTime now = Clock::current().pcNow();
    TickResult result;
    const bool mayStamp = centralOpen && ctx.log_id > 0;

    if (m_lastStamp.secsTo(now) > kStampEverySecs) {
        m_lastStamp = now;
        if (mayStamp)
            result.stampedActive = SessionLog::stampActive(ctx.log_id);
        // Idle time counts from the last menu choice; before the first one, from the start.
        const QDateTime lastClick = ctx.last_click_time.isValid() ? ctx.last_click_time : m_startedAt;
        if (lastClick.secsTo(now) >= ctx.stop_sec) {
            result.idleNoticeShown = true;
            showTimedNotice(IdleNoticeText);
        }
    }

    if (m_lastRunCheck.secsTo(now) > kRunCheckEverySecs) {
        m_lastRunCheck = now;
        if (m_startedAt.secsTo(now) > ctx.stop_sec) {
            result.runTimeExceeded = true;
            Prompter::current().warn(RunTimeExceededText);
            if (mayStamp)
                SessionLog::stampClick(ctx.log_id);
        }
    }
    return result;
}

} // namespace ravo
