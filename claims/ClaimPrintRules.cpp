/*
 * Checks whether a claim slip may be printed, copies it into a local print table and sends its
 * documents to preview or printer. run() leads: check() settles password and state, fill()
 * rewrites the table from the central database, rows() reads it back, and send() builds a layout
 * and passes it to the output function. fill() leaves the head office address in m_address for
 * send(), so it has to come first. m_printed and m_marked count for one run, and once a claim
 * document has gone to the printer markPrinted() writes the printed flag back.
 */
#include "claims/ClaimPrintRules.h"

#include "claims/ClaimPrintLayouts.h"
#include "claims/ClaimSlipRules.h"
#include "claims/Code39.h"
#include "foundation/Prompter.h"
#include "foundation/SqlDialect.h"
#include "foundation/report/ReportLayout.h"
#include "foundation/report/ReportSource.h"
#include "platform/Settings.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace ravo::claims {

namespace {

QString s(const char *key)
{
    return QString::fromLatin1(key);
}

// One column definition. kColumns feeds the create statement, the insert and the select, so they
// share one order; a new column also needs a value in fill(), which binds one for each name.
struct WorkColumn
{
    const char *name;
    char kind; // 'C' text of `width`, 'F' float, 'I' integer
    int width;
};

// The print table's columns in their order; the header's values repeat on every line.
const WorkColumn kColumns[] = {
    {"bran_comp", 'C', 6},  {"fcty_no", 'C', 8},    {"bran_bname", 'C', 12}, {"fcty_bname", 'C', 12},
    {"slip_no", 'C', 13},   {"slip_seq", 'I', 0},   {"slip_date", 'C', 7},   {"pay_date", 'C', 7},
    {"ctrl_code2", 'C', 1}, {"seller", 'C', 8},     {"addr", 'C', 50},       {"in_out_code", 'C', 1},
    {"in_out_no", 'C', 12}, {"rec_date", 'C', 7},   {"in_amt", 'F', 0},      {"out_amt", 'F', 0},
    {"dist_amt", 'F', 0},   {"add_amt", 'F', 0},    {"ap_sum", 'F', 0},      {"pay_amt", 'F', 0},
    {"diff_amt", 'F', 0},   {"ap_total", 'F', 0},   {"cnt", 'I', 0},         {"page_no", 'I', 0},
    {"total_page", 'I', 0}, {"bran_addr", 'C', 60},
};

bool isSet(const QString &flag)
{
    return flag == QLatin1String("Y");
}

} // namespace

int ClaimPrintRules::pageOfLine(int slipSeq)
{
    if (slipSeq <= FirstPageLines)
        return 1;
    const int t = slipSeq - FirstPageLines;
    return t % LaterPageLines == 0 ? t / LaterPageLines + 1 : t / LaterPageLines + 2;
}

int ClaimPrintRules::totalPages(int lines)
{
    // Fifteen lines already count two pages: the first page has no room left for the sums.
    if (lines < FirstPageLines)
        return 1;
    // 14 lines give one page, 15 to 45 give two, and 46 give three: b = 31, so 31 / 30 + 1 + 1. At
    // 45 the quotient is 1 without remainder, and the result agrees with pageOfLine(45).
    const int b = lines - FirstPageLines;
    if (b < LaterPageLines)
        return 2;
    return b / LaterPageLines + 1 + (b % LaterPageLines > 0 ? 1 : 0);
}

QString ClaimPrintRules::workTableName(const QString &userId)
{
    // The name becomes part of SQL text, where a table name cannot be bound as a parameter, so the
    // id is reduced to letters, digits and underscores: "A-12 " turns into "a_12". Lower case has
    // to come first, or capitals would be replaced too.
    QString user = userId.trimmed().toLower();
    user.replace(QRegularExpression(s("[^a-z0-9_]")), s("_"));
    return user.isEmpty() ? WorkTablePrefix : WorkTablePrefix + QLatin1Char('_') + user;
}

QStringList ClaimPrintRules::workColumns()
{
    QStringList names;
    for (const WorkColumn &c : kColumns)
        names << QString::fromLatin1(c.name);
    return names;
}

LocalTable ClaimPrintRules::workTable(const SqlDialect &d, const QString &userId)
{
    QStringList defs;
    for (const WorkColumn &c : kColumns) {
        const QString type = c.kind == 'C'   ? d.textType(c.width)
                             : c.kind == 'F' ? d.realType()
                                             : d.integerType();
        defs << QString::fromLatin1(c.name) + QLatin1Char(' ') + type;
    }
    const QString name = workTableName(userId);
    return {name, s("create table ") + name + s(" (") + defs.join(s(", ")) + QLatin1Char(')'), false};
}

