/*
 * Builds a small frameless note, slides it up from the bottom edge of the screen, keeps it in view
 * and slides it out again. The first show event starts the step timer; step() hands over to the
 * stay timer once the resting place is reached, and that timer calls leave(), which restarts the
 * step timer until the note is below the edge and closes. The phase decides what a step or a click
 * does, and a click that is accepted stops both timers until it has been dealt with.
 */
#include "lobby/notices/SlideInNotice.h"

#include "foundation/Prompter.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace ravo::lobby {

namespace {

// Kinds other than Error and Warning get the information icon, the same fallback as in kindText(),
// so icon and label agree for an unknown number.
QStyle::StandardPixmap iconFor(int kind)
{
    switch (kind) {
    case Notice::Error:
        return QStyle::SP_MessageBoxCritical;
    case Notice::Warning:
        return QStyle::SP_MessageBoxWarning;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

} // namespace

SlideInNotice::SlideInNotice(const Notice &notice, int displaySec, QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_notice(notice)
{
    setObjectName(QStringLiteral("slideInNotice"));
    setWindowTitle(QStringLiteral("訊息"));
    setAccessibleName(windowTitle());
    setAttribute(Qt::WA_ShowWithoutActivating);
    // step() ends with close(), which then deletes the note, so it must be created with new and no
    // unguarded pointer to it may be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("kindIcon"));
    icon->setAccessibleName(kindText(notice.kind));
    icon->setPixmap(style()->standardIcon(iconFor(notice.kind)).pixmap(32, 32));
    auto *kind = new QLabel(kindText(notice.kind), this);
    kind->setObjectName(QStringLiteral("kindLabel"));
    kind->setAccessibleName(kind->text());
    m_text = new QLabel(notice.text, this);
    m_text->setObjectName(QStringLiteral("noticeText"));
    m_text->setAccessibleName(notice.text);
    // Notice texts come from other programs' rows: shown as they are, never as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFixedWidth(ContentWidth);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Without a window frame the note draws its own edge, so it stands out from what lies behind.
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("noticeFrame"));
    frame->setAccessibleName(kindText(notice.kind));
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setAutoFillBackground(true);
    icon->setParent(frame);
    kind->setParent(frame);
    m_text->setParent(frame);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto *heading = new QHBoxLayout;
    heading->addWidget(icon);
    heading->addWidget(kind);
    heading->addStretch();
    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(heading);
    layout->addWidget(m_text);
    layout->addStretch();

    m_stepTimer = new QTimer(this);
    m_stepTimer->setInterval(DefaultStepMs);
    connect(m_stepTimer, &QTimer::timeout, this, &SlideInNotice::step);
    m_stayTimer = new QTimer(this);
    m_stayTimer->setSingleShot(true);
    // A negative time counts as 0, so the note leaves again as soon as it has arrived.
    m_stayTimer->setInterval(qMax(0, displaySec) * 1000);
    connect(m_stayTimer, &QTimer::timeout, this, &SlideInNotice::leave);

    fitToText();
}

QString SlideInNotice::kindText(int kind)
{
    switch (kind) {
    case Notice::Error:
        return QStringLiteral("錯誤");
    case Notice::Warning:
        return QStringLiteral("警告");
    default:
        return QStringLiteral("通知");
    }
}

void SlideInNotice::setTimings(int stepMs, int displayMs)
{
    m_stepTimer->setInterval(qMax(1, stepMs));
    m_stayTimer->setInterval(qMax(0, displayMs));
}

void SlideInNotice::fitToText()
{
    // The width is fixed, so a long text only adds lines: the height follows them.
    m_text->setMinimumHeight(m_text->heightForWidth(ContentWidth));
    adjustSize();
    // The size has to be settled before the first show, because showEvent() and restingY() place
    // the note by it. Even a one-word text gives at least 300 by 100 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(ContentWidth + 40, 100)));
}

QRect SlideInNotice::screenArea() const
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// QRect::bottom() is the last row inside the area, hence the + 1. With a bottom of 1039, a height
// of 120 and a stack offset of 130 the top rests at 1040 - 120 - 130 = 790.
int SlideInNotice::restingY() const
{
    // move() places the frame, so the frame is what must rest on the edge (or on the notice below).
    return screenArea().bottom() + 1 - frameGeometry().height() - m_stackOffset;
}

void SlideInNotice::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A later show event, as after hiding, must not throw the note back below the edge and restart
    // the slide.
    if (m_started)
        return;
    m_started = true;
    const QRect area = screenArea();
    move(area.right() + 1 - frameGeometry().width() - 8, area.bottom() + 1);
    m_phase = Phase::Entering;
    m_stepSize = 1;
    m_stepTimer->start();
}

// The step is raised before it is used, so the moves are 3, 5, 7 pixels and so on; a rise of 120
// pixels takes ten steps, about 0.2 s at 20 ms each.
void SlideInNotice::step()
{
    // Steps grow so the notice starts gently and then arrives (or leaves) quickly.
    m_stepSize += 2;
    if (m_phase == Phase::Entering) {
        // Clamping the last move to the resting place keeps the note from overshooting and lets
        // the comparison below meet it exactly.
        const int y = qMax(restingY(), this->y() - m_stepSize);
        move(x(), y);
        if (y == restingY()) {
            m_stepTimer->stop();
            m_phase = Phase::Staying;
            m_stayTimer->start();
        }
    } else if (m_phase == Phase::Leaving) {
        move(x(), this->y() + m_stepSize);
        if (this->y() > screenArea().bottom()) {
            m_stepTimer->stop();
            close();
        }
    }
}

// Reached from the stay timer or from a click, even in mid-rise: the note sinks from wherever it
// stands, with the step size back at its start.
void SlideInNotice::leave()
{
    m_stayTimer->stop();
    m_phase = Phase::Leaving;
    m_stepSize = 1;
    m_stepTimer->start();
}

void SlideInNotice::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // The question runs its own event loop, so without this a second click could ask again, and a
    // click on a sinking note would stop it.
    if (m_phase == Phase::Paused || m_phase == Phase::Leaving)
        return;
    m_stepTimer->stop();
    m_stayTimer->stop();
    m_phase = Phase::Paused;
    if (!m_notice.isMail()) {
        // The portal may end (and free its notices) while the question is open.
        const QPointer<SlideInNotice> self(this);
        const bool dontShow = Prompter::current().confirm(MessagePoller::NoticeQuestion);
        if (!self)
            return;
        if (dontShow) {
            if (m_dontShowAgain)
                m_dontShowAgain(m_notice);
            Q_EMIT dontShowAgainChosen(m_notice);
        }
    }
    leave();
    // The note is already set to sink when the signal goes out, so a slot that opens a window does
    // not leave it standing.
    if (m_notice.isMail())
        Q_EMIT mailClicked();
}

} // namespace ravo::lobby
