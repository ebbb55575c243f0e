/*
 * Prepares and lays out the printed quotation sheets. prepare() checks the chosen range, reads the
 * matching items and quotations from the central database and stores them with a computed cost in
 * a local work table. workRows() reads that table back in the order written, and layout()
 * describes the sheet that shows each row. One column list drives the table definition, the insert
 * and the reading, so the three stay in step. The work table must exist before prepare() runs, and
 * the rows are complete only after it returns Ready.
 */
#include "quotations/QuotationPrintRules.h"

#include "foundation/library/ImLib.h"

#include <QSqlRecord>

#include <cmath>

namespace ravo::quotations {

namespace {

// The captions are UTF-8 literals, so this file has to stay saved as UTF-8.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// One column of the work table. A width above 0 makes it a text column of that width; 0 makes it a
// real number, which may be null.
struct Column
{
    const char *name;
    int width; // 0: a number
};

// A new entry also needs a column of the same name in the select of prepare(). The two exceptions
// are item_bname, which is read from item_nbname, and in_cost, which is calculated there.
const Column kWorkColumns[] = {
    {"comp_no", 6},     {"comp_bname", 12}, {"item_no", 15},    {"class", 8},     {"item_name", 30},
    {"item_bname", 20}, {"item_spec", 6},   {"unit_1", 2},      {"pack_qty1", 0}, {"cust_item", 15},
    {"ins_date", 7},    {"mod_date", 7},    {"verify_ok", 1},   {"join_ok", 1},   {"bran_comp", 6},
    {"bran_bname", 12}, {"base_ord", 0},    {"price", 0},       {"dist", 0},      {"trans_way", 1},
    {"sent_qty", 0},    {"sent_bas", 0},    {"create_date", 7}, {"in_cost", 0},   {"fcty_no", 8},
};

// Numbers as they are: no grouping, no trailing zeros.
QString plain(const QVariant &v)
{
    // Nulls and empty text print as nothing, so a missing number is not mistaken for a zero.
    if (!v.isValid() || v.isNull() || Db::text(v).isEmpty())
        return QString();
    const double x = v.toDouble();
    // The tolerance absorbs binary rounding noise, so 12.0000000001 prints as "12".
    if (std::abs(x - std::round(x)) < 1e-9)
        return QString::number(qint64(std::llround(x)));
    // Six decimals at most: 12.5 becomes "12.500000" and is then cut back to "12.5".
    QString t = QString::number(x, 'f', 6);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    return t;
}

ReportText plainField(const QString &field)
{
    // The field name is captured by value because the function is called later, when the report is
    // drawn and the argument is gone.
    return [field](const ReportContext &c) { return plain(c.value(field)); };
}

} // namespace

QStringList QuotationPrintRules::workFields()
{
    QStringList names;
    for (const Column &c : kWorkColumns)
        names << QString::fromLatin1(c.name);
    return names;
}

LocalTable QuotationPrintRules::workTable(const SqlDialect &d)
{
    QStringList defs;
    // Gives one definition for each column in list order, with the type names left to the dialect.
    for (const Column &c : kWorkColumns)
        defs << QString::fromLatin1(c.name) + QLatin1Char(' ') +
                    (c.width > 0 ? d.textType(c.width) : d.realType());
    return {WorkTableName,
            QStringLiteral("create table ") + WorkTableName + QStringLiteral(" (") +
                defs.join(QStringLiteral(", ")) + QLatin1Char(')'),
            false};
}

double QuotationPrintRules::effectiveCost(double price, double dist, double sentBas, double sentQty)
{
    // Spreads the price of the paid units over paid and free ones. Price 100, rate 0.9, base 10
    // and 2 free give 100 * 0.9 * 10 / 12 = 75. Without quantities the division is skipped and the
    // cost is 90.
    if (sentQty + sentBas > 0)
        return price * dist * sentBas / (sentBas + sentQty);
    return price * dist;
}

QuotationPrintRules::QuotationPrintRules(const Db &central, const Db &local, Prompter &prompter,
                                         QObject *parent)
    : QObject(parent), m_central(central), m_local(local), m_prompter(prompter)
{}

QuotationPrintRules::Outcome QuotationPrintRules::prepare(Paper paper, Range &r)
{
    // Tested before the work table is touched, so a missing paper choice leaves the rows of the
    // last run in place.
    if (paper == Paper::None) {
        m_prompter.warn(s("請選擇列印的紙張格式!"));
        return Outcome::Refused;
    }
    DbError e;
    // The table holds one run only. From here on a refused date, an empty result or a failed query
    // leaves it empty.
    if (!m_local.run(QStringLiteral("delete from ") + WorkTableName, {}, &e, "oe041 empty")) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return Outcome::Failed;
    }
    // A lone lower bound means exactly that value: itemFrom "A1" with no itemTo searches from "A1"
    // to "A1". The range belongs to the caller, who sees the bounds filled in here.
    if (r.storeTo.isEmpty())
        r.storeTo = r.storeFrom;
    if (r.itemTo.isEmpty())
        r.itemTo = r.itemFrom;
    if (r.classTo.isEmpty())
        r.classTo = r.classFrom;
    if (r.dateTo.isEmpty())
        r.dateTo = r.dateFrom;
    // Comes after the copy above, so a taken-over upper date is normalized too.
    r.dateFrom = ImLib::normalizeRocDate(r.dateFrom);
    r.dateTo = ImLib::normalizeRocDate(r.dateTo);
    // Without a first date the query gets no date condition, so there is nothing to check. On a
    // bad date the signal tells the form which field to go to.
    if (!r.dateFrom.isEmpty()) {
        if (!ImLib::instance().checkRocDate(r.dateFrom)) {
            Q_EMIT focusRequested(Field::DateFrom);
            return Outcome::Refused;
        }
        if (!ImLib::instance().checkRocDate(r.dateTo)) {
            Q_EMIT focusRequested(Field::DateTo);
            return Outcome::Refused;
        }
    }

