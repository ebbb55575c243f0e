#include "admin/Platformctl.h"

#include "admin/DemoData.h"
#include "admin/StoreSim.h"
#include "admin/UserAdmin.h"
#include "foundation/DbUrl.h"
#include "foundation/credentials/LoginAccounts.h"
#include "foundation/schema/SchemaBuilder.h"
#include "platform/OdbcDataSources.h"
#include "platform/Settings.h"

#include <QCommandLineParser>
#include <QDate>
#include <QSqlDatabase>

namespace ravo::admin {

namespace {

const QString kCentral = QStringLiteral("platformctl-central");
const QString kCredentials = QStringLiteral("platformctl-credentials");

QString usage()
{
    return QStringLiteral(
        "usage: platformctl COMMAND [options]\n"
        "  init           --central URL [--credentials URL]\n"
        "  demo           --central URL --credentials URL [--scale N] [--seed S] [--today YYYY-MM-DD]\n"
        "  store-sim      --central URL --store CODE --vendor NO [--orders N] [--returns N] [--inquiries N]\n"
        "  add-user       --central URL --credentials URL --user ID --password PW --company CODE\n"
        "                 [--name NAME] [--level LEVEL] [--sa]\n"
        "  reset-password --credentials URL --user ID\n"
        "  datasources    --central URL --credentials URL   (writes the user's ODBC data sources)\n"
        "  logins         --central URL --credentials URL   (sets every user's database login again,\n"
        "                 e.g. after the control record changed)\n"
        "URLs: sqlite:PATH or postgresql://user:password@host:port/database\n"
        "init, demo, add-user and logins set up the database logins that the programs' composed passwords\n"
        "open: on PostgreSQL the URL's user must be allowed to create roles (CREATEROLE or superuser);\n"
        "on SQLite the logins are salted hashes kept in the database file.\n");
}

struct Session
{
    QString centralName;
    QString credentialsName;
    ~Session()
    {
        for (const QString &n : {centralName, credentialsName})
            if (!n.isEmpty() && QSqlDatabase::contains(n)) {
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
        if (credentials.connectionName() != central.connectionName())
            m_credentials.emplace(credentials);
    }

    // Empty on success, else the line to report.
    QString commit()
    {
        if (m_credentials && !m_credentials->commit())
            return QStringLiteral("commit failed on the credential database");
        if (!m_central.commit())
            return QStringLiteral("commit failed on the central database");
        return {};
    }

private:
    Transaction m_central;
    std::optional<Transaction> m_credentials;
};

class Command
{
public:
    Command(const QStringList &args, QTextStream &out, QTextStream &err) : m_out(out), m_err(err)
    {
        m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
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
            {QStringLiteral("user"), QStringLiteral("user id"), QStringLiteral("id")},
            {QStringLiteral("password"), QStringLiteral("password"), QStringLiteral("pw")},
            {QStringLiteral("company"), QStringLiteral("company code"), QStringLiteral("code")},
            {QStringLiteral("name"), QStringLiteral("user name"), QStringLiteral("name")},
            {QStringLiteral("level"), QStringLiteral("user level"), QStringLiteral("level")},
            {QStringLiteral("sa"), QStringLiteral("operator user")},
        });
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
        m_err << (m_command.isEmpty() ? QString() : QStringLiteral("unknown command: %1\n").arg(m_command))
              << usage();
        m_err.flush();
        return 2;
    }

private:
    int fail(const QString &line, int code = 1)
    {
        m_err << "platformctl: " << line << Qt::endl;
        return code;
    }
    int fail(const DbError &e) { return fail(e.text().simplified()); }

    bool need(const QString &option)
    {
        if (m_parser.isSet(option) && !m_parser.value(option).isEmpty())
            return true;
        fail(QStringLiteral("%1 needs --%2").arg(m_command, option), 2);
        return false;
    }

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
        QString problem;
        const DbUrl url = DbUrl::parse(m_parser.value(option), &problem);
        if (!url.isValid()) {
            fail(problem, 2);
            return false;
        }
        DbError error;
        if (!openDbUrl(url, connection, create, &error)) {
            fail(QStringLiteral("cannot open %1: %2").arg(url.display(), error.text().simplified()));
            return false;
        }
        *db = Db(connection);
        return true;
    }

    // Central and credentials may be the same database; then one connection serves both.
    bool connectBoth(bool create, Db *central, Db *credentials)
    {
        m_session.centralName = kCentral;
        if (!connect(QStringLiteral("central"), kCentral, create, central))
            return false;
        if (m_parser.value(QStringLiteral("credentials")) == m_parser.value(QStringLiteral("central"))) {
            *credentials = *central;
            return true;
        }
        m_session.credentialsName = kCredentials;
        return connect(QStringLiteral("credentials"), kCredentials, create, credentials);
    }

    bool upgrade(const Db &db, const schema::Database &declared, DbError *error)
    {
        schema::SchemaBuilder builder(db, declared);
        return builder.upgrade(error);
    }

