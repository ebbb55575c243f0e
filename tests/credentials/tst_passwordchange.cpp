/*
 * Checks how a user's password is changed, from the rules on the typed texts to the stored row and
 * the dialog. The rule cases call PasswordChange::apply with a connection function, a recording
 * prompter and a fixed clock, then read the row back from table twd to compare texts, flags and
 * times. One case writes through CredentialService directly to see what is refused without those
 * rules, and the dialog cases drive PasswordDialog with simulated keys and clicks. Prompter and
 * clock are also set as the current ones for the whole run, and the recorded messages are emptied
 * before each case.
 */
#include "tests/common/TestRequirements.h"
#include "CredentialFixture.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/credentials/PasswordChange.h"
#include "foundation/credentials/PasswordCodec.h"
#include "foundation/credentials/PasswordDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace ravo;

namespace {
// Filled by position in readRow, so the member order, the select list and the value() indexes have
// to change together.
struct Stored
{
    QString userPwd, encodeYn, startYn;
    QDateTime created, modified;
};

// Reads through the credential connection, the second of the two that withBoth hands over. The
// user must exist.
Stored readRow(test::CredentialPlatform &platform, const QString &userId)
{
    Stored s;
    platform.withBoth([&](const Db &, const Db &credentials) {
        const auto rows = credentials.records(
            QStringLiteral("select user_pwd, encode_yn, start_yn, create_time, modify_time"
                           " from twd where user_id = :user_id"),
            {{QStringLiteral("user_id"), userId}});
        // QVERIFY leaves just the lambda. With no row the test is marked as failed and readRow
        // returns an empty Stored.
        QVERIFY(!rows.empty());
        s = Stored{Db::text(rows.front().value(0)), Db::text(rows.front().value(1)),
                   Db::text(rows.front().value(2)), Db::dateTime(rows.front().value(3)),
                   Db::dateTime(rows.front().value(4))};
    });
    return s;
}

// The time expected in create_time and modify_time of a row that no change has touched, so it has
// to agree with what the fixture writes.
const QDateTime kCreated(QDate(2026, 1, 2), QTime(3, 4, 5));
// Differs from kCreated, so a time written by a change can be told from an old one. Both are whole
// seconds, so the comparison does not depend on how an engine stores fractions.
const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 30, 0));
} // namespace

class TestPasswordChange : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    ScriptedPrompter m_prompter;
    // Keeps a platform per engine for the many rows of rules(); cases that alter or need a setup
    // of their own build a separate one.
    test::SharedPlatforms m_platforms;
    // Stands at kNow, and no case moves it, so times written by a change can be compared exactly.
    ManualClock m_clock{kNow};

