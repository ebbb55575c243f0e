/*
 * Runs statements through Db and Connections against a private PostgreSQL cluster that is
 * restarted, halted and resumed beneath an open connection. The setup creates a password role and
 * one table, describes the server as an ODBC data source and registers a login handler that counts
 * its calls. Before a test runs, the connection is reopened if it was left closed, the count is
 * zeroed and the table is emptied, so row counts start from nothing. The tests then compare three
 * things: the error text a caller sees, the rows that really reached the table, and whether the
 * handler was asked again. The closing data-driven test needs only the statement text, as it
 * checks how reads are told from writes.
 */
#include "foundation/ConnectionHealth.h"
#include "foundation/Connections.h"
#include "platform/OdbcDataSources.h"
#include "tests/common/PgCluster.h"
#include "tests/common/TestDatabases.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace ravo;

// The central server restarted or stopped for a while under an open program: the program's
// connections come back by themselves, with the login they had, and nothing is written twice or
// half. Runs on a cluster of its own, which it restarts.
class TestReconnect : public QObject
{
    Q_OBJECT
private:
    // Compared whole with DbError::text(), so the wording here and the one the connection layer
    // reports must change together.
    static inline const QString Lost = QStringLiteral("與資料庫的連線中斷, 請稍後再試!");
    // Holds odbc.ini and stands in as HOME. Members are destroyed in reverse order, so the
    // directory outlives the cluster object.
    QTemporaryDir m_dir;
    test::PgCluster m_cluster;
    // Calls of the login handler since init(). It must stay 0 when a connection is revived with
    // the login it already held.
    int m_logins = 0;

    Db central() const { return Db(Connections::DBS0); }
    // A count that fails gives -1, not 0, so it cannot pass for an empty table in the tests that
    // expect no rows.
    int rows(const QString &table)
    {
        DbError e;
        const QVariant n = central().scalar(QStringLiteral("select count(*) from ") + table, {}, &e);
        if (e)
            qWarning("%s", qPrintable(e.detail()));
        return n.isValid() ? n.toInt() : -1;
    }
    // While the server is away revival attempts are spaced; the tests wait that out, as a user would.
    static void waitOutRetryPause() { QTest::qWait(ConnectionHealth::instance().retryPauseMs() + 100); }

private Q_SLOTS:
    void initTestCase()
    {
        QString whyNot;
        if (!m_cluster.start(&whyNot)) {
            // Where a cluster is expected, failing to start one is a test failure. Elsewhere the
            // skip, coming from initTestCase, leaves out all the tests.
            if (test::PgCluster::expected())
                QFAIL(qPrintable(whyNot));
            QSKIP(qPrintable(whyNot));
        }
        // Set before the first ODBC connection is opened, because the driver manager finds the
        // user's data sources through the environment. The machine's own odbc.ini then plays no
        // part.
        qputenv("ODBCINI", m_dir.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_dir.path().toLocal8Bit());
        // One second keeps the suite short: waitOutRetryPause() then sleeps 1100 ms, just past the
        // pause.
        ConnectionHealth::instance().setRetryPauseMs(1000);
        // A role that must give its password, as the programs' logins do.
        const Db admin = test::openOrFail(m_cluster.url(), QStringLiteral("admin"));
        QVERIFY(admin.run(QStringLiteral("create role clerk login password 'Secret-77'")));
        QVERIFY(admin.run(QStringLiteral("create table notes (id integer primary key, body varchar(20))")));
        QVERIFY(admin.run(QStringLiteral("grant all on notes to clerk")));
        // The setup session ends here; the tests work through the DBS0 connection, logged in as
        // clerk.
        QSqlDatabase::database(QStringLiteral("admin")).close();
        QSqlDatabase::removeDatabase(QStringLiteral("admin"));

        QVERIFY(OdbcDataSources::writePostgreSQL(QStringLiteral("posdata"), QStringLiteral("127.0.0.1"),
                                                 m_cluster.port(), QStringLiteral("postgres")));
        // Must be registered before init() opens DBS0 for the first time. The name and password
        // repeat those given to the role above.
        Connections::instance().setLoginHandler(Connections::DBS0, [this](const QString &) {
            ++m_logins;
            return std::optional<Connections::Login>(
                Connections::Login{QStringLiteral("clerk"), QStringLiteral("Secret-77")});
        });
    }

