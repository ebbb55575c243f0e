// Every sales report on the same demo platform, on SQLite and on PostgreSQL: both engines must give the
// same rows in the same order, and the demo must give every window something to show.

#include "admin/Platformctl.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "salesinfo/ItemRanking.h"
#include "salesinfo/SalesReports.h"
#include "salesinfo/VendorItems.h"
#include "tests/common/TestDatabases.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace ravo;
using namespace ravo::salesinfo;

namespace {

const QString Supplier = QStringLiteral("200010");

// Four fixed decimals give a number the same text whether the driver hands over an integer or a
// floating-point value: 3 and 3.0 both become "3.0000". A missing value stays empty and so differs
// from "0.0000".
QString cell(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return QString::number(v.toDouble(), 'f', 4);
}

// A result without rows becomes an empty list, which the test then reports under the name of that
// report instead of dereferencing a null pointer.
QStringList lines(const ReportResult &r)
{
    QStringList out;
    if (!r.rows)
        return out;
    for (int row = 0; row < r.rows->rowCount(); ++row) {
        QStringList cells;
        // Past the last field the source gives invalid values, alike on both engines.
        for (int f = 0; f < 40; ++f)
            cells << cell(r.rows->value(row, f));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Every report of the sales windows for the demo supplier, by name.
QMap<QString, QStringList> allReports(const QString &engine)
{
    QMap<QString, QStringList> out;
    test::useScratchRoot();
    DbUrl central, credentials;
    // On SQLite the portal's two files, side by side in a folder of their own.
    static QTemporaryDir folder;
    if (engine == QLatin1String("sqlite")) {
        central.kind = credentials.kind = DbUrl::Kind::SQLite;
        central.path = folder.filePath(QStringLiteral("posdata.db"));
        credentials.path = folder.filePath(QStringLiteral("dbsys.db"));
    } else {
        central = test::freshDatabase(engine, QStringLiteral("salesdemo"));
        credentials = test::freshDatabase(engine, QStringLiteral("salesdemocred"));
    }
    QString text;
    QTextStream stream(&text);
    // Scale, seed and date are fixed so that both engines are filled from the same input. The date
    // has to agree with the ManualClock below, because the reports take the current day from that
    // clock.
    const QStringList args{"demo",
                           "--central",
                           test::urlText(central),
                           "--credentials",
                           test::urlText(credentials),
                           "--scale",
                           "1",
                           "--seed",
                           "1",
                           "--today",
                           "2026-12-14"};
    if (admin::runPlatformctl(args, stream, stream) != 0)
        qFatal("platformctl: %s", qPrintable(text));

    ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(15, 0)));
    Clock::setCurrent(&clock);
    ScriptedPrompter prompter;
    Prompter::setCurrent(&prompter);
    // The reset comes before the company is set; the other way round it would wipe the company
    // again.
    SessionContext::current().reset();
    SessionContext::current().bran_comp = Supplier;
    const Db db = test::openOrFail(central, Connections::DBS0);

    SalesReports reports(db, prompter, clock);
    StoreSelection granted(StoreSelection::Kind::SalesGranted, db, prompter);
    granted.queryStores({}, Supplier);
    QList<int> all;
    for (int i = 0; i < granted.candidates().size(); ++i)
        all << i;
    // Drops what the store query said, so the "messages" entry holds the texts from select()
    // onwards.
    prompter.texts.clear();
    granted.select(all);
    const QList<StoreLink> links = granted.selected();
    out[QStringLiteral("stores")] = QStringList{QString::number(links.size())};

    out[QStringLiteral("oe033 by item")] = lines(reports.sales28(links, SalesReports::Sort::ByItem));
    out[QStringLiteral("oe033 by store")] = lines(reports.sales28(links, SalesReports::Sort::ByStore));
    out[QStringLiteral("oe037")] =
        lines(reports.monthly(links, reports.latestMonth(), SalesReports::Sort::ByItem));
    out[QStringLiteral("oe035")] = lines(reports.itemStock(links));
    SalesReports::RealTimeRange range;
    range.dateFrom = QStringLiteral("1151208");
    range.dateTo = QStringLiteral("1151214");
    out[QStringLiteral("oe039 detail")] = lines(reports.realTime(links, range));
    range.summary = true;
    out[QStringLiteral("oe039 summary")] = lines(reports.realTime(links, range));

    // Uses the first granted link, so the demo must grant the supplier at least one store. The
    // dates stay empty.
    ItemRanking ranking(db, prompter);
    ItemRanking::Request request;
    request.store = links.first().bran_comp;
    request.vendor = links.first().fcty_no;
    for (ItemRanking::Key key :
         {ItemRanking::Key::TotalScore, ItemRanking::Key::Quantity, ItemRanking::Key::Amount}) {
        request.key = key;
        out[QStringLiteral("oe036 ") + ItemRanking::keyColumn(key)] = lines(ranking.run(request));
    }

    // This kind of selection refuses a query without a vendor number, so the number of the first
    // granted link is passed.
    StoreSelection itemStores(StoreSelection::Kind::ItemData, db, prompter);
    itemStores.queryStores({QString(), QString(), links.first().fcty_no}, Supplier);
    QList<int> every;
    for (int i = 0; i < itemStores.candidates().size(); ++i)
        every << i;
    itemStores.select(every);
    VendorItems items(db, prompter);
    out[QStringLiteral("oe042")] =
        lines(items.run(itemStores.selected(), QString(), QString(), VendorItems::Sort::ByCategory));
    out[QStringLiteral("messages")] = prompter.texts;

    // The connection is closed so that the next engine can be opened under the same name. Clock
    // and prompter are locals of this function, so their global pointers must be cleared before it
    // returns. The map holds plain text and outlives them.
    Connections::instance().close(Connections::DBS0);
    Prompter::setCurrent(nullptr);
    Clock::setCurrent(nullptr);
    return out;
}

} // namespace

