/*
 * Draws laid-out report pages with QPainter, onto a paged device, a PDF file or a single image.
 * Each route builds a PaintSink and lets a paginator run into it, so the sink receives bands in
 * millimetres and converts them to device dots as they arrive. The total is counted in a separate
 * earlier run and cached, because it must be known before the first page is drawn. Drawing one
 * page still paginates those before it, since positions and totals depend on the preceding rows,
 * but their bands are not painted.
 */
#include "foundation/report/ReportRenderer.h"

#include "foundation/Clock.h"
#include "foundation/report/ReportLayout.h"
#include "foundation/report/ReportPaginator.h"
#include "foundation/report/ReportSource.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <deque>

namespace ravo {

namespace {

// An onlyPage of 0 paints every page and moves the device on between them; a positive number
// paints just that page and ends the run after it.
class PaintSink : public ReportSink
{
public:
    PaintSink(QPainter &painter, const ReportLayout &layout, int onlyPage, QPagedPaintDevice *device,
              const ReportRenderer::Progress &progress, int pages)
        : m_p(painter), m_layout(layout), m_only(onlyPage), m_device(device), m_progress(progress),
          m_pages(pages)
    {
        // Device dots per millimetre, used for both axes; 600 dpi gives about 23.6. The device's
        // resolution must therefore be final before the sink is built.
        m_dpmm = m_p.device()->logicalDpiX() / 25.4;
        m_left = layout.page().contentRectMm().left();
        const QString family = ReportRenderer::resolvedFamily(layout.fontFamily());
        // Elements with the same look share one font object, so the painter switches fonts only when
        // the look changes (a font switch costs as much as drawing the text).
        QHash<QPair<qreal, bool>, const QFont *> distinct;
        for (const ReportBand *band : layout.allBands()) {
            for (const ReportElement &e : band->elements()) {
                if (e.kind() != ReportElement::Kind::Text)
                    continue;
                // An element without a point size of its own takes the layout's.
                const QPair<qreal, bool> look(e.pointSizeF() > 0 ? e.pointSizeF() : layout.pointSize(),
                                              e.isBold());
                // A reference into the hash, so the assignment below stores the new font for later
                // elements with the same look.
                const QFont *&font = distinct[look];
                if (!font) {
                    QFont &f = m_fontStore.emplace_back(family);
                    f.setPointSizeF(look.first);
                    f.setBold(look.second);
                    font = &f;
                }
                m_fonts.insert(&e, font);
            }
        }
        // Matches the initial m_textPen, which claims that the text pen is already set.
        m_p.setPen(QPen(Qt::black));
    }

    bool cancelled() const { return m_cancelled; }

    void beginPage(const ReportContext &ctx) override
    {
        m_page = ctx.pageNumber();
        m_drawing = m_only == 0 || m_page == m_only;
        // The painter's begin() already provides the first page, so a new one is requested only
        // from page 2 on.
        if (m_drawing && m_only == 0 && m_page > 1 && m_device)
            m_device->newPage();
    }

    void band(const ReportBand &band, qreal topMm, const ReportContext &ctx) override
    {
        if (!m_drawing)
            return;
        for (const ReportElement &e : band.elements()) {
            if (e.shows(ctx))
                draw(e, topMm, ctx);
        }
    }

    // Reports progress after each page when the whole report is drawn. A false answer sets
    // m_cancelled, which the paginator sees through done() right after this call.
    void endPage(const ReportContext &) override
    {
        if (m_drawing && m_only == 0 && m_progress && !m_progress(m_page, m_pages))
            m_cancelled = true;
    }

    bool done() const override { return m_cancelled || (m_only > 0 && m_page >= m_only); }

private:
    // Element x counts from the left edge of the content area, so the margin is added here; topMm
    // is already measured from the sheet's top edge.
    QRectF device(const QRectF &mm, qreal topMm) const
    {
        return QRectF((m_left + mm.x()) * m_dpmm, (topMm + mm.y()) * m_dpmm, mm.width() * m_dpmm,
                      mm.height() * m_dpmm);
    }

    // Widths are at least one device dot, so hairlines stay visible: 0.1 mm at 96 dpi would be
    // 0.38 dots and becomes 1. Clearing m_textPen makes the next text restore the plain black pen.
    void setPen(const ReportElement &e)
    {
        QPen pen(Qt::black, qMax<qreal>(e.penWidthMm() * m_dpmm, 1.0),
                 e.isDashed() ? Qt::DashLine : Qt::SolidLine);
        m_p.setPen(pen);
        m_textPen = false;
    }