    // The left joins keep items without a quotation, with nulls in the columns of b, and an item
    // with several quotations gives a row for each. imbran is joined twice, once for the name of
    // the item's company and once for that of the quoted store.
    QString sql = QStringLiteral(
        "select distinct a.comp_no,a.item_no,a.class,a.item_name,a.item_nbname, "
        "a.item_spec,a.unit_1,a.pack_qty1,a.ins_date,a.mod_date,a.verify_ok,a.join_ok,b.cust_item, "
        "b.bran_comp,b.base_ord,b.price,b.dist,b.trans_way,b.sent_qty,b.sent_bas,b.fcty_no, "
        "b.create_date,c.bran_bname as comp_bname,d.bran_bname from imitem_sup a "
        "left outer join imprice_sup b on (a.comp_no = b.comp_no and a.item_no = b.item_no) "
        "left outer join imbran c on (c.bran_comp=a.comp_no) "
        "left outer join imbran d on (d.bran_comp=b.bran_comp) where 1=1");
    Params p;
    if (!r.company.isEmpty()) {
        // Compared with like, so the company may hold wildcards; without them it matches just that
        // code.
        sql += QStringLiteral(" and a.comp_no like :comp_no");
        p.insert(QStringLiteral("comp_no"), r.company);
    }
    // Adds a condition only when the lower bound is given. For "item_no" it writes "between
    // :item_no1 and :item_no2" and binds both values; column and parameter names come from the
    // literals below, never from the input.
    const auto between = [&](const QString &from, const QString &to, const char *column, const char *name) {
        if (from.isEmpty())
            return;
        const QString n = QLatin1String(name);
        sql += QStringLiteral(" and ") + QLatin1String(column) + QStringLiteral(" between :") + n +
               QStringLiteral("1 and :") + n + QStringLiteral("2");
        p.insert(n + QLatin1Char('1'), from);
        p.insert(n + QLatin1Char('2'), to);
    };
    between(r.itemFrom, r.itemTo, "a.item_no", "item_no");
    // A store range also drops items without a quotation, because their null bran_comp satisfies
    // no comparison.
    between(r.storeFrom, r.storeTo, "b.bran_comp", "bran_comp");
    between(r.classFrom, r.classTo, "a.class", "class");
    between(r.dateFrom, r.dateTo, "a.ins_date", "ins_date");
    // Any other value of verify sets no condition, so verified and unverified items both print.
    if (r.verify == QLatin1String("Y"))
        sql += QStringLiteral(" and a.verify_ok ='Y'");
    else if (r.verify == QLatin1String("N"))
        sql += QStringLiteral(" and a.verify_ok ='N'");
    // A steady order, so that a reprint gives the same sheets in the same order.
    sql += QStringLiteral(" order by a.comp_no, a.item_no, b.bran_comp, b.fcty_no");
    const auto rows = m_central.records(sql, p, &e, "oe041 range");
    // Tested before the row count, so a failed query is not reported as a range without data.
    if (e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return Outcome::Failed;
    }
    if (rows.empty()) {
        m_prompter.inform(s("無資料可列印"));
        return Outcome::Empty;
    }
    // Column names and placeholders are built from the same list, so each ":name" has its column
    // at the same position.
    const QStringList names = workFields();
    QStringList marks;
    for (const QString &n : names)
        marks << QLatin1Char(':') + n;
    const QString insert = QStringLiteral("insert into ") + WorkTableName + QStringLiteral(" (") +
                           names.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    // One transaction spans all the inserts, and the commit comes only after the last row has gone
    // in.
    Transaction t(m_local);
    for (const QSqlRecord &rec : rows) {
        Params row;
        for (const Column &c : kWorkColumns) {
            const QString n = QString::fromLatin1(c.name);
            // item_bname has another name in the query, and in_cost is left to the calculation
            // below. A null number is bound as a null of type double, not as 0, so that plain()
            // can print it blank.
            if (n == QLatin1String("item_bname"))
                row.insert(n, Db::text(rec.value(QStringLiteral("item_nbname"))));
            else if (n == QLatin1String("in_cost"))
                continue;
            else if (c.width > 0)
                row.insert(n, Db::text(rec.value(n)));
            else
                row.insert(n, rec.value(n).isNull() ? QVariant(QMetaType::fromType<double>())
                                                    : QVariant(rec.value(n).toDouble()));
        }
        // Tells a real quotation from an item the left join kept without one. A store code or a
        // price is enough; with neither, the cost stays null and its place on the sheet stays
        // empty instead of showing 0.
        const bool quoted = !Db::text(rec.value(QStringLiteral("bran_comp"))).isEmpty() ||
                            !rec.value(QStringLiteral("price")).isNull();
        row.insert(QStringLiteral("in_cost"),
                   quoted ? QVariant(effectiveCost(rec.value(QStringLiteral("price")).toDouble(),
                                                   rec.value(QStringLiteral("dist")).toDouble(),
                                                   rec.value(QStringLiteral("sent_bas")).toDouble(),
                                                   rec.value(QStringLiteral("sent_qty")).toDouble()))
                          : QVariant(QMetaType::fromType<double>()));
        if (!m_local.run(insert, row, &e, "oe041 work row")) {
            m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
            return Outcome::Failed;
        }
    }
    // A transaction that is not active has nothing to commit, so the step is skipped.
    if (t.isActive() && !t.commit()) {
        m_prompter.show(t.error().text(), Prompter::Ok, Prompter::Error);
        return Outcome::Failed;
    }
    return Outcome::Ready;
}

