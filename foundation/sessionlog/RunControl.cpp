#include "foundation/sessionlog/RunControl.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/sessionlog/SessionLog.h"
#include "platform/MachineInfo.h"

#include <QSqlRecord>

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

RunControl::StartVerdict RunControl::checkStart(const QString &progId, const QDateTime &serverNow)
{
    const SessionContext &ctx = SessionContext::current();
    StartVerdict verdict;
    const QDateTime now = serverNow.isValid() ? serverNow : Clock::current().serverNow();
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
    return checkSameUser(progId, now);
}

RunControl::StartVerdict RunControl::checkSameUser(const QString &progId, const QDateTime &serverNow)
{
    const SessionContext &ctx = SessionContext::current();
    StartVerdict verdict;
    const QDateTime now = serverNow.isValid() ? serverNow : Clock::current().serverNow();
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
    if (rows.empty())
        return verdict;
    verdict.refusal = StartVerdict::SameUserElsewhere;
    bool allHere = true;
    for (const QSqlRecord &row : rows) {
        const QString pc = Db::text(row.value(QStringLiteral("create_pc")));
        const bool here = normalizePcName(pc) == normalizePcName(ctx.pc_name);
        // A run on another PC is the one to name: it may well be alive.
        if (verdict.otherPc.isEmpty() || (!here && allHere))
            verdict.otherPc = pc;
        allHere = allHere && here;
        const QDateTime until =
            Db::dateTime(row.value(QStringLiteral("active_time"))).addSecs(kActiveWindowSecs);
        if (until.isValid() && (!verdict.blockedUntil.isValid() || until > verdict.blockedUntil))
            verdict.blockedUntil = until;
    }
    verdict.diedHere = allHere && !otherCopyOfThisProgramRuns();
    return verdict;
}

QString RunControl::sameUserWarning(const QString &otherPc)
{
    return QStringLiteral("警告! 目前有相同使用者正在執行本系統!\r      其電腦名稱為 ") + otherPc +
           QStringLiteral("\r      (相同使用者同時段僅能執行1個相同功能)\r"
                          "      (如果您是因為斷訊,則請10分鐘後再進入)\r      請先退出再執行!");
}

QString RunControl::sameUserRefusal(const StartVerdict &verdict)
{
    QString text = sameUserWarning(verdict.otherPc);
    if (verdict.blockedUntil.isValid())
        text += QStringLiteral("\r      (請於 ") + verdict.blockedUntil.toString(QStringLiteral("HH:mm:ss")) +
                QStringLiteral(" 後再進入)");
    if (verdict.diedHere)
        text += QStringLiteral("\r      (本電腦上次執行的程式已不正常結束)");
    return text;
}

void RunControl::prepare()
{
    const QDateTime now = Clock::current().pcNow();
    m_lastPoll = now;
    m_lastActiveStamp = now;
}

void RunControl::startRun()
{
    const QDateTime now = Clock::current().pcNow();
    SessionContext::current().last_click_time = now;
    m_runReference = now;
}

namespace {

// Only the two stamp columns of the run's own row are ever written here.
bool stampRun(const char *column, int logId)
{
    DbError error;
    const bool ok = QLatin1String(column) == QLatin1String("click_time")
                        ? SessionLog::stampClick(logId, &error)
                        : SessionLog::stampActive(logId, &error);
    if (!ok)
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    return ok;
}

} // namespace

RunControl::TickResult RunControl::tick(bool centralOpen)
{
    const SessionContext &ctx = SessionContext::current();
    Clock &clock = Clock::current();
    TickResult result;
    const bool logOpen = centralOpen && ctx.log_id > 0;

    QDateTime now = clock.pcNow();
    if (logOpen && m_lastPoll.secsTo(now) > kRunCheckEverySecs) {
        m_lastPoll = now;
        result.runTimeChecked = true;
        if (m_runReference.isValid() && m_runReference.secsTo(now) >= ctx.stop_sec) {
            result.runTimeExceeded = true;
            Prompter::current().warn(RunTimeExceededText);
            if (!stampRun("click_time", ctx.log_id)) {
                result.failed = true;
                return result;
            }
        }
    }

    // Before the start-up has set last_click_time there is no activity to measure idleness from.
    now = clock.pcNow();
    if (ctx.last_click_time.isValid() && ctx.last_click_time.secsTo(now) >= ctx.stop_sec &&
        m_lastActiveStamp.secsTo(now) > kStampEverySecs) {
        result.idleNoticeShown = true;
        result.idleContinued = showTimedNotice(IdleNoticeText) == 0;
    }

    now = clock.pcNow();
    if (logOpen && m_lastActiveStamp.secsTo(now) > kStampEverySecs) {
        // A failed stamp waits for its next turn like a successful one: trying every second would
        // bury the user under the same message while the server is away.
        m_lastActiveStamp = now;
        if (!stampRun("active_time", ctx.log_id)) {
            result.failed = true;
            return result;
        }
        result.stampedActive = true;
    }
    return result;
}

} // namespace ravo
