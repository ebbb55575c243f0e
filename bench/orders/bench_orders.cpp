// The order window's queries on a large platform, against psql running the same statements.
//
//   bench_orders postgresql://user@host:port/db [REPEATS]
//
// For the supplier with the most store links it times, in this process, what the window's rules run:
// the order query up to its first grid page (the count and the first page, as the grid reads them)
// and the re-read of the first slip's header that follows, once by a store code and once by a slip
// date, and the pending-store list. psql then runs the very same statements in one session kept
// open, each as PREPARE / EXECUTE / DEALLOCATE as the Qt driver sends them, and its \timing is summed
// per run; the two sides take turns, and the median of the paired ratios must be at most 1.2. Both
// sides start alike: the database is analysed once by the caller (orders.sh) before either connects,
// and the program works on a connection of its own opened as a user's start opens it, not on the
// one that looked the platform over. The rows each side found are compared before the time counts.
// The plans that give the times are printed with EXPLAIN (ANALYZE, BUFFERS).

#include "bench/common/PsqlBench.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/DbUrl.h"
#include "foundation/SessionContext.h"
#include "foundation/schema/SchemaBuilder.h"
#include "foundation/workwindow/PagedQueryModel.h"
#include "orders/OrderPickupRules.h"
#include "orders/OrderQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace ravo;
using namespace ravo::orders;
using namespace ravo::slips;

