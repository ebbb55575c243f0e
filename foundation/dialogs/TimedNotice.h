#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace ravo {

// The notice that closes itself: "繼續" answers 0, "中斷執行" or 15 seconds without an answer 1.
// In production a one-second QTimer calls tick(); tests call tick() themselves.
class TimedNotice : public QDialog
{
    Q_OBJECT
public:
    enum Result { Continue = 0, Abort = 1 };
    static constexpr int TickCount = 15;

    explicit TimedNotice(const QString &text, QWidget *parent = nullptr);

    // "逾時通知" for texts beginning with "逾時:", else "資料鎖定訊息".
    static QString headingFor(const QString &text);
    // "15秒後自動中斷  " followed by the seconds left.
    static QString countdownTextFor(int count);

    int count() const { return m_count; }
    QString countdownText() const;

    // Starts the one-second timer and runs the box modally; returns Continue or Abort.
    int run();

public Q_SLOTS:
    // One second has passed.
    void tick();
    void done(int result) override;
    void reject() override; // Esc and the window's close button give up, like "中斷執行"

private:
    int m_count = 0;
    QLabel *m_countdown = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace ravo
