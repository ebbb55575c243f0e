/*
 * Builds databases from the declared schemas on the available engines and checks what the builder
 * leaves behind. Most tests take an engine name from their data rows, open a database of their
 * own, upgrade it and then look at its shape, its stored version, its keys or the values it
 * returns. One test first builds a reduced schema and upgrades that in place, to show that
 * existing rows are kept. The last one concerns SQLite alone, where the declared column type
 * decides whether text stays text.
 */
#include "foundation/Db.h"
#include "foundation/schema/SchemaBuilder.h"
#include "tests/common/TestDatabases.h"

#include <QTest>

using namespace ravo;

class TestSchema : public QObject
{
    Q_OBJECT
private:
    // The counter gives successive connections different names (schema-1, schema-2 and so on),
    // since Qt identifies a connection by its name and a repeated one would displace the earlier
    // connection.
    Db fresh(const QString &engine, const QString &tag)
    {
        static int n = 0;
        const DbUrl url = test::freshDatabase(engine, tag);
        return test::openOrFail(url, QStringLiteral("schema-%1").arg(++n));
    }

    // A new builder is made for each call, so what a second run knows about the first has to come
    // from the database, not from the object.
    static bool upgrade(const Db &db, const schema::Database &declared, DbError *e)
    {
        schema::SchemaBuilder builder(db, declared);
        return builder.upgrade(e);
    }

    // Checks in one direction only: what is declared must exist, while extra columns pass. A
    // failed check returns from this helper alone; the test is marked as failed but its caller
    // carries on.
    static void verifyShape(const Db &db, const schema::Database &declared)
    {
        for (const schema::Table &t : declared.tables) {
            QVERIFY2(db.tableExists(t.name), qPrintable(t.name));
            const QStringList columns = db.columnsOf(t.name);
            // The declared name is lowered before the search, so columnsOf() has to list names in
            // lower case on every engine.
            for (const schema::Column &c : t.columns)
                QVERIFY2(columns.contains(c.name.toLower()), qPrintable(t.name + QLatin1Char('.') + c.name));
        }
    }

private Q_SLOTS:
    // Runs before the first test, so the scratch root is in place when fresh() asks for a
    // database.
    void initTestCase() { test::useScratchRoot(); }

    void engines_data()
    {
        // The column must exist before addEngineRows() fills it. The other _data slots call this
        // one, so they all run over the same engines.
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }

    void emptyDatabaseUpgradesToCurrent_data() { engines_data(); }
    void emptyDatabaseUpgradesToCurrent()
    {
        QFETCH(QString, engine);
        // The two schemas are upgraded in separate databases, so neither can supply a table or a
        // stored version to the other.
        for (const schema::Database *declared : {&schema::central(), &schema::credentials()}) {
            const Db db = fresh(engine, QStringLiteral("empty"));
            DbError e;
            QVERIFY2(upgrade(db, *declared, &e), qPrintable(e.detail()));
            verifyShape(db, *declared);
            // Used for reading the version only. It is kept across the second upgrade, so the
            // later comparison also shows that the version did not move.
            schema::SchemaBuilder builder(db, *declared);
            QCOMPARE(builder.storedVersion(), builder.currentVersion());
            // A second run changes nothing and fails on nothing.
            QVERIFY2(upgrade(db, *declared, &e), qPrintable(e.detail()));
            QCOMPARE(builder.storedVersion(), builder.currentVersion());
        }
    }

    void olderSchemaIsUpgradedInPlace_data() { engines_data(); }
    void olderSchemaIsUpgradedInPlace()
    {
        QFETCH(QString, engine);
        const Db db = fresh(engine, QStringLiteral("older"));
        // An older platform: ssulog without active_time, no cfmdkey table, a row to keep.
        schema::Database older;
        // The older schema is derived from the current one, so tables added to the declaration
        // later come into this test by themselves. The two differences make the upgrade do both
        // kinds of work: create a table and add a column.
        for (const schema::Table &t : schema::central().tables) {
            if (t.name == QLatin1String("cfmdkey"))
                continue;
            schema::Table copy = t;
            if (t.name == QLatin1String("ssulog"))
                copy.columns.removeIf([](const schema::Column &c) { return c.name == QLatin1String("active_time"); });
            older.tables << copy;
        }
        DbError e;
        QVERIFY2(upgrade(db, older, &e), qPrintable(e.detail()));
        // Proves the starting point. If active_time were already there, the second upgrade would
        // have nothing to add and the test would pass for no reason.
        QVERIFY(!db.columnsOf(QStringLiteral("ssulog")).contains(QStringLiteral("active_time")));
        QVERIFY(db.run(QStringLiteral("insert into ssulog (id_no, user_id) values (7, 'u0814001')")));

        QVERIFY2(upgrade(db, schema::central(), &e), qPrintable(e.detail()));
        verifyShape(db, schema::central());
        // The row is still found by its number, so the column was added to the existing table
        // without losing its contents.
        QCOMPARE(Db::text(db.scalar(QStringLiteral("select user_id from ssulog where id_no = 7"))),
                 QStringLiteral("u0814001"));
    }