// An empty result turns the exemption off: check() tests for it first, since a slip without a
// vendor number would otherwise match it.
QString ClaimPrintRules::exemptVendor()
{
    return Settings::instance().value(s("claims/print_exempt_vendor")).trimmed();
}

ClaimPrintRules::ClaimPrintRules(ClaimSlipRules &slip, const Db &central, const Db &local,
                                 const QString &table, Prompter &prompter, Output output, QObject *parent)
    : QObject(parent), m_slip(slip), m_central(central), m_local(local), m_table(table), m_prompter(prompter),
      m_output(std::move(output))
{}

// Settles password, state and reprint question in this order, and a refusal has told the user its
// reason before it returns. Shown means here only that printing may go on.
ClaimPrintRules::Outcome ClaimPrintRules::check(Mode mode)
{
    if (m_slip.checkPassword() != ClaimSlipRules::PasswordCheck::Ok) {
        m_prompter.warn(ClaimSlipRules::wrongPasswordPrintText());
        return Outcome::WrongPassword;
    }
    const QString vendor = m_slip.headerText(s("fcty_no"));
    const QString cut = m_slip.headerText(s("cut"));
    // The platform's own vendor number is exempt from the state refusals of preview and store
    // payment slip; printing the claim slip itself is refused for everybody.
    const bool exempt = !exemptVendor().isEmpty() && vendor == exemptVendor();
    if (mode == Mode::StorePayment) {
        if (!exempt && cut != QLatin1String("K")) {
            m_prompter.warn(QStringLiteral("本單尚未請款核帳通過 , 無法列印 !"));
            return Outcome::Refused;
        }
        return Outcome::Shown;
    }
    if (mode == Mode::Print || !exempt) {
        if (isSet(cut)) {
            m_prompter.warn(QStringLiteral("本單已請款核帳通過 , 無法再列印 !"));
            return Outcome::Refused;
        }
        if (isSet(m_slip.headerText(s("ctrl_code1")))) {
            m_prompter.warn(QStringLiteral("本單已收件確認完成 , 無法再列印 !"));
            return Outcome::Refused;
        }
    }
    // The question comes up only for a slip that is marked already, as && stops at an unmarked
    // one. An exempt vendor gets it as well; the store payment slip has returned above and does
    // not.
    if (isSet(m_slip.headerText(s("ctrl_code2"))) &&
        !m_prompter.confirm(QStringLiteral("本單據已列印過 , 是否再重印 ?")))
        return Outcome::Declined;
    return Outcome::Shown;
}