std::unique_ptr<RowsSource> QuotationPrintRules::workRows(DbError *error) const
{
    const QStringList names = workFields();
    // Made before the query runs, so the caller gets a source even on failure: it is then without
    // rows, and the reason is in *error.
    auto source = std::make_unique<RowsSource>(names);
    // The local work database is always the embedded engine; its row order is the order written.
    auto q = m_local.exec(QStringLiteral("select ") + names.join(QStringLiteral(", ")) +
                              QStringLiteral(" from ") + WorkTableName + QStringLiteral(" order by rowid"),
                          {}, error, "oe041 work rows");
    if (!q)
        return source;
    while (q->next()) {
        QVariantList row;
        // Values are taken by position, which works because the select lists the same names in the
        // same order as the source. Text goes through Db::text(), while numbers and nulls pass
        // unchanged.
        for (int i = 0; i < names.size(); ++i) {
            const QVariant v = q->value(i);
            row << (v.metaType().id() == QMetaType::QString ? QVariant(Db::text(v)) : v);
        }
        source->append(row);
    }
    return source;
}

std::unique_ptr<ReportLayout> QuotationPrintRules::layout(Paper paper)
{
    // Every choice but Continuous gets the A4 page. None would too, but prepare() refuses it
    // beforehand.
    const bool a4 = paper != Paper::Continuous;
    auto layout = std::make_unique<ReportLayout>(a4 ? QStringLiteral("oe041a") : QStringLiteral("oe041b"),
                                                 a4 ? PageSetup::a4Portrait() : PageSetup::letterPortrait());
    layout->setDocumentTitle(Title);
    layout->setPointSize(9);
    // Every line of the range is a sheet of its own for the store's clerk.
    layout->addGroup(QStringLiteral("sheet"), [](const ReportContext &c) { return QVariant(c.row()); })
        .newPageOnChange();
    const qreal width = 190;
    // The frame of 248 nearly fills the band of 250, and everything below is placed relative to
    // the band's corner.
    ReportBand &d = layout->detail(250);
    d.box(QRectF(0, 0, width, 248));
    d.label(QRectF(0, 3, width, 9), s("新單品報價資料表")).bold().pointSize(16).align(Qt::AlignCenter);

    // The running height of the sheet. Each block draws at y and then moves it on, so inserting a
    // block shifts all that follow.
    qreal y = 16;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    d.label(QRectF(4, y, 30, 6), s("報價者資料")).bold();
    d.label(QRectF(40, y, 16, 6), s("公司碼"));
    d.field(QRectF(57, y, 20, 6), QStringLiteral("comp_no"));
    d.label(QRectF(85, y, 20, 6), s("公司名稱"));
    d.field(QRectF(106, y, 60, 6), QStringLiteral("comp_bname"));
    y += 10;
    d.label(QRectF(4, y, 20, 6), s("工作項目")).bold();
    d.label(QRectF(28, y, 14, 6), s("□新品"));
    d.label(QRectF(44, y, 14, 6), s("□舊品"));
    qreal x = 62;
    // Seven captions, each over an empty box for a mark by hand. They start at 62 and step by 18,
    // so the last one ends at 170 + 17 = 187, just inside the width of 190.
    for (const char *box : {"新增", "修改", "補正", "刪除", "變價", "報價", "承辦員"}) {
        d.label(QRectF(x, y, 17, 6), s(box)).framed().align(Qt::AlignCenter);
        d.box(QRectF(x, y + 6, 17, 7));
        x += 18;
    }
    y += 18;

    // Caption over value (or over an empty line for the store to fill in), in rows.
    struct Cell
    {
        const char *caption;
        const char *field; // nullptr: left for the store
        qreal width;
        bool numeric;
    };
    // Draws one row from the left and moves y on by 14: the caption takes 5, the value 6, the line
    // lies at 11, and 3 remain as a gap. Cells start at 4, so their widths may add up to at most
    // 186 to stay in the frame; the widest rows here use 182.
    const auto row = [&](std::initializer_list<Cell> cells) {
        qreal cx = 4;
        for (const Cell &c : cells) {
            d.label(QRectF(cx, y, c.width - 1, 5), s(c.caption)).pointSize(8);
            // A cell without a field still gets its caption and line, which leaves room for
            // handwriting.
            if (c.field) {
                const QString f = QLatin1String(c.field);
                // Numbers go through plain() and stand right, while text fields are printed as
                // stored.
                if (c.numeric)
                    d.computed(QRectF(cx, y + 5, c.width - 2, 6), plainField(f)).align(right);
                else
                    d.field(QRectF(cx, y + 5, c.width - 2, 6), f);
            }
            d.line(QPointF(cx, y + 11), QPointF(cx + c.width - 2, y + 11));
            cx += c.width;
        }
        y += 14;
    };
    row({{"單品條碼", "item_no", 40, false}, {"標準分類", "class", 30, false}});
    row({{"店編類號", nullptr, 22, false},
         {"品名", "item_name", 52, false},
         {"單品簡稱", "item_bname", 36, false},
         {"規格", "item_spec", 18, false},
         {"單位", "unit_1", 14, false},
         {"箱數量", "pack_qty1", 18, true},
         {"稅別", nullptr, 14, false}});
    row({{"門市價", nullptr, 30, false},
         {"批發價", nullptr, 30, false},
         {"箱售價", nullptr, 30, false},
         {"可折扣", nullptr, 30, false},
         {"原始折扣率", nullptr, 30, false},
         {"促銷折扣率", nullptr, 30, false}});
    row({{"安全存量", nullptr, 26, false},
         {"最高安存量", nullptr, 26, false},
         {"最低安存量", nullptr, 26, false},
         {"最高存量", nullptr, 26, false},
         {"最低存量", nullptr, 26, false},
         {"配送碼", nullptr, 26, false},
         {"陳列區", nullptr, 26, false}});
    row({{"採購人員", nullptr, 26, false},
         {"採購單位", nullptr, 26, false},
         {"統一採購碼", nullptr, 26, false},
         {"採購管制碼", nullptr, 26, false},
         {"庫存品", nullptr, 26, false},
         {"審核碼", "verify_ok", 26, false},
         {"引進碼", "join_ok", 26, false}});
    row({{"登錄日期", "ins_date", 30, false}, {"修改日期", "mod_date", 30, false}});

    // The heavier line parts the item's data above from the quotation's data below.
    d.line(QPointF(0, y), QPointF(width, y)).penMm(0.4);
    y += 3;
    d.label(QRectF(4, y, 24, 6), s("報價資料")).bold();
    d.label(QRectF(30, y, 14, 6), s("□新品"));
    d.label(QRectF(46, y, 14, 6), s("□舊品"));
    y += 9;
    row({{"客戶店碼", "bran_comp", 30, false},
         {"店名", "bran_bname", 60, false},
         {"廠商編號", "fcty_no", 30, false}});
    row({{"最低定量", "base_ord", 26, true},
         {"商品貨號", "cust_item", 40, false},
         {"佣金碼(Y/N)", nullptr, 28, false},
         {"交易方式", "trans_way", 24, false},
         {"優先採購碼", nullptr, 28, false},
         {"進貨管制碼", nullptr, 28, false}});
    {
        // 進貨成本 stands left, unlike the other numbers.
        qreal cx = 4;
        // Repeats the measures of row() by hand because the cells differ in alignment; a change to
        // the heights there has to be made here as well. create_date is text and is printed
        // directly, the others are numbers. This is the last block, so y is not moved on: it
        // stands at 168, and the line at 179 lies well above the frame's lower edge at 248.
        for (const auto &[caption, field, w] :
             {std::tuple{"進價", "price", 28.0}, std::tuple{"折扣率", "dist", 28.0},
              std::tuple{"搭贈量", "sent_qty", 28.0}, std::tuple{"搭贈基準數", "sent_bas", 30.0},
              std::tuple{"進貨成本", "in_cost", 36.0}, std::tuple{"報價日期", "create_date", 30.0}}) {
            const QString f = QLatin1String(field);
            d.label(QRectF(cx, y, w - 1, 5), s(caption)).pointSize(8);
            if (f == QLatin1String("create_date"))
                d.field(QRectF(cx, y + 5, w - 2, 6), f);
            else
                d.computed(QRectF(cx, y + 5, w - 2, 6), plainField(f))
                    .align(f == QLatin1String("in_cost") ? Qt::AlignLeft | Qt::AlignVCenter : right);
            d.line(QPointF(cx, y + 11), QPointF(cx + w - 2, y + 11));
            cx += w;
        }
    }
    return layout;
}

} // namespace ravo::quotations