    void keysThatKeepRowsApart_data() { engines_data(); }
    void keysThatKeepRowsApart()
    {
        QFETCH(QString, engine);
        const Db db = fresh(engine, QStringLiteral("keys"));
        DbError e;
        QVERIFY2(upgrade(db, schema::central(), &e), qPrintable(e.detail()));

        const QString lock = QStringLiteral("insert into sslock (table_id, key_value, lock_user_id) values (:t, :k, :u)");
        // User b is refused the key that a holds, so the lock's owner is not part of the key.
        // Changing only the end of key_value, P1 to P2, makes a different lock.
        QVERIFY(db.run(lock, {{"t", "epuslpm"}, {"k", "814001;P;P1"}, {"u", "a"}}));
        QVERIFY2(!db.run(lock, {{"t", "epuslpm"}, {"k", "814001;P;P1"}, {"u", "b"}}), "a second lock on one key");
        QVERIFY(db.run(lock, {{"t", "epuslpm"}, {"k", "814001;P;P2"}, {"u", "b"}}));

        // Orders and returns are numbered by type, so one store can hold the same slip_id twice.
        const QString head = QStringLiteral("insert into epuslpm (bran_comp, slip_code, slip_id, slip_no)"
                                            " values ('814001', :c, 5, :n)");
        // Type P and type 4 may both hold slip_id 5 in store 814001. The third insert repeats
        // store, type and id, and its different slip_no, P5b, does not save it.
        QVERIFY(db.run(head, {{"c", "P"}, {"n", "P5"}}));
        QVERIFY(db.run(head, {{"c", "4"}, {"n", "R5"}}));
        QVERIFY(!db.run(head, {{"c", "P"}, {"n", "P5b"}}));
        const QString line = QStringLiteral("insert into epuslip (bran_comp, slip_code, slip_id, slip_seq)"
                                            " values ('814001', :c, 5, 1)");
        // The same holds for lines: sequence 1 of slip 5 exists once under P and once under 4, and
        // a second one under 4 is refused.
        QVERIFY(db.run(line, {{"c", "P"}}));
        QVERIFY(db.run(line, {{"c", "4"}}));
        QVERIFY(!db.run(line, {{"c", "4"}}));
    }

    void valuesComeBackAsStored_data() { engines_data(); }
    void valuesComeBackAsStored()
    {
        QFETCH(QString, engine);
        const Db db = fresh(engine, QStringLiteral("values"));
        DbError e;
        QVERIFY2(upgrade(db, schema::central(), &e), qPrintable(e.detail()));
        // Leading zeros survive (no numeric affinity on text columns), date-times round-trip, and
        // CJK text keeps every character.
        const QDateTime when(QDate(2002, 5, 15), QTime(15, 4, 5));
        QVERIFY2(db.run(QStringLiteral("insert into msg (msg_type, msg_key, recv_bran_comp, create_date, msg_desc,"
                                       " msg_memo, create_time) values ('P', :k, '000100', '0910515', :d, :m, :t)"),
                        {{"k", "0000001234"}, {"d", "新訂單通知"}, {"m", "0123"}, {"t", when}}, &e),
                 qPrintable(e.detail()));
        const auto rows = db.records(QStringLiteral("select msg_key, recv_bran_comp, create_date, msg_desc, msg_memo,"
                                                    " create_time from msg"));
        QCOMPARE(int(rows.size()), 1);
        const QSqlRecord r = rows.front();
        QCOMPARE(Db::text(r.value(0)), QStringLiteral("0000001234"));
        QCOMPARE(Db::text(r.value(1)), QStringLiteral("000100"));
        QCOMPARE(Db::text(r.value(2)), QStringLiteral("0910515"));
        QCOMPARE(Db::text(r.value(3)), QStringLiteral("新訂單通知"));
        // Read without Db::text(), so the driver's own value must already be the text 0123 and not
        // the number 123.
        QCOMPARE(r.value(4).toString(), QStringLiteral("0123"));
        QCOMPARE(Db::dateTime(r.value(5)), when);
        // Text order is byte order, as version and code comparisons expect.
        QVERIFY(db.run(QStringLiteral("insert into ssproj (proj_id, curr_ver) values ('a', 'b1'), ('B', 'B1')")));
        // In bytes 'B' (0x42) comes before 'a' (0x61), so B is the first row. A dictionary-like
        // collation would put a first.
        QCOMPARE(Db::text(db.scalar(QStringLiteral("select proj_id from ssproj order by proj_id"))), QStringLiteral("B"));
    }

    void sqliteTextColumnsHaveTextAffinity()
    {
        const Db db = fresh(QStringLiteral("sqlite"), QStringLiteral("affinity"));
        DbError e;
        QVERIFY(upgrade(db, schema::central(), &e));
        for (const schema::Table &t : schema::central().tables) {
            const auto rows = db.records(QStringLiteral("select name, type from pragma_table_info(:t)"), {{"t", t.name}});
            for (const QSqlRecord &r : rows) {
                // The reverse of verifyShape(): a column found in the database but absent from the
                // declaration fails here.
                const schema::Column *c = t.column(r.value(0).toString());
                QVERIFY(c);
                // Timestamps are included because SQLite has no date type of its own, and the
                // builder is expected to declare them as text as well.
                const bool textual = c->type == schema::Type::Text || c->type == schema::Type::Memo
                                     || c->type == schema::Type::Timestamp;
                // SQLite derives affinity from the declared type. With a numeric one, the stored
                // text 0123 would become the number 123.
                if (textual)
                    QVERIFY2(r.value(1).toString() == QLatin1String("TEXT"), qPrintable(t.name + '.' + c->name));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
