/*
 * Checks how the Connections singleton turns a connection name into an open database: through an
 * ODBC data source and a login handler for the central ones, or a fixed local file for the work
 * database. initTestCase() builds one central SQLite database that several cases reach by writing
 * a data source for it. Each case sets its own handler before open(), and cleanup() closes
 * everything so that the next open() resolves the name afresh.
 */
#include "foundation/Connections.h"
#include "foundation/schema/SchemaBuilder.h"
#include "platform/OdbcDataSources.h"
#include "platform/WinPath.h"
#include "tests/common/TestDatabases.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace ravo;

class TestConnections : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_centralPath;

    // Only whether the name is empty matters. Empty gives no login at all, and other text gives
    // one fixed login, which is enough because the cases using it open SQLite or fail before a
    // login counts.
    static std::optional<Connections::Login> asUser(const QString &user)
    {
        if (user.isEmpty())
            return std::nullopt;
        return Connections::Login{QStringLiteral("rnvzotpi"), QStringLiteral("pw")};
    }

private Q_SLOTS:
    void initTestCase()
    {
        test::useScratchRoot();
        // Both variables lead the data source files into the temporary directory, so the sources
        // of the user running the test are neither read nor overwritten. They must be set before
        // the first source is written.
        qputenv("ODBCINI", m_dir.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_dir.path().toLocal8Bit());
        const DbUrl url = test::freshDatabase(QStringLiteral("sqlite"), QStringLiteral("central"));
        m_centralPath = url.path;
        {
            // The inner block ends the handle and the builder before removeDatabase() below, as Qt
            // requires that a connection is no longer in use when it is removed.
            Db db = test::openOrFail(url, QStringLiteral("setup"));
            schema::SchemaBuilder b(db, schema::central());
            DbError e;
            QVERIFY(b.upgrade(&e));
            QVERIFY(db.run(QStringLiteral("insert into imbran (bran_comp, bran_name) values ('900001', 'x')")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    }

    void cleanup() { Connections::instance().closeAll(); }

    void centralResolvesThroughTheDataSource()
    {
        QVERIFY(OdbcDataSources::writeSQLite(QStringLiteral("posdata"), m_centralPath));
        Connections &c = Connections::instance();
        c.setLoginHandler(Connections::DBS0, [](const QString &) { return asUser(QStringLiteral("u0814001")); });
        DbError e;
        QVERIFY2(c.open(Connections::DBS0, &e), qPrintable(e.detail()));
        // The row inserted during setup proves that the name led to this very file and not to a
        // new, empty database.
        const Db db = c.db(Connections::DBS0);
        QCOMPARE(db.scalar(QStringLiteral("select bran_name from imbran where bran_comp = '900001'")).toString(),
                 QStringLiteral("x"));
        // DBSP is a name for the numbering connection, not a connection of its own.
        QCOMPARE(c.db(Connections::DBSP).connectionName(), Connections::DBS0);
        // Selector 3 puts numbering on DBS and selector 2 on DBS0, so the numbering connection is
        // a choice by selector and not a constant.
        QCOMPARE(Connections::numberingConnection(QStringLiteral("3")), Connections::DBS);
        QCOMPARE(Connections::numberingConnection(QStringLiteral("2")), Connections::DBS0);
    }

    void noUserMeansNoConnection()
    {
        QVERIFY(OdbcDataSources::writeSQLite(QStringLiteral("posdata"), m_centralPath));
        Connections &c = Connections::instance();
        // The data source is the working one from the case before, so the missing login alone
        // stops the open. It is still reported as an error, not as a silent false.
        c.setLoginHandler(Connections::DBS0, [](const QString &) { return asUser(QString()); });
        DbError e;
        QVERIFY(!c.open(Connections::DBS0, &e));
        QVERIFY(e.isError());
        QVERIFY(!c.isOpen(Connections::DBS0));
    }

    void missingDataSourceIsReported()
    {
        Connections &c = Connections::instance();
        // The alias belongs to the singleton and not to this case, which is why it is set back at
        // the end.
        c.setAlias(Connections::DBSSWD, QStringLiteral("nosuchsource"));
        c.setLoginHandler(Connections::DBSSWD, [](const QString &) { return asUser(QStringLiteral("x")); });
        DbError e;
        QVERIFY(!c.open(Connections::DBSSWD, &e));
        QVERIFY(e.text().contains(QStringLiteral("nosuchsource")));
        // A query on the failed connection fails with a message instead of crashing.
        const Db db = c.db(Connections::DBSSWD);
        QVERIFY(!db.run(QStringLiteral("select 1"), {}, &e));
        c.setAlias(Connections::DBSSWD, QStringLiteral("DBSYS"));
    }

    void localWorkDatabaseLivesUnderTheRoot()
    {
        Connections &c = Connections::instance();
        DbError e;
        // No data source is written and no handler set here: this connection depends only on the
        // local path. The create statement below shows that the file can also be written.
        QVERIFY2(c.open(Connections::DBS2, &e), qPrintable(e.detail()));
        QVERIFY(Connections::localWorkDatabasePath().startsWith(WinPath::root()));
        QVERIFY(Connections::localWorkDatabasePath().contains(QStringLiteral("/ravo/ravopc/")));
        QVERIFY(QFile::exists(Connections::localWorkDatabasePath()));
        QVERIFY(c.db(Connections::DBS2).run(QStringLiteral("create table if not exists t1 (a TEXT)")));
    }

    void postgresDataSourceUsesTheLoginValues()
    {
        RAVO_REQUIRE(test::postgresAvailable(), "no PostgreSQL test server");
        const DbUrl url = test::freshDatabase(QStringLiteral("postgresql"), QStringLiteral("conn"));
        QVERIFY(OdbcDataSources::writePostgreSQL(QStringLiteral("posdata"), url.host, url.port, url.database));
        Connections &c = Connections::instance();
        const QString user = url.user;
        // The user name is captured by value, because the handler is kept by the singleton and
        // could be called after this function has returned.
        c.setLoginHandler(Connections::DBS0, [user](const QString &) {
            return std::optional<Connections::Login>(Connections::Login{user, QString()});
        });
        DbError e;
        QVERIFY2(c.open(Connections::DBS0, &e), qPrintable(e.detail()));
        // The user must come from the login handler and the database from the data source; asking
        // the server itself shows that both arrived.
        QCOMPARE(c.db(Connections::DBS0).scalar(QStringLiteral("select current_user")).toString(), user);
        QCOMPARE(c.db(Connections::DBS0).scalar(QStringLiteral("select current_database()")).toString(), url.database);
        c.close(Connections::DBS0);
        c.setLoginHandler(Connections::DBS0, [](const QString &) { return std::optional<Connections::Login>(); });
        // Server and data source are still good, so this failure shows that a new open asks for a
        // login again and does not reuse the last one.
        QVERIFY(!c.open(Connections::DBS0, &e));
    }
};

QTEST_GUILESS_MAIN(TestConnections)
#include "tst_connections.moc"
