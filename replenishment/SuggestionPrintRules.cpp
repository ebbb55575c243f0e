/*
 * Selects suggestion slip lines from the central database, copies them to a local work table and
 * turns that table into report rows and a page layout. A caller first fills the table with
 * prepare() or prepareSample(), then takes workRows() and layout() to the output. Both fillers
 * empty the table first and share the same insert statement, so the table holds either the last
 * selection or the sample. One column list feeds the table definition, the insert and the select,
 * which keeps the three in step. User-facing problems in prepare() are shown there, while the
 * sample and the row reader hand their error back.
 */
#include "replenishment/SuggestionPrintRules.h"
#include "replenishment/WorkColumns.h"

#include "foundation/SessionContext.h"

#include <QSqlRecord>
#include <QTime>

#include <cmath>

namespace ravo::replenishment {

namespace {

QString s(const char *key)
{
    return QString::fromLatin1(key);
}

// The single source for the work table's columns. Since insertSql() makes a placeholder for each
// name, a new entry also needs a value in the parameter lists of prepare() and prepareSample().
// The two quantities are the entries bound as numbers; the rest are bound as text.
const WorkColumn kWorkColumns[] = {
    {"bran_comp", 'C', 6},   {"slip_no", 'C', 12},   {"slip_date", 'C', 7}, {"fcty_no", 'C', 8},
    {"item_no", 'C', 15},    {"fcty_item", 'C', 15}, {"sug_qty", 'F', 0},   {"item_bname", 'C', 16},
    {"item_spec", 'C', 6},   {"unit_1", 'C', 2},     {"pack_qty1", 'F', 0}, {"fcty_bname", 'C', 12},
    {"bran_bname", 'C', 12},
};

QStringList workNames()
{
    QStringList names;
    for (const WorkColumn &c : kWorkColumns)
        names << QString::fromLatin1(c.name);
    return names;
}

// Each name serves twice, as column and as placeholder: "(bran_comp, slip_no, ...) values
// (:bran_comp, :slip_no, ...)". The table name is written out here, so it has to stay equal to
// WorkTableName.
QString insertSql()
{
    const QStringList names = workNames();
    QStringList marks;
    for (const QString &n : names)
        marks << QLatin1Char(':') + n;
    return QStringLiteral("insert into oe031t1 (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(") values (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Numbers as they are: no grouping, no trailing zeros.
ReportText plainNumber(const QString &field)
{
    // The field name is captured by value because the returned function runs later, when the
    // report is drawn and the argument is gone.
    return [field](const ReportContext &c) {
        const QVariant v = c.value(field);
        if (!v.isValid() || v.isNull())
            return QString();
        const double x = v.toDouble();
        // Whole numbers are formatted apart, with a tolerance for floating point noise. Sent
        // through the trimming below, 10 would go from "10.000000" to "10." and keep its point.
        if (std::abs(x - std::round(x)) < 1e-9)
            return QString::number(qint64(std::llround(x)));
        // 1.25 is written as "1.250000" and trimmed to "1.25".
        QString t = QString::number(x, 'f', 6);
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        return t;
    };
}

} // namespace

LocalTable SuggestionPrintRules::workTable(const SqlDialect &d)
{
    return workTableOf(WorkTableName, kWorkColumns, d);
}

// Minutes and seconds are not padded, so 13:05:09 reads "  下午 1:5:9". The remainder by 12 is what
// turns noon into 0.
QString SuggestionPrintRules::clockText(const QTime &t)
{
    const int h = t.hour();
    return (h < 12 ? QStringLiteral("  上午 ") : QStringLiteral("  下午 ")) + QString::number(h % 12) +
           QLatin1Char(':') + QString::number(t.minute()) + QLatin1Char(':') + QString::number(t.second());
}

// Both database handles are kept as members of their own, but the prompter is held by reference
// and must outlive this object.
SuggestionPrintRules::SuggestionPrintRules(const Db &central, const Db &local, Prompter &prompter,
                                           QObject *parent)
    : QObject(parent), m_central(central), m_local(local), m_prompter(prompter)
{}

void SuggestionPrintRules::showDbError(const DbError &error) const
{
    m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
}

QString SuggestionPrintRules::storeShortName(const QString &store) const
{
    // The window calls this on each change of the store field, so the length test avoids a query
    // for every partly typed code. No error object is passed, which keeps a failed lookup from
    // interrupting the typing.
    if (store.size() != 6)
        return QString();
    return Db::text(m_central.scalar(
        QStringLiteral("select bran_bname from imbran where bran_comp=bran_comp and bran_comp = :bran_comp"),
        {{s("bran_comp"), store}}, nullptr, "oe031 store name"));
}

bool SuggestionPrintRules::emptyWork(DbError *error)
{
    return m_local.run(QStringLiteral("delete from ") + WorkTableName, {}, error, "oe031 empty");
}

// Takes the two patterns through checking, reading and copying, and tells the user the reason
// itself for each outcome other than Ready. The caller can therefore go straight to output on
// Ready and do nothing otherwise.
SuggestionPrintRules::Outcome SuggestionPrintRules::prepare(const QString &storePattern,
                                                            const QString &slipPattern)
{
    DbError e;
    // Emptying comes before the input checks, so a refused or empty request does not leave the
    // lines of an earlier one to be printed.
    if (!emptyWork(&e)) {
        showDbError(e);
        return Outcome::Failed;
    }
    if (storePattern.isEmpty()) {
        // The signal goes out before the message, so a directly connected window has already moved
        // its focus when the message appears.
        Q_EMIT focusRequested(Field::Store);
        m_prompter.inform(NeedStoreText);
        return Outcome::Refused;
    }
    if (slipPattern.isEmpty()) {
        Q_EMIT focusRequested(Field::SlipNo);
        m_prompter.inform(NeedSlipText);
        return Outcome::Refused;
    }
    // The typed texts are patterns, so "%" would reach every store's slips of every kind: only the
    // suggestion slips of the company's own store links are printed here.
    const SqlDialect &d = m_central.dialect();
    // The outer join keeps a slip that has no lines: it comes back as one row with the line
    // columns null. The exists condition limits the slips to store and vendor pairs linked to the
    // session's company, however wide the typed patterns are.
    const QString sql =
        QStringLiteral(
            "select a.bran_comp, a.fcty_no, a.fcty_bname, a.bran_bname, a.slip_date, a.slip_no,"
            " b.item_nbname, b.item_spec, b.unit_1, b.pack_qty1, b.item_no, b.fcty_item, b.sug_qty, "
            "b.slip_seq"
            " from epuslpm a"
            " left outer join epuslip b on (b.bran_comp = a.bran_comp and b.slip_code = a.slip_code"
            " and b.slip_id = a.slip_id)"
            " where a.slip_code = 'S' and exists (select 1 from fctycomp lnk where lnk.comp_no = :gBran_comp"
            " and lnk.bran_comp = a.bran_comp and lnk.fcty_no = a.fcty_no) and ") +
        d.like(s("a.bran_comp"), s("bran_comp")) + QStringLiteral(" and ") +
        d.like(s("a.slip_no"), s("slip_no1")) +
        QStringLiteral(" order by a.bran_comp, a.slip_no, b.slip_seq");
    const auto rows = m_central.records(sql,
                                        {{s("gBran_comp"), SessionContext::current().bran_comp},
                                         {s("bran_comp"), storePattern},
                                         {s("slip_no1"), slipPattern}},
                                        &e, "oe031 lines");
    // Tested before the empty check, so that a failed read is not reported as nothing to print.
    if (e) {
        showDbError(e);
        return Outcome::Failed;
    }
    if (rows.empty()) {
        m_prompter.inform(NothingToPrintText);
        return Outcome::Empty;
    }
    // The copy is committed as a whole after the last row; leaving early on a failed insert skips
    // the commit.
    Transaction tx(m_local);
    const QString insert = insertSql();
    // slip_seq has no column in the work table. The sequence survives only because rows are
    // inserted in query order and workRows() reads them back by rowid, so this loop must not
    // reorder them.
    for (const QSqlRecord &r : rows) {
        auto t = [&r](const char *f) { return Db::text(r.value(s(f))); };
        // Keeps a missing quantity null in the work table instead of storing it as 0.
        auto n = [&r](const char *f) {
            return r.value(s(f)).isNull() ? QVariant() : QVariant(r.value(s(f)).toDouble());
        };
        // The names on the left are work table columns, those on the right are query columns. They
        // differ once: item_bname is filled from item_nbname.
        const Params p{{s("bran_comp"), t("bran_comp")},  {s("slip_no"), t("slip_no")},
                       {s("slip_date"), t("slip_date")},  {s("fcty_no"), t("fcty_no")},
                       {s("item_no"), t("item_no")},      {s("fcty_item"), t("fcty_item")},
                       {s("sug_qty"), n("sug_qty")},      {s("item_bname"), t("item_nbname")},
                       {s("item_spec"), t("item_spec")},  {s("unit_1"), t("unit_1")},
                       {s("pack_qty1"), n("pack_qty1")},  {s("fcty_bname"), t("fcty_bname")},
                       {s("bran_bname"), t("bran_bname")}};
        if (!m_local.run(insert, p, &e, "oe031 work row")) {
            showDbError(e);
            return Outcome::Failed;
        }
    }
    if (!tx.commit()) {
        // commit() only tells success or failure, so the error text shown is made up here and the
        // other parts stay empty.
        showDbError(DbError{QStringLiteral("存檔失敗"), QString(), QString(), QString()});
        return Outcome::Failed;
    }
    return Outcome::Ready;
}

// Replaces the work table's content with placeholder rows, so a selection prepared earlier is gone
// afterwards. It shows no message of its own: the first failing statement ends it and its error
// goes to the caller.
bool SuggestionPrintRules::prepareSample(DbError *error)
{
    if (!emptyWork(error))
        return false;
    const QString insert = insertSql();
    for (int n = 1; n <= 9; ++n) {
        // Each sample value cut to its column, as the work table would keep it.
        const Params p{{s("bran_comp"), s("XXXXXXX").left(6)},
                       {s("slip_no"), s("XXXXXX")},
                       {s("slip_date"), s("XXXXXXX")},
                       {s("fcty_no"), s("XXXXXXXXX").left(8)},
                       {s("item_no"), QString(5, QLatin1Char('0' + n))},
                       {s("fcty_item"), s("XXXXX")},
                       {s("sug_qty"), 0.0},
                       {s("item_bname"), s("XXXXX")},
                       {s("item_spec"), s("XXX")},
                       {s("unit_1"), s("XX")},
                       {s("pack_qty1"), 0.0},
                       {s("fcty_bname"), s("XXXXX")},
                       {s("bran_bname"), s("XXXXXX")}};
        if (!m_local.run(insert, p, error, "oe031 sample"))
            return false;
    }
    return true;
}

int SuggestionPrintRules::workRowCount() const
{
    return m_local.scalar(QStringLiteral("select count(*) from ") + WorkTableName).toInt();
}

// Returns a source even when the read fails, then without rows, so the caller has to look at the
// error and not at the pointer. Values are appended in the order of workNames(), the same order
// the source was given as its field names.
std::unique_ptr<RowsSource> SuggestionPrintRules::workRows(DbError *error) const
{
    const QStringList names = workNames();
    auto source = std::make_unique<RowsSource>(names);
    // The local work database is always the embedded engine; its row order is the order written.
    auto q = m_local.exec(QStringLiteral("select ") + names.join(QStringLiteral(", ")) +
                              QStringLiteral(" from ") + WorkTableName + QStringLiteral(" order by rowid"),
                          {}, error, "oe031 work rows");
    if (!q)
        return source;
    while (q->next()) {
        QVariantList row;
        for (int i = 0; i < names.size(); ++i) {
            const QVariant v = q->value(i);
            // Only string values go through Db::text(); numbers keep their type so that
            // plainNumber() can format them.
            row << (v.metaType().id() == QMetaType::QString ? QVariant(Db::text(v)) : v);
        }
        source->append(row);
    }
    return source;
}

// Describes the page without touching data: captions and values in the page header, one detail
// band per row. Measures are in millimetres. A4 is 210 wide, and two margins of 9.91 leave 190.18,
// which is why the rules and the last column end at 190.
std::unique_ptr<ReportLayout> SuggestionPrintRules::layout()
{
    const qreal margin = 9.91;
    auto layout = std::make_unique<ReportLayout>(
        LayoutName, PageSetup::a4Portrait(QMarginsF(margin, margin, margin, margin)));
    layout->setDocumentTitle(Title);
    layout->setPointSize(9);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const qreal row = 5.5;

    // The height comes to 10 + 22 + 9 = 41: title, four text rows, and room for the column
    // captions between their two lines.
    ReportBand &head = layout->pageHeader(10 + 4 * row + 9);
    head.label(QRectF(50, 0, 90, 10), Title).pointSize(16).bold().align(Qt::AlignCenter);
    head.label(QRectF(140, 2, 25, 6), QStringLiteral("<oe031a>"));
    // Places a caption with its value directly to the right on one of the header rows. Row 2
    // starts at 10 + 2 * 5.5 = 21.
    auto pair = [&head, row](int line, qreal x, qreal labelW, const QString &caption, qreal valueW,
                             ReportText value) {
        const qreal y = 10 + line * row;
        head.label(QRectF(x, y, labelW, row), caption);
        head.computed(QRectF(x + labelW, y, valueW, row), std::move(value));
    };
    pair(0, 0, 14, QStringLiteral("店  碼:"), 20, rf::field(s("bran_comp")));
    pair(0, 40, 14, QStringLiteral("店  名:"), 40, rf::field(s("bran_bname")));
    pair(1, 0, 18, QStringLiteral("廠商編號:"), 20, rf::field(s("fcty_no")));
    pair(1, 40, 18, QStringLiteral("廠商名稱:"), 40, rf::field(s("fcty_bname")));
    pair(2, 0, 18, QStringLiteral("單據號碼"), 30, rf::field(s("slip_no")));
    pair(2, 60, 18, QStringLiteral("單據日期"), 20, rf::field(s("slip_date")));
    pair(0, 135, 18, QStringLiteral("列印日期:"), 35, rf::printedAt(s("yyyy/MM/dd")));
    pair(1, 135, 18, QStringLiteral("列印時間:"), 35, rf::printedAt(s("HH:mm:ss")));
    pair(2, 135, 18, QStringLiteral("列印頁次:"), 35, rf::pageNumber());

    struct Column
    {
        QString caption;
        qreal x, width;
        const char *field;
        bool number;
    };
    // Used for both the captions and the detail band, so the two stay aligned. Each column starts
    // 1 after the previous one ends, as in 0 + 30 and then 31; the last ends at 158 + 32 = 190.
    const Column columns[] = {
        {QStringLiteral("單品條碼"), 0, 30, "item_no", false},
        {QStringLiteral("品名"), 31, 50, "item_bname", false},
        {QStringLiteral("廠商貨號"), 82, 30, "fcty_item", false},
        {QStringLiteral("規格"), 113, 14, "item_spec", false},
        {QStringLiteral("單位"), 128, 10, "unit_1", false},
        {QStringLiteral("箱包裝量"), 139, 18, "pack_qty1", true},
        {QStringLiteral("補貨建議量"), 158, 32, "sug_qty", true},
    };
    // 10 + 16.5 + 2 = 28.5, just below the third header row, which ends at 26.5. The closing line
    // at 35 still lies within the band's height of 41.
    const qreal captionsY = 10 + 3 * row + 2;
    head.line(QPointF(0, captionsY), QPointF(190, captionsY));
    for (const Column &c : columns)
        head.label(QRectF(c.x, captionsY, c.width, 6), c.caption)
            .align(c.number ? right : Qt::AlignLeft | Qt::AlignVCenter);
    head.line(QPointF(0, captionsY + 6.5), QPointF(190, captionsY + 6.5));

    ReportBand &line = layout->detail(6);
    for (const Column &c : columns) {
        // Quantities need plainNumber() and right alignment; text columns are drawn straight from
        // their field.
        if (c.number)
            line.computed(QRectF(c.x, 0, c.width, 6), plainNumber(s(c.field))).align(right);
        else
            line.field(QRectF(c.x, 0, c.width, 6), s(c.field));
    }
    return layout;
}

} // namespace ravo::replenishment
