/*
 * Builds the printed page layouts of the sales and stock reports, with positions in millimetres.
 * Each public function creates a layout, fills the page header from the SalesHeading, then calls
 * addColumns, which places the captions in the header and the matching fields in the detail band.
 * Heading values are frozen when the layout is built, while the columns are bound by field name
 * and read from the rows at print time. Field names here must therefore match the column names
 * that the report's query returns. Group and report totals are added after the columns and
 * positioned by hand to line up with them.
 */
#include "salesinfo/SalesLayouts.h"

namespace ravo::salesinfo {

namespace {

const Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
const Qt::Alignment Centre = Qt::AlignCenter;
// Serves both as the height of a detail row and as the step between the stacked stamp lines.
const qreal LineMm = 5.0;

// One printed column: addColumns uses the same width for the caption and for the value below it,
// so the two cannot drift apart.
struct Column
{
    QString caption;
    QString field;
    qreal width;
    int decimals = -1; // -1: text; otherwise a number with this many decimals
};

// The captions are Chinese literals passed as plain bytes, so the source must be stored and
// compiled as UTF-8 or they print garbled.
QString t(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The three print lines at the right of every heading: date, time, page.
void printStamp(ReportBand &header, qreal x, qreal y)
{
    // A 22 mm caption plus a 28 mm value makes the block 50 mm wide, which is why callers pass
    // width - 50 as x to end it at the right edge.
    header.label(QRectF(x, y, 22, LineMm), t("列印日期 : "));
    header.computed(QRectF(x + 22, y, 28, LineMm), rf::printedAt(QStringLiteral("yyyy/MM/dd")));
    header.label(QRectF(x, y + LineMm, 22, LineMm), t("列印時間 : "));
    header.computed(QRectF(x + 22, y + LineMm, 28, LineMm), rf::printedAt(QStringLiteral("HH:mm:ss")));
    header.label(QRectF(x, y + 2 * LineMm, 22, LineMm), t("列印頁次 : "));
    header.computed(QRectF(x + 22, y + 2 * LineMm, 28, LineMm), rf::pageNumber());
}

// Column headings framed at `y` in the page header and the matching fields in the detail band.
void addColumns(ReportLayout &layout, ReportBand &header, qreal y, qreal headingHeight,
                const QList<Column> &columns)
{
    ReportBand &detail = layout.detail(LineMm);
    // Each column starts where the previous one ended, so order in the list is order on paper.
    // Nothing checks the sum against the page: after widening one column, add the widths up again
    // and move any totals placed by fixed x.
    qreal x = 0;
    for (const Column &c : columns) {
        header.label(QRectF(x, y, c.width, headingHeight), c.caption)
            .wrap()
            .framed()
            .align(c.decimals >= 0 ? Right : Qt::AlignLeft | Qt::AlignVCenter);
        // Numbers are right-aligned in a box 1 mm narrower than the column, which keeps the last
        // digit off the neighbouring text. A 18 mm column at x = 100 thus ends its digits at 117,
        // not 118.
        if (c.decimals >= 0)
            detail.computed(QRectF(x, 0, c.width - 1, LineMm), rf::number(c.field, c.decimals)).align(Right);
        else
            detail.field(QRectF(x, 0, c.width, LineMm), c.field);
        x += c.width;
    }
}

// Captures the text by value because the returned layout outlives the SalesHeading reference it
// was built from. The context is ignored, so the same text prints on every page.
ReportText fixedText(const QString &text)
{
    return [text](const ReportContext &) { return text; };
}

// Shared by the 28-day and the monthly report; the flag changes the form name, the titles, the
// period note and the column set, and the rest stays identical.
std::unique_ptr<ReportLayout> periodSales(const SalesHeading &h, bool monthly)
{
    auto layout = std::make_unique<ReportLayout>(
        monthly ? QStringLiteral("oe037a") : QStringLiteral("oe033a"), PageSetup::letterPortrait());
    layout->setPointSize(9);
    layout->setDocumentTitle(monthly ? t("月份銷售資料") : t("28天銷售資料"));
    ReportBand &header = layout->pageHeader(50);
    // The usable width comes from the page setup, so the title and the stamp follow a change of
    // paper or margins, while the left-hand labels and the columns stay at fixed positions.
    const qreal width = layout->page().contentRectMm().width();
    header.label(QRectF(0, 0, 30, LineMm), monthly ? t("<oe037a>") : t("<oe033a>"));
    // Starting at 40 with a width of width - 90, the title ends at width - 50, exactly where the
    // stamp begins.
    header.label(QRectF(40, 0, width - 90, 8), monthly ? t("<<月份銷售資料>>") : t("<<28天銷售資料>>"))
        .bold()
        .pointSize(14)
        .align(Centre);
    printStamp(header, width - 50, 0);
    header.label(QRectF(0, 16, 22, LineMm), t("客戶商區："));
    header.computed(QRectF(22, 16, 60, LineMm), fixedText(h.area));
    header.label(QRectF(0, 21, 22, LineMm), t("總店店碼："));
    header.computed(QRectF(22, 21, 80, LineMm), fixedText(h.headStore + QLatin1Char(' ') + h.headStoreName));
    header.label(QRectF(0, 26, 26, LineMm), t("有效銷售日期:"));
    header.computed(QRectF(26, 26, 40, LineMm), fixedText(h.startDate + QLatin1Char('~') + h.endDate));
    // The fixed note about 28 days would be false for a month, so only the 28-day form prints it.
    if (!monthly)
        header.label(QRectF(66, 26, 24, LineMm), t("(期間28天)"));
    header.label(QRectF(95, 26, width - 95, LineMm), t("(本庫存量僅供參考,實際仍以店家庫存為準)"));
    QList<Column> columns;
    // Only the monthly query returns sale_ym, so the column must not be added for the 28-day form.
    if (monthly)
        columns << Column{t("月份"), QStringLiteral("sale_ym"), 13};
    // The item name gives up 10 mm (44.9 to 34.9) to help make room for the 13 mm month column.
    // The columns then total 198.9 mm for the monthly form against 195.9 mm for the 28-day one.
    columns << Column{t("分店碼"), QStringLiteral("bran_comp"), 15}
            << Column{t("單品條碼"), QStringLiteral("item_no"), 29}
            << Column{t("品名"), QStringLiteral("item_bname"), monthly ? 34.9 : 44.9}
            << Column{t("規格"), QStringLiteral("item_spec"), 15}
            << Column{t("單位"), QStringLiteral("unit_1"), 10}
            << Column{t("期間 銷售量"), QStringLiteral("sale_qty"), 18, 0}
            << Column{t("最近 進貨量"), QStringLiteral("in_qty"), 18, 0}
            << Column{t("參考庫存"), QStringLiteral("baln_qty"), 18, 0}
            << Column{t("最近 進貨日期"), QStringLiteral("slip_date"), 28};
    // Captions 12 mm high starting at 33 end at 45, inside the 50 mm header band. Moving them down
    // needs a taller band too.
    addColumns(*layout, header, 33, 12, columns);
    return layout;
}

// Heading lines of the supplier-side lists: title, vendor number and the company's name.
void supplierHeading(ReportBand &header, qreal width, const QString &mark, const QString &title,
                     const SalesHeading &h)
{
    // Uses the same split as the period reports: the title stops 50 mm short of the right edge,
    // where the stamp starts. The vendor lines end at 21 mm, so callers place their own lines from
    // 22 mm down.
    header.label(QRectF(40, 0, width - 90, 8), title).bold().pointSize(14).align(Centre);
    header.label(QRectF(0, 0, 30, LineMm), mark);
    printStamp(header, width - 50, 0);
    header.label(QRectF(0, 16, 20, LineMm), t("廠商編號:"));
    header.computed(QRectF(20, 16, 30, LineMm), fixedText(h.vendor));
    header.label(QRectF(52, 16, 20, LineMm), t("廠商名稱:"));
    header.computed(QRectF(72, 16, 70, LineMm), fixedText(h.companyName));
}

} // namespace

namespace SalesLayouts {

std::unique_ptr<ReportLayout> sales28(const SalesHeading &heading)
{
    return periodSales(heading, false);
}

std::unique_ptr<ReportLayout> monthly(const SalesHeading &heading)
{
    return periodSales(heading, true);
}

// Prints one line per item and store, with a subtotal after each item. The rows must arrive
// ordered by item, otherwise one item would be split over several groups.
std::unique_ptr<ReportLayout> itemStock(const SalesHeading &h)
{
    auto layout = std::make_unique<ReportLayout>(QStringLiteral("oe035a"), PageSetup::a4Portrait());
    layout->setPointSize(9);
    layout->setDocumentTitle(t("廠商單品-銷售、庫存一覽表"));
    const qreal width = layout->page().contentRectMm().width();
    ReportBand &header = layout->pageHeader(48);
    supplierHeading(header, width, t("< oe035 >"), t("廠商單品-銷售、庫存一覽表"), h);
    header.label(QRectF(0, 22, 20, LineMm), t("參考期間:"));
    // The period of the first line on the page.
    header.computed(QRectF(20, 22, 60, LineMm), [](const ReportContext &c) {
        // Unlike fixedText, this reads the row at print time, so the period follows the data and
        // can differ from page to page.
        return c.text(QStringLiteral("start_date")) + t(" 至 ") + c.text(QStringLiteral("end_date"));
    });
    header.label(QRectF(0, 27, 12, LineMm), t("說明 :"));
    header.label(QRectF(12, 27, 80, LineMm), t("(本月累計銷售資料累計至昨日為止)"));
    header.label(QRectF(92, 27, width - 92, LineMm), t("(本庫存量僅供參考,實際仍以店家庫存為準)"));
    // The barcode column uses item_no2, not item_no: the row source blanks item_no2 on an item's
    // repeated lines, so the code prints once per item.
    addColumns(*layout, header, 34, 12,
               {{t("條碼"), QStringLiteral("item_no2"), 28},
                {t("簡稱"), QStringLiteral("item_bname"), 34},
                {t("規格"), QStringLiteral("item_spec"), 13},
                {t("單位"), QStringLiteral("unit_1"), 10},
                {t("店碼"), QStringLiteral("bran_comp"), 14},
                {t("店名稱"), QStringLiteral("bran_bname"), 28},
                {t("本月累計銷售量"), QStringLiteral("sale_qty"), 27, 0},
                {t("本日銷售量"), QStringLiteral("today_qty"), 19, 0},
                {t("參考庫存"), QStringLiteral("on_hand_qty"), 17, 0}});
    // Groups on item_no because it stays filled on every line. Grouping on item_no2 would see a
    // blank after the first line and close the group too early.
    ReportGroup &item = layout->addGroupOnFields(QStringLiteral("item"), {QStringLiteral("item_no")});
    // Each sum is named after its field plus "_sum", for example sale_qty_sum. The footer looks
    // the sums up by these names, and they restart with every item group.
    for (const char *f : {"sale_qty", "today_qty", "on_hand_qty"})
        layout->addSum(QLatin1String(f) + QStringLiteral("_sum"), QLatin1String(f),
                       ReportAggregate::Reset::Group, QStringLiteral("item"));
    ReportBand &footer = item.footer(LineMm + 1);
    footer.label(QRectF(90, 0, 27, LineMm), t("合    計:"));
    // The totals repeat the column positions by hand: the columns before sale_qty add up to 127,
    // today_qty starts at 154 and on_hand_qty at 173. Each box is 1 mm narrower than its column,
    // like the detail values, so the digits line up.
    footer.computed(QRectF(127, 0, 26, LineMm), rf::aggregate(QStringLiteral("sale_qty_sum"))).align(Right);
    footer.computed(QRectF(154, 0, 18, LineMm), rf::aggregate(QStringLiteral("today_qty_sum"))).align(Right);
    footer.computed(QRectF(173, 0, 16, LineMm), rf::aggregate(QStringLiteral("on_hand_qty_sum")))
        .align(Right);
    // Sits at 5.5 mm, below the text line but still inside the 6 mm footer band.
    footer.line(QPointF(90, LineMm + 0.5), QPointF(width, LineMm + 0.5)).dashed();
    return layout;
}

// The twelve columns add up to 253 mm, more than an A4 portrait page holds, hence the custom page
// size.
std::unique_ptr<ReportLayout> ranking(const SalesHeading &h)
{
    auto layout = std::make_unique<ReportLayout>(
        QStringLiteral("oe036a"), PageSetup::custom(283.4, 279.4, QMarginsF(9.9, 9.9, 9.9, 9.9)));
    layout->setPointSize(9);
    layout->setDocumentTitle(t("廠商單品銷售排行榜"));
    const qreal width = layout->page().contentRectMm().width();
    ReportBand &header = layout->pageHeader(52);
    header.label(QRectF(0, 0, 30, LineMm), t("<oe036a>"));
    // Equal 50 mm gaps on both sides centre the title on the page and keep it clear of the stamp.
    header.label(QRectF(50, 0, width - 100, 8), t("廠商單品銷售排行榜")).bold().pointSize(14).align(Centre);
    printStamp(header, width - 50, 0);
    header.label(QRectF(0, 16, 22, LineMm), t("查詢店碼 :"));
    header.computed(QRectF(22, 16, 70, LineMm), fixedText(h.store + QLatin1Char(' ') + h.storeName));
    header.label(QRectF(0, 21, 26, LineMm), t("分析日期 起 :"));
    header.computed(QRectF(26, 21, 20, LineMm), fixedText(h.startDate));
    header.label(QRectF(48, 21, 10, LineMm), t("迄 :"));
    header.computed(QRectF(58, 21, 20, LineMm), fixedText(h.endDate));
    header.label(QRectF(0, 26, 34, LineMm), t("店總銷售品項 計:"));
    header.computed(QRectF(34, 26, 20, LineMm), fixedText(QString::number(h.storeItemCount))).align(Right);
    header.label(QRectF(55, 26, 8, LineMm), t("項"));
    header.label(QRectF(0, 31, width, LineMm), t("附註: 總分80分以上為暢銷商品,80分以下為非暢銷商品"));
    // Three columns share the caption for rank; each stands directly before the figure it ranks,
    // so a pair must be moved together.
    addColumns(*layout, header, 38, 10,
               {{t("條碼"), QStringLiteral("item_no"), 30},
                {t("名稱"), QStringLiteral("item_bname"), 40},
                {t("規格"), QStringLiteral("item_spec"), 15},
                {t("單位"), QStringLiteral("unit_1"), 10},
                {t("廠商編號"), QStringLiteral("fcty_no"), 22},
                {t("廠商名稱"), QStringLiteral("fcty_bname"), 30},
                {t("排行"), QStringLiteral("s_sale_qty"), 14, 0},
                {t("銷售量"), QStringLiteral("sale_qty"), 22, 1},
                {t("排行"), QStringLiteral("s_sale_amt"), 14, 0},
                {t("銷售額"), QStringLiteral("sale_amt"), 22},
                {t("排行"), QStringLiteral("s_total_expt"), 14, 0},
                {t("總分"), QStringLiteral("total_expt"), 20, 1}});
    return layout;
}

std::unique_ptr<ReportLayout> realTimeDetail(const SalesHeading &h)
{
    auto layout = std::make_unique<ReportLayout>(QStringLiteral("oe039a"), PageSetup::a4Portrait());
    layout->setPointSize(9);
    layout->setDocumentTitle(t("即 時 銷 售 量 一 覽 表"));
    const qreal width = layout->page().contentRectMm().width();
    ReportBand &header = layout->pageHeader(40);
    supplierHeading(header, width, t("< oe039 >"), t("即 時 銷 售 量 一 覽 表"), h);
    header.label(QRectF(0, 22, width, LineMm), t("(本銷售量僅供參考,實際仍以店家銷售為準)"));
    addColumns(*layout, header, 30, 8,
               {{t("條碼"), QStringLiteral("item_no2"), 30},
                {t("簡稱"), QStringLiteral("item_bname"), 36},
                {t("店碼"), QStringLiteral("bran_comp"), 16},
                {t("店名稱"), QStringLiteral("bran_bname"), 30},
                {t("日期"), QStringLiteral("datx"), 20},
                {t("最後時間"), QStringLiteral("last_hhmm"), 20},
                {t("銷售數量"), QStringLiteral("sale_qty"), 24, 0}});
    // Resets only per report, so it accumulates over every row and gives one grand total.
    layout->addSum(QStringLiteral("total"), QStringLiteral("sale_qty"), ReportAggregate::Reset::Report);
    ReportBand &summary = layout->summary(LineMm + 2);
    summary.line(QPointF(0, 0.5), QPointF(width, 0.5));
    summary.label(QRectF(110, 1, 40, LineMm), t("合    計:"));
    // The columns before the quantity add up to 152 and the quantity is 24 wide, so its digits end
    // at 175. This box, 150 plus 25, ends there as well.
    summary.computed(QRectF(150, 1, 25, LineMm), rf::aggregate(QStringLiteral("total"))).align(Right);
    return layout;
}

std::unique_ptr<ReportLayout> realTimeSummary(const SalesHeading &h)
{
    PageSetup page = PageSetup::a4Portrait(QMarginsF(9.9, 9.9, 9.9, 9.9));
    // Among the layouts here, only this one marks its page as using the printer's paper.
    page.setUsesPrinterPaper(true);
    auto layout = std::make_unique<ReportLayout>(QStringLiteral("oe039b"), page);
    layout->setPointSize(9);
    layout->setDocumentTitle(t("即 時 銷 售 量 一 覽 表"));
    const qreal width = layout->page().contentRectMm().width();
    ReportBand &header = layout->pageHeader(40);
    supplierHeading(header, width, t("< oe039b >"), t("即 時 銷 售 量 一 覽 表"), h);
    header.label(QRectF(0, 22, width, LineMm), t("(本銷售量僅供參考,實際仍以店家銷售為準)"));
    addColumns(*layout, header, 30, 8,
               {{t("條碼"), QStringLiteral("item_no"), 32},
                {t("簡稱"), QStringLiteral("item_bname"), 40},
                {t("店碼"), QStringLiteral("bran_comp"), 18},
                {t("店名稱"), QStringLiteral("bran_bname"), 34},
                {t("銷售數量"), QStringLiteral("sale_qty"), 26, 0}});
    layout->addSum(QStringLiteral("total"), QStringLiteral("sale_qty"), ReportAggregate::Reset::Report);
    ReportBand &summary = layout->summary(LineMm + 2);
    summary.line(QPointF(0, 0.5), QPointF(width, 0.5));
    summary.label(QRectF(90, 1, 34, LineMm), t("合    計:"));
    // The four columns before the quantity add up to 124, so the total starts where that column
    // does.
    summary.computed(QRectF(124, 1, 26, LineMm), rf::aggregate(QStringLiteral("total"))).align(Right);
    return layout;
}

// A plain list: every column is text, so there are no sums, group or summary band. The nine widths
// total 190 mm.
std::unique_ptr<ReportLayout> vendorItems(const SalesHeading &h)
{
    auto layout = std::make_unique<ReportLayout>(QStringLiteral("oe042a"), PageSetup::a4Portrait());
    layout->setPointSize(9);
    layout->setDocumentTitle(t("客戶廠商單品基本資料"));
    const qreal width = layout->page().contentRectMm().width();
    ReportBand &header = layout->pageHeader(36);
    supplierHeading(header, width, t("< oe042 >"), t("客戶廠商單品基本資料"), h);
    addColumns(*layout, header, 26, 8,
               {{t("店碼"), QStringLiteral("bran_comp"), 14},
                {t("店名稱"), QStringLiteral("bran_bname"), 24},
                {t("條碼"), QStringLiteral("item_no2"), 27},
                {t("簡稱"), QStringLiteral("item_bname"), 30},
                {t("規格"), QStringLiteral("item_spec"), 13},
                {t("單位"), QStringLiteral("unit_1"), 9},
                {t("分類編號"), QStringLiteral("class"), 17},
                {t("分類名稱"), QStringLiteral("compare_name"), 32},
                {t("廠商貨號"), QStringLiteral("fcty_item"), 24}});
    return layout;
}

} // namespace SalesLayouts

} // namespace ravo::salesinfo
