#pragma once

#include "lobby/notices/MessagePoller.h"

#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

namespace ravo::lobby {

// The slide-in notice ("訊息"): a frameless note that rises from below the bottom edge of the screen
// in growing steps, stays for its display time, sinks back and frees itself. It is never activated and
// never takes the focus from the window the user is typing in; notices open at the same time stand one
// above the other (the board gives each its stack offset). A click stops it; for a notice that is not mail it asks whether the message
// should stop being shown, and Yes hands the notice to the "不再顯示" handler; then it leaves.
class SlideInNotice : public QWidget
{
    Q_OBJECT
public:
    enum class Phase { Entering, Staying, Leaving, Paused };

    static constexpr int DefaultDisplaySec = 10;
    static constexpr int DefaultStepMs = 20;
    static constexpr int ContentWidth = 260;

    using DontShowAgain = std::function<void(const Notice &)>;

    // Shown with show(); `displaySec` is how long it stays in full view.
    explicit SlideInNotice(const Notice &notice, int displaySec = DefaultDisplaySec,
                           QWidget *parent = nullptr);

    void setDontShowAgain(DontShowAgain handler) { m_dontShowAgain = std::move(handler); }
    // Test hook: the animation step and the time in view, in milliseconds.
    void setTimings(int stepMs, int displayMs);
    // How far above the screen's bottom edge the notice rests (the notices below it take that room).
    void setStackOffset(int pixels) { m_stackOffset = qMax(0, pixels); }
    int stackOffset() const { return m_stackOffset; }
    // Where the notice rests when it is fully in view.
    int restingY() const;

    const Notice &notice() const { return m_notice; }
    Phase phase() const { return m_phase; }
    // "錯誤", "通知" or "警告".
    static QString kindText(int kind);

Q_SIGNALS:
    // The user answered Yes to "不再顯示" (after the handler ran).
    void dontShowAgainChosen(const ravo::lobby::Notice &notice);
    // A mail notice was clicked: the user wants to see the mail.
    void mailClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void step();
    void leave();
    void fitToText();
    QRect screenArea() const;

    Notice m_notice;
    DontShowAgain m_dontShowAgain;
    QLabel *m_text = nullptr;
    QTimer *m_stepTimer = nullptr;
    QTimer *m_stayTimer = nullptr;
    Phase m_phase = Phase::Entering;
    int m_stepSize = 1;
    int m_stackOffset = 0;
    bool m_started = false;
};

} // namespace ravo::lobby
