#include "admin/Platformctl.h"
#include "foundation/Connections.h"
#include "foundation/DbUrl.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/DbLogin.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/schema/Schema.h"
#include "platform/ConfigFile.h"
#include "platform/WinPath.h"
#include "tests/common/TestDatabases.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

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

// The central and the credential database of one platform; on SQLite the two files the portal expects
// (named after the site settings) in a folder of their own.
std::pair<DbUrl, DbUrl> platformDatabases(const QString &engine, const QString &tag)
{
    if (engine != QLatin1String("sqlite"))
        return {test::freshDatabase(engine, tag), test::freshDatabase(engine, tag + QStringLiteral("w"))};
    static QTemporaryDir dir;
    static int counter = 0;
    const QDir folder(QDir(dir.path()).filePath(tag + QString::number(++counter)));
    QDir().mkpath(folder.path());
    DbUrl central, credentials;
    central.kind = credentials.kind = DbUrl::Kind::SQLite;
    central.path = folder.filePath(QStringLiteral("posdata.db"));
    credentials.path = folder.filePath(QStringLiteral("dbsys.db"));
    return {central, credentials};
}

QStringList demoArgs(const DbUrl &central, const DbUrl &credentials)
{
    return {QStringLiteral("demo"), QStringLiteral("--central"), test::urlText(central), QStringLiteral("--credentials"),
            test::urlText(credentials), QStringLiteral("--scale"), QStringLiteral("1"), QStringLiteral("--seed"),
            QStringLiteral("1"), QStringLiteral("--today"), QStringLiteral("2026-12-14")};
}

// Logs in to the central database the way the programs do, through the data sources.
bool logsIn(const QString &userId, const QString &password)
{
    Connections::instance().closeAll();
    DbLogin::instance().forget();
    SessionContext::current().net_selector = QStringLiteral("2");
    ScriptedPrompter prompter;
    LoginSetup::installCredentialLogin();
    LoginSetup::installPortalLogin(userId, password);
    const bool ok = LoginSetup::connectCentral(prompter);
    Connections::instance().closeAll();
    return ok;
}

// Roles are shared by every database of a server: ids no other test process uses at the same time.
QString uniqueUserId()
{
    static int counter = 0;
    return QStringLiteral("a%1").arg((QCoreApplication::applicationPid() * 10 + ++counter) % 10000000, 7, 10,
                                     QLatin1Char('0'));
}

// A test server may trust every login; then only the right passwords can be checked.
bool serverChecksPasswords(const DbUrl &central, const QString &role)
{
    if (central.kind != DbUrl::Kind::PostgreSQL)
        return true;
    DbUrl url = central;
    url.user = role;
    url.password = QStringLiteral("certainly-not-the-password");
    DbError e;
    const bool opened = openDbUrl(url, QStringLiteral("probe"), false, &e);
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    if (opened)
        qWarning("the PostgreSQL test server trusts every login: wrong passwords are not checked here");
    return !opened;
}

// A store and one of its vendor numbers from the demo's links.
QString linkField(const DbUrl &central, const char *column)
{
    const QString name = QStringLiteral("link-%1").arg(QLatin1String(column));
    QString out;
    {
        const Db db = test::openOrFail(central, name);
        out = Db::text(db.scalar(QStringLiteral("select %1 from fctycomp order by bran_comp, fcty_no")
                                     .arg(QLatin1String(column))));
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}
QString storeOf(const DbUrl &central)
{
    return linkField(central, "bran_comp");
}
QString vendorOf(const DbUrl &central)
{
    return linkField(central, "fcty_no");
}

QString oneTimePassword(const QString &resetOut)
{
    const QString tag = QStringLiteral("one-time password: ");
    const qsizetype at = resetOut.indexOf(tag);
    return at < 0 ? QString() : resetOut.mid(at + tag.size()).trimmed();
}

QString firstSupplier(const QString &demoOut, QString *password)
{
    for (const QString &line : demoOut.split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() >= 4 && f.at(3) == QLatin1String("supplier")) {
            *password = f.at(1);
            return f.at(0);
        }
    }
    return {};
}

} // namespace

