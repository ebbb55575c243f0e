#include "platform/MachineInfo.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTest>

using namespace ravo;

class TestMachineInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pcNameRule_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks and capitals") << "  Store-PC01 " << "store-pc01";
        QTest::newRow("already normal") << "pc1" << "pc1";
        QTest::newRow("tabs count as blanks") << "\tPC\t" << "pc";
        QTest::newRow("empty") << "" << "";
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

    void localIpIsNonLoopbackIpv4OrEmpty()
    {
        const QString ip = localIpAddress();
        if (ip.isEmpty())
            return;
        QHostAddress address(ip);
        QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(!address.isLoopback());
    }

    void processorSignatureIsStableHex()
    {
        const QString sig = processorSignature();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(sig).hasMatch(), qPrintable(sig));
        QCOMPARE(processorSignature(), sig);
    }
};

QTEST_GUILESS_MAIN(TestMachineInfo)
#include "tst_machineinfo.moc"
