#include "foundation/workwindow/WindowPlacement.h"

#include "foundation/workwindow/WindowState.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace ravo {

namespace {

// Room the window manager takes around a caption: icon, the three title buttons and margins.
constexpr int kCaptionChrome = 170;
// Room for the frame and title bar, so a window fitted to the screen keeps its edges on it.
constexpr int kFrameAllowance = 48;

class PlacementKeeper : public QObject
{
public:
    PlacementKeeper(QWidget *window, const QString &key) : QObject(window), m_window(window), m_key(key)
    {
        setObjectName(QStringLiteral("windowPlacement"));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Show && !m_placed) {
                m_placed = true;
                WindowPlacement::place(m_window, m_key);
            } else if (event->type() == QEvent::Hide && m_placed && m_window->isWindow()) {
                // The frame's corner (what move() places) and the content's size (what resize() sets).
                if (!m_window->isMaximized() && !m_window->isFullScreen())
                    WindowState::saveGeometry(m_key, QRect(m_window->pos(), m_window->size()));
            }
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QString m_key;
    bool m_placed = false;
};

QRect screenArea(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

} // namespace

void WindowPlacement::manage(QWidget *window, const QString &key)
{
    // The keeper has no meta-object of its own: it is found by its name.
    if (!window ||
        window->findChild<QObject *>(QStringLiteral("windowPlacement"), Qt::FindDirectChildrenOnly))
        return;
    window->installEventFilter(new PlacementKeeper(window, key));
}

QSize WindowPlacement::contentSize(QWidget *window)
{
    window->ensurePolished();
    if (QLayout *layout = window->layout())
        layout->activate();
    QSize size = window->sizeHint().expandedTo(window->minimumSizeHint());
    const QString caption = window->windowTitle();
    if (!caption.isEmpty()) {
        const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
        size.setWidth(qMax(size.width(), metrics.horizontalAdvance(caption) + kCaptionChrome));
    }
    return size;
}

void WindowPlacement::place(QWidget *window, const QString &key)
{
    if (!window || !window->isWindow())
        return;
    const QRect area = screenArea(window);
    const QSize room(qMax(200, area.width() - kFrameAllowance), qMax(150, area.height() - kFrameAllowance));

    QSize size = contentSize(window);
    // A size the window asked for itself (a roomy grid window) is kept when the content needs less.
    if (window->testAttribute(Qt::WA_Resized))
        size = size.expandedTo(window->size());
    const QRect saved = key.isEmpty() ? QRect() : WindowState::geometry(key);
    const bool useSaved = saved.isValid() && area.intersects(saved);
    if (useSaved)
        size = saved.size().expandedTo(window->minimumSizeHint());
    size = size.boundedTo(room).expandedTo(window->minimumSize());
    window->resize(size);

    QPoint at;
    if (useSaved) {
        at = saved.topLeft();
        at.setX(qBound(area.left(), at.x(), area.right() - size.width()));
        at.setY(qBound(area.top(), at.y(), area.bottom() - size.height()));
    } else {
        at = area.center() - QPoint(size.width() / 2, size.height() / 2);
    }
    window->move(at);
}

} // namespace ravo