    int init()
    {
        if (!need(QStringLiteral("central")))
            return 2;
        Db central, credentials;
        const bool withCredentials = m_parser.isSet(QStringLiteral("credentials"));
        if (withCredentials ? !connectBoth(true, &central, &credentials)
                            : !(m_session.centralName = kCentral,
                                connect(QStringLiteral("central"), kCentral, true, &central)))
            return 1;
        DbError error;
        Transaction centralTx(central);
        if (!upgrade(central, schema::central(), &error) || !LoginAccounts::prepareCentral(central, &error))
            return fail(error);
        if (withCredentials) {
            const bool shared = credentials.connectionName() == central.connectionName();
            std::optional<Transaction> credTx;
            if (!shared)
                credTx.emplace(credentials);
            if (!upgrade(credentials, schema::credentials(), &error) ||
                !LoginAccounts::prepareCredentials(credentials, &error))
                return fail(error);
            if (credTx && !credTx->commit())
                return fail(QStringLiteral("commit failed on the credential database"));
        }
        if (!centralTx.commit())
            return fail(QStringLiteral("commit failed on the central database"));
        m_out << "schema ready" << Qt::endl;
        return 0;
    }

    int demo()
    {
        if (!need(QStringLiteral("central")) || !need(QStringLiteral("credentials")))
            return 2;
        DemoOptions options;
        int scale = 1, seed = 1;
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
        Db central, credentials;
        if (!connectBoth(true, &central, &credentials))
            return 1;
        DbError error;
        PairTransaction tx(central, credentials);
        if (!upgrade(central, schema::central(), &error) ||
            !upgrade(credentials, schema::credentials(), &error))
            return fail(error);
        DemoResult result;
        if (!fillDemo(central, credentials, options, &result, &error) ||
            !setUpLogins(central, credentials, &error))
            return fail(error);
        if (const QString failed = tx.commit(); !failed.isEmpty())
            return fail(failed);
        qint64 total = 0;
        for (auto it = result.rowCounts.cbegin(); it != result.rowCounts.cend(); ++it)
            total += it.value();
        m_out << "demo platform written: " << total << " rows" << Qt::endl;
        m_out << "demo users (user id, password, company, kind, name):" << Qt::endl;
        for (const DemoUser &u : std::as_const(result.users))
            m_out << "  " << u.userId << "  " << u.password << "  " << u.company << "  " << u.kind << "  "
                  << u.name << Qt::endl;
        return 0;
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
            !intOption(QStringLiteral("inquiries"), 0, &options.inquiries))
            return 2;
        if (options.orders + options.returns + options.inquiries == 0)
            options.orders = 1;
        Db central;
        m_session.centralName = kCentral;
        if (!connect(QStringLiteral("central"), kCentral, false, &central))
            return 1;
        DbError error;
        Transaction tx(central);
        StoreSimResult result;
        if (!simulateStore(central, options, &result, &error))
            return fail(error);
        if (!tx.commit())
            return fail(QStringLiteral("commit failed on the central database"));
        for (const QString &slip : std::as_const(result.slipNumbers))
            m_out << slip << Qt::endl;
        return 0;
    }

    int addUser()
    {
        for (const char *o : {"central", "credentials", "user", "password", "company"})
            if (!need(QString::fromLatin1(o)))
                return 2;
        NewUser user;
        user.userId = m_parser.value(QStringLiteral("user"));
        user.password = m_parser.value(QStringLiteral("password"));
        user.company = m_parser.value(QStringLiteral("company"));
        user.name = m_parser.value(QStringLiteral("name"));
        user.level = m_parser.value(QStringLiteral("level"));
        user.operatorUser = m_parser.isSet(QStringLiteral("sa"));
        Db central, credentials;
        if (!connectBoth(false, &central, &credentials))
            return 1;
        DbError error;
        PairTransaction tx(central, credentials);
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
        m_session.credentialsName = kCredentials;
        if (!connect(QStringLiteral("credentials"), kCredentials, false, &credentials))
            return 1;
        DbError error;
        Transaction tx(credentials);
        if (!resetUserPassword(credentials, m_parser.value(QStringLiteral("user")), &error))
            return fail(error);
        if (!tx.commit())
            return fail(QStringLiteral("commit failed on the credential database"));
        m_out << "password of " << m_parser.value(QStringLiteral("user")) << " reset" << Qt::endl;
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
        const DbUrl credentials = central.isValid()
                                      ? DbUrl::parse(m_parser.value(QStringLiteral("credentials")), &problem)
                                      : DbUrl{};
        if (!central.isValid() || !credentials.isValid())
            return fail(problem, 2);
        auto write = [](const QString &name, const DbUrl &url) {
            return url.kind == DbUrl::Kind::SQLite
                       ? OdbcDataSources::writeSQLite(name, url.path)
                       : OdbcDataSources::writePostgreSQL(name, url.host, url.port, url.database);
        };
        const bool ok =
            write(QStringLiteral("posdata"), central) && write(QStringLiteral("gxpodb"), central) &&
            write(QStringLiteral("dbsysv"), credentials) && write(QStringLiteral("DBSYS"), credentials);
        if (!ok)
            return fail(QStringLiteral("cannot write the ODBC data sources (check ODBCINI / ~/.odbc.ini)"));
        m_out << "data sources posdata, gxpodb, dbsysv, DBSYS written" << Qt::endl;
        return 0;
    }

    QTextStream &m_out;
    QTextStream &m_err;
    QCommandLineParser m_parser;
    bool m_ok = false;
    QString m_command;
    Session m_session;
};

} // namespace

int runPlatformctl(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    Command command(arguments, out, err);
    return command.run();
}

} // namespace ravo::admin
