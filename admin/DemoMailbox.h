#pragma once

#include "foundation/Db.h"

#include <QDate>

namespace ravo::admin::demo {

// Mail between the first registered users (heads of supplier companies first) in every state of
// the mailbox (waiting, accepted unread and read, in history, deleted, returned and acknowledged,
// withdrawn), the mail counters of their companies, the first user's address-book backup in comlist
// and entries another member sent him, which his next opening of the mailbox offers.
bool writeMailbox(const Db &central, const QDate &today, DbError *error);

} // namespace ravo::admin::demo
