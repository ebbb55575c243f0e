/*
 * Builds the printed slip as a layout of bands that are filled from the work table's rows at print
 * time. build() sets up the paper and hands over to the A4/A5 sheet or to the mid-cut form; both
 * first create the shared groups and sums, then place the page header, the detail line and the
 * page footer by fixed millimetre positions. Groups break when a key changes from one row to the
 * next, so the rows must arrive with each slip and page together.
 */
#include "slips/SlipLayouts.h"

#include "foundation/report/ReportSource.h"

#include <cmath>

namespace ravo::slips {

namespace {

// Latin-1 only: fit for field names and codes, while Chinese text needs QStringLiteral.
QString s(const char *key)
{
    return QString::fromLatin1(key);
}

// Quantities as the stores key them: whole numbers without decimals, parts with up to three.
ReportText quantity(const QString &field)
{
    // The field name is captured by value because the closure runs at print time, long after this
    // call has returned.
    return [field](const ReportContext &c) {
        const QVariant v = c.value(field);
        // A missing quantity prints blank, which keeps it apart from a real 0.
        if (!v.isValid() || v.isNull())
            return QString();
        const double x = v.toDouble();
        // The tolerance absorbs binary rounding: 2.9999999999 counts as whole and llround() makes
        // it 3, where a plain cast would give 2.
        if (std::abs(x - std::round(x)) < 1e-9)
            return QString::number(qint64(std::llround(x)));
        QString t = QString::number(x, 'f', 3);
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        return t;
    };
}

// Rounds to a whole number between two fixed texts: page_no 2 with "第 " and " 頁" gives "第 2 頁".
ReportText wholeField(const QString &field, const QString &before, const QString &after)
{
    return [field, before, after](const ReportContext &c) {
        return before + QString::number(qint64(std::llround(c.number(field)))) + after;
    };
}

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for the layouts.
const QHash<QString, QString> &payWays()
{
    static const QHash<QString, QString> texts{
        {s("M"), QStringLiteral("月結")}, {s("C"), QStringLiteral("即付")}, {s("O"), QStringLiteral("其他")}};
    return texts;
}

// Only the mid-cut form prints this text. The sheet lists the same three codes again in
// buildSheet() as boxes to mark, so a new code has to be added in both places; the same goes for
// tradeWays().
const QHash<QString, QString> &invoiceTypes()
{
    static const QHash<QString, QString> texts{{s("1"), QStringLiteral("發票二聯")},
                                               {s("2"), QStringLiteral("發票三聯")},
                                               {s("3"), QStringLiteral("收據")}};
    return texts;
}

const QHash<QString, QString> &tradeWays()
{
    static const QHash<QString, QString> texts{
        {s("E"), QStringLiteral("可退")}, {s("P"), QStringLiteral("買斷")}, {s("S"), QStringLiteral("寄售")}};
    return texts;
}

// Exactly "Y" counts; an empty value or a small "y" prints no mark.
ReportCondition freeGift()
{
    return [](const ReportContext &c) { return c.text(s("sent_yn")) == QLatin1String("Y"); };
}

// Captions in `head` from `top` (`height` high, boxed when asked), and the cells of `line`, column by
// column from the left edge.
void placeColumns(const QList<SlipColumn> &columns, ReportBand &head, qreal top, qreal height,
                  ReportBand &line, qreal lineH, bool gapBeforeText)
{
    // Each column starts where the one before ends: widths 20 and 30 put the third at 50. The
    // profile's widths together must fit the sheet, as nothing here shrinks or wraps them.
    qreal x = 0;
    for (const SlipColumn &c : columns) {
        // A column without a caption still takes up its width.
        if (!c.caption.isEmpty())
            head.label(QRectF(x, top, c.width, height), c.caption).align(Qt::AlignCenter);
        // The inset moves only the left edge: a 20 mm column at 30 has its text from 30.5 to 50.
        // Quantities leave the same gap on the right instead, off the next column.
        const qreal inset = gapBeforeText ? 0.5 : 0.0;
        switch (c.shows) {
        case SlipColumn::Shows::Field:
            line.field(QRectF(x + inset, 0, c.width - inset, lineH), c.field);
            break;
        case SlipColumn::Shows::Quantity:
            line.computed(QRectF(x, 0, c.width - 0.5, lineH), quantity(c.field))
                .align(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case SlipColumn::Shows::GiftMark:
            line.label(QRectF(x, 0, c.width, lineH), QStringLiteral("贈")).align(Qt::AlignCenter).printIf(freeGift());
            break;
        case SlipColumn::Shows::Nothing:
            // Prices stay off the supplier's copy: the store's receipt decides them.
            break;
        }
        // Also reached for a column that shows nothing, so its blank space stays and the later
        // cells remain under their captions.
        x += c.width;
    }
}

// The groups every layout shares: the slip (for its running sum) and the slip's page (one sheet each).
ReportGroup &slipPageGroups(ReportLayout &layout)
{
    // The slip group goes in first as the outer one. The page key repeats the slip's fields
    // because page_no alone would not change between a one-page slip and page 1 of the next, and
    // both would land on one sheet.
    layout.addGroupOnFields(s("slip"), {s("bran_comp"), s("slip_no")});
    ReportGroup &page = layout.addGroupOnFields(s("page"), {s("bran_comp"), s("slip_no"), s("page_no")});
    page.newPageOnChange();
    // Both sums add the same amount and differ only in when they restart. With pages of 300 and
    // 200, the second page's footer shows 200 for the page and 500 for the slip so far.
    layout.addSum(s("page_sum"), s("sub_amt"), ReportAggregate::Reset::Group, s("page"));
    layout.addSum(s("slip_sum"), s("sub_amt"), ReportAggregate::Reset::Group, s("slip"));
    return page;
}

const Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
const Qt::Alignment Centre = Qt::AlignCenter;

} // namespace

// Compares the current row with the next one only, so the answer holds for a page when asked in
// its footer, where the current row is the page's last. In the middle of a page it is false merely
// because another line follows.
bool SlipLayouts::lastPageOfSlip(const ReportContext &ctx)
{
    const ReportSource &src = ctx.source();
    const int row = ctx.row();
    // The last row has nothing after it, and an invalid row, as with no data, is treated the same
    // way.
    if (row < 0 || row + 1 >= src.rowCount())
        return true;
    // Both keys count: two stores may use the same slip number.
    for (const char *key : {"bran_comp", "slip_no"}) {
        const int f = src.fieldIndex(s(key));
        if (src.value(row, f) != src.value(row + 1, f))
            return true;
    }
    return false;
}

std::unique_ptr<ReportLayout> SlipLayouts::build(const SlipPrintProfile &profile, Paper paper,
                                                 const QString &slipCode, bool reprint)
{
    // Sizes are in millimetres. The margins fix the widths used below: 210 less 20 leaves 190 on
    // A4, and 249.9 less 10 leaves 239.9 on the mid-cut form.
    PageSetup page = paper == Paper::A4   ? PageSetup::a4Portrait(QMarginsF(10, 10, 10, 10))
                     : paper == Paper::A5 ? PageSetup::a5Landscape(QMarginsF(8, 7, 8, 7))
                                          : PageSetup::custom(249.9, 139.7, QMarginsF(5, 5, 5, 5));
    if (paper == Paper::MidCut)
        page.setUsesPrinterPaper(true);
    auto layout = std::make_unique<ReportLayout>(profile.layoutName(paper), page);
    layout->setDocumentTitle(profile.documentTitle(slipCode));
    if (paper == Paper::MidCut)
        buildMidCut(*layout, profile, slipCode);
    else
        buildSheet(*layout, profile, paper, slipCode, reprint);
    return layout;
}

void SlipLayouts::buildSheet(ReportLayout &layout, const SlipPrintProfile &profile, Paper paper,
                             const QString &slipCode, bool reprint)
{
    const bool a4 = paper == Paper::A4;
    // A4 and A5 carry the same fields; A5 lies on its side and has a third of the height for lines.
    const qreal titleH = a4 ? 10 : 8;
    const qreal rowH = a4 ? 5.5 : 4.5;
    const qreal headingH = a4 ? 10 : 8;
    const qreal lineH = a4 ? 8 : 6;
    // A5 on its side would have 194 between its margins; both papers share 190 so that one set of
    // x positions serves them.
    const qreal width = 190;
    layout.setPointSize(a4 ? 9 : 8);

    ReportGroup &page = slipPageGroups(layout);
    const qreal top = titleH + 1;
    // Four rows of slip data stand between title and captions. On A4 this gives 11 + 22 + 1 = 34
    // and a header of 44; on A5 9 + 18 + 1 = 28 and a header of 36.
    const qreal headingY = top + 4 * rowH + 1;
    ReportBand &head = page.header(headingY + headingH);
    head.label(QRectF(40, 0, 110, titleH), profile.documentTitle(slipCode))
        .pointSize(a4 ? 16 : 14)
        .bold()
        .align(Centre);
    if (reprint)
        head.label(QRectF(160, 0, 30, titleH), ReprintMark).pointSize(a4 ? 14 : 12).bold().align(Centre);

    // Puts a caption and its value side by side on a numbered row: row 2 on A4 lies at 11 + 2 *
    // 5.5 = 22. The value starts where the caption ends, so widening a caption moves it to the
    // right.
    auto pair = [&head, rowH, top](int row, qreal x, qreal labelW, const QString &caption, qreal valueW,
                                   const QString &field) {
        const qreal y = top + row * rowH;
        head.label(QRectF(x, y, labelW, rowH), caption);
        head.field(QRectF(x + labelW, y, valueW, rowH), field);
    };
    pair(0, 0, 17, QStringLiteral("單據號碼"), 36, s("slip_no"));
    pair(0, 56, 17, QStringLiteral("單據日期"), 22, s("slip_date"));
    pair(0, 100, 13, QStringLiteral("公司碼"), 20, s("gbran_comp"));
    pair(0, 138, 9, QStringLiteral("帳期"), 20, s("app_yymm"));
    // From here on the left half describes the store and the right half, from 96, the supplier.
    pair(1, 0, 17, QStringLiteral("客戶店別"), 15, s("bran_comp"));
    pair(1, 33, 9, QStringLiteral("名稱"), 52, s("bran_bname"));
    pair(1, 96, 17, QStringLiteral("廠商編號"), 19, s("fcty_no"));
    pair(1, 133, 9, QStringLiteral("名稱"), 48, s("fcty_name"));
    pair(2, 0, 9, QStringLiteral("地址"), 85, s("bran_addr"));
    pair(2, 96, 9, QStringLiteral("地址"), 85, s("comp_addr"));
    pair(3, 0, 9, QStringLiteral("電話"), 30, s("bran_tel"));
    pair(3, 42, 8, QStringLiteral("FAX"), 30, s("bran_fax"));
    pair(3, 96, 9, QStringLiteral("電話"), 30, s("comp_tel"));
    pair(3, 138, 8, QStringLiteral("FAX"), 30, s("fax_no"));

    head.box(QRectF(0, headingY, width, headingH));
    ReportBand &line = layout.detail(lineH);
    placeColumns(profile.sheetColumns, head, headingY, headingH, line, lineH, true);
    line.line(QPointF(0, lineH), QPointF(width, lineH)).dashed().penMm(0.1);

    // Header and footer limit the lines of a page: A4 has 277 - 44 - 36 = 197 mm, room for 24
    // lines of 8, and A5 has 134 - 36 - 36 = 62 mm, room for 10 lines of 6. The page_no in the
    // rows decides the breaks, so its numbering has to respect these limits.
    ReportBand &foot = page.footer(36).alignToBottom();
    foot.line(QPointF(0, 0), QPointF(width, 0));
    foot.label(QRectF(0, 2, 16, 6), QStringLiteral("付款方式")).framed().align(Centre);
    foot.computed(QRectF(0, 8, 16, 6), rf::code(s("pay_way"), payWays())).framed().align(Centre);
    foot.label(QRectF(17, 2, 10, 12), QStringLiteral("訂貨\n方式")).framed().align(Centre);
    // The box for the order method stays empty; no field feeds it.
    foot.box(QRectF(27, 2, 14, 12));
    foot.label(QRectF(43, 2, 10, 12), QStringLiteral("使用\n票據")).framed().align(Centre);
    const QList<std::pair<QString, QString>> invoices{{QStringLiteral("發票二聯"), s("1")},
                                                      {QStringLiteral("發票三聯"), s("2")},
                                                      {QStringLiteral("收據"), s("3")}};
    // Three boxes of 15 run from 53 to 98, just short of the next block at 100. Every choice is
    // printed, and the cell below it is tested against its own code.
    qreal x = 53;
    for (const auto &[caption, code] : invoices) {
        foot.label(QRectF(x, 2, 15, 6), caption).framed().align(Centre);
        foot.computed(QRectF(x, 8, 15, 6), rf::mark(s("invi_type"), code)).framed().align(Centre);
        x += 15;
    }
    foot.label(QRectF(100, 2, 10, 12), QStringLiteral("交易\n方式")).framed().align(Centre);
    const QList<std::pair<QString, QString>> trades{
        {QStringLiteral("可退"), s("E")}, {QStringLiteral("買斷"), s("P")}, {QStringLiteral("寄售"), s("S")}};
    // Three boxes of 11 end at 143, before the totals at 146; a fourth would run into them.
    x = 110;
    for (const auto &[caption, code] : trades) {
        foot.label(QRectF(x, 2, 11, 6), caption).framed().align(Centre);
        foot.computed(QRectF(x, 8, 11, 6), rf::mark(s("trans_way"), code)).framed().align(Centre);
        x += 11;
    }
    foot.label(QRectF(146, 2, 17, 6), QStringLiteral("本頁合計"));
    foot.computed(QRectF(163, 2, 27, 6), rf::aggregate(s("page_sum"))).align(Right);
    foot.label(QRectF(146, 8, 17, 6), QStringLiteral("累計"));
    foot.computed(QRectF(163, 8, 27, 6), rf::aggregate(s("slip_sum"))).align(Right);
    foot.label(QRectF(0, 16, 16, 6), QStringLiteral("列印人員"));
    foot.field(QRectF(16, 16, 30, 6), s("guser_name"));
    foot.label(QRectF(50, 16, 16, 6), QStringLiteral("輸入人員"));
    foot.field(QRectF(66, 16, 30, 6), s("buyer"));
    foot.computed(QRectF(146, 16, 20, 6),
                  wholeField(s("page_no"), QStringLiteral("第 "), QStringLiteral(" 頁")));
    foot.computed(QRectF(168, 16, 22, 6),
                  wholeField(s("total_page"), QStringLiteral("計 "), QStringLiteral(" 頁")));
    foot.label(QRectF(0, 23, 12, 6), QStringLiteral("備註："));
    foot.field(QRectF(12, 23, 178, 6), s("remark"));
    foot.label(QRectF(0, 29, 12, 6), QStringLiteral("備註："));
    foot.field(QRectF(12, 29, 178, 6), s("remark2"));
}

void SlipLayouts::buildMidCut(ReportLayout &layout, const SlipPrintProfile &profile, const QString &slipCode)
{
    const qreal width = 239.9;
    const qreal lineH = 7;
    layout.setPointSize(9);
    ReportGroup &page = slipPageGroups(layout);

    // Four rows of 5 from 9 end at 29, where the caption row of 6 begins, which makes up the 35.
    ReportBand &head = page.header(35);
    head.label(QRectF(0, 0, 14, 8), QStringLiteral("單據別:"));
    head.label(QRectF(14, 0, 30, 8), profile.midCutName(slipCode));
    head.label(QRectF(70, 0, 100, 8), profile.documentTitle(slipCode))
        .pointSize(14)
        .bold()
        .align(Centre);
    head.computed(QRectF(186, 0, 26, 8),
                  wholeField(s("page_no"), QStringLiteral("第 "), QStringLiteral(" 頁")))
        .align(Right);
    head.computed(QRectF(214, 0, 25.9, 8),
                  wholeField(s("total_page"), QStringLiteral("計 "), QStringLiteral(" 頁")))
        .align(Right);
    auto pair = [&head](qreal x, qreal y, qreal labelW, const QString &caption, qreal valueW,
                        const QString &field) {
        head.label(QRectF(x, y, labelW, 5), caption);
        head.field(QRectF(x + labelW, y, valueW, 5), field);
    };
    pair(0, 9, 14, QStringLiteral("單  號:"), 40, s("slip_no"));
    pair(60, 9, 10, QStringLiteral("日期:"), 25, s("slip_date"));
    pair(120, 9, 16, QStringLiteral("公 司 碼:"), 20, s("gbran_comp"));
    pair(0, 14, 16, QStringLiteral("客戶編號:"), 14, s("bran_comp"));
    // Placed without a caption right after the store code, whose cell ends at 30; the supplier's
    // name below likewise follows a code that ends at 154.
    head.field(QRectF(31, 14, 88, 5), s("bran_bname"));
    pair(120, 14, 16, QStringLiteral("廠商編號:"), 18, s("fcty_no"));
    head.field(QRectF(155, 14, 84.9, 5), s("fcty_name"));
    pair(0, 19, 16, QStringLiteral("地    址:"), 103, s("bran_addr"));
    pair(120, 19, 16, QStringLiteral("地    址:"), 103.9, s("comp_addr"));
    pair(0, 24, 16, QStringLiteral("電    話:"), 30, s("bran_tel"));
    pair(50, 24, 9, QStringLiteral("FAX:"), 30, s("bran_fax"));
    pair(120, 24, 16, QStringLiteral("電    話:"), 30, s("comp_tel"));
    pair(170, 24, 9, QStringLiteral("FAX:"), 30, s("fax_no"));

    head.line(QPointF(0, 29), QPointF(width, 29));
    ReportBand &line = layout.detail(lineH);
    // The captions fill the space between the two rules at 29 and 35. Text starts right at the
    // column edge here, unlike on the sheet.
    placeColumns(profile.midCutColumns, head, 29, 6, line, lineH, false);
    head.line(QPointF(0, 35), QPointF(width, 35));

    // A form 139.7 high less margins, header and footer leaves 61.7 mm, room for 8 lines of 7.
    ReportBand &foot = page.footer(33).alignToBottom();
    foot.line(QPointF(0, 0), QPointF(width, 0));
    foot.label(QRectF(0, 1, 10, 5), QStringLiteral("合計:"));
    // Only the page total follows the profile's wish to leave a zero blank; the running total
    // takes no such flag.
    foot.computed(QRectF(10, 1, 25, 5), rf::aggregate(s("page_sum"), 0, profile.blankZeroMidCutSum)).align(Right);
    foot.label(QRectF(40, 1, 10, 5), QStringLiteral("累計:"));
    foot.computed(QRectF(50, 1, 25, 5), rf::aggregate(s("slip_sum"))).align(Right);
    foot.label(QRectF(80, 1, 18, 5), QStringLiteral("付款方式:"));
    foot.computed(QRectF(98, 1, 14, 5), rf::code(s("pay_way"), payWays()));
    foot.label(QRectF(115, 1, 14, 5), QStringLiteral("發票別:"));
    foot.computed(QRectF(129, 1, 18, 5), rf::code(s("invi_type"), invoiceTypes()));
    foot.label(QRectF(150, 1, 18, 5), QStringLiteral("交易方式:"));
    foot.computed(QRectF(168, 1, 14, 5), rf::code(s("trans_way"), tradeWays()));
    foot.label(QRectF(0, 6, 10, 5), QStringLiteral("列印:"));
    foot.field(QRectF(10, 6, 25, 5), s("guser_name"));
    foot.label(QRectF(40, 6, 18, 5), QStringLiteral("輸入人員:"));
    foot.field(QRectF(58, 6, 25, 5), s("buyer"));
    foot.label(QRectF(90, 6, 18, 5), QStringLiteral("訂貨方式:"));
    foot.label(QRectF(0, 11, 10, 5), QStringLiteral("簽註:"));
    foot.field(QRectF(10, 11, 229.9, 5), s("remark"));
    foot.field(QRectF(10, 16, 229.9, 5), s("remark2"));
    // The closure runs once per footer, so each page gets one of the two end lines according to
    // the row it ends on.
    foot.computed(QRectF(0, 21, width, 5),
                  [](const ReportContext &c) { return lastPageOfSlip(c) ? FinalEndLine : ContinuedEndLine; })
        .align(Centre);
    // Uses the same test as the end line, so the warning not to tear appears just on the pages
    // that say they continue.
    foot.label(QRectF(0, 27, width, 5), TearLine).align(Centre).printIf([](const ReportContext &c) {
        return !lastPageOfSlip(c);
    });
}

} // namespace ravo::slips