namespace {

using bench::Case;
using bench::out;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        out() << "usage: bench_orders postgresql://user@host:port/db [REPEATS]\n";
        return 2;
    }
    const DbUrl url = DbUrl::parse(QString::fromLocal8Bit(argv[1]));
    const int repeats = argc > 2 ? std::max(3, atoi(argv[2])) : 31;
    DbError e;
    if (!url.isValid() || url.kind != DbUrl::Kind::PostgreSQL ||
        !openDbUrl(url, Connections::DBS0, false, &e)) {
        out() << "cannot open " << url.display() << ": " << e.text() << "\n";
        return 2;
    }
    const Db db(Connections::DBS0);
    // A platform loaded by an older build gets the indexes of this one, as the programs' upgrade does.
    QElapsedTimer clock;
    clock.start();
    if (!schema::SchemaBuilder(db, schema::central()).upgrade(&e)) {
        out() << "schema upgrade failed: " << e.detail() << "\n";
        return 2;
    }
    out() << "schema checked in " << clock.elapsed() << " ms\n";

    const auto top = db.records(QStringLiteral("select comp_no, count(*) from fctycomp group by comp_no"
                                               " order by 2 desc, 1 limit 1"));
    if (top.empty()) {
        out() << "no store links: load a demo first (platformctl demo --scale 100)\n";
        return 2;
    }
    const QString company = Db::text(top.front().value(0));
    SessionContext::current().bran_comp = company;
    const Params companyParam{{QStringLiteral("gBran_comp"), company}};
    const QString pendingOrders =
        QStringLiteral(" from epuslpm a where a.slip_code = 'P' and (a.get_date = '' or a.get_date is null)"
                       " and (a.close_yn = '' or a.close_yn = 'N' or a.close_yn is null) and ") +
        orderSql::linkedThrough(QStringLiteral("a"), QStringLiteral("fcty_no"));
    const QString store =
        Db::text(db.scalar(QStringLiteral("select a.bran_comp") + pendingOrders +
                               QStringLiteral(" group by a.bran_comp order by count(*) desc,"
                                              " a.bran_comp limit 1"),
                           companyParam));
    const QString date =
        Db::text(db.scalar(QStringLiteral("select max(a.slip_date)") + pendingOrders, companyParam));
    const int totalSlips = db.scalar(QStringLiteral("select count(*) from epuslpm")).toInt();
    out() << "platform: " << totalSlips << " slip headers; supplier " << company << " with "
          << top.front().value(1).toInt() << " store links; store " << store << ", slip date " << date
          << "\n";

    // The program's own connection, opened the way the window's start opens it.
    const QString programConnection = QStringLiteral("bench_program");
    if (!openDbUrl(url, programConnection, false, &e)) {
        out() << "cannot open " << url.display() << ": " << e.text() << "\n";
        return 2;
    }
    const Db programDb(programConnection);
    ScriptedPrompter prompter;
    Prompter::setCurrent(&prompter);
    OrderPickupRules rules(programDb, prompter, Clock::current());

    auto orderCase = [&](const QString &title, const OrderConditions &c) {
        Params params;
        const QString sql = orderSql::select(db.dialect(), c, company, &params);
        Params page = params;
        page.insert(QStringLiteral("ravo_page_n"), OrderPickupRules::ResultPageSize);
        page.insert(QStringLiteral("ravo_page_o"), 0);
        const QString pageSql = sql + QStringLiteral(" limit :ravo_page_n offset :ravo_page_o");
        // The first slip's key, for the header re-read the rules do after the query.
        const auto first = db.records(pageSql, page);
        Params key;
        if (!first.empty()) {
            for (const char *field : {"bran_comp", "slip_code", "slip_id"})
                key.insert(QString::fromLatin1(field), first.front().value(QString::fromLatin1(field)));
        }
        Case k;
        k.title = title;
        k.statements = {{QStringLiteral("select count(*) from (") + sql + QStringLiteral(") ravo_q"), params},
                        {pageSql, page}};
        if (!key.isEmpty())
            k.statements.append({QStringLiteral("select * from epuslpm where bran_comp = :bran_comp"
                                                " and slip_code = :slip_code and slip_id = :slip_id"),
                                 key});
        k.run = [&rules, c] {
            OrderConditions conditions = c;
            rules.query(conditions);
            rules.result()->data(rules.result()->index(0, 0)); // the first visible row
        };
        // The count, then the first page's slip keys.
        k.programRows = [&rules] {
            QStringList rows{QString::number(rules.resultCount())};
            PagedQueryModel *m = rules.result();
            for (int r = 0; r < std::min(rules.resultCount(), OrderPickupRules::ResultPageSize); ++r)
                rows << QStringList{Db::text(m->value(r, QStringLiteral("bran_comp"))),
                                    Db::text(m->value(r, QStringLiteral("slip_code"))),
                                    Db::text(m->value(r, QStringLiteral("slip_id")))}
                            .join(QLatin1Char('|'));
            return rows;
        };
        k.checkSql = {bench::filled(k.statements[0].first, params),
                      bench::filled(QStringLiteral("select bran_comp, slip_code, slip_id from (") + pageSql +
                                        QStringLiteral(") ravo_p"),
                                    page)};
        return k;
    };
    OrderConditions byStore;
    byStore.store = store;
    OrderConditions byDate;
    byDate.slipDate = date;
    std::vector<Case> cases;
    cases.push_back(orderCase(QStringLiteral("order query by store code"), byStore));
    cases.push_back(orderCase(QStringLiteral("order query by slip date"), byDate));
    {
        Case k;
        k.title = QStringLiteral("pending-store list");
        const QString sql = orderSql::pendingStores(db.dialect());
        k.statements = {{sql, companyParam}};
        k.run = [&rules] { rules.loadPendingStores(); };
        k.programRows = [&rules] {
            QStringList rows;
            for (const auto &p : rules.pendingStores())
                rows << p.store + QLatin1Char('|') + p.slipCode;
            return rows;
        };
        k.checkSql = {bench::filled(sql, companyParam)};
        cases.push_back(k);
    }

    const bool allWithin = bench::compare(url, cases, repeats, 1.2, [&rules](const Case &c) {
        if (c.title.startsWith(QStringLiteral("order query")))
            out() << "  rows counted: " << rules.resultCount() << "\n";
    });
    for (const Case &c : cases) {
        out() << "\n== plans: " << c.title << " ==\n";
        out().flush();
        bench::explain(db, c);
    }
    out().flush();
    return allWithin ? 0 : 1;
}
