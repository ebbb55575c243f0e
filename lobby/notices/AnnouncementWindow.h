#pragma once

#include "lobby/notices/SystemAnnouncement.h"

#include <QDialog>

class QLabel;
class QTimer;

namespace ravo::lobby {

// The system announcement: a modal window under the portal's title with a heading that scrolls by
// two characters every 500 ms, the subject and the body read-only, and "確認", which marks the
// announcement confirmed.
class AnnouncementWindow : public QDialog
{
    Q_OBJECT
public:
    static const QString Heading; // "系統通告"
    static constexpr int ScrollMs = 500;

    // `db` is the central connection (DBS0) the confirmation is written to.
    AnnouncementWindow(const QString &portalTitle, const Announcement &announcement, const Db &db,
                       QWidget *parent = nullptr);

    // Finds the session user's unread announcement and shows it modally; false when there is none.
    static bool showIfAny(const QString &portalTitle, const Db &db, QWidget *parent = nullptr);

    QString headingText() const;

public Q_SLOTS:
    // Moves the heading on by two characters (the timer calls it every 500 ms).
    void scrollHeading();

private:
    void confirm();

    Announcement m_announcement;
    Db m_db;
    QLabel *m_heading = nullptr;
    QTimer *m_scroll = nullptr;
};

} // namespace ravo::lobby
