// The sales and stock reports on a large platform, against psql running the same statements.
//
//   bench_salesinfo postgresql://user@host:port/db [REPEATS]
//
// For the supplier with the most store links, with every store it is granted selected, it times what a
// window does for one report up to its first preview page: the selected links into the temporary table,
// the report statement, the rows, the layout and the first page laid out. psql runs the same statements
// in one open session; the median of the paired ratios must be at most 1.2. The plans are printed.

#include "bench/common/PsqlBench.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/report/ReportPaginator.h"
#include "salesinfo/ItemRanking.h"
#include "salesinfo/SalesLayouts.h"
#include "salesinfo/SalesReports.h"
#include "salesinfo/VendorItems.h"

#include <QApplication>

using namespace ravo;
using namespace ravo::salesinfo;
using bench::Case;
using bench::out;

namespace {

// Stops the paginator once the first page is laid out, as a preview shows it.
class FirstPage : public ReportSink
{
public:
    // A sink serves a single run: once endPage has raised the count from 0 to 1, done() stays
    // true, so a reused sink would be finished before its first page.
    int pages = 0;
    void endPage(const ReportContext &) override { ++pages; }
    bool done() const override { return pages > 0; }
};

// Both arguments may be temporaries, as in the calls in main: they live until the call returns,
// which covers the whole pagination.
void firstPage(const ReportResult &result, const std::unique_ptr<ReportLayout> &layout)
{
    if (!result.rows) {
        out() << "the report gave no rows\n";
        return;
    }
    FirstPage sink;
    ReportPaginator(*layout, *result.rows).run(sink);
}

// The statements a report run sends: the selected links into the temporary table, the report, the drop.
QList<std::pair<QString, Params>> withLinks(const Db &db, const QString &table, const QList<StoreLink> &links,
                                            const Statement &report)
{
    const SqlDialect &d = db.dialect();
    QList<std::pair<QString, Params>> s;
    // The leading drop clears a table of the same name left in the session, because several cases
    // share tmp1 and the create after it would otherwise fail.
    s.append({d.dropTempTableIfExists(table), {}});
    // The primary key admits a pair of bran_comp and fcty_no once, so a list with the same link
    // twice would fail at the insert.
    s.append({d.createTempTable(table, QStringLiteral("bran_comp %1, fcty_no %2, bran_bname %3, del_flag %4,"
                                                      " primary key (bran_comp, fcty_no)")
                                           .arg(d.textType(6), d.textType(8), d.textType(12), d.textType(1))),
              {}});
    s.append(StoreSelection::insertStatements(d, table, links));
    // PostgreSQL's autovacuum does not gather statistics for temporary tables, so without this the
    // planner would work from default guesses about the number of links.
    s.append({QStringLiteral("analyze ") + table, {}});
    // The plan loops in main tell the statements apart by their first word, so the report has to
    // begin with a lower-case "select" and the drops with "drop".
    s.append({report.sql, report.params});
    s.append({d.dropTempTableIfExists(table), {}});
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // the layouts measure text with the application's fonts
    if (argc < 2) {
        out() << "usage: bench_salesinfo postgresql://user@host:port/db [REPEATS]\n";
        return 2;
    }
    const DbUrl url = DbUrl::parse(QString::fromLocal8Bit(argv[1]));
    // At least three repeats are run: "5" gives 5, while "1" gives 3, and so does text that is not
    // a number, since atoi returns 0 for it.
    const int repeats = argc > 2 ? std::max(3, atoi(argv[2])) : 21;
    DbError e;
    // The conditions are tested left to right, so a connection is attempted only for a valid
    // PostgreSQL address.
    if (!url.isValid() || url.kind != DbUrl::Kind::PostgreSQL ||
        !openDbUrl(url, Connections::DBS0, false, &e)) {
        out() << "cannot open " << url.display() << ": " << e.text() << "\n";
        return 2;
    }
    const Db db(Connections::DBS0);
    ScriptedPrompter prompter;
    Prompter::setCurrent(&prompter);
    Clock &clock = Clock::current();

    // Ties in the count go to the lowest comp_no, so repeated runs on the same data measure the
    // same supplier.
    const auto top = db.records(QStringLiteral("select comp_no, count(*) from fctycomp group by comp_no"
                                               " order by 2 desc, 1 limit 1"));
    if (top.empty()) {
        out() << "no store links: load a demo first (platformctl demo --scale 100)\n";
        return 2;
    }
    const QString company = Db::text(top.front().value(0));
    SessionContext::current().bran_comp = company;

    StoreSelection selection(StoreSelection::Kind::AnyLink, db, prompter);
    selection.queryStores({}, company);
    QList<int> all;
    for (int i = 0; i < selection.candidates().size(); ++i)
        all << i;
    selection.select(all);
    const QList<StoreLink> links = selection.selected();
    // The item report works on its own selection, of kind ItemData, narrowed to the fcty_no of the
    // first link. value(0) gives a default StoreLink when the list is empty, so no position is
    // read out of range.
    StoreSelection itemStores(StoreSelection::Kind::ItemData, db, prompter);
    itemStores.queryStores({QString(), QString(), links.value(0).fcty_no}, company);
    all.clear();
    for (int i = 0; i < itemStores.candidates().size(); ++i)
        all << i;
    itemStores.select(all);
    out() << "supplier " << company << " with " << top.front().value(1).toInt() << " store links, "
          << links.size() << " of them granted and selected\n";

    SalesReports reports(db, prompter, clock);
    const QString today = reports.todayRoc();
    const QString month = reports.latestMonth();
    SalesReports::RealTimeRange week;
    // Six days back plus today makes seven calendar days: for 10 March the range is 4 to 10 March.
    week.dateFrom = ImLib::toRocDate(clock.serverNow().date().addDays(-6));
    week.dateTo = today;
    SalesReports::RealTimeRange weekSummary = week;
    weekSummary.summary = true;
    ItemRanking ranking(db, prompter);
    ItemRanking::Request rankRequest;
    rankRequest.store = links.value(0).bran_comp;
    rankRequest.vendor = links.value(0).fcty_no;

    std::vector<Case> cases;
    // The closures hold main's locals by reference, so reports, links, ranking and items must stay
    // alive until compare() has finished with the cases.
    auto add = [&](const QString &title, QList<std::pair<QString, Params>> statements,
                   std::function<void()> run) {
        cases.push_back(Case{title, std::move(statements), std::move(run)});
    };
    // The table name is given twice, to withLinks, which creates the table, and to the statement,
    // which reads it; the two must match.
    add(QStringLiteral("28-day sales (oe033)"),
        withLinks(db, QStringLiteral("tmp2"), links,
                  SalesReports::sales28Statement(QStringLiteral("tmp2"), SalesReports::Sort::ByItem)),
        [&] { firstPage(reports.sales28(links, SalesReports::Sort::ByItem), SalesLayouts::sales28({})); });
    add(QStringLiteral("monthly sales (oe037)"),
        withLinks(db, QStringLiteral("tmp3"), links,
                  SalesReports::monthlyStatement(QStringLiteral("tmp3"), month, SalesReports::Sort::ByItem)),
        [&] {
            firstPage(reports.monthly(links, month, SalesReports::Sort::ByItem), SalesLayouts::monthly({}));
        });
    add(QStringLiteral("item sales and stock (oe035)"),
        withLinks(db, QStringLiteral("tmp1"), links,
                  SalesReports::itemStockStatement(QStringLiteral("tmp1"), today)),
        [&] { firstPage(reports.itemStock(links), SalesLayouts::itemStock({})); });
    add(QStringLiteral("real-time sales, a week in detail (oe039)"),
        withLinks(db, QStringLiteral("tmp1"), links,
                  SalesReports::realTimeStatement(QStringLiteral("tmp1"), week)),
        [&] {
            // The call gets a fresh copy, so each repeat starts from the same range whatever the
            // report does with it.
            SalesReports::RealTimeRange r = week;
            firstPage(reports.realTime(links, r), SalesLayouts::realTimeDetail({}));
        });
    add(QStringLiteral("real-time sales, a week summed (oe039b)"),
        withLinks(db, QStringLiteral("tmp1"), links,
                  SalesReports::realTimeStatement(QStringLiteral("tmp1"), weekSummary)),
        [&] {
            SalesReports::RealTimeRange r = weekSummary;
            firstPage(reports.realTime(links, r), SalesLayouts::realTimeSummary({}));
        });
    {
        const int count = ItemRanking::parseCount(rankRequest.count);
        const Statement s = ItemRanking::statement(rankRequest, db.dialect(), count);
        // The ranking is for one store and vendor, so no temporary table is built; the lookup of
        // the link and the row count of powrsa stand around the ranking statement in psql's list.
        add(QStringLiteral("item ranking (oe036)"),
            {{QStringLiteral("select ctrl_code3, comp_no from fctycomp where bran_comp = :bran_comp and "
                             "fcty_no = :fcty_no"),
              {{QStringLiteral("bran_comp"), rankRequest.store},
               {QStringLiteral("fcty_no"), rankRequest.vendor}}},
             {s.sql, s.params},
             {QStringLiteral("select count(*) as cnt from powrsa where bran_comp = :bran_comp"),
              {{QStringLiteral("bran_comp"), rankRequest.store}}}},
            [&] {
                ItemRanking::Request r = rankRequest;
                firstPage(ranking.run(r), SalesLayouts::ranking({}));
            });
    }
    VendorItems items(db, prompter);
    add(QStringLiteral("item data (oe042)"),
        withLinks(
            db, QStringLiteral("tmp1"), itemStores.selected(),
            VendorItems::statement(QStringLiteral("tmp1"), QString(), QString(), VendorItems::Sort::ByItem)),
        [&] {
            firstPage(items.run(itemStores.selected(), QString(), QString(), VendorItems::Sort::ByItem),
                      SalesLayouts::vendorItems({}));
        });

    const bool allWithin = bench::compare(url, cases, repeats);
    if (!prompter.texts.isEmpty())
        out() << "messages: " << prompter.texts.join(QStringLiteral(" / ")) << "\n";
    for (const Case &c : cases) {
        out() << "\n== plans: " << c.title << " ==\n";
        out().flush();
        // The report statement needs its temporary table.
        for (const auto &[sql, params] : c.statements)
            if (!sql.startsWith(QLatin1String("select")) && !sql.startsWith(QLatin1String("drop")))
                db.run(sql, params);
        // This has to stand between the two loops: the first has created and filled the table, and
        // the second drops it so that the next case can create the same name again.
        bench::explain(db, c);
        // Both drops of a list are sent; the second finds no table, which the "if exists" form
        // allows.
        for (const auto &[sql, params] : c.statements)
            if (sql.startsWith(QLatin1String("drop")))
                db.run(sql, params);
    }
    out().flush();
    // 1 means that a case was over the limit, while 2 above means that nothing could be measured.
    return allWithin ? 0 : 1;
}
