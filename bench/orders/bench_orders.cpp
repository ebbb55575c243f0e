// The order window's queries on a large platform, against psql running the same statements.
//
//   bench_orders postgresql://user@host:port/db [REPEATS]
//
// For the supplier with the most store links it times, in this process, what the window runs: the
// order query up to its first grid page (the count and the first page, as the grid reads them), once
// by a store code and once by a slip date, and the pending-store list. psql then runs the very same
// statements in one session kept open, each as PREPARE / EXECUTE / DEALLOCATE as the Qt driver sends
// them, and its \timing is summed per run; the two sides take turns, and the median of the paired
// ratios must be at most 1.2. The plans that give the times are printed with EXPLAIN (ANALYZE, BUFFERS).

#include "foundation/Connections.h"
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

namespace {

QTextStream out(stdout);

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The statement as PREPARE / EXECUTE / DEALLOCATE with the values written out as Qt's driver writes them.
struct Prepared
{
    QString prepare;
    QString execute;
    QString deallocate;
};

QString literal(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::LongLong)
        return v.toString();
    return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

Prepared prepared(const QString &name, const QString &sql, const Params &params)
{
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList order;
    QString text;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        const QString key = m.captured(1);
        if (!order.contains(key))
            order << key;
        text += sql.mid(last, m.capturedStart() - last) + QLatin1Char('$') +
                QString::number(order.indexOf(key) + 1);
        last = m.capturedEnd();
    }
    text += sql.mid(last);
    QStringList values;
    for (const QString &key : std::as_const(order))
        values << literal(params.value(key));
    return {QStringLiteral("prepare %1 as %2;").arg(name, text),
            QStringLiteral("execute %1(%2);").arg(name, values.join(QStringLiteral(", "))),
            QStringLiteral("deallocate %1;").arg(name)};
}

struct Case
{
    QString title;
    QList<std::pair<QString, Params>> statements; // as the program sends them, in order
    std::function<void()> run;                    // the program's own work
};

QStringList psqlArgs(const DbUrl &url)
{
    return {QStringLiteral("-X"), QStringLiteral("-q"),
            QStringLiteral("-h"), url.host,
            QStringLiteral("-p"), QString::number(url.port),
            QStringLiteral("-U"), url.user,
            QStringLiteral("-d"), url.database};
}

// One psql session kept open for the whole case, so that its connection is as warm as the program's;
// each run's statements are written to it and its \timing lines read back and summed.
class PsqlSession
{
public:
    explicit PsqlSession(const DbUrl &url)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!url.password.isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), url.password);
        m_p.setProcessEnvironment(env);
        m_p.setProcessChannelMode(QProcess::MergedChannels);
        m_p.start(QStringLiteral("psql"), psqlArgs(url)
                                              << QStringLiteral("-o") << QStringLiteral("/dev/null"));
        m_p.waitForStarted();
        m_p.write("\\timing on\n");
    }
    ~PsqlSession()
    {
        m_p.write("\\q\n");
        m_p.closeWriteChannel();
        m_p.waitForFinished(10000);
    }

    // Milliseconds of one run of the case's statements; -1 when psql did not answer.
    double run(const Case &c)
    {
        QString script;
        int n = 0;
        for (const auto &[sql, params] : c.statements) {
            const Prepared p = prepared(QStringLiteral("bench_%1").arg(++n), sql, params);
            script += p.prepare + QLatin1Char('\n') + p.execute + QLatin1Char('\n') + p.deallocate +
                      QLatin1Char('\n');
        }
        m_p.write(script.toUtf8());
        static const QRegularExpression time(QStringLiteral("Time: ([0-9.]+) ms"));
        const int expected = int(c.statements.size()) * 3;
        double sum = 0;
        int seen = 0;
        while (seen < expected) {
            const qsizetype eol = m_buffer.indexOf('\n');
            if (eol < 0) {
                if (!m_p.waitForReadyRead(120000))
                    return -1;
                m_buffer += m_p.readAll();
                continue;
            }
            const QString line = QString::fromUtf8(m_buffer.left(eol));
            m_buffer.remove(0, eol + 1);
            const auto m = time.match(line);
            if (m.hasMatch()) {
                sum += m.captured(1).toDouble();
                ++seen;
            } else if (!line.trimmed().isEmpty()) {
                out << "psql: " << line << "\n";
            }
        }
        return sum;
    }

private:
    QProcess m_p;
    QByteArray m_buffer;
};

