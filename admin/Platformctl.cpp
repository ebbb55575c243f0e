/*
 * Implements the platformctl command line: it parses one subcommand with its options, opens the
 * central and credential databases it needs, and returns a process exit code. Commands that touch
 * a database do their work in an open transaction, commit, and only then print results or write
 * the portal's address file. The connection names recorded in the session object let the
 * connections be closed after a command's own handles are gone. Commands given the same URL text
 * for both databases run on one connection and one transaction. Help and version flags are
 * answered before any parsing.
 */
#include "admin/Platformctl.h"

#include "admin/DemoData.h"
#include "admin/PlatformctlHelp.h"
#include "admin/StoreSim.h"
#include "admin/StoreSimSales.h"
#include "admin/UserAdmin.h"
#include "foundation/DbUrl.h"
#include "foundation/credentials/LoginAccounts.h"
#include "foundation/schema/SchemaBuilder.h"
#include "platform/ConfigFile.h"
#include "platform/OdbcDataSources.h"
#include "platform/Settings.h"
#include "platform/WinPath.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>

#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace ravo::admin {

namespace {

// Names under which Qt registers the two connections. They are the link between opening a database
// and closing it again in Session, and comparing them is how the code tells a shared connection
// from two separate ones.
const QString kCentral = QStringLiteral("platformctl-central");
const QString kCredentials = QStringLiteral("platformctl-credentials");

// Reads a password from the terminal without echoing it.
QString promptPassword(const QString &what)
{
    // The prompt and the closing newline go to stderr, so output redirected from stdout holds just
    // the command's result.
    std::fprintf(stderr, "password for %s: ", qPrintable(what));
    std::fflush(stderr);
    termios saved = {};
    // tcgetattr fails when stdin is a pipe or a file. The echo switching is then skipped and the
    // password is simply the next line of input.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        // Works on a copy so that the untouched settings in saved can be put back after the read;
        // without that step the operator's shell would be left without echo.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // Room for 1023 bytes and the terminating zero; fgets stops there or at the newline, whichever
    // comes first. End of input before any byte gives an empty password, which callers have to
    // expect.
    char line[1024] = {0};
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fprintf(stderr, "\n");
    QString password = read ? QString::fromLocal8Bit(line) : QString();
    // A loop rather than a single chop, since a line piped in with Windows endings arrives as
    // "abc\r\n" and has to lose both characters to become "abc".
    while (password.endsWith(QLatin1Char('\n')) || password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    std::memset(line, 0, sizeof line);
    return password;
}

// Kept in the Windows form the portal uses; messages to the operator show the mapped path instead.
const QString kAddressFile = QStringLiteral("c:\\ravo\\pub\\proj\\dbsys_ip.ctl");
// The data sources whose addresses the portal looks up in the credential database.
const char *const kAddressNames[] = {"dbsys", "dbsysv", "posdata", "gxpodb", "unix"};

// Where the portal finds the platform, from the URLs the operator gave: the folder of the SQLite files,
// or the central server's host. Empty with `problem` set when the portal could not find these
// databases at all; `notes` collects what the operator must still set up for it.
QString portalAddress(const DbUrl &central, const DbUrl &credentials, QString *problem, QStringList *notes)
{
    // The two configured names decide what the portal will open, whatever the URLs say, so
    // everything below compares the URLs against them. Each return without an address sets problem
    // first, and a success has a non-empty address, so callers can test the address alone.
    const Settings &s = Settings::instance();
    const QString centralName = s.value(QStringLiteral("database/central_database"));
    const QString credentialName = s.value(QStringLiteral("database/credential_database"));
    if (central.kind != credentials.kind) {
        *problem = QStringLiteral("the portal needs the central and the credential database on one engine");
        return {};
    }
    QString address;
    // For SQLite one folder is all the portal gets, so both files must lie in it under the
    // configured names. With the names "main" and "users", /srv/ravo/main.db and
    // /srv/ravo/users.db give the address /srv/ravo, while /srv/ravo/main2.db is refused. Relative
    // paths are made absolute against the current directory before the folders are compared.
    if (central.kind == DbUrl::Kind::SQLite) {
        const QFileInfo c(central.path), w(credentials.path);
        const QString folder = QDir::cleanPath(c.absolutePath());
        if (folder != QDir::cleanPath(w.absolutePath()) ||
            c.fileName() != centralName + QStringLiteral(".db") ||
            w.fileName() != credentialName + QStringLiteral(".db")) {
            *problem =
                QStringLiteral("the portal finds SQLite databases by their folder: the central database must "
                               "be FOLDER/%1.db and the credential database FOLDER/%2.db in the same folder "
                               "(settings database/central_database and database/credential_database)")
                    .arg(centralName, credentialName);
            return {};
        }
        address = folder;
    } else {
        // On a server a mismatch is a note and not a problem, because the operator can still cure
        // it through settings. A URL without a host counts as localhost, so the address is never
        // empty on this branch.
        address = central.host.isEmpty() ? QStringLiteral("localhost") : central.host;
        if (credentials.host != central.host || credentials.port != central.port)
            *notes << QStringLiteral("the portal looks for the credential database on the central database's "
                                     "server %1")
                          .arg(address);
        const int port = s.intValue(QStringLiteral("database/server_port"), 5432);
        // Only the central port is compared with the setting; a credential port that differs from
        // the central one has already led to the note above.
        if (central.port != port)
            *notes << QStringLiteral("the portal connects to port %1 (setting database/server_port); set %2 "
                                     "in the site settings")
                          .arg(port)
                          .arg(central.port);
        if (central.database != centralName || credentials.database != credentialName)
            *notes << QStringLiteral("the portal opens the databases %1 and %2 (settings "
                                     "database/central_database and database/credential_database)")
                          .arg(centralName, credentialName);
    }
    if (address.size() <= 6)
        *notes << QStringLiteral("the portal ignores an address of 6 characters or fewer (%1); use a longer "
                                 "name for it")
                      .arg(address);
    return address;
}

// Gives every address row the platform's address; rows the operator made already are kept unless
// `replace` is set.
bool writeAddressRows(const Db &credentials, const QString &address, bool replace, DbError *error)
{
    // The error pointer must not be null, as it is read after each count. A failure stops the loop
    // with earlier names already written, so the caller must have a transaction open and leave it
    // uncommitted when this returns false.
    for (const char *name : kAddressNames) {
        const Params key{{QStringLiteral("db_name"), QString::fromLatin1(name)}};
        const QVariant n = credentials.scalar(
            QStringLiteral("select count(*) from dbip where db_name = :db_name"), key, error);
        if (*error)
            return false;
        Params row = key;
        row.insert(QStringLiteral("db_ip"), address);
        // An existing row changes only in db_ip; its other columns stay as the operator left them.
        // The update matches by name, so several rows with one db_name would all get the address.
        if (n.toInt() > 0) {
            if (replace &&
                !credentials.run(QStringLiteral("update dbip set db_ip = :db_ip where db_name = :db_name"),
                                 row, error))
                return false;
            continue;
        }
        if (!credentials.run(QStringLiteral("insert into dbip (db_name, db_ip, db_ip2, db_ip3, stop_yn)"
                                            " values (:db_name, :db_ip, '', '', '')"),
                             row, error))
            return false;
    }
    return true;
}

// Closes and unregisters the connections a command opened, whichever way the command returns. A
// name is stored before its connection is opened, so one that failed half way is covered too;
// names that are empty or were never registered are skipped.
struct Session
{
    QString centralName;
    QString credentialsName;
    ~Session()
    {
        for (const QString &n : {centralName, credentialsName})
            if (!n.isEmpty() && QSqlDatabase::contains(n)) {
                // The false keeps Qt from reopening the connection just to close it. The handle is
                // a temporary that dies with this statement, which matters because removeDatabase
                // warns and breaks queries while a handle to the connection is still alive.
                QSqlDatabase::database(n, false).close();
                QSqlDatabase::removeDatabase(n);
            }
    }
};

// One transaction on each database, or a single one when both are the same connection. The
// credential side commits first, so central rows never name logins that were rolled back.
class PairTransaction
{
public:
    PairTransaction(const Db &central, const Db &credentials) : m_central(central)
    {
        // Sharing is recognised by the connection name. A second transaction on the same
        // connection would be nested in the first, so m_credentials stays empty and m_central
        // covers both sides.
        if (credentials.connectionName() != central.connectionName())
            m_credentials.emplace(credentials);
    }

    // Empty when both transactions began, else the line to report.
    QString beginFailure() const
    {
        // The second pointer is null when the connection is shared, and is then skipped. Call this
        // before any work: statements run without an active transaction could not be taken back.
        for (const Transaction *tx : {&m_central, m_credentials ? &*m_credentials : nullptr})
            if (tx && !tx->isActive())
                return tx->error().detail().simplified();
        return {};
    }

    // Empty on success, else the line to report.
    QString commit()
    {
        // A failed credential commit returns before the central commit is tried, so neither side
        // is kept. If the central commit fails afterwards, the credential side is already
        // permanent, which is the less harmful half to be left with.
        if (m_credentials && !m_credentials->commit())
            return QStringLiteral("commit failed on the credential database: %1")
                .arg(m_credentials->error().driverText.simplified());
        if (!m_central.commit())
            return QStringLiteral("commit failed on the central database: %1")
                .arg(m_central.error().driverText.simplified());
        return {};
    }

private:
    // Declared first, so the central transaction begins before the credential one and is destroyed
    // after it.
    Transaction m_central;
    std::optional<Transaction> m_credentials;
};

// One invocation of the tool: the constructor parses, run() dispatches once, and destruction
// closes the connections. A handler returns the exit code: 0 for success, 2 for missing or
// unusable option values, 1 for a database or file operation that failed.
class Command
{
public:
    Command(const QStringList &args, QTextStream &out, QTextStream &err) : m_out(out), m_err(err)
    {
        // Makes "-store" mean the same as "--store" instead of a bundle of one-letter options.
        m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // One option table serves every subcommand, so an option that the chosen command does not
        // use is accepted and ignored. Options with a default return it from value() while isSet()
        // stays false, which lets the numeric ones be read without a check for presence.
        m_parser.addOptions({
            {QStringLiteral("central"), QStringLiteral("central database URL"), QStringLiteral("url")},
            {QStringLiteral("credentials"), QStringLiteral("credential database URL"), QStringLiteral("url")},
            {QStringLiteral("scale"), QStringLiteral("demo size"), QStringLiteral("n"), QStringLiteral("1")},
            {QStringLiteral("seed"), QStringLiteral("demo seed"), QStringLiteral("s"), QStringLiteral("1")},
            {QStringLiteral("today"), QStringLiteral("demo date"), QStringLiteral("date")},
            {QStringLiteral("store"), QStringLiteral("store code"), QStringLiteral("code")},
            {QStringLiteral("vendor"), QStringLiteral("vendor number"), QStringLiteral("no")},
            {QStringLiteral("orders"), QStringLiteral("orders"), QStringLiteral("n"), QStringLiteral("0")},
            {QStringLiteral("returns"), QStringLiteral("returns"), QStringLiteral("n"), QStringLiteral("0")},
            {QStringLiteral("inquiries"), QStringLiteral("inquiries"), QStringLiteral("n"),
             QStringLiteral("0")},
            {QStringLiteral("released"), QStringLiteral("released source slips"), QStringLiteral("n"),
             QStringLiteral("0")},
            {QStringLiteral("user"), QStringLiteral("user id"), QStringLiteral("id")},
            {QStringLiteral("password"), QStringLiteral("password"), QStringLiteral("pw")},
            {QStringLiteral("company"), QStringLiteral("company code"), QStringLiteral("code")},
            {QStringLiteral("name"), QStringLiteral("user name"), QStringLiteral("name")},
            {QStringLiteral("level"), QStringLiteral("user level"), QStringLiteral("level")},
            {QStringLiteral("sa"), QStringLiteral("operator user")},
            {QStringLiteral("tax-no"), QStringLiteral("company business number"), QStringLiteral("no")},
            {QStringLiteral("sales"), QStringLiteral("the store's sales figures of the vendor's items")},
        });
        // Qt takes the first list element for the program name, so one is put in front; otherwise
        // the subcommand itself would be swallowed. parse() is used rather than process() because
        // process() would end the program on an error, whereas here run() reports it through
        // m_err.
        m_ok = m_parser.parse(QStringList{QStringLiteral("platformctl")} + args);
        if (m_ok && !m_parser.positionalArguments().isEmpty())
            m_command = m_parser.positionalArguments().first();
    }

    int run()
    {
        if (!m_ok)
            return fail(m_parser.errorText());
        if (m_command == QLatin1String("init"))
            return init();
        if (m_command == QLatin1String("demo"))
            return demo();
        if (m_command == QLatin1String("store-sim"))
            return storeSim();
        if (m_command == QLatin1String("add-user"))
            return addUser();
        if (m_command == QLatin1String("reset-password"))
            return resetPassword();
        if (m_command == QLatin1String("datasources"))
            return dataSources();
        if (m_command == QLatin1String("logins"))
            return logins();
        // Reached for an unknown command and for none at all. Without a command there is nothing
        // to call unknown, so just the overview is printed; both cases exit with 2.
        m_err << (m_command.isEmpty() ? QString() : QStringLiteral("unknown command: %1\n").arg(m_command))
              << platformctlOverview();
        m_err.flush();
        return 2;
    }

private:
    // Returns the code it is given, so a handler can report and leave in one statement. Helpers
    // that return bool drop that value, and their callers choose the exit code themselves.
    int fail(const QString &line, int code = 1)
    {
        m_err << "platformctl: " << line << Qt::endl;
        return code;
    }
    // Driver messages often span several lines; simplified() folds them into one so that each
    // failure stays a single line on stderr.
    int fail(const DbError &e) { return fail(e.text().simplified()); }

    // An option given with an empty value, as from an unset shell variable, counts as missing.
    bool need(const QString &option)
    {
        if (m_parser.isSet(option) && !m_parser.value(option).isEmpty())
            return true;
        fail(QStringLiteral("%1 needs --%2").arg(m_command, option), 2);
        return false;
    }

    // Rejects text such as "3x" as well as numbers beyond the int range, since toInt clears ok for
    // both. The target is written even on failure, so it must not be used after a false return.
    bool intOption(const QString &option, int min, int *value)
    {
        bool ok = false;
        *value = m_parser.value(option).toInt(&ok);
        if (!ok || *value < min) {
            fail(QStringLiteral("--%1 must be a whole number of at least %2").arg(option).arg(min), 2);
            return false;
        }
        return true;
    }

    // Opens the URL of `option` under `connection`; a SQLite file is created only by init and demo.
    bool connect(const QString &option, const QString &connection, bool create, Db *db)
    {
        // The caller must put the connection name into m_session before calling, because this
        // method does not register it for closing.
        QString problem;
        DbUrl url = DbUrl::parse(m_parser.value(option), &problem);
        if (!url.isValid()) {
            fail(problem, 2);
            return false;
        }
        DbError error;
        bool opened = openDbUrl(url, connection, create, &error);
        // A URL without a password uses PGPASSWORD or ~/.pgpass (the server's client library reads
        // them); when neither has one, an operator at a terminal is asked.
        if (!opened && url.kind == DbUrl::Kind::PostgreSQL && url.password.isEmpty() &&
            error.text().contains(QLatin1String("no password supplied")) && ::isatty(STDIN_FILENO)) {
            // The retry uses the same connection name with the typed password. An empty answer
            // skips the second attempt, and the server's first message is then what gets reported.
            // The isatty test above keeps scripts from hanging on a prompt, and keeps this prompt
            // from eating a line piped in for something else.
            url.password = promptPassword(url.display());
            opened = !url.password.isEmpty() && openDbUrl(url, connection, create, &error);
        }
        if (!opened) {
            fail(QStringLiteral("cannot open %1: %2").arg(url.display(), error.text().simplified()));
            return false;
        }
        *db = Db(connection);
        // Passwords this tool writes travel out of line; a superuser keeps them out of the server log
        // too when statement logging is on.
        if (db->dialect().isPostgreSQL() &&
            db->scalar(
                  QStringLiteral("select rolsuper from pg_catalog.pg_roles where rolname = current_user"))
                .toBool() &&
            !db->run(QStringLiteral("set log_parameter_max_length = 0"), {}, &error)) {
            // The setting lasts for this session only, so it has to be made on each connection
            // before passwords are written. Failing to set it refuses the connection; a role that
            // is not a superuser skips it and carries on.
            fail(error);
            return false;
        }
        return true;
    }

    // Central and credentials may be the same database; then one connection serves both.
    bool connectBoth(bool create, Db *central, Db *credentials)
    {
        // Set before the open, so that a connection registered by a failed attempt is still
        // removed.
        m_session.centralName = kCentral;
        if (!connect(QStringLiteral("central"), kCentral, create, central))
            return false;
        // The URLs are compared as text, so only an identical spelling leads to sharing.
        // credentialsName then stays empty, and the one connection is closed once, under the
        // central name.
        if (m_parser.value(QStringLiteral("credentials")) == m_parser.value(QStringLiteral("central"))) {
            *credentials = *central;
            return true;
        }
        m_session.credentialsName = kCredentials;
        return connect(QStringLiteral("credentials"), kCredentials, create, credentials);
    }

    // The portal's address for the URLs given, or empty after reporting why the portal cannot use them.
    QString checkedPortalAddress()
    {
        const DbUrl central = DbUrl::parse(m_parser.value(QStringLiteral("central")));
        const DbUrl credentials = DbUrl::parse(m_parser.value(QStringLiteral("credentials")));
        if (!central.isValid() || !credentials.isValid())
            return {}; // connecting reports it
        QString problem;
        QStringList notes;
        const QString address = portalAddress(central, credentials, &problem, &notes);
        if (address.isEmpty()) {
            fail(problem, 2);
            return {};
        }
        // Notes go to stderr and do not stop the command: the address is usable once the operator
        // has followed them.
        for (const QString &note : std::as_const(notes))
            m_err << "platformctl: note: " << note << Qt::endl;
        return address;
    }

    // The commands that change a database call this after their commit, so a failure here gives
    // exit code 1 although the database work is already permanent.
    int writeAddressFile(const QString &address)
    {
        if (!writeOnlyLine(kAddressFile, address))
            return fail(
                QStringLiteral("cannot write the portal's address file %1").arg(WinPath::map(kAddressFile)));
        m_out << "portal address " << address << " written to " << WinPath::map(kAddressFile) << Qt::endl;
        return 0;
    }

    // Opens no transaction of its own; callers begin one first so that a failed upgrade can be
    // dropped as a whole.
    bool upgrade(const Db &db, const schema::Database &declared, DbError *error)
    {
        schema::SchemaBuilder builder(db, declared);
        return builder.upgrade(error);
    }

    int init()
    {
        if (!need(QStringLiteral("central")))
            return 2;
        // The credential database is optional here. With the central URL alone, init prepares that
        // schema and writes neither address rows nor the address file.
        Db central, credentials;
        const bool withCredentials = m_parser.isSet(QStringLiteral("credentials"));
        QString address;
        // Checked before connecting because connecting with create set makes missing SQLite files.
        // A misnamed path is thus refused before it leaves an empty database behind.
        if (withCredentials && (address = checkedPortalAddress()).isEmpty())
            return 2;
        // The comma expression records the session name before the open, as connectBoth does for
        // its own connections.
        if (withCredentials ? !connectBoth(true, &central, &credentials)
                            : !(m_session.centralName = kCentral,
                                connect(QStringLiteral("central"), kCentral, true, &central)))
            return 1;
        DbError error;
        Transaction centralTx(central);
        if (!centralTx.isActive())
            return fail(centralTx.error().detail().simplified());
        if (!upgrade(central, schema::central(), &error) || !LoginAccounts::prepareCentral(central, &error))
            return fail(error);
        if (withCredentials) {
            const bool shared = credentials.connectionName() == central.connectionName();
            // Stays empty on a shared connection, where centralTx already covers the credential
            // tables. The inner scope ends before the central commit, so the order is credentials
            // first, as in PairTransaction.
            std::optional<Transaction> credTx;
            if (!shared) {
                credTx.emplace(credentials);
                if (!credTx->isActive())
                    return fail(credTx->error().detail().simplified());
            }
            // The address rows need the dbip table, so they come after the schema. Passing false
            // keeps rows an operator has edited when init is run again.
            if (!upgrade(credentials, schema::credentials(), &error) ||
                !LoginAccounts::prepareCredentials(credentials, &error) ||
                !writeAddressRows(credentials, address, false, &error))
                return fail(error);
            if (credTx && !credTx->commit())
                return fail(QStringLiteral("commit failed on the credential database"));
        }
        if (!centralTx.commit())
            return fail(QStringLiteral("commit failed on the central database"));
        // The result is not checked because the schema is already committed and usable; a refusal
        // shows up as a note and leaves the exit code alone.
        switchOffJit(central);
        m_out << "schema ready" << Qt::endl;
        return withCredentials ? writeAddressFile(address) : 0;
    }

    // The row-level security policies raise the planner's estimates of the portal's short polls above
    // jit_above_cost, so each poll would first spend far longer compiling than running. The setting
    // belongs to the database, so every login of the programs gets it without a word on the PCs. Only
    // the database's owner may set it; for anyone else the schema is still ready, and a note says so.
    // Run after the commit: a refused statement would abort the schema's transaction.
    void switchOffJit(const Db &central)
    {
        if (!central.dialect().isPostgreSQL())
            return;
        DbError error;
        if (!central.run(QStringLiteral("do $$ begin execute pg_catalog.format('alter database %I set jit = off',"
                                        " pg_catalog.current_database()); end $$"),
                         {}, &error, "platformctl"))
            m_err << "platformctl: note: JIT stays on for the central database (" << error.driverText.simplified()
                  << "); its owner should run: alter database <name> set jit = off" << Qt::endl;
    }

    int demo()
    {
        if (!need(QStringLiteral("central")) || !need(QStringLiteral("credentials")))
            return 2;
        DemoOptions options;
        int scale = 1, seed = 1;
        // Every option is checked before a database is opened, so a typing error changes nothing.
        // The lower bound of 0 for the seed makes its conversion to an unsigned number exact.
        if (!intOption(QStringLiteral("scale"), 1, &scale) || !intOption(QStringLiteral("seed"), 0, &seed))
            return 2;
        options.scale = scale;
        options.seed = quint64(seed);
        options.today = QDate::currentDate();
        if (m_parser.isSet(QStringLiteral("today"))) {
            options.today = QDate::fromString(m_parser.value(QStringLiteral("today")), Qt::ISODate);
            if (!options.today.isValid())
                return fail(QStringLiteral("--today must be a date written YYYY-MM-DD"), 2);
        }
        const QString address = checkedPortalAddress();
        if (address.isEmpty())
            return 2;
        Db central, credentials;
        if (!connectBoth(true, &central, &credentials))
            return 1;
        DbError error;
        PairTransaction tx(central, credentials);
        if (const QString failed = tx.beginFailure(); !failed.isEmpty())
            return fail(failed);
        // Both upgrades come before the first read, since the login list below is taken from the
        // credential tables, which may not exist yet in a new database.
        if (!upgrade(central, schema::central(), &error) ||
            !upgrade(credentials, schema::credentials(), &error))
            return fail(error);
        // The users the demo replaces must not keep logins their credential rows no longer back.
        const QStringList oldLogins = LoginAccounts::userLogins(credentials, &error);
        if (error)
            return fail(error);
        DemoResult result;
        // Here the address rows are replaced, unlike in init: after a demo fill all the listed
        // names lead to this platform. The logins are set up last, when the new users are in
        // place.
        if (!fillDemo(central, credentials, options, &result, &error) ||
            !writeAddressRows(credentials, address, true, &error) ||
            !setUpLogins(central, credentials, &error))
            return fail(error);
        // What remains is the old logins minus the current ones: with a and b before and b and c
        // after, only a is disabled. The old list has to be read before fillDemo replaces the
        // users, or the difference would always be empty.
        QStringList removed = oldLogins;
        for (const QString &login : LoginAccounts::userLogins(credentials, &error))
            removed.removeAll(login);
        // error is tested first because a failed read of the current logins would give a short
        // list, and logins still in use would then look removed.
        if (error || !LoginAccounts::disableLogins(central, removed, &error))
            return fail(error);
        if (const QString failed = tx.commit(); !failed.isEmpty())
            return fail(failed);
        switchOffJit(central);
        qint64 total = 0;
        for (auto it = result.rowCounts.cbegin(); it != result.rowCounts.cend(); ++it)
            total += it.value();
        m_out << "demo platform written: " << total << " rows" << Qt::endl;
        m_out << "demo users (user id, password, company, kind, account, name):" << Qt::endl;
        for (const DemoUser &u : std::as_const(result.users))
            m_out << "  " << u.userId << "  " << u.password << "  " << u.company << "  " << u.kind << "  "
                  // An operator has no company account: "-" keeps the columns of every row in line.
                  << (u.account.isEmpty() ? QStringLiteral("-") : u.account) << "  " << u.name << Qt::endl;
        return writeAddressFile(address);
    }

    int storeSim()
    {
        if (!need(QStringLiteral("central")) || !need(QStringLiteral("store")) ||
            !need(QStringLiteral("vendor")))
            return 2;
        StoreSimOptions options;
        options.store = m_parser.value(QStringLiteral("store"));
        options.vendor = m_parser.value(QStringLiteral("vendor"));
        if (!intOption(QStringLiteral("orders"), 0, &options.orders) ||
            !intOption(QStringLiteral("returns"), 0, &options.returns) ||
            !intOption(QStringLiteral("inquiries"), 0, &options.inquiries) ||
            !intOption(QStringLiteral("released"), 0, &options.released))
            return 2;
        const bool sales = m_parser.isSet(QStringLiteral("sales"));
        // A bare store-sim makes one order, so that it does something visible. With --sales and no
        // counts the sum stays 0, simulateStore is skipped and just the sales figures are written.
        if (options.orders + options.returns + options.inquiries + options.released == 0 && !sales)
            options.orders = 1;
        Db central;
        m_session.centralName = kCentral;
        // With create false, a mistyped SQLite path is an error and not a new, empty database.
        if (!connect(QStringLiteral("central"), kCentral, false, &central))
            return 1;
        DbError error;
        Transaction tx(central);
        if (!tx.isActive())
            return fail(tx.error().detail().simplified());
        StoreSimResult result;
        if (options.orders + options.returns + options.inquiries + options.released > 0 &&
            !simulateStore(central, options, &result, &error))
            return fail(error);
        QDate today = QDate::currentDate();
        // The date is used only for the sales figures but is validated either way. A bad one
        // returns before the commit, so slips simulated above are not kept.
        if (m_parser.isSet(QStringLiteral("today"))) {
            today = QDate::fromString(m_parser.value(QStringLiteral("today")), Qt::ISODate);
            if (!today.isValid())
                return fail(QStringLiteral("--today must be a date written YYYY-MM-DD"), 2);
        }
        StoreSalesResult figures;
        if (sales && !simulateSales(central, options.store, options.vendor, today, &figures, &error))
            return fail(error);
        if (!tx.commit())
            return fail(QStringLiteral("commit failed on the central database"));
        // Slip numbers are printed after the commit, so a script reading them gets numbers that
        // exist in the database.
        for (const QString &slip : std::as_const(result.slipNumbers))
            m_out << slip << Qt::endl;
        if (sales)
            m_out << "sales: " << figures.items << " items, " << figures.bundles << " bundles" << Qt::endl;
        for (const QString &slip : std::as_const(result.releasedNumbers))
            m_out << slip << Qt::endl;
        return 0;
    }

    int addUser()
    {
        // The company is required for an operator user too, while name, level and tax number may
        // be left out and are then passed on as empty strings.
        for (const char *o : {"central", "credentials", "user", "company"})
            if (!need(QString::fromLatin1(o)))
                return 2;
        NewUser user;
        user.userId = m_parser.value(QStringLiteral("user"));
        // Without --password the password is asked for at the terminal (or read as one line from a
        // pipe), so that it never stands on a command line.
        user.password = m_parser.isSet(QStringLiteral("password"))
                            ? m_parser.value(QStringLiteral("password"))
                            : promptPassword(QStringLiteral("the new user ") + user.userId);
        user.company = m_parser.value(QStringLiteral("company"));
        user.name = m_parser.value(QStringLiteral("name"));
        user.level = m_parser.value(QStringLiteral("level"));
        user.operatorUser = m_parser.isSet(QStringLiteral("sa"));
        user.taxNo = m_parser.value(QStringLiteral("tax-no")).trimmed();
        // The connections are opened after the password has been read, so no transaction or lock
        // is held while someone is typing.
        Db central, credentials;
        if (!connectBoth(false, &central, &credentials))
            return 1;
        DbError error;
        PairTransaction tx(central, credentials);
        if (const QString failed = tx.beginFailure(); !failed.isEmpty())
            return fail(failed);
        // The user's central and credential rows are written under the pair of transactions, so an
        // error here leaves neither side committed.
        if (!addPlatformUser(central, credentials, user, &error))
            return fail(error);
        if (const QString failed = tx.commit(); !failed.isEmpty())
            return fail(failed);
        m_out << "user " << user.userId << " added" << Qt::endl;
        return 0;
    }

    int resetPassword()
    {
        if (!need(QStringLiteral("credentials")) || !need(QStringLiteral("user")))
            return 2;
        Db credentials;
        // Only the credential database is involved, so connectBoth is not used and the name must
        // be recorded for closing by hand.
        m_session.credentialsName = kCredentials;
        if (!connect(QStringLiteral("credentials"), kCredentials, false, &credentials))
            return 1;
        DbError error;
        Transaction tx(credentials);
        if (!tx.isActive())
            return fail(tx.error().detail().simplified());
        QString oneTime;
        if (!resetUserPassword(credentials, m_parser.value(QStringLiteral("user")), &oneTime, &error))
            return fail(error);
        // The commit comes before the output, so a password is shown only once it is really in
        // force.
        if (!tx.commit())
            return fail(QStringLiteral("commit failed on the credential database"));
        // Shown this once and kept nowhere else: the operator hands it to the user, who must change it.
        m_out << "password of " << m_parser.value(QStringLiteral("user"))
              << " reset; one-time password: " << oneTime << Qt::endl;
        return 0;
    }

    int logins()
    {
        if (!need(QStringLiteral("central")) || !need(QStringLiteral("credentials")))
            return 2;
        Db central, credentials;
        if (!connectBoth(false, &central, &credentials))
            return 1;
        DbError error;
        PairTransaction tx(central, credentials);
        if (const QString failed = tx.beginFailure(); !failed.isEmpty())
            return fail(failed);
        // The same step that demo runs after filling, offered on its own for databases that
        // already hold users.
        if (!setUpLogins(central, credentials, &error))
            return fail(error);
        if (const QString failed = tx.commit(); !failed.isEmpty())
            return fail(failed);
        m_out << "database logins set" << Qt::endl;
        return 0;
    }

    int dataSources()
    {
        if (!need(QStringLiteral("central")) || !need(QStringLiteral("credentials")))
            return 2;
        QString problem;
        const DbUrl central = DbUrl::parse(m_parser.value(QStringLiteral("central")), &problem);
        // The credential URL is parsed only when the central one is valid, so problem still
        // describes the first bad URL when it is reported.
        const DbUrl credentials = central.isValid()
                                      ? DbUrl::parse(m_parser.value(QStringLiteral("credentials")), &problem)
                                      : DbUrl{};
        if (!central.isValid() || !credentials.isValid())
            return fail(problem, 2);
        // User name and password are left out of the data sources: the PostgreSQL form gets host,
        // port and database, the SQLite form just the path. No database is opened by this command,
        // so the URLs need not be reachable.
        auto write = [](const QString &name, const DbUrl &url) {
            return url.kind == DbUrl::Kind::SQLite
                       ? OdbcDataSources::writeSQLite(name, url.path)
                       : OdbcDataSources::writePostgreSQL(name, url.host, url.port, url.database);
        };
        // Two names lead to each database. The chain stops at the first failure, and names written
        // before it stay written; running the command again writes them all anew.
        const bool ok =
            write(QStringLiteral("posdata"), central) && write(QStringLiteral("gxpodb"), central) &&
            write(QStringLiteral("dbsysv"), credentials) && write(QStringLiteral("DBSYS"), credentials);
        if (!ok)
            return fail(QStringLiteral("cannot write the ODBC data sources (check ODBCINI / ~/.odbc.ini)"));
        m_out << "data sources posdata, gxpodb, dbsysv, DBSYS written" << Qt::endl;
        // The portal searches the platform from its address file and writes the data sources again
        // from it, so a PC pointed at a platform by hand needs that file as well.
        QStringList notes;
        const QString address = portalAddress(central, credentials, &problem, &notes);
        // Not an error here, unlike in init and demo: the data sources are written and serve other
        // ODBC programs even if the portal cannot find the databases.
        if (address.isEmpty()) {
            m_err << "platformctl: note: the portal cannot use these databases: " << problem << Qt::endl;
            return 0;
        }
        for (const QString &note : std::as_const(notes))
            m_err << "platformctl: note: " << note << Qt::endl;
        return writeAddressFile(address);
    }

    // Both streams belong to the caller and must outlive this object.
    QTextStream &m_out;
    QTextStream &m_err;
    QCommandLineParser m_parser;
    bool m_ok = false;
    QString m_command;
    // Lives as long as the command object, so the connections close after the handler has returned
    // and its Db and Transaction locals are gone.
    Session m_session;
};

} // namespace

int runPlatformctl(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // Looks for the exact flag anywhere in the arguments, even where it would be another option's
    // value. The command parser does not declare these flags and would reject them, so they have
    // to be handled before it is built.
    const auto asked = [&](std::initializer_list<const char *> flags) {
        for (const char *f : flags)
            if (arguments.contains(QLatin1String(f)))
                return true;
        return false;
    };
    if (asked({"--man"})) {
        out << platformctlManPage(QCoreApplication::applicationVersion());
        return 0;
    }
    if (asked({"--version"})) {
        out << "platformctl " << QCoreApplication::applicationVersion() << Qt::endl;
        return 0;
    }
    if (asked({"--help", "-h", "-help"}) || arguments.first() == QLatin1String("help")) {
        // "platformctl help demo" reads as naturally as "platformctl demo --help".
        QString command = arguments.value(0);
        // "demo --help" takes the command from position 0 and "help demo" from position 1. A lone
        // "help" finds nothing at position 1, and value() returns an empty string for it, which
        // leads to the overview.
        if (command == QLatin1String("help"))
            command = arguments.value(1);
        // With the flag in front, as in "--help demo", position 0 holds the flag and not a
        // command, so the overview is shown.
        if (command.startsWith(QLatin1Char('-')))
            command.clear();
        const QString text = command.isEmpty() ? platformctlOverview() : platformctlCommandHelp(command);
        // Empty help text is how an unknown command shows itself here; it gets the same treatment
        // as in run(), with exit code 2.
        if (text.isEmpty()) {
            err << "platformctl: unknown command: " << command << "\n" << platformctlOverview();
            err.flush();
            return 2;
        }
        out << text;
        out.flush();
        return 0;
    }
    Command command(arguments, out, err);
    return command.run();
}

} // namespace ravo::admin
