#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>

class QPainter;
class QPagedPaintDevice;

namespace ravo {

class ReportLayout;
class ReportSource;

// Draws a layout's pages with QPainter: onto a PDF writer or a printer page after page, or one page into
// an image for the preview. Each page is drawn the moment the paginator places it and nothing is kept,
// so memory stays flat however long the report is.
class ReportRenderer
{
public:
    // (pages done, pages in all); returning false cancels the run.
    using Progress = std::function<bool(int done, int pages)>;

    // The print date and time shown on the pages is taken once, here, from the program's clock.
    ReportRenderer(const ReportLayout &layout, const ReportSource &source);

    QDateTime printedAt() const { return m_printedAt; }
    void setPrintedAt(const QDateTime &at) { m_printedAt = at; }

    int pageCount() const;

    // The device must already carry the layout's paper (see PageSetup::pageLayout). False when cancelled.
    bool render(QPagedPaintDevice &device, const Progress &progress = {}) const;
    // Draws page `page` (1-based) with a painter whose device maps the sheet's top-left corner to (0, 0).
    void renderPage(QPainter &painter, int page) const;
    QImage pageImage(int page, qreal dpi) const;

    // Writes the whole report as a PDF file; false with a message on failure or cancel.
    bool writePdf(const QString &path, QString *error = nullptr, const Progress &progress = {}) const;

    // The family actually used for a layout's family: the CJK fallback when it is not installed.
    static QString resolvedFamily(const QString &family);

private:
    const ReportLayout &m_layout;
    const ReportSource &m_source;
    QDateTime m_printedAt;
    mutable int m_pages = -1;
};

} // namespace ravo
