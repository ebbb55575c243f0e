/*
 * Checks the database layer on each engine that addEngineRows() offers: transactions, errors,
 * bound values, bulk inserts, whole results and the work table guard. The data functions forward
 * to engines_data(), so a case runs once per engine row, and fresh() gives it a new database with
 * the small table t. The expected values are meant to be the same on all engines; the work table
 * case is the exception, as only a server session is held by a transaction there.
 */
#include "foundation/Db.h"
#include "foundation/RowInserts.h"
#include "foundation/WorkTableSession.h"
#include "foundation/report/ReportSource.h"
#include "tests/common/TestDatabases.h"

#include <QTest>

using namespace ravo;

class TestDb : public QObject
{
    Q_OBJECT
private:
    // Gives a new database with an empty table t, whose key k is a text of up to 10 characters and
    // whose v is an integer.
    Db fresh(const QString &engine)
    {
        // Kept across calls so that each connection gets its own name, db-1, db-2 and so on. Qt
        // connection names are global, and adding one again would replace the connection that had
        // it.
        static int n = 0;
        Db db = test::openOrFail(test::freshDatabase(engine, QStringLiteral("db")), QStringLiteral("db-%1").arg(++n));
        const SqlDialect &d = db.dialect();
        db.run(QStringLiteral("create table t (k %1 primary key, v %2)").arg(d.textType(10), d.integerType()));
        return db;
    }

private Q_SLOTS:
    void initTestCase() { test::useScratchRoot(); }

