// The programs' central work behind PgBouncer in transaction mode: every statement may land on another
// server connection than the one before, so nothing may rely on what an earlier statement left on
// a server session (a named prepared statement, a setting, a temporary table outside its
// transaction). A tiny pool (two server connections) handed out in turn (server_round_robin) makes
// consecutive transactions of one client meet different server sessions; each case gives the same
// answer as on a direct connection.

#include "foundation/OneTrip.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/LoginComposition.h"
#include "orders/OrderQuery.h"
#include "platform/Settings.h"
#include "salesinfo/SalesReports.h"
#include "summaries/SlipSummary.h"
#include "tests/credentials/CredentialFixture.h"
#include "tests/salesinfo/SalesFixture.h"

#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace ravo;
using test::SalesFixture;

namespace {

// A PgBouncer of the test's own on a free loopback port, in front of the test server; stopped
// when the object goes.
class PgBouncer
{
public:
    // Asks the pooler to end and kills it if that takes more than five seconds. The last wait
    // collects the killed process, so that m_process is not destroyed while its program runs.
    // Nothing happens when start() was not called or the pooler has already ended.
    ~PgBouncer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // Looks in PATH first and then in the sbin folders, which an ordinary user's PATH often lacks.
    // An empty result means the program was not found; initTestCase tests for that before a case
    // calls start().
    static QString program()
    {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("pgbouncer"));
        return found.isEmpty() ? QStandardPaths::findExecutable(
                                     QStringLiteral("pgbouncer"),
                                     {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")})
                               : found;
    }

    // For the login `server` names: the pooler logs in to the server with it, the clients themselves
    // are trusted on loopback.
    bool start(const DbUrl &server, QString *whyNot)
    {
        // Listening on port 0 lets the system pick a free port. The number is read before close(),
        // because a server that no longer listens reports 0, and the probe has to let go of the
        // port before PgBouncer can bind it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            *whyNot = QStringLiteral("no free loopback port");
            return false;
        }
        m_port = probe.serverPort();
        probe.close();
        const QString dir = m_dir.path();
        QFile list(dir + QStringLiteral("/userlist.txt"));
        if (!list.open(QIODevice::WriteOnly)) {
            *whyNot = list.errorString();
            return false;
        }
        // One quoted name and password per line is PgBouncer's format for this file. Under
        // auth_type trust clients give no password, but their user name must still be listed, and
        // the password here is what the pooler itself presents to the server.
        list.write(QStringLiteral("\"%1\" \"%2\"\n").arg(server.user, server.password).toUtf8());
        list.close();
        QFile conf(dir + QStringLiteral("/pgbouncer.ini"));
        if (!conf.open(QIODevice::WriteOnly)) {
            *whyNot = conf.errorString();
            return false;
        }
        // The star entry passes whatever database name a client asks for on to the test server, so
        // one configuration serves all the cases. Pools are kept per database and user, which is
        // why two connections are enough for one login. The empty socket folder turns Unix sockets
        // off and leaves the loopback port as the one way in. The marker %4 stands in three
        // places, all filled by the one arg(dir).
        conf.write(QStringLiteral("[databases]\n"
                                  "* = host=%1 port=%2\n"
                                  "[pgbouncer]\n"
                                  "listen_addr = 127.0.0.1\n"
                                  "listen_port = %3\n"
                                  "unix_socket_dir =\n"
                                  "auth_type = trust\n"
                                  "auth_file = %4/userlist.txt\n"
                                  "pool_mode = transaction\n"
                                  "default_pool_size = 2\n"
                                  "min_pool_size = 2\n"
                                  "server_round_robin = 1\n"
                                  "max_client_conn = 100\n"
                                  "logfile = %4/pgbouncer.log\n"
                                  "pidfile = %4/pgbouncer.pid\n")
                       .arg(server.host)
                       .arg(server.port)
                       .arg(m_port)
                       .arg(dir)
                       .toUtf8());
        // Closing writes out the buffered text, which must be complete before the process below
        // reads it.
        conf.close();
        QString program = PgBouncer::program();
        QStringList args{dir + QStringLiteral("/pgbouncer.ini")};
        // PgBouncer refuses to run as root; the server's own user runs it then.
        if (::geteuid() == 0) {
            // A QTemporaryDir is open to its owner alone, so the folder is handed to postgres;
            // otherwise the pooler could neither reach its configuration nor create its log and
            // pid files.
            const passwd *pw = ::getpwnam("postgres");
            if (!pw || ::chown(QFile::encodeName(dir).constData(), pw->pw_uid, pw->pw_gid) != 0) {
                *whyNot = QStringLiteral("no postgres user to run pgbouncer as");
                return false;
            }
            // Gives runuser -u postgres -- pgbouncer <ini>. The "--" ends runuser's own options.
            // The list has to be built before the next statement replaces program, since it still
            // needs the pooler's path.
            args =
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} +
                args;
            program = QStringLiteral("runuser");
        }
        // Error output joins the normal output, so the readAll() below picks up both for the
        // failure text.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, args);
        // A started process does not listen at once, so a real connection is the sign that it is
        // ready. A hundred tries of at most 100 ms each, with pauses of 100 ms, bound the wait at
        // about 20 seconds. A pooler that has already ended, for example over its configuration,
        // breaks the loop early.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (socket.waitForConnected(100))
                return true;
            if (m_process.state() == QProcess::NotRunning)
                break;
            // qWait runs the event loop, through which QProcess learns that the program has ended;
            // a plain sleep would leave state() out of date.
            QTest::qWait(100);
        }
        // The reason may be in the log or on the output, depending on how far the pooler got, so
        // the message carries both. If there is no log file, the open fails and readAll() adds
        // nothing.
        QFile log(dir + QStringLiteral("/pgbouncer.log"));
        log.open(QIODevice::ReadOnly);
        *whyNot = QStringLiteral("pgbouncer did not start: ") + QString::fromUtf8(m_process.readAll()) +
                  QString::fromUtf8(log.readAll());
        return false;
    }

    // `url` reached through the pooler.
    DbUrl through(DbUrl url) const
    {
        // Changes the caller's copy. User, password and database stay, because the pooler uses
        // them to choose the pool. The SSL mode is cleared since the configuration above sets up
        // no TLS towards clients, and a mode such as "require" taken from the server's URL would
        // fail on loopback.
        url.host = QStringLiteral("127.0.0.1");
        url.port = m_port;
        url.sslMode.clear();
        return url;
    }