// Callers should pass `error`, because a failed read is noticed here only through it. A slip
// without lines returns true with an empty table, which run() then reports as nothing to print.
// The head office's number is the store's first four characters and 00, so 120103 gives 120100.
bool ClaimPrintRules::fill(const QString &store, const QString &slipNo, DbError *error)
{
    // Runs ahead of the reads and outside the transaction below, so a run that fails later does
    // not leave the previous slip's rows in the table.
    if (!m_local.run(s("delete from ") + m_table, {}, error, "oe025 print table"))
        return false;
    // A branch's documents carry the mailing address of its head office.
    m_address =
        Db::text(m_central.scalar(s("select bran_addr from imbran where bran_comp = :bran_comp"),
                                  {{s("bran_comp"), store.left(4) + s("00")}}, error, "oe025 head office"));
    if (error && *error)
        return false;
    const Params key{{s("bran_comp"), store}, {s("slip_no"), slipNo}};
    const auto lines = m_central.records(
        s("select a.bran_comp, a.fcty_no, a.slip_no, a.slip_date, a.ctrl_code2, a.seller, a.addr,"
          " b.slip_seq, b.in_out_code, b.in_out_no, b.rec_date, b.in_amt, b.out_amt, b.dist_amt,"
          " b.add_amt, b.ap_sum, b.pay_amt"
          " from apmast_t a"
          " join apdet1_t b on (b.bran_comp = a.bran_comp"
          " and b.slip_id   = a.slip_id"
          " and b.yy        = a.yy )"
          " where 1=1"
          " and a.bran_comp = :bran_comp"
          " and a.slip_no   = :slip_no"
          " order by b.slip_seq"),
        key, error, "oe025 print lines");
    if (error && *error)
        return false;
    const int count = m_central
                          .scalar(s("select count(*) cnt from apdet1_t where bran_comp = :bran_comp"
                                    " and slip_no = :slip_no"),
                                  key, error, "oe025 line count")
                          .toInt();
    if (error && *error)
        return false;
    if (lines.empty())
        return true;
    const QString vendor = Db::text(lines.front().value(s("fcty_no")));
    const QString vendorName = Db::text(m_central.scalar(
        s("select fcty_bname from safcty where bran_comp = :bran_comp and fcty_no = :fcty_no"),
        {{s("bran_comp"), store}, {s("fcty_no"), vendor}}, error, "oe025 vendor name"));
    if (error && *error)
        return false;
    // Taken from the slip object, not added up from the lines just read, so m_slip must still hold
    // the slip that is being printed.
    const double apTotal = m_slip.totals().apSum;
    const int pages = totalPages(count);

    QStringList names = workColumns();
    QStringList marks;
    for (const QString &n : names)
        marks << QLatin1Char(':') + n;
    const QString insert = s("insert into ") + m_table + s(" (") + names.join(s(", ")) + s(") values (") +
                           marks.join(s(", ")) + QLatin1Char(')');
    // One transaction for the whole slip: commit() is reached only when every insert has
    // succeeded, and run() reads the rows back only after that.
    Transaction tx(m_local);
    if (!tx.isActive()) {
        if (error)
            *error = tx.error();
        return false;
    }
    for (const QSqlRecord &r : lines) {
        auto text = [&r](const char *column) { return Db::text(r.value(QLatin1String(column))); };
        auto number = [&r](const char *column) { return r.value(QLatin1String(column)).toDouble(); };
        const int seq = r.value(s("slip_seq")).toInt();
        // A return of 500 is stored as -500, so the report's sum of that column turns negative
        // with it. pay_date, diff_amt and bran_addr get no value: the layouts do not print them,
        // and the address reaches the notes through m_address.
        const Params row{
            {s("bran_comp"), text("bran_comp")},
            {s("fcty_no"), text("fcty_no")},
            {s("bran_bname"), m_slip.storeShortName()},
            {s("fcty_bname"), vendorName},
            {s("slip_no"), text("slip_no")},
            {s("slip_seq"), seq},
            {s("slip_date"), text("slip_date")},
            {s("pay_date"), QString()},
            {s("ctrl_code2"), text("ctrl_code2")},
            {s("seller"), text("seller")},
            {s("addr"), text("addr")},
            {s("in_out_code"), text("in_out_code")},
            {s("in_out_no"), text("in_out_no")},
            {s("rec_date"), text("rec_date")},
            {s("in_amt"), number("in_amt")},
            // Returns and reductions print as negative amounts.
            {s("out_amt"), -number("out_amt")},
            {s("dist_amt"), -number("dist_amt")},
            {s("add_amt"), number("add_amt")},
            {s("ap_sum"), number("ap_sum")},
            {s("pay_amt"), number("pay_amt")},
            {s("diff_amt"), QVariant(QMetaType(QMetaType::Double))},
            {s("ap_total"), apTotal},
            {s("cnt"), count},
            {s("page_no"), pageOfLine(seq)},
            {s("total_page"), pages},
            {s("bran_addr"), QString()},
        };
        if (!m_local.run(insert, row, error, "oe025 print row"))
            return false;
    }
    if (!tx.commit()) {
        if (error)
            *error = tx.error();
        return false;
    }
    return true;
}

std::unique_ptr<RowsSource> ClaimPrintRules::rows(DbError *error) const
{
    // The same list names the columns of the source and of the select, so value(i) belongs to
    // names[i]. Sorting by slip_seq keeps page_no ascending, which the layout's page group depends
    // on.
    const QStringList names = workColumns();
    auto source = std::make_unique<RowsSource>(names);
    const auto records =
        m_local.records(s("select ") + names.join(s(", ")) + s(" from ") + m_table + s(" order by slip_seq"),
                        {}, error, "oe025 print rows");
    for (const QSqlRecord &r : records) {
        QVariantList values;
        for (int i = 0; i < names.size(); ++i)
            values << r.value(i);
        source->append(values);
    }
    return source;
}