    void init()
    {
        if (!Connections::instance().isOpen(Connections::DBS0)) {
            DbError e;
            QVERIFY2(Connections::instance().open(Connections::DBS0, &e), qPrintable(e.detail()));
        }
        // Zeroed after the open, so a login requested by the opening itself is not charged to the
        // test.
        m_logins = 0;
        QVERIFY(central().run(QStringLiteral("delete from notes")));
    }

    void cleanupTestCase() { Connections::instance().closeAll(); }

    void aReadAfterARestartSucceedsWithTheSameLogin()
    {
        // Stored before the restart, so reading it back shows both that the connection revived and
        // that the committed row survived.
        QVERIFY(central().run(QStringLiteral("insert into notes values (1, 'a')")));
        QVERIFY(m_cluster.restart());
        DbError e;
        // With and without bound values: the two take different roads through the driver.
        QCOMPARE(central()
                     .scalar(QStringLiteral("select body from notes where id = :id"),
                             {{QStringLiteral("id"), 1}}, &e)
                     .toString(),
                 QStringLiteral("a"));
        QVERIFY2(!e, qPrintable(e.detail()));
        // The first read has already revived the connection. A second restart breaks it again, so
        // the statement without bound values meets the loss itself.
        QVERIFY(m_cluster.restart());
        QCOMPARE(central().scalar(QStringLiteral("select count(*) from notes"), {}, &e).toInt(), 1);
        QVERIFY2(!e, qPrintable(e.detail()));
        QCOMPARE(central().scalar(QStringLiteral("select current_user")).toString(), QStringLiteral("clerk"));
        // The connection was opened again with the login it held: the program asked for none.
        QCOMPARE(m_logins, 0);
        QVERIFY(Connections::instance().isOpen(Connections::DBS0));
    }

    void aWriteTheRestartKeptFromTheServerIsSentOnce()
    {
        // The server goes down before the insert is issued, so it cannot have received it, and
        // sending it on the new session cannot write it twice.
        QVERIFY(m_cluster.restart());
        DbError e;
        QCOMPARE(central().affected(
                     QStringLiteral("insert into notes values (:id, :body)"),
                     {{QStringLiteral("id"), 2}, {QStringLiteral("body"), QStringLiteral("b")}}, &e),
                 1);
        QVERIFY2(!e, qPrintable(e.detail()));
        QCOMPARE(rows(QStringLiteral("notes")), 1);
    }

    void whileTheServerIsAwayThePlainMessageComesQuickly()
    {
        QVERIFY(m_cluster.halt());
        // A read and a write are both tried, since the two may be treated differently after a
        // loss; here both must fail with the same message.
        for (const QString &sql : {QStringLiteral("select count(*) from notes"),
                                   QStringLiteral("insert into notes values (3, 'c')")}) {
            DbError e;
            QElapsedTimer clock;
            clock.start();
            QVERIFY(!central().run(sql, {}, &e));
            QCOMPARE(e.text(), Lost);
            // The driver's words are kept for the log and the details, not shown.
            QVERIFY(!e.driverText.isEmpty());
            QVERIFY(e.driverText != Lost);
            QVERIFY2(clock.elapsed() < 3000, "a statement waited for the absent server");
        }
        QVERIFY(!Connections::instance().isOpen(Connections::DBS0));
        QVERIFY(m_cluster.resume());
        // An attempt made inside the pause could be held back even though the server is up again.
        // No statement runs between the resume and the isOpen() check, so the revival must not
        // depend on one.
        waitOutRetryPause();
        QVERIFY(Connections::instance().isOpen(Connections::DBS0));
        // The insert of row 3 was reported as failed, so it must not turn up later: failed writes
        // are not queued for the revived connection.
        QCOMPARE(rows(QStringLiteral("notes")), 0);
        QCOMPARE(m_logins, 0);
    }

