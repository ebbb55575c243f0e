// Two PCs confirming the pick-up of the same slip at the same moment: exactly one picks it up, the other
// is told the slip is locked by someone else. The PCs are child processes of this executable
// ("--worker ..."), each with its own connections and session, released together.

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/schema/SchemaBuilder.h"
#include "orders/OrderPickupRules.h"
#include "tests/common/TestDatabases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace ravo;
using namespace ravo::orders;
using namespace ravo::slips;

namespace {

const QString kSupplier = QStringLiteral("200010");
const QString kStore = QStringLiteral("110101");
const QString kVendor = QStringLiteral("20001001");
const QString kToday = QStringLiteral("1151214");

// --worker URL SLIPNO USER LOGID GOFILE: finds the slip, waits for the start signal and confirms the
// pick-up; prints "OK" or what it was told.
int worker(const QStringList &args)
{
    const DbUrl url = DbUrl::parse(args.value(0));
    DbError e;
    for (const QString &name : {Connections::DBS0, Connections::DBS}) {
        if (!openDbUrl(url, name, false, &e)) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(name), qPrintable(e.text()));
            return 2;
        }
    }
    SessionContext &ctx = SessionContext::current();
    ctx.bran_comp = kSupplier;
    ctx.user_id = args.value(2);
    ctx.log_id = args.value(3).toInt();
    ctx.pc_name = QStringLiteral("pc-") + args.value(3);
    ScriptedPrompter prompter; // answers Yes to the confirmation
    Prompter::setCurrent(&prompter);
    setTimedNoticeHandler([](const QString &) { return 1; });

    OrderPickupRules rules(Db(Connections::DBS0), prompter, Clock::current());
    OrderConditions c;
    c.store = kStore;
    c.slipNo = args.value(1);
    if (!rules.query(c) || rules.resultCount() != 1) {
        std::fprintf(stderr, "slip %s not found\n", qPrintable(args.value(1)));
        return 3;
    }
    while (!QFile::exists(args.value(4)))
        QThread::usleep(200);
    const bool picked = rules.confirmPickUp(kToday);
    prompter.texts.removeAll(QStringLiteral("是否確定取單?"));
    const QByteArray out = picked ? QByteArrayLiteral("OK") : prompter.texts.join(QLatin1Char('|')).toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

} // namespace

class TestPickupRace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void race_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void race();
};

void TestPickupRace::race()
{
    QFETCH(QString, engine);
    const DbUrl url = test::freshDatabase(engine, QStringLiteral("race"));
    {
        const Db db = test::openOrFail(url, QStringLiteral("race-setup"));
        DbError e;
        QVERIFY2(schema::SchemaBuilder(db, schema::central()).upgrade(&e), qPrintable(e.detail()));
        QVERIFY(db.run(
            QStringLiteral("insert into fctycomp (bran_comp, fcty_no, comp_no, pwd) values (:s, :v, :c,"
                           " '0101')"),
            {{QStringLiteral("s"), kStore}, {QStringLiteral("v"), kVendor}, {QStringLiteral("c"), kSupplier}},
            &e));
        for (int i = 1; i <= 6; ++i)
            QVERIFY2(db.run(QStringLiteral(
                                "insert into epuslpm (bran_comp, slip_code, slip_id, slip_no, slip_date,"
                                " fcty_no) values (:s, 'P', :id, :no, '1151210', :v)"),
                            {{QStringLiteral("s"), kStore},
                             {QStringLiteral("id"), i},
                             {QStringLiteral("no"), QStringLiteral("11010100000%1").arg(i)},
                             {QStringLiteral("v"), kVendor}},
                            &e),
                     qPrintable(e.detail()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("race-setup"));
    // The two PCs work under the supplier's login, as its programs do.
    const DbUrl userUrl = test::userLogin(url, kSupplier);

    QTemporaryDir dir;
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList users{QStringLiteral("u0200010"), QStringLiteral("u1200010")};
    // Several rounds, so that both ways of losing turn up: the lock held by the other PC, and a slip
    // the other PC picked up and released just before.
    for (int round = 1; round <= 6; ++round) {
        const QString slip = QStringLiteral("11010100000%1").arg(round);
        const QString go = dir.filePath(QStringLiteral("go-%1").arg(round));
        QList<QProcess *> workers;
        for (int w = 0; w < 2; ++w) {
            auto *p = new QProcess(this);
            p->start(self, {QStringLiteral("--worker"), test::urlText(userUrl), slip, users[w],
                            QString::number(100 + round * 10 + w), go});
            QVERIFY(p->waitForStarted());
            workers << p;
        }
        QThread::msleep(1500); // both connected and waiting
        QFile(go).open(QIODevice::WriteOnly);
        QStringList results;
        for (QProcess *p : workers) {
            QVERIFY(p->waitForFinished(60000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            results << QString::fromUtf8(p->readAllStandardOutput());
            delete p;
        }
        QCOMPARE(results.count(QStringLiteral("OK")), 1);
        const int loser = results.indexOf(QStringLiteral("OK")) == 0 ? 1 : 0;
        QCOMPARE(results[loser], QStringLiteral("該單據已被他人鎖定修改中,無法繼續 !!"));

        {
            const Db db = test::openOrFail(url, QStringLiteral("race-check"));
            const auto rows =
                db.records(QStringLiteral("select get_user, get_date from epuslpm where slip_no = :n"),
                           {{QStringLiteral("n"), slip}});
            QCOMPARE(rows.size(), size_t(1));
            QCOMPARE(Db::text(rows.front().value(0)), users[1 - loser]);
            QCOMPARE(Db::text(rows.front().value(1)), kToday);
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from sslock")).toInt(), 0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("race-check"));
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--worker"))
        return worker(args.mid(2));
    TestPickupRace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pickuprace.moc"