    // QTest does not run slots ending in _data as cases, so this can serve as the common source of
    // rows.
    void engines_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }

    void transactionRollsBackUnlessCommitted_data() { engines_data(); }
    void transactionRollsBackUnlessCommitted()
    {
        QFETCH(QString, engine);
        const Db db = fresh(engine);
        {
            // Leaves the block without commit(), so the destructor rolls the insert back.
            Transaction tx(db);
            QVERIFY(tx.isActive());
            QVERIFY(db.run(QStringLiteral("insert into t values ('a', 1)")));
        }
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from t")).toInt(), 0);
        {
            Transaction tx(db);
            // The same key goes in again. That works only because the first row is really gone, as
            // k is the primary key.
            QVERIFY(db.run(QStringLiteral("insert into t values ('a', 1)")));
            QVERIFY(tx.commit());
        }
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from t")).toInt(), 1);
    }

    void errorsCarryDriverTextAndStatement_data() { engines_data(); }
    void errorsCarryDriverTextAndStatement()
    {
        QFETCH(QString, engine);
        const Db db = fresh(engine);
        DbError e;
        QVERIFY(!db.run(QStringLiteral("select nosuchcolumn from t"), {}, &e, "unit test"));
        QVERIFY(e.isError());
        QVERIFY(!e.driverText.isEmpty());
        // The error carries the statement as it was passed in and the caller's own label, so a
        // message can be traced to its place.
        QCOMPARE(e.sql, QStringLiteral("select nosuchcolumn from t"));
        QCOMPARE(e.where, QStringLiteral("unit test"));
        // The same object is passed again on purpose: a successful run has to clear it, or an old
        // error would look like a new one.
        QVERIFY(db.run(QStringLiteral("select 1"), {}, &e));
        QVERIFY(!e.isError());
    }

    void similarPlaceholderNamesStayApart_data() { engines_data(); }
    void similarPlaceholderNamesStayApart()
    {
        QFETCH(QString, engine);
        const Db db = fresh(engine);
        // ":k" is a prefix of ":k2"; each must get its own value, and unused names are ignored.
        QVERIFY(db.run(QStringLiteral("insert into t (k, v) values (:k2, :k)"),
                       {{"k", 5}, {"k2", "key"}, {"unused", "x"}}));
        // The names are crossed, so k holds "key" and v holds 5. If ":k" were also replaced inside
        // ":k2", this lookup would not find the row.
        QCOMPARE(db.scalar(QStringLiteral("select v from t where k = :k"), {{"k", "key"}}).toInt(), 5);
        // A value that looks like SQL stays a value.
        const QString nasty = QStringLiteral("x'; drop table t; --");
        // Cut to the ten characters the key column allows, which leaves "x'; drop t". The quote,
        // the part that could end a literal, is still in it.
        QVERIFY(db.run(QStringLiteral("insert into t (k, v) values (:k, 1)"), {{"k", nasty.left(10)}}));
        // Counts the "key" row and this one, and shows as well that the table still exists.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from t")).toInt(), 2);
    }

    // Values reach the statement as they were bound, however they look: one pass over the text, so a
    // value never becomes a placeholder or SQL, and secrets beside other values keep their places.
    void valuesArriveAsBound_data() { engines_data(); }
    void valuesArriveAsBound()
    {
        QFETCH(QString, engine);
        const Db db = fresh(engine);
        // Two rows to search for: the text '42' with v = 1, and a ten-character key full of
        // placeholder and quoting signs with v = 2. The expected values below follow from these.
        QVERIFY(db.run(QStringLiteral("insert into t (k, v) values ('42', 1), (:k, :v)"),
                       {{"k", QStringLiteral(":v i's\\ $1")}, {"v", 2}}));
        struct Case
        {
            // Printed when a case fails, because the loop below runs them all within a single data
            // row.
            const char *why;
            QString sql;
            Params params;
            QVariant expected;
        };
        // In the case with the secret used twice, :p equals 'pw:1', v = 2 selects one row, and
        // 'pw:1' differs from '$1', so the count is 1. A secret put in the wrong place would make
        // it 0. The cases with a null expect 2, both rows of t, because the condition does not
        // depend on a column.
        const QList<Case> cases{
            {"a colon word, quote, backslash and $1 inside a value",
             QStringLiteral("select v from t where k = :k"),
             {{"k", QStringLiteral(":v i's\\ $1")}},
             2},
            {"a number compared with a text column",
             QStringLiteral("select v from t where k = :k"),
             {{"k", 42}},
             1},
            {"a placeholder inside quotes is text",
             QStringLiteral("select ':k'"),
             {{"k", "x"}},
             QStringLiteral(":k")},
            {"a null string is null",
             QStringLiteral("select count(*) from t where :a is null"),
             {{"a", QString()}},
             2},
            {"a secret used twice beside other values",
             QStringLiteral("select count(*) from t where :p = 'pw:1' and v = :v and :p <> :k"),
             {{"p", Db::secret(QStringLiteral("pw:1"))}, {"v", 2}, {"k", QStringLiteral("$1")}},
             1},
            {"a null secret",
             QStringLiteral("select count(*) from t where :p is null"),
             {{"p", Db::secret(QString())}},
             2},
        };
        for (const Case &c : cases) {
            DbError e;
            const QVariant got = db.scalar(c.sql, c.params, &e);
            // A failed query gives no usable value, so the error is checked first; the message
            // then names the case and the driver's reason.
            QVERIFY2(!e, qPrintable(QString::fromLatin1(c.why) + QStringLiteral(": ") + e.detail()));
            // Compared as text, since engines may return the same number in different integer
            // types.
            QVERIFY2(got.toString() == c.expected.toString(),
                     qPrintable(QString::fromLatin1(c.why) + QStringLiteral(": got ") + got.toString()));
        }
    }

    // A selection of rows goes into a work table whole, whatever its texts hold and however many
    // rows there are (one array statement on the server, batches elsewhere).
    void rowInsertsKeepEveryText_data() { engines_data(); }
    void rowInsertsKeepEveryText()
    {
        QFETCH(QString, engine);
        const Db db = fresh(engine);
        const SqlDialect &d = db.dialect();
        QVERIFY(db.run(QStringLiteral("create table w (n %1, a %1, b %1)").arg(d.textType(20))));
        // Each text has a sign that means something in an array literal or in SQL: quote,
        // backslash, braces with a comma, the word NULL, outer spaces. The last one is a null
        // string, which reads back as empty text.
        const QStringList odd{QStringLiteral("a\"b"), QStringLiteral("c\\d"), QStringLiteral("{x,y}"),
                              QStringLiteral("NULL"), QStringLiteral(" 大同 "), QStringLiteral("'; drop table w; --"),
                              QString()};
        // Row i takes the text at i modulo 7, so row 7 starts again with the first one. The column
        // b holds a different value in each row and would show texts that slipped to a neighbour.
        QList<QStringList> rows;
        for (int i = 0; i < 250; ++i)
            rows.append({QString::number(i), odd.at(i % odd.size()), QStringLiteral("r%1").arg(i)});
        // insertTextRows() only builds statements with their parameters; running them is left to
        // the caller, however many there are.
        for (const auto &[sql, params] : insertTextRows(d, QStringLiteral("w"),
                                                        {QStringLiteral("n"), QStringLiteral("a"), QStringLiteral("b")}, rows))
            QVERIFY(db.run(sql, params));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from w")).toInt(), 250);
        // Rows 0 to 6 carry the seven texts in their order, so the row number is also the index of
        // the expected text.
        for (int i = 0; i < odd.size(); ++i) {
            const auto r = db.records(QStringLiteral("select a, b from w where n = :n"), {{"n", QString::number(i)}});
            QCOMPARE(r.size(), size_t(1));
            QCOMPARE(r.front().value(0).toString(), odd.at(i));
            QCOMPARE(r.front().value(1).toString(), QStringLiteral("r%1").arg(i));
        }
        // No rows give no statement at all, so the caller's loop simply does nothing and no insert
        // without values is sent.
        QVERIFY(insertTextRows(d, QStringLiteral("w"), {QStringLiteral("n")}, {}).isEmpty());
    }

    // A report reads a whole result in any order (group footers look ahead, a preview jumps to a page):
    // every cell is the one the query returned, text without its padding, a null blank.
    void wholeResultReadsAnyRowInAnyOrder_data() { engines_data(); }
    void wholeResultReadsAnyRowInAnyOrder()
    {
        QFETCH(QString, engine);
        const Db db = fresh(engine);
        const SqlDialect &d = db.dialect();
        QVERIFY(db.run(QStringLiteral("create table w (n %1, code %2, name %3)")
                           .arg(d.integerType(), d.textType(10), d.textType(20))));
        // The code is stored with three spaces at its end, and row 2 gets a typed null as its
        // name. The checks below expect the spaces gone and the null as an invalid value.
        for (int i = 0; i < 5; ++i)
            QVERIFY(db.run(QStringLiteral("insert into w values (:n, :code, :name)"),
                           {{"n", i}, {"code", QStringLiteral("A%1   ").arg(i)},
                            {"name", i == 2 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QStringLiteral("名%1").arg(i))}}));
        auto q = db.execWhole(QStringLiteral("select n as N, code, name from w order by n"));
        QVERIFY(q);
        // The query is moved into the source, so q must not be used after this.
        const ResultSource rows(std::move(*q));
        QCOMPARE(rows.rowCount(), 5);
        // The query names the column N, and the lookup with a small n must find it: field names
        // are matched without regard to case.
        QCOMPARE(rows.fieldIndex(QStringLiteral("n")), 0);
        QCOMPARE(rows.fieldIndex(QStringLiteral("name")), 2);
        QCOMPARE(rows.fieldIndex(QStringLiteral("nosuch")), -1);
        // Goes backwards, jumps and asks for rows 3 and 0 twice, so a source that could only step
        // forward would fail.
        for (int r : {3, 0, 4, 3, 1, 2, 0}) {
            QCOMPARE(rows.value(r, 0).toInt(), r);
            QCOMPARE(rows.value(r, 1).toString(), QStringLiteral("A%1").arg(r));
            if (r == 2)
                QVERIFY(!rows.value(r, 2).isValid());
            else
                QCOMPARE(rows.value(r, 2).toString(), QStringLiteral("名%1").arg(r));
        }
        // A row past the end, a negative row and a column past the last give an invalid value, the
        // same answer as a null cell. Callers who need to tell them apart must use rowCount() and
        // fieldIndex().
        QVERIFY(!rows.value(5, 0).isValid());
        QVERIFY(!rows.value(-1, 0).isValid());
        QVERIFY(!rows.value(0, 3).isValid());
        auto none = db.execWhole(QStringLiteral("select n from w where n < 0"));
        // A query that finds nothing still succeeds; the empty result shows only in a row count of
        // 0.
        QVERIFY(none);
        QCOMPARE(ResultSource(std::move(*none)).rowCount(), 0);
    }

    // A report's work table lives from fill to drop, also where a transaction pooler would hand the
    // next statement to another server session; and when that guard cannot begin, the report hears
    // why instead of running on and failing on a missing table.
    void workTableSessionKeepsTheTableOnOneSession_data() { engines_data(); }
    void workTableSessionKeepsTheTableOnOneSession()
    {
        QFETCH(QString, engine);
        const Db db = fresh(engine);
        const bool server = engine == QLatin1String("postgresql");
        {
            // Must stay alive from the creation of the work table to its drop, since its end is
            // what releases the session.
            const WorkTableSession session(db);
            QVERIFY(session.isOpen());
            QVERIFY(db.run(QStringLiteral("create temporary table work (n integer)")));
            QVERIFY(db.run(QStringLiteral("insert into work values (1)")));
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from work")).toInt(), 1);
            QVERIFY(db.run(QStringLiteral("drop table work")));
            // Only a server session is held by a transaction, which the guard's end rolls back.
            QVERIFY(db.run(QStringLiteral("insert into t values ('inside', 1)")));
        }
        // On the server the row went away with the guard's transaction, elsewhere it stayed.
        // Writes that have to last therefore do not belong inside the guard.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from t")).toInt(), server ? 0 : 1);
        // Shows that the connection is usable again after the guard and that a plain insert goes
        // through.
        QVERIFY(db.run(QStringLiteral("insert into t values ('after', 1)")));
        QVERIFY(!db.tableExists(QStringLiteral("work")));

        // The rest needs a connection that can be lost, which a local database file does not have.
        if (!server)
            return;
        // The server gone for good: the connection cannot be revived to begin.
        QSqlDatabase gone = QSqlDatabase::database(db.connectionName(), false);
        gone.close();
        gone.setPort(1);
        const WorkTableSession refused(db);
        // A guard that could not begin does not throw; it says so through isOpen() and keeps the
        // reason in error(). Callers have to ask before they create the table.
        QVERIFY(!refused.isOpen());
        QVERIFY2(refused.error().text().startsWith(QLatin1String("cannot begin a transaction")),
                 qPrintable(refused.error().text()));
    }

    void textIsTrimmedOfPadding()
    {
        // Only blanks at the end count as padding. Those in front belong to the value and are
        // kept, as the next line shows.
        QCOMPARE(Db::text(QVariant(QStringLiteral("ab  "))), QStringLiteral("ab"));
        QCOMPARE(Db::text(QVariant(QStringLiteral("  ab"))), QStringLiteral("  ab"));
        QCOMPARE(Db::text(QVariant()), QString());
        QCOMPARE(Db::dateTime(QVariant(QStringLiteral("2002-05-15 15:04:05"))),
                 QDateTime(QDate(2002, 5, 15), QTime(15, 4, 5)));
        // Empty text gives an invalid date and not some default day, so callers can test for a
        // missing date with isValid().
        QVERIFY(!Db::dateTime(QVariant(QString())).isValid());
    }
};

QTEST_GUILESS_MAIN(TestDb)
#include "tst_db.moc"
