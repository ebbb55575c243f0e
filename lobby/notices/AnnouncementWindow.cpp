/*
 * Shows one announcement in a modal window and records that the user confirmed it. showIfAny()
 * looks the announcement up, builds the window on the stack and blocks in exec() until it closes.
 * While it is open, a timer rotates the heading text. The confirm button is the only path that
 * writes the acknowledgement; closing the window in another way leaves the announcement as it was.
 */
#include "lobby/notices/AnnouncementWindow.h"

#include "foundation/workwindow/WindowPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ravo::lobby {

const QString AnnouncementWindow::Heading = QStringLiteral("系統通告");

AnnouncementWindow::AnnouncementWindow(const QString &portalTitle, const Announcement &announcement,
                                       const Db &db, QWidget *parent)
    : QDialog(parent), m_announcement(announcement), m_db(db)
{
    setObjectName(QStringLiteral("announcementWindow"));
    WindowPlacement::manage(this, objectName());
    setWindowTitle(portalTitle);
    setAccessibleName(portalTitle);
    setModal(true);

    // The blanks give the scrolling heading a gap before it comes round again.
    m_heading = new QLabel(Heading + QString(16, QLatin1Char(' ')), this);
    m_heading->setObjectName(QStringLiteral("headingLabel"));
    m_heading->setAccessibleName(Heading);
    // The rotated text often starts or ends with blanks, which rich text would collapse; plain
    // text keeps the gap at full width.
    m_heading->setTextFormat(Qt::PlainText);

    auto *subjectLabel = new QLabel(QStringLiteral("主旨"), this);
    subjectLabel->setObjectName(QStringLiteral("subjectLabel"));
    subjectLabel->setAccessibleName(subjectLabel->text());
    auto *subject = new QLineEdit(announcement.msg_desc, this);
    subject->setObjectName(QStringLiteral("subjectField"));
    subject->setReadOnly(true);
    subjectLabel->setBuddy(subject);
    subject->setAccessibleName(subjectLabel->text());

    auto *bodyLabel = new QLabel(QStringLiteral("內容"), this);
    bodyLabel->setObjectName(QStringLiteral("bodyLabel"));
    bodyLabel->setAccessibleName(bodyLabel->text());
    auto *body = new QPlainTextEdit(this);
    body->setObjectName(QStringLiteral("bodyField"));
    // Set as plain text, so markup in the message body appears literally instead of being
    // rendered.
    body->setPlainText(announcement.msg_memo);
    body->setReadOnly(true);
    bodyLabel->setBuddy(body);
    body->setAccessibleName(bodyLabel->text());

    auto *ok = new QPushButton(QStringLiteral("確認"), this);
    ok->setObjectName(QStringLiteral("confirmButton"));
    ok->setAccessibleName(ok->text());
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &AnnouncementWindow::confirm);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(subjectLabel);
    layout->addWidget(subject);
    layout->addWidget(bodyLabel);
    layout->addWidget(body, 1);
    layout->addLayout(buttons);
    resize(480, 360);

    m_scroll = new QTimer(this);
    m_scroll->setInterval(ScrollMs);
    connect(m_scroll, &QTimer::timeout, this, &AnnouncementWindow::scrollHeading);
    m_scroll->start();
}

// True means the window was shown, not that the user confirmed: leaving it with Escape also
// returns true.
bool AnnouncementWindow::showIfAny(const QString &portalTitle, const Db &db, QWidget *parent)
{
    const auto announcement = SystemAnnouncement(db).find();
    if (!announcement)
        return false;
    AnnouncementWindow window(portalTitle, *announcement, db, parent);
    window.exec();
    return true;
}

QString AnnouncementWindow::headingText() const
{
    return m_heading->text();
}

void AnnouncementWindow::scrollHeading()
{
    const QString text = m_heading->text();
    // Rotates the text, so its length never changes: "系統通告" plus 16 blanks becomes "通告", 16
    // blanks, "系統". With 20 characters moved two at a time, the heading is back at its start after
    // 10 ticks, or 5 s at 500 ms.
    m_heading->setText(text.mid(2) + text.left(2));
}

void AnnouncementWindow::confirm()
{
    // A failed write leaves the announcement unread: it comes back at the next start.
    SystemAnnouncement(m_db).acknowledge(m_announcement.msg_key);
    // accept() only hides the dialog, so without this the timer would keep firing for as long as
    // the object lives.
    m_scroll->stop();
    accept();
}

} // namespace ravo::lobby
