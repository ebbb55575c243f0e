#include "lobby/notices/MailPoller.h"

#include "foundation/Clock.h"
#include "foundation/SessionContext.h"
#include "mailbox/MessageRecords.h"

namespace ravo::lobby {

const QString MailPoller::NewMailText = QStringLiteral("你有新郵件");

MailPoller::MailPoller(const Db &db) : m_db(db) {}

void MailPoller::start()
{
    m_lastCheck = Clock::current().pcNow();
    m_firstCheckPending = true;
    m_announcementPending = true;
    m_openMailboxPending = true;
    m_intervalMs = FirstIntervalMs;
}

bool MailPoller::searchMail(DbError *error) const
{
    const SessionContext &ctx = SessionContext::current();
    return MessageRecords(m_db).hasNewMail(ctx.user_id, ctx.bran_comp, error);
}

MailPoller::Tick MailPoller::tick()
{
    Tick out;
    const bool connected = m_db.isOpen();
    const QDateTime now = Clock::current().pcNow();
    // A check the server did not answer counts as not done: the next tick asks again.
    auto check = [&](int nextInterval) {
        DbError error;
        const bool mail = searchMail(&error);
        if (error) {
            m_intervalMs = qMin(m_intervalMs, int(SecondIntervalMs));
            return false;
        }
        if (mail)
            out.notice = Notice{NewMailText, Notice::Information, MessageRecords::MailType, QString()};
        m_lastCheck = now;
        m_intervalMs = nextInterval;
        return true;
    };

    if (m_firstCheckPending && connected && check(SecondIntervalMs))
        m_firstCheckPending = false;
    // 600 s or more: with a 600-s timer that fires on time, "more than" would skip every other check.
    if (connected && (!m_lastCheck.isValid() || m_lastCheck.msecsTo(now) >= CheckAfterSec * 1000))
        check(LaterIntervalMs);

    // The announcement waits for the connection; it is looked for once, found or not.
    if (m_announcementPending && connected) {
        DbError error;
        out.announcement = SystemAnnouncement(m_db).find(&error);
        m_announcementPending = error.isError();
    }
    if (m_openMailboxPending) {
        m_openMailboxPending = false;
        out.openMailbox = true;
    }
    out.nextIntervalMs = m_intervalMs;
    return out;
}

} // namespace ravo::lobby
