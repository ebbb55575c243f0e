#pragma once

#include "foundation/report/ReportContext.h"

namespace ravo {

class ReportBand;
class ReportLayout;
class ReportSource;

// Receives the bands as the paginator places them, page by page. Drawing, counting and tests are sinks.
class ReportSink
{
public:
    virtual ~ReportSink() = default;
    virtual void beginPage(const ReportContext &ctx) {}
    // `topMm` is measured from the top edge of the sheet.
    virtual void band(const ReportBand &band, qreal topMm, const ReportContext &ctx) {}
    virtual void endPage(const ReportContext &ctx) {}
    // Lets a sink that has what it needs (one page of a preview) end the run early.
    virtual bool done() const { return false; }
};

// Places the bands of a layout over the rows of a source, deciding page breaks and keeping the totals.
// It holds no pages: it hands each band to the sink as soon as its place is known, so a run of any
// length needs the same memory. Running it twice gives the same pages, which is how the page count is
// known before the first page is drawn.
class ReportPaginator
{
public:
    ReportPaginator(const ReportLayout &layout, const ReportSource &source);

    // Known page count, shown by "page x of y" fields; 0 while counting.
    void setPageCount(int pages) { m_pageCount = pages; }
    void setPrintedAt(const QDateTime &at) { m_printedAt = at; }

    // Returns the number of pages produced (or begun, when the sink stopped the run).
    int run(ReportSink &sink);
    int countPages();

private:
    const ReportLayout &m_layout;
    const ReportSource &m_source;
    int m_pageCount = 0;
    QDateTime m_printedAt;
};

} // namespace ravo
