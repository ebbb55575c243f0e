// The replenishment suggestion table's generation for one store with 20,000 items of the vendor, on
// PostgreSQL, against (a) one hand-written set-based statement computing the same suggestions run by
// psql and (b) the literal item-by-item method.
//
//   bench_replenishment postgresql://user@host:port/db [ITEMS]
//
// The database is filled by the benchmark (its replenishment tables are emptied first). The generation
// is timed as the window runs it: the statements, the rows fetched into the program and the item rules
// applied; the suggestions written into the local work table are timed apart. psql runs its statement
// in one session with \timing, its rows going to /dev/null. The item-by-item method runs once. The
// generation must stay within 1.5 times psql's statement and be at least 20 times faster than the
// item-by-item method; both sides must agree on the suggestions.

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/DbUrl.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/schema/SchemaBuilder.h"
#include "replenishment/SuggestionGenerator.h"
#include "replenishment/SuggestionTableRules.h"
#include "tests/replenishment/ItemByItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace ravo;
using namespace ravo::replenishment;

namespace {

// One stream serves the helpers and main alike; Qt::endl flushes it at each line's end, so a
// message is out before the next long step starts.
QTextStream out(stdout);

const QString kStore = QStringLiteral("110101");
const QString kVendor = QStringLiteral("20001001");
const QString kOther = QStringLiteral("30003003");

// Takes its vector by value so the caller's order survives the sort. With 7 timings the index is
// 3, the fourth smallest; an even count gives the upper of the two middle values, and no values
// give 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The error is printed here, and the result only tells whether the statement succeeded.
bool run(const Db &db, const QString &sql)
{
    DbError e;
    if (!db.run(sql, {}, &e)) {
        out << "failed: " << e.detail() << Qt::endl;
        return false;
    }
    return true;
}

// Rows written many at a time; every value is made here, so literals are safe.
class Batch
{
public:
    // The head is the insert up to its column list; every row added later must give its values in
    // that column order.
    Batch(const Db &db, const QString &head) : m_db(db), m_head(head) {}
    // Sends the last rows, fewer than 500, when the batch goes out of scope. The database
    // therefore must still be open at that point.
    ~Batch() { flush(); }
    void add(const QString &values)
    {
        m_rows << QLatin1Char('(') + values + QLatin1Char(')');
        if (m_rows.size() >= 500)
            flush();
    }
    void flush()
    {
        // An empty batch sends nothing, since "values" with no row after it is not valid SQL. This
        // also lets the destructor call flush right after a full batch went out.
        if (!m_rows.isEmpty())
            run(m_db, m_head + QStringLiteral(" values ") + m_rows.join(QLatin1Char(',')));
        // Cleared whether or not the insert succeeded, so a refused batch is not sent again with
        // the next rows.
        m_rows.clear();
    }

private:
    Db m_db;
    QString m_head;
    QStringList m_rows;
};

// Adds the quotes and escapes nothing: the text must not hold a single quote itself, which would
// end the literal early.
QString q(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Empties the tables, writes the fixed rows of the store and vendor, then draws the items at
// random. Tables not named in the delete list keep what they held.
void fill(const Db &db, int items)
{
    for (const char *t : {"saitfc", "imitem", "imbaln", "powrsa", "sagift", "sasagi", "saupcf", "sacvac", "sacval",
                          "safcty", "fctycomp", "imbran"})
        run(db, QStringLiteral("delete from ") + QLatin1String(t));
    run(db, QStringLiteral("insert into imbran (bran_comp, bran_bname, bran_addr, store_type) values ('110101',"
                           " '好鄰居一店', '台北市中山區南京東路一段1號', '3')"));
    run(db, QStringLiteral("insert into safcty (bran_comp, fcty_no, fcty_bname, ord_day, ready_day) values ('110101',"
                           " '20001001', '大同食品', 14, 7)"));
    run(db, QStringLiteral("insert into fctycomp (bran_comp, fcty_no, comp_no, ctrl_code3, ctrl_code4) values"
                           " ('110101', '20001001', '200010', 'Y', 'Y')"));
    // The numbers are factors picked by position, with none at 4. A category without a row in
    // sacvac, such as A02, takes the average of all four: 4.15 / 4 = 1.0375.
    run(db, QStringLiteral("insert into sacval (c_seq, c_value) values (1, 1), (2, 1.25), (3, 0.8), (5, 1.1)"));
    // Each Y picks the factor whose c_seq is its position. YNY averages 1 and 0.8 to 0.9, and
    // NYNNYN averages 1.25 and 1.1 to 1.175. NNNNN picks none, which gives 0 and is later counted
    // as 1.
    run(db, QStringLiteral("insert into sacvac (class_s, c_ctl) values ('A01', 'YNY'), ('B01', 'NNNNN'),"
                           " ('C01', 'NYNNYN')"));
    // The fixed seed repeats the same draws, so runs with one item count work on the same data and
    // can be compared.
    QRandomGenerator rng(1214);
    const QStringList categories{QStringLiteral("A01"), QStringLiteral("A02"), QStringLiteral("B01"),
                                 QStringLiteral("B02"), QStringLiteral("C01"), QStringLiteral("D01")};
    // The batches are locals of this function: their destructors send what is left over, so every
    // row has been sent when fill returns.
    Batch terms(db, QStringLiteral("insert into saitfc (bran_comp, item_no, fcty_no, fcty_item, cost, dist, gross,"
                                   " base_ord, mod_date_1, mod_date_2, mod_date_3)"));
    Batch master(db, QStringLiteral("insert into imitem (bran_comp, item_no, class, item_name, item_bname,"
                                    " item_nbname, item_spec, unit_1, pack_qty1, pric, stok_yn)"));
    Batch balance(db, QStringLiteral("insert into imbaln (bran_comp, item_no, way_qty, baln_qty)"));
    Batch sales(db, QStringLiteral("insert into powrsa (bran_comp, item_no, fcty_no, start_date, end_date, sale_qty)"));
    Batch gifts(db, QStringLiteral("insert into sagift (bran_comp, item_no, new_item, qty)"));
    Batch giftSales(db, QStringLiteral("insert into sasagi (bran_comp, item_no, datx, qty, ctrl_num)"));
    Batch codes(db, QStringLiteral("insert into saupcf (pos_no)"));
    // The vendor's items and, around them, a quarter as many of another vendor (bundles among them).
    const int total = items + items / 4;
    // Counts the vendor's own items so far. Every fifth item goes to the other vendor until items
    // / 4 are reached: 20,000 items give 25,000 in total, 5,000 of them foreign, and the own count
    // ends at exactly 20,000.
    int own = 0;
    for (int n = 0; n < total; ++n) {
        // One roll from 0 to 99 decides the item's special case. The ranges below 20 do not
        // overlap, so an item has at most one of these: no multiple, an old change date, not
        // stocked, no balance, or a listed code.
        const int roll = int(rng.bounded(100));
        const bool other = own >= items || (n % 5 == 4 && n / 5 < items / 4);
        if (!other)
            ++own;
        // The number is padded to seven digits, so n = 12 gives 4710000012. Items then sort as
        // text in the order they were made.
        const QString item = QStringLiteral("471%1").arg(n, 7, 10, QLatin1Char('0'));
        const QString multiple = roll < 2 ? QStringLiteral("null") : QString::number(QList<int>{1, 2, 3, 6, 12, 24}.at(int(rng.bounded(6))));
        // Dates are seven-digit text and compare as text. Rolls 2 to 11 get 1130101, which lies
        // before the cutoff 1140422, so about one item in ten is meant to drop out by date.
        const QString changed = roll >= 2 && roll < 12 ? QStringLiteral("1130101") : QStringLiteral("1150901");
        terms.add(QStringList{q(kStore), q(item), q(other ? kOther : kVendor), q(QStringLiteral("F-") + item.right(5)),
                              QStringLiteral("20"), QStringLiteral("0.9"), QStringLiteral("25"), multiple, q(changed),
                              QStringLiteral("''"), QStringLiteral("null")}
                      .join(QLatin1Char(',')));
        master.add(QStringList{q(kStore), q(item), q(categories.at(int(rng.bounded(categories.size())))),
                               q(QStringLiteral("大同鮮奶吐司 ") + item.right(5)), q(QStringLiteral("吐司") + item.right(5)),
                               q(QStringLiteral("鮮奶吐司") + item.right(5)), QStringLiteral("'500g'"),
                               QStringLiteral("'包'"), QStringLiteral("12"), QStringLiteral("35"),
                               roll >= 12 && roll < 14 ? QStringLiteral("'N'") : QStringLiteral("'Y'")}
                       .join(QLatin1Char(',')));
        // Rolls 14 to 17 leave the balance row out, which the statement reports as "no balance".
        if (!(roll >= 14 && roll < 18))
            balance.add(q(kStore) + QLatin1Char(',') + q(item) + QStringLiteral(", 3, 40"));
        // Rolls below 20 get no sales row. Rolls 20 to 22 shift the draw from 0..599 down to
        // -700..-101, so negative sales occur too; the rest stay at 0 to 599.
        if (roll >= 20)
            sales.add(QStringList{q(kStore), q(item), q(other ? kOther : kVendor), QStringLiteral("'1151113'"),
                                  QStringLiteral("'1151213'"), QString::number(int(rng.bounded(600)) - (roll < 23 ? 700 : 0))}
                          .join(QLatin1Char(',')));
        if (roll >= 18 && roll < 20)
            codes.add(q(item));
        // One item in ten is a bundle of two or three items before it, half of them sold in the window.
        if (roll >= 30 && roll < 40 && n > 10) {
            // The limit is drawn again at each pass, but only its value at c = 2 matters, hence
            // two or three components. They come from the ten items before this one, and n > 10
            // keeps their numbers positive. The same component may be drawn twice, so the
            // statement sums usage per item.
            for (int c = 0; c < 2 + int(rng.bounded(2)); ++c)
                gifts.add(q(kStore) + QLatin1Char(',') + q(QStringLiteral("471%1").arg(n - 1 - int(rng.bounded(10)), 7, 10, QLatin1Char('0'))) +
                          QLatin1Char(',') + q(item) + QLatin1Char(',') + QString::number(1 + rng.bounded(4)));
            // Here too the limit is redrawn at each pass; it is at most 5, so there are never more
            // than five rows. The dates run from 1151110 to 1151129, and the first three days lie
            // before the window's start, 1151113, so the date filter has rows to reject.
            for (int d = 0; d < int(rng.bounded(6)); ++d)
                giftSales.add(q(kStore) + QLatin1Char(',') + q(item) + QLatin1Char(',') +
                              q(QStringLiteral("11511%1").arg(10 + int(rng.bounded(20)))) + QLatin1Char(',') +
                              QString::number(1 + rng.bounded(20)) + QStringLiteral(", 1"));
        }
    }
}

// (a): the suggestions of the whole vendor in one statement, skip reasons and the item values a work
// row takes included.
QString handWritten(const SuggestionRequest &r)
{
    // The average a is sales less the units used by bundles the vendor does not supply, divided by
    // 28. Adding 0.499999 before rounding lifts any real fraction to the next whole multiple:
    // sales of 280 give a = 10, and with factor 0.9 and multiple 12, 63 / 12 = 5.25 becomes
    // 5.749999, rounds to 6 and suggests 72. The first matching skip reason wins, so the order of
    // the case branches matters. The 7 and 28 are written out and must match readyDays and
    // windowDays in main.
    QString sql = QStringLiteral(R"(
with bundle_sales as (
    select item_no, sum(qty * ctrl_num) as g_qty from sasagi
    where bran_comp = 'STORE' and datx between 'START' and 'END' group by item_no),
usage as (
    select g.item_no, sum(case when own.item_no is null then coalesce(g.qty, 0) * coalesce(bs.g_qty, 0) else 0 end) as b_qty
    from sagift g
    left join saitfc own on own.bran_comp = g.bran_comp and own.item_no = g.new_item and own.fcty_no = 'VENDOR'
    left join bundle_sales bs on bs.item_no = g.new_item
    where g.bran_comp = 'STORE' group by g.item_no),
flagged as (
    select c.class_s, avg(v.c_value) as k from sacvac c
    left join sacval v on v.c_seq between 1 and 99 and substr(c.c_ctl, v.c_seq, 1) = 'Y' and v.c_value is not null
    group by c.class_s),
bundles as (
    select distinct new_item from sagift where bran_comp = 'STORE'),
sales as (
    select item_no, sum(sale_qty) as sale_qty from powrsa where bran_comp = 'STORE' group by item_no),
items as (
    select a.item_no, coalesce(a.base_ord, 0) as m, a.fcty_item, a.gross, a.dist, a.cost, b.class, b.pric,
           b.item_nbname, b.item_name, b.item_spec, b.unit_1, b.pack_qty1, c.way_qty, coalesce(sa.sale_qty, 0) as sale_qty,
           coalesce(case when f.class_s is not null then coalesce(f.k, 0) else (select avg(c_value) from sacval) end, 0) as k0,
           exists (select 1 from saupcf x where x.pos_no = a.item_no) as not_stock,
           bd.new_item is not null as is_bundle,
           coalesce(bs.g_qty, 0) / 28.0 as ab,
           c.item_no is not null as has_balance,
           (coalesce(sa.sale_qty, 0) - coalesce(u.b_qty, 0)) / 28.0 as a,
           u.item_no is not null as is_component
    from saitfc a
    join imitem b on b.bran_comp = a.bran_comp and b.item_no = a.item_no
    left join flagged f on f.class_s = b.class
    left join bundles bd on bd.new_item = a.item_no
    left join bundle_sales bs on bs.item_no = a.item_no
    left join imbaln c on c.bran_comp = a.bran_comp and c.item_no = a.item_no
    left join sales sa on sa.item_no = a.item_no
    left join usage u on u.item_no = a.item_no
    where b.stok_yn = 'Y' and a.bran_comp = 'STORE' and a.fcty_no = 'VENDOR'
      and (a.mod_date_1 >= 'CUTOFF' or a.mod_date_2 >= 'CUTOFF' or a.mod_date_3 >= 'CUTOFF')),
q as (
    select item_no, m, a, not_stock, is_bundle, has_balance, is_component, fcty_item, gross, dist, cost, class, pric,
           item_nbname, item_name, item_spec, unit_1, pack_qty1, way_qty, sale_qty,
           case when m = 0 then null else m * round((7 * ab * (case when k0 = 0 then 1 else k0 end) / m + 0.499999)::numeric) end as bundle_q,
           case when m = 0 then null else m * round((7 * a * (case when k0 = 0 then 1 else k0 end) / m + 0.499999)::numeric) end as sug
    from items)
select item_no,
       case when not_stock then 'not stock'
            when is_bundle and m = 0 then 'no multiple'
            when is_bundle and bundle_q = 0 then 'zero'
            when not has_balance then 'no balance'
            when m = 0 then 'no multiple'
            when sug = 0 then 'zero'
            when is_component and a <= 0 then 'bundle rest'
       end as skip,
       sug, round(a::numeric, 2) as avg_sale_qty, fcty_item, gross, dist, cost, class, pric, item_nbname, item_name,
       item_spec, unit_1, pack_qty1, way_qty, sale_qty
from q order by item_no;
)");
    // The placeholders are upper case and the replacement is case-sensitive, so the SQL's own
    // lower-case words stay untouched.
    sql.replace(QStringLiteral("STORE"), r.store).replace(QStringLiteral("VENDOR"), r.vendor);
    // END also occurs inside VENDOR, so the vendor has to be filled in first; the other way round,
    // VENDOR would turn into V1151211OR.
    sql.replace(QStringLiteral("START"), r.startDate).replace(QStringLiteral("END"), r.endDate);
    return sql.replace(QStringLiteral("CUTOFF"), r.cutoff);
}

// -X skips the user's start-up file, and -q, -A and -t strip banners, alignment and headings,
// which leaves plain rows and timings to read.
QStringList psqlArgs(const DbUrl &url)
{
    return {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
            QStringLiteral("-h"), url.host, QStringLiteral("-p"), QString::number(url.port),
            QStringLiteral("-U"), url.user, QStringLiteral("-d"), url.database};
}

// Runs `script` in one psql session and returns its output.
QString psql(const DbUrl &url, const QString &script)
{
    QProcess p;
    // The password travels in the environment, which keeps it out of the argument list; an empty
    // one leaves psql to its own settings.
    if (!url.password.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), url.password);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral("psql"), psqlArgs(url));
    p.write(script.toUtf8());
    // End of input is what makes psql quit after the last statement; without it the wait below
    // would run its full ten minutes.
    p.closeWriteChannel();
    p.waitForFinished(600000);
    // Error text is appended to the normal output, so a caller that prints the result also shows
    // why psql failed.
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exit status 2 means the benchmark could not be set up; 1 means a run failed or a target was
    // missed.
    if (argc < 2) {
        out << "usage: bench_replenishment postgresql://user@host:port/db [ITEMS]" << Qt::endl;
        return 2;
    }
    const DbUrl url = DbUrl::parse(QString::fromLocal8Bit(argv[1]));
    const int items = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 20000;
    // Holds the local database and is deleted with everything in it when main returns.
    QTemporaryDir scratch;
    qputenv("RAVO_ROOT", scratch.path().toLocal8Bit());