class TestPlatformctl : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        test::useScratchRoot();
        qputenv("ODBCINI", m_home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
    }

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
        const auto [central, credentials] = platformDatabases(engine, QStringLiteral("init"));
        const QStringList args{QStringLiteral("init"), QStringLiteral("--central"), test::urlText(central),
                               QStringLiteral("--credentials"), test::urlText(credentials)};
        for (int i = 0; i < 2; ++i) {
            const Run r = platformctl(args);
            QVERIFY2(r.code == 0, qPrintable(r.err));
        }
        QCOMPARE(count(central, QStringLiteral("select count(*) from epuslpm")), 0);
        QCOMPARE(count(credentials, QStringLiteral("select count(*) from twd")), 0);
        if (engine == QLatin1String("postgresql")) {
            // Every new session on the central database runs its polls without JIT compiling.
            QCOMPARE(count(central, QStringLiteral("select count(*) from pg_db_role_setting s join pg_database d"
                                                   " on d.oid = s.setdatabase where d.datname = current_database()"
                                                   " and s.setrole = 0 and 'jit=off' = any(s.setconfig)")),
                     1);
        }
    }

    void demoIsTheSameOnBothEngines()
    {
        RAVO_REQUIRE(test::postgresAvailable(), "no PostgreSQL test server");
        QMap<QString, QStringList> central[2], credentials[2];
        const QStringList engines{QStringLiteral("sqlite"), QStringLiteral("postgresql")};
        for (int i = 0; i < 2; ++i) {
            const auto [c, w] = platformDatabases(engines[i], QStringLiteral("democ"));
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
        // The address rows name each platform's own place (a folder, a server); the rest is the same.
        QCOMPARE(credentials[0].take(QStringLiteral("dbip")).size(), 5);
        QCOMPARE(credentials[1].take(QStringLiteral("dbip")).size(), 5);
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
        const auto [c, w] = platformDatabases(engine, QStringLiteral("twice"));
        const Run first = platformctl(demoArgs(c, w));
        QVERIFY2(first.code == 0, qPrintable(first.err));
        QVERIFY(first.out.contains(QStringLiteral("demo users")));
        const auto before = dump(c, schema::central());
        const Run second = platformctl(demoArgs(c, w));
        QVERIFY2(second.code == 0, qPrintable(second.err));
        QCOMPARE(dump(c, schema::central()), before);
        QCOMPARE(first.out, second.out);
    }

    // The portal's first attempt must reach the platform: the address file and the address rows name
    // the folder of the SQLite files or the central server's host.
    void initAndDemoWriteThePortalsAddress_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void initAndDemoWriteThePortalsAddress()
    {
        QFETCH(QString, engine);
        const auto [c, w] = platformDatabases(engine, QStringLiteral("portal"));
        const QString expected = engine == QLatin1String("sqlite") ? QFileInfo(c.path).absolutePath() : c.host;
        const QString addressFile = QStringLiteral("c:\\ravo\\pub\\proj\\dbsys_ip.ctl");
        auto rowsWith = [&](const QString &address) {
            const QString name = QStringLiteral("portal-rows");
            int n = -1;
            {
                const Db db = test::openOrFail(w, name);
                n = db.scalar(QStringLiteral("select count(*) from dbip where db_ip = :a and db_name in"
                                             " ('dbsys', 'dbsysv', 'posdata', 'gxpodb', 'unix')"),
                              {{QStringLiteral("a"), address}})
                        .toInt();
                if (address == QLatin1String("-"))
                    db.run(QStringLiteral("update dbip set db_ip = '10.9.8.7' where db_name = 'unix'"));
            }
            QSqlDatabase::removeDatabase(name);
            return n;
        };
        QFile::remove(WinPath::map(addressFile));
        const QStringList both{QStringLiteral("--central"), test::urlText(c), QStringLiteral("--credentials"),
                               test::urlText(w)};
        Run r = platformctl(QStringList{QStringLiteral("init")} + both);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(readFirstLine(addressFile), expected);
        QCOMPARE(rowsWith(expected), 5);

        // A second init keeps an address the operator set; the demo gives every row the platform's.
        rowsWith(QStringLiteral("-"));
        QCOMPARE(platformctl(QStringList{QStringLiteral("init")} + both).code, 0);
        QCOMPARE(rowsWith(expected), 4);
        QFile::remove(WinPath::map(addressFile));
        r = platformctl(demoArgs(c, w));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(readFirstLine(addressFile), expected);
        QCOMPARE(rowsWith(expected), 5);
        if (engine == QLatin1String("postgresql")) // the test server's port is not the default
            QVERIFY2(r.err.contains(QStringLiteral("database/server_port")), qPrintable(r.err));
        else
            QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }

    // On SQLite the portal knows only the folder: files it could not find there are refused before
    // anything is written.
    void sqliteFilesThePortalCannotFindAreRefused_data()
    {
        QTest::addColumn<QString>("central");
        QTest::addColumn<QString>("credentials");
        QTest::addColumn<QString>("says");
        QTest::newRow("two folders") << "a/posdata.db" << "b/dbsys.db" << "in the same folder";
        QTest::newRow("central file named otherwise") << "a/central.db" << "a/dbsys.db" << "FOLDER/posdata.db";
        QTest::newRow("credential file named otherwise") << "a/posdata.db" << "a/creds.db" << "FOLDER/dbsys.db";
        QTest::newRow("one file for both") << "a/posdata.db" << "a/posdata.db" << "FOLDER/dbsys.db";
        if (test::postgresAvailable())
            QTest::newRow("two engines") << "a/posdata.db" << "postgresql" << "on one engine";
    }
    void sqliteFilesThePortalCannotFindAreRefused()
    {
        QFETCH(QString, central);
        QFETCH(QString, credentials);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString credentialUrl = credentials == QLatin1String("postgresql")
                                          ? test::urlText(test::freshDatabase(credentials, QStringLiteral("mixed")))
                                          : QStringLiteral("sqlite:") + dir.filePath(credentials);
        const QString addressFile = WinPath::map(QStringLiteral("c:\\ravo\\pub\\proj\\dbsys_ip.ctl"));
        for (const char *command : {"init", "demo"}) {
            QFile::remove(addressFile);
            const Run r = platformctl({QString::fromLatin1(command), QStringLiteral("--central"),
                                       QStringLiteral("sqlite:") + dir.filePath(central), QStringLiteral("--credentials"),
                                       credentialUrl});
            QVERIFY(r.code != 0);
            QVERIFY2(r.err.contains(says), qPrintable(r.err));
            QCOMPARE(r.err.trimmed().count(QLatin1Char('\n')), 0);
            QVERIFY(!QFile::exists(addressFile));
            QVERIFY(!QFile::exists(dir.filePath(central)));
        }
    }

    void storeSimWritesSlipsAndNotices_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void storeSimWritesSlipsAndNotices()
    {
        QFETCH(QString, engine);
        const auto [c, w] = platformDatabases(engine, QStringLiteral("sim"));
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

        // Released source slips for claiming: purchase, return, deduction and supplement slips in turn,
        // open, each purchase slip with its invoice record, the third purchase slip still "未開".
        const int open = count(c, QStringLiteral("select count(*) from apsale where close_yn = 'P'"));
        const Run released = platformctl({QStringLiteral("store-sim"), QStringLiteral("--central"), test::urlText(c),
                                          QStringLiteral("--store"), store, QStringLiteral("--vendor"), vendor,
                                          QStringLiteral("--released"), QStringLiteral("12")});
        QVERIFY2(released.code == 0, qPrintable(released.err));
        const QStringList releasedNumbers = released.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(releasedNumbers.size(), 12);
        QCOMPARE(count(c, QStringLiteral("select count(*) from apsale where close_yn = 'P'")), open + 12);
        const QString byCode = QStringLiteral("select count(*) from apsale where bran_comp = '%1' and slip_no = '%2'"
                                              " and slip_code = '%3' and fcty_no = '%4'");
        for (int i = 0; i < 12; ++i)
            QVERIFY2(count(c, byCode.arg(store, releasedNumbers[i].trimmed(), QStringLiteral("14KJ").mid(i % 4, 1), vendor)) ==
                         1,
                     qPrintable(releasedNumbers[i]));
        const QString invoices = QStringLiteral("select count(*) from ivmast where bran_comp = '%1' and slip_no = '%2'"
                                                " and inv_no = '%3'");
        QCOMPARE(count(c, invoices.arg(store, releasedNumbers[8].trimmed(), QStringLiteral("未開"))), 1);
        QCOMPARE(count(c, QStringLiteral("select count(*) from ivmast where bran_comp = '%1' and slip_no = '%2' and"
                                         " inv_close_yn = 'Y'")
                              .arg(store, releasedNumbers[0].trimmed())),
                 1);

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
        const auto [c, w] = platformDatabases(engine, QStringLiteral("user"));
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
        // A random one-time value, shown once, stored encoded and marked for a change; never the
        // shipped marker that anyone could try.
        const QString oneTime = oneTimePassword(r.out);
        QCOMPARE(oneTime.size(), 8);
        QCOMPARE(count(w, QStringLiteral(
                              "select count(*) from twd where user_id = 'f9990001' and use_temp_yn = 'Y'"
                              " and encode_yn = 'Y' and user_pwd <> '52839406' and user_pwd <> '%1'")
                              .arg(oneTime)),
                 1);
        r = platformctl({QStringLiteral("reset-password"), QStringLiteral("--credentials"), test::urlText(w),
                         QStringLiteral("--user"), QStringLiteral("f9990001")});
        QVERIFY(oneTimePassword(r.out) != oneTime);
        r = platformctl({QStringLiteral("reset-password"), QStringLiteral("--credentials"), test::urlText(w),
                         QStringLiteral("--user"), QStringLiteral("nobody")});
        QVERIFY(r.code != 0);
    }

    void addUserGivesTheCompanyItsBusinessNumber_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void addUserGivesTheCompanyItsBusinessNumber()
    {
        // The portal asks for the company's business number from imfcty_ask: a company added without
        // one could never log in, so add-user writes it (checked) or refuses.
        QFETCH(QString, engine);
        const auto [c, w] = platformDatabases(engine, QStringLiteral("taxno"));
        QCOMPARE(platformctl(demoArgs(c, w)).code, 0);
        {
            const Db db = test::openOrFail(c, QStringLiteral("taxno-new"));
            QVERIFY(db.run(QStringLiteral("insert into imbran (bran_comp, bran_name, bran_bname, store_type)"
                                          " values ('777700', '新進供應商股份有限公司', '新進', '0')")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("taxno-new"));
        auto add = [&c, &w](const QString &user, const QString &taxNo) {
            QStringList args{QStringLiteral("add-user"), QStringLiteral("--central"), test::urlText(c),
                             QStringLiteral("--credentials"), test::urlText(w), QStringLiteral("--user"), user,
                             QStringLiteral("--password"), QStringLiteral("ab12"), QStringLiteral("--company"),
                             QStringLiteral("777700")};
            if (!taxNo.isEmpty())
                args << QStringLiteral("--tax-no") << taxNo;
            return platformctl(args);
        };
        const struct
        {
            const char *user;
            const char *taxNo;
            int code;
            const char *says;
        } steps[] = {
            {"tax00001", "", 1, "has no business number"},
            {"tax00001", "04595258", 1, "統一編號的檢查碼錯誤!"},
            {"tax00001", "0459525", 1, "統一編號碼數不符!"},
            {"tax00001", "04595257", 0, ""},
            {"tax00002", "12345675", 1, "is registered with business number 04595257"},
            {"tax00002", "", 0, ""},
        };
        for (const auto &step : steps) {
            const Run r = add(QLatin1String(step.user), QLatin1String(step.taxNo));
            const QString what = QStringLiteral("%1 --tax-no '%2': %3").arg(step.user, step.taxNo, r.err);
            QVERIFY2(r.code == step.code, qPrintable(what));
            QVERIFY2(r.err.contains(QString::fromUtf8(step.says)), qPrintable(what));
        }
        QCOMPARE(count(c, QStringLiteral("select count(*) from imfcty_ask where comp_no = '777700'"
                                         " and tax_no = '04595257' and fcty_name = '新進供應商股份有限公司'")),
                 1);
        QCOMPARE(count(c, QStringLiteral("select count(*) from ssuser where bran_comp = '777700'")), 2);
    }

    void demoUserListKeepsItsColumns()
    {
        // An operator has no company account: its row still has six columns, the account shown as "-".
        const auto [c, w] = platformDatabases(QStringLiteral("sqlite"), QStringLiteral("userlist"));
        const Run r = platformctl(demoArgs(c, w));
        QCOMPARE(r.code, 0);
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        const int heading = lines.indexOf(QStringLiteral("demo users (user id, password, company, kind, account, name):"));
        QVERIFY(heading >= 0);
        int rows = 0, placeholders = 0;
        for (int i = heading + 1; i < lines.size() && lines.at(i).startsWith(QStringLiteral("  ")); ++i) {
            const QStringList cells = lines.at(i).split(QStringLiteral("  "), Qt::SkipEmptyParts);
            QVERIFY2(cells.size() == 6, qPrintable(lines.at(i)));
            ++rows;
            if (cells.at(4) == QLatin1String("-"))
                ++placeholders;
        }
        QVERIFY(rows > 0);
        QVERIFY(placeholders > 0);
    }

    void demoAndAddUserSetUpTheLogins_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void demoAndAddUserSetUpTheLogins()
    {
        QFETCH(QString, engine);
        const auto [c, w] = platformDatabases(engine, QStringLiteral("logins"));
        const Run demo = platformctl(demoArgs(c, w));
        QVERIFY2(demo.code == 0, qPrintable(demo.err));
        const Run sources =
            platformctl({QStringLiteral("datasources"), QStringLiteral("--central"), test::urlText(c),
                         QStringLiteral("--credentials"), test::urlText(w)});
        QVERIFY2(sources.code == 0, qPrintable(sources.err));

        QString password;
        const QString supplier = firstSupplier(demo.out, &password);
        QVERIFY(!supplier.isEmpty());
        QVERIFY2(logsIn(supplier, password), "a demo user logs in with the password the demo printed");
        const bool checked = serverChecksPasswords(c, supplier);
        QVERIFY(!checked || !logsIn(supplier, password + QLatin1Char('x')));
        if (engine == QLatin1String("sqlite")) {
            QCOMPARE(count(c, QStringLiteral("select count(*) from ravo_login")),
                     count(w, QStringLiteral("select count(*) from twd")));
            QCOMPARE(count(w, QStringLiteral("select count(*) from ravo_login where login_name = 'anyone'")),
                     1);
        } else {
            QCOMPARE(
                count(c,
                      QStringLiteral(
                          "select count(*) from pg_roles r where pg_has_role(r.rolname, 'rnvzotpi', 'member')"
                          " and r.rolname in ('%1')")
                          .arg(supplier)),
                1);
        }

        QString company;
        {
            const Db db = test::openOrFail(c, QStringLiteral("logins-pick"));
            company = Db::text(db.scalar(QStringLiteral("select min(comp_no) from fctycomp")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("logins-pick"));
        const QString userId = uniqueUserId();
        const Run add = platformctl({QStringLiteral("add-user"), QStringLiteral("--central"),
                                     test::urlText(c), QStringLiteral("--credentials"), test::urlText(w),
                                     QStringLiteral("--user"), userId, QStringLiteral("--password"),
                                     QStringLiteral("ab12"), QStringLiteral("--company"), company});
        QVERIFY2(add.code == 0, qPrintable(add.err));
        QVERIFY(!add.out.contains(QStringLiteral("ab12")));
        QVERIFY(logsIn(userId, QStringLiteral("ab12")));
        QVERIFY(!checked || !logsIn(userId, QStringLiteral("ab13")));
        // Each new user has a database password of its own, not the shared placeholder.
        QCOMPARE(count(w, QStringLiteral("select count(*) from twd where user_id = '%1' and dbs_pwd <> '?'"
                                         " and length(dbs_pwd) >= 12")
                              .arg(userId)),
                 1);
        // After a reset the one-time password logs in, and it must be changed before modules start;
        // the shipped marker opens nothing.
        const Run reset = platformctl({QStringLiteral("reset-password"), QStringLiteral("--credentials"),
                                       test::urlText(w), QStringLiteral("--user"), userId});
        QCOMPARE(reset.code, 0);
        const QString oneTime = oneTimePassword(reset.out);
        QVERIFY(logsIn(userId, oneTime));
        QVERIFY(DbLogin::instance().mustChangePassword(userId));
        QVERIFY(!checked || !logsIn(userId, QStringLiteral("52839406")));
        QVERIFY(!checked || !logsIn(userId, QStringLiteral("ab12")));
        {
            Connections::instance().closeAll();
            LoginSetup::installCredentialLogin();
            DbError e;
            const Db db = CredentialService::connect(&e);
            QVERIFY2(db.isOpen(), qPrintable(e.text()));
            QCOMPARE(int(CredentialService(db).checkPassword(userId, oneTime, &e)),
                     int(CredentialService::Check::Matches));
            QCOMPARE(int(CredentialService(db).storePassword(userId, oneTime, QStringLiteral("cd34"),
                                                             QDateTime::currentDateTime(), &e)),
                     int(CredentialService::Check::Matches));
            Connections::instance().closeAll();
        }
        QVERIFY(logsIn(userId, QStringLiteral("cd34")));
        QVERIFY(!DbLogin::instance().mustChangePassword(userId));
        QVERIFY(!checked || !logsIn(userId, oneTime));
        if (engine == QLatin1String("postgresql")) {
            const DbUrl admin = DbUrl::parse(QString::fromLocal8Bit(qgetenv("RAVO_TEST_PG_URL")));
            const QString name = QStringLiteral("drop-%1").arg(userId);
            {
                const Db db = test::openOrFail(admin, name);
                db.run(QStringLiteral("drop role if exists %1").arg(userId));
            }
            QSqlDatabase::removeDatabase(name);
        }
    }

    void loginsFollowAChangedControlRecord_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void loginsFollowAChangedControlRecord()
    {
        QFETCH(QString, engine);
        const auto [c, w] = platformDatabases(engine, QStringLiteral("relog"));
        const Run demo = platformctl(demoArgs(c, w));
        QVERIFY2(demo.code == 0, qPrintable(demo.err));
        const QStringList both{QStringLiteral("--central"), test::urlText(c), QStringLiteral("--credentials"),
                               test::urlText(w)};
        QCOMPARE(platformctl(QStringList{QStringLiteral("datasources")} + both).code, 0);
        QString password;
        const QString supplier = firstSupplier(demo.out, &password);
        {
            const Db db = test::openOrFail(w, QStringLiteral("relog-ctrl"));
            // A login prefix in the control record changes every composed password.
            QVERIFY(db.run(QStringLiteral("update swd set pwd_ctrl = :c"),
                           {{QStringLiteral("c"), QString(16, QLatin1Char('0')) + QStringLiteral("P") +
                                                      QString(31, QLatin1Char('0')) + QStringLiteral("q") +
                                                      QString(47, QLatin1Char('0'))}}));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("relog-ctrl"));
        if (serverChecksPasswords(c, supplier))
            QVERIFY(!logsIn(supplier, password));
        const Run logins = platformctl(QStringList{QStringLiteral("logins")} + both);
        QVERIFY2(logins.code == 0, qPrintable(logins.err));
        QVERIFY(logsIn(supplier, password));
    }

    // A user id names a database login, so it may never name a role of the platform or the server;
    // and a password must keep the same rules as the password window's.
    void addUserRefusesReservedIdsAndWeakPasswords_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("says");
        for (const QString &engine : test::engines()) {
            const QByteArray e = engine.toLatin1();
            auto row = [&](const char *what) -> QTestData & {
                return QTest::addRow("%s: %s", e.constData(), what) << engine;
            };
            row("the credential client role") << "anyone"
                                              << "ab12"
                                              << "reserved";
            row("the module role") << "rnvzotpi"
                                   << "ab12"
                                   << "reserved";
            row("the module role in capitals") << "RNVZOTPI"
                                               << "ab12"
                                               << "lower-case letter";
            row("a server role") << "postgres"
                                 << "ab12"
                                 << "reserved";
            row("the word public") << "public"
                                   << "ab12"
                                   << "reserved";
            row("a server prefix") << "pg_x"
                                   << "ab12"
                                   << "lower-case letter";
            row("more than 8 characters") << "f12345678"
                                          << "ab12"
                                          << "lower-case letter";
            row("beginning with a digit") << "9abc"
                                          << "ab12"
                                          << "lower-case letter";
            row("two characters") << "f9990002"
                                  << "ab"
                                  << "4 to 8 characters";
            row("nine characters") << "f9990002"
                                   << "abcd12345"
                                   << "4 to 8 characters";
            row("three in a row") << "f9990002"
                                  << "aaab12"
                                  << "three times in a row";
            row("a line break") << "f9990002"
                                << "ab\n12"
                                << "no blanks or line breaks";
            row("a blank") << "f9990002"
                           << "ab 12"
                           << "no blanks or line breaks";
            row("an emoji") << "f9990002" << QString::fromUtf8("ab\xF0\x9F\x98\x80")
                            << "no blanks or line breaks";
            row("Chinese") << "f9990002" << QString::fromUtf8("密碼12") << "no blanks or line breaks";
        }
    }
    void addUserRefusesReservedIdsAndWeakPasswords()
    {
        QFETCH(QString, engine);
        QFETCH(QString, userId);
        QFETCH(QString, password);
        QFETCH(QString, says);
        // One platform per engine serves every row: nothing may change it.
        static QMap<QString, std::pair<DbUrl, DbUrl>> platforms;
        if (!platforms.contains(engine)) {
            platforms.insert(engine, platformDatabases(engine, QStringLiteral("reserved")));
            QCOMPARE(platformctl(demoArgs(platforms[engine].first, platforms[engine].second)).code, 0);
        }
        const auto [c, w] = platforms.value(engine);
        const QString company = linkField(c, "comp_no");
        const int users = count(c, QStringLiteral("select count(*) from ssuser"));
        const int credentials = count(w, QStringLiteral("select count(*) from twd"));
        const Run r =
            platformctl({QStringLiteral("add-user"), QStringLiteral("--central"), test::urlText(c),
                         QStringLiteral("--credentials"), test::urlText(w), QStringLiteral("--user"), userId,
                         QStringLiteral("--password"), password, QStringLiteral("--company"), company});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QCOMPARE(count(c, QStringLiteral("select count(*) from ssuser")), users);
        QCOMPARE(count(w, QStringLiteral("select count(*) from twd")), credentials);
        if (engine == QLatin1String("postgresql")) {
            // The module role still has no login and the client role is in no group.
            QCOMPARE(
                count(c, QStringLiteral(
                             "select count(*) from pg_roles where rolname = 'rnvzotpi' and not rolcanlogin")),
                1);
            QCOMPARE(count(c, QStringLiteral(
                                  "select count(*) from pg_auth_members m join pg_roles r on r.oid = m.member"
                                  " where r.rolname = 'anyone'")),
                     0);
        }
    }

    // A new platform's database files hold encoded passwords and only their owner may read them.
    void demoFilesArePrivateAndPasswordsEncoded()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("platform"));
        DbUrl c, w;
        c.kind = w.kind = DbUrl::Kind::SQLite;
        c.path = QDir(folder).filePath(QStringLiteral("posdata.db"));
        w.path = QDir(folder).filePath(QStringLiteral("dbsys.db"));
        const Run demo = platformctl(demoArgs(c, w));
        QVERIFY2(demo.code == 0, qPrintable(demo.err));
        QCOMPARE(platformctl({QStringLiteral("datasources"), QStringLiteral("--central"), test::urlText(c),
                              QStringLiteral("--credentials"), test::urlText(w)})
                     .code,
                 0);
        QCOMPARE(QFileInfo(folder).permissions() & 0x0777, QFile::Permissions(0x0700));
        for (const QString &file : {c.path, w.path})
            QCOMPARE(QFileInfo(file).permissions() & 0x0777, QFile::Permissions(0x0600));
        QString password;
        const QString supplier = firstSupplier(demo.out, &password);
        QVERIFY(!password.isEmpty());
        QCOMPARE(
            count(w, QStringLiteral("select count(*) from twd where encode_yn <> 'Y' or encode_yn is null")),
            0);
        QCOMPARE(count(w, QStringLiteral("select count(*) from twd where user_pwd = '%1'").arg(password)), 0);
        QVERIFY(logsIn(supplier, password));
    }

    // A user the new demo platform no longer has keeps no login.
    void demoTakesTheLoginsOfRemovedUsers_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void demoTakesTheLoginsOfRemovedUsers()
    {
        QFETCH(QString, engine);
        const auto [c, w] = platformDatabases(engine, QStringLiteral("stale"));
        QCOMPARE(platformctl(demoArgs(c, w)).code, 0);
        QCOMPARE(platformctl({QStringLiteral("datasources"), QStringLiteral("--central"), test::urlText(c),
                              QStringLiteral("--credentials"), test::urlText(w)})
                     .code,
                 0);
        const QString userId = uniqueUserId();
        const Run add =
            platformctl({QStringLiteral("add-user"), QStringLiteral("--central"), test::urlText(c),
                         QStringLiteral("--credentials"), test::urlText(w), QStringLiteral("--user"), userId,
                         QStringLiteral("--password"), QStringLiteral("ab12"), QStringLiteral("--company"),
                         linkField(c, "comp_no")});
        QVERIFY2(add.code == 0, qPrintable(add.err));
        QVERIFY(logsIn(userId, QStringLiteral("ab12")));
        QCOMPARE(platformctl(demoArgs(c, w)).code, 0);
        if (engine == QLatin1String("postgresql")) {
            QCOMPARE(count(c, QStringLiteral(
                                  "select count(*) from pg_authid where rolname = '%1' and not rolcanlogin"
                                  " and rolpassword is null")
                                  .arg(userId)),
                     1);
        } else {
            QCOMPARE(
                count(c,
                      QStringLiteral("select count(*) from ravo_login where login_name = '%1'").arg(userId)),
                0);
        }
        // The credential row is gone, and the database login with it.
        DbUrl direct = c;
        if (engine == QLatin1String("postgresql")) {
            direct.user = userId;
            direct.password = QStringLiteral("anything");
            DbError e;
            QVERIFY(!openDbUrl(direct, QStringLiteral("stale-probe"), false, &e));
            QSqlDatabase::removeDatabase(QStringLiteral("stale-probe"));
            const DbUrl admin = DbUrl::parse(QString::fromLocal8Bit(qgetenv("RAVO_TEST_PG_URL")));
            {
                const Db db = test::openOrFail(admin, QStringLiteral("stale-drop"));
                db.run(QStringLiteral("drop role if exists %1").arg(userId));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("stale-drop"));
        }
    }

    // The operator's password: from PGPASSWORD when the URL has none, and never left readable on the
    // command line of the running tool.
    void operatorPasswordStaysOffTheCommandLine()
    {
        if (!test::postgresAvailable())
            QSKIP("no PostgreSQL test server");
        const DbUrl admin = DbUrl::parse(QString::fromLocal8Bit(qgetenv("RAVO_TEST_PG_URL")));
        const QString role = QStringLiteral("op%1").arg(QCoreApplication::applicationPid());
        const QString password = QStringLiteral("Op%1Zq").arg(QCoreApplication::applicationPid());
        {
            const Db db = test::openOrFail(admin, QStringLiteral("op-role"));
            QVERIFY(db.run(QStringLiteral("drop role if exists %1").arg(role)));
            QVERIFY(
                db.run(QStringLiteral("create role %1 login superuser password '%2'").arg(role, password)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("op-role"));
        DbUrl url = test::freshDatabase(QStringLiteral("postgresql"), QStringLiteral("operator"));
        url.user = role;
        auto run = [&](const DbUrl &u, const QString &pgPassword, QByteArray *cmdlineSeen) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("PGPASSWORD"));
            if (!pgPassword.isEmpty())
                env.insert(QStringLiteral("PGPASSWORD"), pgPassword);
            env.insert(QStringLiteral("PGPASSFILE"), QStringLiteral("/nonexistent"));
            p.setProcessEnvironment(env);
            p.setStandardInputFile(QProcess::nullDevice());
            p.start(QStringLiteral(RAVO_PLATFORMCTL),
                    {QStringLiteral("demo"), QStringLiteral("--central"), test::urlText(u),
                     QStringLiteral("--credentials"), test::urlText(u), QStringLiteral("--today"),
                     QStringLiteral("2026-12-14")});
            if (!p.waitForStarted(10000))
                return -1;
            QElapsedTimer timer;
            timer.start();
            while (!p.waitForFinished(100)) {
                if (cmdlineSeen && timer.elapsed() > 300) {
                    QFile f(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
                    if (f.open(QIODevice::ReadOnly))
                        *cmdlineSeen += f.readAll() + '\n';
                }
                if (timer.elapsed() > 300000)
                    p.kill();
            }
            return p.exitCode();
        };
        QCOMPARE(run(url, QString(), nullptr), 1);
        QCOMPARE(run(url, password, nullptr), 0);
        DbUrl withPassword = url;
        withPassword.password = password;
        QByteArray seen;
        QCOMPARE(run(withPassword, QString(), &seen), 0);
        QVERIFY2(seen.contains(role.toUtf8()), "the running tool's command line was read");
        QVERIFY(!seen.contains(password.toUtf8()));
        {
            const Db db = test::openOrFail(admin, QStringLiteral("op-role"));
            db.run(QStringLiteral("drop owned by %1").arg(role));
            db.run(QStringLiteral("drop role if exists %1").arg(role));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("op-role"));
    }

    // Another program holding the file's write lock longer than the busy timeout: the command must
    // stop with a clear message and write nothing, even though the lock is gone a moment later.
    void aBusySqliteFileGetsNothingWritten_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("demo") << "demo";
        QTest::newRow("store-sim") << "store-sim";
    }
    void aBusySqliteFileGetsNothingWritten()
    {
        QFETCH(QString, command);
        const auto [c, w] = platformDatabases(QStringLiteral("sqlite"), QStringLiteral("busy"));
        QCOMPARE(platformctl(demoArgs(c, w)).code, 0);
        const auto before = dump(c, schema::central());
        const auto beforeCredentials = dump(w, schema::credentials());

        std::atomic<bool> locked{false};
        const QString centralPath = c.path;
        std::thread holder([&locked, centralPath] {
            const QString name = QStringLiteral("busy-holder");
            {
                DbUrl url;
                url.kind = DbUrl::Kind::SQLite;
                url.path = centralPath;
                DbError e;
                if (openDbUrl(url, name, false, &e)) {
                    const Db db(name);
                    db.run(QStringLiteral("begin immediate"));
                    locked = true;
                    // Past the programs' busy timeout of 15 s, then the file is free again.
                    QThread::msleep(16500);
                    db.run(QStringLiteral("rollback"));
                }
                locked = true;
            }
            QSqlDatabase::removeDatabase(name);
        });
        while (!locked)
            QThread::msleep(10);
        const QStringList args = command == QLatin1String("demo") ? demoArgs(c, w)
                                                                  : QStringList{QStringLiteral("store-sim"),
                                                                                QStringLiteral("--central"),
                                                                                test::urlText(c),
                                                                                QStringLiteral("--store"),
                                                                                storeOf(c),
                                                                                QStringLiteral("--vendor"),
                                                                                vendorOf(c),
                                                                                QStringLiteral("--orders"),
                                                                                QStringLiteral("30")};
        const Run r = platformctl(args);
        holder.join();
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("cannot begin a transaction")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("nothing was written")), qPrintable(r.err));
        QCOMPARE(r.err.trimmed().count(QLatin1Char('\n')), 0);
        QCOMPARE(dump(c, schema::central()), before);
        QCOMPARE(dump(w, schema::credentials()), beforeCredentials);
    }

    void addUserNeverTakesAForeignRole_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("says");
        for (const QString &engine : test::engines())
            QTest::addRow("%s: not a login name", qPrintable(engine)) << engine << "a-b'c"
                                                                      << "lower-case letter";
        if (test::postgresAvailable())
            QTest::newRow("postgresql: the server's superuser") << "postgresql"
                                                                << "postgres"
                                                                << "reserved";
    }
    void addUserNeverTakesAForeignRole()
    {
        QFETCH(QString, engine);
        QFETCH(QString, userId);
        QFETCH(QString, says);
        const auto [c, w] = platformDatabases(engine, QStringLiteral("foreign"));
        QCOMPARE(platformctl(demoArgs(c, w)).code, 0);
        QString company;
        {
            const Db db = test::openOrFail(c, QStringLiteral("foreign-pick"));
            company = Db::text(db.scalar(QStringLiteral("select min(comp_no) from fctycomp")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign-pick"));
        const int users = count(c, QStringLiteral("select count(*) from ssuser"));
        const int credentials = count(w, QStringLiteral("select count(*) from twd"));
        const Run r = platformctl({QStringLiteral("add-user"), QStringLiteral("--central"), test::urlText(c),
                                   QStringLiteral("--credentials"), test::urlText(w),
                                   QStringLiteral("--user"), userId, QStringLiteral("--password"),
                                   QStringLiteral("ab12"), QStringLiteral("--company"), company});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QCOMPARE(count(c, QStringLiteral("select count(*) from ssuser")), users);
        QCOMPARE(count(w, QStringLiteral("select count(*) from twd")), credentials);
        if (engine == QLatin1String("postgresql"))
            QCOMPARE(
                count(c, QStringLiteral(
                             "select count(*) from pg_roles r where r.rolname = 'postgres' and r.rolsuper"
                             " and shobj_description(r.oid, 'pg_authid') is null and not exists"
                             " (select 1 from pg_auth_members m where m.member = r.oid)")),
                1);
    }
};

QTEST_GUILESS_MAIN(TestPlatformctl)
#include "tst_platformctl.moc"
