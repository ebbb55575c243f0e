// Many supplier sessions on one central database, each driven through the programs' own rules:
//
//   bench_loadsim --central URL --credentials URL --sessions-at HOST:PORT [--sessions N] [--minutes M]
//                 [--speed K] [--threads T] [--label TEXT] [--setup-only]
//
// --central and --credentials are the owner's URLs (they create the simulated users once and look
// the run over afterwards); the sessions themselves log in at --sessions-at (the server, or a pooler
// in front of it) as the users they are, each with its own login role as a supplier's PC does.
//
// Each session: the credential look-up and the composed login, its central connections (DBS0 and
// DBS, as sordeskx holds them) and the session-log row; then, on a clock running K times faster than
// the wall clock, the 60-s liveness stamp, the portal's message and mail polls at the intervals the
// pollers themselves ask for, order queries with the header re-read, pick-ups under the record lock,
// slip numbers and record locks of their own; at the end the session-log row is checked out. The
// logins are spread over the first fifth of the run and the ends over the last tenth.
//
// Afterwards it prints p50/p95/p99 per operation, the errors, how busy the client was and how many
// connections the server held, and checks: no number handed out twice, no record lock held by two
// sessions at once (nor a slip picked up twice), every session checked out and no lock left behind.
// The last line is machine-readable for loadsim.sh:
//   RESULT sessions=N worst_p99_ms=X errors=E duplicates=D double_locks=L open_sessions=O ...

#include "admin/UserAdmin.h"
#include "bench/loadsim/LoadChecks.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/DbUrl.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/LoginComposition.h"
#include "foundation/credentials/PasswordCodec.h"
#include "foundation/library/ImLib.h"
#include "foundation/sessionlog/SessionLog.h"
#include "lobby/notices/MailPoller.h"
#include "lobby/notices/MessagePoller.h"
#include "orders/OrderPickupRules.h"
#include "orders/OrderQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

using namespace ravo;
using namespace ravo::loadsim;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QString s(const char *text)
{
    return QString::fromLatin1(text);
}

enum Op { Login, Liveness, MessagePoll, MailPoll, OrderQuery, PickUp, Numbering, Lock, Logout, OpCount };
const std::array<const char *, OpCount> kOpNames{"login",     "liveness stamp", "message poll",
                                                 "mail poll", "order query",    "pick-up",
                                                 "numbering", "record lock",    "log-out"};

// How often a user does each thing, in the programs' own seconds; the pollers and the liveness stamp
// keep the intervals the programs run at. The user's own actions are a busy supplier's.
constexpr qint64 kLivenessMs = 60000;
constexpr qint64 kOrderQueryMs = 300000;
constexpr qint64 kPickUpMs = 600000;
constexpr qint64 kNumberingMs = 300000;
constexpr qint64 kLockMs = 300000;
// Record-lock keys all sessions compete for: few enough that they collide all the time.
constexpr int kLockKeys = 20;
const QString kLockTable = QStringLiteral("loadsim");
const QString kProgram = QStringLiteral("sordesk");

// The user id and password of simulated user `i`: a lower-case letter and digits; the password
// never has a character three times in a row.
QString userId(int i)
{
    return QStringLiteral("ls%1").arg(i, 4, 10, QLatin1Char('0'));
}
QString userPassword(int i)
{
    return QStringLiteral("p%1q%2")
        .arg(i / 100 % 100, 2, 10, QLatin1Char('0'))
        .arg(i % 100, 2, 10, QLatin1Char('0'));
}

// The PC's clock runs `speed` times faster from the start of the run, so that what the pollers time
// by it (the mail check after 600 s) comes as often as the scaled timers do. The server's clock is
// the server's.
class ScaledClock : public Clock
{
public:
    explicit ScaledClock(double speed) : m_speed(speed), m_start(QDateTime::currentDateTime())
    {
        m_wall.start();
    }
    QDateTime serverNow() override { return Connections::instance().db(Connections::DBS0).serverNow(); }
    QDateTime pcNow() override { return m_start.addMSecs(qint64(double(m_wall.elapsed()) * m_speed)); }
    void sleepMs(int ms) override { QThread::msleep(ulong(ms)); }

private:
    double m_speed;
    QDateTime m_start;
    QElapsedTimer m_wall;
};

