// The claim-mailing authentication code: the stored layout and its scrambling, the keyed making of
// the code, the confirmation code with its one-minute anchor, and the registration dialog's rules
// (press counter, default and empty claim passwords, re-registration, query) on both engines.

#include "tests/claims/MailingFixture.h"

#include "claims/AuthCode.h"
#include "claims/AuthCodeRules.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace ravo;
using namespace ravo::claims;
using test::MailingFixture;

namespace {

// Flattens each row to store/vendor/ok_yn/cfm_key/note so that a whole run compares as one list,
// row order included. A row the run did not touch reads "110102/20001001///".
QStringList results(const AuthCodeRules &rules)
{
    QStringList out;
    for (const AuthCodeRow &r : rules.rows())
        out << r.bran_comp + QLatin1Char('/') + r.fcty_no + QLatin1Char('/') + r.ok_yn + QLatin1Char('/') +
                   r.cfm_key + QLatin1Char('/') + r.note();
    return out;
}

// Sets the password of every row, not just of those in the map: a row without an entry gets a null
// string, which wipes what was typed before. The key is store plus vendor, as in "11010120001001".
void type(AuthCodeRules &rules, const QMap<QString, QString> &passwords)
{
    for (int i = 0; i < rules.rows().size(); ++i) {
        const AuthCodeRow &r = rules.rows().at(i);
        rules.setTypedPassword(i, passwords.value(r.bran_comp + r.fcty_no));
    }
}

} // namespace

// The first three tests exercise AuthCode alone and run once. The others build their own
// MailingFixture with a tag of their own and run once per engine, so no test depends on rows
// another one left.
class TestAuthCode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storedLayout();
    void codeMaking();
    void installationKey();
    void confirmation_data() { engineRows(); }
    void confirmation();
    void registration_data();
    void registration();
    void pressCounter_data() { engineRows(); }
    void pressCounter();
    void reRegistration_data();
    void reRegistration();
    void preconditions_data() { engineRows(); }
    void preconditions();
    void query_data() { engineRows(); }
    void query();

private:
    // Serves the tests whose only column is the engine. Those with further columns loop over
    // test::engines() themselves.
    static void engineRows()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
};

// The value has fixed positions: 8 characters of user code, 8 of scrambled code, 4 of padding and
// 8 of processor, 28 in all. Code that cuts it by position relies on these widths.
void TestAuthCode::storedLayout()
{
    const QString value = AuthCode::keyValue(QStringLiteral("u0200010"), QStringLiteral("k3m9x2ab"),
                                             QStringLiteral("000906EA"));
    QCOMPARE(value.size(), 28);
    QCOMPARE(value.left(8), QStringLiteral("u0200010"));
    QCOMPARE(value.mid(20, 8), QStringLiteral("000906EA"));
    // The code is stored scrambled, not in clear, and comes back from characters 9-16.
    QVERIFY(value.mid(8, 8) != QStringLiteral("k3m9x2ab"));
    QCOMPARE(AuthCode::registeredCode(value), QStringLiteral("k3m9x2ab"));
    // Padding is the same scrambled filler character.
    QCOMPARE(value.mid(16, 4), QString(4, value.at(16)));

    // One-to-one over digits and letters, lower case out, other characters untouched.
    const QString all = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    const QString scrambled = AuthCode::scramble(all);
    // A set drops repeats, so 36 members from 36 inputs show that no two characters scramble to
    // the same one. Without that, unscrambling could not be exact.
    QCOMPARE(QSet<QChar>(scrambled.cbegin(), scrambled.cend()).size(), 36);
    for (const QChar c : scrambled)
        QVERIFY(c.isDigit() || (c.isLower() && c.isLetter()));
    QCOMPARE(AuthCode::unscramble(scrambled), all);
    // Letter case is lost in scrambling, which is why the tests below compare a stored code in
    // lower case and a shown one in upper case.
    QCOMPARE(AuthCode::scramble(QStringLiteral("ABC")), AuthCode::scramble(QStringLiteral("abc")));
    QCOMPARE(AuthCode::scramble(QStringLiteral("-_ ")), QStringLiteral("-_ "));
}

