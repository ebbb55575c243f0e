// The embedded (SQLite) login check: the stored PBKDF2-HMAC-SHA256 hashes are checked against the
// published test vectors, so a file written by any earlier release still opens; a login accepted once
// is not let in again once its stored row has changed.

#include "foundation/Db.h"
#include "foundation/credentials/LoginAccounts.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace ravo;

namespace {
// RFC 7914, section 11: PBKDF2-HMAC-SHA256, the first 32 bytes.
const QByteArray kOneIteration = "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc";
// Belongs to the password "Password" with the salt "NaCl" and 80000 iterations; the value above
// belongs to "passwd" with "salt" and one iteration. A hash fits only together with its own salt
// and count.
const QByteArray kManyIterations = "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56";
} // namespace

// Reaches one database file in two ways: the tests write its rows through the named connection
// embedded-setup, while verifyEmbedded() gets only the path and has to find the row itself.
class TestEmbeddedLogin : public QObject
{
    Q_OBJECT
private:
    // Owns the directory of the database file and removes it at the end; m_file is filled in by
    // initTestCase().
    QTemporaryDir m_dir;
    QString m_file;

    // The login's stored row: salt, iterations and the hash given in hex, as the file keeps them.
    void store(const QString &login, const QByteArray &salt, int iterations, const QByteArray &hashHex)
    {
        // Uses the connection opened in initTestCase() by its name. The old row is deleted first,
        // since the table has no key that would stop a second row for the same login. Salt and
        // hash are stored as base64, so the hex form is decoded to bytes before.
        const Db db(QStringLiteral("embedded-setup"));
        DbError e;
        QVERIFY2(db.run(QStringLiteral("delete from ravo_login where login_name = :l"),
                        {{QStringLiteral("l"), login}}, &e),
                 qPrintable(e.detail()));
        QVERIFY2(db.run(QStringLiteral("insert into ravo_login (login_name, salt, iterations, pwd_hash)"
                                       " values (:l, :s, :i, :h)"),
                        {{QStringLiteral("l"), login},
                         {QStringLiteral("s"), QString::fromLatin1(salt.toBase64())},
                         {QStringLiteral("i"), iterations},
                         {QStringLiteral("h"), QString::fromLatin1(QByteArray::fromHex(hashHex).toBase64())}},
                        &e),
                 qPrintable(e.detail()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_file = m_dir.filePath(QStringLiteral("central.db"));
        // Qt keeps the connection registered under its name after this local handle is gone, which
        // is how store() finds it later. Opening it also creates the file.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("embedded-setup"));
        db.setDatabaseName(m_file);
        QVERIFY(db.open());
        DbError e;
        QVERIFY2(
            Db(QStringLiteral("embedded-setup"))
                .run(QStringLiteral("create table ravo_login (login_name text, salt text, iterations integer,"
                                    " pwd_hash text)"),
                     {}, &e),
            qPrintable(e.detail()));
    }

    // A row is accepted only if salt, iterations, login and password all fit. The wrong password
    // differs from the right one by a trailing blank, so trimming the input would let it through.
    // The empty hash is tried with an empty password, the pair most likely to compare equal by
    // accident.
    void storedHashes_data()
    {
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("hash");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one iteration, the right password")
            << QByteArray("salt") << 1 << kOneIteration << QStringLiteral("u1") << QStringLiteral("passwd")
            << true;
        QTest::newRow("80,000 iterations, the right password")
            << QByteArray("NaCl") << 80000 << kManyIterations << QStringLiteral("u1")
            << QStringLiteral("Password") << true;
        QTest::newRow("a wrong password") << QByteArray("salt") << 1 << kOneIteration << QStringLiteral("u1")
                                          << QStringLiteral("passwd ") << false;
        QTest::newRow("another login's row") << QByteArray("salt") << 1 << kOneIteration
                                             << QStringLiteral("u2") << QStringLiteral("passwd") << false;
        QTest::newRow("an empty stored hash never matches")
            << QByteArray("salt") << 1 << QByteArray() << QStringLiteral("u1") << QString() << false;
    }

    void storedHashes()
    {
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, hash);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        // The row is stored for u1 whatever login the test case uses, so the case with u2 looks
        // for a login that has no row.
        store(QStringLiteral("u1"), salt, iterations, hash);
        DbError e;
        QCOMPARE(LoginAccounts::verifyEmbedded(m_file, login, password, &e), accepted);
        // Wrong password, missing row and empty hash give the same text, for example "login u2
        // refused", so the message does not tell which of them it was.
        if (!accepted)
            QCOMPARE(e.text(), QStringLiteral("login %1 refused").arg(login));
    }

    // Checks that an earlier acceptance holds only for the same password and the same stored row.
    // The order matters: the refusals are meaningful because passwd has been accepted before them.
    void acceptanceFollowsTheStoredRow()
    {
        store(QStringLiteral("u1"), "salt", 1, kOneIteration);
        QVERIFY(
            LoginAccounts::verifyEmbedded(m_file, QStringLiteral("u1"), QStringLiteral("passwd"), nullptr));
        // The second connection of a start: the same row and password.
        QVERIFY(
            LoginAccounts::verifyEmbedded(m_file, QStringLiteral("u1"), QStringLiteral("passwd"), nullptr));
        // Tried right after two accepted logins, so a remembered acceptance that looked at the
        // login name alone would show up here.
        QVERIFY(
            !LoginAccounts::verifyEmbedded(m_file, QStringLiteral("u1"), QStringLiteral("passwd2"), nullptr));

        // The password was changed meanwhile: the old one no longer opens the file.
        store(QStringLiteral("u1"), "NaCl", 80000, kManyIterations);
        // The row now has another salt, count and hash. An answer remembered for u1 and passwd has
        // to be checked against it and must not be reused.
        QVERIFY(
            !LoginAccounts::verifyEmbedded(m_file, QStringLiteral("u1"), QStringLiteral("passwd"), nullptr));
        // The refusal just before must not stick to the login either: the new password is accepted
        // at once.
        QVERIFY(
            LoginAccounts::verifyEmbedded(m_file, QStringLiteral("u1"), QStringLiteral("Password"), nullptr));
    }
};

QTEST_GUILESS_MAIN(TestEmbeddedLogin)
#include "tst_embeddedlogin.moc"
