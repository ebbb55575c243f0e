// The order summary report on a large platform, against psql running the same statements.
//
//   bench_summaries postgresql://user@host:port/db [REPEATS]
//
// For the supplier with the most store links, every picked-up order of the 31 days up to its latest
// order is selected; what the window does for one report up to its first preview page is timed: the
// selected slips into the temporary table, the grouped statement, the rows, the layout and the first page
// laid out. psql runs the same statements in one open session; the median of the paired ratios must be
// at most 1.2. Both sides must give the same summary (row count and total quantity). Prints PASS or FAIL.

#include "bench/common/PsqlBench.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/report/ReportPaginator.h"
#include "summaries/SlipSummary.h"
#include "summaries/SummaryLayouts.h"

#include <QApplication>
#include <QRegularExpression>

using namespace ravo;
using namespace ravo::summaries;
using bench::Case;
using bench::out;

namespace {

// done() turns true after the first endPage, which ends the pagination there; the timed closure
// makes a new sink for each run because the count is never reset.
class FirstPage : public ReportSink
{
public:
    int pages = 0;
    void endPage(const ReportContext &) override { ++pages; }
    bool done() const override { return pages > 0; }
};

// A statement with its values written in, as a psql script holds it.
QString inlined(const QString &sql, const Params &params)
{
    // The name is matched whole, so ":s" never replaces the front of ":slip". A colon directly
    // before a letter counts as a placeholder wherever it stands, so the statements must hold no
    // "::text" cast and no such text in quotes.
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QString text;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        // For "x = :a and y = :b" the loop adds "x = ", the literal of a, " and y = " and the
        // literal of b; the return adds whatever follows the last placeholder.
        text += sql.mid(last, m.capturedStart() - last) + bench::literal(params.value(m.captured(1)));
        last = m.capturedEnd();
    }
    return text + sql.mid(last);
}

struct Totals
{
    // -1 means that no answer came, which keeps a failed query apart from a summary of 0 rows.
    int rows = -1;
    double qty = 0;
};

// psql's own answer: the case's statements, the summary counted and summed instead of listed.
Totals psqlTotals(const DbUrl &url, const QList<std::pair<QString, Params>> &statements)
{
    QString script;
    for (const auto &[sql, params] : statements) {
        const QString text = inlined(sql, params);
        // Only a select is wrapped; the other statements go as they are. The sum over no rows is
        // null and coalesce makes it 0, so an empty summary still answers "0|0".
        if (text.startsWith(QLatin1String("select")))
            script += QStringLiteral("select count(*), coalesce(sum(qty), 0) from (%1) s;\n").arg(text);
        else
            script += text + QStringLiteral(";\n");
    }
    QProcess p;
    // Unaligned output without headings gives a line like "12|340". ON_ERROR_STOP ends the script
    // at the first failed statement, so the summary is not counted over a table that was not
    // filled.
    p.start(QStringLiteral("psql"), bench::psqlArgs(url)
                                        << QStringLiteral("-A") << QStringLiteral("-t")
                                        << QStringLiteral("-v") << QStringLiteral("ON_ERROR_STOP=1"));
    p.write(script.toUtf8());
    // End of input tells psql to finish; the wait then lasts at most ten minutes.
    p.closeWriteChannel();
    p.waitForFinished(600000);
    Totals t;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('|'));
        // Lines with other than two cells, such as the tag of a create or an insert, are passed
        // over.
        if (cells.size() == 2) {
            t.rows = cells.at(0).toInt();
            t.qty = cells.at(1).toDouble();
        }
    }
    if (t.rows < 0)
        out() << "psql: " << QString::fromUtf8(p.readAllStandardError()) << "\n";
    return t;
}

