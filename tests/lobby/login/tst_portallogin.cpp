// The portal's login as the central database and the platform's tables decide it: the password checked
// by the database itself, then the project row, suspension, version window, the same-user rule, the
// session log row and the account check with its approval notice and its 30-second limit.

#include "tests/credentials/CredentialFixture.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/library/ImLib.h"
#include "foundation/sessionlog/RunControl.h"
#include "lobby/PortalLogin.h"
#include "platform/Settings.h"

#include <QTemporaryDir>

using namespace ravo;
using namespace ravo::lobby;

namespace {

const QString kCompany = QStringLiteral("200010");
// seed() stores this as the company's tax_no, and it is the account typed in a normal login.
// kOldTaxNo counts only after the approval test has written it to old_tax_no.
const QString kTaxNo = QStringLiteral("22099131");
const QString kOldTaxNo = QStringLiteral("04595257");
const QString kPassword = QStringLiteral("Rt5kq9Lm");
// Reaches the portal through RAVO_PC_NAME and comes back in create_pc, which lets a test tell its
// own run from one on another computer.
const QString kPc = QStringLiteral("pc-portal");

// A failed statement ends the whole run, because the checks after it would otherwise be judged
// against half-prepared tables.
void run(const Db &db, const QString &sql, const Params &params = {})
{
    DbError e;
    if (!db.run(sql, params, &e))
        qFatal("seed: %s", qPrintable(e.detail()));
}

// Fills the tables so that an unchanged login is accepted; tests then alter one thing at a time.
// It only inserts, so it must run once on a fresh platform.
void seed(const Db &central, const QString &userId)
{
    // The window from v100.01.01 to v100.12.31 takes in the program's version, and curr_ver calls
    // for no update hint. Moving one of the three values is enough for a version row below.
    run(central,
        QStringLiteral("insert into ssproj (proj_id, curr_ver, begin_ver, end_ver, force_update, stop_run)"
                       " values ('lobbyx', 'v100.07.07', 'v100.01.01', 'v100.12.31', 'Y', '')"));
    // The last value, 30, comes back as msg_sec in the session context after an accepted login.
    run(central, QStringLiteral("insert into sstmct (stop_sec, main_max_in, vip_max_in, oe_max_in, ap_max_in,"
                                " msg_sec) values (3600, 10, 20, 10, 5, 30)"));
    run(central, QStringLiteral("insert into misctl (ctl_code, ctl_desc) values ('1', 'x')"));
    // bran_comp ties the user to the company row in imbran and to the account row in imfcty_ask,
    // so the three must use the same kCompany.
    run(central,
        QStringLiteral("insert into ssuser (user_id, user_name, user_level, sa_yn, bran_comp,"
                       " mail_box_yn, max_login_cnt) values (:u, '王小明', 'B', 'N', :c, 'Y', 1)"),
        {{QStringLiteral("u"), userId}, {QStringLiteral("c"), kCompany}});
    run(central,
        QStringLiteral(
            "insert into imbran (bran_comp, bran_name, bran_bname, store_type, bran_addr, bran_tel,"
            " bran_fax) values (:c, '大同食品股份有限公司', '大同食品', '0',"
            " '新北市板橋區文化路二段5號', '02-8765432', '02-8765433')"),
        {{QStringLiteral("c"), kCompany}});
    // With old_tax_no, verify_ok and start_using empty no change of number is pending, so the
    // account is compared with tax_no and no notice appears.
    run(central,
        QStringLiteral("insert into imfcty_ask (comp_no, tax_no, old_tax_no, verify_ok, start_using)"
                       " values (:c, :t, '', '', '')"),
        {{QStringLiteral("c"), kCompany}, {QStringLiteral("t"), kTaxNo}});
}

} // namespace