// SQLite runs first and is checked for content; PostgreSQL is then compared with it report by
// report. The prompter's texts count as one more report, except that they may be empty.
class TestSalesEngines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameRowsOnBothEngines()
    {
        const QMap<QString, QStringList> lite = allReports(QStringLiteral("sqlite"));
        // The demo gives every report lines to show.
        for (auto it = lite.cbegin(); it != lite.cend(); ++it)
            if (it.key() != QLatin1String("messages"))
                QVERIFY2(!it.value().isEmpty() && it.value().first() != QLatin1String("0"),
                         qPrintable(it.key()));
        // The detail has a line per day while the summary adds the days up, so equal sizes would
        // mean that no item was uploaded on more than one day.
        QVERIFY2(lite.value(QStringLiteral("oe039 detail")).size() >
                     lite.value(QStringLiteral("oe039 summary")).size(),
                 "the demo has uploads of several days");
        // Skipping this late keeps the content checks above in force on machines without a server.
        if (!test::postgresAvailable())
            QSKIP("no PostgreSQL test server");
        const QMap<QString, QStringList> pg = allReports(QStringLiteral("postgresql"));
        QCOMPARE(pg.keys(), lite.keys());
        for (auto it = lite.cbegin(); it != lite.cend(); ++it) {
            const QStringList &other = pg.value(it.key());
            // Equal sizes are needed before the loop, which indexes both lists with the same i.
            QVERIFY2(other.size() == it.value().size(), qPrintable(it.key()));
            // Lines are compared by position, so the same rows in another order fail as well.
            for (int i = 0; i < other.size(); ++i)
                QVERIFY2(other.at(i) == it.value().at(i),
                         qPrintable(it.key() + QStringLiteral(": ") + other.at(i) + QStringLiteral(" <> ") +
                                    it.value().at(i)));
        }
    }
};

QTEST_MAIN(TestSalesEngines)
#include "tst_salesengines.moc"
