#include "lobby/notices/MessagePoller.h"

#include "foundation/SessionContext.h"
#include "mailbox/MessageRecords.h"

namespace ravo::lobby {

const QString MessagePoller::NoticeQuestion =
    QStringLiteral("是否不再顯示此提示訊息?(Yes:不再提示,No:繼續提示)");

namespace {

// The rows the poll may show: the session company's, addressed to the session user or to nobody.
const QString kAddressedToUser =
    QStringLiteral("recv_bran_comp = :recv_bran_comp "
                   "and (recv_user_id = :recv_user_id or recv_user_id = '' or recv_user_id is null)");

Params sessionParams()
{
    const SessionContext &ctx = SessionContext::current();
    return {{QStringLiteral("recv_bran_comp"), ctx.bran_comp}, {QStringLiteral("recv_user_id"), ctx.user_id}};
}

} // namespace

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

void MessagePoller::readRows()
{
    reset();
    // Rows without a time first on every engine, then oldest first, so the cycle's order is stable.
    const auto records = m_db.records(
        QStringLiteral("select msg_type, msg_key, msg_desc from msg where ") + kAddressedToUser +
            QStringLiteral(" order by case when create_time is null then 0 else 1 end, create_time, "
                           "msg_type, msg_key"),
        sessionParams(), nullptr, "MessagePoller::searchMsg");
    for (const QSqlRecord &r : records)
        m_rows.push_back({Db::text(r.value(0)), Db::text(r.value(1)), Db::text(r.value(2))});
    m_open = true;
}

bool MessagePoller::shows(const Row &row) const
{
    MessageRecord record;
    record.msg_type = row.msg_type;
    record.msg_key = row.msg_key;
    DbError e;
    // A slip that cannot be read is not shown; the next cycle asks again.
    return MessageRecords(m_db).noticeIsShown(record, &e) && !e;
}

MessagePoller::Pass MessagePoller::searchMsg()
{
    Pass pass;
    if (!m_db.isOpen()) {
        pass.nextIntervalMs = m_intervalMs;
        return pass;
    }
    if (!m_open)
        readRows();
    while (m_next < m_rows.size()) {
        const Row &row = m_rows.at(m_next++);
        if (!shows(row))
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
    if (msgType == MessageRecords::MailType || !m_db.isOpen())
        return false;
    Params p = sessionParams();
    p.insert(QStringLiteral("msg_type"), msgType);
    p.insert(QStringLiteral("msg_key"), msgKey);
    DbError e;
    const int n =
        m_db.affected(QStringLiteral("delete from msg where msg_type = :msg_type and msg_key = :msg_key "
                                     "and ") +
                          kAddressedToUser,
                      p, &e, "MessagePoller::deleteNotice");
    return n > 0;
}

} // namespace ravo::lobby