// A test or data row creates its own database platform for one engine, changes the seeded rows,
// logs in through PortalLogin and then reads the central tables back. Clock, prompter, session
// context and connections are shared by the process, so init() renews the login state between rows
// while the clock simply runs on.
class TestPortalLogin : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    // A fixed start makes the date label and the times in the messages predictable.
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(9, 30))};
    ScriptedPrompter m_prompter;

    // Owns the databases of one test, so it has to stay alive as long as a login or query uses
    // them. The unique_ptr makes it movable but not copyable.
    struct Platform
    {
        std::unique_ptr<test::CredentialPlatform> platform;
        QString userId;
    };
    // The user id is created first, because both the account and the seeded ssuser row must carry
    // the same one. The tag keeps the tests' platforms apart by name.
    Platform platform(const QString &engine, const QString &tag)
    {
        Platform p;
        p.platform = std::make_unique<test::CredentialPlatform>(engine, tag);
        p.userId = p.platform->uniqueUserId(QLatin1Char('u'));
        p.platform->addUser(
            {p.userId, kPassword, QString(), QStringLiteral("Db5ecret9"), {}, QStringLiteral("Y")});
        p.platform->withBoth([&](const Db &central, const Db &) { seed(central, p.userId); });
        return p;
    }
    // Reads a single value from the central database. QVERIFY2 inside the lambda leaves only the
    // lambda: a failed query marks the test as failed, but the caller still goes on with whatever
    // value came back.
    static QVariant central(const Platform &p, const QString &sql, const Params &params = {})
    {
        QVariant v;
        p.platform->withBoth([&](const Db &db, const Db &) {
            DbError e;
            v = db.scalar(sql, params, &e);
            QVERIFY2(!e, qPrintable(e.detail()));
        });
        return v;
    }
    // Goes through run(), so a statement that fails here ends the whole run instead of returning
    // an error.
    static void change(const Platform &p, const QString &sql, const Params &params = {})
    {
        p.platform->withBoth([&](const Db &db, const Db &) { run(db, sql, params); });
    }

private Q_SLOTS:
    // The environment is set before the first connection, so that ODBC reads its data sources from
    // the temporary home and not from the account running the tests. The clock and prompter become
    // the process-wide ones that the login code picks up.
    void initTestCase()
    {
        test::useScratchRoot();
        qputenv("ODBCINI", m_home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("RAVO_PC_NAME", kPc.toUtf8());
        Clock::setCurrent(&m_clock);
        Prompter::setCurrent(&m_prompter);
    }
    // Earlier logins are forgotten before the credential login is installed and the session
    // prepared; attempt() below repeats this order for its own fresh starts.
    void init()
    {
        test::forgetLogins();
        // Assigns into the existing object instead of creating another, so the pointer given to
        // Prompter::setCurrent() stays valid while old texts and answers vanish.
        m_prompter = ScriptedPrompter();
        LoginSetup::installCredentialLogin();
        PortalLogin::prepareSession();
        ImLib::instance().initialize();
    }
    // Both globals point at members of this object and must be cleared before it is destroyed.
    void cleanupTestCase()
    {
        Clock::setCurrent(nullptr);
        Prompter::setCurrent(nullptr);
    }

    void passwordIsCheckedByTheDatabase_data();
    void passwordIsCheckedByTheDatabase();
    void checksInOrder_data();
    void checksInOrder();
    void approvedChangeEndsUntilTheNewNumberIsUsed_data() { engineRows(); }
    void approvedChangeEndsUntilTheNewNumberIsUsed();
    void missingBusinessNumberEndsAfterThirtySeconds_data() { engineRows(); }
    void missingBusinessNumberEndsAfterThirtySeconds();
    void operatorLoginIsOffUnlessConfigured();

private:
    // Shared by the tests whose only parameter is the engine. It is not a slot, so QtTest does not
    // run it as a test.
    static void engineRows()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
};

// The wrong password differs from the right one only in its last character, so a comparison that
// stops early would be noticed.
void TestPortalLogin::passwordIsCheckedByTheDatabase_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    for (const QString &engine : test::engines()) {
        QTest::addRow("%s right", qPrintable(engine)) << engine << kPassword << true;
        QTest::addRow("%s wrong", qPrintable(engine)) << engine << QStringLiteral("Rt5kq9Lx") << false;
        QTest::addRow("%s empty", qPrintable(engine)) << engine << QString() << false;
    }
}

