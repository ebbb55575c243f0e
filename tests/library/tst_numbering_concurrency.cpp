// Numbering and record locks shared by several processes. The test runs child processes of this
// same executable ("--worker ..."), each with its own connections, as separate PCs would; the
// benchmark in bench/numbering drives the same workers with larger counts.

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/schema/SchemaBuilder.h"
#include "tests/common/TestDatabases.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace ravo;

namespace {

const QString kCtrl = QStringLiteral("9");
const QString kLead = QStringLiteral("100001");

// Waits for the parent's start signal, so the workers really run at the same time.
void waitForStart(const QString &goFile)
{
    while (!QFile::exists(goFile))
        QThread::msleep(1);
}

bool openWorkerConnections(const QString &urlText)
{
    const DbUrl url = DbUrl::parse(urlText);
    DbError e;
    for (const QString &name : {Connections::DBS0, Connections::DBS}) {
        if (!openDbUrl(url, name, false, &e)) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(name), qPrintable(e.text()));
            return false;
        }
    }
    return true;
}

// --worker setup URL: the tables the workers use.
int workerSetup(const QStringList &args)
{
    const DbUrl url = DbUrl::parse(args.value(0));
    DbError e;
    if (!openDbUrl(url, QStringLiteral("setup"), true, &e)) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 2;
    }
    return schema::SchemaBuilder(Db(QStringLiteral("setup")), schema::central()).upgrade(&e) ? 0 : 3;
}

// --worker slip URL COUNT GOFILE: prints the document numbers it got, one a line.
int workerSlip(const QStringList &args)
{
    if (!openWorkerConnections(args.value(0)))
        return 2;
    const int count = args.value(1).toInt();
    waitForStart(args.value(2));
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += ImLib::instance().nextSlipNo(kCtrl, kLead).toLatin1() + '\n';
    // When the last number came, for the benchmark's clock: the process's exit is no part of it.
    std::fprintf(stderr, "done at %lld\n", QDateTime::currentMSecsSinceEpoch());
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

// --worker lock URL ROUNDS LOGID MARKER GOFILE: takes the one lock ROUNDS times; while holding it,
// creates MARKER exclusively (failing means someone else holds it too), then removes it and unlocks.
int workerLock(const QStringList &args)
{
    if (!openWorkerConnections(args.value(0)))
        return 2;
    const int rounds = args.value(1).toInt();
    SessionContext &ctx = SessionContext::current();
    ctx.log_id = args.value(2).toInt();
    ctx.pc_name = QStringLiteral("worker-%1").arg(ctx.log_id);
    const QString marker = args.value(3);
    ScriptedPrompter prompter;
    Prompter::setCurrent(&prompter);
    setTimedNoticeHandler([](const QString &) { return 0; });
    ImLib &lib = ImLib::instance();
    waitForStart(args.value(4));
    int overlaps = 0, refusals = 0;
    for (int r = 0; r < rounds; ++r) {
        while (!lib.lockRecord(QStringLiteral("imitem"), QStringLiteral("K1"), QStringLiteral("w"),
                               QStringLiteral("worker"), QStringLiteral("u%1").arg(ctx.log_id))) {
            if (lib.lockRefusalAnswer() == 1) {
                std::fprintf(stderr, "gave up: %s\n", qPrintable(prompter.texts.join(QLatin1Char('|'))));
                return 4;
            }
            ++refusals;
            QThread::usleep(500);
        }
        QFile m(marker);
        if (!m.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            ++overlaps;
        else
            m.close();
        QThread::usleep(300);
        QFile::remove(marker);
        if (!lib.unlockRecord(QStringLiteral("imitem"), QStringLiteral("K1"))) {
            std::fprintf(stderr, "unlock refused\n");
            return 5;
        }
    }
    std::printf("held %d overlaps %d refusals %d\n", rounds, overlaps, refusals);
    return 0;
}

// --worker takeover URL LOGID GOFILE: one attempt at a lock another PC left behind long ago.
int workerTakeover(const QStringList &args)
{
    if (!openWorkerConnections(args.value(0)))
        return 2;
    SessionContext::current().log_id = args.value(1).toInt();
    ScriptedPrompter prompter;
    Prompter::setCurrent(&prompter);
    setTimedNoticeHandler([](const QString &) { return 0; });
    waitForStart(args.value(2));
    const bool locked =
        ImLib::instance().lockRecord(QStringLiteral("imitem"), QStringLiteral("OLD"), QString(),
                                     QStringLiteral("worker"), QStringLiteral("u"));
    std::printf("%s\n", locked ? "locked" : "refused");
    return 0;
}

int runWorker(const QStringList &args)
{
    const QString mode = args.value(0);
    const QStringList rest = args.mid(1);
    if (mode == QLatin1String("setup"))
        return workerSetup(rest);
    if (mode == QLatin1String("slip"))
        return workerSlip(rest);
    if (mode == QLatin1String("lock"))
        return workerLock(rest);
    if (mode == QLatin1String("takeover"))
        return workerTakeover(rest);
    std::fprintf(stderr, "unknown worker mode %s\n", qPrintable(mode));
    return 1;
}

} // namespace

class TestNumberingConcurrency : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Starts `n` workers with the given arguments (the go file is appended), releases them together
    // and returns their outputs; fails the test when one of them fails.
    QList<QByteArray> runWorkers(int n, const std::function<QStringList(int)> &argsFor, int timeoutMs = 60000)
    {
        const QString go =
            m_dir.filePath(QStringLiteral("go-%1").arg(QRandomGenerator::global()->generate()));
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = 0; i < n; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->start(QCoreApplication::applicationFilePath(),
                     QStringList{QStringLiteral("--worker")} + argsFor(i) + QStringList{go});
            procs.push_back(std::move(p));
        }
        for (auto &p : procs)
            if (!p->waitForStarted(10000))
                qWarning() << "worker did not start";
        // Give every worker time to connect before the start signal.
        QThread::msleep(300);
        QFile(go).open(QIODevice::WriteOnly);
        QList<QByteArray> out;
        for (auto &p : procs) {
            if (!p->waitForFinished(timeoutMs)) {
                p->kill();
                p->waitForFinished();
            }
            if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
                qWarning().noquote() << "worker failed:" << p->exitCode() << p->readAllStandardError();
            out << (p->exitCode() == 0 ? p->readAllStandardOutput() : QByteArray("FAILED"));
        }
        return out;
    }

    QString freshUrl(const QString &engine, const QString &tag)
    {
        const QString url = test::urlText(test::freshDatabase(engine, tag));
        QProcess setup;
        setup.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--worker"), QStringLiteral("setup"), url});
        setup.waitForFinished(60000);
        if (setup.exitCode() != 0)
            qWarning().noquote() << "setup failed:" << setup.readAllStandardError();
        return url;
    }

