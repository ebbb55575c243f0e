#pragma once

#include "lobby/notices/MessagePoller.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace ravo::lobby {

class SlideInNotice;

// The portal's open slide-in notices. Notices free themselves when they have slid out; the board
// forgets them then, and frees the ones still open when the portal ends.
class NoticeBoard : public QObject
{
    Q_OBJECT
public:
    using DontShowAgain = std::function<void(const Notice &)>;

    explicit NoticeBoard(QObject *parent = nullptr);
    ~NoticeBoard() override;

    // What "不再顯示" does; by default MessagePoller::deleteNotice on DBS0.
    void setDontShowAgain(DontShowAgain handler) { m_dontShowAgain = std::move(handler); }
    // How long notices stay in view (10 s in the portal).
    void setDisplaySeconds(int seconds) { m_displaySec = seconds; }
    // Test hook: animation step and time in view of the notices shown from now on, in ms.
    void setTimings(int stepMs, int displayMs);

    QList<SlideInNotice *> openNotices() const;

Q_SIGNALS:
    // A click on a mail notice ("你有新郵件"): the portal opens the mailbox.
    void mailboxRequested();

public Q_SLOTS:
    SlideInNotice *showNotice(const ravo::lobby::Notice &notice);
    // Frees every open notice (the portal is ending).
    void closeAll();

private:
    QList<QPointer<SlideInNotice>> m_notices;
    DontShowAgain m_dontShowAgain;
    int m_displaySec;
    int m_stepMs = -1;
    int m_displayMs = -1;
};

} // namespace ravo::lobby