// Whether or not the database accepts the password, the typed text and the user id must stay
// available afterwards; both are compared in the refused rows too.
void TestPortalLogin::passwordIsCheckedByTheDatabase()
{
    QFETCH(QString, engine);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    const Platform p = platform(engine, QStringLiteral("pw"));
    PortalLogin login;
    login.installLogin({p.userId, password, kTaxNo});
    QCOMPARE(login.connect(), accepted);
    QCOMPARE(login.loginPasswordText(), password);
    QCOMPARE(SessionContext::current().user_id, p.userId);
}

// Each row differs from the accepted one in a single point, so the message shows which check
// stopped the login. The changes are plain SQL run on the seeded tables, and outcomes are stored
// as int to fit the column type.
void TestPortalLogin::checksInOrder_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<int>("earlierRunStamped"); // minutes ago; -1: no earlier run
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("outcome");
    const int accepted = int(PortalLogin::Outcome::Accepted);
    const int end = int(PortalLogin::Outcome::End);
    const int web = int(PortalLogin::Outcome::OpenWebAndEnd);
    // The warning, then the server time when the other run's stamp stops blocking (filled in below).
    const QString sameUser = QStringLiteral(
        "警告! 目前有相同使用者正在執行本系統!\r      其電腦名稱為 pc-other\r"
        "      (相同使用者同時段僅能執行1個相同功能)\r      (如果您是因為斷訊,則請10分鐘後再進入)\r"
        "      請先退出再執行!\r      (請於 %1 後再進入)");
    for (const QString &e : test::engines()) {
        const char *n = qPrintable(e);
        QTest::addRow("%s accepted", n) << e << QStringList() << -1 << kTaxNo << QStringList() << accepted;
        QTest::addRow("%s project missing", n)
            << e << QStringList{QStringLiteral("delete from ssproj")} << -1 << kTaxNo
            << QStringList{QStringLiteral("對不起!專案代碼錯誤!(lobbyx)")} << end;
        QTest::addRow("%s suspended", n)
            << e << QStringList{QStringLiteral("update ssproj set stop_run = 'Y'")} << -1 << kTaxNo
            << QStringList{QStringLiteral("對不起!系統維護中!本系統暫停使用!")} << end;
        QTest::addRow("%s too old", n)
            << e << QStringList{QStringLiteral("update ssproj set begin_ver = 'v100.08.01'")} << -1 << kTaxNo
            << QStringList{(QStringLiteral("[主畫面] 版本不符! 請上網版本更新!(網址 ") + Settings::instance().value(QStringLiteral("network/web_address")) + QStringLiteral(" )"))} << web;
        QTest::addRow("%s too new", n)
            << e << QStringList{QStringLiteral("update ssproj set end_ver = 'v100.07.06'")} << -1 << kTaxNo
            << QStringList{(QStringLiteral("[主畫面] 版本不符! 請上網版本更新!(網址 ") + Settings::instance().value(QStringLiteral("network/web_address")) + QStringLiteral(" )"))} << web;
        // curr_ver lies above the program's version, but the window still includes it. That gives
        // a recommendation only, and the login goes on to Accepted.
        QTest::addRow("%s newer version", n)
            << e << QStringList{QStringLiteral("update ssproj set curr_ver = 'v100.08.01'")} << -1 << kTaxNo
            << QStringList{QStringLiteral("[主畫面]有新版本! 建議您版本更新.")} << accepted;
        // 9 minutes is inside the 10-minute limit and blocks; the next row's 11 minutes is past it
        // and lets the login through without a text.
        QTest::addRow("%s same user 9 minutes ago", n)
            << e << QStringList() << 9 << kTaxNo << QStringList{sameUser} << end;
        QTest::addRow("%s same user 11 minutes ago", n)
            << e << QStringList() << 11 << kTaxNo << QStringList() << accepted;
        QTest::addRow("%s wrong account", n) << e << QStringList() << -1 << QStringLiteral("12345675")
                                             << QStringList{QStringLiteral("帳號錯誤!無法繼續!")} << end;
        QTest::addRow("%s empty account", n)
            << e << QStringList() << -1 << QString() << QStringList{QStringLiteral("帳號錯誤!無法繼續!")} << end;
    }
}