private:
    // Declared before m_process and therefore destroyed after it: the folder stays until the
    // pooler has stopped. When the test runs as root, postgres must also be able to reach this
    // path, which /tmp allows.
    QTemporaryDir m_dir{QStringLiteral("/tmp/ravo-pgbouncer.XXXXXX")};
    QProcess m_process;
    int m_port = 0;
};

// Opens `count` connections named prefix1..prefixN to `url`.
QList<Db> clients(const DbUrl &url, const QString &prefix, int count)
{
    // Numbers start at 1, so the prefix "fill" with a count of 2 opens fill1 and fill2. The
    // connections stay registered under these names until closeAll removes them.
    QList<Db> out;
    for (int i = 1; i <= count; ++i)
        out << test::openOrFail(url, prefix + QString::number(i));
    return out;
}

void closeAll(const QList<Db> &dbs)
{
    // The false keeps database() from opening a closed connection merely to close it. The handle
    // it returns is a temporary that is gone at the end of its statement, before removeDatabase,
    // which warns when a handle to the connection is still in use.
    for (const Db &db : dbs) {
        const QString name = db.connectionName();
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

// Two transactions at once, so the pool of `url` (a database and login) holds both its server
// connections from the start: the pooler opens them only on demand.
void fillPool(const DbUrl &url)
{
    // In transaction mode a client holds its server connection from begin to commit. Both
    // transactions are open when the second select runs, so one server connection cannot serve
    // them and the pooler has to open the other. Committing inside the first loop would defeat
    // this, as the second client could then reuse the connection the first had given back.
    const QList<Db> two = clients(url, QStringLiteral("fill"), 2);
    for (const Db &db : two) {
        QVERIFY(db.transaction());
        QVERIFY(db.run(QStringLiteral("select 1")));
    }
    for (const Db &db : two)
        QVERIFY(db.commit());
    closeAll(two);
}

// Starts `bouncer` in front of `server` for the login `server` names and fills that login's pool.
#define START_POOLER(bouncer, server)                                                                        \
    do {                                                                                                     \
        QString whyNot_;                                                                                     \
        QVERIFY2((bouncer).start((server), &whyNot_), qPrintable(whyNot_));                                  \
        fillPool((bouncer).through(server));                                                                 \
    } while (false)

// The program's own central connections through the pooler, and two other clients of the same pool.
QList<Db> programAndOthers(const DbUrl &pooledUrl)
{
    // The returned handles are dropped on purpose: the connections stay registered under their
    // names. A call such as nextSlipNo is given no connection by the test, so it is these names
    // that lead it through the pooler.
    test::openOrFail(pooledUrl, Connections::DBS0);
    test::openOrFail(pooledUrl, Connections::DBS);
    return clients(pooledUrl, QStringLiteral("other"), 2);
}

// Other clients' traffic between two steps: each takes a server connection for a moment.
void elsewhere(const QList<Db> &others)
{
    // Run outside a transaction, the query occupies a server connection just until it is answered.
    // It reads a system catalogue that every login may read, so it works for the credential login
    // as well as for the supplier's.
    for (const Db &db : others) {
        DbError e;
        QVERIFY2(db.scalar(QStringLiteral("select count(*) from pg_catalog.pg_class where relname = :n"),
                           {{QStringLiteral("n"), QStringLiteral("pg_class")}}, &e)
                         .toInt() == 1,
                 qPrintable(e.detail()));
    }
}

// Turns each row into one string such as "a|b|c", so that two results compare as plain lists,
// order of rows included, and a mismatch prints the whole row.
QStringList texts(const std::vector<QSqlRecord> &rows)
{
    QStringList out;
    for (const QSqlRecord &r : rows) {
        QStringList cells;
        for (int i = 0; i < r.count(); ++i)
            cells << Db::text(r.value(i));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The same for a report, with the number of columns given by the caller. A null source yields an
// empty list, which the size checks in queriesAndReports then catch.
QStringList texts(const ReportSource *rows, int fields)
{
    QStringList out;
    for (int i = 0; rows && i < rows->rowCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < fields; ++c)
            cells << rows->value(i, c).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// A picked-up order slip of the supplier's vendor number with one line per (item, quantity).
void orderSlip(const SalesFixture &f, const QString &store, int id, const QString &date,
               const QList<std::pair<QString, double>> &lines)
{
    // The number is the store's code followed by the id padded to six digits, so id 1 ends in
    // 000001.
    const QString no = store + QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0'));
    f.exec(QStringLiteral(
               "insert into epuslpm (bran_comp, slip_code, slip_id, slip_no, slip_date, fcty_no, get_date)"
               " values (:b, 'P', :i, :n, :d, :v, '1151212')"),
           {{QStringLiteral("b"), store},
            {QStringLiteral("i"), id},
            {QStringLiteral("n"), no},
            {QStringLiteral("d"), date},
            {QStringLiteral("v"), SalesFixture::Vendor}});
    // Line numbers start again at 1 for every slip, because ++seq counts before the value is
    // bound.
    int seq = 0;
    for (const auto &[item, qty] : lines) {
        f.exec(
            QStringLiteral(
                "insert into epuslip (bran_comp, slip_code, slip_id, slip_seq, slip_no, slip_date, fcty_no,"
                " item_no, item_nbname, item_spec, unit_1, item_spec_2, unit_m, sug_qty, sent_qty)"
                " values (:b, 'P', :i, :s, :n, :d, :v, :item, '黑松沙士', '600ml', '瓶', '600ml', '瓶', :q, "
                "0)"),
            {{QStringLiteral("b"), store},
             {QStringLiteral("i"), id},
             {QStringLiteral("s"), ++seq},
             {QStringLiteral("n"), no},
             {QStringLiteral("d"), date},
             {QStringLiteral("v"), SalesFixture::Vendor},
             {QStringLiteral("item"), item},
             {QStringLiteral("q"), qty}});
    }
}

} // namespace

// Each case starts a pooler of its own, since the login and database decide which pool is used.
// Where a case has a fixture, the pooler is declared after it and so stops first; PostgreSQL
// refuses to drop a database that still has connections, which makes this order matter to a
// fixture that cleans up.
class TestTransactionPooler : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        RAVO_REQUIRE(test::postgresAvailable(), "PostgreSQL (RAVO_TEST_PG_URL)");
        RAVO_REQUIRE(!PgBouncer::program().isEmpty(), "pgbouncer (Debian package pgbouncer)");
        // Points data source look-ups at a file in the temporary folder, away from the user's own.
        qputenv("ODBCINI", QDir(m_home.path()).filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        // Stays on for the whole run, so the direct connections that give the reference answers
        // also work under this setting.
        Settings::instance().set(QStringLiteral("database/transaction_pooler"), QStringLiteral("true"));
    }

    void cleanupTestCase()
    {
        Settings::instance().set(QStringLiteral("database/transaction_pooler"), QStringLiteral("false"));
    }

    // Password look-ups and checks pass their secrets out of line; each must be answered whichever
    // server session the statement lands on, and a changed password holds for the next one.
    void credentialChecks()
    {
        test::CredentialPlatform platform(QStringLiteral("postgresql"), QStringLiteral("pool"));
        const QString userId = platform.uniqueUserId(QLatin1Char('p'));
        platform.addUser({userId, QStringLiteral("ab12"), QString(), QStringLiteral("Db5ecret9")});
        // The pooler logs in with the credential login itself, not with the platform's own, so the
        // look-ups run with the rights they have in the program.
        DbUrl client = platform.credentials();
        client.user = LoginComposition::credentialUser();
        client.password =
            LoginComposition::credentialPassword(LoginComposition::keyString(QStringLiteral("2")));
        PgBouncer bouncer;
        START_POOLER(bouncer, client);

        // Declared outside the block because the pooled rounds compare against it. The block ends
        // the life of db and of the service before removeDatabase is called, which expects that
        // nothing uses the connection any more.
        std::optional<UserCredentials> direct;
        {
            const Db db = test::openOrFail(client, QStringLiteral("direct"));
            DbError e;
            direct = CredentialService(db).fetchUserCredentials(userId, QStringLiteral("ab12"), &e);
            QVERIFY2(direct.has_value(), qPrintable(e.detail()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("direct"));

        // Three clients share two server connections, so no client can count on a session of its
        // own.
        const QList<Db> pooled = clients(bouncer.through(client), QStringLiteral("pooled"), 3);
        // Six rounds use each client twice, the first one in rounds 0 and 3. Between its two turns
        // the other clients' look-ups and the elsewhere() queries have gone through the same two
        // server sessions.
        for (int round = 0; round < 6; ++round) {
            const CredentialService service(pooled[round % 3]);
            DbError e;
            const auto found = service.fetchUserCredentials(userId, QStringLiteral("ab12"), &e);
            QVERIFY2(found.has_value(), qPrintable(e.detail()));
            QCOMPARE(found->dbsPassword, direct->dbsPassword);
            QCOMPARE(found->dbUser, direct->dbUser);
            // The results are compared as int so that a failure prints both numbers.
            QCOMPARE(int(service.checkPassword(userId, QStringLiteral("ab12"), &e)),
                     int(CredentialService::Check::Matches));
            elsewhere(pooled);
        }
        DbError e;
        // A wrong password must come back as Wrong; a lost secret or a failed statement must not
        // pass for a match.
        QCOMPARE(int(CredentialService(pooled[0]).checkPassword(userId, QStringLiteral("zz99"), &e)),
                 int(CredentialService::Check::Wrong));
        // One client changes the password and the two others check it: the new one must match and
        // the old one must fail. The change therefore has to be in the database, not in the
        // session or client that made it.
        QCOMPARE(int(CredentialService(pooled[1]).storePassword(userId, QStringLiteral("ab12"),
                                                                QStringLiteral("cd34"),
                                                                QDateTime::currentDateTime(), &e)),
                 int(CredentialService::Check::Matches));
        elsewhere(pooled);
        QCOMPARE(int(CredentialService(pooled[2]).checkPassword(userId, QStringLiteral("cd34"), &e)),
                 int(CredentialService::Check::Matches));
        QCOMPARE(int(CredentialService(pooled[0]).checkPassword(userId, QStringLiteral("ab12"), &e)),
                 int(CredentialService::Check::Wrong));
        // Nothing of the secrets stays behind in a server session's settings.
        QCOMPARE(pooled[1]
                     .scalar(QStringLiteral("select count(*) from pg_catalog.pg_settings where name like"
                                            " 'ravo.%'"))
                     .toInt(),
                 0);
        closeAll(pooled);
    }

    // Numbers drawn through the pooler between other clients' transactions: one statement each,
    // unbroken and without a duplicate, and the counter the direct connection then reads agrees.
    void numbering()
    {
        SalesFixture f(QStringLiteral("postgresql"), QStringLiteral("poolnumbers"));
        const DbUrl login = test::userLogin(f.centralUrl, SalesFixture::Supplier);
        PgBouncer bouncer;
        START_POOLER(bouncer, login);
        const QList<Db> others = programAndOthers(bouncer.through(login));

        QStringList got;
        for (int i = 0; i < 40; ++i) {
            // Another client holds one of the two server connections through a transaction.
            const Db &holder = others[i % 2];
            // From here to the commit the holder keeps one of the two server connections, so the
            // number has to be drawn on the other. A draw that needed two at once would wait for
            // the holder, which commits only after the draw has returned.
            QVERIFY(holder.transaction());
            QVERIFY(holder.run(QStringLiteral("select 1")));
            got << ImLib::instance().nextSlipNo(QStringLiteral("9"), QStringLiteral("100001"));
            QVERIFY(holder.commit());
            elsewhere(others);
        }
        // Rebuilds the numbers by the same rule: the prefix and a six-digit counter, from
        // 100001000001 for i = 1 to 100001000040 for i = 40. Comparing the lists checks the order
        // too, so a gap or a swap fails.
        QStringList expected;
        for (int i = 1; i <= 40; ++i)
            expected << QStringLiteral("100001%1").arg(i, 6, 10, QLatin1Char('0'));
        QCOMPARE(got, expected);
        QCOMPARE(QSet<QString>(got.cbegin(), got.cend()).size(), 40);
        // The numbers could be right although the program put up a message on the way, so any text
        // the prompter holds fails the case and is printed.
        QVERIFY2(f.prompter.texts.isEmpty(), qPrintable(f.prompter.texts.join(QLatin1Char('|'))));
        closeAll(others);
        // Opens the program's two names again, this time straight to the server, so the next draw
        // passes the pooler by. Forty numbers are gone, hence 41 is due.
        test::openOrFail(login, Connections::DBS0);
        test::openOrFail(login, Connections::DBS);
        QCOMPARE(ImLib::instance().nextSlipNo(QStringLiteral("9"), QStringLiteral("100001")),
                 QStringLiteral("100001000041"));
    }

    // The order window's query, the order summary (its temporary table of selected slips) and the
    // 28-day sales report (its temporary table of selected stores): the same rows either way.
    void queriesAndReports()
    {
        SalesFixture f(QStringLiteral("postgresql"), QStringLiteral("poolreports"));
        const QString cola = QStringLiteral("4710000000011"), tea = QStringLiteral("4710000000028");
        for (const QString &s : {SalesFixture::StoreA, SalesFixture::StoreB}) {
            f.link(s, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("Y"));
            f.item(s, cola, QStringLiteral("黑松沙士"));
            f.item(s, tea, QStringLiteral("麥香紅茶"));
            f.periodSales(s, cola, 28);
            f.periodSales(s, tea, 14);
        }
        // Three slips with four lines in all: two slips in store A, with two lines and one, and a
        // single-line slip in store B. The sizes checked further down follow from this.
        orderSlip(f, SalesFixture::StoreA, 1, QStringLiteral("1151201"), {{cola, 10}, {tea, 4}});
        orderSlip(f, SalesFixture::StoreA, 2, QStringLiteral("1151203"), {{cola, 6}});
        orderSlip(f, SalesFixture::StoreB, 3, QStringLiteral("1151202"), {{tea, 5}});

        // Runs all three queries and hands back their rows as text. It works on f.central() and
        // takes no connection as an argument, so the same code serves the direct run and the
        // pooled ones. A failed check inside returns from the lambda alone and leaves the later
        // lists empty.
        auto run = [&f](QStringList *orders, QStringList *summary, QStringList *sales) {
            orders::OrderConditions c;
            c.store = SalesFixture::StoreA;
            c.pickedUp = true;
            Params params;
            const QString sql =
                orders::orderSql::select(f.central().dialect(), c, SalesFixture::Supplier, &params);
            DbError e;
            *orders = texts(f.central().records(sql, params, &e));
            QVERIFY2(!e, qPrintable(e.detail()));

            summaries::SlipSummary s(summaries::SummarySetup::orders(), f.central(), f.prompter);
            summaries::SlipCriteria criteria;
            // The range covers all three slips of both stores. The slip dated 1151201 lies right
            // on the lower bound, so that bound has to be inclusive for all four lines to appear.
            criteria.dateFrom = QStringLiteral("1151201");
            criteria.dateTo = QStringLiteral("1151210");
            QCOMPARE(s.querySlips(criteria, SalesFixture::Supplier),
                     summaries::SlipSummary::QueryOutcome::Listed);
            // Selects every slip found, by its index in the candidate list.
            QList<int> all;
            for (int i = 0; i < s.candidates().size(); ++i)
                all << i;
            s.select(all);
            const auto result = s.summarize(summaries::SummaryForm::BySlip);
            QCOMPARE(result.outcome, summaries::SlipSummary::Result::Outcome::Ready);
            *summary = texts(result.rows.get(), 6);

            salesinfo::SalesReports reports(f.central(), f.prompter, f.clock);
            const salesinfo::ReportResult r =
                reports.sales28({{SalesFixture::StoreA, SalesFixture::Vendor, QString()},
                                 {SalesFixture::StoreB, SalesFixture::Vendor, QString()}},
                                salesinfo::SalesReports::Sort::ByItem);
            QCOMPARE(r.outcome, salesinfo::ReportResult::Outcome::Ready);
            *sales = texts(r.rows.get(), 8);
        };
        QStringList directOrders, directSummary, directSales;
        run(&directOrders, &directSummary, &directSales);
        // The direct run must give the full result first, since two empty lists would also compare
        // equal. Two orders are store A's slips, four summary rows are the lines of all three
        // slips, and four sales rows are two items in each of two stores.
        QCOMPARE(directOrders.size(), 2);
        QCOMPARE(directSummary.size(), 4);
        QCOMPARE(directSales.size(), 4);

        const DbUrl login = test::userLogin(f.centralUrl, SalesFixture::Supplier);
        PgBouncer bouncer;
        START_POOLER(bouncer, login);
        const QList<Db> others = programAndOthers(bouncer.through(login));
        // The second round meets server sessions the first has already used. A temporary table
        // that outlived its transaction there could clash by name or bring back old rows.
        for (int round = 0; round < 2; ++round) {
            QStringList orders, summary, sales;
            run(&orders, &summary, &sales);
            QCOMPARE(orders, directOrders);
            QCOMPARE(summary, directSummary);
            QCOMPARE(sales, directSales);
            elsewhere(others);
        }
        QVERIFY2(f.prompter.texts.isEmpty(), qPrintable(f.prompter.texts.join(QLatin1Char('|'))));
        closeAll(others);
    }

    // Each client keeps the server zone it connected with, whichever server session answers.
    void timeZonePerClient()
    {
        const DbUrl server = DbUrl::parse(QString::fromLocal8Bit(qgetenv("RAVO_TEST_PG_URL")));
        PgBouncer bouncer;
        START_POOLER(bouncer, server);
        const QString key = QStringLiteral("database/server_time_zone");
        const QString before = Settings::instance().value(key);
        // The zone is taken from the settings when a connection opens. The first two open under
        // Asia/Taipei, the third under America/New_York, and the old value is put back before the
        // first query. What the clients answer later must therefore come from their connections,
        // not from the current setting.
        Settings::instance().set(key, QStringLiteral("Asia/Taipei"));
        const Db taipei = test::openOrFail(bouncer.through(server), QStringLiteral("taipei"));
        const Db direct = test::openOrFail(server, QStringLiteral("direct-taipei"));
        Settings::instance().set(key, QStringLiteral("America/New_York"));
        const Db newYork = test::openOrFail(bouncer.through(server), QStringLiteral("new-york"));
        Settings::instance().set(key, before);

        // The pooler does hand one client's consecutive statements to different server sessions.
        QSet<int> sessions;
        // Each select is a transaction of its own, and the process id tells which server session
        // answered. With no other traffic, four in a row on a pool of two must show both sessions.
        for (int i = 0; i < 4; ++i)
            sessions << taipei.scalar(QStringLiteral("select pg_catalog.pg_backend_pid()")).toInt();
        QCOMPARE(sessions.size(), 2);

        // The inner cast reads the text with its +00 offset as an instant, and the outer one turns
        // that into local time in the session's zone. 02:00 UTC on 14 December is 10:00 the same
        // day in Taipei, eight hours ahead, and 21:00 on the 13th in New York, five hours behind
        // in winter.
        const QString sql = QStringLiteral("select cast(cast(:t as timestamptz) as timestamp)");
        const Params instant{{QStringLiteral("t"), QStringLiteral("2026-12-14 02:00:00+00")}};
        // The two clients take turns on the same two server sessions, so a zone one of them left
        // behind would show in the other's answer.
        for (int round = 0; round < 4; ++round) {
            QCOMPARE(Db::dateTime(taipei.scalar(sql, instant)), QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
            QCOMPARE(Db::dateTime(newYork.scalar(sql, instant)),
                     QDateTime(QDate(2026, 12, 13), QTime(21, 0)));
            // The minute allows for the time between the two calls; a mixed-up zone would be hours
            // off, thirteen between these two.
            QVERIFY(qAbs(taipei.serverNow().secsTo(direct.serverNow())) < 60);
        }
        closeAll({taipei, newYork, direct});
    }

private:
    // Holds the place of the odbc.ini that initTestCase names, and goes with the test object after
    // the last case.
    QTemporaryDir m_home;
};

QTEST_MAIN(TestTransactionPooler)
#include "tst_transactionpooler_postgresql.moc"