// Holds three of the four inputs fixed and changes one at a time, so each inequality shows that
// this input takes part in the code.
void TestAuthCode::codeMaking()
{
    const QByteArray key(32, '\x11');
    const QString user = QStringLiteral("u0200010");
    const QString cpu = QStringLiteral("000906EA");
    const QString at10 = AuthCode::hourStamp(QDateTime(QDate(2026, 12, 26), QTime(10, 5)));
    // The stamp drops the minutes: 10:05 and 10:59 both give 2026122610, so the code holds for the
    // clock hour and not for sixty minutes from its making.
    QCOMPARE(at10, QStringLiteral("2026122610"));
    const QString code = AuthCode::make(key, user, at10, cpu);
    QCOMPARE(code.size(), 8);
    for (const QChar c : code)
        QVERIFY(c.isDigit() || (c.isLower() && c.isLetter()));
    // Same user, same PC, same hour: the same code.
    QCOMPARE(
        AuthCode::make(key, user, AuthCode::hourStamp(QDateTime(QDate(2026, 12, 26), QTime(10, 59))), cpu),
        code);
    // Another hour, another PC, another user, another installation: another code.
    QVERIFY(AuthCode::make(key, user, QStringLiteral("2026122611"), cpu) != code);
    QVERIFY(AuthCode::make(key, user, at10, QStringLiteral("000806EC")) != code);
    QVERIFY(AuthCode::make(key, QStringLiteral("u1200010"), at10, cpu) != code);
    // Only the key bytes differ here, so user, hour and processor are not enough to work the code
    // out.
    QVERIFY(AuthCode::make(QByteArray(32, '\x12'), user, at10, cpu) != code);
}

// Points the settings at a temporary folder, lets the first call create the key, then checks that
// a later call reads the same key back and that a damaged file is replaced.
void TestAuthCode::installationKey()
{
    QTemporaryDir dir;
    // Kept so that the variable can be put back at the end; null means that it was not set at all.
    const QByteArray before = qgetenv("RAVO_SETTINGS");
    // The "site" folder does not exist yet in the fresh directory, so the first call has to create
    // it as well.
    qputenv("RAVO_SETTINGS", QDir(dir.path()).filePath(QStringLiteral("site/ravo.ini")).toLocal8Bit());
    QString problem;
    const QByteArray key = AuthCode::installationKey(&problem);
    QVERIFY2(!key.isEmpty(), qPrintable(problem));
    QCOMPARE(key.size(), 32);
    const QString path = AuthCode::keyFilePath();
    // The key file lies in the same folder as the settings file.
    QCOMPARE(QFileInfo(path).dir().path(), QDir(dir.path()).filePath(QStringLiteral("site")));
    // Private to the user: only the owner may read or write it.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                         QFile::WriteOther | QFile::ReadOwner | QFile::WriteOwner),
             QFile::ReadOwner | QFile::WriteOwner);
    // The second call must read the stored key. A new key on every call would make a different
    // code for the same user, hour and PC.
    QCOMPARE(AuthCode::installationKey(), key);
    // A damaged file gives a new key rather than a predictable one.
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Five characters and a line end are too few to yield 32 bytes.
    damaged.write("short\n");
    // Closing flushes the bytes, so the next call sees the damaged content.
    damaged.close();
    const QByteArray renewed = AuthCode::installationKey();
    QCOMPARE(renewed.size(), 32);
    QVERIFY(renewed != key);
    // qgetenv returns null for an unset variable but an empty, non-null value for one set to
    // nothing, so each case is restored as it was.
    if (before.isNull())
        qunsetenv("RAVO_SETTINGS");
    else
        qputenv("RAVO_SETTINGS", before);
}