// Prepares the row's situation, logs in with the right password and then compares the prompts, the
// outcome, the ssulog rows and the session context. The log rows show how far the login got, which
// the outcome alone does not.
void TestPortalLogin::checksInOrder()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, changes);
    QFETCH(int, earlierRunStamped);
    QFETCH(QString, account);
    QFETCH(QStringList, texts);
    QFETCH(int, outcome);
    const Platform p = platform(engine, QStringLiteral("order"));
    // Taken once before the login, so the stamps written to ssulog and the time expected in the
    // message have the same base.
    const QDateTime now = m_clock.serverNow();
    for (const QString &sql : std::as_const(changes))
        change(p, sql);
    // Both same-user rows start their run 3000 seconds ago and differ only in active_time. Since
    // one blocks and the other does not, the last sign of life decides, not the start.
    if (earlierRunStamped >= 0)
        change(p,
               QStringLiteral("insert into ssulog (id_no, user_id, prog_id, start_time, check_in, check_out,"
                              " create_pc, active_time) values (901, :u, 'lobby', :started, 'Y', '',"
                              " 'pc-other', :active)"),
               {{QStringLiteral("u"), p.userId},
                {QStringLiteral("started"), now.addSecs(-3000)},
                {QStringLiteral("active"), now.addSecs(-60 * earlierRunStamped)}});
    PortalLogin login;
    login.installLogin({p.userId, kPassword, account});
    QVERIFY(login.connect());
    int gxpodbCalls = 0;
    // The callback counts its calls and reports success; an accepted login must call it exactly
    // once.
    const PortalLogin::Result result = login.afterLogin([&] {
        ++gxpodbCalls;
        return true;
    });
    // Fills in the time at which the other run stops blocking. A stamp 9 minutes old leaves 10 - 9
    // = 1 minute, so now plus 60 seconds is expected.
    if (earlierRunStamped >= 0 && !texts.isEmpty())
        texts.first() = texts.first().arg(
            now.addSecs(60 * (10 - earlierRunStamped)).toString(QStringLiteral("HH:mm:ss")));
    // Comparing the whole list also catches an additional message or a wrong order.
    QCOMPARE(m_prompter.texts, texts);
    QCOMPARE(int(result.outcome), outcome);
    const Params own{{QStringLiteral("pc"), kPc}};
    // Limiting the count to kPc leaves out the earlier run inserted above, which belongs to
    // pc-other.
    const int runs =
        central(p, QStringLiteral("select count(*) from ssulog where create_pc = :pc and prog_id = 'lobby'"),
                own)
            .toInt();
    // A missing check_out counts as open just like a value other than 'Y'; without the null test
    // SQL would drop such rows from the count.
    const int open = central(p,
                             QStringLiteral("select count(*) from ssulog where create_pc = :pc and"
                                            " prog_id = 'lobby' and (check_out is null or check_out <> 'Y')"),
                             own)
                         .toInt();
    // The log row is written after the project, version and same-user checks but before the
    // account check. A wrong account therefore leaves one row, already checked out, while an
    // earlier refusal leaves none. value(0) gives an empty string when there were no texts.
    const bool wentAsFarAsTheAccount =
        outcome == int(PortalLogin::Outcome::Accepted) || texts.value(0) == QStringLiteral("帳號錯誤!無法繼續!");
    QCOMPARE(runs, wentAsFarAsTheAccount ? 1 : 0);
    QCOMPARE(open, outcome == int(PortalLogin::Outcome::Accepted) ? 1 : 0);
    // A login that ends must not leave a log id in the session context, even when a row had been
    // written for it.
    QCOMPARE(SessionContext::current().log_id > 0, outcome == int(PortalLogin::Outcome::Accepted));
    if (outcome == int(PortalLogin::Outcome::Accepted)) {
        QCOMPARE(gxpodbCalls, 1);
        QCOMPARE(SessionContext::current().bran_name, QStringLiteral("大同食品股份有限公司"));
        QCOMPARE(SessionContext::current().store_type, QStringLiteral("0"));
        QVERIFY(result.caption.startsWith(QStringLiteral("凱泓宇--商流協作共享網")));
        QCOMPARE(result.dateLabel, QStringLiteral("  西元 2026年12月14日"));
        QCOMPARE(SessionContext::current().msg_sec, 30);
    }
}

