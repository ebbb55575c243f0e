/*
 * Creates slide-in notices, stacks them without overlap and tracks them through guarded pointers,
 * since a notice can delete itself at any time. showNotice() configures a notice, finds it a free
 * offset among the open ones and then shows it; its destroyed signal later removes the dead entry
 * from the list.
 */
#include "lobby/notices/NoticeBoard.h"

#include "foundation/Connections.h"
#include "lobby/notices/SlideInNotice.h"

#include <algorithm>

namespace ravo::lobby {

namespace {
constexpr int kStackGap = 4;
} // namespace

NoticeBoard::NoticeBoard(QObject *parent) : QObject(parent), m_displaySec(SlideInNotice::DefaultDisplaySec)
{
    setObjectName(QStringLiteral("noticeBoard"));
    // The connection is looked up when the handler runs, not when the board is built, so the board
    // may exist before DBS0 is open.
    m_dontShowAgain = [](const Notice &notice) {
        MessagePoller(Db(Connections::DBS0)).deleteNotice(notice.msg_type, notice.msg_key);
    };
}

NoticeBoard::~NoticeBoard()
{
    closeAll();
}

void NoticeBoard::setTimings(int stepMs, int displayMs)
{
    m_stepMs = stepMs;
    m_displayMs = displayMs;
}

QList<SlideInNotice *> NoticeBoard::openNotices() const
{
    QList<SlideInNotice *> out;
    for (const QPointer<SlideInNotice> &n : m_notices)
        if (n)
            out << n.data();
    return out;
}

SlideInNotice *NoticeBoard::showNotice(const Notice &notice)
{
    auto *w = new SlideInNotice(notice, m_displaySec);
    // A negative step, the initial value, leaves the notice's own timings in force.
    if (m_stepMs >= 0)
        w->setTimings(m_stepMs, m_displayMs);
    w->setDontShowAgain(m_dontShowAgain);
    connect(w, &SlideInNotice::mailClicked, this, &NoticeBoard::mailboxRequested);
    // The lowest free place in the stack: notices never cover each other, and a place a notice has
    // left is taken again before the stack grows.
    QList<QPair<int, int>> taken; // offset, height
    for (SlideInNotice *open : openNotices())
        taken << qMakePair(open->stackOffset(), open->frameGeometry().height() + kStackGap);
    std::sort(taken.begin(), taken.end());
    const int needed = w->frameGeometry().height() + kStackGap;
    int offset = 0;
    // Walks the occupied places from the bottom up and stops at the first gap that fits. With
    // places of 84 at offsets 0 and 168, a new notice needing 84 skips to 84, finds 84 + 84 <= 168
    // and takes the gap; without the second notice's gap it would go on top.
    for (const auto &[at, height] : std::as_const(taken)) {
        if (offset + needed <= at)
            break;
        offset = qMax(offset, at + height);
    }
    w->setStackOffset(offset);
    m_notices << w;
    connect(w, &QObject::destroyed, this,
            [this] { m_notices.removeIf([](const QPointer<SlideInNotice> &n) { return n.isNull(); }); });
    w->show();
    return w;
}

void NoticeBoard::closeAll()
{
    const auto open = m_notices;
    // Emptied before the deletes, because each one triggers the destroyed handler, which edits
    // m_notices; the loop runs over the copy.
    m_notices.clear();
    for (const QPointer<SlideInNotice> &n : open)
        delete n.data();
}

} // namespace ravo::lobby