// Walks one code along a timeline. The request at 0 seconds sets the anchor, 30 seconds gives the
// same digits, 90 seconds is past the minute and gives new ones with a new anchor, and 120 seconds
// repeats those because it is only 30 seconds after the second anchor.
void TestAuthCode::confirmation()
{
    QFETCH(QString, engine);
    MailingFixture f(engine, QStringLiteral("authconfirm"));
    // Registers one link only; vendor 20001002 at the same store stays unregistered for the last
    // check.
    const QString code = f.registerCode({{f.StoreA + f.Vendor, f.PasswordA}});
    QCOMPARE(code.size(), 8);

    // One object serves all the requests because it carries the anchor from one to the next.
    ConfirmationCodes codes(f.central(), f.clock, f.key);
    const auto first = codes.request(f.StoreA, f.Vendor, code.toLower());
    QVERIFY(first);
    QCOMPARE(first->size(), 6);
    for (const QChar c : *first)
        QVERIFY(c.isDigit());
    // Any letter case of the typed code.
    QCOMPARE(codes.request(f.StoreA, f.Vendor, code.toUpper()), first);
    QString mixed = code.toLower();
    mixed[0] = mixed[0].toUpper();
    QCOMPARE(codes.request(f.StoreA, f.Vendor, mixed), first);

    f.clock.advanceSecs(30);
    QCOMPARE(codes.request(f.StoreA, f.Vendor, code), first);
    f.clock.advanceSecs(60); // 90 seconds after the anchor
    const auto later = codes.request(f.StoreA, f.Vendor, code);
    QVERIFY(later);
    QVERIFY(*later != *first);
    // The anchor moves to the time of the request, 90 seconds, and not to the end of the first
    // minute at 60.
    QCOMPARE(codes.anchor(), f.clock.pcNow());
    f.clock.advanceSecs(30);
    QCOMPARE(codes.request(f.StoreA, f.Vendor, code), later);

    // A wrong code, a link without a registration.
    QVERIFY(!codes.request(f.StoreA, f.Vendor, QStringLiteral("zzzzzzzz")));
    // The code itself is right, but it counts only for the link it was registered for.
    QVERIFY(!codes.request(f.StoreA, f.VendorB, code));
}

// Each row lists the typed passwords, the rows expected afterwards, the closing message, the
// message boxes and the links stored. CODE stands in for the real code, which is known only once
// the test runs. A non-empty box list also means that the run must ask for the dialog to be
// closed.
void TestAuthCode::registration_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("typed"); // store+vendor=password
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("registered");
    const QString tooSimple = QStringLiteral("您輸入的請款密碼 太簡單! 不符合安全原則! 因此不能幫您註冊!\n"
                                             "請先至 [應收帳請款作業] 修改您的請款密碼, 再來註冊.");
    for (const QString &engine : test::engines()) {
        // Streams the engine first, so the chains below begin with the typed passwords. The engine
        // in the name keeps the row names distinct between engines.
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name))) << engine;
        };
        row("two links registered")
            << QStringList{QStringLiteral("11010120001001=5566"), QStringLiteral("11010120001002=7788")}
            << QStringList{QStringLiteral("110101/20001001/Y/CODE/成功"),
                           QStringLiteral("110101/20001002/Y/CODE/成功"),
                           QStringLiteral("110102/20001001///"), QStringLiteral("110201/20001001///")}
            << QStringLiteral("執行完畢. 共 2 筆成功.") << QStringList{}
            << QStringList{QStringLiteral("11010120001001"), QStringLiteral("11010120001002")};
        // Store 110102 has SQL NULL as its claim password, so no typed text can match it. The
        // failure is counted and the run still goes on to register 110201.
        row("empty claim password of the link never registers")
            << QStringList{QStringLiteral("11010220001001=anything"), QStringLiteral("11020120001001=9900")}
            << QStringList{QStringLiteral("110101/20001001///"), QStringLiteral("110101/20001002///"),
                           QStringLiteral("110102/20001001/N/請款密碼錯誤/失敗"),
                           QStringLiteral("110201/20001001/Y/CODE/成功")}
            << QStringLiteral("執行完畢. 共 1 筆成功，1 筆失敗!") << QStringList{}
            << QStringList{QStringLiteral("11020120001001")};
        // 5567 is one digit off the right 5566: one failure is counted and nothing is stored.
        row("wrong claim password") << QStringList{QStringLiteral("11010120001001=5567")}
                                    << QStringList{QStringLiteral("110101/20001001/N/請款密碼錯誤/失敗"),
                                                   QStringLiteral("110101/20001002///"),
                                                   QStringLiteral("110102/20001001///"),
                                                   QStringLiteral("110201/20001001///")}
                                    << QStringLiteral("執行完畢. 共 0 筆成功，1 筆失敗!") << QStringList{}
                                    << QStringList{};
        // Rows are handled in list order. The first is registered and stays so, the second stops
        // the run, and 110201 is never reached although its 9900 is right. The closing message
        // stays empty because the box takes its place.
        row("default claim password ends the run")
            << QStringList{QStringLiteral("11010120001001=5566"), QStringLiteral("11010120001002=52839406"),
                           QStringLiteral("11020120001001=9900")}
            << QStringList{QStringLiteral("110101/20001001/Y/CODE/成功"),
                           QStringLiteral("110101/20001002/N/請款密碼太簡單/失敗"),
                           QStringLiteral("110102/20001001///"), QStringLiteral("110201/20001001///")}
            << QString() << QStringList{tooSimple} << QStringList{QStringLiteral("11010120001001")};
        // Reported through the message alone: no box appears and the outcome is still Done.
        row("nothing typed") << QStringList{}
                             << QStringList{QStringLiteral("110101/20001001///"),
                                            QStringLiteral("110101/20001002///"),
                                            QStringLiteral("110102/20001001///"),
                                            QStringLiteral("110201/20001001///")}
                             << QStringLiteral("請輸入 請款密碼!") << QStringList{} << QStringList{};
    }
}

