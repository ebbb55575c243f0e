/*
 * Builds the page layout of the application form, which prints the current and the requested
 * registration values under each other. The values are not known here: each cell holds a function
 * that reads the named fields when a data row is printed, with the suffix _1 marking the requested
 * side. Positions are in millimetres within the 190 left between the margins of an A4 page, and a
 * running y places the value blocks first and the sign-off boxes below them.
 */
#include "company/RegistrationForm.h"

namespace ravo::company {

namespace {

// Captures the names by value because the returned function runs after this call has ended. The
// outer trim removes the blank when one part is empty: code "01" without a name gives "01".
ReportText joined(const QString &code, const QString &name)
{
    return [code, name](const ReportContext &c) {
        return (c.text(code).trimmed() + QLatin1Char(' ') + c.text(name).trimmed()).trimmed();
    };
}

struct Cell
{
    QString label;
    ReportText current;
    ReportText requested;
    // In millimetres; the widths in a block add up to 174, which is 190 less the 16 of the heading
    // column, as in 40 + 50 + 84.
    qreal width;
};

} // namespace

ReportLayout registrationForm(const QString &applicationDate)
{
    ReportLayout layout(QStringLiteral("oe103a"), PageSetup::a4Portrait(QMarginsF(10, 10, 10, 10)));
    layout.setDocumentTitle(QStringLiteral("公司註冊資料異動申請"));
    layout.setPointSize(11);

    ReportBand &title = layout.title(24);
    title.label(QRectF(0, 2, 190, 12), QStringLiteral("公司註冊資料異動申請"))
        .bold()
        .pointSize(20)
        .align(Qt::AlignCenter);
    title.label(QRectF(120, 16, 70, 7), QStringLiteral("申請日期: ") + applicationDate)
        .align(Qt::AlignRight | Qt::AlignVCenter);

    const qreal head = 16; // the "原始"/"異動" column
    const qreal lineH = 8;
    const QList<QList<Cell>> blocks{
        {{QStringLiteral("公司編號"), rf::field(QStringLiteral("comp_no")),
          [](const ReportContext &) { return QString(); }, 40},
         {QStringLiteral("公司型別"), joined(QStringLiteral("comp_class"), QStringLiteral("comp_class_name")),
          joined(QStringLiteral("comp_class_1"), QStringLiteral("comp_class_name_1")), 50},
         {QStringLiteral("大分類"), rf::field(QStringLiteral("class")), rf::field(QStringLiteral("class_1")),
          84}},
        {{QStringLiteral("公司名稱"), rf::field(QStringLiteral("fcty_name")),
          rf::field(QStringLiteral("fcty_name_1")), 62},
         {QStringLiteral("簡稱"), rf::field(QStringLiteral("fcty_bname")),
          rf::field(QStringLiteral("fcty_bname_1")), 30},
         {QStringLiteral("公司地址"), rf::field(QStringLiteral("comp_addr")),
          rf::field(QStringLiteral("comp_addr_1")), 82}},
        {{QStringLiteral("電話"), rf::field(QStringLiteral("comp_tel")),
          rf::field(QStringLiteral("comp_tel_1")), 87},
         {QStringLiteral("傳真"), rf::field(QStringLiteral("fax_no")), rf::field(QStringLiteral("fax_no_1")),
          87}},
        {{QStringLiteral("統一編號"), rf::field(QStringLiteral("unit_no")),
          rf::field(QStringLiteral("unit_no_1")), 40},
         {QStringLiteral("主業種"), joined(QStringLiteral("comp_type"), QStringLiteral("comp_type_name")),
          joined(QStringLiteral("comp_type_1"), QStringLiteral("comp_type_name_1")), 67},
         {QStringLiteral("業態別"), joined(QStringLiteral("trade_type"), QStringLiteral("trade_type_name")),
          joined(QStringLiteral("trade_type_1"), QStringLiteral("trade_type_name_1")), 67}},
    };

    ReportBand &detail = layout.detail(250);
    qreal y = 0;
    for (const QList<Cell> &block : blocks) {
        // Each block has three lines of 8 (captions, current, requested) plus 2 of padding, a box
        // 26 high. The next one starts 30 lower, leaving a gap of 4.
        detail.box(QRectF(0, y, 190, lineH * 3 + 2)).penMm(0.3);
        detail.label(QRectF(1, y + lineH + 1, head - 2, lineH), QStringLiteral("原始")).bold();
        detail.label(QRectF(1, y + 2 * lineH + 1, head - 2, lineH), QStringLiteral("異動")).bold();
        qreal x = head;
        for (const Cell &c : block) {
            detail.label(QRectF(x, y + 1, c.width, lineH), c.label).bold();
            detail.computed(QRectF(x, y + lineH + 1, c.width, lineH), c.current).pointSize(10);
            detail.computed(QRectF(x, y + 2 * lineH + 1, c.width, lineH), c.requested).pointSize(10);
            x += c.width;
        }
        y += lineH * 3 + 6;
    }

    // Sign-off boxes: the platform's reviewers on the left, the applicant's seals on the right.
    y += 6;
    const qreal boxH = 40;
    detail.label(QRectF(0, y, 8, boxH), QStringLiteral("系\n統\n公\n司"))
        .wrap()
        .align(Qt::AlignCenter)
        .framed();
    qreal x = 8;
    // The three boxes start at 8, 30 and 52 and end at 74, which is why the note box below is 66
    // wide.
    for (const QString &caption : {QStringLiteral("決行"), QStringLiteral("初審"), QStringLiteral("主辦")}) {
        detail.box(QRectF(x, y, 22, boxH));
        detail.label(QRectF(x, y, 22, 7), caption).align(Qt::AlignCenter).framed();
        x += 22;
    }
    detail.box(QRectF(8, y + boxH, 66, 24));
    detail.label(QRectF(9, y + boxH + 1, 20, 7), QStringLiteral("簽  註"));

    // Chosen so the group ends at the right edge: 100 + 8 + 41 + 41 = 190. The seal boxes are 64
    // high to end level with the note box on the left.
    const qreal right = 100;
    detail.label(QRectF(right, y, 8, boxH), QStringLiteral("申\n請\n廠\n商"))
        .wrap()
        .align(Qt::AlignCenter)
        .framed();
    detail.box(QRectF(right + 8, y, 41, boxH + 24));
    detail.label(QRectF(right + 8, y, 41, 7), QStringLiteral("公司印章")).align(Qt::AlignCenter).framed();
    detail.box(QRectF(right + 49, y, 41, boxH + 24));
    detail.label(QRectF(right + 49, y, 41, 7), QStringLiteral("負責人印章")).align(Qt::AlignCenter).framed();
    return layout;
}

} // namespace ravo::company