// The plans of the case's statements as the program's own session gets them (values written in, which
// gives the same plan as the first execution of the prepared statement).
void explain(const Db &db, const Case &c)
{
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    for (const auto &[sql, params] : c.statements) {
        QString filled;
        qsizetype last = 0;
        for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
            const auto m = it.next();
            filled += sql.mid(last, m.capturedStart() - last) + literal(params.value(m.captured(1)));
            last = m.capturedEnd();
        }
        filled += sql.mid(last);
        DbError error;
        out << "-- " << filled << "\n";
        for (const QSqlRecord &row :
             db.records(QStringLiteral("explain (analyze, buffers) ") + filled, {}, &error))
            out << row.value(0).toString() << "\n";
        if (error)
            out << "explain failed: " << error.text() << "\n";
        out << "\n";
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: bench_orders postgresql://user@host:port/db [REPEATS]\n";
        return 2;
    }
    const DbUrl url = DbUrl::parse(QString::fromLocal8Bit(argv[1]));
    const int repeats = argc > 2 ? std::max(3, atoi(argv[2])) : 31;
    DbError e;
    if (!url.isValid() || url.kind != DbUrl::Kind::PostgreSQL ||
        !openDbUrl(url, Connections::DBS0, false, &e)) {
        out << "cannot open " << url.display() << ": " << e.text() << "\n";
        return 2;
    }
    const Db db(Connections::DBS0);
    // A platform loaded by an older build gets the indexes of this one, as the programs' upgrade does.
    QElapsedTimer clock;
    clock.start();
    if (!schema::SchemaBuilder(db, schema::central()).upgrade(&e)) {
        out << "schema upgrade failed: " << e.detail() << "\n";
        return 2;
    }
    db.run(QStringLiteral("vacuum analyze epuslpm"));
    db.run(QStringLiteral("analyze fctycomp"));
    out << "schema upgraded and analysed in " << clock.elapsed() << " ms\n";

    const auto top = db.records(QStringLiteral("select comp_no, count(*) from fctycomp group by comp_no"
                                               " order by 2 desc, 1 limit 1"));
    if (top.empty()) {
        out << "no store links: load a demo first (platformctl demo --scale 100)\n";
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
    out << "platform: " << totalSlips << " slip headers; supplier " << company << " with "
        << top.front().value(1).toInt() << " store links; store " << store << ", slip date " << date << "\n";

    PagedQueryModel model;
    model.setPageSize(OrderPickupRules::ResultPageSize);
    auto orderCase = [&](const QString &title, const OrderConditions &c) {
        Params params;
        const QString sql = orderSql::select(db.dialect(), c, company, &params);
        Params page = params;
        page.insert(QStringLiteral("ravo_page_n"), OrderPickupRules::ResultPageSize);
        page.insert(QStringLiteral("ravo_page_o"), 0);
        Case k;
        k.title = title;
        k.statements = {{QStringLiteral("select count(*) from (") + sql + QStringLiteral(") ravo_q"), params},
                        {sql + QStringLiteral(" limit :ravo_page_n offset :ravo_page_o"), page}};
        k.run = [&model, &db, sql, params] {
            DbError error;
            if (!model.setQuery(db, sql, params, &error))
                out << "query failed: " << error.detail() << "\n";
            model.data(model.index(0, 0)); // the first visible row comes from the page already read
        };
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
        k.run = [&db, sql, companyParam] {
            DbError error;
            const auto rows = db.records(sql, companyParam, &error);
            if (error)
                out << "pending list failed: " << error.detail() << "\n";
        };
        cases.push_back(k);
    }

    bool allWithin = true;
    for (const Case &c : cases) {
        PsqlSession psql(url);
        for (int w = 0; w < 2; ++w) {
            c.run(); // warm the caches and both sessions
            psql.run(c);
        }
        // Taken in turns, one run of each side after the other, so that whatever else the machine is
        // doing weighs on both alike.
        std::vector<double> ours, theirs;
        for (int r = 0; r < repeats; ++r) {
            QElapsedTimer t;
            t.start();
            c.run();
            ours.push_back(t.nsecsElapsed() / 1e6);
            const double one = psql.run(c);
            if (one >= 0)
                theirs.push_back(one);
        }
        // Each run is paired with the psql run right after it; the median of the pairs' ratios is what
        // the target is judged on, as it is least moved by the rest of the machine's work.
        std::vector<double> pairs;
        for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
            if (theirs[i] > 0)
                pairs.push_back(ours[i] / theirs[i]);
        }
        const double ratio = median(pairs);
        const bool met = ratio > 0 && ratio <= 1.2;
        allWithin = allWithin && met;
        out << QStringLiteral("%1: program %2 ms, psql %3 ms (medians of %4 runs; fastest %5 / %6 ms),"
                              " ratio %7 %8\n")
                   .arg(c.title)
                   .arg(median(ours), 0, 'f', 2)
                   .arg(median(theirs), 0, 'f', 2)
                   .arg(repeats)
                   .arg(*std::min_element(ours.begin(), ours.end()), 0, 'f', 2)
                   .arg(theirs.empty() ? 0.0 : *std::min_element(theirs.begin(), theirs.end()), 0, 'f', 2)
                   .arg(ratio, 0, 'f', 2)
                   .arg(met ? QStringLiteral("(target <= 1.2: met)")
                            : QStringLiteral("(target <= 1.2: MISSED)"));
        if (c.title.startsWith(QStringLiteral("order query")))
            out << "  rows counted: " << model.rowCount() << "\n";
        out.flush();
    }
    for (const Case &c : cases) {
        out << "\n== plans: " << c.title << " ==\n";
        out.flush();
        explain(db, c);
    }
    out.flush();
    return allWithin ? 0 : 1;
}