// Needs at least one row, since flag and key come from row 0; run() has made sure of that.
// m_marked keeps the second document of a run from updating again, as the rows still show the flag
// from before printing.
bool ClaimPrintRules::markPrinted(const RowsSource &rows)
{
    auto value = [&rows](const char *field) { return Db::text(rows.value(0, rows.fieldIndex(s(field)))); };
    // Only the first print marks; a reprint finds the slip marked already.
    if (m_marked || isSet(value("ctrl_code2")))
        return true;
    DbError e;
    if (!m_central.run(s("update apmast_t set ctrl_code2 = 'Y'"
                         " where bran_comp = :bran_comp"
                         " and   slip_no   = :slip_no"),
                       {{s("bran_comp"), value("bran_comp")}, {s("slip_no"), value("slip_no")}}, &e,
                       "oe025 mark printed")) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return false;
    }
    // Set only after the update has worked, so after a failure the next document of the run tries
    // again. The slip object gets the flag too, which makes the next check() ask the reprint
    // question.
    m_marked = true;
    m_slip.setHeaderValue(s("ctrl_code2"), s("Y"));
    return true;
}

// Returns whether the document reached the printer. A failed marking has shown its own message and
// does not change the result, because the paper is out by then.
bool ClaimPrintRules::send(ClaimPrintLayouts::Document document, const RowsSource &rows, bool toPrinter,
                           const QString &mark)
{
    const auto layout = ClaimPrintLayouts::build(document, mark, m_address);
    const ReportOutcome outcome = m_output(*layout, rows, toPrinter);
    if (!wentToPrinter(outcome))
        return false;
    m_printed = true;
    // What the store receives is what counts: a print from the preview marks as well, a preview closed
    // without printing does not, and the store's payment slip never does.
    if (document != ClaimPrintLayouts::Document::StorePayment)
        markPrinted(rows);
    return true;
}

ClaimPrintRules::Outcome ClaimPrintRules::run(Mode mode)
{
    m_printed = false;
    m_marked = false;
    const QString store = m_slip.headerText(s("bran_comp"));
    const QString slipNo = m_slip.headerText(s("slip_no"));
    if (m_slip.header().isEmpty() || slipNo.isEmpty()) {
        m_prompter.warn(QStringLiteral("無資料可列印"));
        return Outcome::Empty;
    }
    const Outcome checked = check(mode);
    if (checked != Outcome::Shown)
        return checked;

    Q_EMIT statusChanged(BusyText);
    // Its destructor empties the status text on each way out from here on, early returns included,
    // so no branch has to do it.
    struct ClearStatus
    {
        ClaimPrintRules *self;
        ~ClearStatus() { Q_EMIT self->statusChanged(QString()); }
    } clear{this};

    DbError e;
    std::unique_ptr<RowsSource> source;
    if (fill(store, slipNo, &e))
        source = rows(&e);
    if (e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return Outcome::Failed;
    }
    if (!source || source->rowCount() == 0) {
        m_prompter.warn(QStringLiteral("無資料可列印"));
        return Outcome::Empty;
    }
    if (mode == Mode::StorePayment) {
        send(ClaimPrintLayouts::Document::StorePayment, *source, false, QString());
        return Outcome::Shown;
    }
    // A slip number the bar code cannot hold stops the run before anything goes out.
    const Code39::Picture picture = Code39::draw(slipNo, ClaimPrintLayouts::BarCodeHeightPx);
    if (!picture.ok()) {
        m_prompter.warn(picture.error);
        return Outcome::Failed;
    }
    // Read from the rows filled before printing, so both sheets of a first print go out without
    // the mark, although the flag is set after the first one.
    const QString mark =
        isSet(Db::text(source->value(0, source->fieldIndex(s("ctrl_code2"))))) ? ReprintMark : QString();
    if (mode == Mode::Preview) {
        send(ClaimPrintLayouts::Document::ClaimSlip, *source, false, mark);
        return Outcome::Shown;
    }
    // When the first sheet does not go out, the second is not offered. The outcome is Shown even
    // so; m_printed tells whether anything reached the printer.
    if (!send(ClaimPrintLayouts::Document::ClaimSlip, *source, true, mark))
        return Outcome::Shown;
    const Prompter::Answer answer =
        m_prompter.show(QStringLiteral("若為網路批次郵寄則可不印 ! \n"
                                       "是否列印 第2張 付款詳細對帳(廠商存查聯)?\n"
                                       "按 Yes 立即列印\n"
                                       "按 No  放棄列印"),
                        Prompter::Yes | Prompter::No, Prompter::Information);
    if (answer == Prompter::Yes)
        send(ClaimPrintLayouts::Document::Reconciliation, *source, true, mark);
    return Outcome::Shown;
}

} // namespace ravo::claims