// Answers every question with yes and keeps what the operation was told, so that the operation can
// tell an expected refusal (a slip another session took first) from a failure. Every statement the
// data layer saw fail is counted against the operation too: the pollers keep quiet about theirs.
thread_local QStringList *t_told = nullptr;
thread_local int t_sqlFailures = 0;
class RecordingPrompter : public Prompter
{
public:
    Answer show(const QString &text, int, Kind kind, const QString &) override
    {
        if (kind == Question)
            return Yes;
        if (t_told)
            *t_told << text;
        return Ok;
    }
};

QtMessageHandler g_previousHandler = nullptr;
void countSqlFailures(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type >= QtWarningMsg && context.category && qstrcmp(context.category, "ravo.sql") == 0) {
        ++t_sqlFailures;
        if (t_told)
            *t_told << text.left(300);
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

struct Sample
{
    float ms;
};

struct Session
{
    int index = 0;
    QString user;
    QString password;
    QString company;
    SessionContext context;
    QHash<QString, QString> names;
    std::unique_ptr<lobby::MessagePoller> messages;
    std::unique_ptr<lobby::MailPoller> mail;
    std::unique_ptr<orders::OrderPickupRules> rules;
    std::array<qint64, OpCount> due{};
    bool loggedIn = false;
    bool queried = false;
};

struct Shared
{
    DbUrl sessionsAt;
    DbUrl credentials;
    QString localDir;
    double speed = 10;
    qint64 runMs = 0;
    LockLedger ledger;
    QMutex mutex;
    QStringList slipNumbers;
    QList<int> logIds;
    QStringList pickedSlips;
    QStringList errorTexts;
    std::atomic<int> errors[OpCount] = {};
    std::atomic<int> refusals[OpCount] = {};
    std::atomic<int> checkedOut{0};
    std::atomic<int> skipped{0};
    std::atomic<int> loginsDone{0};
};

class Worker : public QThread
{
public:
    Worker(int id, Shared &shared, std::vector<Session> sessions)
        : m_id(id), m_shared(shared), m_sessions(std::move(sessions))
    {}

    std::array<std::vector<double>, OpCount> latencies;
    // Where a login's time goes: the credential row, the two connections, the session-log row.
    std::array<std::vector<double>, 3> loginParts;
    std::vector<double> lag;
    qint64 busyNs = 0;

protected:
    void run() override
    {
        if (m_sessions.empty())
            return;
        ImLib::ThreadInstance library;
        const QString credentialConnection = QStringLiteral("t%1.DBSSWD").arg(m_id);
        const QString localConnection = QStringLiteral("t%1.DBS2").arg(m_id);
        DbError e;
        if (!openDbUrl(m_shared.credentials, credentialConnection, false, &e)) {
            fail(Login, QStringLiteral("credential database: ") + e.text());
            return;
        }
        // The local work database of a PC; one per thread stands in for the sessions' own.
        DbUrl local;
        local.kind = DbUrl::Kind::SQLite;
        local.path = QStringLiteral("%1/pc%2.db").arg(m_shared.localDir).arg(m_id);
        openDbUrl(local, localConnection, true, &e);
        for (Session &session : m_sessions) {
            session.names.insert(Connections::DBSSWD, credentialConnection);
            session.names.insert(Connections::DBS2, localConnection);
        }
        {
            SessionContext::ThreadOverride context(m_sessions.front().context);
            Connections::ThreadNames names(m_sessions.front().names);
            SessionLog::ensureLocalTable();
        }

        QStringList told;
        t_told = &told;
        for (;;) {
            Session *next = nullptr;
            int nextOp = -1;
            qint64 nextDue = std::numeric_limits<qint64>::max();
            for (Session &session : m_sessions) {
                for (int op = 0; op < OpCount; ++op) {
                    if (session.due[op] >= 0 && session.due[op] < nextDue) {
                        nextDue = session.due[op];
                        next = &session;
                        nextOp = op;
                    }
                }
            }
            if (!next)
                break;
            const qint64 now = m_clock->elapsed();
            if (nextDue > now)
                QThread::msleep(ulong(nextDue - now));
            // A client that fell so far behind that the session should have ended already drops the
            // operation rather than stretch the run: the count says the load was not delivered.
            if (nextOp != Logout && next->due[Logout] >= 0 && now > next->due[Logout]) {
                next->due[nextOp] = -1;
                ++m_shared.skipped;
                continue;
            }
            const qint64 started = m_clock->elapsed();
            lag.push_back(double(started - nextDue));
            told.clear();
            const int failuresBefore = t_sqlFailures;
            QElapsedTimer timer;
            timer.start();
            const bool ok = perform(*next, Op(nextOp), told) && t_sqlFailures == failuresBefore;
            const qint64 ns = timer.nsecsElapsed();
            busyNs += ns;
            latencies[nextOp].push_back(double(ns) / 1e6);
            if (!ok)
                fail(Op(nextOp),
                     told.isEmpty() ? QStringLiteral("(no message)") : told.join(QLatin1Char('|')));
        }
        t_told = nullptr;
        for (Session &session : m_sessions) {
            session.messages.reset();
            session.mail.reset();
            session.rules.reset();
            for (const QString &name : {Connections::DBS0, Connections::DBS}) {
                const QString physical = session.names.value(name);
                if (QSqlDatabase::contains(physical)) {
                    QSqlDatabase::database(physical, false).close();
                    QSqlDatabase::removeDatabase(physical);
                }
            }
        }
        for (const QString &name : {credentialConnection, localConnection}) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

public:
    const QElapsedTimer *m_clock = nullptr;

private:
    void fail(Op op, const QString &text)
    {
        ++m_shared.errors[op];
        QMutexLocker lock(&m_shared.mutex);
        if (m_shared.errorTexts.size() < 20)
            m_shared.errorTexts << QStringLiteral("%1: %2").arg(s(kOpNames[op]), text);
    }

    qint64 scaled(qint64 programMs) const
    {
        return qMax<qint64>(1, qint64(double(programMs) / m_shared.speed));
    }
    qint64 jitter(qint64 ms) { return qint64(QRandomGenerator::global()->bounded(double(ms))); }

    // Schedules the next occurrence of `op`, or none when it would fall after the session's end.
    void again(Session &session, Op op, qint64 afterMs)
    {
        const qint64 at = m_clock->elapsed() + afterMs;
        session.due[op] = at < session.due[Logout] ? at : -1;
    }

    bool perform(Session &session, Op op, const QStringList &told)
    {
        SessionContext::ThreadOverride context(session.context);
        Connections::ThreadNames names(session.names);
        session.due[op] = -1;
        switch (op) {
        case Login:
            return login(session);
        case Liveness: {
            DbError e;
            const bool ok = SessionLog::stampActive(session.context.log_id, &e);
            again(session, Liveness, scaled(kLivenessMs));
            return ok;
        }
        case MessagePoll: {
            const lobby::MessagePoller::Pass pass = session.messages->searchMsg();
            again(session, MessagePoll, scaled(pass.nextIntervalMs));
            return true;
        }
        case MailPoll: {
            const lobby::MailPoller::Tick tick = session.mail->tick();
            again(session, MailPoll, scaled(tick.nextIntervalMs));
            // The first check failing keeps it pending: that is a failed poll.
            return !session.mail->firstCheckPending();
        }
        case OrderQuery: {
            const bool ok = orderQuery(session);
            again(session, OrderQuery, scaled(kOrderQueryMs / 2 + jitter(kOrderQueryMs)));
            return ok;
        }
        case PickUp: {
            const bool ok = pickUp(session, told);
            again(session, PickUp, scaled(kPickUpMs / 2 + jitter(kPickUpMs)));
            return ok;
        }
        case Numbering: {
            const QString no = ImLib::instance().nextSlipNo(QStringLiteral("P"), QStringLiteral("LS"));
            again(session, Numbering, scaled(kNumberingMs / 2 + jitter(kNumberingMs)));
            if (no == QLatin1String("000000"))
                return false;
            QMutexLocker lock(&m_shared.mutex);
            m_shared.slipNumbers << no;
            return true;
        }
        case Lock: {
            const bool ok = lockOnce(session, told);
            again(session, Lock, scaled(kLockMs / 2 + jitter(kLockMs)));
            return ok;
        }
        case Logout:
            return logout(session);
        case OpCount:
            break;
        }
        return false;
    }

    bool login(Session &session)
    {
        DbError e;
        QElapsedTimer part;
        part.start();
        // The portal's login: the user's credential row, the composed password and login name.
        const Db credentials(session.names.value(Connections::DBSSWD));
        const auto found =
            CredentialService(credentials).fetchUserCredentials(session.user, session.password, &e);
        if (!found) {
            dropSession(session);
            return false;
        }
        DbUrl url = m_shared.sessionsAt;
        url.user = LoginComposition::loginName(session.user, found->dbUser);
        url.password =
            LoginComposition::compose(found->controlRecord, found->dbsPassword, session.user, found->dbUser);
        loginParts[0].push_back(double(part.nsecsElapsed()) / 1e6);
        part.restart();
        for (const QString &name : {Connections::DBS0, Connections::DBS}) {
            if (!openDbUrl(url, session.names.value(name), false, &e)) {
                if (t_told)
                    *t_told << e.text();
                dropSession(session);
                return false;
            }
        }
        loginParts[1].push_back(double(part.nsecsElapsed()) / 1e6);
        part.restart();
        session.context.user_id = session.user;
        session.context.bran_comp = session.company;
        session.context.log_db = Connections::DBS0;
        const int id = SessionLog::openSessionLog(kProgram, QStringLiteral("load simulator"), &e);
        if (id <= 0) {
            if (t_told)
                *t_told << e.text();
            dropSession(session);
            return false;
        }
        loginParts[2].push_back(double(part.nsecsElapsed()) / 1e6);
        session.context.log_id = id;
        session.loggedIn = true;
        ++m_shared.loginsDone;
        {
            QMutexLocker lock(&m_shared.mutex);
            m_shared.logIds << id;
        }
        const Db central(session.names.value(Connections::DBS0));
        session.messages = std::make_unique<lobby::MessagePoller>(central);
        session.mail = std::make_unique<lobby::MailPoller>(central);
        session.mail->start();
        session.rules =
            std::make_unique<orders::OrderPickupRules>(central, Prompter::current(), Clock::current());
        // The timers start where the programs start them; the user's own actions come at random.
        again(session, Liveness, scaled(kLivenessMs));
        again(session, MessagePoll, scaled(session.messages->intervalMs()));
        again(session, MailPoll, scaled(session.mail->intervalMs()));
        again(session, OrderQuery, scaled(jitter(kOrderQueryMs)));
        again(session, PickUp, scaled(kPickUpMs / 4 + jitter(kPickUpMs)));
        again(session, Numbering, scaled(jitter(kNumberingMs)));
        again(session, Lock, scaled(jitter(kLockMs)));
        return true;
    }

    // A session that could not log in does nothing more (and has nothing to check out).
    void dropSession(Session &session) { session.due.fill(-1); }

    bool orderQuery(Session &session)
    {
        orders::OrderPickupRules &rules = *session.rules;
        if (!rules.loadPendingStores())
            return false;
        const auto pending = rules.pendingStores();
        orders::OrderConditions conditions;
        if (pending.isEmpty()) {
            // Nothing waiting: the user looks at the slips already picked up.
            conditions.pickedUp = true;
            conditions.slipDate = ImLib::toRocDate(QDate::currentDate());
        } else {
            conditions.store = pending.at(int(QRandomGenerator::global()->bounded(pending.size()))).store;
        }
        if (!rules.query(conditions)) {
            // Nothing found is an answer, not a failure.
            QStringList *told = t_told;
            return told && told->size() == 1 && told->front() == orders::OrderPickupRules::NotFoundText;
        }
        rules.result()->data(rules.result()->index(0, 0));
        rules.setCurrentRow(rules.resultCount() > 0 ? 0 : -1);
        session.queried = rules.resultCount() > 0 && !conditions.pickedUp;
        return true;
    }

    // The pick-up confirmation of the slip the last query showed first; another session of the same
    // company often went for the same slip, and one of them is refused.
    bool pickUp(Session &session, const QStringList &told)
    {
        orders::OrderPickupRules &rules = *session.rules;
        if (!session.queried || !rules.hasCurrent())
            return true;
        session.queried = false;
        const QString key = rules.lockKey();
        const bool picked = rules.confirmPickUp(ImLib::instance().todayRoc());
        if (picked) {
            QMutexLocker lock(&m_shared.mutex);
            m_shared.pickedSlips << key;
            return true;
        }
        const bool refused = told.size() == 1 && told.front() == orders::OrderPickupRules::LockedText;
        if (refused)
            ++m_shared.refusals[PickUp];
        return refused;
    }

    bool lockOnce(Session &session, const QStringList &told)
    {
        ImLib &lib = ImLib::instance();
        const QString key = QStringLiteral("K%1").arg(QRandomGenerator::global()->bounded(kLockKeys));
        if (!lib.lockRecordCentral(kLockTable, key, QStringLiteral("load simulator"), kProgram,
                                   session.user)) {
            // Another session holds it: the programs show the lock notice (the timed box), which is
            // no failure; a database error comes through the prompter.
            if (!told.isEmpty())
                return false;
            ++m_shared.refusals[Lock];
            return true;
        }
        const QString ledgerKey = kLockTable + QLatin1Char(';') + key;
        const bool alone = m_shared.ledger.taken(ledgerKey, session.index);
        if (alone)
            m_shared.ledger.released(ledgerKey, session.index);
        return lib.unlockRecordCentral(kLockTable, key);
    }

    bool logout(Session &session)
    {
        session.due.fill(-1);
        if (!session.loggedIn)
            return true;
        const bool ok = SessionLog::closeSessionLog(session.context.log_id);
        if (ok)
            ++m_shared.checkedOut;
        return ok;
    }

    int m_id;
    Shared &m_shared;
    std::vector<Session> m_sessions;
};

struct Options
{
    DbUrl central;
    DbUrl credentials;
    DbUrl sessionsAt;
    int sessions = 1000;
    double minutes = 3;
    double speed = 10;
    int threads = 16;
    QString label = QStringLiteral("direct");
    bool setupOnly = false;
};

std::optional<Options> parse(const QStringList &args)
{
    Options o;
    for (int i = 1; i < args.size(); i += 2) {
        const QString &k = args[i];
        if (k == QLatin1String("--setup-only")) {
            o.setupOnly = true;
            --i;
            continue;
        }
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString &v = args[i + 1];
        if (k == QLatin1String("--central"))
            o.central = DbUrl::parse(v);
        else if (k == QLatin1String("--credentials"))
            o.credentials = DbUrl::parse(v);
        else if (k == QLatin1String("--sessions-at")) {
            o.sessionsAt = o.central;
            o.sessionsAt.host = v.section(QLatin1Char(':'), 0, 0);
            o.sessionsAt.port = v.section(QLatin1Char(':'), 1, 1).toInt();
        } else if (k == QLatin1String("--sessions"))
            o.sessions = v.toInt();
        else if (k == QLatin1String("--minutes"))
            o.minutes = v.toDouble();
        else if (k == QLatin1String("--speed"))
            o.speed = v.toDouble();
        else if (k == QLatin1String("--threads"))
            o.threads = v.toInt();
        else if (k == QLatin1String("--label"))
            o.label = v;
        else
            return std::nullopt;
    }
    if (!o.central.isValid() || !o.credentials.isValid() || o.sessionsAt.host.isEmpty() || o.sessions < 1 ||
        o.threads < 1 || o.speed <= 0 || o.minutes <= 0)
        return std::nullopt;
    return o;
}

// The simulated users, made once through the platform's own user registration and spread over the
// suppliers with the most store links, several users to a company as at a real supplier.
bool ensureUsers(const Db &central, const Db &credentials, int count, QStringList *companies, DbError *e)
{
    const auto rows = central.records(QStringLiteral("select comp_no from fctycomp group by comp_no"
                                                     " order by count(*) desc, comp_no limit :n"),
                                      {{s("n"), std::max(1, count / 5)}}, e);
    if (*e || rows.empty())
        return false;
    for (const QSqlRecord &r : rows)
        *companies << Db::text(r.value(0));
    const int have =
        central.scalar(QStringLiteral("select count(*) from ssuser where user_id like 'ls____'")).toInt();
    QElapsedTimer timer;
    timer.start();
    // The first through the platform's own registration, which also sets up the roles and rights;
    // the rest written as the demo writes its users, with their logins set up once at the end (the
    // registration repeats the platform's set-up for every user, a third of a second each).
    {
        Transaction a(central), b(credentials);
        for (int i = have; i < count; ++i) {
            admin::NewUser user;
            user.userId = userId(i);
            user.password = userPassword(i);
            user.company = companies->at(i % companies->size());
            if (i == have) {
                if (!admin::addPlatformUser(central, credentials, user, e))
                    return false;
                continue;
            }
            const QDateTime now = QDateTime::currentDateTime();
            if (!central.run(
                    QStringLiteral("insert into ssuser (user_id, user_name, user_level, sa_yn, bran_comp,"
                                   " mail_box_yn, max_login_cnt) values (:u, :u, '1', 'N', :c, 'Y', 1)"),
                    {{s("u"), user.userId}, {s("c"), user.company}}, e, "simulated user") ||
                !credentials.run(
                    QStringLiteral("insert into twd (user_id, user_pwd, encode_yn, use_temp_yn, dbs_pwd,"
                                   " dbs_user, start_yn, create_time, modify_time)"
                                   " values (:u, :p, 'Y', 'N', :d, :u, 'Y', :t, :t)"),
                    {{s("u"), user.userId},
                     {s("p"), Db::secret(PasswordCodec::enCode(user.password))},
                     {s("d"),
                      Db::secret(
                          QStringLiteral("ls%1db%2").arg(i).arg(QRandomGenerator::global()->generate()))},
                     {s("t"), now}},
                    e, "simulated user"))
                return false;
        }
        if (have + 1 < count && !admin::setUpLogins(central, credentials, e))
            return false;
        if (!a.commit() || !b.commit())
            return false;
    }
    if (have < count)
        out() << "made " << count - have << " users in " << timer.elapsed() / 1000.0 << " s\n";
    // The registration order gives each user's company back.
    companies->clear();
    const auto users =
        central.records(QStringLiteral("select user_id, bran_comp from ssuser where user_id like 'ls____'"
                                       " order by user_id"),
                        {}, e);
    for (const QSqlRecord &r : users)
        *companies << Db::text(r.value(1));
    return !*e;
}

qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto options = parse(app.arguments());
    if (!options) {
        out() << "usage: bench_loadsim --central URL --credentials URL --sessions-at HOST:PORT [--sessions N]"
                 " [--minutes M] [--speed K] [--threads T] [--label TEXT] [--setup-only]\n";
        return 2;
    }
    const Options &o = *options;
    DbError e;
    if (!openDbUrl(o.central, QStringLiteral("owner"), false, &e) ||
        !openDbUrl(o.credentials, QStringLiteral("owner_credentials"), false, &e)) {
        out() << "cannot open the owner's connections: " << e.text() << "\n";
        return 2;
    }
    const Db owner(QStringLiteral("owner"));
    const Db ownerCredentials(QStringLiteral("owner_credentials"));
    QStringList companies;
    if (!ensureUsers(owner, ownerCredentials, o.sessions, &companies, &e) || companies.size() < o.sessions) {
        out() << "cannot make the simulated users: " << e.detail() << "\n";
        return 2;
    }
    if (o.setupOnly)
        return 0;
    // Earlier runs' numbers and locks must not count against this one.
    owner.run(QStringLiteral("delete from sslock where table_id = :t"), {{s("t"), kLockTable}});
    const QDateTime runStart = owner.serverNow();

    RecordingPrompter prompter;
    Prompter::setCurrent(&prompter);
    setTimedNoticeHandler([](const QString &) { return 1; });
    g_previousHandler = qInstallMessageHandler(countSqlFailures);
    ScaledClock clock(o.speed);
    Clock::setCurrent(&clock);

    Shared shared;
    shared.sessionsAt = o.sessionsAt;
    shared.sessionsAt.sslMode = QStringLiteral("disable");
    shared.credentials = o.credentials;
    QTemporaryDir localDir;
    shared.localDir = localDir.path();
    shared.speed = o.speed;
    shared.runMs = qint64(o.minutes * 60000);
    const qint64 rampMs = shared.runMs / 5;
    const qint64 endFrom = shared.runMs - shared.runMs / 10;

    QElapsedTimer wall;
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::vector<Session>> groups(std::size_t(o.threads));
    for (int i = 0; i < o.sessions; ++i) {
        Session session;
        session.index = i;
        session.user = userId(i);
        session.password = userPassword(i);
        session.company = companies.at(i);
        session.context.pc_name = QStringLiteral("LOADSIM%1").arg(i);
        session.context.user_name = session.user;
        session.names.insert(Connections::DBS0, QStringLiteral("s%1.DBS0").arg(i));
        session.names.insert(Connections::DBS, QStringLiteral("s%1.DBS").arg(i));
        session.due.fill(-1);
        session.due[Login] = rampMs * i / o.sessions;
        session.due[Logout] = endFrom + (shared.runMs - endFrom) * i / o.sessions;
        groups[std::size_t(i % o.threads)].push_back(std::move(session));
    }
    out() << o.label << ": " << o.sessions << " sessions on " << o.threads << " threads, " << o.minutes
          << " min at speed " << o.speed << " (each session lives through " << o.minutes * o.speed
          << " program minutes)\n";
    out().flush();
    const qint64 cpuBefore = cpuMs();
    wall.start();
    for (int t = 0; t < o.threads; ++t) {
        workers.push_back(std::make_unique<Worker>(t, shared, std::move(groups[std::size_t(t)])));
        workers.back()->m_clock = &wall;
        workers.back()->start();
    }
    // What the server holds, sampled once a second while the run lasts.
    int peakServer = 0;
    const QString serverConnections = QStringLiteral(
        "select count(*) from pg_stat_activity where backend_type = 'client backend' and datname = :db");
    for (;;) {
        bool running = false;
        for (const auto &w : workers)
            running = running || w->isRunning();
        if (!running)
            break;
        peakServer =
            std::max(peakServer, owner.scalar(serverConnections, {{s("db"), o.central.database}}).toInt());
        QThread::msleep(1000);
    }
    for (const auto &w : workers)
        w->wait();
    const qint64 elapsed = wall.elapsed();
    const qint64 cpu = cpuMs() - cpuBefore;

    std::array<std::vector<double>, OpCount> all;
    std::array<std::vector<double>, 3> loginParts;
    std::vector<double> lag;
    qint64 busyNs = 0;
    for (const auto &w : workers) {
        for (int op = 0; op < OpCount; ++op)
            all[op].insert(all[op].end(), w->latencies[op].begin(), w->latencies[op].end());
        lag.insert(lag.end(), w->lag.begin(), w->lag.end());
        for (std::size_t k = 0; k < loginParts.size(); ++k)
            loginParts[k].insert(loginParts[k].end(), w->loginParts[k].begin(), w->loginParts[k].end());
        busyNs += w->busyNs;
    }

    out() << QStringLiteral("\n%1 %2 %3 %4 %5 %6 %7 %8\n")
                 .arg(s("operation"), -16)
                 .arg(s("count"), 8)
                 .arg(s("errors"), 7)
                 .arg(s("refused"), 8)
                 .arg(s("p50 ms"), 8)
                 .arg(s("p95 ms"), 8)
                 .arg(s("p99 ms"), 8)
                 .arg(s("max ms"), 8);
    double worst = 0;
    QString worstOp;
    // What a working PC repeats all day, apart from the login that opens its day: the figure that
    // says how many PCs one server carries once they are in.
    double worstRunning = 0;
    QString worstRunningOp;
    int errors = 0;
    qint64 operations = 0;
    for (int op = 0; op < OpCount; ++op) {
        const double p99 = percentile(all[op], 99);
        if (p99 > worst) {
            worst = p99;
            worstOp = s(kOpNames[op]);
        }
        if (op != Login && p99 > worstRunning) {
            worstRunning = p99;
            worstRunningOp = s(kOpNames[op]);
        }
        errors += shared.errors[op];
        operations += qint64(all[op].size());
        out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                     .arg(s(kOpNames[op]), -16)
                     .arg(all[op].size(), 8)
                     .arg(shared.errors[op].load(), 7)
                     .arg(shared.refusals[op].load(), 8)
                     .arg(percentile(all[op], 50), 8, 'f', 1)
                     .arg(percentile(all[op], 95), 8, 'f', 1)
                     .arg(p99, 8, 'f', 1)
                     .arg(all[op].empty() ? 0.0 : *std::max_element(all[op].begin(), all[op].end()), 8, 'f',
                          1);
    }
    const std::array<const char *, 3> partNames{"  credentials", "  2 connects", "  session log"};
    for (std::size_t k = 0; k < loginParts.size(); ++k)
        out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                     .arg(s(partNames[k]), -16)
                     .arg(loginParts[k].size(), 8)
                     .arg(QString(), 16)
                     .arg(percentile(loginParts[k], 50), 8, 'f', 1)
                     .arg(percentile(loginParts[k], 95), 8, 'f', 1)
                     .arg(percentile(loginParts[k], 99), 8, 'f', 1)
                     .arg(loginParts[k].empty()
                              ? 0.0
                              : *std::max_element(loginParts[k].begin(), loginParts[k].end()),
                          8, 'f', 1);
    for (const QString &text : shared.errorTexts)
        out() << "  error " << text << "\n";

    // The checks, on the owner's connection after every session has gone.
    const QStringList numberDuplicates = duplicates(shared.slipNumbers);
    QStringList ids;
    for (int id : shared.logIds)
        ids << QString::number(id);
    const QStringList idDuplicates = duplicates(ids);
    const QStringList doublePickUps = duplicates(shared.pickedSlips);
    const int open =
        owner
            .scalar(QStringLiteral("select count(*) from ssulog where user_id like 'ls____'"
                                   " and start_time >= :since and (check_out is null or check_out <> 'Y')"),
                    {{s("since"), runStart}})
            .toInt();
    const int leftLocks =
        owner
            .scalar(QStringLiteral("select count(*) from sslock where table_id = :t"), {{s("t"), kLockTable}})
            .toInt();
    const int doubleLocks = shared.ledger.doubleLocks() + int(doublePickUps.size());
    const int sessionsOk = shared.loginsDone.load();

    const double seconds = double(elapsed) / 1000.0;
    out() << "\n"
          << operations << " operations in " << seconds << " s: " << double(operations) / seconds
          << " per second (" << double(operations) / seconds / o.speed
          << " per second at the programs' own pace, i.e. this load is that of "
          << qint64(o.sessions * o.speed) << " sessions)\n";
    out() << "client: " << QString::number(100.0 * double(cpu) / double(elapsed), 'f', 1)
          << " % of one core ("
          << QString::number(100.0 * double(cpu) / double(elapsed) / QThread::idealThreadCount(), 'f', 1)
          << " % of the machine); threads waiting on the database "
          << QString::number(100.0 * double(busyNs) / 1e6 / double(elapsed) / o.threads, 'f', 1)
          << " % of the time; start lag p50 " << percentile(lag, 50) << " ms, p99 " << percentile(lag, 99)
          << " ms; " << shared.skipped.load()
          << " operations dropped for being due after their session's end\n";
    out() << "server: at most " << peakServer << " client connections on " << o.central.database << "\n";
    out() << "checks: " << sessionsOk << " of " << o.sessions << " sessions logged in, "
          << shared.checkedOut.load() << " checked out, " << open << " left open; "
          << shared.slipNumbers.size() << " slip numbers, " << numberDuplicates.size()
          << " handed out twice; " << ids.size() << " session ids, " << idDuplicates.size() << " twice; "
          << shared.pickedSlips.size() << " slips picked up, " << doublePickUps.size()
          << " twice; locks held twice " << shared.ledger.doubleLocks() << ", left behind " << leftLocks
          << "\n";
    out() << "RESULT sessions=" << o.sessions << " worst_p99_ms=" << QString::number(worst, 'f', 1)
          << " worst_op=" << QString(worstOp).replace(QLatin1Char(' '), QLatin1Char('_'))
          << " worst_running_p99_ms=" << QString::number(worstRunning, 'f', 1)
          << " worst_running_op=" << QString(worstRunningOp).replace(QLatin1Char(' '), QLatin1Char('_'))
          << " errors=" << errors << " duplicates=" << numberDuplicates.size() + idDuplicates.size()
          << " double_locks=" << doubleLocks << " logged_in=" << sessionsOk
          << " open_sessions=" << open + (o.sessions - sessionsOk) << " left_locks=" << leftLocks
          << " skipped=" << shared.skipped.load()
          << " ops_per_s=" << QString::number(double(operations) / seconds, 'f', 0)
          << " peak_server_connections=" << peakServer << "\n";
    out().flush();
    Prompter::setCurrent(nullptr);
    Clock::setCurrent(nullptr);
    return 0;
}
