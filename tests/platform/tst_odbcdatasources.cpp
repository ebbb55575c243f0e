/*
 * Checks reading, writing and removing data source entries in an ODBC ini file, and how a driver's
 * text decides the kind of source. initTestCase first points the process environment at a file in
 * a temporary folder. The cases then share that file and run in the order they are declared: the
 * first writes it by hand, and the second expects one of those entries to be there still. The
 * refusal rows write a good entry, try a bad one and compare the file byte for byte.
 */
#include "platform/OdbcDataSources.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace ravo;

// The data sources live in the file $ODBCINI names, so the real ~/.odbc.ini is never touched.
class TestOdbcDataSources : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_ini;

private Q_SLOTS:
    void initTestCase()
    {
        m_ini = m_dir.filePath(QStringLiteral("odbc.ini"));
        qputenv("ODBCINI", m_ini.toLocal8Bit());
        // HOME moves as well, so a path built from it also ends up in the temporary folder.
        qputenv("HOME", m_dir.path().toLocal8Bit());
    }

    void resolvesEntriesWrittenByHand()
    {
        QFile f(m_ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The sections differ on purpose: a driver given by name or by library path, the host
        // under Servername or Server, a database that is a file path, and a driver of neither
        // known kind.
        f.write("[posdata]\n"
                "Driver = PostgreSQL Unicode\n"
                "Servername = 10.0.0.5\n"
                "Port = 5433\n"
                "Database = posdata\n"
                "Username = sa\n"
                "\n"
                "[dbsysv]\n"
                "Driver = SQLite3\n"
                "Database = /data/dbsys.db\n"
                "\n"
                "[gxpodb]\n"
                "Driver = /usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n"
                "Server = db.example\n"
                "Database = gxpodb\n"
                "\n"
                "[mssql]\n"
                "Driver = ODBC Driver 18 for SQL Server\n"
                "Server = sql.example\n");
        f.close();

        const DataSource pos = OdbcDataSources::read(QStringLiteral("posdata"));
        QCOMPARE(pos.kind, DataSource::Kind::PostgreSQL);
        QCOMPARE(pos.server, QStringLiteral("10.0.0.5"));
        // 5433 is not PostgreSQL's usual 5432, so a reader that ignored the key and used the
        // default would show here.
        QCOMPARE(pos.port, 5433);
        QCOMPARE(pos.database, QStringLiteral("posdata"));
        QCOMPARE(pos.user, QStringLiteral("sa"));

        const DataSource sys = OdbcDataSources::read(QStringLiteral("dbsysv"));
        QCOMPARE(sys.kind, DataSource::Kind::SQLite);
        QCOMPARE(sys.database, QStringLiteral("/data/dbsys.db"));

        const DataSource gx = OdbcDataSources::read(QStringLiteral("gxpodb"));
        QCOMPARE(gx.kind, DataSource::Kind::PostgreSQL);
        // This entry says Server where posdata says Servername; both must fill the same field.
        QCOMPARE(gx.server, QStringLiteral("db.example"));

        // A driver that is neither PostgreSQL nor SQLite still counts as a source, of kind Odbc,
        // whereas a section that is not in the file gives one whose exists() is false.
        QCOMPARE(OdbcDataSources::read(QStringLiteral("mssql")).kind, DataSource::Kind::Odbc);
        QVERIFY(!OdbcDataSources::read(QStringLiteral("nosuch")).exists());
    }

    void writeReplacesAnEntry()
    {
        QVERIFY(OdbcDataSources::writePostgreSQL(QStringLiteral("posdata"), QStringLiteral("127.0.0.1"), 55432,
                                                 QStringLiteral("central")));
        DataSource ds = OdbcDataSources::read(QStringLiteral("posdata"));
        QCOMPARE(ds.kind, DataSource::Kind::PostgreSQL);
        QCOMPARE(ds.port, 55432);
        QCOMPARE(ds.database, QStringLiteral("central"));

        QVERIFY(OdbcDataSources::writeSQLite(QStringLiteral("posdata"), QStringLiteral("/tmp/central.db")));
        ds = OdbcDataSources::read(QStringLiteral("posdata"));
        QCOMPARE(ds.kind, DataSource::Kind::SQLite);
        QCOMPARE(ds.database, QStringLiteral("/tmp/central.db"));
        QVERIFY(ds.server.isEmpty());

        QFile f(m_ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("[posdata]"));
        // Looks through the whole file. The entries written by hand hold no such key, so a hit
        // would come from one of the writes above.
        QVERIFY(!text.contains("Password"));

        QVERIFY(OdbcDataSources::remove(QStringLiteral("posdata")));
        QVERIFY(!OdbcDataSources::read(QStringLiteral("posdata")).exists());
        // The neighbouring entry must survive two writes and a removal. It comes from
        // resolvesEntriesWrittenByHand, so this case depends on that one having run before.
        QCOMPARE(OdbcDataSources::read(QStringLiteral("dbsysv")).kind, DataSource::Kind::SQLite);
    }

    // Whatever the value's source (settings, the address file, the credential database's rows), a
    // value that could write further keys or sections is refused and the file keeps what it had.
    void valuesThatWouldEscapeTheirLineAreRefused_data()
    {
        // Each row spoils one argument and keeps the others valid, so a row that fails names the
        // check that let its value through.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("database");
        QTest::addColumn<int>("port");
        QTest::newRow("line break in the server") << "posdata"
                                                  << "10.0.0.1\nPassword = x"
                                                  << "central" << 5432;
        QTest::newRow("new section in the database") << "posdata"
                                                     << "10.0.0.1"
                                                     << "central\r\n[evil]" << 5432;
        QTest::newRow("blank and keyword in the server") << "posdata"
                                                         << "host sslmode=disable"
                                                         << "central" << 5432;
        QTest::newRow("bracket in the name") << "posdata]\n[x"
                                             << "10.0.0.1"
                                             << "central" << 5432;
        // 70000 still fits the int parameter but lies above 65535, the highest TCP port.
        QTest::newRow("port out of range") << "posdata"
                                           << "10.0.0.1"
                                           << "central" << 70000;
        QTest::newRow("empty database") << "posdata"
                                        << "10.0.0.1"
                                        << "" << 5432;
    }
    void valuesThatWouldEscapeTheirLineAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, server);
        QFETCH(QString, database);
        QFETCH(int, port);
        // Gives the file a known good entry, so the comparison at the end has something to lose.
        QVERIFY(OdbcDataSources::writePostgreSQL(QStringLiteral("posdata"), QStringLiteral("127.0.0.1"), 5432,
                                                 QStringLiteral("central")));
        QFile f(m_ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        QVERIFY(!OdbcDataSources::writePostgreSQL(name, server, port, database));
        // A SQLite entry has no server or port, so rows that spoil those say nothing about it. The
        // rows with a new section, a bracket in the name and an empty database go on to this
        // second refusal.
        if (port == 5432 && !server.contains(QLatin1Char(' ')))
            QVERIFY(
                !OdbcDataSources::writeSQLite(name, server.contains(QLatin1Char('\n')) ? server : database));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Comparing bytes also catches a refused write that reordered or reformatted the file
        // while keeping its meaning.
        QCOMPARE(f.readAll(), before);
    }

    // The kind travels as int, a type QTest can store and print as it stands.
    void driverKinds_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("kind");
        QTest::newRow("postgres name") << "PostgreSQL Unicode" << int(DataSource::Kind::PostgreSQL);
        QTest::newRow("postgres ansi") << "PostgreSQL ANSI" << int(DataSource::Kind::PostgreSQL);
        QTest::newRow("postgres library") << "/usr/lib/psqlodbcw.so" << int(DataSource::Kind::PostgreSQL);
        QTest::newRow("sqlite name") << "SQLite3" << int(DataSource::Kind::SQLite);
        QTest::newRow("sqlite library") << "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"
                                        << int(DataSource::Kind::SQLite);
        // Like psqlodbcw.so and SQLite3, this name contains "sql" once case is ignored, so the
        // match must rest on more than those three letters.
        QTest::newRow("anything else") << "SQL Server" << int(DataSource::Kind::Odbc);
        QTest::newRow("no driver") << "" << int(DataSource::Kind::Missing);
    }
    void driverKinds()
    {
        QFETCH(QString, driver);
        QFETCH(int, kind);
        QCOMPARE(int(OdbcDataSources::kindOfDriver(driver)), kind);
    }
};

QTEST_GUILESS_MAIN(TestOdbcDataSources)
#include "tst_odbcdatasources.moc"
