/*
 * Tests the mailbox rules from end to end: how full an inbox may get, what becomes of a mail once
 * it is sent, who may be written to, and what a user must not reach. A mail is one row in msg on
 * the central database, and the actions of sender and recipient show up as flags in that row.
 * Tests therefore make one MailboxRules object per user on a shared fixture, let them act in turn
 * and read the flags back. Answers to questions must be queued on the prompter before the call
 * that asks them.
 */
#include "tests/mailbox/MailboxFixture.h"

#include <QTest>

using namespace ravo;
using namespace ravo::mailbox;
using test::MailboxFixture;

namespace {

// One mail from `from` to `to`, returned with its key.
QString sendOne(MailboxFixture &f, const QString &from, const QString &to,
                const QString &subject = QStringLiteral("主旨"))
{
    // Starts from an empty list, so that the text of a failure below holds only what this sending
    // said.
    f.prompter.texts.clear();
    MailboxRules r = f.rules(from);
    // The body is made from the subject, and the time is left unset.
    Compose c{to, subject, QStringLiteral("內容 ") + subject, QDateTime()};
    if (!r.send(c))
        qFatal("send failed: %s", qPrintable(f.prompter.texts.join(QLatin1Char('|'))));
    // The new key is taken to be the highest one. That holds for the callers here, as each sends a
    // single mail on a new fixture.
    return Db::text(f.central().scalar(QStringLiteral("select max(msg_key) from msg")));
}

// `n` accepted mails in the inbox of Bob, written directly.
void fillInbox(MailboxFixture &f, int n)
{
    // One transaction for the whole batch, up to 211 rows, instead of one for each insert.
    Transaction tx(f.central());
    // Keys are padded to six digits, from F000000 to F000210 for 211 mails, so each is unique. The
    // rows are already accepted and read, which means that opening the inbox has no question to
    // ask about them.
    for (int i = 0; i < n; ++i)
        MailboxFixture::exec(
            f.central(),
            QStringLiteral("insert into msg (msg_type, msg_key, recv_bran_comp, recv_user_id, end_time, "
                           "msg_desc, issue_user_id, issue_bran_comp, recv_code, read_ok) values "
                           "('I', :k, '100003', 'u3100003', :t, 'old', 'u2100002', '100002', 'Y', 'Y')"),
            {{QStringLiteral("k"), QStringLiteral("F%1").arg(i, 6, 10, QLatin1Char('0'))},
             {QStringLiteral("t"), f.clock.pcNow()}});
    tx.commit();
}

} // namespace

class TestMailboxRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::useScratchRoot(); }

    void capacity_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("composeAllowed");
        for (const QString &engine : test::engines()) {
            auto row = [&](const char *name, int n, const QString &msg, bool allowed) {
                QTest::newRow(qPrintable(engine + QLatin1Char(':') + QLatin1String(name)))
                    << engine << n << msg << allowed;
            };
            // The cases sit on both sides of the two limits: up to 200 accepted mails is silent,
            // 201 to 210 warns, and from 211 on the box counts as full and blocks new mail.
            row("200 says nothing", 200, QString(), true);
            row("201 warns", 201, QStringLiteral("您的信箱快塞滿了"), true);
            row("210 still only warns", 210, QStringLiteral("您的信箱快塞滿了"), true);
            row("211 is full", 211, QStringLiteral("您的信箱容量已滿,請先刪除舊信件,否則無法新增郵件"),
                false);
        }
    }
    void capacity()
    {
        QFETCH(QString, engine);
        QFETCH(int, accepted);
        QFETCH(QString, message);
        QFETCH(bool, composeAllowed);
        MailboxFixture f(engine, QStringLiteral("cap"));
        fillInbox(f, accepted);
        MailboxRules bob = f.rules(MailboxFixture::Bob);
        const auto rows = bob.openInbox(true);
        // The inbox still opens and lists every accepted mail.
        QCOMPARE(int(rows.size()), accepted);
        QCOMPARE(f.prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(bob.composeAllowed(), composeAllowed);

        // Drops the message from opening the inbox, so that first() below belongs to the sending.
        f.prompter.texts.clear();
        // It is the sender's own inbox that counts. Ann has no mail at all, yet Bob cannot write
        // to her once he holds 211.
        const bool sent =
            bob.send(Compose{MailboxFixture::Ann, QStringLiteral("s"), QStringLiteral("b"), QDateTime()});
        QCOMPARE(sent, composeAllowed);
        if (!composeAllowed)
            QCOMPARE(f.prompter.texts.first(),
                     QStringLiteral("您的信箱容量已滿,請先刪除舊信件,否則無法新增郵件"));
    }

    // Each case: a mail from Ann to Bob, what the users do, the flags of the row afterwards.
    void transitions_data()
    {
        // `steps` is a comma-separated script for transitions(); the four flag columns give the
        // state of the row in msg after the last step, with empty for a flag never set.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("recvCode");
        QTest::addColumn<QString>("readOk");
        QTest::addColumn<QString>("deleteCode");
        QTest::addColumn<QString>("cancelYn");
        QTest::addColumn<bool>("inInbox");
        QTest::addColumn<QString>("shown");
        for (const QString &engine : test::engines()) {
            auto row = [&](const char *name, const char *steps, const char *recv, const char *read,
                           const char *del, const char *cancel, bool inbox,
                           const QString &shown = QString()) {
                QTest::newRow(qPrintable(engine + QLatin1Char(':') + QLatin1String(name)))
                    << engine << QString::fromLatin1(steps) << QString::fromLatin1(recv)
                    << QString::fromLatin1(read) << QString::fromLatin1(del) << QString::fromLatin1(cancel)
                    << inbox << shown;
            };
            // How to read the flags: recv_code is Y for accepted and B for returned, read_ok is Y
            // once the mail was closed after reading, delete_code is D for history and K for
            // deleted, and cancel_yn is Y when the sender withdrew it.
            row("accept", "yes", "Y", "", "", "", true);
            row("return", "no", "B", "", "", "", false);
            // Cancel writes nothing, so the mail stays out of the inbox list but can still be
            // accepted later.
            row("abort keeps it waiting", "abort", "", "", "", "", false);
            // B becomes N when Ann opens her inbox and gets the notice, so the row itself records
            // that she has been told.
            row("sender told of the return", "no,senderOpens", "N", "", "", "", false,
                QStringLiteral("你有退回的郵件\n寄件者 :u2100002\n主  旨 :主旨\n"));
            row("read on closing", "yes,read", "Y", "Y", "", "", true);
            // A refused move leaves the row as it was: delete_code stays empty and the mail
            // remains in the inbox.
            row("history needs a read mail", "yes,history", "Y", "", "", "", true,
                QStringLiteral("信件未讀取,無法搬至歷史信箱"));
            row("history", "yes,read,history", "Y", "Y", "D", "", false);
            row("delete needs a read mail", "yes,delete", "Y", "", "", "", true,
                QStringLiteral("信件未讀取,無法刪除"));
            row("delete", "yes,read,delete", "Y", "Y", "K", "", false);
            // Withdrawing takes the mail out of Bob's inbox even though he had accepted it;
            // recv_code keeps its Y.
            row("withdraw accepted mail without asking", "yes,withdraw", "Y", "", "", "Y", false);
            // Bob has not answered yet, so recv_code is still empty and Ann is warned that the
            // mail will not arrive.
            row("withdraw waiting mail after Yes", "withdraw", "", "", "", "Y", false,
                QStringLiteral("本信件對方尚未接收,刪除後本信件將無法送達!"));
            row("withdraw refused by No", "withdrawNo", "", "", "", "", false,
                QStringLiteral("本信件對方尚未接收,刪除後本信件將無法送達!"));
            // The two sides use separate flags: Ann's withdrawal sets cancel_yn and leaves the D
            // that Bob's move to history had set.
            row("history keeps withdrawn mail", "yes,read,history,withdraw", "Y", "Y", "D", "Y", false);
        }
    }
    void transitions()
    {
        QFETCH(QString, engine);
        QFETCH(QString, steps);
        MailboxFixture f(engine, QStringLiteral("flow"));
        const QString key = sendOne(f, MailboxFixture::Ann, MailboxFixture::Bob);
        MailboxRules ann = f.rules(MailboxFixture::Ann);
        MailboxRules bob = f.rules(MailboxFixture::Bob);
        QStringList seen;
        // Looks the mail up again at each use, so the record given to a step carries the flags
        // left by the step before. If the mail is not in the inbox, an empty record comes back,
        // whose key differs from `key`.
        auto current = [&] {
            const auto rows = bob.inbox(true);
            for (const MessageRecord &r : rows)
                if (r.msg_key == key)
                    return r;
            return MessageRecord();
        };
        // Runs the script from left to right. For "yes,read,history" Bob accepts the mail, closes
        // it and then moves it to history.
        for (const QString &step : steps.split(QLatin1Char(','))) {
            f.prompter.texts.clear();
            if (step == QLatin1String("yes") || step == QLatin1String("no") ||
                step == QLatin1String("abort")) {
                // openInbox() asks about the waiting mail, so the answer has to be in place before
                // the call.
                f.prompter.answerNext(step == QLatin1String("yes")  ? Prompter::Yes
                                      : step == QLatin1String("no") ? Prompter::No
                                                                    : Prompter::Cancel);
                bob.openInbox(false);
                // The question names the sender and the subject, and its three answers match the
                // three steps handled here.
                QCOMPARE(f.prompter.texts.first(),
                         QStringLiteral(
                             "寄件者 :u2100002\n主  旨 :主旨\n是否確定接收(Yes:接收,No:退回,abort:保留)"));
                // The text has just been compared, so it does not go into `seen`, which collects
                // the messages of the other steps.
                continue;
            }
            if (step == QLatin1String("senderOpens"))
                ann.openInbox(false);
            else if (step == QLatin1String("read"))
                bob.closeMail(current());
            else if (step == QLatin1String("history"))
                bob.moveToHistory(current());
            else if (step == QLatin1String("delete"))
                bob.deleteMails({current()});
            else if (step == QLatin1String("withdraw") || step == QLatin1String("withdrawNo")) {
                // Needed for mail still waiting, where deleting the backup row raises a question.
                // "withdrawNo" runs the same call and differs only in the answer.
                f.prompter.answerNext(step == QLatin1String("withdraw") ? Prompter::Yes : Prompter::No);
                // Ann's backup holds just the one mail sent above, so passing the whole list
                // withdraws exactly that mail.
                ann.deleteBackup(ann.openSentBackup());
            }
            seen << f.prompter.texts;
        }
        QFETCH(QString, recvCode);
        QFETCH(QString, readOk);
        QFETCH(QString, deleteCode);
        QFETCH(QString, cancelYn);
        QFETCH(bool, inInbox);
        QFETCH(QString, shown);
        QCOMPARE(f.flag(key, "recv_code"), recvCode);
        QCOMPARE(f.flag(key, "read_ok"), readOk);
        QCOMPARE(f.flag(key, "delete_code"), deleteCode);
        QCOMPARE(f.flag(key, "cancel_yn"), cancelYn);
        QCOMPARE(current().msg_key == key, inInbox);
        // The expected message may come from any of the collected steps, hence the search. Cases
        // without one leave the texts unchecked.
        if (!shown.isEmpty())
            QVERIFY2(seen.contains(shown), qPrintable(seen.join(QLatin1Char('|'))));
    }

    void abortedMailIsAskedAgain()
    {
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("abort"));
        sendOne(f, MailboxFixture::Ann, MailboxFixture::Bob);
        MailboxRules bob = f.rules(MailboxFixture::Bob);
        f.prompter.answerNext(Prompter::Cancel);
        // The answer only postpones the decision: the mail is not listed, and it is not returned
        // to the sender either.
        QVERIFY(bob.openInbox(true).empty());
        f.prompter.texts.clear();
        f.prompter.answerNext(Prompter::Yes);
        QCOMPARE(int(bob.openInbox(true).size()), 1);
        // The one text is the question itself, so the earlier Cancel neither silences it nor
        // doubles it.
        QCOMPARE(f.prompter.texts.size(), 1);
    }

    void recipientCheck_data()
    {
        QTest::addColumn<QString>("id");
        // The enum value is cast to int, so that the table and the comparison work on a plain
        // type.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        using R = MailboxRules::Recipient;
        const QString privateText = QStringLiteral("對不起,公務信箱不可對私人信箱發件!");
        QTest::newRow("a user") << MailboxFixture::Cid << int(R::Valid) << QString();
        // This user is added to ssuser by the test and is registered, so the refusal can only come
        // from the form of the id.
        QTest::newRow("m is private even when the user exists")
            << QStringLiteral("m5100005") << int(R::Private) << privateText;
        QTest::newRow("k is private") << QStringLiteral("k6100006") << int(R::Private) << privateText;
        QTest::newRow("p0 is private") << QStringLiteral("p0100007") << int(R::Private) << privateText;
        QTest::newRow("unknown id")
            << QStringLiteral("u9999999") << int(R::Unknown)
            << QStringLiteral("收件者錯誤清單\nu9999999\n對不起,無此使用者帳號或此使用者帳號沒申請信箱服務");
        // Put together from Bob's leading u3 and Cid's company number 100004. Both parts occur in
        // the table, but no user has the whole id.
        QTest::newRow("company must match the id")
            << QStringLiteral("u3100004") << int(R::Unknown)
            << QStringLiteral("收件者錯誤清單\nu3100004\n對不起,無此使用者帳號或此使用者帳號沒申請信箱服務");
        // This fixed text in the recipient field stands for a list picked from the address book.
        // It is recognised as such and not looked up as an id.
        QTest::newRow("address-book pick")
            << QStringLiteral("引用通訊錄點選清單") << int(R::Picked) << QString();
    }
    void recipientCheck()
    {
        QFETCH(QString, id);
        QFETCH(int, result);
        QFETCH(QString, message);
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("rcpt"));
        f.addUser(QStringLiteral("m5100005"), QStringLiteral("私"), QStringLiteral("m"), QString(),
                  QString());
        QCOMPARE(int(f.rules(MailboxFixture::Ann).checkRecipient(id)), result);
        QCOMPARE(f.prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
    }

    void sendingChecksFields_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        // Plain literals fit the QString columns because Qt Test turns a const char * into a
        // QString when it fills a row.
        QTest::newRow("no recipient") << QString() << "s"
                                      << "b" << QStringLiteral("請輸入收件者帳號!");
        QTest::newRow("no subject") << MailboxFixture::Bob << ""
                                    << "b" << QStringLiteral("請輸入郵件主題!");
        QTest::newRow("no body") << MailboxFixture::Bob << "s"
                                 << "" << QStringLiteral("請輸入郵件內容!");
        QTest::newRow("sent") << MailboxFixture::Bob << "s"
                              << "b" << QStringLiteral("你的郵件已傳送完成");
    }
    void sendingChecksFields()
    {
        QFETCH(QString, to);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, message);
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("fields"));
        MailboxRules ann = f.rules(MailboxFixture::Ann);
        // A draft may be incomplete: it is stored in the failing cases too, as the last check
        // relies on.
        ann.saveDraft(Compose{to, subject, body, QDateTime()});
        // Removes whatever saving the draft said, so that the comparison below sees only the
        // sending.
        f.prompter.texts.clear();
        const bool sent = ann.send(Compose{to, subject, body, QDateTime()});
        // Exactly one message is expected, so a missing field ends the sending at once with its
        // own text.
        QCOMPARE(f.prompter.texts, QStringList{message});
        QCOMPARE(f.count(QStringLiteral("select count(*) from msg")), sent ? 1 : 0);
        // The draft goes only with a sending.
        QCOMPARE(ann.draft().has_value(), !sent);
    }

    void pickedRecipientsShareOneBody()
    {
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("pick"));
        MailboxRules ann = f.rules(MailboxFixture::Ann);
        // The list has to be picked before the sending, as the text in the recipient field carries
        // no ids itself.
        QVERIFY(ann.pickRecipients({MailboxFixture::Bob, MailboxFixture::Cid}));
        QVERIFY(ann.send(Compose{QStringLiteral("引用通訊錄點選清單"), QStringLiteral("群發"),
                                 QStringLiteral("同一內容"), f.clock.pcNow()}));
        // Two recipients give two rows in msg, each with its own flags, while the body is kept
        // once in mailmsg.
        QCOMPARE(f.count(QStringLiteral("select count(*) from msg")), 2);
        QCOMPARE(f.count(QStringLiteral("select count(*) from mailmsg")), 1);
        // Both copies stay in the backup although they carry the same second.
        QCOMPARE(int(ann.sentBackup().size()), 2);
    }

    void forwardToSelfAsksEachTime()
    {
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("fwd"));
        MailboxRules bob = f.rules(MailboxFixture::Bob);
        // Answers the question about Bob's own address. No drops only that address: the forwarding
        // goes on to Cid and still counts as a success.
        f.prompter.answerNext(Prompter::No);
        QVERIFY(bob.forward({MailboxFixture::Bob, MailboxFixture::Cid}, MailboxFixture::Ann,
                            QStringLiteral("轉"), QStringLiteral("本文")));
        // One question in all, so Cid's address raises none.
        QCOMPARE(f.prompter.texts,
                 (QStringList{QStringLiteral("是否確定寄給自己"), QStringLiteral("你的郵件已轉寄完成")}));
        QCOMPARE(f.count(QStringLiteral("select count(*) from msg where recv_user_id = 'u4100004'")), 1);
        QCOMPARE(f.count(QStringLiteral("select count(*) from msg where recv_user_id = 'u3100003'")), 0);
    }

    void registrationGate()
    {
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("reg"));
        // The empty last argument leaves reg_for_mail blank, unlike the three users of the
        // fixture.
        f.addUser(QStringLiteral("u5100005"), QStringLiteral("新"), QStringLiteral("n"), QStringLiteral("g"),
                  QStringLiteral("c"), QString());
        MailboxRules fresh = f.rules(QStringLiteral("u5100005"));
        QVERIFY(!fresh.gate());
        QCOMPARE(f.prompter.texts.last(),
                 QStringLiteral("對不起,網路信箱尚未註冊,無法使用網路信箱\n請立即註冊,以便使用新的功能"));
        QVERIFY(fresh.registerForMail());
        QCOMPARE(f.prompter.texts.last(), QStringLiteral("註冊成功"));
        // The same object passes now, so gate() must notice the registration without being built
        // anew.
        QVERIFY(fresh.gate());
    }

    void otherUsersMailIsOutOfReach()
    {
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("reach"));
        const QString key = sendOne(f, MailboxFixture::Ann, MailboxFixture::Bob);
        MailboxRules cid = f.rules(MailboxFixture::Cid);
        MessageRecord stolen;
        stolen.msg_key = key;
        // Marked as read, so that the rule against deleting unread mail cannot be what stops the
        // call.
        stolen.read_ok = QStringLiteral("Y");
        cid.deleteMails({stolen});
        // The same mail approached from the sender's side: Cid passes a backup row with the key of
        // a mail that Ann sent.
        cid.deleteBackup({BackupRow{QString(), MailboxFixture::Bob, QString(), QString(), key,
                                    QStringLiteral("Y"), QString()}});
        // Neither side's flag may have changed. A known key is not enough; the user of the rules
        // object has to be a party to the mail.
        QCOMPARE(f.flag(key, "delete_code"), QString());
        QCOMPARE(f.flag(key, "cancel_yn"), QString());
        stolen.recv_user_id = MailboxFixture::Bob;
        stolen.recv_bran_comp = MailboxFixture::BobComp;
        stolen.src_msg_key = QLatin1Char('I') + key;
        QCOMPARE(cid.body(stolen), QString());
    }

    void localTablesGetLaterColumns()
    {
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("upgrade"));
        // The fixture has already made both tables in their full form, so they are dropped and
        // built again with fewer columns.
        for (const char *t : {"mailtmp", "comlisttmp"})
            MailboxFixture::exec(f.local(), QStringLiteral("drop table ") + QLatin1String(t));
        MailboxFixture::exec(f.local(),
                             QStringLiteral("create table mailtmp (end_time varchar(30), issue_user_id "
                                            "varchar(8), recv_user_id varchar(8), msg_desc varchar(60), "
                                            "msg_memo text, primary key (end_time, issue_user_id))"));
        MailboxFixture::exec(f.local(), QStringLiteral("create table comlisttmp (issue_user_id varchar(8), "
                                                       "recv_user_id varchar(8), recv_nick varchar(20))"));
        // Gives no column names, so the five values must follow the order of the create statement
        // above.
        MailboxFixture::exec(
            f.local(), QStringLiteral("insert into mailtmp values ('t', 'u2100002', 'u3100003', 's', 'b')"));
        // Must cope with tables that already exist: the columns they lack have to be added, not
        // just missing tables created.
        QVERIFY(f.rules(MailboxFixture::Ann).prepareTables());
        for (const char *c : {"recv_code", "msg_key", "recv_time"})
            QVERIFY(f.local().columnsOf(QStringLiteral("mailtmp")).contains(QLatin1String(c)));
        for (const char *c : {"user_acct", "group_name", "owner"})
            QVERIFY(f.local().columnsOf(QStringLiteral("comlisttmp")).contains(QLatin1String(c)));
        // The row written before the change is still there, so the table was not simply dropped
        // and made empty again.
        QCOMPARE(f.local().scalar(QStringLiteral("select count(*) from mailtmp")).toInt(), 1);
    }
};

// Defines main() for this test program, so it cannot be linked together with another test that has
// its own.
QTEST_GUILESS_MAIN(TestMailboxRules)
#include "tst_mailboxrules.moc"
