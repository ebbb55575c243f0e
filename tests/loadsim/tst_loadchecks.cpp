// The load simulator's verdict rests on these: a wrong percentile passes a slow server, and a
// duplicate or a double lock that goes unseen passes a broken one.
#include "bench/loadsim/LoadChecks.h"

#include <QtTest>

using namespace ravo::loadsim;

class TestLoadChecks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rank is p percent of the sample count, rounded up, and the result is the sample at that
    // place in ascending order. For 50 samples p99 gives 49.5, so the 50th and slowest, 900; for
    // 200 it gives 198, which still falls among the 199 fast ones.
    void percentileByNearestRank_data()
    {
        QTest::addColumn<std::vector<double>>("samples");
        QTest::addColumn<double>("p");
        QTest::addColumn<double>("expected");
        std::vector<double> hundred;
        // The samples go in from 100 down to 1, so picking by index without sorting first would
        // answer 2 for p99 instead of 99.
        for (int i = 100; i >= 1; --i)
            hundred.push_back(i);
        QTest::newRow("p99 of 1..100 unsorted is 99, not the maximum") << hundred << 99.0 << 99.0;
        QTest::newRow("p50 of 1..100 is 50") << hundred << 50.0 << 50.0;
        QTest::newRow("p100 is the maximum") << hundred << 100.0 << 100.0;
        QTest::newRow("one slow sample in 50 is the p99") << [] {
            std::vector<double> v(49, 2.0);
            v.push_back(900.0);
            return v;
        }() << 99.0 << 900.0;
        QTest::newRow("one slow sample in 200 is above the p99") << [] {
            std::vector<double> v(199, 2.0);
            v.push_back(900.0);
            return v;
        }() << 99.0 << 2.0;
        QTest::newRow("a single sample is every percentile") << std::vector<double>{7.5} << 1.0 << 7.5;
        QTest::newRow("no samples give 0") << std::vector<double>{} << 99.0 << 0.0;
    }
    void percentileByNearestRank()
    {
        QFETCH(std::vector<double>, samples);
        QFETCH(double, p);
        QFETCH(double, expected);
        QCOMPARE(percentile(samples, p), expected);
    }

    void duplicatesNamedOnce_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all distinct") << QStringList{"LS000001", "LS000002", "LS000003"} << QStringList{};
        QTest::newRow("apart in the list")
            << QStringList{"LS000007", "LS000001", "LS000007"} << QStringList{"LS000007"};
        QTest::newRow("three times is named once") << QStringList{"A", "A", "A", "B"} << QStringList{"A"};
        // "2" comes first and also repeats first, yet "1" is expected first: the result is in
        // ascending order, not in order of appearance.
        QTest::newRow("two numbers twice") << QStringList{"2", "1", "2", "1"} << QStringList{"1", "2"};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }
    void duplicatesNamedOnce()
    {
        QFETCH(QStringList, values);
        QFETCH(QStringList, expected);
        QCOMPARE(duplicates(values), expected);
    }

    void secondHolderIsADoubleLock()
    {
        LockLedger ledger;
        QVERIFY(ledger.taken("loadsim;K1", 1));
        // A refused take counts as a double lock but leaves the key with its holder, which is why
        // client 1 can take K1 again below.
        QVERIFY(!ledger.taken("loadsim;K1", 2));
        QCOMPARE(ledger.doubleLocks(), 1);
        // Another key is free, and the holder may take its own key again.
        QVERIFY(ledger.taken("loadsim;K2", 2));
        // Taking a key twice by the same client must not raise the count, or a client that merely
        // repeats itself would look like a fault.
        QVERIFY(ledger.taken("loadsim;K1", 1));
        QCOMPARE(ledger.doubleLocks(), 1);
    }

    void releasedKeyMayBeTakenByAnother()
    {
        LockLedger ledger;
        QVERIFY(ledger.taken("loadsim;K1", 1));
        ledger.released("loadsim;K1", 1);
        QVERIFY(ledger.taken("loadsim;K1", 2));
        QCOMPARE(ledger.doubleLocks(), 0);
        QCOMPARE(ledger.held(), 1);
    }

    void releaseByANonHolderIsAFault()
    {
        LockLedger ledger;
        QVERIFY(ledger.taken("loadsim;K1", 1));
        // The wrong client's release is counted along with the double locks and changes nothing
        // else: held() stays at 1 because client 1 still has the key.
        ledger.released("loadsim;K1", 2);
        QCOMPARE(ledger.doubleLocks(), 1);
        QCOMPARE(ledger.held(), 1);
    }
};

// Runs the checks under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLoadChecks)
#include "tst_loadchecks.moc"