// Takes one company through an approved change of its number in four logins: old number answered
// No, new number answered Yes, new number again, old number again. Each attempt depends on what
// the one before left in start_using, so their order cannot be changed.
void TestPortalLogin::approvedChangeEndsUntilTheNewNumberIsUsed()
{
    QFETCH(QString, engine);
    const Platform p = platform(engine, QStringLiteral("approve"));
    // Needs no where clause, as seed() put a single row into the table. start_using stays empty,
    // which means that nobody has confirmed the new number yet.
    change(p, QStringLiteral("update imfcty_ask set old_tax_no = :o, verify_ok = 'Y'"),
           {{QStringLiteral("o"), kOldTaxNo}});
    // Built from the imbran values in seed(); changing the seeded name, phone, fax or address
    // changes this text too.
    const QString notice =
        QStringLiteral("您的公司註冊資料已經核准修改! \r公司名稱：大同食品股份有限公司\r    簡稱：大同食品\r統一編號：") +
        kTaxNo + QStringLiteral("\r    電話：02-8765432\r    傳真：02-8765433\r公司地址：新北市板橋區文化路二段5號\r"
                                "請確定後離開系統,再以新帳號登入");

    // Imitates a fresh start of the portal on the same databases: login state and prompter are
    // renewed, and one answer is queued in case a question comes. The answer goes unused when no
    // notice is shown, as in the third attempt.
    auto attempt = [&](const QString &account, Prompter::Answer answer) {
        test::forgetLogins();
        LoginSetup::installCredentialLogin();
        PortalLogin::prepareSession();
        m_prompter = ScriptedPrompter();
        m_prompter.answerNext(answer);
        PortalLogin login;
        login.installLogin({p.userId, kPassword, account});
        // A refused connection is reported as End too, but leaves the prompter without the notice,
        // so the comparison of texts after the call tells the two apart.
        if (!login.connect())
            return PortalLogin::Outcome::End;
        const PortalLogin::Outcome outcome = login.afterLogin({}).outcome;
        // The portal checks its run out when it closes.
        if (outcome == PortalLogin::Outcome::Accepted)
            ImLib::instance().closeSessionLog(SessionContext::current().log_id);
        // Closes the connections so that the next attempt has to open its own with its own login.
        Connections::instance().closeAll();
        return outcome;
    };
    const QString startUsing = QStringLiteral("select start_using from imfcty_ask where comp_no = :c");
    const Params company{{QStringLiteral("c"), kCompany}};

    // The previous number, answered No: the notice, then the portal goes on.
    QCOMPARE(attempt(kOldTaxNo, Prompter::No), PortalLogin::Outcome::Accepted);
    QCOMPARE(m_prompter.texts, QStringList{notice});
    // Answering No must not mark the number as used, otherwise the second attempt would pass
    // without the notice.
    QCOMPARE(Db::text(central(p, startUsing, company)), QString());
    // The new number before anyone confirmed: the same notice; Yes ends and marks the number in use.
    QCOMPARE(attempt(kTaxNo, Prompter::Yes), PortalLogin::Outcome::End);
    QCOMPARE(m_prompter.texts, QStringList{notice});
    QCOMPARE(Db::text(central(p, startUsing, company)), QStringLiteral("Y"));
    // The run the notice ended is checked out like the one before it.
    QCOMPARE(central(p, QStringLiteral("select count(*) from ssulog where prog_id = 'lobby'"
                                       " and (check_out is null or check_out <> 'Y')"))
                 .toInt(),
             0);
    // From now on the new number logs in without a word; the old one still only shows the notice.
    QCOMPARE(attempt(kTaxNo, Prompter::Yes), PortalLogin::Outcome::Accepted);
    QCOMPARE(m_prompter.texts, QStringList());
    // The same answer Yes that went unused for the new number ends the portal here, since the old
    // number still brings up the question.
    QCOMPARE(attempt(kOldTaxNo, Prompter::Yes), PortalLogin::Outcome::End);
    QCOMPARE(m_prompter.texts, QStringList{notice});
}

