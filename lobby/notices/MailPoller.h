#pragma once

#include "foundation/Db.h"
#include "lobby/notices/MessagePoller.h"
#include "lobby/notices/SystemAnnouncement.h"

#include <QDateTime>

#include <optional>

namespace ravo::lobby {

// The mail timer's schedule: 3 s after start-up the first new-mail check, then every 15 s a look
// whether 600 s have passed since the last check, after which the timer slows to 600 s. Once after
// start-up it also brings up the user's unread system announcement and asks for the mailbox.
class MailPoller
{
public:
    static constexpr int FirstIntervalMs = 3000;
    static constexpr int SecondIntervalMs = 15000;
    static constexpr int LaterIntervalMs = 600000;
    static constexpr qint64 CheckAfterSec = 600;
    static const QString NewMailText; // "你有新郵件"

    struct Tick
    {
        // "你有新郵件" (a mail notice: never offered for deletion).
        std::optional<Notice> notice;
        std::optional<Announcement> announcement;
        // The once-after-start-up opening of the mailbox window is due.
        bool openMailbox = false;
        int nextIntervalMs = FirstIntervalMs;
    };

    // `db` is the central connection (DBS0).
    explicit MailPoller(const Db &db);

    // The end of the login: the first check, the announcement and the mailbox opening are pending
    // again and the timer starts at 3000 ms.
    void start();
    Tick tick();
    int intervalMs() const { return m_intervalMs; }

    // search_mail: whether the session user has mail still waiting for acceptance.
    bool searchMail(DbError *error = nullptr) const;

    bool firstCheckPending() const { return m_firstCheckPending; }
    bool announcementPending() const { return m_announcementPending; }
    bool openMailboxPending() const { return m_openMailboxPending; }
    QDateTime lastCheck() const { return m_lastCheck; }

private:
    Db m_db;
    QDateTime m_lastCheck;
    bool m_firstCheckPending = false;
    bool m_announcementPending = false;
    bool m_openMailboxPending = false;
    int m_intervalMs = FirstIntervalMs;
};

} // namespace ravo::lobby
