// Claim slips written by several processes: two suppliers' sessions claiming the same source slip at
// the same moment (exactly one gets it, the other is told which claim slip has it), and a session
// killed with SIGKILL in the middle of its save, after the lines and before the header, which leaves
// the claim tables and the source slips exactly as they were. The sessions are child processes of this
// executable ("--worker ...").

#include "tests/claims/ClaimsFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>

using namespace ravo;
using namespace ravo::claims;
using test::ClaimsFixture;

namespace {

void say(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

// --worker race|stall URL SOURCE GOFILE PC: one supplier session that types a claim slip over SOURCE,
// waits for GOFILE and then posts the line, which writes the slip. "race" prints "OK" or the messages it
// got; "stall" stops inside the save, after the lines are written, and waits to be killed.
int worker(const QStringList &args)
{
    const QString mode = args.value(0);
    const DbUrl url = DbUrl::parse(args.value(1));
    DbError e;
    for (const QString &name : {Connections::DBS0, Connections::DBS}) {
        if (!openDbUrl(url, name, false, &e)) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(name), qPrintable(e.text()));
            return 2;
        }
    }
    QTemporaryDir local;
    DbUrl localUrl;
    localUrl.kind = DbUrl::Kind::SQLite;
    localUrl.path = local.filePath(QStringLiteral("local.db"));
    if (!openDbUrl(localUrl, Connections::DBS2, true, &e)) {
        std::fprintf(stderr, "cannot open the local work database: %s\n", qPrintable(e.text()));
        return 2;
    }
    SessionContext &ctx = SessionContext::current();
    ctx.user_id = QStringLiteral("u0") + ClaimsFixture::Supplier;
    ctx.bran_comp = ClaimsFixture::Supplier;
    ctx.pc_name = args.value(4);
    ctx.log_db = Connections::DBS0;
    ScriptedPrompter prompter;
    ManualClock clock(QDateTime(QDate(2026, 12, 26), QTime(10, 0)));
    Prompter::setCurrent(&prompter);
    Clock::setCurrent(&clock);

    ClaimSlipRules rules(Db(Connections::DBS0), prompter, clock);
    if (!ClaimsFixture::newSlip(rules, ClaimsFixture::StoreA, ClaimsFixture::PasswordA)) {
        std::fprintf(stderr, "no slip: %s\n", qPrintable(prompter.texts.join(QLatin1Char('|'))));
        return 3;
    }
    const int row = rules.appendLine();
    if (row < 0 || !rules.leaveCode(row, QStringLiteral("1")) || !rules.leaveNumber(row, args.value(2))) {
        std::fprintf(stderr, "no line: %s\n", qPrintable(prompter.texts.join(QLatin1Char('|'))));
        return 3;
    }
    rules.setAmount(row, QStringLiteral("in_amt"), QStringLiteral("1000"));
    if (mode == QLatin1String("stall")) {
        rules.setBetweenWritesHook([] {
            say("paused\n");
            for (;;)
                QThread::sleep(1);
        });
    }
    prompter.texts.clear();
    say("ready\n");
    while (!QFile::exists(args.value(3)))
        QThread::usleep(200);
    const bool posted = rules.postLine(row);
    say(posted ? QByteArrayLiteral("OK") : prompter.texts.join(QLatin1Char('|')).toUtf8());
    return 0;
}

bool waitForLine(QProcess &p, const QByteArray &line, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (p.canReadLine() && p.readLine().trimmed() == line)
            return true;
        p.waitForReadyRead(100);
        if (p.state() == QProcess::NotRunning && !p.canReadLine())
            return false;
    }
    return false;
}

// Every row of the claim tables and of the source slips, as text.
QStringList snapshot(const Db &db)
{
    QStringList out;
    for (const QString &sql :
         {QStringLiteral(
              "select bran_comp, slip_code, slip_no, close_yn, modify_user, modify_pc from apsale order by"
              " bran_comp, slip_code, slip_no"),
          QStringLiteral(
              "select bran_comp, slip_id, yy, slip_no, cancel_yn from apmast_t order by bran_comp, slip_id"),
          QStringLiteral(
              "select bran_comp, slip_id, slip_seq, in_out_no, ctrl_num from apdet1_t order by bran_comp,"
              " slip_id, slip_seq")}) {
        for (const QSqlRecord &r : db.records(sql)) {
            QStringList v;
            for (int i = 0; i < r.count(); ++i)
                v << Db::text(r.value(i));
            out << v.join(QLatin1Char('|'));
        }
        out << QStringLiteral("--");
    }
    return out;
}

} // namespace

class TestClaimWrites : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void race_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void race();
    void killDuringSave_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void killDuringSave();
};

