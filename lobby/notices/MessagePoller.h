#pragma once

#include "foundation/Db.h"
#include "mailbox/MessageRecords.h"

#include <QMetaType>
#include <QString>

#include <optional>
#include <vector>

namespace ravo::lobby {

// A slide-in notice as the portal's pollers hand it to the window.
struct Notice
{
    enum Kind { Error = 0, Information = 1, Warning = 2 };

    QString text;
    int kind = Information;
    QString msg_type;
    QString msg_key;

    // Mail notices ("I") are never offered for "不再顯示": the mail itself must stay.
    bool isMail() const { return msg_type == QLatin1String("I"); }
};

// The message timer's search_msg: one pass over the messages addressed to the session's company.
// The rows are read once per cycle and kept between passes, each pass shows at most one notice and
// continues after the row it stopped at, so the company's messages cycle one per 15 s; at the end the
// cycle rests for msg_sec + 10 s and the next pass reads the rows again.
//
// Only rows for the session user or for no user in particular are read: other users of the same
// company must not see each other's messages, and neither may the poll reach another company.
class MessagePoller
{
public:
    static constexpr int FirstIntervalMs = 3000;
    static constexpr int ShownIntervalMs = 15000;
    static const QString NoticeQuestion; // "是否不再顯示此提示訊息?(Yes:不再提示,No:繼續提示)"

    struct Pass
    {
        std::optional<Notice> notice;
        int nextIntervalMs = FirstIntervalMs;
    };

    // `db` is the central connection (DBS0).
    explicit MessagePoller(const Db &db);

    // One pass; a connection that is not open leaves everything as it is.
    Pass searchMsg();
    // The interval the message timer runs at now: 3000 until the first pass.
    int intervalMs() const { return m_intervalMs; }
    // The rest at the end of a cycle: msg_sec x 1000 + 10000 (msg_sec not loaded or 0 counts as 30).
    static int pauseMs(int msgSec);

    bool cycleOpen() const { return m_open; }
    // Forgets the rows read; the next pass starts the cycle again.
    void reset();

    // "不再顯示": deletes the notice rows of this type and key that the poll could have shown to the
    // session user. Mail is never deleted here. Errors are ignored (false).
    bool deleteNotice(const QString &msgType, const QString &msgKey) const;

private:
    bool readRows();

    Db m_db;
    std::vector<MessageRecord> m_rows;
    std::size_t m_next = 0;
    bool m_open = false;
    int m_intervalMs = FirstIntervalMs;
};

} // namespace ravo::lobby

Q_DECLARE_METATYPE(ravo::lobby::Notice)
