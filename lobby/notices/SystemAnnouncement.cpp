/*
 * Finds the session user's first unread system notice and confirms it by its key, both through
 * MessageRecords on the same connection. User and bran_comp are read from the current session at
 * each call, so the session must be set up before either is used.
 */
#include "lobby/notices/SystemAnnouncement.h"

#include "foundation/SessionContext.h"
#include "mailbox/MessageRecords.h"

namespace ravo::lobby {

SystemAnnouncement::SystemAnnouncement(const Db &db) : m_db(db) {}

std::optional<Announcement> SystemAnnouncement::find(DbError *error) const
{
    const SessionContext &ctx = SessionContext::current();
    const auto row = MessageRecords(m_db).firstUnreadSystemNotice(ctx.user_id, ctx.bran_comp, error);
    if (!row)
        return std::nullopt;
    return Announcement{row->msg_key, row->msg_desc, row->msg_memo};
}

bool SystemAnnouncement::acknowledge(const QString &msgKey, DbError *error) const
{
    const SessionContext &ctx = SessionContext::current();
    // Any result other than Done becomes false.
    return MessageRecords(m_db).confirmSystemNotice(msgKey, ctx.user_id, ctx.bran_comp, error) ==
           MessageRecords::Change::Done;
}

} // namespace ravo::lobby
