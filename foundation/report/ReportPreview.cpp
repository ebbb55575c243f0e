/*
 * Shows a report one page at a time in a dialog, with buttons and keys for paging, zooming and
 * printing. Navigation ends in showPage() and zooming in setZoomPercent(); both clamp the request,
 * store it and call refresh(), which draws the page anew and updates the label and buttons. Page
 * number and zoom are the only view state, so a change to either must be followed by refresh().
 * Printing goes to the output object and does not touch the page shown.
 */
#include "foundation/report/ReportPreview.h"

#include "foundation/workwindow/WindowPlacement.h"

#include "foundation/report/ReportLayout.h"
#include "foundation/report/ReportOutput.h"
#include "foundation/report/ReportRenderer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ravo {

namespace {
QPushButton *button(QWidget *parent, const QString &caption, const char *objectName)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(objectName));
    b->setAccessibleName(caption);
    // Buttons in a QDialog are auto-default otherwise, and Enter would press one of them.
    b->setAutoDefault(false);
    return b;
}

// Zoom limits in percent; they clamp requests and also decide when the zoom buttons are disabled.
constexpr int MinZoom = 25;
constexpr int MaxZoom = 400;
} // namespace

ReportPreview::ReportPreview(const ReportLayout &layout, const ReportSource &source, ReportOutput &output,
                             QWidget *parent)
    : QDialog(parent), m_layout(layout), m_source(source), m_output(output),
      m_renderer(std::make_unique<ReportRenderer>(layout, source))
{
    setObjectName(QStringLiteral("reportPreview"));
    // The object name is passed on here, so it has to be set first.
    WindowPlacement::manage(this, objectName());
    setWindowTitle(layout.documentTitle());
    setAccessibleName(layout.documentTitle());

    m_first = button(this, QStringLiteral("第一頁"), "firstPageButton");
    m_previous = button(this, QStringLiteral("上一頁"), "previousPageButton");
    m_next = button(this, QStringLiteral("下一頁"), "nextPageButton");
    m_last = button(this, QStringLiteral("最末頁"), "lastPageButton");
    m_zoomOut = button(this, QStringLiteral("縮小"), "zoomOutButton");
    m_zoomIn = button(this, QStringLiteral("放大"), "zoomInButton");
    m_print = button(this, QStringLiteral("列印"), "printButton");
    m_close = button(this, QStringLiteral("關閉"), "closeButton");
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));

    auto *bar = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(m_first), static_cast<QWidget *>(m_previous),
                       static_cast<QWidget *>(m_pageLabel), static_cast<QWidget *>(m_next),
                       static_cast<QWidget *>(m_last), static_cast<QWidget *>(m_zoomOut),
                       static_cast<QWidget *>(m_zoomIn), static_cast<QWidget *>(m_print)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(m_close);

    // Created without a parent; setWidget() below makes the scroll area its owner.
    m_view = new QLabel;
    m_view->setObjectName(QStringLiteral("pageView"));
    m_view->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageScrollArea"));
    m_scroll->setWidget(m_view);
    // The label fills the viewport, which keeps a small page centred, while a page larger than the
    // viewport gets scroll bars.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);

    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(bar);
    layoutBox->addWidget(m_scroll, 1);

    connect(m_first, &QPushButton::clicked, this, [this] { showPage(1); });
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { showPage(pageCount()); });
    connect(m_zoomIn, &QPushButton::clicked, this, [this] { setZoomPercent(m_zoom + 25); });
    connect(m_zoomOut, &QPushButton::clicked, this, [this] { setZoomPercent(m_zoom - 25); });
    connect(m_print, &QPushButton::clicked, this, &ReportPreview::printReport);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    resize(900, 700);
    // Draws page 1 directly, so pageShown is not emitted for the initial page. This also triggers
    // the counting pass over the report.
    refresh();
}

// Defined here because the header only forward-declares ReportRenderer, and unique_ptr needs the
// full type to delete it.
ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const
{
    return m_renderer->pageCount();
}

// Out-of-range pages are clamped: with 5 pages, a request for 6 becomes 5, and if 5 is already on
// screen nothing is redrawn or emitted. That lets the callers pass m_page + 1 or m_page - 1
// without checking. The signal follows the redraw, so receivers find the new page in place.
void ReportPreview::showPage(int page)
{
    page = qBound(1, page, qMax(1, pageCount()));
    if (page == m_page && !m_view->pixmap().isNull())
        return;
    m_page = page;
    refresh();
    Q_EMIT pageShown(m_page);
}

void ReportPreview::setZoomPercent(int percent)
{
    percent = qBound(MinZoom, percent, MaxZoom);
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    refresh();
}

void ReportPreview::refresh()
{
    const int pages = pageCount();
    // The image is rendered at device pixels and then tagged with the ratio, so it stays sharp
    // without growing on screen. At 150 % zoom and ratio 2 it is drawn at 288 dpi and shown at the
    // size of 144 dpi.
    const qreal ratio = devicePixelRatioF();
    // Only the page on screen is drawn; leaving it drops it.
    QImage image = m_renderer->pageImage(m_page, 96.0 * m_zoom / 100.0 * ratio);
    image.setDevicePixelRatio(ratio);
    m_view->setPixmap(QPixmap::fromImage(image));
    m_pageLabel->setText(QStringLiteral("第 %1 頁 / 共 %2 頁").arg(m_page).arg(pages));
    m_pageLabel->setAccessibleName(m_pageLabel->text());
    m_first->setEnabled(m_page > 1);
    m_previous->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < pages);
    m_last->setEnabled(m_page < pages);
    m_zoomIn->setEnabled(m_zoom < MaxZoom);
    m_zoomOut->setEnabled(m_zoom > MinZoom);
}

// The button is disabled during the call, so a click handled while printing is under way cannot
// start a second print. Only PrintedDirectly counts as printed; other outcomes leave the flag as
// it was and emit nothing, and the flag is never cleared again.
void ReportPreview::printReport()
{
    m_print->setEnabled(false);
    const ReportOutcome outcome = m_output.printOnce(m_layout, m_source, true, this);
    m_print->setEnabled(true);
    if (outcome == ReportOutcome::PrintedDirectly) {
        m_printed = true;
        Q_EMIT printed();
    }
}

// Handled keys return without reaching QDialog. Home and End move to the first and last page only
// with Ctrl held; without it they go on to the base class, like all other keys.
void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        showPage(m_page - 1);
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            showPage(1);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            showPage(pageCount());
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

} // namespace ravo
