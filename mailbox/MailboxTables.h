#pragma once

#include "foundation/Db.h"

#include <QString>

namespace ravo::mailbox {

// The mailbox's tables in the local work database (DBS2). The sent backup, notepad, draft and address
// book persist between runs; older copies of the first two get their later columns added. The pick
// lists and the print copy belong to one window run and are made afresh.
class MailboxTables
{
public:
    // The text the address-book pick puts into the recipient field.
    static const QString PickedRecipients; // "引用通訊錄點選清單"

    static bool prepare(const Db &local, DbError *error = nullptr);
};

} // namespace ravo::mailbox
