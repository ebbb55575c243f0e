/*
 * Supplies the rows and the layout that report tests share. rows() makes slip lines with their
 * page numbers worked out beforehand, and build() adds bands that look those values up by field
 * name, so the two must agree on the names in Fields. Pages break where page_no changes in the
 * data, not where the paper is full. A perPage larger than the space between page header and
 * bottom footer would therefore make the printed slip page part from the real one.
 */
#pragma once

#include "foundation/report/ReportLayout.h"
#include "foundation/report/ReportSource.h"

#include <QImage>
#include <QPainter>

// A slip layout shaped like the order and inquiry slips: one group per slip and page (every group on a
// page of its own), a footer at the page bottom with page and running sums, boxes with "V" marks, a
// code text, a picture on the first page and "page x of y" over the whole report.
namespace sample {

// The order counts: rows() appends its nine values by position, so a name added or moved here
// needs the same change there.
inline const QStringList Fields{"slip_no",    "page_no", "total_page", "slip_seq", "item_no",
                                "item_bname", "sub_amt", "pay_way",    "invi_type"};

// `lines` per slip; pages follow the line numbers, `perPage` lines a page.
inline ravo::RowsSource rows(const QList<int> &lines, int perPage)
{
    ravo::RowsSource source(Fields);
    for (int s = 0; s < lines.size(); ++s) {
        // Rounds up to whole pages: 25 lines at 20 a page give (25 + 19) / 20 = 2. A slip with 0
        // lines adds no rows.
        const int total = (lines[s] + perPage - 1) / perPage;
        for (int seq = 1; seq <= lines[s]; ++seq)
            source.append(
                {QStringLiteral("S%1").arg(s + 1, 11, 10, QLatin1Char('0')), (seq + perPage - 1) / perPage,
                 total, seq, QStringLiteral("47100%1").arg(seq, 8, 10, QLatin1Char('0')),
                 QStringLiteral("品名%1").arg(seq), seq * 10.0, s == 0 ? "M" : "C", s == 0 ? "2" : "3"});
    }
    return source;
}

inline QImage picture()
{
    QImage image(120, 29, QImage::Format_RGB32);
    // A new QImage starts with undefined pixels, so the white ground has to be filled in before
    // the bars are drawn.
    image.fill(Qt::white);
    QPainter p(&image);
    for (int x = 4; x < 116; x += 6)
        p.fillRect(x, 0, 2 + (x % 4), 29, Qt::black);
    return image;
}

inline void build(ravo::ReportLayout &layout)
{
    using namespace ravo;
    layout.setDocumentTitle(QStringLiteral("客戶詢價單明細表"));
    layout.pageFooter(8)
        .computed(QRectF(0, 0, 190, 8),
                  [](const ReportContext &c) {
                      return QStringLiteral("報表頁次 %1 / %2").arg(c.pageNumber()).arg(c.pageCount());
                  })
        .align(Qt::AlignCenter);
    layout.addGroupOnFields(QStringLiteral("slip"), {QStringLiteral("slip_no")});
    // slip_no is part of the key because page_no alone can stay the same across slips: two slips
    // of 3 lines both have page 1, and the second would not start a new page.
    ReportGroup &page = layout.addGroupOnFields(QStringLiteral("page"),
                                                {QStringLiteral("slip_no"), QStringLiteral("page_no")});
    page.newPageOnChange();
    ReportBand &head = page.header(30);
    head.picture(QRectF(0, 0, 40, 8), [](const ReportContext &) { return picture(); })
        .fit(ReportElement::PictureFit::BoxHeight)
        .printIf(rf::firstPageOnly());
    head.label(QRectF(60, 0, 70, 10), QStringLiteral("客戶詢價單明細表"))
        .pointSize(16)
        .bold()
        .align(Qt::AlignCenter);
    head.label(QRectF(0, 12, 20, 6), QStringLiteral("單據號碼"));
    head.field(QRectF(22, 12, 40, 6), QStringLiteral("slip_no"));
    head.box(QRectF(0, 22, 190, 8));
    head.label(QRectF(2, 22, 30, 8), QStringLiteral("單品條碼"));
    head.label(QRectF(40, 22, 30, 8), QStringLiteral("品名"));
    head.label(QRectF(150, 22, 38, 8), QStringLiteral("小計")).align(Qt::AlignRight | Qt::AlignVCenter);

    ReportBand &line = layout.detail(6);
    line.field(QRectF(2, 0, 36, 6), QStringLiteral("item_no"));
    line.field(QRectF(40, 0, 60, 6), QStringLiteral("item_bname"));
    line.computed(QRectF(150, 0, 38, 6), rf::number(QStringLiteral("sub_amt")))
        .align(Qt::AlignRight | Qt::AlignVCenter);

    // The two sums differ in the group that resets them. For a slip of 25 lines at 20 a page, page
    // one shows 2100 for both; page two shows 1150 for the page and 3250 for the slip.
    layout.addSum(QStringLiteral("page_sum"), QStringLiteral("sub_amt"), ReportAggregate::Reset::Group,
                  QStringLiteral("page"));
    layout.addSum(QStringLiteral("slip_sum"), QStringLiteral("sub_amt"), ReportAggregate::Reset::Group,
                  QStringLiteral("slip"));

    ReportBand &foot = page.footer(30).alignToBottom();
    foot.line(QPointF(0, 0), QPointF(190, 0)).dashed();
    foot.label(QRectF(0, 2, 20, 6), QStringLiteral("付款方式"));
    foot.computed(QRectF(22, 2, 20, 6),
                  rf::code(QStringLiteral("pay_way"), {{"M", "月結"}, {"C", "即付"}, {"O", "其他"}}));
    // The box at index i is marked when invi_type equals i + 1, so the first slip, with "2", marks
    // the second box and later slips, with "3", the third.
    const QStringList boxes{QStringLiteral("發票二聯"), QStringLiteral("發票三聯"), QStringLiteral("收據")};
    for (int i = 0; i < boxes.size(); ++i) {
        foot.label(QRectF(50 + i * 22, 2, 20, 6), boxes[i]).framed().align(Qt::AlignCenter);
        foot.computed(QRectF(50 + i * 22, 8, 20, 6),
                      rf::mark(QStringLiteral("invi_type"), QString::number(i + 1)))
            .framed()
            .align(Qt::AlignCenter);
    }
    foot.label(QRectF(120, 2, 20, 6), QStringLiteral("本頁合計"));
    foot.computed(QRectF(142, 2, 46, 6), rf::aggregate(QStringLiteral("page_sum")))
        .align(Qt::AlignRight | Qt::AlignVCenter);
    foot.label(QRectF(120, 9, 20, 6), QStringLiteral("累計"));
    foot.computed(QRectF(142, 9, 46, 6), rf::aggregate(QStringLiteral("slip_sum")))
        .align(Qt::AlignRight | Qt::AlignVCenter);
    foot.computed(QRectF(120, 18, 68, 6), [](const ReportContext &c) {
        return QStringLiteral("第 %1 頁 計 %2 頁")
            .arg(c.text(QStringLiteral("page_no")), c.text(QStringLiteral("total_page")));
    });
}

} // namespace sample
