#include "platform/MachineInfo.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

using namespace ravo;

class TestMachineInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pcNameRule_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks and capitals") << "  Store-PC01 "
                                             << "store-pc01";
        QTest::newRow("already normal") << "pc1"
                                        << "pc1";
        QTest::newRow("tabs count as blanks") << "\tPC\t"
                                              << "pc";
        QTest::newRow("empty") << ""
                               << "";
    }
    void pcNameRule()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(normalizePcName(raw), expected);
    }

    void pcNameOfThisMachineIsNormal()
    {
        const QString name = pcName();
        QCOMPARE(name, name.trimmed().toLower());
        qputenv("RAVO_PC_NAME", " Counter-7 ");
        QCOMPARE(pcName(), QStringLiteral("counter-7"));
        qunsetenv("RAVO_PC_NAME");
    }

    // The address the session log records: the first IPv4 address of an interface that is up and is
    // not the loopback, as the network module lists them (or none, on a machine without one).
    void localIpIsTheFirstNonLoopbackIpv4()
    {
        QString expected;
        for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
            if (!expected.isEmpty() || !(iface.flags() & QNetworkInterface::IsUp) ||
                (iface.flags() & QNetworkInterface::IsLoopBack))
                continue;
            for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.ip().isLoopback()) {
                    expected = entry.ip().toString();
                    break;
                }
            }
        }
        QCOMPARE(localIpAddress(), expected);
    }

    void processorSignatureIsStableHex()
    {
        const QString sig = processorSignature();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(sig).hasMatch(), qPrintable(sig));
        QCOMPARE(processorSignature(), sig);
    }

    // The same-user rule asks whether the program of a run on this PC still runs: a second copy of
    // this very program is seen, and only while it runs.
    void anotherCopyOfThisProgramIsSeen()
    {
        QVERIFY(!otherCopyOfThisProgramRuns());
        QProcess copy;
        copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--stay-a-while")});
        QVERIFY(copy.waitForStarted());
        QVERIFY(otherCopyOfThisProgramRuns());
        copy.kill();
        QVERIFY(copy.waitForFinished());
        QVERIFY(!otherCopyOfThisProgramRuns());
    }
};

int main(int argc, char *argv[])
{
    // The copy that anotherCopyOfThisProgramIsSeen starts: it only has to be there for a while.
    if (argc > 1 && qstrcmp(argv[1], "--stay-a-while") == 0) {
        QThread::sleep(20);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestMachineInfo test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_machineinfo.moc"
