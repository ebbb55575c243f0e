/*
 * Lays out three A4 documents in millimetres as bands of labels, boxes, fields and computed texts.
 * build() sets the page, groups the rows by page_no, registers the sums and hands the layout to
 * the function of the chosen document, which composes it from shared blocks for party data, column
 * heads, lines, sums and notes. The text functions keep only field names and fetch their values
 * from the ReportContext when the report runs. Positions are mostly fixed numbers, so a block that
 * grows needs a new band height and new places for what stands below it.
 */
#include "claims/ClaimPrintLayouts.h"

#include "claims/Code39.h"
#include "foundation/report/ReportLayout.h"

#include <QStringList>

#include <cmath>

namespace ravo::claims {

namespace {

using Document = ClaimPrintLayouts::Document;

// For ASCII keys only: fromLatin1 turns each byte into one character, so a Chinese caption in
// UTF-8 would come out garbled and has to go through QStringLiteral or fromUtf8.
QString s(const char *key)
{
    return QString::fromLatin1(key);
}

const Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;
const Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
const Qt::Alignment Centre = Qt::AlignCenter;
// Printable width in millimetres: 210 for A4 less the side margins of 10 each that build() sets.
// The columns, the voucher table and the signature row are measured to fill it exactly.
constexpr qreal Width = 190;

// Amounts as plain numbers: no grouping, decimals only where the amount has them, never "-0".
QString plain(double value)
{
    // Rounding comes first, so the tests below see the value that will be printed: 12.499 becomes
    // 12.5 and prints as "12.5", 1234.001 becomes 1234 and prints as "1234".
    const double cents = std::round(value * 100.0) / 100.0;
    if (std::abs(cents) < 0.005)
        return s("0");
    if (std::abs(cents - std::round(cents)) < 1e-9)
        return QString::number(qint64(std::llround(cents)));
    QString t = QString::number(cents, 'f', 2);
    // Stops before the decimal point, since whole amounts have returned above and at least one of
    // the two decimals is not zero: "12.50" loses one zero, "12.05" none.
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    return t;
}

ReportText amount(const QString &field)
{
    return [field](const ReportContext &c) { return plain(c.number(field)); };
}

// Works only for names that build() has registered with addSum(), where each sum bears the name of
// its field.
ReportText sum(const QString &name)
{
    return [name](const ReportContext &c) { return plain(c.aggregate(name)); };
}

// Rounds to the nearest integer and sets text around it: a page_no of 2 between "第 " and " 頁"
// prints as "第 2 頁".
ReportText whole(const QString &field, const QString &before, const QString &after)
{
    return [field, before, after](const ReportContext &c) {
        return before + QString::number(qint64(std::llround(c.number(field)))) + after;
    };
}

// One column of the lines, with x and width in millimetres from the left edge of the print area.
// `number` sends the field through amount() and aligns it right; the others print as text,
// slip_seq excepted.
struct Column
{
    QString caption;
    qreal x;
    qreal width;
    QString field; // empty: the column stays empty
    bool number;
};

// The columns of the lines, in order; 實付小計 carries the approved amount on the store payment slip only.
QList<Column> columns(Document document)
{
    // The document decides only which field stands in 實付小計, never a caption or a position. sums()
    // picks its columns by index, 4 to 9, so a column inserted before 實付小計 shifts them and those
    // indexes have to follow.
    const bool paid = document == Document::StorePayment;
    return {
        {QStringLiteral("項次"), 0, 10, s("slip_seq"), false},
        {QStringLiteral("單別"), 10, 10, s("in_out_code"), false},
        {QStringLiteral("訂  單  號  碼"), 20, 30, s("in_out_no"), false},
        {QStringLiteral("收貨日期"), 50, 18, s("rec_date"), false},
        {QStringLiteral("進貨金額"), 68, 20, s("in_amt"), true},
        {QStringLiteral("退貨金額"), 88, 20, s("out_amt"), true},
        {QStringLiteral("減款計"), 108, 18, s("dist_amt"), true},
        {QStringLiteral("加款計"), 126, 18, s("add_amt"), true},
        {QStringLiteral("請 款 小 計"), 144, 18, s("ap_sum"), true},
        {QStringLiteral("實付小計"), 162, 16, paid ? s("pay_amt") : QString(), true},
        {QStringLiteral("差額"), 178, 12, QString(), true},
    };
}

// Takes captions and positions from columns(), as lineBand() does, so heads and values stay in
// line. Without `when` the heads print wherever their band does; with it each label carries the
// condition itself, because the rest of the band still has to print.
void columnHeads(ReportBand &band, qreal y, qreal h, Document document, ReportCondition when = {})
{
    for (const Column &c : columns(document)) {
        ReportElement &e = band.label(QRectF(c.x, y, c.width, h), c.caption).framed().align(Centre);
        if (when)
            e.printIf(when);
    }
}

// The five sums under their captions with "合    計" before them (and 實付小計 on the store payment slip).
void sums(ReportBand &band, qreal y, Document document)
{
    // Two rows of 5.5 mm, captions at y and amounts below, 11 mm in total. 合計 stands in the lower
    // row from 20 to 68, where the first amount column begins.
    const qreal h = 5.5;
    band.label(QRectF(20, y + h, 48, h), QStringLiteral("合    計")).framed().align(Centre);
    const QList<std::pair<QString, int>> shown{{s("in_amt"), 4},  {s("out_amt"), 5}, {s("dist_amt"), 6},
                                               {s("add_amt"), 7}, {s("ap_sum"), 8},  {s("pay_amt"), 9}};
    const QList<Column> cols = columns(document);
    for (const auto &[field, index] : shown) {
        if (field == QLatin1String("pay_amt") && document != Document::StorePayment)
            continue;
        const Column &c = cols[index];
        QString caption = c.caption;
        if (field == QLatin1String("ap_sum"))
            caption = QStringLiteral("請款小計");
        band.label(QRectF(c.x, y, c.width, h), caption).framed().align(Centre);
        band.computed(QRectF(c.x, y + h, c.width, h), sum(field)).framed().align(Right);
    }
}

// Fills the detail band, which prints once per row. Columns without a field are skipped, so their
// caption stands over an empty space. Text starts 1 mm inside its column and figures end 1 mm
// before the right edge, which keeps neighbours apart.
void lineBand(ReportLayout &layout, qreal h, Document document)
{
    ReportBand &line = layout.detail(h);
    for (const Column &c : columns(document)) {
        if (c.field.isEmpty())
            continue;
        // slip_seq has `number` false yet goes through whole(), so it prints as an integer on the
        // right. The test for x == 10 centres 單別 alone.
        if (c.number)
            line.computed(QRectF(c.x, 0, c.width - 1, h), amount(c.field)).align(Right);
        else if (c.field == QLatin1String("slip_seq"))
            line.computed(QRectF(c.x, 0, c.width - 1, h), whole(c.field, QString(), QString())).align(Right);
        else
            line.field(QRectF(c.x + 1, 0, c.width - 1, h), c.field).align(c.x == 10 ? Centre : Left);
    }
    line.line(QPointF(0, h), QPointF(Width, h)).dashed().penMm(0.1);
}

// The store, vendor, payment, stamp and invoice fields every document carries; `mark` stands before
// the fields the supplier fills in by hand.
void partyBlock(ReportBand &band, qreal y, const QString &mark, const QString &amountNote,
                const QString &addressCaption)
{
    // Five rows of 5.8 mm, 29 mm in height. Both page headers count on it: on the claim slip the
    // block runs from 14.5 to 43.5, exactly where the column heads start, and on the copies from
    // 14 to 43, ahead of heads at 45.3.
    const qreal h = 5.8;
    // Caption of a field to be filled in by hand: bold, framed and led by `mark`, which the header
    // line about the bold parts explains. `row` counts from the top of the block.
    auto hand = [&](qreal x, qreal row, qreal w, const QString &caption) {
        band.label(QRectF(x, y + row * h, w, h), mark + QLatin1Char(' ') + caption).bold().framed();
    };
    auto blank = [&](qreal x, qreal row, qreal w) { band.box(QRectF(x, y + row * h, w, h)); };

    band.field(QRectF(0, y, 14, h), s("bran_comp"));
    band.field(QRectF(15, y, 33, h), s("bran_bname"));
    band.label(QRectF(50, y, 16, h), QStringLiteral("請款日期"));
    band.field(QRectF(66, y, 17, h), s("slip_date"));
    hand(84, 0, 16, QStringLiteral("提領"));
    hand(100, 0, 27, QStringLiteral("郵寄   (匯)"));
    hand(127, 0, 17, QStringLiteral("帳 號"));
    blank(144, 0, 46);
    hand(84, 1, 16, QStringLiteral("銀行"));
    blank(100, 1, 27);

    band.label(QRectF(0, y + h, 16, h), QStringLiteral("廠商編號"));
    band.field(QRectF(16, y + h, 32, h), s("fcty_no"));
    band.label(QRectF(50, y + h, 16, h), QStringLiteral("領款日期"));
    blank(66, 1, 17);
    hand(127, 1, 22, QStringLiteral("支票抬頭"));
    blank(149, 1, 25);
    hand(174, 1, 10, QStringLiteral("號"));
    blank(184, 1, 6);

    band.label(QRectF(0, y + 2 * h, 16, h), QStringLiteral("廠商名稱"));
    band.field(QRectF(16, y + 2 * h, 32, h), s("fcty_bname"));
    band.label(QRectF(50, y + 2 * h, 10, h), QStringLiteral("電話"));
    blank(60, 2, 23);
    band.label(QRectF(84, y + 2 * h, 10, h), addressCaption);
    // Ends at 158 mm because the stamp box begins at 160 from this row down.
    band.field(QRectF(94, y + 2 * h, 64, h), s("addr"));
    // The stamp field spans the three lower rows at the right.
    band.box(QRectF(160, y + 2 * h, 30, 3 * h));
    band.label(QRectF(160, y + 2 * h, 30, h), QStringLiteral("蓋    章")).align(Centre);

    band.label(QRectF(0, y + 3 * h, 16, h), QStringLiteral("請款金額"));
    // ap_total repeats on each row of the print table, so the amount can be read on whichever page
    // the block stands, without an aggregate.
    band.computed(QRectF(16, y + 3 * h, 24, h), amount(s("ap_total"))).align(Right).bold();
    band.label(QRectF(41, y + 3 * h, 6, h), QStringLiteral("元"));
    band.label(QRectF(48, y + 3 * h, 80, h), amountNote).pointSize(8);
    band.label(QRectF(128, y + 3 * h, 31, h), QStringLiteral("請蓋請款者公司章")).pointSize(8);

    band.label(QRectF(0, y + 4 * h, 16, h), QStringLiteral("發  票"));
    band.label(QRectF(16, y + 4 * h, 6, h), QStringLiteral("已")).framed().align(Centre);
    band.label(QRectF(22, y + 4 * h, 4, h), QStringLiteral("/")).align(Centre);
    band.label(QRectF(26, y + 4 * h, 6, h), QStringLiteral("未")).framed().align(Centre);
    band.label(QRectF(34, y + 4 * h, 30, h), QStringLiteral("付  ,  金  額"));
    band.line(QPointF(64, y + 5 * h), QPointF(96, y + 5 * h));
    band.label(QRectF(97, y + 4 * h, 60, h), QStringLiteral("元  ,  郵  資  已  付"));
}

// The notes (1) to (4) with the head office's mailing address.
void notes(ReportBand &band, qreal y, const QString &address, qreal lineH = 4)
{
    // Note (1) spans the first two entries and ends with the address, so four notes take five
    // lines: 20 mm at the default line height, 19 mm at 3.8.
    const QStringList lines{
        QStringLiteral(
            "注意事項 ：(1) 請將第一聯請款聯蓋請款者公司章後,附上表列各單號本店進貨單請款聯正本及進貨發票, "
            "親送或郵寄本公司總店"),
        QStringLiteral("會計部收，郵件送達本店後,始完成請款手續。     總店郵寄地址 : ") + address,
        QStringLiteral("(2) 每月付款到期日前, 可經網路系統查詢本店收件、付款核帳進度及核付金額,如有疑義, "
                       "請電恰會計部門會帳。"),
        QStringLiteral(
            "(3) 除親自領款者外,請隨函附回郵信封一個貼足掛號郵資, 並詳填正確收件資料,以利掛號郵寄付款。"),
        QStringLiteral("(4) 列印請款單前,請詳閱本店請款須知及注意事項,本請款單印出後, "
                       "即視同貴公司已明瞭請款規定事項,特此聲明。"),
    };
    // The first line starts at the edge with its heading 注意事項; the others are indented by 20 mm
    // and give up the same 20 in width, so they end at 190 as well.
    for (int i = 0; i < lines.size(); ++i)
        band.label(QRectF(i == 0 ? 0 : 20, y + i * lineH, i == 0 ? Width : Width - 20, lineH), lines[i])
            .pointSize(7);
}

// Rows of the voucher table as item, D or C for the 借貸 column, account code and account name. The
// names hold Chinese and are read with fromUtf8, the other three are ASCII. The list is built
// once, on the first call, and voucherBlock() decides about further cells by the item.
const QList<std::tuple<const char *, const char *, const char *, const char *>> &voucherRows()
{
    static const QList<std::tuple<const char *, const char *, const char *, const char *>> rows{
        {"D1", "D", "2143", "應付帳款"},   {"D2", "D", "5206", "進貨差額補助"},
        {"D3", "C", "1101", "庫存現金"},   {"D4", "C", "2141", "應付票據"},
        {"D5", "C", "1256", "預付貸款"},   {"D6", "C", "2150", "委託代付貸款"},
        {"D7", "C", "5204", "進貨折讓"},   {"D8", "D", "5207", "補價單補價"},
        {"D9", "C", "5205", "扣款單扣款"},
    };
    return rows;
}

// The store's payment voucher on the first page of the claim slip.
void voucherBlock(ReportBand &band, const QString &address)
{
    band.label(QRectF(0, 0, 30, 7), QStringLiteral("供應商免填")).pointSize(8);
    band.label(QRectF(45, 0, 100, 7), QStringLiteral("付 款 申 請 單 - 代 傳 票"))
        .bold()
        .pointSize(13)
        .align(Centre);
    band.label(QRectF(160, 0, 30, 7), QStringLiteral("(單元 : 元)")).pointSize(8).align(Right);

    const qreal h = 6;
    // y walks down the block: three form rows from 7 to 25, the table from 26, its totals at 82,
    // the signatures at 88, the dashed line at 99.5 and the notes just below it.
    qreal y = 7;
    band.box(QRectF(0, y, Width, 3 * h));
    band.label(QRectF(0, y, 16, h), QStringLiteral("傳票號碼")).framed();
    band.box(QRectF(16, y, 30, h));
    band.label(QRectF(46, y, 16, h), QStringLiteral("核帳號碼")).framed();
    band.box(QRectF(62, y, 30, h));
    band.label(QRectF(92, y, 16, h), QStringLiteral("付款方式")).framed();
    qreal x = 108;
    for (const char *way : {"即付", "月結", "寄賣", "其他", "現金", "期票"}) {
        band.label(QRectF(x, y, 11, h), QString::fromUtf8(way)).align(Centre);
        x += 11;
    }
    band.label(QRectF(x, y, 190 - x, h), QStringLiteral("      天")).align(Right);

    y += h;
    band.label(QRectF(0, y, 16, h), QStringLiteral("帳外差額"));
    band.label(QRectF(16, y, 10, h), QStringLiteral("補價"));
    band.label(QRectF(40, y, 4, h), QStringLiteral("+")).align(Centre);
    band.label(QRectF(44, y, 10, h), QStringLiteral("稅額"));
    band.label(QRectF(66, y, 4, h), QStringLiteral("=")).align(Centre);
    band.label(QRectF(86, y, 6, h), QStringLiteral("元"));
    band.label(QRectF(100, y, 10, h), QStringLiteral("折讓"));
    band.label(QRectF(122, y, 30, h), QStringLiteral("+扣款 (      %)"));
    band.label(QRectF(160, y, 4, h), QStringLiteral("=")).align(Centre);
    band.label(QRectF(182, y, 6, h), QStringLiteral("元"));

    y += h;
    band.label(QRectF(0, y, 14, h), QStringLiteral("付款前"));
    band.label(QRectF(14, y, 18, h), QStringLiteral("預付餘額"));
    band.label(QRectF(52, y, 18, h), QStringLiteral("應付餘額"));
    band.label(QRectF(95, y, 14, h), QStringLiteral("付款後"));
    band.label(QRectF(109, y, 18, h), QStringLiteral("預付餘額"));
    band.label(QRectF(147, y, 18, h), QStringLiteral("應付餘額"));

    // The voucher table: captions, then nine rows of the store's accounts.
    y += h + 1;
    // The eleven widths add up to 190, the full print width, so a wider column has to be paid for
    // by another one.
    const QList<std::pair<QString, qreal>> heads{
        {QStringLiteral("項 目"), 12},        {QStringLiteral("借 貸"), 10},
        {QStringLiteral("科 目 代 號"), 17},  {QStringLiteral("科目名稱"), 28},
        {QStringLiteral("摘        要"), 25}, {QStringLiteral("部 門 代 號"), 17},
        {QStringLiteral("對 象 代 號"), 17},  {QStringLiteral("日      期"), 16},
        {QStringLiteral("銀 行 代 號"), 16},  {QStringLiteral("銀  行 代  號"), 16},
        {QStringLiteral("金   額 (元)"), 16},
    };
    // Left edges of the columns, gathered while the captions are drawn; cell() and the frames
    // below read them by the same index as `heads`.
    QList<qreal> left;
    x = 0;
    for (const auto &[caption, w] : heads) {
        band.label(QRectF(x, y, w, h), caption).framed().align(Centre).pointSize(8);
        left << x;
        x += w;
    }
    const qreal rowH = 5.5;
    y += h;
    auto cell = [&](int column, qreal top, const QString &text) {
        band.label(QRectF(left[column], top, heads[column].second, rowH), text).align(Centre).pointSize(8);
    };
    for (const auto &[item, side, code, name] : voucherRows()) {
        const QString id = QString::fromLatin1(item);
        for (int c = 0; c < heads.size(); ++c)
            band.box(QRectF(left[c], y, heads[c].second, rowH));
        cell(0, y, id);
        cell(1, y, QString::fromLatin1(side));
        cell(2, y, QString::fromLatin1(code));
        cell(3, y, QString::fromUtf8(name));
        cell(4, y, QStringLiteral("*  月帳"));
        // D1, D2, D4, D5 and D8 get a star under both 部門代號 and 對象代號, D6 under 對象代號 alone, D3, D7
        // and D9 under neither. D4 also gets one under the date and the two bank columns.
        const bool department = QStringList{s("D1"), s("D2"), s("D4"), s("D5"), s("D8")}.contains(id);
        const bool counterpart = department || id == QLatin1String("D6");
        if (department)
            cell(5, y, s("*"));
        if (counterpart)
            cell(6, y, s("*"));
        if (id == QLatin1String("D4")) {
            cell(7, y, s("*"));
            cell(8, y, s("*"));
            cell(9, y, s("*"));
        }
        y += rowH;
    }

    y += 0.5;
    x = 0;
    for (const char *caption : {"借方合計", "貸方合計", "借貸平衡", "付款日期", "結案碼"}) {
        band.label(QRectF(x, y, 16, h), QString::fromUtf8(caption)).framed().pointSize(8);
        band.box(QRectF(x + 16, y, 22, h));
        x += 38;
    }
    y += h;
    // Eight signatures of 23.75 mm each. Caption and box are 10.5 mm high together, so the step of
    // 11.5 leaves 1 mm before the dashed line.
    const qreal signW = Width / 8;
    x = 0;
    for (const char *caption : {"領 款", "填 表", "登 錄", "審 核", "付 款", "確 認", "核 帳", "經 理"}) {
        band.label(QRectF(x, y, signW, 4.5), QString::fromUtf8(caption)).framed().align(Centre).pointSize(8);
        band.box(QRectF(x, y + 4.5, signW, 6));
        x += signW;
    }
    y += 11.5;
    band.line(QPointF(0, y), QPointF(Width, y)).dashed();
    notes(band, y + 0.8, address);
    y += 21.5;
    band.label(QRectF(0, y, 60, 6), QStringLiteral("付 款 對 帳 明 細")).bold();
    band.label(QRectF(60, y, 60, 6), QStringLiteral("< 1 :進貨 4 :退貨 >"));
    // Stands at a fixed 128.7 and not at y, so that the heads end at 134.7, the height claimSlip()
    // gives this band, and meet the first line. The caption above runs from 121 to 127; one more
    // voucher row of 5.5 mm would push its end to 132.5, into the heads.
    columnHeads(band, 128.7, 6, Document::ClaimSlip);
}

void claimSlip(ReportLayout &layout, const QString &reprintMark, const QString &address)
{
    // 49.5 mm is where the column heads end, 43.5 + 6. With the first-page block of 134.7 and 15
    // lines of 5.8, a full first page takes 271.2 mm of the 275 that the margins leave (297 - 10 -
    // 12).
    ReportBand &head = layout.pageHeader(49.5);
    // The slip number as a bar code, on the first page only; the picture takes the box's height and is
    // as wide as the symbol.
    const qreal barH = ClaimPrintLayouts::BarCodeHeightPx * 25.4 / Code39::Dpi;
    // The function uses the image without looking at the picture's error. ClaimPrintRules::run()
    // draws the slip number once beforehand and stops if that fails; another caller would have to
    // do the same.
    head.picture(QRectF(0, 0, 104, barH),
                 [](const ReportContext &c) {
                     return Code39::draw(c.text(s("slip_no")), ClaimPrintLayouts::BarCodeHeightPx).image;
                 })
        .fit(ReportElement::PictureFit::BoxHeight)
        .printIf(rf::firstPageOnly());
    head.label(QRectF(106, 0, 46, 8), QStringLiteral("請  款  單")).bold().pointSize(16).align(Centre);
    head.label(QRectF(152, 0, 38, 8), QStringLiteral("第一聯 : 請款聯")).align(Right);

    head.label(QRectF(0, 8.5, 17, 5.5), QStringLiteral("請款單號:"));
    head.field(QRectF(17, 8.5, 36, 5.5), s("slip_no"));
    head.label(QRectF(54, 8.5, 20, 5.5), reprintMark).bold();
    head.computed(QRectF(75, 8.5, 20, 5.5),
                  whole(s("page_no"), QStringLiteral("第 "), QStringLiteral(" 頁,")));
    head.computed(QRectF(95, 8.5, 18, 5.5),
                  whole(s("total_page"), QStringLiteral("計 "), QStringLiteral(" 頁")));
    head.label(QRectF(120, 8.5, 70, 5.5), QStringLiteral("※ 粗 體 部 份 請 自 行 填 寫")).bold().align(Right);

    partyBlock(head, 14.5, QStringLiteral("※"), QStringLiteral("(實付金額依公司核帳後正確金額付款)"),
               QStringLiteral("地址:"));
    // Page 1 has the column heads in its first-page block.
    columnHeads(head, 43.5, 6, Document::ClaimSlip, rf::notFirstPage());

    voucherBlock(layout.title(134.7), address);
    lineBand(layout, 5.8, Document::ClaimSlip);

    ReportBand &summary = layout.summary(24.6);
    sums(summary, 1, Document::ClaimSlip);
    summary.label(QRectF(0, 14, 60, 5), QStringLiteral("*** 印表結束 ***"));
    // Computed and not a label, because a label would fix the text when the layout is built,
    // before the report has a print time.
    summary
        .computed(QRectF(100, 14, 90, 5),
                  [](const ReportContext &c) {
                      return QStringLiteral("列印時間 : ") +
                             c.printedAt().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
                  })
        .align(Right);
}

// Page header of the reconciliation copy and the store payment slip.
void copyHeader(ReportLayout &layout, Document document, const QString &reprintMark)
{
    ReportBand &head = layout.pageHeader(51.3);
    head.field(QRectF(0, 0, 36, 7), s("slip_no"));
    head.computed(QRectF(36, 0, 18, 7), whole(s("total_page"), QStringLiteral("計 "), QStringLiteral(" 頁")));
    head.computed(QRectF(54, 0, 18, 7), whole(s("page_no"), QStringLiteral("第 "), QStringLiteral(" 頁")));
    head.label(QRectF(72, 0, 56, 7), QStringLiteral("付 款 詳 細 對 帳 ")).bold().pointSize(14).align(Centre);
    head.label(QRectF(128, 0, 22, 7), reprintMark).bold();
    head.label(QRectF(150, 0, 40, 7), QStringLiteral("第二聯 : 廠商存查")).align(Right);
    head.label(QRectF(0, 7.5, 60, 5.5), QStringLiteral("< 1 :進貨 4 :退貨 >"));
    head.label(QRectF(110, 7.5, 80, 5.5), QStringLiteral("*  粗 體 部 份 請 自 行 填 寫"))
        .bold()
        .align(Right);
    partyBlock(head, 14, QStringLiteral("*"),
               QStringLiteral("(本欄僅供參考, 實付金額依公司核帳後正確金額付款)"), QStringLiteral("地址:"));
    columnHeads(head, 45.3, 6, document);
}

void reconciliation(ReportLayout &layout, const QString &reprintMark, const QString &address)
{
    copyHeader(layout, Document::Reconciliation, reprintMark);
    lineBand(layout, 6.1, Document::Reconciliation);

    // Keeps the collection voucher at the foot of the page however few lines there are. Inside the
    // band the sums run from 5 to 16, the notes from 17 to 37, the dashed line at 38, the party
    // block from 45.5 to 74.5 and the six rules from 77 to 110.
    ReportBand &summary = layout.summary(112.4).alignToBottom();
    summary.label(QRectF(0, 0, Width, 5), QStringLiteral("印表結束")).align(Centre);
    sums(summary, 5, Document::Reconciliation);
    notes(summary, 17, address);
    summary.line(QPointF(0, 38), QPointF(Width, 38)).dashed();
    summary.label(QRectF(0, 39, 60, 6), QStringLiteral("廠商領款憑證")).bold().pointSize(12);
    summary.label(QRectF(110, 39, 80, 6), QStringLiteral("*  粗 體 部 份 請 自 行 填 寫"))
        .bold()
        .align(Right);
    partyBlock(summary, 45.5, QStringLiteral("*"), QStringLiteral("(實付金額依公司核帳後正確金額付款)"),
               QStringLiteral("地址"));
    const QStringList rules{
        QStringLiteral("1.廠商請憑此單領款,未蓋本公司或承辦員章無效。"),
        QStringLiteral(
            "2.本單請妥善保管, 遺失概不補發,其款保留三個月無第三人異議後始得領款,郵匯者本單留存公司存查。"),
        QStringLiteral("3.有退貨事實未詳填資料者,為清查實際資料,領款及付款日期往後順延10天,以便作業。"),
        QStringLiteral("4.帳款有誤,請於收款後一星期內覆查,逾期不予受理。"),
        QStringLiteral("5.本單有效期限3個月,逾期作廢。"),
        QStringLiteral("6.如欲蓋折讓單,請於請款時一起蓋。"),
    };
    for (int i = 0; i < rules.size(); ++i)
        summary.label(QRectF(0, 77 + i * 5.5, Width, 5.5), rules[i]).pointSize(8);
}

void storePayment(ReportLayout &layout, const QString &address)
{
    copyHeader(layout, Document::StorePayment, QString());
    lineBand(layout, 6.1, Document::StorePayment);

    ReportBand &summary = layout.summary(34.4).alignToBottom();
    summary.label(QRectF(0, 0, Width, 4), QStringLiteral("印表結束")).align(Centre).pointSize(8);
    sums(summary, 4, Document::StorePayment);
    // Lines of 3.8 mm let the five of them end at 34.3, inside the band of 34.4; at the default 4
    // mm they would reach 35.3.
    notes(summary, 15.3, address, 3.8);
}

} // namespace

// StorePayment leaves the switch and takes its name from the last return, which gives the function
// a result on every path.
QString ClaimPrintLayouts::layoutName(Document document)
{
    switch (document) {
    case Document::ClaimSlip:
        return s("oe025");
    case Document::Reconciliation:
        return s("oe025b");
    case Document::StorePayment:
        break;
    }
    return s("oe025c");
}

// Creates the layout only and passes its ownership to the caller; the rows come later from a
// source that must offer the field names used here. That source has to be sorted by page_no,
// because each change of the number starts a new page.
std::unique_ptr<ReportLayout> ClaimPrintLayouts::build(Document document, const QString &reprintMark,
                                                       const QString &headOfficeAddress)
{
    auto layout = std::make_unique<ReportLayout>(layoutName(document),
                                                 PageSetup::a4Portrait(QMarginsF(10, 10, 10, 12)));
    layout->setPointSize(9);
    layout->setDocumentTitle(document == Document::ClaimSlip        ? QStringLiteral("請款單")
                             : document == Document::Reconciliation ? QStringLiteral("付款詳細對帳")
                                                                    : QStringLiteral("店家付款單"));
    // Every page belongs to one page number of the print table: 15 lines on the first, 30 after.
    layout->addGroupOnFields(s("page"), {s("page_no")}).newPageOnChange();
    // Each sum takes the name of its field, which is how sum() finds it, and runs over the whole
    // report, not over one page. pay_amt is summed for all three documents though only the store
    // payment slip prints it.
    for (const char *field : {"in_amt", "out_amt", "dist_amt", "add_amt", "ap_sum", "pay_amt"})
        layout->addSum(s(field), s(field), ReportAggregate::Reset::Report);

    switch (document) {
    case Document::ClaimSlip:
        claimSlip(*layout, reprintMark, headOfficeAddress);
        break;
    case Document::Reconciliation:
        reconciliation(*layout, reprintMark, headOfficeAddress);
        break;
    case Document::StorePayment:
        storePayment(*layout, headOfficeAddress);
        break;
    }
    return layout;
}

} // namespace ravo::claims