private Q_SLOTS:
    void initTestCase() { test::useScratchRoot(); }

    void engines_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }

    // 8 PCs x 500 numbers on one counter: 4,000 distinct, consecutive numbers.
    void slipNumbersAreNeverHandedOutTwice_data() { engines_data(); }
    void slipNumbersAreNeverHandedOutTwice()
    {
        QFETCH(QString, engine);
        const int workers = 8, each = 500;
        const QString url = freshUrl(engine, QStringLiteral("slipconc"));
        QElapsedTimer t;
        t.start();
        const QList<QByteArray> outputs = runWorkers(workers, [&](int) {
            return QStringList{QStringLiteral("slip"), url, QString::number(each)};
        });
        qInfo("%s: %d numbers in %lld ms", qPrintable(engine), workers * each, t.elapsed());
        QSet<qint64> numbers;
        int total = 0;
        for (const QByteArray &out : outputs) {
            QVERIFY(out != "FAILED");
            for (const QByteArray &line : out.split('\n')) {
                if (line.isEmpty())
                    continue;
                QVERIFY2(line.startsWith(kLead.toLatin1()), line.constData());
                numbers.insert(line.mid(kLead.size()).toLongLong());
                ++total;
            }
        }
        QCOMPARE(total, workers * each);
        QCOMPARE(numbers.size(), workers * each);
        for (qint64 n = 1; n <= workers * each; ++n)
            QVERIFY2(numbers.contains(n), qPrintable(QString::number(n)));
    }

    // 8 PCs contend for one lock key: never two holders at once, and every round completes.
    void oneLockHasOneHolder_data() { engines_data(); }
    void oneLockHasOneHolder()
    {
        QFETCH(QString, engine);
        const int workers = 8, rounds = 25;
        const QString url = freshUrl(engine, QStringLiteral("lockconc"));
        const QString marker = m_dir.filePath(QStringLiteral("holder-%1").arg(engine));
        QElapsedTimer t;
        t.start();
        const QList<QByteArray> outputs = runWorkers(workers, [&](int i) {
            return QStringList{QStringLiteral("lock"), url, QString::number(rounds), QString::number(100 + i),
                               marker};
        });
        qInfo("%s: %d lock rounds in %lld ms", qPrintable(engine), workers * rounds, t.elapsed());
        int contended = 0;
        for (const QByteArray &out : outputs) {
            QVERIFY2(out.startsWith("held "), out.constData());
            const QList<QByteArray> words = out.trimmed().split(' ');
            QCOMPARE(words.value(1).toInt(), rounds);
            QCOMPARE(words.value(3).toInt(), 0);
            contended += words.value(5).toInt();
        }
        QVERIFY2(contended > 0, "the workers did contend for the lock");
    }

    // A lock left behind long ago is taken over by exactly one of the PCs that find it at once.
    void anExpiredLockIsTakenOverOnce_data() { engines_data(); }
    void anExpiredLockIsTakenOverOnce()
    {
        QFETCH(QString, engine);
        const QString url = freshUrl(engine, QStringLiteral("takeover"));
        const Db db = test::openOrFail(DbUrl::parse(url), QStringLiteral("takeover-check"));
        QVERIFY(
            db.run(QStringLiteral("insert into sslock (table_id, key_value, lock_user_id, id_no, lock_time) "
                                  "values ('imitem', 'OLD', 'gone', 1, :t)"),
                   {{QStringLiteral("t"), db.serverNow().addSecs(-3600)}}));
        const QList<QByteArray> outputs = runWorkers(8, [&](int i) {
            return QStringList{QStringLiteral("takeover"), url, QString::number(200 + i)};
        });
        int locked = 0;
        for (const QByteArray &out : outputs) {
            QVERIFY(out != "FAILED");
            locked += out.trimmed() == "locked";
        }
        QCOMPARE(locked, 1);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from sslock")).toInt(), 1);
        QVERIFY(db.scalar(QStringLiteral("select id_no from sslock")).toInt() >= 200);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--worker") == 0) {
        QCoreApplication app(argc, argv);
        return runWorker(app.arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    TestNumberingConcurrency tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_numbering_concurrency.moc"
