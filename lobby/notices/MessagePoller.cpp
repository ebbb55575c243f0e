#include "lobby/notices/MessagePoller.h"

#include "foundation/ConnectionHealth.h"
#include "foundation/SessionContext.h"
#include "mailbox/MessageRecords.h"

namespace ravo::lobby {

const QString MessagePoller::NoticeQuestion =
    QStringLiteral("是否不再顯示此提示訊息?(Yes:不再提示,No:繼續提示)");

MessagePoller::MessagePoller(const Db &db) : m_db(db) {}

int MessagePoller::pauseMs(int msgSec)
{
    return (msgSec > 0 ? msgSec : 30) * 1000 + 10000;
}

void MessagePoller::reset()
{
    m_rows.clear();
    m_next = 0;
    m_open = false;
}

bool MessagePoller::readRows()
{
    reset();
    const SessionContext &ctx = SessionContext::current();
    DbError error;
    m_rows = MessageRecords(m_db).companyNotices(ctx.user_id, ctx.bran_comp, &error);
    m_open = !error.isError();
    return m_open;
}

MessagePoller::Pass MessagePoller::searchMsg()
{
    Pass pass;
    // The server away: the pass is tried again shortly (not after the long pause), from the same
    // notice, so the cycle resumes as soon as the server is back.
    auto retrySoon = [&] {
        m_intervalMs = pass.nextIntervalMs = ShownIntervalMs;
        return pass;
    };
    if (!m_db.isOpen()) {
        if (ConnectionHealth::isLost(m_db.connectionName()))
            return retrySoon();
        pass.nextIntervalMs = m_intervalMs;
        return pass;
    }
    if (!m_open && !readRows())
        return retrySoon();
    while (m_next < m_rows.size()) {
        const MessageRecord &row = m_rows.at(m_next++);
        // The slip may have been printed since the cycle read its notice; a slip that cannot be read
        // is not shown either, and the next cycle asks again.
        DbError e;
        const bool shown = MessageRecords(m_db).noticeIsShown(row, &e);
        if (e.userMessage == ConnectionHealth::LostText) {
            --m_next;
            return retrySoon();
        }
        if (!shown || e)
            continue;
        pass.notice = Notice{row.msg_desc, Notice::Information, row.msg_type, row.msg_key};
        m_intervalMs = pass.nextIntervalMs = ShownIntervalMs;
        return pass;
    }
    reset();
    m_intervalMs = pass.nextIntervalMs = pauseMs(SessionContext::current().msg_sec);
    return pass;
}

bool MessagePoller::deleteNotice(const QString &msgType, const QString &msgKey) const
{
    if (!m_db.isOpen())
        return false;
    const SessionContext &ctx = SessionContext::current();
    return MessageRecords(m_db).dismissNotice(msgType, msgKey, ctx.user_id, ctx.bran_comp) ==
           MessageRecords::Change::Done;
}

} // namespace ravo::lobby