void TestAuthCode::registration()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, registered);
    // The fixture's constructor sets ctrl_code9 to 'Y' on the links that exist by then. The link
    // added next comes too late for that update, so it must be absent from the rows.
    MailingFixture f(engine, QStringLiteral("authregister"));
    // A link the store has not opened for mailing is not listed.
    f.link(QStringLiteral("110103"), f.Vendor, f.Supplier, QStringLiteral("1234"));

    AuthCodeRules rules(f.central(), f.prompter, f.clock, f.key, f.Processor);
    QVERIFY(rules.open());
    QCOMPARE(rules.userCode(), QStringLiteral("u0200010"));
    QMap<QString, QString> passwords;
    // The part before the first '=' is the link and all the rest is the password, so a password
    // may itself contain '='.
    for (const QString &t : typed)
        passwords.insert(t.section(QLatin1Char('='), 0, 0), t.section(QLatin1Char('='), 1));
    // The dialog makes the code only once some claim password is typed.
    type(rules, {{f.StoreA + f.Vendor, f.PasswordA}});
    const QString code = rules.getCode();
    QCOMPARE(code, code.toUpper());
    // Replaces the password that was typed only to obtain the code. Links the data row does not
    // name become empty again, so "nothing typed" really starts with nothing.
    type(rules, passwords);
    const AuthCodeRules::Outcome outcome = rules.registerCodes();
    QCOMPARE(outcome, boxes.isEmpty() ? AuthCodeRules::Outcome::Done : AuthCodeRules::Outcome::CloseDialog);
    // replaceInStrings changes the list in place and returns it, putting the code just made where
    // CODE stood.
    QCOMPARE(results(rules), expected.replaceInStrings(QStringLiteral("CODE"), code));
    QCOMPARE(rules.message(), message);
    QCOMPARE(f.prompter.texts, boxes);
    // Also true for the run that was cut short, because its first link had been stored by then.
    QCOMPARE(rules.anyRegistered(), !registered.isEmpty());

    // The sort order matches the order of the expected links, so the lists can be compared
    // directly.
    const auto rows = f.central().records(QStringLiteral(
        "select bran_comp, fcty_no, user_id, comp_no, key_type, key_value from cfmdkey order by"
        " bran_comp, fcty_no"));
    QStringList stored;
    for (const QSqlRecord &r : rows) {
        stored << Db::text(r.value(0)) + Db::text(r.value(1));
        QCOMPARE(Db::text(r.value(2)), QStringLiteral("u0200010"));
        QCOMPARE(Db::text(r.value(3)), QStringLiteral("200010"));
        QCOMPARE(Db::text(r.value(4)), QStringLiteral("A"));
        const QString value = Db::text(r.value(5));
        QCOMPARE(value.left(8), QStringLiteral("u0200010"));
        // The dialog shows the code in upper case, while the stored one unscrambles to lower case.
        QCOMPARE(AuthCode::registeredCode(value), code.toLower());
        // Reads to the end of the value, so nothing may follow the processor part.
        QCOMPARE(value.mid(20), f.Processor);
    }
    // An exact match, so a failed or untyped link must not have left a row.
    QCOMPARE(stored, registered);
}