void TestClaimWrites::race()
{
    QFETCH(QString, engine);
    ClaimsFixture f(engine, QStringLiteral("claimrace"));
    QTemporaryDir dir;
    const QString self = QCoreApplication::applicationFilePath();
    for (int round = 1; round <= 4; ++round) {
        const QString source = QStringLiteral("11010100000%1").arg(round);
        const QString go = dir.filePath(QStringLiteral("go-%1").arg(round));
        QList<QProcess *> workers;
        for (int w = 0; w < 2; ++w) {
            auto *p = new QProcess(this);
            p->start(self, {QStringLiteral("--worker"), QStringLiteral("race"), test::urlText(f.userUrl),
                            source, go, QStringLiteral("pc-%1").arg(w)});
            QVERIFY(p->waitForStarted());
            QVERIFY2(
                waitForLine(*p, "ready", 60000),
                qPrintable(QString::number(p->exitCode()) + QString::fromUtf8(p->readAllStandardError())));
            workers << p;
        }
        QFile(go).open(QIODevice::WriteOnly);
        QStringList results;
        for (QProcess *p : workers) {
            QVERIFY(p->waitForFinished(60000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            results << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
            delete p;
        }
        QCOMPARE(results.count(QStringLiteral("OK")), 1);
        const QString winner =
            Db::text(f.value(QStringLiteral("select slip_no from apdet1_t where in_out_no = :n"),
                             {{QStringLiteral("n"), source}}));
        QVERIFY(!winner.isEmpty());
        const QString loser = results.at(results.indexOf(QStringLiteral("OK")) == 0 ? 1 : 0);
        QCOMPARE(loser, QStringLiteral("您所輸入的 進退貨單號 (") + source +
                            QStringLiteral(") 已重複!! \n已經存在請款單(") + winner +
                            QStringLiteral(")之中"));
        // One claim line for the source, one header with it, and the source marked once.
        QCOMPARE(f.value(QStringLiteral("select count(*) from apdet1_t where in_out_no = :n"),
                         {{QStringLiteral("n"), source}})
                     .toInt(),
                 1);
        QCOMPARE(f.value(QStringLiteral("select count(*) from apmast_t where slip_no = :n"),
                         {{QStringLiteral("n"), winner}})
                     .toInt(),
                 1);
        QCOMPARE(f.sourceState(source), QStringLiteral("K"));
    }
    // The losers wrote nothing at all.
    QCOMPARE(f.value(QStringLiteral("select count(*) from apmast_t")).toInt(), 4);
    QCOMPARE(f.value(QStringLiteral("select count(*) from apdet1_t")).toInt(), 4);
}

void TestClaimWrites::killDuringSave()
{
    QFETCH(QString, engine);
    ClaimsFixture f(engine, QStringLiteral("claimkill"));
    // An earlier claim slip, so that "as before" is more than empty tables.
    {
        ClaimSlipRules rules(f.central(), f.prompter, f.clock);
        QVERIFY(ClaimsFixture::newSlip(rules, ClaimsFixture::StoreA, ClaimsFixture::PasswordA));
        QVERIFY(ClaimsFixture::line(rules, QStringLiteral("1"), QStringLiteral("110101000001"), 1000));
    }
    QTemporaryDir dir;
    const QString go = dir.filePath(QStringLiteral("go"));
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--worker"), QStringLiteral("stall"), test::urlText(f.userUrl),
             QStringLiteral("110101000002"), go, QStringLiteral("pc-killed")});
    QVERIFY(p.waitForStarted());
    QVERIFY2(waitForLine(p, "ready", 60000), p.readAllStandardError().constData());
    const QStringList before = snapshot(f.owner());
    QFile(go).open(QIODevice::WriteOnly);
    QVERIFY2(waitForLine(p, "paused", 60000), p.readAllStandardError().constData());
    ::kill(pid_t(p.processId()), SIGKILL);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);

    if (f.central().dialect().isPostgreSQL()) {
        // The server ends the killed session's backend and with it its transaction.
        QElapsedTimer t;
        t.start();
        while (f.value(QStringLiteral(
                           "select count(*) from pg_stat_activity where datname = current_database() and"
                           " state like 'idle in transaction%'"))
                       .toInt() > 0 &&
               t.elapsed() < 30000)
            QThread::msleep(100);
    }
    QCOMPARE(snapshot(f.owner()), before);
    QCOMPARE(f.sourceState(QStringLiteral("110101000002")), QStringLiteral("P"));
    // Nothing is left locked: the source can be claimed at once.
    ClaimSlipRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(ClaimsFixture::newSlip(rules, ClaimsFixture::StoreA, ClaimsFixture::PasswordA));
    QVERIFY(ClaimsFixture::line(rules, QStringLiteral("1"), QStringLiteral("110101000002"), 2000));
    QCOMPARE(f.sourceState(QStringLiteral("110101000002")), QStringLiteral("K"));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--worker"))
        return worker(args.mid(2));
    TestClaimWrites test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_claimwrites.moc"
