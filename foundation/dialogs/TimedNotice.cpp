/*
 * Shows a modal notice that gives up by itself when nobody answers. run() resets the count and
 * starts the timer, tick() counts and redraws the seconds, and both buttons, Esc and the last tick
 * end in done(), which stops the timer and hands the result to exec().
 */
#include "foundation/dialogs/TimedNotice.h"

#include "foundation/workwindow/ValueLabel.h"
#include "foundation/workwindow/WindowPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ravo {

TimedNotice::TimedNotice(const QString &text, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("timedNotice"));
    WindowPlacement::manage(this, objectName());
    setWindowTitle(QStringLiteral("訊息"));
    setModal(true);

    auto *heading = new QLabel(headingFor(text), this);
    heading->setObjectName(QStringLiteral("headingLabel"));
    heading->setAccessibleName(heading->text());
    auto *message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("messageLabel"));
    message->setAccessibleName(text);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *hint = new QLabel(QStringLiteral("※如果要繼續執行請按<繼續> , 否則15秒後會自動結束離開"), this);
    hint->setObjectName(QStringLiteral("hintLabel"));
    hint->setAccessibleName(hint->text());
    m_countdown = new ValueLabel(QStringLiteral("倒數"), this);
    m_countdown->setText(countdownTextFor(0));
    m_countdown->setObjectName(QStringLiteral("countdownLabel"));

    auto *resume = new QPushButton(QStringLiteral("繼續"), this);
    resume->setObjectName(QStringLiteral("continueButton"));
    resume->setAccessibleName(resume->text());
    // Enter answers Continue unless the focus is on the other button.
    resume->setDefault(true);
    auto *abort = new QPushButton(QStringLiteral("中斷執行"), this);
    abort->setObjectName(QStringLiteral("abortButton"));
    abort->setAccessibleName(abort->text());
    connect(resume, &QPushButton::clicked, this, [this] { done(Continue); });
    connect(abort, &QPushButton::clicked, this, [this] { done(Abort); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(resume);
    buttons->addWidget(abort);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(message);
    layout->addWidget(hint);
    layout->addWidget(m_countdown);
    layout->addLayout(buttons);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TimedNotice::tick);
}

QString TimedNotice::headingFor(const QString &text)
{
    return text.startsWith(QStringLiteral("逾時:")) ? QStringLiteral("逾時通知")
                                                    : QStringLiteral("資料鎖定訊息");
}

QString TimedNotice::countdownTextFor(int count)
{
    // Counts down while the count goes up: 0 gives 15, 14 gives 1 and 15 gives 0.
    return QStringLiteral("15秒後自動中斷  ") + QString::number(TickCount - count);
}

QString TimedNotice::countdownText() const
{
    return m_countdown->text();
}

int TimedNotice::run()
{
    m_count = 0;
    m_countdown->setText(countdownTextFor(0));
    m_timer->start();
    return exec();
}

void TimedNotice::tick()
{
    ++m_count;
    // Ticks may be called by hand beyond the limit; the cap keeps the shown seconds from going
    // below 0.
    m_countdown->setText(countdownTextFor(qMin(m_count, TickCount)));
    // The 15th tick ends the notice, so the user sees 15 down to 1 for a second each.
    if (m_count >= TickCount)
        done(Abort);
}

void TimedNotice::done(int result)
{
    // Stopped before the dialog closes, so no later tick can answer a notice that is already
    // answered. The count goes back to 0 with it.
    m_timer->stop();
    m_count = 0;
    QDialog::done(result);
}

void TimedNotice::reject()
{
    // QDialog's own reject() would return 0, which is Continue here, so closing the window would
    // resume the work. It has to be turned into Abort.
    done(Abort);
}

} // namespace ravo
