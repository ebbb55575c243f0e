/*
 * Lays report rows out into pages in one forward pass and hands each band to a sink with its
 * position and the current context. The row loop compares group keys and sends footers, headers
 * and details through place(), which breaks the page when a band does not fit; page-top bands skip
 * that test. Row, page number and totals live in the shared context and bands read them while
 * being drawn, so setting the row, resetting, adding up and drawing must keep their order. Once
 * the sink says it is done, m_stopped turns the remaining steps into no-ops.
 */
#include "foundation/report/ReportPaginator.h"

#include "foundation/report/ReportLayout.h"
#include "foundation/report/ReportSource.h"

#include <functional>

namespace ravo {

namespace {
constexpr qreal Slack = 1e-6; // band heights are decimals of millimetres; sums must not break a page
} // namespace

// One pass over the rows; a class of its own so that it may set the context's values.
class ReportRun
{
public:
    ReportRun(const ReportLayout &layout, const ReportSource &source, ReportSink &sink, ReportContext &ctx)
        : m_layout(layout), m_source(source), m_sink(sink), m_ctx(ctx),
          m_content(layout.page().contentRectMm())
    {
        for (const ReportGroup &g : layout.groups())
            m_groups.push_back(&g);
    }

    int go();

private:
    void setRow(int row) { m_ctx.m_row = row; }
    void resetAggregates(ReportAggregate::Reset reset, const QString &group = QString());
    void accumulate();
    void openPage(int row);
    void closePage(int row);
    void breakPage(int nextRow);
    void placeFixed(const ReportBand *band);
    void place(const ReportBand *band, int row, qreal keepWith = 0,
               const std::function<void()> &beforeDraw = {});
    qreal detailHeight() const { return m_layout.detailBand() ? m_layout.detailBand()->heightMm() : 0; }