    DbUrl localUrl;
    localUrl.kind = DbUrl::Kind::SQLite;
    localUrl.path = scratch.filePath(QStringLiteral("ravopc.db"));
    DbError e;
    // The local database is opened only after the central one succeeded, so e describes whichever
    // connection failed.
    if (!openDbUrl(url, Connections::DBS0, false, &e) || !openDbUrl(localUrl, Connections::DBS2, true, &e)) {
        out << "cannot connect: " << e.detail() << Qt::endl;
        return 2;
    }
    const Db db(Connections::DBS0);
    // The upgrade has to come before fill, which deletes from and inserts into these tables.
    if (!schema::SchemaBuilder(db, schema::central()).upgrade(&e)) {
        out << "schema: " << e.detail() << Qt::endl;
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    fill(db, items);
    // Refreshes the planner's statistics after the bulk write; otherwise both sides could be timed
    // on plans chosen for the old contents.
    run(db, QStringLiteral("analyze"));
    out << "data: " << items << " items of the vendor written in " << timer.elapsed() << " ms" << Qt::endl;

    // The item-by-item method, the generator and the hand-written statement all work from this one
    // request, so their suggestions can be compared.
    SuggestionRequest r;
    r.store = kStore;
    r.vendor = kVendor;
    r.readyDays = 7;
    r.windowDays = 28;
    r.startDate = QStringLiteral("1151113");
    r.endDate = QStringLiteral("1151211");
    r.cutoff = QStringLiteral("1140422");

    const int repeats = 7;
    // The generation as the window runs it, warmed once.
    GenerationResult result;
    SuggestionGenerator generator(db);
    // Left out of the timings: it fills the caches, as the untimed first statement does for psql.
    generator.generate(r, &result, &e);
    std::vector<double> ours;
    for (int i = 0; i < repeats; ++i) {
        timer.restart();
        // The result is overwritten at each pass, so the last run's rows are the ones compared
        // further down.
        if (!generator.generate(r, &result, &e)) {
            out << "generation failed: " << e.detail() << Qt::endl;
            return 1;
        }
        ours.push_back(timer.nsecsElapsed() / 1e6);
    }

    // (a) psql, the same number of runs in one session.
    QString script = QStringLiteral("\\o /dev/null\n") + handWritten(r) + QStringLiteral("\\timing on\n");
    // The statement has already run once before \timing was switched on, so psql executes it eight
    // times and reports seven times.
    for (int i = 0; i < repeats; ++i)
        script += handWritten(r);
    const QString timings = psql(url, script);
    std::vector<double> theirs;
    // Captures only the milliseconds; for runs of a second or more psql adds a clock form in
    // brackets, which is left unread.
    static const QRegularExpression time(QStringLiteral("Time: ([0-9.]+) ms"));
    for (auto it = time.globalMatch(timings); it.hasNext();)
        theirs.push_back(it.next().captured(1).toDouble());
    // A failed statement or connection leaves fewer timings, and a median over them would not be
    // comparable.
    if (theirs.size() != size_t(repeats)) {
        out << "psql did not time its runs:\n" << timings << Qt::endl;
        return 1;
    }
    // Cutting the closing semicolon turns the statement into a subquery. The two counts are only
    // printed and do not affect the verdict.
    const QString counted = psql(url, QStringLiteral("select count(*), count(*) filter (where skip is null) from (") +
                                          handWritten(r).trimmed().chopped(1) + QStringLiteral(") t;\n"));

    // (b) the item-by-item method, once.
    timer.restart();
    const GenerationResult literal = test::itemByItem(db, r);
    const double itemByItem = timer.nsecsElapsed() / 1e6;

    // The work rows of the window, for the record.
    SessionContext::current().bran_comp = QStringLiteral("200010");
    SessionContext::current().user_id = QStringLiteral("u0200010");
    ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    // The clock and the prompter below are locals registered for the whole program, so both are
    // unregistered before main ends.
    Clock::setCurrent(&clock);
    ScriptedPrompter prompter;
    Prompter::setCurrent(&prompter);
    const Db work(Connections::DBS2);
    // The work table lives in the local SQLite database, so its SQL is asked for in that
    // connection's dialect.
    run(work, SuggestionTableRules::workTable(work.dialect()).createSql);
    SuggestionTableRules rules(db, work, prompter, clock);
    SuggestionTableRules::Conditions c;
    c.store = kStore;
    c.vendor = kVendor;
    c.readyDays = QStringLiteral("7");
    timer.restart();
    const auto outcome = rules.generate(c);
    const double window = timer.nsecsElapsed() / 1e6;

    // The sizes are compared first, so the loop can index both lists. Rows are matched by
    // position: both sides must list the items in the same order, not just the same items.
    bool same = literal.messages == result.messages && literal.rows.size() == result.rows.size();
    for (size_t i = 0; same && i < result.rows.size(); ++i)
        same = literal.rows[i].item_no == result.rows[i].item_no && literal.rows[i].sug_qty == result.rows[i].sug_qty;

    const double a = median(theirs), g = median(ours);
    out << "\nsuggestions: " << result.rows.size() << " rows, " << result.messages.size() << " skip messages"
        << " (psql counted items, suggestions: " << counted.simplified() << ")" << Qt::endl;
    out << "item-by-item method agrees: " << (same ? "yes" : "NO") << Qt::endl;
    out << QStringLiteral("generation (median of %1):            %2 ms").arg(repeats).arg(g, 0, 'f', 1) << Qt::endl;
    out << QStringLiteral("(a) psql hand-written statement:       %1 ms").arg(a, 0, 'f', 1) << Qt::endl;
    out << QStringLiteral("(b) item-by-item method:               %1 ms").arg(itemByItem, 0, 'f', 1) << Qt::endl;
    out << QStringLiteral("window generation with work table:     %1 ms (%2)")
               .arg(window, 0, 'f', 1)
               .arg(outcome == SuggestionTableRules::Outcome::Generated ? QStringLiteral("generated")
                                                                         : QStringLiteral("not generated"))
        << Qt::endl;
    // With 120 ms here, 100 ms in psql and 6,000 ms item by item, the ratios are 1.2 and 50, and
    // both targets are met. The checks avoid a division by zero.
    const double ratioA = a > 0 ? g / a : 0, ratioB = g > 0 ? itemByItem / g : 0;
    out << QStringLiteral("generation / (a) = %1 (target <= 1.5)").arg(ratioA, 0, 'f', 2) << Qt::endl;
    out << QStringLiteral("(b) / generation = %1 (target >= 20)").arg(ratioB, 0, 'f', 1) << Qt::endl;

    // The plan of the generation's item pass, with the values of this run.
    QString pass;
    {
        // The statement as the generator sends it, its parameters written out.
        pass = QStringLiteral("explain (analyze, buffers) ") + SuggestionGenerator::itemPassSql();
        // Nothing binds parameters in a psql script, so each named placeholder is replaced by a
        // quoted literal.
        pass.replace(QStringLiteral(":bran_comp"), q(r.store)).replace(QStringLiteral(":fcty_no"), q(r.vendor));
        pass.replace(QStringLiteral(":s_date"), q(r.startDate)).replace(QStringLiteral(":e_date"), q(r.endDate));
        pass.replace(QStringLiteral(":cutoff"), q(r.cutoff));
    }
    // Turns off the rows-only mode set by -t, for this session only. As explain analyze really
    // executes the statement, it runs after all timings are taken.
    out << "\nplan of the item pass:\n" << psql(url, QStringLiteral("\\pset tuples_only off\n") + pass + QStringLiteral(";\n"))
        << Qt::endl;
    Clock::setCurrent(nullptr);
    Prompter::setCurrent(nullptr);
    // Speed alone is not enough: a generation that disagrees with the item-by-item method misses
    // the target however fast it is.
    const bool met = same && ratioA <= 1.5 && ratioB >= 20;
    out << (met ? "targets met" : "TARGET MISSED") << Qt::endl;
    return met ? 0 : 1;
}
