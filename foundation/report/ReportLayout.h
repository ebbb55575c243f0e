#pragma once

#include "foundation/report/PageSetup.h"
#include "foundation/report/ReportContext.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace ravo {

using ReportText = std::function<QString(const ReportContext &)>;
using ReportNumber = std::function<double(const ReportContext &)>;
using ReportKey = std::function<QVariant(const ReportContext &)>;
using ReportCondition = std::function<bool(const ReportContext &)>;
using ReportPicture = std::function<QImage(const ReportContext &)>;

// One thing drawn in a band: a text (fixed or computed), a box, a rule or a picture. Positions are in
// millimetres from the band's top-left corner inside the page margins.
class ReportElement
{
public:
    enum class Kind { Text, Box, Line, Picture };
    enum class PictureFit {
        Stretch,    // fills the box
        KeepAspect, // as large as fits, centred
        BoxHeight,  // takes the box's height and its own width at 96 dpi (bar codes keep their bars)
    };

    Kind kind() const { return m_kind; }
    QRectF rectMm() const { return m_rect; }

    // Text settings; the family is the layout's unless set here.
    ReportElement &bold(bool on = true);
    ReportElement &pointSize(qreal pt);
    ReportElement &align(Qt::Alignment alignment);
    ReportElement &wrap(bool on = true);
    ReportElement &framed(bool on = true);
    // Line and box settings.
    ReportElement &penMm(qreal width);
    ReportElement &dashed(bool on = true);
    ReportElement &fit(PictureFit fit);
    // Drawn only when the condition holds for the row and page being printed.
    ReportElement &printIf(ReportCondition condition);

    bool isBold() const { return m_bold; }
    qreal pointSizeF() const { return m_pointSize; }
    Qt::Alignment alignment() const { return m_align; }
    bool wraps() const { return m_wrap; }
    bool isFramed() const { return m_frame; }
    qreal penWidthMm() const { return m_pen; }
    bool isDashed() const { return m_dashed; }
    PictureFit pictureFit() const { return m_fit; }
    bool shows(const ReportContext &ctx) const { return !m_condition || m_condition(ctx); }
    QString text(const ReportContext &ctx) const { return m_text ? m_text(ctx) : m_fixed; }
    QImage picture(const ReportContext &ctx) const { return m_picture ? m_picture(ctx) : QImage(); }
    QLineF lineMm() const { return m_line; }

private:
    friend class ReportBand;
    Kind m_kind = Kind::Text;
    QRectF m_rect;
    QLineF m_line;
    QString m_fixed;
    ReportText m_text;
    ReportPicture m_picture;
    ReportCondition m_condition;
    qreal m_pointSize = 0; // 0: the layout's size
    bool m_bold = false;
    Qt::Alignment m_align = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_wrap = false;
    bool m_frame = false;
    qreal m_pen = 0.2;
    bool m_dashed = false;
    PictureFit m_fit = PictureFit::KeepAspect;
};

class ReportBand
{
public:
    enum class Kind {
        PageHeader,
        Title,
        ColumnHeader,
        GroupHeader,
        Detail,
        GroupFooter,
        Summary,
        PageFooter
    };

    ReportBand(Kind kind, qreal heightMm, const QString &group = QString())
        : m_kind(kind), m_height(heightMm), m_group(group)
    {}

    Kind kind() const { return m_kind; }
    qreal heightMm() const { return m_height; }
    void setHeightMm(qreal h) { m_height = h; }
    // The group a group header or footer belongs to.
    QString group() const { return m_group; }

    ReportElement &label(const QRectF &rectMm, const QString &text);
    ReportElement &field(const QRectF &rectMm, const QString &fieldName);
    ReportElement &computed(const QRectF &rectMm, ReportText text);
    ReportElement &box(const QRectF &rectMm);
    ReportElement &line(const QPointF &fromMm, const QPointF &toMm);
    ReportElement &picture(const QRectF &rectMm, ReportPicture picture);

    // The band is left out (taking no room) when the condition fails.
    ReportBand &printIf(ReportCondition condition);
    bool prints(const ReportContext &ctx) const { return !m_condition || m_condition(ctx); }
    // Group footers and the summary can sit at the bottom of the page instead of under the lines.
    ReportBand &alignToBottom(bool on = true);
    bool isAlignedToBottom() const { return m_bottom; }

    const std::deque<ReportElement> &elements() const { return m_elements; }

private:
    ReportElement &add(ReportElement::Kind kind, const QRectF &rect);

    Kind m_kind;
    qreal m_height;
    QString m_group;
    ReportCondition m_condition;
    bool m_bottom = false;
    std::deque<ReportElement> m_elements; // deque: references handed out stay valid
};

class ReportGroup
{
public:
    ReportGroup(const QString &name, ReportKey key) : m_name(name), m_key(std::move(key)) {}

    QString name() const { return m_name; }
    QVariant key(const ReportContext &ctx) const { return m_key(ctx); }

    ReportBand &header(qreal heightMm);
    ReportBand &footer(qreal heightMm);
    const ReportBand *headerBand() const { return m_header.get(); }
    const ReportBand *footerBand() const { return m_footer.get(); }

