#pragma once

#include "foundation/Db.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace ravo::lobby {

// A system notice ("T") addressed to the session user, as the announcement window shows it.
struct Announcement
{
    QString msg_key;
    QString msg_desc; // subject
    QString msg_memo; // body
};

// The rules of the system announcement: the session user's first unread "T" message, and its
// confirmation.
class SystemAnnouncement
{
public:
    // `db` is the central connection (DBS0).
    explicit SystemAnnouncement(const Db &db);

    std::optional<Announcement> find(DbError *error = nullptr) const;
    // "確認": recv_code and read_ok "Y" on the user's own row; false when nothing was changed.
    bool acknowledge(const QString &msgKey, DbError *error = nullptr) const;

private:
    Db m_db;
};

} // namespace ravo::lobby

Q_DECLARE_METATYPE(ravo::lobby::Announcement)
