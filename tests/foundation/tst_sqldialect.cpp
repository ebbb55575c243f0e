/*
 * Checks the pieces of SQL that SqlDialect supplies by running them on real databases instead of
 * comparing their text. A test prepares a database with the central schema, inserts a few rows
 * chosen so that a wrong form would return a different result, and splices the dialect's fragment
 * into a query. Values are bound under the parameter names that the fragments use, so those names
 * are part of what is tested. The last test compares the server clock with Taiwan time.
 */
#include "foundation/Db.h"
#include "foundation/schema/SchemaBuilder.h"
#include "tests/common/TestDatabases.h"

#include <QTest>
#include <QTimeZone>

using namespace ravo;

// The link restriction, the LIKE form and the server clock, run on every engine.
class TestSqlDialect : public QObject
{
    Q_OBJECT
private:
    // Failure ends the program through qFatal, since QVERIFY returns without a value and cannot be
    // used in a function that returns a Db. The connection name depends on the engine alone, so do
    // not hold two results for the same engine at once.
    Db prepare(const QString &engine)
    {
        const DbUrl url = test::freshDatabase(engine, QStringLiteral("dialect"));
        Db db = test::openOrFail(url, QStringLiteral("dialect-") + engine);
        schema::SchemaBuilder builder(db, schema::central());
        DbError e;
        if (!builder.upgrade(&e))
            qFatal("%s", qPrintable(e.detail()));
        return db;
    }

    static void link(const Db &db, const QString &store, const QString &vendor, const QString &company)
    {
        QVERIFY(db.run(QStringLiteral("insert into fctycomp (bran_comp, fcty_no, comp_no) values (:b, :f, :c)"),
                       {{QStringLiteral("b"), store}, {QStringLiteral("f"), vendor}, {QStringLiteral("c"), company}}));
    }
    // The type is fixed at P, so the id alone must keep the slips of one store apart. The slip
    // number follows from it: id 5 gives P5.
    static void slip(const Db &db, const QString &store, int id, const QString &vendor)
    {
        QVERIFY(db.run(QStringLiteral("insert into epuslpm (bran_comp, slip_code, slip_id, slip_no, fcty_no)"
                                      " values (:b, 'P', :i, :n, :f)"),
                       {{QStringLiteral("b"), store},
                        {QStringLiteral("i"), id},
                        {QStringLiteral("n"), QStringLiteral("P%1").arg(id)},
                        {QStringLiteral("f"), vendor}}));
    }

private Q_SLOTS:
    void initTestCase() { test::useScratchRoot(); }