// Adds up the rows the program fetched, as psql does in its query, so the two sides compare by
// count and sum. A result without rows keeps the count at -1.
Totals programTotals(const SlipSummary::Result &r)
{
    Totals t;
    if (!r.rows)
        return t;
    t.rows = r.rows->rowCount();
    for (int i = 0; i < t.rows; ++i)
        t.qty += r.rows->value(i, r.rows->fieldIndex(QStringLiteral("qty"))).toDouble();
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // the layouts measure text with the application's fonts
    if (argc < 2) {
        out() << "usage: bench_summaries postgresql://user@host:port/db [REPEATS]\n";
        return 2;
    }
    const DbUrl url = DbUrl::parse(QString::fromLocal8Bit(argv[1]));
    const int repeats = argc > 2 ? std::max(3, atoi(argv[2])) : 21;
    DbError e;
    if (!url.isValid() || url.kind != DbUrl::Kind::PostgreSQL ||
        !openDbUrl(url, Connections::DBS0, false, &e)) {
        out() << "cannot open " << url.display() << ": " << e.text() << "\n";
        return 2;
    }
    const Db db(Connections::DBS0);
    ScriptedPrompter prompter;
    Prompter::setCurrent(&prompter);

    const auto top = db.records(QStringLiteral("select comp_no, count(*) from fctycomp group by comp_no"
                                               " order by 2 desc, 1 limit 1"));
    if (top.empty()) {
        out() << "no store links: load a demo first (platformctl demo --scale 100)\n";
        return 2;
    }
    const QString company = Db::text(top.front().value(0));
    SessionContext::current().bran_comp = company;
    // The link restriction takes the company from gBran_comp, hence the name it is bound under.
    // Without a matching order the max is null, and the date check below ends the run.
    const QString last = Db::text(db.scalar(
        QStringLiteral(
            "select max(a.slip_date) from epuslpm a where a.slip_code = 'P' and a.get_date > '0000000'"
            " and ") +
            db.dialect().linkRestriction(QStringLiteral("a")),
        {{QStringLiteral("gBran_comp"), company}}));
    const QDate lastDay = ImLib::fromRocDate(last);
    if (!lastDay.isValid()) {
        out() << "supplier " << company << " has no picked-up orders\n";
        return 2;
    }
    SlipCriteria criteria;
    // Thirty days back with both ends counted makes 31: a last day of 31 March gives 1 March.
    criteria.dateFrom = ImLib::toRocDate(lastDay.addDays(-30));
    criteria.dateTo = last;

    SlipSummary summary(SummarySetup::orders(), db, prompter);
    if (summary.querySlips(criteria, company) != SlipSummary::QueryOutcome::Listed) {
        out() << "no slips listed: " << prompter.texts.join(QStringLiteral(" / ")) << "\n";
        return 2;
    }
    QList<int> all;
    for (int i = 0; i < summary.candidates().size(); ++i)
        all << i;
    summary.select(all);
    QSet<QString> stores;
    for (const SummarySlip &s : summary.selected())
        stores.insert(s.bran_comp);
    out() << "supplier " << company << " with " << top.front().value(1).toInt() << " store links; "
          << summary.selected().size() << " picked-up orders of " << stores.size() << " stores from "
          << criteria.dateFrom << " to " << criteria.dateTo << " selected\n";

    // This is the setup the summary object was built with, so psql's statements use the same
    // temporary table name and the same kind of slips.
    const SummarySetup setup = SummarySetup::orders();
    const SqlDialect &d = db.dialect();
    std::vector<Case> cases;
    bool same = true;
    for (const SummaryForm form : {SummaryForm::ByItem, SummaryForm::ByDate}) {
        QList<std::pair<QString, Params>> statements;
        statements.append({d.dropTempTableIfExists(setup.tempTable), {}});
        statements.append({d.createTempTable(setup.tempTable, SlipSummary::tempTableColumns(d)), {}});
        statements.append(SlipSummary::insertStatements(d, setup.tempTable, summary.selected()));
        statements.append({QStringLiteral("analyze ") + setup.tempTable, {}});
        const SummaryStatement s = SlipSummary::summaryStatement(setup, form, setup.tempTable);
        statements.append({s.sql, s.params});

        const Totals ours = programTotals(summary.summarize(form));
        const Totals theirs = psqlTotals(url, statements);
        // The quantities are sums of doubles that may have been added in another order, so they
        // are compared within a millionth. The last condition keeps two failures, -1 and -1, or
        // two empty summaries, 0 and 0, from passing as a match.
        const bool match = ours.rows == theirs.rows && qAbs(ours.qty - theirs.qty) < 1e-6 && ours.rows > 0;
        same = same && match;
        const QString title = form == SummaryForm::ByItem
                                  ? QStringLiteral("order summary per item (oe023a)")
                                  : QStringLiteral("order summary per date and item (oe023b)");
        out() << title << ": program " << ours.rows << " rows, quantity " << QString::number(ours.qty, 'f', 2)
              << "; psql " << theirs.rows << " rows, quantity " << QString::number(theirs.qty, 'f', 2)
              << (match ? " (same)\n" : " (DIFFERENT)\n");
        // form is captured by value because it ends with its pass of the loop, while summary is
        // held by reference and has to outlive compare().
        cases.push_back(Case{title, statements, [&summary, form, setup] {
                                 SlipSummary::Result r = summary.summarize(form);
                                 if (!r.rows)
                                     return;
                                 const auto rows = SummaryLayouts::printRows(setup, *r.rows, r.numberLines);
                                 const auto layout = SummaryLayouts::layout(setup, form, {});
                                 FirstPage sink;
                                 ReportPaginator(*layout, *rows).run(sink);
                             }});
    }

    const bool within = bench::compare(url, cases, repeats);
    if (!prompter.texts.isEmpty())
        out() << "messages: " << prompter.texts.join(QStringLiteral(" / ")) << "\n";
    for (const Case &c : cases) {
        out() << "\n== plan: " << c.title << " ==\n";
        out().flush();
        // The leading drop is run too, which clears the table the previous case left under the
        // same name. The list has no closing drop, so the table is still filled when explain()
        // runs.
        for (const auto &[sql, params] : c.statements)
            if (!sql.startsWith(QLatin1String("select")))
                db.run(sql, params);
        bench::explain(db, c);
    }
    out() << (within && same ? "PASS" : "FAIL") << "\n";
    out().flush();
    // Speed alone is not enough: a program within the limit whose totals differ from psql's in
    // either form still exits with 1.
    return within && same ? 0 : 1;
}
