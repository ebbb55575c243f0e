/*
 * Turns the summed rows into what is printed: a row source in which item rows are followed by the
 * slip-number list, and a page layout that can draw both. Each print row carries a kind, and the
 * detail band holds the fields for both kinds on top of each other, with print conditions letting
 * only the matching ones appear. The two functions therefore belong together: a layout made here
 * expects rows made by printRows. Positions and widths are in millimetres.
 */
#include "summaries/SummaryLayouts.h"

#include <cmath>

namespace ravo::summaries::SummaryLayouts {

namespace {

const qreal LineMm = 5.0;
const Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
const QString KindField = QStringLiteral("row_kind");
const QString TextField = QStringLiteral("row_text");
// The only kind that is tested for; rows of any other kind print as a line of text.
const QString ItemRow = QStringLiteral("item");

QString t(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The text is captured by copy, so the layout does not depend on the heading object after it has
// been built.
ReportText fixedText(const QString &text)
{
    return [text](const ReportContext &) { return text; };
}

// Used with true for the item columns and false for the text line, so any row satisfies exactly
// one of the two.
ReportCondition isItem(bool wanted)
{
    return [wanted](const ReportContext &c) { return (c.text(KindField) == ItemRow) == wanted; };
}

// Whole quantities print without decimals; a fractional one keeps what it has, to two places.
ReportText quantity(const QString &field)
{
    return [field](const ReportContext &c) {
        const double q = c.number(field);
        // 12 equals its floor and asks for 0 decimals; 2.5 does not and asks for 2.
        return rf::formatNumber(q, q == std::floor(q) ? 0 : 2);
    };
}

// One printed column; number selects right alignment and the quantity format.
struct Column
{
    QString caption;
    QString field;
    qreal width;
    bool number = false;
};

} // namespace

// Copies the item rows, then appends a caption row and one row per line of slip numbers. Sharing
// one source lets the list follow directly after the last item and run on across pages like any
// other row.
std::unique_ptr<RowsSource> printRows(const SummarySetup &setup, const RowsSource &summary,
                                      const QStringList &numberLines)
{
    // The six fields taken from the summary must come first, since the copy loop runs over indexes
    // 0 to 5; the kind and the text follow.
    const QStringList fields{QStringLiteral("slip_date"),
                             QStringLiteral("item_no"),
                             QStringLiteral("item_bname"),
                             QStringLiteral("item_spec"),
                             QStringLiteral("unit_1"),
                             QStringLiteral("qty"),
                             KindField,
                             TextField};
    auto rows = std::make_unique<RowsSource>(fields);
    for (int r = 0; r < summary.rowCount(); ++r) {
        QVariantList row;
        // Values are fetched by field name, so the column order of the summary source does not
        // matter.
        for (int f = 0; f < 6; ++f)
            row << summary.value(r, summary.fieldIndex(fields.at(f)));
        row << ItemRow << QString();
        rows->append(row);
    }
    // Six placeholders push the kind and the text into the seventh and eighth fields; the last one
    // stands for the quantity and is a null value.
    const QVariantList blank{QString(), QString(), QString(), QString(), QString(), QVariant()};
    rows->append(blank + QVariantList{QStringLiteral("caption"), setup.slipCaption + t("號碼如下：")});
    for (const QString &line : numberLines)
        rows->append(blank + QVariantList{QStringLiteral("numbers"), line});
    return rows;
}

std::unique_ptr<ReportLayout> layout(const SummarySetup &setup, SummaryForm form, const SummaryHeading &h)
{
    // The letter marks the form in the layout's name and in the page corner: program "oe023" gives
    // oe023a by item, oe023b by date and oe023c by slip.
    const QString letter = form == SummaryForm::ByItem   ? QStringLiteral("a")
                           : form == SummaryForm::ByDate ? QStringLiteral("b")
                                                         : QStringLiteral("c");
    const QString title = form == SummaryForm::ByItem   ? t("單品別數量總表")
                          : form == SummaryForm::ByDate ? t("日期別單品項總表")
                                                        : t("單號別單品項總表");
    auto layout = std::make_unique<ReportLayout>(setup.programId + letter, PageSetup::letterPortrait());
    layout->setPointSize(10);
    layout->setDocumentTitle(title);
    const qreal width = layout->page().contentRectMm().width();

    ReportBand &header = layout->pageHeader(44);
    header.label(QRectF(0, 0, 30, LineMm), QLatin1Char('<') + setup.programId + letter + QLatin1Char('>'));
    // The title box ends at width - 55, which leaves 3 mm before the date and page block that
    // starts at width - 52.
    header.label(QRectF(45, 0, width - 100, 9), title).bold().pointSize(16).align(Qt::AlignCenter);
    const qreal stampX = width - 52;
    header.label(QRectF(stampX, 0, 22, LineMm), t("列印日期 : "));
    header.computed(QRectF(stampX + 22, 0, 30, LineMm), rf::printedAt(QStringLiteral("yyyy/MM/dd")));
    header.label(QRectF(stampX, LineMm, 22, LineMm), t("列印時間 : "));
    header.computed(QRectF(stampX + 22, LineMm, 30, LineMm), rf::printedAt(QStringLiteral("HH:mm:ss")));
    header.label(QRectF(stampX, 2 * LineMm, 22, LineMm), t("列印頁次 : "));
    header.computed(QRectF(stampX + 22, 2 * LineMm, 30, LineMm), rf::pageNumber());
    // The criteria lines stand at 16, 21 and 26, one LineMm apart. The column headings take 34 to
    // 42, inside the header height of 44.
    header.label(QRectF(0, 16, 22, LineMm), t("客戶商區："));
    header.computed(QRectF(22, 16, 80, LineMm), fixedText(h.area));
    header.label(QRectF(0, 21, 22, LineMm), t("總店店碼："));
    header.computed(QRectF(22, 21, 90, LineMm), fixedText(h.headStore + QLatin1Char(' ') + h.headStoreName));
    header.label(QRectF(0, 26, 22, LineMm), form == SummaryForm::ByItem ? t("單據日期: ") : t("單據日期 :"));
    header.computed(QRectF(22, 26, 50, LineMm), fixedText(h.dateFrom + QLatin1Char('~') + h.dateTo));

    // The leading column exists only for the grouped forms. Both read slip_date, which carries the
    // grouping value and so holds the slip number in the by-slip form.
    QList<Column> columns;
    if (form == SummaryForm::ByDate)
        columns << Column{t("單據日期"), QStringLiteral("slip_date"), 24};
    else if (form == SummaryForm::BySlip)
        columns << Column{t("單據編號"), QStringLiteral("slip_date"), 30};
    columns << Column{t("單品條碼"), QStringLiteral("item_no"), 34}
            << Column{t("品名"), QStringLiteral("item_bname"), 56}
            << Column{t("規格"), QStringLiteral("item_spec"), 24}
            << Column{t("數量"), QStringLiteral("qty"), 20, true}
            << Column{t("單位"), QStringLiteral("unit_1"), 14};

    ReportBand &detail = layout->detail(LineMm);
    const qreal headingY = 34;
    qreal x = 0;
    // Heading and detail cell use the same x, which keeps them aligned. By date the columns start
    // at 0, 24, 58, 114, 138 and 158 and end at 172.
    for (const Column &c : columns) {
        header.label(QRectF(x, headingY, c.width, 8), c.caption)
            .framed()
            .align(c.number ? Right : Qt::AlignLeft | Qt::AlignVCenter);
        if (c.number)
            detail.computed(QRectF(x, 0, c.width - 1, LineMm), quantity(c.field))
                .align(Right)
                .printIf(isItem(true));
        else
            detail.field(QRectF(x, 0, c.width, LineMm), c.field).printIf(isItem(true));
        x += c.width;
    }
    // The closing slip-number list shares the detail band, one line a row.
    detail
        .computed(QRectF(0, 0, width, LineMm),
                  [](const ReportContext &c) { return c.value(TextField).toString(); })
        .printIf(isItem(false));
    return layout;
}

} // namespace ravo::summaries::SummaryLayouts