private Q_SLOTS:
    void initTestCase()
    {
        test::useScratchRoot();
        qputenv("ODBCINI", m_home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
        // The dialog is given no prompter, yet its messages are checked in m_prompter, which works
        // because it is the current one.
        Prompter::setCurrent(&m_prompter);
        Clock::setCurrent(&m_clock);
        LoginSetup::installCredentialLogin();
    }
    // Qt Test runs this before every data row as well as every plain case. rules() compares the
    // complete message list, so a message left from an earlier row would make it fail.
    void init()
    {
        test::forgetLogins();
        m_prompter.texts.clear();
    }
    void cleanupTestCase()
    {
        // The platforms go first, while prompter and clock are still in place. Both are then unset
        // so that no pointer to a member outlives this object.
        m_platforms.clear();
        Prompter::setCurrent(nullptr);
        Clock::setCurrent(nullptr);
    }

    // An empty message means that the change must succeed. Several rows break more than one rule
    // at once and so fix the order of the checks: old password, length, run of equal characters,
    // confirmation.
    void rules_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("encodeYn");
        QTest::addColumn<QString>("startYn");
        QTest::addColumn<QString>("oldPwd");
        QTest::addColumn<QString>("newPwd");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        const QString encoded = PasswordCodec::enCode(QStringLiteral("pass1"));
        // The fields are passed as plain numbers, which a test column can hold without registering
        // the enum as a type.
        const int none = int(PasswordChange::Field::None);
        const int oldField = int(PasswordChange::Field::OldPassword);
        const int newField = int(PasswordChange::Field::NewPassword);
        for (const QString &engine : test::engines()) {
            // Adds the engine as the first value, so each row below goes on with stored and must
            // keep to the column order. It returns a reference because the values have to land in
            // the row just added.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s: %s", qPrintable(engine), name) << engine;
            };
            row("empty encode_yn compared as stored") << "pass1"
                                                      << ""
                                                      << "Y"
                                                      << "pass1"
                                                      << "ab12"
                                                      << "ab12"
                                                      << "" << none;
            // With encode_yn set to Y the stored text is decoded first, so typing pass1 matches.
            row("encoded compared decoded") << encoded << "Y"
                                            << "Y"
                                            << "pass1"
                                            << "ab12"
                                            << "ab12"
                                            << "" << none;
            // Typing the encoded text as it stands in the table must fail, because it is compared
            // with the decoded password.
            row("encoded: the stored form is no password") << encoded << "Y"
                                                           << "Y" << encoded << "ab12"
                                                           << "ab12"
                                                           << "舊密碼錯誤!" << oldField;
            // The marker is compared as it stands although encode_yn is Y. The empty start_yn also
            // makes this the row where rules() expects a new create_time.
            row("reset marker accepted as old password") << "52839406"
                                                         << "Y"
                                                         << ""
                                                         << "52839406"
                                                         << "ab12"
                                                         << "ab12"
                                                         << "" << none;
            row("wrong old password") << "pass1"
                                      << ""
                                      << "Y"
                                      << "pass2"
                                      << "ab12"
                                      << "ab12"
                                      << "舊密碼錯誤!" << oldField;
            // The new password is too short and the confirmation differs as well, but only the
            // first failed check is reported.
            row("wrong old password comes before a short new one") << "pass1"
                                                                   << ""
                                                                   << "Y"
                                                                   << "pass2"
                                                                   << "ab"
                                                                   << "x"
                                                                   << "舊密碼錯誤!" << oldField;
            // Four is the lowest length allowed; the next row, with three characters, lies just
            // below it.
            row("four characters accepted") << "pass1"
                                            << ""
                                            << "Y"
                                            << "pass1"
                                            << "wxyz"
                                            << "wxyz"
                                            << "" << none;
            row("three characters refused") << "pass1"
                                            << ""
                                            << "Y"
                                            << "pass1"
                                            << "xyz"
                                            << "xyz"
                                            << "新密碼最少需要4碼" << newField;
            // The text aaa is both too short and a run of three, and the length is checked first.
            row("short comes before a run") << "pass1"
                                            << ""
                                            << "Y"
                                            << "pass1"
                                            << "aaa"
                                            << "aaa"
                                            << "新密碼最少需要4碼" << newField;
            // Two equal characters in a row are allowed, even twice in one password.
            row("run of two accepted") << "pass1"
                                       << ""
                                       << "Y"
                                       << "pass1"
                                       << "aa1bb2"
                                       << "aa1bb2"
                                       << "" << none;
            row("run of three refused") << "pass1"
                                        << ""
                                        << "Y"
                                        << "pass1"
                                        << "a111b"
                                        << "a111b"
                                        << "新密碼不可連續3碼相同!" << newField;
            // The run ends with the last character, which a check that stops one position early
            // would miss.
            row("run at the end refused") << "pass1"
                                          << ""
                                          << "Y"
                                          << "pass1"
                                          << "ab1zzz"
                                          << "ab1zzz"
                                          << "新密碼不可連續3碼相同!" << newField;
            row("run comes before the confirmation") << "pass1"
                                                     << ""
                                                     << "Y"
                                                     << "pass1"
                                                     << "a111b"
                                                     << "other"
                                                     << "新密碼不可連續3碼相同!" << newField;
            row("confirmation differs") << "pass1"
                                        << ""
                                        << "Y"
                                        << "pass1"
                                        << "ab12"
                                        << "ab13"
                                        << "新密碼錯誤!" << newField;
            // Decoding the marker gives the one text that would be stored as the marker. The row
            // would then look like a reset password, so the change is refused although length,
            // runs and confirmation raise no message of their own.
            row("new password that would encode to the marker")
                << "pass1"
                << ""
                << "Y"
                << "pass1" << PasswordCodec::deCode(QStringLiteral("52839406"))
                << PasswordCodec::deCode(QStringLiteral("52839406")) << "密碼修改失敗!" << newField;
            // Typed as a new password, the marker is encoded like other text, and what is stored
            // then differs from the marker.
            row("the marker itself may be chosen") << "pass1"
                                                   << ""
                                                   << "Y"
                                                   << "pass1"
                                                   << "52839406"
                                                   << "52839406"
                                                   << "" << none;
        }
    }
    void rules()
    {
        QFETCH(QString, engine);
        QFETCH(QString, stored);
        QFETCH(QString, encodeYn);
        QFETCH(QString, startYn);
        QFETCH(QString, oldPwd);
        QFETCH(QString, newPwd);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QFETCH(int, focus);
        test::CredentialPlatform &platform = m_platforms.get(engine);
        // The rows of one engine share a platform, so each needs a user of its own to start from a
        // known state.
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId, stored, encodeYn, QStringLiteral("Db5ecret9"), {}, startYn, false});

        // PasswordChange gets a function that connects, not an open connection, so a failed
        // connection is reported by apply itself.
        PasswordChange change([](DbError *e) { return CredentialService::connect(e); }, m_prompter, m_clock);
        const PasswordChange::Result result = change.apply(userId, oldPwd, newPwd, confirmation);
        const Stored after = readRow(platform, userId);
        QCOMPARE(int(result.focus), focus);
        if (!message.isEmpty()) {
            // Comparing the whole list also proves that no second message followed.
            QCOMPARE(m_prompter.texts, QStringList{message});
            QVERIFY(!result.changed);
            QCOMPARE(after.userPwd, stored);
            QCOMPARE(after.encodeYn, encodeYn);
            // An unchanged modify_time shows that the row was not written at all, not even with
            // the same values.
            QCOMPARE(after.modified, kCreated);
            return;
        }
        QVERIFY(m_prompter.texts.isEmpty());
        QVERIFY(result.changed);
        // A row that held its password as plain text, with an empty encode_yn, is turned into an
        // encoded one by the change.
        QCOMPARE(after.encodeYn, QStringLiteral("Y"));
        QCOMPARE(after.userPwd, PasswordCodec::enCode(newPwd));
        // Reading the row back by its own flag must give what the user typed, so text and flag
        // have to be written together.
        QCOMPARE(PasswordCodec::storedPasswordRead(after.userPwd, after.encodeYn), newPwd);
        QCOMPARE(after.startYn, QStringLiteral("Y"));
        QCOMPARE(after.modified, kNow);
        // create_time marks the first own password only.
        QCOMPARE(after.created, startYn.isEmpty() ? kNow : kCreated);

        // The new password is the one that counts from now on.
        m_prompter.texts.clear();
        // Uses the new password as the old one. The text zz99 has four characters and no run of
        // three, so nothing but a wrong old password could stop it.
        QVERIFY(change.apply(userId, newPwd, QStringLiteral("zz99"), QStringLiteral("zz99")).changed);
        // The stored password is zz99 by now, so the earlier one must be refused. yy88 would pass
        // the rules for new passwords, which leaves the old password as the reason.
        QVERIFY(!change
                     .apply(userId, oldPwd == newPwd ? QStringLiteral("nope") : oldPwd,
                            QStringLiteral("yy88"), QStringLiteral("yy88"))
                     .changed);
    }

    void unreachableCredentialDatabase()
    {
        // A platform of its own, because the next line takes away a data source that the shared
        // ones would still need.
        test::CredentialPlatform platform(QStringLiteral("sqlite"), QStringLiteral("gone"));
        QVERIFY(OdbcDataSources::remove(QStringLiteral("dbsysv")));
        PasswordChange change([](DbError *e) { return CredentialService::connect(e); }, m_prompter, m_clock);
        // The new password and its confirmation satisfy the rules, so the missing connection is
        // what makes the change fail.
        QVERIFY(!change
                     .apply(QStringLiteral("f1"), QStringLiteral("a"), QStringLiteral("abcd"),
                            QStringLiteral("abcd"))
                     .changed);
        // One message and no more, and it has to name the data source that could not be reached.
        QCOMPARE(m_prompter.texts.size(), 1);
        QVERIFY2(m_prompter.texts.first().contains(QLatin1String("dbsysv")),
                 qPrintable(m_prompter.texts.first()));
    }

    void serverRefusesWeakPasswordsFromAnyClient()
    {
        RAVO_REQUIRE(test::postgresAvailable(), "no PostgreSQL test server");
        test::CredentialPlatform platform(QStringLiteral("postgresql"), QStringLiteral("weak"));
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId,
                          QStringLiteral("pass1"),
                          QString(),
                          QStringLiteral("Db5ecret9"),
                          {},
                          QStringLiteral("Y"),
                          false});
        const CredentialService service(CredentialService::connect());
        // Calling the service skips the checks of PasswordChange, and the old password is right,
        // so the refusal comes from further down. The three texts are too short, contain a run of
        // three, and have nine characters where the dialog takes eight.
        for (const char *weak : {"abc", "a111b", "123456789"})
            QCOMPARE(service.storePassword(userId, QStringLiteral("pass1"), QLatin1String(weak), kNow),
                     CredentialService::Check::Failed);
        // Read after all three attempts, so none of them may have changed the row.
        QCOMPARE(readRow(platform, userId).userPwd, QStringLiteral("pass1"));
    }

    void dialog()
    {
        test::CredentialPlatform platform(QStringLiteral("sqlite"), QStringLiteral("dialog"));
        platform.addUser({QStringLiteral("f0000042"),
                          QStringLiteral("pass1"),
                          QString(),
                          QStringLiteral("Db5ecret9"),
                          {},
                          QStringLiteral("Y"),
                          false});
        PasswordDialog dialog(QStringLiteral("f0000042"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("變更密碼"));
        auto *oldEdit = dialog.findChild<QLineEdit *>(QStringLiteral("oldPasswordEdit"));
        auto *newEdit = dialog.findChild<QLineEdit *>(QStringLiteral("newPasswordEdit"));
        auto *confirmEdit = dialog.findChild<QLineEdit *>(QStringLiteral("confirmPasswordEdit"));
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("okButton"));
        auto *close = dialog.findChild<QPushButton *>(QStringLiteral("closeButton"));
        // findChild returns null for an unknown object name, so this has to come before the
        // pointers are used.
        QVERIFY(oldEdit && newEdit && confirmEdit && ok && close);
        QCOMPARE(ok->text(), QStringLiteral("確定"));
        QCOMPARE(close->text(), QStringLiteral("離開"));
        const QStringList captions{QStringLiteral("輸入 舊密碼："), QStringLiteral("新密碼："),
                                   QStringLiteral("確認 新密碼：")};
        int i = 0;
        // The captions are matched by position, so fields and captions must be listed in the same
        // order.
        for (QLineEdit *edit : {oldEdit, newEdit, confirmEdit}) {
            QCOMPARE(edit->maxLength(), 8);
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            QCOMPARE(edit->accessibleName(), captions.at(i++));
        }
        dialog.show();
        // Keys and clicks need a visible window, and the focus check further down depends on it
        // too.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QTest::keyClicks(oldEdit, QStringLiteral("pass1"));
        QTest::keyClicks(newEdit, QStringLiteral("abc123456")); // the ninth character is not taken
        QCOMPARE(newEdit->text(), QStringLiteral("abc12345"));
        // Differs from the new password in the last two characters only, so the confirmation is
        // the one rule that fails.
        QTest::keyClicks(confirmEdit, QStringLiteral("abc12399"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("新密碼錯誤!")});
        // A refused change leaves the dialog open and moves the focus to the field that the result
        // names, so the user can correct the entry.
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::focusWidget(), newEdit);

        // Only the confirmation is typed again, so the old and new passwords must still be in
        // their fields after the refusal.
        confirmEdit->clear();
        QTest::keyClicks(confirmEdit, QStringLiteral("abc12345"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.newPassword(), QStringLiteral("abc12345"));
        // The row is checked as well, since an accepted dialog alone does not prove that the
        // password was stored.
        QCOMPARE(readRow(platform, QStringLiteral("f0000042")).userPwd,
                 PasswordCodec::enCode(QStringLiteral("abc12345")));
    }

    void dialogLeftWithoutChange()
    {
        test::CredentialPlatform platform(QStringLiteral("sqlite"), QStringLiteral("leave"));
        // changePassword does not return until the dialog closes, so the click is queued
        // beforehand. The timer fires once the dialog's own event loop runs, and by then the
        // dialog is the active modal widget.
        QTimer::singleShot(0, [] {
            auto *d = qobject_cast<PasswordDialog *>(QApplication::activeModalWidget());
            QVERIFY(d);
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        });
        // The preset text shows that the output is left alone when the user leaves without a
        // change.
        QString newPassword = QStringLiteral("unchanged");
        QVERIFY(!PasswordDialog::changePassword(QStringLiteral("f0000042"), nullptr, &newPassword));
        QCOMPARE(newPassword, QStringLiteral("unchanged"));
    }
};

// This test opens real widgets, so it needs the full application object that QTEST_MAIN creates.
QTEST_MAIN(TestPasswordChange)
#include "tst_passwordchange.moc"