    void draw(const ReportElement &e, qreal topMm, const ReportContext &ctx)
    {
        const QRectF r = device(e.rectMm(), topMm);
        switch (e.kind()) {
        case ReportElement::Kind::Text: {
            const QString text = e.text(ctx);
            // The frame comes before the test for empty text, so blank cells keep their border.
            if (e.isFramed()) {
                setPen(e);
                m_p.setBrush(Qt::NoBrush);
                m_p.drawRect(r);
            }
            if (text.isEmpty())
                return;
            // Fonts are looked up by element address, so the element must be the very object the
            // constructor saw in layout.allBands().
            const QFont *font = m_fonts.value(&e);
            if (font != m_font) {
                m_p.setFont(*font);
                m_font = font;
            }
            if (!m_textPen) {
                m_p.setPen(Qt::black);
                m_textPen = true;
            }
            // Text larger than its rectangle is drawn beyond it instead of being cut off.
            const int flags = int(e.alignment()) | Qt::TextDontClip | (e.wraps() ? Qt::TextWordWrap : 0);
            m_p.drawText(r, flags, text);
            return;
        }
        case ReportElement::Kind::Box:
            setPen(e);
            m_p.setBrush(Qt::NoBrush);
            m_p.drawRect(r);
            return;
        case ReportElement::Kind::Line: {
            setPen(e);
            const QLineF l = e.lineMm();
            m_p.drawLine(QPointF((m_left + l.x1()) * m_dpmm, (topMm + l.y1()) * m_dpmm),
                         QPointF((m_left + l.x2()) * m_dpmm, (topMm + l.y2()) * m_dpmm));
            return;
        }
        case ReportElement::Kind::Picture: {
            const QImage image = e.picture(ctx);
            if (image.isNull())
                return;
            QRectF target = r;
            // Scales the picture to fit and centres it: 200 x 100 pixels in a 40 x 40 box become
            // 40 x 20, with 10 free above and below.
            if (e.pictureFit() == ReportElement::PictureFit::KeepAspect) {
                QSizeF s = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                target = QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
            } else if (e.pictureFit() == ReportElement::PictureFit::BoxHeight) {
                // Keeps the box's height but takes the width from the pixels at 96 per inch, so 96
                // pixels are 25.4 mm wide. Any other fit stretches the picture over the whole box.
                target.setWidth(image.width() * 25.4 / 96.0 * m_dpmm);
            }
            m_p.drawImage(target, image);
            return;
        }
        }
    }

    QPainter &m_p;
    const ReportLayout &m_layout;
    int m_only;
    QPagedPaintDevice *m_device;
    const ReportRenderer::Progress &m_progress;
    int m_pages;
    qreal m_dpmm = 1;
    qreal m_left = 0;
    int m_page = 0;
    bool m_drawing = false;
    bool m_cancelled = false;
    bool m_textPen = true;
    // A deque because growing it at the end leaves existing fonts where they are; m_fonts and
    // m_font point into it.
    std::deque<QFont> m_fontStore;
    QHash<const ReportElement *, const QFont *> m_fonts;
    const QFont *m_font = nullptr;
};

} // namespace

ReportRenderer::ReportRenderer(const ReportLayout &layout, const ReportSource &source)
    : m_layout(layout), m_source(source), m_printedAt(Clock::current().pcNow())
{}

// Each name is looked up once and the answer kept for the life of the program, so fonts installed
// later are not noticed. When neither the family nor a fallback is present, the name is returned
// unchanged and the choice is left to Qt.
QString ReportRenderer::resolvedFamily(const QString &family)
{
    static QHash<QString, QString> resolved;
    if (auto it = resolved.constFind(family); it != resolved.cend())
        return *it;
    QString use = family;
    if (!QFontDatabase::hasFamily(family)) {
        for (const QString &fallback : {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UMing")}) {
            if (QFontDatabase::hasFamily(fallback)) {
                use = fallback;
                break;
            }
        }
    }
    resolved.insert(family, use);
    return use;
}

// Counted on first use and then kept; rows or layout changed afterwards do not alter the number.
int ReportRenderer::pageCount() const
{
    if (m_pages < 0)
        m_pages = ReportPaginator(m_layout, m_source).countPages();
    return m_pages;
}

// Also returns false when the painter cannot start on the device, not only when progress cancels.
bool ReportRenderer::render(QPagedPaintDevice &device, const Progress &progress) const
{
    const int pages = pageCount();
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    PaintSink sink(painter, m_layout, 0, &device, progress, pages);
    ReportPaginator paginator(m_layout, m_source);
    paginator.setPageCount(pages);
    paginator.setPrintedAt(m_printedAt);
    paginator.run(sink);
    painter.end();
    return !sink.cancelled();
}

// The painter stays active and belongs to the caller. No device is passed to the sink, so no new
// page is ever requested.
void ReportRenderer::renderPage(QPainter &painter, int page) const
{
    const int pages = pageCount();
    PaintSink sink(painter, m_layout, page, nullptr, {}, pages);
    ReportPaginator paginator(m_layout, m_source);
    paginator.setPageCount(pages);
    paginator.setPrintedAt(m_printedAt);
    paginator.run(sink);
}

// At 96 dpi a sheet 210 mm wide becomes 794 pixels. At least one pixel per side is kept, because
// an image with a zero side is null and cannot be painted on.
QImage ReportRenderer::pageImage(int page, qreal dpi) const
{
    const QSizeF mm = m_layout.page().sizeMm();
    const qreal dpmm = dpi / 25.4;
    QImage image(qMax(1, qRound(mm.width() * dpmm)), qMax(1, qRound(mm.height() * dpmm)),
                 QImage::Format_RGB32);
    // PaintSink takes its scale from the image's logical dpi, so the resolution must be set before
    // painting; 96 dpi is 3780 dots per metre.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage has uninitialised pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderPage(painter, page);
    return image;
}

bool ReportRenderer::writePdf(const QString &path, QString *error, const Progress &progress) const
{
    QFile file(path);
    // An existing file at this path is emptied here, before any page is drawn.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    bool ok = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setTitle(m_layout.documentTitle());
        writer.setCreator(QStringLiteral("ravo"));
        writer.setPageLayout(m_layout.page().pageLayout());
        ok = render(writer, progress);
    }
    file.close();
    if (!ok) {
        file.remove();
        if (error)
            *error = QStringLiteral("cancelled");
        return false;
    }
    // Closing flushes buffered data, so a write that fails only at that point, such as on a full
    // disk, shows up here.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace ravo