// Ten presses are allowed and the eleventh closes the dialog. The wrong password 5567 makes each
// press fail, so nothing gets registered and no question about registering again mixes into the
// prompter's texts.
void TestAuthCode::pressCounter()
{
    QFETCH(QString, engine);
    MailingFixture f(engine, QStringLiteral("authpress"));
    AuthCodeRules rules(f.central(), f.prompter, f.clock, f.key, f.Processor);
    QVERIFY(rules.open());
    type(rules, {{f.StoreA + f.Vendor, QStringLiteral("5567")}});
    rules.getCode();
    for (int press = 1; press <= 10; ++press)
        QCOMPARE(rules.registerCodes(), AuthCodeRules::Outcome::Done);
    QVERIFY(f.prompter.texts.isEmpty());
    QCOMPARE(rules.registerCodes(), AuthCodeRules::Outcome::CloseDialog);
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("對不起!次數超過!請離開再進入!")});
    // Opening the dialog again starts the count afresh.
    QVERIFY(rules.open());
    type(rules, {{f.StoreA + f.Vendor, f.PasswordA}});
    rules.getCode();
    // The same rules object has already used up its presses, so Done here shows that open() resets
    // the count, not the constructor.
    QCOMPARE(rules.registerCodes(), AuthCodeRules::Outcome::Done);
    QCOMPARE(rules.message(), QStringLiteral("執行完畢. 共 1 筆成功."));
}

void TestAuthCode::reRegistration_data()
{
    QTest::addColumn<QString>("engine");
    // Held as an int to suit the column type and turned back into a Prompter::Answer in the test.
    QTest::addColumn<int>("answer");
    for (const QString &engine : test::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral(" yes overwrites both")))
            << engine << int(Prompter::Yes);
        QTest::newRow(qPrintable(engine + QStringLiteral(" no keeps both"))) << engine << int(Prompter::No);
    }
}

// Registers two links, then registers them again an hour later under a new code and checks what
// each answer leaves stored.
void TestAuthCode::reRegistration()
{
    QFETCH(QString, engine);
    QFETCH(int, answer);
    MailingFixture f(engine, QStringLiteral("authagain"));
    const QMap<QString, QString> both{{f.StoreA + f.Vendor, f.PasswordA},
                                      {f.StoreA + f.VendorB, f.PasswordB}};
    const QString old = f.registerCode(both);
    // A first registration asks nothing, so the list is still empty and the question below is its
    // only entry.
    QVERIFY(f.prompter.texts.isEmpty());

    f.clock.advanceSecs(3600); // a new hour makes a new code
    AuthCodeRules rules(f.central(), f.prompter, f.clock, f.key, f.Processor);
    QVERIFY(rules.open());
    type(rules, both);
    const QString fresh = rules.getCode();
    QVERIFY(fresh != old);
    // Must be queued before registerCodes, which puts the question while it runs.
    f.prompter.answerNext(Prompter::Answer(answer));
    QCOMPARE(rules.registerCodes(), AuthCodeRules::Outcome::Done);
    // One question for the whole run, however many links were registered before.
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("您以前曾經註冊過! 是否要重新註冊")});
    // Yes stores the new code for both links; No leaves the old one for both.
    const QString now = answer == Prompter::Yes ? fresh : old;
    // The vendor number alone finds a single row, because each vendor was registered at store
    // 110101 only.
    for (const QString &vendor : {f.Vendor, f.VendorB})
        QCOMPARE(AuthCode::registeredCode(
                     f.text(QStringLiteral("select key_value from cfmdkey where fcty_no = :v"),
                            {{QStringLiteral("v"), vendor}}))
                     .toUpper(),
                 now);
    // After No the outcome is Done as well, but the message stays empty since nothing was carried
    // out.
    QCOMPARE(rules.message(), answer == Prompter::Yes ? QStringLiteral("執行完畢. 共 2 筆成功.") : QString());
}