    void linkRestriction_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("alias");
        for (const QString &engine : test::engines()) {
            // Each engine is run twice, because the restriction has to name its columns correctly
            // both with a table alias and without one.
            QTest::newRow(qPrintable(engine + QStringLiteral(" with alias"))) << engine << QStringLiteral("a");
            QTest::newRow(qPrintable(engine + QStringLiteral(" without alias"))) << engine << QString();
        }
    }

    void linkRestriction()
    {
        QFETCH(QString, engine);
        QFETCH(QString, alias);
        const Db db = prepare(engine);
        // Two links for two companies. The query below asks for 900001, so only the pair 814001
        // and 0000001 may let a slip through.
        link(db, QStringLiteral("814001"), QStringLiteral("0000001"), QStringLiteral("900001"));
        link(db, QStringLiteral("814002"), QStringLiteral("00000002"), QStringLiteral("900002"));
        slip(db, QStringLiteral("814001"), 1, QStringLiteral("0000001"));  // linked to 900001
        // "81400" + "10000001" concatenates to the linked pair's text.
        slip(db, QStringLiteral("81400"), 2, QStringLiteral("10000001"));
        // '814000' + '0000002' adds up to the linked pair's sum in SQLite.
        slip(db, QStringLiteral("814000"), 5, QStringLiteral("0000002"));
        slip(db, QStringLiteral("814002"), 3, QStringLiteral("00000002")); // another company's link
        // Store and vendor are each linked somewhere, but not to each other, so checking them
        // separately would let slip 4 in.
        slip(db, QStringLiteral("814001"), 4, QStringLiteral("00000002")); // vendor of the other company
        // The alias in the from clause must be the one handed to linkRestriction(), or the
        // restriction would refer to a table the query does not know.
        const QString from = alias.isEmpty() ? QStringLiteral("epuslpm") : QStringLiteral("epuslpm a");
        const QString sql = QStringLiteral("select slip_id from %1 where %2 order by slip_id")
                                .arg(from, db.dialect().linkRestriction(alias));
        DbError e;
        const auto rows = db.records(sql, {{QStringLiteral("gBran_comp"), QStringLiteral("900001")}}, &e);
        QVERIFY2(!e, qPrintable(e.detail()));
        // One row with id 1 rules out the four other slips together, whichever wrong comparison
        // would have admitted them.
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows.front().value(0).toInt(), 1);
    }

    void likeTakesBackslashLiterally_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void likeTakesBackslashLiterally()
    {
        QFETCH(QString, engine);
        const Db db = prepare(engine);
        QVERIFY(db.run(QStringLiteral("insert into imcode (code_type, code_no, code_desc) values ('1', 'A\\B', 'x')")));
        // The row without the backslash is the trap. If the backslash acted as an escape, the
        // pattern A\B% would match AB and the query would return y instead of x.
        QVERIFY(db.run(QStringLiteral("insert into imcode (code_type, code_no, code_desc) values ('1', 'AB', 'y')")));
        const QString sql = QStringLiteral("select code_desc from imcode where ") +
                            db.dialect().like(QStringLiteral("code_no"), QStringLiteral("p"));
        QCOMPARE(db.scalar(sql, {{QStringLiteral("p"), QStringLiteral("A\\B%")}}).toString(), QStringLiteral("x"));
        // The percent sign must still work as a wildcard: A% finds both A\B and AB.
        QCOMPARE(int(db.records(sql, {{QStringLiteral("p"), QStringLiteral("A%")}}).size()), 2);
    }

    void limitAndTempTable_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void limitAndTempTable()
    {
        QFETCH(QString, engine);
        const Db db = prepare(engine);
        const SqlDialect &d = db.dialect();
        QVERIFY(db.run(d.createTempTable(QStringLiteral("sel_test"),
                                         QStringLiteral("bran_comp %1, fcty_no %2").arg(d.textType(6), d.textType(8)))));
        // Stores 100000 to 100004 are inserted in rising order, so a limit taken before the
        // descending sort would not give 100004 first.
        for (int i = 0; i < 5; ++i)
            QVERIFY(db.run(QStringLiteral("insert into sel_test values (:b, '1')"),
                           {{QStringLiteral("b"), QString::number(100000 + i)}}));
        // The template leaves room for the limit both after "select" and at the end, so one query
        // text serves engines that write it in either place. The row count is bound as limit_n.
        const auto rows = db.records(QStringLiteral("select%1 bran_comp from sel_test order by bran_comp desc%2")
                                         .arg(d.limitPrefix(), d.limitSuffix()),
                                     {{QStringLiteral("limit_n"), 2}});
        QCOMPARE(int(rows.size()), 2);
        QCOMPARE(Db::text(rows.front().value(0)), QStringLiteral("100004"));
        QVERIFY(db.run(d.dropTempTableIfExists(QStringLiteral("sel_test"))));
        // The second drop finds no table and must still succeed.
        QVERIFY(db.run(d.dropTempTableIfExists(QStringLiteral("sel_test"))));
    }

    void serverNowIsServerZoneLocalTime_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void serverNowIsServerZoneLocalTime()
    {
        QFETCH(QString, engine);
        const Db db = prepare(engine);
        const QDateTime now = db.serverNow();
        QVERIFY(now.isValid());
        // The platform runs on Taiwan time whatever the zone of this machine.
        const QDateTime taipei = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Asia/Taipei"));
        // Rebuilt from date and time alone, which drops the zone. At 04:00 UTC this reads 12:00,
        // the same plain clock reading that serverNow() should give; with the zone kept, secsTo()
        // would convert between zones and hide or add an offset.
        const QDateTime expected(taipei.date(), taipei.time());
        // The difference is taken without its sign, as either clock may be ahead, and five seconds
        // leave room for the query. A wrong zone would be off by far more.
        QVERIFY2(qAbs(now.secsTo(expected)) < 5, qPrintable(now.toString(Qt::ISODate)));
    }
};

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