// An empty tax_no leaves the login nothing to compare the account with, so it keeps waiting until
// its limit and then ends with a message.
void TestPortalLogin::missingBusinessNumberEndsAfterThirtySeconds()
{
    QFETCH(QString, engine);
    const Platform p = platform(engine, QStringLiteral("wait"));
    change(p, QStringLiteral("update imfcty_ask set tax_no = ''"));
    PortalLogin login;
    login.installLogin({p.userId, kPassword, kTaxNo});
    QVERIFY(login.connect());
    // The wait is measured on the manual clock, not in real time, so the limit can be checked
    // without the test itself lasting that long.
    const QDateTime before = m_clock.pcNow();
    const PortalLogin::Result result = login.afterLogin({});
    QCOMPARE(result.outcome, PortalLogin::Outcome::End);
    QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("讀取帳號過久!無法繼續!")});
    const qint64 waited = before.secsTo(m_clock.pcNow());
    // The wait may not be shorter than the limit, and may exceed it by at most 2 seconds.
    QVERIFY2(waited >= PortalLogin::AccountWaitSecs && waited <= PortalLogin::AccountWaitSecs + 2,
             qPrintable(QString::number(waited)));
    // The run was logged before the wait began, so giving up has to check it out. The platform is
    // new and holds just this one lobby row.
    QCOMPARE(central(p, QStringLiteral("select check_out from ssulog where prog_id = 'lobby'")).toString(),
             QStringLiteral("Y"));
}

// Needs no database: the settings are switched on step by step to show that the list of computers
// alone is not enough, and that with all three set both the computer and the beginning of the
// password still have to match.
void TestPortalLogin::operatorLoginIsOffUnlessConfigured()
{
    Settings &settings = Settings::instance();
    const QString password = QStringLiteral("zq12345");
    QVERIFY(!PortalLogin::isOperatorLogin(password, kPc));
    // The entry "PC-Portal" follows a blank and uses capitals, yet must match "pc-portal", so
    // entries are trimmed and compared without regard to case.
    settings.set(QStringLiteral("operator/portal_operator_pcs"), QStringLiteral("op-1, PC-Portal"));
    QVERIFY(!PortalLogin::isOperatorLogin(password, kPc)); // no prefix, no suffix yet
    settings.set(QStringLiteral("operator/portal_operator_prefix"), QStringLiteral("zq"));
    settings.set(QStringLiteral("operator/portal_operator_suffix"), QStringLiteral("k"));
    // "zq12345" starts with the prefix "zq" but does not end in "k": the suffix has to be
    // configured, but is not looked for in the typed text.
    QVERIFY(PortalLogin::isOperatorLogin(password, kPc));
    QVERIFY(!PortalLogin::isOperatorLogin(password, QStringLiteral("pc-elsewhere")));
    // The computer is on the list here, so the wrong beginning "ab" alone is the reason for the
    // refusal.
    QVERIFY(!PortalLogin::isOperatorLogin(QStringLiteral("ab12345"), kPc));
    // Even then the modules are handed what was typed, never a stored password.
    PortalLogin login;
    login.installLogin({QStringLiteral("u0200010"), password, kTaxNo});
    QCOMPARE(login.loginPasswordText(), password);
    // init() of this class does not reset the settings, so the operator values are taken back here
    // before another test could see them.
    settings.reset();
}

QTEST_MAIN(TestPortalLogin)
#include "tst_portallogin.moc"