    const ReportLayout &m_layout;
    const ReportSource &m_source;
    ReportSink &m_sink;
    ReportContext &m_ctx;
    QRectF m_content;
    std::vector<const ReportGroup *> m_groups;
    // Top edge of the next band, in millimetres from the top of the sheet.
    qreal m_y = 0;
    // Lowest edge a body band may reach on this page; openPage() sets it above the page footer.
    qreal m_limit = 0;
    bool m_body = false; // something beyond the fixed page-top bands is on the page
    bool m_stopped = false;
    int m_lastRow = -1;      // last row whose detail has been placed
    size_t m_openLevels = 0; // groups whose header already stands for the current row
};

// Totals are matched to their definitions by index. The group name counts only for Reset::Group;
// for other resets it is ignored.
void ReportRun::resetAggregates(ReportAggregate::Reset reset, const QString &group)
{
    const auto &aggs = m_layout.aggregates();
    for (size_t i = 0; i < aggs.size(); ++i) {
        if (aggs[i].reset == reset && (reset != ReportAggregate::Reset::Group || aggs[i].group == group))
            m_ctx.m_aggregates[i] = 0;
    }
}

void ReportRun::accumulate()
{
    const auto &aggs = m_layout.aggregates();
    // A total without a value function counts rows: each row adds 1.
    for (size_t i = 0; i < aggs.size(); ++i)
        m_ctx.m_aggregates[i] += aggs[i].value ? aggs[i].value(m_ctx) : 1.0;
}

void ReportRun::placeFixed(const ReportBand *band)
{
    if (!band || !band->prints(m_ctx))
        return;
    m_sink.band(*band, m_y, m_ctx);
    m_y += band->heightMm();
}

// Page totals are cleared before anything is drawn, so even the header bands see them at zero. The
// footer's height is reserved whether or not it will print, because prints() is asked only when
// the page closes.
void ReportRun::openPage(int row)
{
    ++m_ctx.m_page;
    setRow(row);
    resetAggregates(ReportAggregate::Reset::Page);
    m_sink.beginPage(m_ctx);
    m_y = m_content.top();
    const ReportBand *footer = m_layout.pageFooterBand();
    m_limit = m_content.bottom() - (footer ? footer->heightMm() : 0);
    m_body = false;
    if (m_ctx.m_page > 1 || m_layout.pageHeaderOnFirstPage())
        placeFixed(m_layout.pageHeaderBand());
    if (m_ctx.m_page == 1)
        placeFixed(m_layout.titleBand());
    placeFixed(m_layout.columnHeaderBand());
}

// The footer is drawn against the given row, before endPage() and before the next openPage()
// clears the page totals. The sink is asked whether it is done only here, so a run stops at a page
// boundary.
void ReportRun::closePage(int row)
{
    setRow(row);
    if (const ReportBand *footer = m_layout.pageFooterBand(); footer && footer->prints(m_ctx))
        m_sink.band(*footer, m_content.bottom() - footer->heightMm(), m_ctx);
    m_sink.endPage(m_ctx);
    if (m_sink.done())
        m_stopped = true;
}

void ReportRun::breakPage(int nextRow)
{
    // The closing page's footer reads the last placed detail row, not the row that caused the
    // break.
    closePage(m_lastRow);
    if (m_stopped)
        return;
    openPage(nextRow);
    // Only headers of groups already open are repeated; a header still waiting to be placed is not
    // counted in m_openLevels, so it does not appear twice.
    for (size_t l = 0; l < m_openLevels && l < m_groups.size(); ++l) {
        if (m_groups[l]->repeatsHeader())
            placeFixed(m_groups[l]->headerBand());
    }
    setRow(nextRow);
}

// keepWith is extra height that must also fit below the band. With the limit at 270, m_y at 262, a
// 6 mm header and keepWith 5, the sum 273 forces a break although the header alone would end at
// 268. Without m_body a band taller than the page would break forever; instead it is placed on the
// fresh page and runs over.
void ReportRun::place(const ReportBand *band, int row, qreal keepWith,
                      const std::function<void()> &beforeDraw)
{
    if (m_stopped)
        return;
    setRow(row);
    if (band && !band->prints(m_ctx))
        band = nullptr;
    const qreal h = band ? band->heightMm() : 0;
    if (band && band->isAlignedToBottom()) {
        if (m_y > m_limit - h + Slack && m_body)
            breakPage(row);
    } else if (band && m_y + h + keepWith > m_limit + Slack && m_body) {
        breakPage(row);
    }
    if (m_stopped)
        return;
    // Runs after a possible break, so a row pushed to the next page is added to that page's totals
    // and not to the old one's. It also runs when no band prints, so hidden details still count.
    if (beforeDraw)
        beforeDraw();
    if (!band)
        return;
    if (band->isAlignedToBottom()) {
        m_sink.band(*band, qMax(m_y, m_limit - h), m_ctx);
        // Whatever follows a band at the bottom belongs on the next page.
        m_y = qMax(m_limit, m_y + h);
    } else {
        m_sink.band(*band, m_y, m_ctx);
        m_y += h;
    }
    m_body = true;
}

int ReportRun::go()
{
    m_ctx.m_aggregates.assign(m_layout.aggregates().size(), 0.0);
    const int rows = m_source.rowCount();
    // With no rows the context's row is -1, and one page still comes out with its fixed bands and
    // summary.
    openPage(rows > 0 ? 0 : -1);

    std::vector<QVariant> previous(m_groups.size());
    const size_t levels = m_groups.size();
    for (int i = 0; i < rows && !m_stopped; ++i) {
        setRow(i);
        std::vector<QVariant> keys(levels);
        // Finds the outermost level whose key differs; all levels inside it restart too, even with
        // equal keys. With three levels and a change at level 1, footers close 2 then 1, and
        // headers open 1 then 2. Row 0 opens every level.
        size_t changed = levels;
        for (size_t l = 0; l < levels; ++l) {
            keys[l] = m_groups[l]->key(m_ctx);
            if (changed == levels && (i == 0 || keys[l] != previous[l]))
                changed = l;
        }
        if (i > 0 && changed < levels) {
            for (size_t l = levels; l-- > changed && !m_stopped;) {
                m_openLevels = l + 1;
                // Footers are placed against the previous row, so their fields and totals still
                // belong to the group that ends.
                place(m_groups[l]->footerBand(), i - 1);
            }
            bool fresh = false;
            for (size_t l = changed; l < levels; ++l)
                fresh = fresh || m_groups[l]->startsNewPage();
            // Testing m_body avoids an empty page when nothing but fixed bands has been placed
            // yet.
            if (fresh && m_body && !m_stopped) {
                m_openLevels = changed;
                breakPage(i);
            }
        }
        for (size_t l = changed; l < levels && !m_stopped; ++l) {
            m_openLevels = l;
            setRow(i);
            // Group totals restart at the header rather than after the footer, so the footer can
            // still print them.
            resetAggregates(ReportAggregate::Reset::Group, m_groups[l]->name());
            place(m_groups[l]->headerBand(), i, detailHeight());
        }
        m_openLevels = levels;
        place(m_layout.detailBand(), i, 0, [this] { accumulate(); });
        m_lastRow = i;
        previous.swap(keys);
    }
    if (rows > 0) {
        for (size_t l = levels; l-- > 0 && !m_stopped;) {
            m_openLevels = l + 1;
            place(m_groups[l]->footerBand(), rows - 1);
        }
        // No group is open any more, so a summary that moves to a new page gets no repeated group
        // headers.
        m_openLevels = 0;
    }
    // A stopped run has already closed its last page; closing again would send a second endPage().
    if (!m_stopped) {
        place(m_layout.summaryBand(), m_lastRow);
        closePage(m_lastRow);
    }
    return m_ctx.m_page;
}

namespace {
class CountingSink : public ReportSink
{
};
} // namespace

ReportPaginator::ReportPaginator(const ReportLayout &layout, const ReportSource &source)
    : m_layout(layout), m_source(source)
{}

int ReportPaginator::run(ReportSink &sink)
{
    ReportContext ctx(m_layout, m_source);
    ctx.m_pageCount = m_pageCount;
    ctx.m_printedAt = m_printedAt;
    ReportRun run(m_layout, m_source, sink, ctx);
    return run.go();
}

// Runs the same layout into a sink that ignores everything. The page count is 0 meanwhile and the
// earlier value is put back afterwards.
int ReportPaginator::countPages()
{
    CountingSink sink;
    const int saved = m_pageCount;
    m_pageCount = 0;
    const int pages = run(sink);
    m_pageCount = saved;
    return pages;
}

} // namespace ravo