    // A new page whenever the group starts again (not for the first group of the report).
    ReportGroup &newPageOnChange(bool on = true);
    bool startsNewPage() const { return m_newPage; }
    // The header is printed again at the top of a page the group runs onto.
    ReportGroup &repeatHeader(bool on = true);
    bool repeatsHeader() const { return m_repeat; }

private:
    QString m_name;
    ReportKey m_key;
    std::unique_ptr<ReportBand> m_header;
    std::unique_ptr<ReportBand> m_footer;
    bool m_newPage = false;
    bool m_repeat = false;
};

// A running total of a number over the rows printed, reset at each page, at each start of a group, or
// never (a total over everything printed so far).
struct ReportAggregate
{
    enum class Reset { Page, Group, Report };
    QString name;
    ReportNumber value; // null: counts rows
    Reset reset = Reset::Report;
    QString group;
};

// A banded report: bands, groups and totals over rows handed in as a ReportSource.
class ReportLayout
{
public:
    explicit ReportLayout(const QString &name, const PageSetup &page = PageSetup::a4Portrait());

    // Names the numbered PDF files and the print job.
    QString name() const { return m_name; }
    QString documentTitle() const { return m_title.isEmpty() ? m_name : m_title; }
    void setDocumentTitle(const QString &title) { m_title = title; }

    const PageSetup &page() const { return m_page; }
    void setPage(const PageSetup &page) { m_page = page; }

    // Every text is drawn in one CJK family that survives PDF text extraction.
    QString fontFamily() const { return m_family; }
    void setFontFamily(const QString &family) { m_family = family; }
    qreal pointSize() const { return m_pointSize; }
    void setPointSize(qreal pt) { m_pointSize = pt; }

    ReportBand &pageHeader(qreal heightMm);
    ReportBand &title(qreal heightMm);
    ReportBand &columnHeader(qreal heightMm);
    ReportBand &detail(qreal heightMm);
    ReportBand &summary(qreal heightMm);
    ReportBand &pageFooter(qreal heightMm);
    const ReportBand *pageHeaderBand() const { return m_pageHeader.get(); }
    const ReportBand *titleBand() const { return m_titleBand.get(); }
    const ReportBand *columnHeaderBand() const { return m_columnHeader.get(); }
    const ReportBand *detailBand() const { return m_detail.get(); }
    const ReportBand *summaryBand() const { return m_summary.get(); }
    const ReportBand *pageFooterBand() const { return m_pageFooter.get(); }

    void setPageHeaderOnFirstPage(bool on) { m_headerOnFirst = on; }
    bool pageHeaderOnFirstPage() const { return m_headerOnFirst; }

    // Groups nest in the order they are added, the first outermost.
    ReportGroup &addGroup(const QString &name, ReportKey key);
    ReportGroup &addGroupOnFields(const QString &name, const QStringList &fields);
    const std::deque<ReportGroup> &groups() const { return m_groups; }

    void addSum(const QString &name, const QString &field, ReportAggregate::Reset reset,
                const QString &group = QString());
    void addSum(const QString &name, ReportNumber value, ReportAggregate::Reset reset,
                const QString &group = QString());
    void addCount(const QString &name, ReportAggregate::Reset reset, const QString &group = QString());
    const std::vector<ReportAggregate> &aggregates() const { return m_aggregates; }
    int aggregateIndex(const QString &name) const { return m_aggregateIndex.value(name, -1); }

    // Every band in drawing order of kinds; for walking all elements.
    std::vector<const ReportBand *> allBands() const;

private:
    QString m_name;
    QString m_title;
    PageSetup m_page;
    QString m_family;
    qreal m_pointSize = 10;
    bool m_headerOnFirst = true;
    std::unique_ptr<ReportBand> m_pageHeader, m_titleBand, m_columnHeader, m_detail, m_summary, m_pageFooter;
    std::deque<ReportGroup> m_groups;
    std::vector<ReportAggregate> m_aggregates;
    QHash<QString, int> m_aggregateIndex;
};

// Ready-made computed fields for the things the layouts print again and again.
namespace rf {
// The field's text with padding removed.
ReportText field(const QString &name);
// A number with fixed decimals, halves away from zero, no grouping; blank for zero when asked.
ReportText number(const QString &name, int decimals = 0, bool blankWhenZero = false);
ReportText aggregate(const QString &name, int decimals = 0, bool blankWhenZero = false);
// Text chosen by a code ("M" -> "月結"); codes not listed print `otherwise`.
ReportText code(const QString &name, const QHash<QString, QString> &texts,
                const QString &otherwise = QString());
// `mark` when the field holds `value` (the "V" under the matching box).
ReportText mark(const QString &name, const QString &value, const QString &mark = QStringLiteral("V"));
ReportText pageNumber();
ReportText pageCount();
// The date and time the run started, in a QDateTime format.
ReportText printedAt(const QString &format);
ReportCondition firstPageOnly();
ReportCondition notFirstPage();
ReportCondition lastPageOnly();

QString formatNumber(double value, int decimals = 0);
} // namespace rf

} // namespace ravo
