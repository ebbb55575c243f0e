#include "admin/Platformctl.h"
#include "foundation/DbUrl.h"
#include "foundation/schema/Schema.h"
#include "tests/common/TestDatabases.h"

#include <QSqlDatabase>
#include <QTest>

using namespace ravo;

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run platformctl(const QStringList &args)
{
    Run r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.code = admin::runPlatformctl(args, out, err);
    out.flush();
    err.flush();
    return r;
}

QString cell(const schema::Column &c, const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (c.type) {
    case schema::Type::Real:
        return QString::number(v.toDouble(), 'g', 12);
    case schema::Type::Integer:
    case schema::Type::SmallInt:
        return QString::number(v.toLongLong());
    case schema::Type::Timestamp:
        return Db::formatDateTime(Db::dateTime(v));
    default:
        return Db::text(v);
    }
}

// Every row of every declared table, in a stable order, as text.
QMap<QString, QStringList> dump(const DbUrl &url, const schema::Database &declared)
{
    QMap<QString, QStringList> out;
    const QString name = QStringLiteral("dump-%1").arg(url.display());
    {
        const Db db = test::openOrFail(url, name);
        for (const schema::Table &t : declared.tables) {
            QStringList cols;
            for (const schema::Column &c : t.columns)
                cols << c.name;
            QStringList order;
            for (int i = 1; i <= cols.size(); ++i)
                order << QString::number(i);
            auto q = db.exec(QStringLiteral("select %1 from %2 order by %3")
                                 .arg(cols.join(QStringLiteral(", ")), t.name, order.join(QStringLiteral(", "))));
            QStringList rows;
            while (q && q->next()) {
                QStringList cells;
                for (int i = 0; i < t.columns.size(); ++i)
                    cells << cell(t.columns.at(i), q->value(i));
                rows << cells.join(QLatin1Char('|'));
            }
            // Engines order NULLs differently; compare the rows as a sorted list.
            rows.sort();
            out.insert(t.name, rows);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

int count(const DbUrl &url, const QString &sql)
{
    const QString name = QStringLiteral("count-%1").arg(url.display());
    int n = -1;
    {
        const Db db = test::openOrFail(url, name);
        n = db.scalar(sql).toInt();
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

QStringList demoArgs(const DbUrl &central, const DbUrl &credentials)
{
    return {QStringLiteral("demo"), QStringLiteral("--central"), test::urlText(central), QStringLiteral("--credentials"),
            test::urlText(credentials), QStringLiteral("--scale"), QStringLiteral("1"), QStringLiteral("--seed"),
            QStringLiteral("1"), QStringLiteral("--today"), QStringLiteral("2026-12-14")};
}

} // namespace

class TestPlatformctl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::useScratchRoot(); }

    void badInputGivesOneLineAndNonZeroExit_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown URL scheme") << QStringList{"init", "--central", "mysql://x/y"} << "unknown database URL";
        QTest::newRow("sqlite without path") << QStringList{"init", "--central", "sqlite:"} << "without a file path";
        QTest::newRow("postgresql without database") << QStringList{"init", "--central", "postgresql://u@127.0.0.1:1/"}
                                                     << "without a database name";
        QTest::newRow("unreachable server") << QStringList{"init", "--central", "postgresql://u:secret@127.0.0.1:1/db"}
                                            << "cannot open postgresql://u@127.0.0.1:1/db";
        QTest::newRow("missing option") << QStringList{"demo", "--central", "sqlite:/tmp/x.db"} << "needs --credentials";
        QTest::newRow("bad scale") << QStringList{"demo", "--central", "sqlite:/tmp/x.db", "--credentials",
                                                  "sqlite:/tmp/y.db", "--scale", "0"}
                                   << "--scale must be";
        QTest::newRow("store-sim on a missing file") << QStringList{"store-sim", "--central", "sqlite:/nonexistent/c.db",
                                                                    "--store", "814001", "--vendor", "1"}
                                                     << "database file not found";
    }
    void badInputGivesOneLineAndNonZeroExit()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const Run r = platformctl(args);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QCOMPARE(r.err.trimmed().count(QLatin1Char('\n')), 0);
        QVERIFY2(!r.err.contains(QStringLiteral("secret")), "a password in a message");
    }

    void unknownCommandShowsUsage()
    {
        const Run r = platformctl({QStringLiteral("frobnicate")});
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.contains(QStringLiteral("usage:")));
    }

    void initIsIdempotent_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void initIsIdempotent()
    {
        QFETCH(QString, engine);
        const DbUrl central = test::freshDatabase(engine, QStringLiteral("init"));
        const DbUrl credentials = test::freshDatabase(engine, QStringLiteral("initcred"));
        const QStringList args{QStringLiteral("init"), QStringLiteral("--central"), test::urlText(central),
                               QStringLiteral("--credentials"), test::urlText(credentials)};
        for (int i = 0; i < 2; ++i) {
            const Run r = platformctl(args);
            QVERIFY2(r.code == 0, qPrintable(r.err));
        }
        QCOMPARE(count(central, QStringLiteral("select count(*) from epuslpm")), 0);
        QCOMPARE(count(credentials, QStringLiteral("select count(*) from twd")), 0);
    }

    void demoIsTheSameOnBothEngines()
    {
        if (!test::postgresAvailable())
            QSKIP("no PostgreSQL test server");
        QMap<QString, QStringList> central[2], credentials[2];
        const QStringList engines{QStringLiteral("sqlite"), QStringLiteral("postgresql")};
        for (int i = 0; i < 2; ++i) {
            const DbUrl c = test::freshDatabase(engines[i], QStringLiteral("democ"));
            const DbUrl w = test::freshDatabase(engines[i], QStringLiteral("demow"));
            const Run r = platformctl(demoArgs(c, w));
            QVERIFY2(r.code == 0, qPrintable(r.err));
            central[i] = dump(c, schema::central());
            credentials[i] = dump(w, schema::credentials());
        }
        int filled = 0;
        for (auto it = central[0].cbegin(); it != central[0].cend(); ++it) {
            filled += it.value().isEmpty() ? 0 : 1;
            QVERIFY2(it.value() == central[1].value(it.key()), qPrintable(QStringLiteral("table %1 differs").arg(it.key())));
        }
        QVERIFY2(filled >= 30, "the demo fills the platform's tables");
        QCOMPARE(credentials[0], credentials[1]);
    }

    void demoTwiceGivesTheSameRows_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void demoTwiceGivesTheSameRows()
    {
        QFETCH(QString, engine);
        const DbUrl c = test::freshDatabase(engine, QStringLiteral("twice"));
        const DbUrl w = test::freshDatabase(engine, QStringLiteral("twicew"));
        const Run first = platformctl(demoArgs(c, w));
        QVERIFY2(first.code == 0, qPrintable(first.err));
        QVERIFY(first.out.contains(QStringLiteral("demo users")));
        const auto before = dump(c, schema::central());
        const Run second = platformctl(demoArgs(c, w));
        QVERIFY2(second.code == 0, qPrintable(second.err));
        QCOMPARE(dump(c, schema::central()), before);
        QCOMPARE(first.out, second.out);
    }

    void storeSimWritesSlipsAndNotices_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void storeSimWritesSlipsAndNotices()
    {
        QFETCH(QString, engine);
        const DbUrl c = test::freshDatabase(engine, QStringLiteral("sim"));
        const DbUrl w = test::freshDatabase(engine, QStringLiteral("simw"));
        QCOMPARE(platformctl(demoArgs(c, w)).code, 0);

        QString store, vendor;
        {
            const Db db = test::openOrFail(c, QStringLiteral("sim-pick"));
            const auto rows = db.records(QStringLiteral("select bran_comp, fcty_no from fctycomp order by 1, 2"));
            QVERIFY(!rows.empty());
            store = Db::text(rows.front().value(0));
            vendor = Db::text(rows.front().value(1));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("sim-pick"));
        const int slips = count(c, QStringLiteral("select count(*) from epuslpm"));
        const int notices = count(c, QStringLiteral("select count(*) from msg"));

        const Run r = platformctl({QStringLiteral("store-sim"), QStringLiteral("--central"), test::urlText(c),
                                   QStringLiteral("--store"), store, QStringLiteral("--vendor"), vendor,
                                   QStringLiteral("--orders"), QStringLiteral("2"), QStringLiteral("--returns"),
                                   QStringLiteral("1"), QStringLiteral("--inquiries"), QStringLiteral("1")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList numbers = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(numbers.size(), 4);
        // Each slip type has its own counter per store, so only numbers of one type must differ.
        QVERIFY(numbers.at(0) != numbers.at(1));
        QCOMPARE(count(c, QStringLiteral("select count(*) from (select bran_comp, slip_code, slip_no from epuslpm"
                                         " group by bran_comp, slip_code, slip_no having count(*) > 1) d")),
                 0);
        QCOMPARE(count(c, QStringLiteral("select count(*) from epuslpm")), slips + 4);
        QCOMPARE(count(c, QStringLiteral("select count(*) from msg")), notices + 4);
        for (const QString &n : numbers) {
            const QString one = QStringLiteral("select count(*) from epuslip l join epuslpm h on h.bran_comp = l.bran_comp"
                                               " and h.slip_code = l.slip_code and h.slip_id = l.slip_id"
                                               " where h.slip_no = '%1'").arg(n.trimmed());
            QVERIFY2(count(c, one) > 0, qPrintable(n));
        }

        // A store the vendor is not linked to: a clear refusal and nothing written.
        const Run bad = platformctl({QStringLiteral("store-sim"), QStringLiteral("--central"), test::urlText(c),
                                     QStringLiteral("--store"), QStringLiteral("999999"), QStringLiteral("--vendor"),
                                     vendor});
        QVERIFY(bad.code != 0);
        QVERIFY(!bad.err.isEmpty());
        QCOMPARE(count(c, QStringLiteral("select count(*) from epuslpm")), slips + 4);
    }

    void addUserAndResetPassword_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void addUserAndResetPassword()
    {
        QFETCH(QString, engine);
        const DbUrl c = test::freshDatabase(engine, QStringLiteral("user"));
        const DbUrl w = test::freshDatabase(engine, QStringLiteral("userw"));
        QCOMPARE(platformctl(demoArgs(c, w)).code, 0);
        QString company;
        {
            const Db db = test::openOrFail(c, QStringLiteral("user-pick"));
            company = Db::text(db.scalar(QStringLiteral("select min(comp_no) from fctycomp")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("user-pick"));
        const QStringList add{QStringLiteral("add-user"), QStringLiteral("--central"), test::urlText(c),
                              QStringLiteral("--credentials"), test::urlText(w), QStringLiteral("--user"),
                              QStringLiteral("f9990001"), QStringLiteral("--password"), QStringLiteral("ab12"),
                              QStringLiteral("--company"), company};
        Run r = platformctl(add);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(count(c, QStringLiteral("select count(*) from ssuser where user_id = 'f9990001'")), 1);
        QCOMPARE(count(w, QStringLiteral("select count(*) from twd where user_id = 'f9990001'")), 1);
        r = platformctl(add);
        QVERIFY(r.code != 0);
        QVERIFY(r.err.contains(QStringLiteral("exists already")));

        r = platformctl({QStringLiteral("reset-password"), QStringLiteral("--credentials"), test::urlText(w),
                         QStringLiteral("--user"), QStringLiteral("f9990001")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(count(w, QStringLiteral("select count(*) from twd where user_id = 'f9990001' and user_pwd = '52839406'")),
                 1);
        r = platformctl({QStringLiteral("reset-password"), QStringLiteral("--credentials"), test::urlText(w),
                         QStringLiteral("--user"), QStringLiteral("nobody")});
        QVERIFY(r.code != 0);
    }
};

QTEST_GUILESS_MAIN(TestPlatformctl)
#include "tst_platformctl.moc"