    // The loss cuts the transaction: what it wrote is gone with the session, commit says so, and the
    // statements after the cut are not run one by one on the new session.
    void aTransactionCutByTheRestartIsNotSaved()
    {
        const Db db = central();
        {
            // The inner block ends the Transaction before rows() counts on the same connection.
            Transaction tx(db);
            QVERIFY(tx.isActive());
            QVERIFY(db.run(QStringLiteral("insert into notes values (4, 'd')")));
            QVERIFY(m_cluster.restart());
            DbError e;
            QVERIFY(!db.run(QStringLiteral("insert into notes values (5, 'e')"), {}, &e));
            QCOMPARE(e.text(), Lost);
            // The server is already back at this point. Running this insert on a new session would
            // save row 6 alone, without rows 4 and 5 that belong with it.
            QVERIFY(!db.run(QStringLiteral("insert into notes values (6, 'f')"), {}, &e));
            QCOMPARE(e.text(), Lost);
            QVERIFY(!tx.commit());
        }
        QCOMPARE(rows(QStringLiteral("notes")), 0);
        {
            // Here no statement follows the restart, so commit() is the first to meet the loss. It
            // must not report success from a new session that holds none of the work.
            Transaction tx(db);
            QVERIFY(db.run(QStringLiteral("insert into notes values (7, 'g')")));
            QVERIFY(m_cluster.restart());
            QVERIFY(!tx.commit());
        }
        QCOMPARE(rows(QStringLiteral("notes")), 0);
        // The next transaction starts on the revived connection and commits.
        {
            Transaction tx(db);
            QVERIFY(tx.isActive());
            QVERIFY(db.run(QStringLiteral("insert into notes values (8, 'h')")));
            QVERIFY(tx.commit());
        }
        QCOMPARE(rows(QStringLiteral("notes")), 1);
    }

    void aTransactionStartsOnARevivedConnection()
    {
        // Unlike the test above, nothing was begun before the restart, so nothing is lost and the
        // Transaction can revive the connection as it starts.
        QVERIFY(m_cluster.restart());
        const Db db = central();
        Transaction tx(db);
        QVERIFY(tx.isActive());
        QVERIFY(db.run(QStringLiteral("insert into notes values (9, 'i')")));
        QVERIFY(tx.commit());
        QCOMPARE(rows(QStringLiteral("notes")), 1);
    }

    void aRefusedStatementIsNotAConnectionLoss()
    {
        DbError e;
        // The text has 24 characters and the column takes 20, so the server itself refuses the row
        // over a working connection.
        QVERIFY(!central().run(QStringLiteral("insert into notes values (10, 'too long for the column!')"),
                               {}, &e));
        QVERIFY(e.text() != Lost);
        QVERIFY(Connections::instance().isOpen(Connections::DBS0));
    }

    // Only the text is classified, so the tables named need not exist. The first word does not
    // decide it: "select ... into", "for update" and a "with" that contains a delete all count as
    // writes.
    void readsAreToldFromWrites_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("read");
        QTest::newRow("plain select") << "select * from msg where a = :a" << true;
        QTest::newRow("select with leading blanks") << "  SELECT 1" << true;
        QTest::newRow("read-only with") << "with x as (select 1) select * from x" << true;
        QTest::newRow("select into a table") << "select * into t2 from t1" << false;
        QTest::newRow("row lock") << "select * from sslock for update" << false;
        QTest::newRow("writing with") << "with d as (delete from t returning *) select * from d" << false;
        QTest::newRow("update") << "update ssulog set active_time = :now" << false;
        QTest::newRow("insert") << "insert into notes values (1)" << false;
        QTest::newRow("delete") << "delete from msg" << false;
    }
    void readsAreToldFromWrites()
    {
        QFETCH(QString, sql);
        QFETCH(bool, read);
        QCOMPARE(ConnectionHealth::isReadOnly(sql), read);
    }
};

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect_postgresql.moc"