// Goes through the refusals in the order a user would meet them. The prompter collects their
// texts, which are compared together so that their order is checked too.
void TestAuthCode::preconditions()
{
    QFETCH(QString, engine);
    MailingFixture f(engine, QStringLiteral("authpre"));
    AuthCodeRules rules(f.central(), f.prompter, f.clock, f.key, f.Processor);
    QVERIFY(rules.open());
    QCOMPARE(rules.getCode(), QString());
    type(rules, {{f.StoreA + f.Vendor, f.PasswordA}});
    // A password is typed, but no code has been fetched yet.
    QCOMPARE(rules.registerCodes(), AuthCodeRules::Outcome::Refused);
    const QString code = rules.getCode();
    // Changes the last character only, and always to a different one: a code ending in 0 gets 1,
    // any other ending gets 0.
    rules.setShownCode(code.left(7) +
                       (code.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0')));
    QCOMPARE(rules.registerCodes(), AuthCodeRules::Outcome::Refused);
    // Typed back in lower case it is the same code.
    rules.setShownCode(code.toLower());
    QCOMPARE(rules.registerCodes(), AuthCodeRules::Outcome::Done);
    // One text for each of the three refusals; the successful registration adds none.
    QCOMPARE(f.prompter.texts,
             (QStringList{QStringLiteral("請先輸入 請款密碼!"), QStringLiteral("請先取得 認證碼(8碼) !"),
                          QStringLiteral("認證碼 錯誤 !")}));

    // A supplier no store opened mailing for.
    f.prompter.texts.clear();
    // Withdraws mailing from every link behind the dialog's back, so open() has to read the links
    // afresh.
    f.exec(QStringLiteral("update fctycomp set ctrl_code9 = 'N'"));
    QVERIFY(rules.open());
    // An empty list is not a failure of open(); the two calls together give exactly one message.
    QVERIFY(rules.rows().isEmpty());
    QCOMPARE(rules.getCode(), QString());
    QCOMPARE(f.prompter.texts,
             QStringList{QStringLiteral("您尚未被店家授權使用本功能! 請向您的店家提出申請!")});

    // Only the session's own user code.
    f.prompter.texts.clear();
    // Shortened from "u0200010", so it no longer fits the supplier of the session. The fixture's
    // destructor resets the session afterwards.
    SessionContext::current().user_id = QStringLiteral("u02000");
    QVERIFY(!rules.open());
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("使用者代號錯誤!")});
}

void TestAuthCode::query()
{
    QFETCH(QString, engine);
    MailingFixture f(engine, QStringLiteral("authquery"));
    // Registered through a rules object that is gone by now, so the query has to get the code from
    // the database.
    const QString code = f.registerCode({{f.StoreA + f.Vendor, f.PasswordA}});
    AuthCodeRules rules(f.central(), f.prompter, f.clock, f.key, f.Processor);
    QVERIFY(rules.open());
    type(rules, {{f.StoreA + f.Vendor, f.PasswordA},
                 {f.StoreA + f.VendorB, f.PasswordB},
                 {f.StoreB + f.Vendor, QStringLiteral("52839406")},
                 {f.OtherGroupStore + f.Vendor, QStringLiteral("0000")}});
    // A leftover code, there to show that the query clears the field.
    rules.setShownCode(QStringLiteral("ABCDEFGH"));
    QVERIFY(rules.queryCodes());
    QCOMPARE(rules.shownCode(), QString());
    // Covers four cases: registered, right password without a registration, default password,
    // wrong password. Store 110102 has no claim password, yet reports the default one as too
    // simple, so that check comes before the comparison with the stored password. Unlike in
    // registration, the default password does not end the run: 110201 still gets its answer.
    QCOMPARE(results(rules),
             (QStringList{QStringLiteral("110101/20001001/Q/") + code + QStringLiteral("/查詢"),
                          QStringLiteral("110101/20001002/Q//查詢"),
                          QStringLiteral("110102/20001001/Q/請款密碼太簡單/查詢"),
                          QStringLiteral("110201/20001001/Q/請款密碼錯誤!/查詢")}));
    // The empty map wipes all the typed passwords. The query still succeeds and puts its request
    // for a password into the row.
    type(rules, {});
    QVERIFY(rules.queryCodes());
    QCOMPARE(rules.rows().first().cfm_key, QStringLiteral("請輸入請款密碼"));
}

// No GUI application is needed, because the scripted prompter answers in place of real boxes. The
// include below brings in the moc code that a Q_OBJECT class inside a .cpp file requires.
QTEST_GUILESS_MAIN(TestAuthCode)
#include "tst_authcode.moc"
