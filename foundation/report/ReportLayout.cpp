/*
 * Holds the builder side of a banded report and the lookups its computed fields make while a band
 * is printed. A layout owns its bands, groups and totals, and the builder calls return references
 * into it, so settings can be chained or added later. Texts, conditions and keys are stored as
 * functions and run only when a ReportContext for the current row and page is passed in. Totals
 * are declared here by name and position, while their running values live in the context under the
 * same positions. The rf helpers build the usual functions on top of those context lookups.
 */
#include "foundation/report/ReportLayout.h"

#include "foundation/report/ReportSource.h"

#include <cmath>

namespace ravo {

QVariant ReportContext::value(const QString &field) const
{
    // With no current row the result is an invalid QVariant, which text() turns into an empty
    // string and number() into 0, so fields on an empty report print blank or zero.
    if (m_row < 0)
        return {};
    return m_source->value(m_row, m_source->fieldIndex(field));
}

QString ReportContext::text(const QString &field) const
{
    // Only trailing blanks go: "AB  " becomes "AB", " AB" keeps its leading blank, and a value of
    // blanks alone becomes empty.
    QString s = value(field).toString();
    // Fixed-width char columns come back padded with blanks.
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
        --end;
    s.truncate(end);
    return s;
}

double ReportContext::number(const QString &field) const
{
    // A value that does not convert to a number counts as 0, so it adds nothing to a sum built on
    // a field name.
    return value(field).toDouble();
}

double ReportContext::aggregate(const QString &name) const
{
    const int i = m_layout->aggregateIndex(name);
    // The position comes from the layout but the values from this context, whose vector starts out
    // empty; the size check makes a total read before it is filled give 0.
    return i >= 0 && size_t(i) < m_aggregates.size() ? m_aggregates[size_t(i)] : 0.0;
}

// Returns the same element, as the other setters do, so label(...).bold().pointSize(12) keeps
// changing the element already stored in the band.
ReportElement &ReportElement::bold(bool on)
{
    m_bold = on;
    return *this;
}

ReportElement &ReportElement::pointSize(qreal pt)
{
    m_pointSize = pt;
    return *this;
}

ReportElement &ReportElement::align(Qt::Alignment alignment)
{
    m_align = alignment;
    return *this;
}

ReportElement &ReportElement::wrap(bool on)
{
    m_wrap = on;
    return *this;
}

ReportElement &ReportElement::framed(bool on)
{
    m_frame = on;
    return *this;
}

ReportElement &ReportElement::penMm(qreal width)
{
    m_pen = width;
    return *this;
}

ReportElement &ReportElement::dashed(bool on)
{
    m_dashed = on;
    return *this;
}

ReportElement &ReportElement::fit(PictureFit fit)
{
    m_fit = fit;
    return *this;
}

ReportElement &ReportElement::printIf(ReportCondition condition)
{
    // A second call replaces the earlier condition, the two are not combined; an empty function
    // makes the element show unconditionally again.
    m_condition = std::move(condition);
    return *this;
}

ReportElement &ReportBand::add(ReportElement::Kind kind, const QRectF &rect)
{
    ReportElement &e = m_elements.emplace_back();
    e.m_kind = kind;
    e.m_rect = rect;
    return e;
}

ReportElement &ReportBand::label(const QRectF &rectMm, const QString &text)
{
    ReportElement &e = add(ReportElement::Kind::Text, rectMm);
    // Used only while no computed text is set, since ReportElement::text() prefers the function.
    e.m_fixed = text;
    return e;
}

ReportElement &ReportBand::field(const QRectF &rectMm, const QString &fieldName)
{
    return computed(rectMm, rf::field(fieldName));
}

ReportElement &ReportBand::computed(const QRectF &rectMm, ReportText text)
{
    ReportElement &e = add(ReportElement::Kind::Text, rectMm);
    e.m_text = std::move(text);
    return e;
}

ReportElement &ReportBand::box(const QRectF &rectMm)
{
    return add(ReportElement::Kind::Box, rectMm);
}

ReportElement &ReportBand::line(const QPointF &fromMm, const QPointF &toMm)
{
    // The rectangle is normalized to give a proper extent, while m_line keeps the end points as
    // passed: from (10,5) to (0,0) the rectangle is (0,0) sized 10 by 5.
    ReportElement &e = add(ReportElement::Kind::Line, QRectF(fromMm, toMm).normalized());
    e.m_line = QLineF(fromMm, toMm);
    return e;
}

ReportElement &ReportBand::picture(const QRectF &rectMm, ReportPicture picture)
{
    ReportElement &e = add(ReportElement::Kind::Picture, rectMm);
    e.m_picture = std::move(picture);
    return e;
}

ReportBand &ReportBand::printIf(ReportCondition condition)
{
    m_condition = std::move(condition);
    return *this;
}

ReportBand &ReportBand::alignToBottom(bool on)
{
    m_bottom = on;
    return *this;
}

ReportBand &ReportGroup::header(qreal heightMm)
{
    // A repeated call returns the band that already exists, with its elements, and changes only
    // its height; footer() works the same way.
    if (!m_header)
        m_header = std::make_unique<ReportBand>(ReportBand::Kind::GroupHeader, heightMm, m_name);
    m_header->setHeightMm(heightMm);
    return *m_header;
}

ReportBand &ReportGroup::footer(qreal heightMm)
{
    if (!m_footer)
        m_footer = std::make_unique<ReportBand>(ReportBand::Kind::GroupFooter, heightMm, m_name);
    m_footer->setHeightMm(heightMm);
    return *m_footer;
}

ReportGroup &ReportGroup::newPageOnChange(bool on)
{
    m_newPage = on;
    return *this;
}

ReportGroup &ReportGroup::repeatHeader(bool on)
{
    m_repeat = on;
    return *this;
}

ReportLayout::ReportLayout(const QString &name, const PageSetup &page)
    : m_name(name), m_page(page), m_family(QStringLiteral("WenQuanYi Zen Hei"))
{}

namespace {
ReportBand &ensure(std::unique_ptr<ReportBand> &slot, ReportBand::Kind kind, qreal height)
{
    // Creates the band on first use and afterwards just resizes it, so asking for a band again to
    // add elements must pass the height wanted from then on.
    if (!slot)
        slot = std::make_unique<ReportBand>(kind, height);
    slot->setHeightMm(height);
    return *slot;
}
} // namespace

ReportBand &ReportLayout::pageHeader(qreal heightMm)
{
    return ensure(m_pageHeader, ReportBand::Kind::PageHeader, heightMm);
}

ReportBand &ReportLayout::title(qreal heightMm)
{
    return ensure(m_titleBand, ReportBand::Kind::Title, heightMm);
}

ReportBand &ReportLayout::columnHeader(qreal heightMm)
{
    return ensure(m_columnHeader, ReportBand::Kind::ColumnHeader, heightMm);
}

ReportBand &ReportLayout::detail(qreal heightMm)
{
    return ensure(m_detail, ReportBand::Kind::Detail, heightMm);
}

ReportBand &ReportLayout::summary(qreal heightMm)
{
    return ensure(m_summary, ReportBand::Kind::Summary, heightMm);
}

ReportBand &ReportLayout::pageFooter(qreal heightMm)
{
    return ensure(m_pageFooter, ReportBand::Kind::PageFooter, heightMm);
}

ReportGroup &ReportLayout::addGroup(const QString &name, ReportKey key)
{
    // The groups sit in a deque, so a reference returned here stays valid when more groups are
    // added behind it.
    return m_groups.emplace_back(name, std::move(key));
}

ReportGroup &ReportLayout::addGroupOnFields(const QString &name, const QStringList &fields)
{
    // The key is a list with one text per field, not a joined string, so "1","23" and "12","3"
    // remain different groups. Trailing padding does not count as a change. The field names are
    // captured by value because the function outlives this call.
    return addGroup(name, [fields](const ReportContext &ctx) {
        QVariantList key;
        key.reserve(fields.size());
        for (const QString &f : fields)
            key << ctx.text(f);
        return QVariant(key);
    });
}

void ReportLayout::addSum(const QString &name, const QString &field, ReportAggregate::Reset reset,
                          const QString &group)
{
    addSum(
        name, [field](const ReportContext &ctx) { return ctx.number(field); }, reset, group);
}

void ReportLayout::addSum(const QString &name, ReportNumber value, ReportAggregate::Reset reset,
                          const QString &group)
{
    // The size before the push is the position the new total gets, so these two lines must stay in
    // this order. A name declared twice resolves to the later total, while the earlier one stays
    // in the list.
    m_aggregateIndex.insert(name, int(m_aggregates.size()));
    m_aggregates.push_back(ReportAggregate{name, std::move(value), reset, group});
}

void ReportLayout::addCount(const QString &name, ReportAggregate::Reset reset, const QString &group)
{
    m_aggregateIndex.insert(name, int(m_aggregates.size()));
    // The null value function is what marks this total as a row counter.
    m_aggregates.push_back(ReportAggregate{name, nullptr, reset, group});
}

std::vector<const ReportBand *> ReportLayout::allBands() const
{
    // The pointers belong to the layout and end with it. Group footers are listed in the order the
    // groups were added, outermost first, just like the headers.
    std::vector<const ReportBand *> out;
    auto add = [&out](const ReportBand *b) {
        if (b)
            out.push_back(b);
    };
    add(m_pageHeader.get());
    add(m_titleBand.get());
    add(m_columnHeader.get());
    for (const ReportGroup &g : m_groups)
        add(g.headerBand());
    add(m_detail.get());
    for (const ReportGroup &g : m_groups)
        add(g.footerBand());
    add(m_summary.get());
    add(m_pageFooter.get());
    return out;
}

namespace rf {

QString formatNumber(double value, int decimals)
{
    // Scaling moves the last wanted decimal to the units place: 1.25 with one decimal becomes
    // 12.5, rounds to 13 and prints "1.3"; -2.5 with none prints "-3".
    const double scale = std::pow(10.0, decimals);
    // Halves away from zero, as the slips' whole-number amounts are rounded.
    double rounded = std::round(value * scale) / scale;
    // A small negative such as -0.4 rounds to minus zero, which compares equal to 0 and is
    // replaced by plain zero here.
    if (rounded == 0.0)
        rounded = 0.0; // no "-0"
    return QString::number(rounded, 'f', decimals);
}

ReportText field(const QString &name)
{
    return [name](const ReportContext &ctx) { return ctx.text(name); };
}

ReportText number(const QString &name, int decimals, bool blankWhenZero)
{
    return [=](const ReportContext &ctx) {
        const QVariant v = ctx.value(name);
        // A null value is blank whatever blankWhenZero says. Zero is tested before rounding, so
        // 0.3 with no decimals still prints "0".
        if (v.isNull() || (blankWhenZero && v.toDouble() == 0.0))
            return QString();
        return formatNumber(v.toDouble(), decimals);
    };
}

ReportText aggregate(const QString &name, int decimals, bool blankWhenZero)
{
    return [=](const ReportContext &ctx) {
        // Unlike a field, a total is not null: an unknown name reads as 0 and prints "0" unless
        // blankWhenZero is set.
        const double v = ctx.aggregate(name);
        if (blankWhenZero && v == 0.0)
            return QString();
        return formatNumber(v, decimals);
    };
}

ReportText code(const QString &name, const QHash<QString, QString> &texts, const QString &otherwise)
{
    // The field is trimmed at both ends before the lookup, so keys in the table must carry no
    // surrounding blanks. The table is copied into the function.
    return [=](const ReportContext &ctx) { return texts.value(ctx.text(name).trimmed(), otherwise); };
}

ReportText mark(const QString &name, const QString &value, const QString &mark)
{
    // The comparison is exact and case-sensitive after trimming the field, so `value` must be
    // given without padding.
    return [=](const ReportContext &ctx) { return ctx.text(name).trimmed() == value ? mark : QString(); };
}

ReportText pageNumber()
{
    return [](const ReportContext &ctx) { return QString::number(ctx.pageNumber()); };
}

ReportText pageCount()
{
    return [](const ReportContext &ctx) { return QString::number(ctx.pageCount()); };
}

ReportText printedAt(const QString &format)
{
    return [format](const ReportContext &ctx) { return ctx.printedAt().toString(format); };
}

ReportCondition firstPageOnly()
{
    return [](const ReportContext &ctx) { return ctx.pageNumber() == 1; };
}

ReportCondition notFirstPage()
{
    return [](const ReportContext &ctx) { return ctx.pageNumber() > 1; };
}

ReportCondition lastPageOnly()
{
    // Holds on no page while pages are being counted, because the page count is still 0 then.
    return [](const ReportContext &ctx) { return ctx.isLastPage(); };
}

} // namespace rf

} // namespace ravo
