/*
 * Pins down the rules that turn a control record, a stored password and a user into a database
 * login, without opening any database. One group covers the character table for stored passwords,
 * another the composition of password, login name and fingerprint from fixed record positions. The
 * rest deals with the key string read from a file or setting, the credential password derived from
 * it and the alias chosen by the selector. The key string tests share files and a setting, so they
 * have to clean up after themselves.
 */
#include "foundation/credentials/LoginComposition.h"
#include "foundation/credentials/PasswordCodec.h"
#include "platform/ConfigFile.h"
#include "platform/Settings.h"
#include "platform/WinPath.h"
#include "tests/common/TestDatabases.h"

#include <QFile>
#include <QSet>
#include <QTest>

using namespace ravo;

namespace {
// A control record of `length` "0"s with the given 1-based positions set.
QString record(std::initializer_list<std::pair<int, const char *>> set, int length = 96)
{
    // The length can be chosen so that records ending before a given position can be tested, such
    // as 79 characters, which have no position 80.
    QString r(length, QLatin1Char('0'));
    for (const auto &[position, text] : set) {
        const QString t = QString::fromUtf8(text);
        r.replace(position - 1, t.size(), t);
    }
    return r;
}
} // namespace

class TestLoginComposition : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::useScratchRoot(); }

    // Checks the table as a whole and not just samples: coding and decoding must undo each other
    // in both orders, and characters outside the table must pass unchanged.
    void codecIsAnExactInverse()
    {
        QString all;
        // Covers 0x20 to 0x7e, the 95 printable ASCII characters. The two Chinese characters added
        // below stand for text the table does not cover.
        for (char c = 0x20; c < 0x7f; ++c)
            all += QLatin1Char(c);
        all += QStringLiteral("密碼");
        QCOMPARE(PasswordCodec::deCode(PasswordCodec::enCode(all)), all);
        QCOMPARE(PasswordCodec::enCode(PasswordCodec::deCode(all)), all);
        // The table covers 27 characters, each of them changed, as a permutation.
        const QString plain = PasswordCodec::plainCharacters();
        const QString encoded = PasswordCodec::encodedCharacters();
        QCOMPARE(plain.size(), 27);
        // Equal sets mean that encoding only exchanges the covered characters among themselves. If
        // one became a character outside the table, that one, which passes unchanged, would share
        // its code and decoding would be ambiguous.
        QCOMPARE(QSet<QChar>(plain.begin(), plain.end()), QSet<QChar>(encoded.begin(), encoded.end()));
        for (int i = 0; i < plain.size(); ++i)
            QVERIFY(plain.at(i) != encoded.at(i));
        // As both sides of the table hold the same characters, encoding can never bring a quote or
        // a backslash into a password that had none.
        QVERIFY(!plain.contains(QLatin1Char('\'')) && !plain.contains(QLatin1Char('\\')));
    }

    // Only Y leads to decoding. The N row stores an encoded value and expects it back still
    // encoded, so the flag decides and not the look of the value. The reset marker is the
    // exception under Y and is returned as stored.
    void storedPasswordRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("encodeYn");
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty encode_yn: as stored") << "ab12"
                                                    << ""
                                                    << "ab12";
        QTest::newRow("N: as stored")
            << PasswordCodec::enCode("ab12") << "N" << PasswordCodec::enCode("ab12");
        QTest::newRow("Y: decoded") << PasswordCodec::enCode("ab12") << "Y"
                                    << "ab12";
        QTest::newRow("reset marker stays plain under Y") << "52839406"
                                                          << "Y"
                                                          << "52839406";
        QTest::newRow("uncovered characters pass") << "XYZ!"
                                                   << "Y"
                                                   << "XYZ!";
    }
    void storedPasswordRead()
    {
        QFETCH(QString, stored);
        QFETCH(QString, encodeYn);
        QFETCH(QString, plain);
        QCOMPARE(PasswordCodec::storedPasswordRead(stored, encodeYn), plain);
    }

    // The expected password is a prefix from positions 17 and 49, followed by the user's own
    // password or, if that is "?", by the default that starts at position 60. The rows vary one
    // rule at a time.
    void compose_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("dbsPwd");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("dbUser");
        QTest::addColumn<QString>("expected");
        // Two "0"s together mean that there is no prefix.
        QTest::newRow("prefix 00 is none") << record({}) << "Secret9"
                                           << "u0814001"
                                           << "u0814001"
                                           << "Secret9";
        QTest::newRow("prefix from 17 and 49") << record({{17, "K"}, {49, "q"}}) << "Secret9"
                                               << "u0814001"
                                               << "u0814001"
                                               << "KqSecret9";
        // Position 17 is still "0" but counts as soon as the other one differs, so the prefix is
        // "07" and not "7".
        QTest::newRow("one position not 0 is a prefix") << record({{49, "7"}}) << "pw"
                                                        << "f1"
                                                        << "f1"
                                                        << "07pw";
        QTest::newRow("? gives the default") << record({{60, "73918057"}}) << "?"
                                             << "u0814001"
                                             << "u0814001"
                                             << "73918057";
        QTest::newRow("? default behind the prefix")
            << record({{17, "A"}, {49, "B"}, {60, "73918057"}}) << "?"
            << "s001"
            << "s001"
            << "AB73918057";
        QTest::newRow("? fillers are skipped") << record({{60, "73??80?7"}}) << "?"
                                               << "u0814001"
                                               << "u0814001"
                                               << "73807";
        // Position 68 is appended only for a u user whose database user is u001user: 73918057 with
        // "Z" becomes 73918057Z. The next row has the same record and user id but another database
        // user, and the "Z" is left out.
        QTest::newRow("u user of u001user gets the extra character")
            << record({{60, "73918057"}, {68, "Z"}}) << "?"
            << "u1814001"
            << "u001user"
            << "73918057Z";
        QTest::newRow("u user of another database user does not")
            << record({{60, "73918057"}, {68, "Z"}}) << "?"
            << "u1814001"
            << "u1814001"
            << "73918057";
        // With "F" at position 80, position 70 replaces the second character of an f user's
        // default, so 73918057 with "W" becomes 7W918057. The two rows after it take away the
        // marker and then the f user, and the default stays as it is.
        QTest::newRow("f user under the F marker gets position 70 second")
            << record({{60, "73918057"}, {70, "W"}, {80, "F"}}) << "?"
            << "f0000001"
            << "f0000001"
            << "7W918057";
        QTest::newRow("f user without the marker") << record({{60, "73918057"}, {70, "W"}}) << "?"
                                                   << "f0000001"
                                                   << "f0000001"
                                                   << "73918057";
        QTest::newRow("F marker leaves other users alone")
            << record({{60, "73918057"}, {70, "W"}, {80, "F"}}) << "?"
            << "u0000001"
            << "u0000001"
            << "73918057";
        QTest::newRow("own password ignores the default") << record({{60, "73918057"}}) << "mine"
                                                          << "u0814001"
                                                          << "u0814001"
                                                          << "mine";
        // Prefix and password are joined before trimming: two blanks and "pw " give "pw", so
        // blanks at positions 17 and 49 leave no trace.
        QTest::newRow("result trimmed") << record({{17, " "}, {49, " "}}) << "pw "
                                        << "u0"
                                        << "u0"
                                        << "pw";
        // An empty password, which is what a refused lookup delivers, is not the same as "?": the
        // default is not used and only the prefix is left.
        QTest::newRow("wrong password: only the prefix") << record({{17, "K"}, {49, "q"}}) << ""
                                                         << "u0"
                                                         << ""
                                                         << "Kq";
        // Five characters end before position 17. Missing positions count as no prefix and must
        // not lead to a read past the end.
        QTest::newRow("short record") << QStringLiteral("12345") << "pw"
                                      << "u0"
                                      << "u0"
                                      << "pw";
    }
    void compose()
    {
        QFETCH(QString, control);
        QFETCH(QString, dbsPwd);
        QFETCH(QString, userId);
        QFETCH(QString, dbUser);
        QFETCH(QString, expected);
        QCOMPARE(LoginComposition::compose(control, dbsPwd, userId, dbUser), expected);
    }

    // The fingerprint joins positions 5 to 10 and 33 to 38 into twelve characters. Maintenance
    // depends on position 80 alone, where "x" means yes, "F" is the marker for f users and means
    // no, and a record too short to have the position also means no.
    void fingerprintAndMaintenance()
    {
        const QString r = record({{5, "ABCDEF"}, {33, "UVWXYZ"}, {80, "x"}});
        QCOMPARE(LoginComposition::fingerprint(r), QStringLiteral("ABCDEFUVWXYZ"));
        QVERIFY(LoginComposition::underMaintenance(r));
        QVERIFY(!LoginComposition::underMaintenance(record({{80, "F"}})));
        QVERIFY(!LoginComposition::underMaintenance(record({}, 79)));
        // What a wrong password sees of the record: the maintenance marker and nothing else.
        QCOMPARE(LoginComposition::redacted(r), QString(79, QLatin1Char(' ')) + QLatin1Char('x'));
        // The default password at position 60 must not survive redaction, not even its first
        // digits.
        QVERIFY(!LoginComposition::redacted(record({{60, "73918057"}})).contains(QLatin1String("7391")));
    }

    // The database user is taken only if it sorts after "00000000". An empty name and "00000000"
    // itself do not, so the user id is used. For a u0 user dbUserOf() already returns the user id,
    // whatever other name is given.
    void loginName_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("dbUser");
        QTest::addColumn<QString>("expected");
        QTest::newRow("database user after 00000000") << "f0000001"
                                                      << "u001user"
                                                      << "u001user";
        QTest::newRow("no database user: the user id") << "f0000001"
                                                       << ""
                                                       << "f0000001";
        QTest::newRow("database user of digits below") << "f0000001"
                                                       << "00000000"
                                                       << "f0000001";
        QTest::newRow("u0 user is its own database user")
            << "u0814001" << LoginComposition::dbUserOf("u0814001", "other") << "u0814001";
    }
    void loginName()
    {
        QFETCH(QString, userId);
        QFETCH(QString, dbUser);
        QFETCH(QString, expected);
        QCOMPARE(LoginComposition::loginName(userId, dbUser), expected);
    }

    // The selector is the last character of the file name. An unknown or empty one is treated as
    // 2.
    void keyStringBySelector_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1 reads net1") << "1"
                                      << "key-of-net1";
        QTest::newRow("2 reads net2") << "2"
                                      << "key-of-net2";
        QTest::newRow("3 reads net3") << "3"
                                      << "key-of-net3";
        QTest::newRow("unknown selector is 2") << "7"
                                               << "key-of-net2";
        QTest::newRow("empty selector is 2") << ""
                                             << "key-of-net2";
    }
    void keyStringBySelector()
    {
        QFETCH(QString, selector);
        QFETCH(QString, expected);
        // All three files exist with different contents, so reading the wrong one shows in the
        // result and is not hidden by a fallback.
        for (const char *n : {"1", "2", "3"})
            QVERIFY(writeOnlyLine(QStringLiteral("c:\\pdoxusrs.net") + QLatin1String(n),
                                  QStringLiteral("key-of-net") + QLatin1String(n)));
        QCOMPARE(LoginComposition::keyString(selector), expected);
        // The next test expects c:\pdoxusrs.net3 to be missing at its start, so the files must not
        // stay behind.
        for (const char *n : {"1", "2", "3"})
            QFile::remove(WinPath::map(QStringLiteral("c:\\pdoxusrs.net") + QLatin1String(n)));
    }

    // Goes through the cases in order: no file, then an empty file, then a changed setting while
    // the file is still empty. An empty file counts like a missing one.
    void keyStringFallsBackToTheSetting()
    {
        const QString fallback = Settings::instance().value(QStringLiteral("login/default_key_string"));
        QCOMPARE(fallback.size(), 63);
        QCOMPARE(LoginComposition::keyString(QStringLiteral("3")), fallback);
        QVERIFY(writeOnlyLine(QStringLiteral("c:\\pdoxusrs.net3"), QString()));
        QCOMPARE(LoginComposition::keyString(QStringLiteral("3")), fallback);
        // Set after the fallback has been used twice, so the next check also shows that the
        // setting is read again on each call and not kept from the first.
        Settings::instance().set(QStringLiteral("login/default_key_string"), QString(63, QLatin1Char('5')));
        QCOMPARE(LoginComposition::keyString(QStringLiteral("3")), QString(63, QLatin1Char('5')));
        // Drops the override, since the settings object is shared by the whole process and later
        // tests would see the row of fives.
        Settings::instance().reset();
        QFile::remove(WinPath::map(QStringLiteral("c:\\pdoxusrs.net3")));
    }

    void credentialPassword()
    {
        // Pinned: the credential databases of every installation are set up with this rule.
        const QString key = QStringLiteral("271828182845904523536028747135266249775724709369995957496696762");
        QCOMPARE(LoginComposition::credentialPassword(key), QStringLiteral("8hF0b7mU"));
        // Each of the eight places counts.
        for (int place : {4, 9, 15, 22, 30, 37, 45, 58}) {
            // Starts from the unchanged key each time, so exactly one digit differs. A "1" becomes
            // "2" and anything else becomes "1", which guarantees a change: for place 4 the "8"
            // turns into "1".
            QString other = key;
            other[place - 1] = other.at(place - 1) == QLatin1Char('1') ? QLatin1Char('2') : QLatin1Char('1');
            QVERIFY2(LoginComposition::credentialPassword(other) != QStringLiteral("8hF0b7mU"),
                     qPrintable(QString::number(place)));
        }
        QVERIFY(LoginComposition::credentialPassword(key).size() == 8);
        QCOMPARE(LoginComposition::credentialUser(), QStringLiteral("anyone"));
    }

    // Selectors 2 and 3 share dbsysv, while 1 and an empty selector use DBSYS. The empty selector
    // thus differs from the key string rule, where it counts as 2, so the two defaults must not be
    // merged.
    void credentialAlias_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("alias");
        QTest::newRow("1") << "1"
                           << "DBSYS";
        QTest::newRow("2") << "2"
                           << "dbsysv";
        QTest::newRow("3") << "3"
                           << "dbsysv";
        QTest::newRow("none") << ""
                              << "DBSYS";
    }
    void credentialAlias()
    {
        QFETCH(QString, selector);
        QFETCH(QString, alias);
        QCOMPARE(LoginComposition::credentialAlias(selector), alias);
    }
};

QTEST_GUILESS_MAIN(TestLoginComposition)
#include "tst_logincomposition.moc"
