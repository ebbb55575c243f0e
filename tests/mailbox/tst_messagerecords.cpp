#include "mailbox/MessageRecords.h"
#include "tests/library/LibraryFixture.h"

#include <QTest>

using namespace ravo;
using test::LibraryFixture;

namespace {

const QString kSender = QStringLiteral("u1100001");
const QString kSenderComp = QStringLiteral("100001");
const QString kAnn = QStringLiteral("u2100002");
const QString kBob = QStringLiteral("u3100003");
const QString kCid = QStringLiteral("u4100004");

using Change = MessageRecords::Change;

// A central database with the message tables, the numbering on DBS0 and a manual clock.
struct Mailroom : LibraryFixture
{
    MessageRecords records{Db(Connections::DBS0)};

    Mailroom(const QString &engine, const QString &tag) : LibraryFixture(engine, tag) {}

    SentMail send(const QStringList &to, const QString &subject = QStringLiteral("主旨"),
                  const QString &body = QStringLiteral("內容"))
    {
        OutgoingMail m;
        m.issue_user_id = kSender;
        m.issue_bran_comp = kSenderComp;
        m.recipients = to;
        m.msg_desc = subject;
        m.body = body;
        DbError e;
        const auto sent = records.sendMail(m, &e);
        if (!sent)
            qFatal("sending failed: %s", qPrintable(e.detail()));
        return *sent;
    }

    int count(const QString &table) const
    {
        return central().scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }

    MessageRecord row(const QString &key) const
    {
        const auto m = records.mail(key);
        return m ? *m : MessageRecord();
    }

    QStringList keys(const std::vector<MessageRecord> &rows) const
    {
        QStringList out;
        for (const MessageRecord &r : rows)
            out << r.msg_key;
        return out;
    }

    void notice(const QString &type, const QString &key, const QString &company,
                const QString &user = QString(), int minutesAgo = 0)
    {
        MessageRecord n;
        n.msg_type = type;
        n.msg_key = key;
        n.recv_bran_comp = company;
        n.recv_user_id = user;
        n.create_time = clock.pcNow().addSecs(-60 * minutesAgo);
        n.end_time = n.create_time;
        n.msg_desc = QStringLiteral("通知 ") + key;
        n.msg_memo = QStringLiteral("本文 ") + key;
        DbError e;
        if (!records.writeNotice(n, &e))
            qFatal("notice: %s", qPrintable(e.detail()));
    }
};

} // namespace

class TestMessageRecords : public QObject
{
    Q_OBJECT

    static void engines()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }

private Q_SLOTS:
    void initTestCase() { test::useScratchRoot(); }

    void oneSendingToThreeRecipients_data() { engines(); }
    void oneSendingToThreeRecipients()
    {
        QFETCH(QString, engine);
        Mailroom m(engine, QStringLiteral("three"));
        const SentMail sent =
            m.send({kAnn, kBob, kCid}, QStringLiteral("三人"), QStringLiteral("同一封信的內容"));
        QCOMPARE(sent.keys, (QStringList{QStringLiteral("100001000001"), QStringLiteral("100001000002"),
                                         QStringLiteral("100001000003")}));
        QCOMPARE(sent.src_msg_key, QStringLiteral("I100001000001"));
        QCOMPARE(m.count(QStringLiteral("msg")), 3);
        QCOMPARE(m.count(QStringLiteral("mailmsg")), 1);
        QCOMPARE(m.central()
                     .scalar(QStringLiteral(
                         "select curr_no from sactrl where ctrl_code = 'I' and lead_code = '100001'"))
                     .toInt(),
                 3);
        const QStringList to{kAnn, kBob, kCid};
        for (int i = 0; i < 3; ++i) {
            const MessageRecord r = m.row(sent.keys.at(i));
            QCOMPARE(r.msg_type, QStringLiteral("I"));
            QCOMPARE(r.recv_user_id, to.at(i));
            QCOMPARE(r.recv_bran_comp, to.at(i).mid(2));
            QCOMPARE(r.issue_user_id, kSender);
            QCOMPARE(r.issue_bran_comp, kSenderComp);
            QCOMPARE(r.msg_desc, QStringLiteral("三人"));
            QCOMPARE(r.src_msg_key, sent.src_msg_key);
            QCOMPARE(r.create_date, QStringLiteral("1151214"));
            QCOMPARE(r.create_time, m.clock.pcNow());
            QCOMPARE(r.end_time, m.clock.pcNow());
            QVERIFY(r.msg_memo.isEmpty());
            for (const QString &flag : {r.read_ok, r.recv_code, r.delete_code, r.cancel_yn})
                QVERIFY(flag.isEmpty());
            QCOMPARE(m.records.body(r), QStringLiteral("同一封信的內容"));
            // Each recipient is asked about its own row only.
            QCOMPARE(m.keys(m.records.awaitingAcceptance(to.at(i), to.at(i).mid(2))),
                     QStringList{sent.keys.at(i)});
        }
        // The next sending of the company continues the counter.
        QCOMPARE(m.send({kAnn}).keys, QStringList{QStringLiteral("100001000004")});
    }

    void writersOfOtherKinds_data() { engines(); }
    void writersOfOtherKinds()
    {
        QFETCH(QString, engine);
        Mailroom m(engine, QStringLiteral("kinds"));
        // A receipt of the system: its own leading code and counter, server and PC times as given.
        OutgoingMail receipt;
        receipt.issue_user_id = MessageRecords::SystemUser;
        receipt.issue_bran_comp = MessageRecords::SystemCompany;
        receipt.recipients = {kSender};
        receipt.msg_desc = QStringLiteral("請款單網路郵寄完成寄件收執單");
        receipt.body = QStringLiteral("line 1\rline 2");
        receipt.create_time = m.clock.serverNow().addSecs(-5);
        const auto r = m.records.sendMail(receipt);
        QVERIFY(r);
        QCOMPARE(r->keys, QStringList{QStringLiteral("100000000001")});
        QCOMPARE(m.row(r->keys.first()).create_time, m.clock.serverNow().addSecs(-5));
        QCOMPARE(m.records.body(m.row(r->keys.first())), QStringLiteral("line 1\rline 2"));

        // The replenishment notice: keyed on the store's code, text in msg_memo, no body row.
        OutgoingMail notice;
        notice.issue_user_id = kSender;
        notice.issue_bran_comp = kSenderComp;
        notice.recipients = {QStringLiteral("u1200001")};
        notice.keyLead = QStringLiteral("200001");
        notice.msg_desc = QStringLiteral(
            "您有補貨建議單：編號2000010000012345678901234567890123456789012345678901234567890");
        notice.body = QStringLiteral("補貨建議單：單號200001000001");
        notice.bodyInMemo = true;
        const auto n = m.records.sendMail(notice);
        QVERIFY(n);
        QCOMPARE(n->keys, QStringList{QStringLiteral("200001000001")});
        const MessageRecord row = m.row(n->keys.first());
        QVERIFY(row.src_msg_key.isEmpty());
        QCOMPARE(row.msg_desc, notice.msg_desc.left(60));
        QCOMPARE(m.count(QStringLiteral("mailmsg")), 1);
        QCOMPARE(m.records.body(row), notice.body);
    }

    void badSendingWritesNothing_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QStringList>("recipients");
        QTest::addColumn<int>("counterBefore"); // -1: no counter row
        QTest::addColumn<bool>("numberingRefuses");
        struct Case
        {
            const char *name;
            QString sender;
            QStringList recipients;
            int counter;
            bool numberingRefuses;
        };
        const Case cases[] = {
            {"no recipient", kSender, {}, -1, false},
            {"blank recipient among good ones", kSender, {kAnn, QStringLiteral("  ")}, -1, false},
            {"recipient id too long", kSender, {QStringLiteral("u21000020")}, -1, false},
            {"recipient id without a company", kSender, {QStringLiteral("u2")}, -1, false},
            {"no sender", QString(), {kAnn}, -1, false},
            {"numbering exhausted", kSender, {kAnn}, 999900, true},
            {"numbering runs out at the second recipient", kSender, {kAnn, kBob}, 999899, true},
        };
        for (const QString &engine : test::engines())
            for (const Case &c : cases)
                QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(c.name)))
                    << engine << c.sender << c.recipients << c.counter << c.numberingRefuses;
    }
    void badSendingWritesNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, sender);
        QFETCH(QStringList, recipients);
        QFETCH(int, counterBefore);
        QFETCH(bool, numberingRefuses);
        Mailroom m(engine, QStringLiteral("bad"));
        if (counterBefore >= 0)
            m.exec(m.central(),
                   QStringLiteral("insert into sactrl (ctrl_code, lead_code, ctrl_name, curr_no) values "
                                  "('I', :c, 'x', :n)"),
                   {{"c", kSenderComp}, {"n", counterBefore}});
        OutgoingMail mail;
        mail.issue_user_id = sender;
        mail.issue_bran_comp = kSenderComp;
        mail.recipients = recipients;
        mail.msg_desc = QStringLiteral("s");
        mail.body = QStringLiteral("b");
        DbError e;
        QVERIFY(!m.records.sendMail(mail, &e));
        QVERIFY(!e.text().isEmpty());
        QCOMPARE(m.count(QStringLiteral("msg")), 0);
        QCOMPARE(m.count(QStringLiteral("mailmsg")), 0);
        if (numberingRefuses)
            QVERIFY(m.prompter.texts.contains(QStringLiteral("單據流水號不足")));
        else
            QCOMPARE(m.count(QStringLiteral("sactrl")), 0);
    }

    void acceptanceAndReturn_data() { engines(); }
    void acceptanceAndReturn()
    {
        QFETCH(QString, engine);
        Mailroom m(engine, QStringLiteral("accept"));
        const QString toAnn = m.send({kAnn}).keys.first();
        const QString toBob = m.send({kBob}).keys.first();
        const QString ann = kAnn.mid(2), bob = kBob.mid(2);

        // Abort: nothing is written, so the mail is asked about again and the portal still polls it.
        QVERIFY(m.records.hasNewMail(kAnn, ann));
        QCOMPARE(m.keys(m.records.awaitingAcceptance(kAnn, ann)), QStringList{toAnn});
        QVERIFY(m.records.inbox(kAnn, ann, true).empty());
        QCOMPARE(m.records.inboxFillCount(kAnn, ann), 0);

        m.clock.advanceSecs(90);
        QCOMPARE(m.records.accept(toAnn, kAnn, ann), Change::Done);
        const MessageRecord accepted = m.row(toAnn);
        QCOMPARE(accepted.recv_code, QStringLiteral("Y"));
        QCOMPARE(accepted.recv_time, m.clock.pcNow());
        QVERIFY(!m.records.hasNewMail(kAnn, ann));
        QVERIFY(m.records.awaitingAcceptance(kAnn, ann).empty());
        QCOMPARE(m.keys(m.records.inbox(kAnn, ann, false)), QStringList{toAnn});
        QCOMPARE(m.records.inboxFillCount(kAnn, ann), 1);
        // Only from waiting: answering twice changes nothing.
        QCOMPARE(m.records.accept(toAnn, kAnn, ann), Change::Refused);
        QCOMPARE(m.records.returnToSender(toAnn, kAnn, ann), Change::Refused);

        QCOMPARE(m.records.returnToSender(toBob, kBob, bob), Change::Done);
        QCOMPARE(m.row(toBob).recv_code, QStringLiteral("B"));
        QVERIFY(m.records.awaitingAcceptance(kBob, bob).empty());
        QVERIFY(m.records.inbox(kBob, bob, true).empty());
        QCOMPARE(m.keys(m.records.returnedMail(kSender, kSenderComp)), QStringList{toBob});
        QVERIFY(m.records.returnedMail(kBob, bob).empty());
        // The return is reported to the sender once.
        QCOMPARE(m.records.acknowledgeReturn(toBob, kBob, bob), Change::Refused);
        QCOMPARE(m.records.acknowledgeReturn(toBob, kSender, kSenderComp), Change::Done);
        QCOMPARE(m.row(toBob).recv_code, QStringLiteral("N"));
        QVERIFY(m.records.returnedMail(kSender, kSenderComp).empty());
        QCOMPARE(m.records.acknowledgeReturn(toBob, kSender, kSenderComp), Change::Refused);
        // Status tracking shows both, newest first.
        QCOMPARE(m.keys(m.records.sentMail(kSender, kSenderComp)), (QStringList{toBob, toAnn}));
    }

    // Only the recipient answers, reads and files a mail; only the sender withdraws it.
    void onlyTheOwnerChangesARow_data() { engines(); }
    void onlyTheOwnerChangesARow()
    {
        QFETCH(QString, engine);
        Mailroom m(engine, QStringLiteral("owner"));
        const QString key = m.send({kAnn}).keys.first();
        const QString ann = kAnn.mid(2);
        QCOMPARE(m.records.accept(key, kBob, kBob.mid(2)), Change::Refused);
        QCOMPARE(m.records.accept(key, kAnn, QStringLiteral("999999")), Change::Refused);
        QCOMPARE(m.records.accept(key, kSender, kSenderComp), Change::Refused);
        QCOMPARE(m.records.withdraw(key, kAnn, ann), Change::Refused);
        QCOMPARE(m.records.accept(key, kAnn, ann), Change::Done);
        QCOMPARE(m.records.markRead(key, kSender, kSenderComp), Change::Refused);
        QCOMPARE(m.records.markRead(key, kAnn, ann), Change::Done);
        QCOMPARE(m.records.moveToHistory(key, kBob, kBob.mid(2)), Change::Refused);
        QCOMPARE(m.records.markDeleted(key, kSender, kSenderComp), Change::Refused);
        const MessageRecord r = m.row(key);
        QVERIFY(r.delete_code.isEmpty());
        QVERIFY(r.cancel_yn.isEmpty());
    }

    void withdrawnBeforeAcceptanceIsNeverOffered_data() { engines(); }
    void withdrawnBeforeAcceptanceIsNeverOffered()
    {
        QFETCH(QString, engine);
        Mailroom m(engine, QStringLiteral("withdraw"));
        const QString key = m.send({kAnn}).keys.first();
        const QString ann = kAnn.mid(2);
        QCOMPARE(m.records.withdraw(key, kSender, kSenderComp), Change::Done);
        QCOMPARE(m.row(key).cancel_yn, QStringLiteral("Y"));
        QVERIFY(m.records.awaitingAcceptance(kAnn, ann).empty());
        QVERIFY(!m.records.hasNewMail(kAnn, ann));
        QVERIFY(m.records.sentMail(kSender, kSenderComp).empty());
        // An answer given from a screen opened before the withdrawal is refused.
        QCOMPARE(m.records.accept(key, kAnn, ann), Change::Refused);
        QCOMPARE(m.records.returnToSender(key, kAnn, ann), Change::Refused);
        QVERIFY(m.row(key).recv_code.isEmpty());
    }

    void readingFilingAndDeleting_data() { engines(); }
    void readingFilingAndDeleting()
    {
        QFETCH(QString, engine);
        Mailroom m(engine, QStringLiteral("filing"));
        const QString ann = kAnn.mid(2);
        const QString first = m.send({kAnn}).keys.first();
        m.clock.advanceSecs(60);
        const QString second = m.send({kAnn}).keys.first();
        QCOMPARE(m.records.accept(first, kAnn, ann), Change::Done);
        QCOMPARE(m.records.accept(second, kAnn, ann), Change::Done);
        QCOMPARE(m.keys(m.records.inbox(kAnn, ann, false)), (QStringList{second, first}));

        // Unread mail can neither be moved nor deleted.
        QCOMPARE(m.records.moveToHistory(first, kAnn, ann), Change::Unread);
        QCOMPARE(m.records.markDeleted(first, kAnn, ann), Change::Unread);
        QVERIFY(m.row(first).delete_code.isEmpty());

        QCOMPARE(m.records.markRead(first, kAnn, ann), Change::Done);
        QCOMPARE(m.row(first).read_ok, QStringLiteral("Y"));
        QCOMPARE(m.keys(m.records.inbox(kAnn, ann, false)), QStringList{second});
        QCOMPARE(m.keys(m.records.inbox(kAnn, ann, true)), (QStringList{second, first}));
        QCOMPARE(m.records.inboxFillCount(kAnn, ann), 2);

        QCOMPARE(m.records.moveToHistory(first, kAnn, ann), Change::Done);
        QCOMPARE(m.row(first).delete_code, QStringLiteral("D"));
        QCOMPARE(m.keys(m.records.history(kAnn, ann)), QStringList{first});
        QCOMPARE(m.keys(m.records.inbox(kAnn, ann, true)), QStringList{second});
        QCOMPARE(m.records.inboxFillCount(kAnn, ann), 1);
        QCOMPARE(m.records.moveToHistory(first, kAnn, ann), Change::Refused);

        // A withdrawal leaves the history copy where it is; deleting it there is final.
        QCOMPARE(m.records.withdraw(first, kSender, kSenderComp), Change::Done);
        QCOMPARE(m.keys(m.records.history(kAnn, ann)), QStringList{first});
        QCOMPARE(m.records.markDeleted(first, kAnn, ann), Change::Done);
        QCOMPARE(m.row(first).delete_code, QStringLiteral("K"));
        QVERIFY(m.records.history(kAnn, ann).empty());
        QCOMPARE(m.records.markRead(first, kAnn, ann), Change::Refused);
        QCOMPARE(m.records.markDeleted(first, kAnn, ann), Change::Refused);

        // Withdrawing an accepted mail takes it out of the inbox and its count.
        QCOMPARE(m.records.withdraw(second, kSender, kSenderComp), Change::Done);
        QVERIFY(m.records.inbox(kAnn, ann, true).empty());
        QCOMPARE(m.records.inboxFillCount(kAnn, ann), 0);
        QCOMPARE(m.records.markRead(second, kAnn, ann), Change::Refused);
    }

    // A slip number can look exactly like a mail key; marks on the mail never reach the notice.
    void noticesAndMailSharingAKey_data() { engines(); }
    void noticesAndMailSharingAKey()
    {
        QFETCH(QString, engine);
        Mailroom m(engine, QStringLiteral("sharedkey"));
        const QString ann = kAnn.mid(2);
        const QString key = m.send({kAnn}).keys.first();
        m.notice(QStringLiteral("P"), key, ann);
        QCOMPARE(m.records.accept(key, kAnn, ann), Change::Done);
        QCOMPARE(m.records.markRead(key, kAnn, ann), Change::Done);
        QCOMPARE(m.records.markDeleted(key, kAnn, ann), Change::Done);
        QCOMPARE(m.records.withdraw(key, kSender, kSenderComp), Change::Done);
        const auto notice = m.central().records(QStringLiteral(
            "select read_ok, recv_code, delete_code, cancel_yn from msg where msg_type = 'P'"));
        QCOMPARE(int(notice.size()), 1);
        for (int i = 0; i < 4; ++i)
            QVERIFY(Db::text(notice.front().value(i)).isEmpty());

        // Removing the notice removes the notice only; mail rows are never deleted.
        QCOMPARE(m.records.removeNotice(QStringLiteral("P"), key), 1);
        DbError e;
        QCOMPARE(m.records.removeNotice(QStringLiteral("I"), key, &e), -1);
        QVERIFY(!e.text().isEmpty());
        QCOMPARE(m.count(QStringLiteral("msg")), 1);
    }

    void removingANoticeTakesEveryRowOfItsTypeAndKey_data() { engines(); }
    void removingANoticeTakesEveryRowOfItsTypeAndKey()
    {
        QFETCH(QString, engine);
        Mailroom m(engine, QStringLiteral("remove"));
        m.notice(QStringLiteral("0"), QStringLiteral("200001000007"), QStringLiteral("100001"));
        m.notice(QStringLiteral("0"), QStringLiteral("200001000007"), QStringLiteral("100001"));
        m.notice(QStringLiteral("4"), QStringLiteral("200001000007"), QStringLiteral("100001"));
        m.notice(QStringLiteral("0"), QStringLiteral("200001000008"), QStringLiteral("100001"));
        QCOMPARE(m.records.removeNotice(QStringLiteral("0"), QStringLiteral("200001000007")), 2);
        QCOMPARE(m.count(QStringLiteral("msg")), 2);
        QCOMPARE(m.records.removeNotice(QStringLiteral("0"), QStringLiteral("200001000007")), 0);
        DbError e;
        MessageRecord mailLike;
        mailLike.msg_type = QStringLiteral("I");
        mailLike.msg_key = QStringLiteral("x");
        QVERIFY(!m.records.writeNotice(mailLike, &e));
        QVERIFY(!e.text().isEmpty());
        QCOMPARE(m.count(QStringLiteral("msg")), 2);
    }

    void portalShowsOrderNoticesOnlyWhileTheSlipWaits_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("slipExists");
        QTest::addColumn<QString>("printOk");
        QTest::addColumn<QString>("closeYn");
        QTest::addColumn<QString>("getDate");
        QTest::addColumn<bool>("shown");
        struct Case
        {
            const char *name;
            const char *type;
            bool exists;
            const char *print, *close, *get;
            bool shown;
        };
        const Case cases[] = {
            {"waiting order", "P", true, "", "", "", true},
            {"flags NULL", "P", true, nullptr, nullptr, nullptr, true},
            {"zero pick-up date still waits", "P", true, "N", "N", "0000000", true},
            {"printed", "P", true, "Y", "", "", false},
            {"closed", "P", true, "", "Y", "", false},
            {"picked up", "P", true, "", "", "1151213", false},
            {"slip gone", "P", false, "", "", "", false},
            {"return notice whatever its slip", "4", false, "", "", "", true},
            {"system notice", "T", false, "", "", "", true},
        };
        const auto text = [](const char *s) { return s ? QString::fromLatin1(s) : QString(); };
        for (const QString &engine : test::engines())
            for (const Case &c : cases)
                QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(c.name)))
                    << engine << QString::fromLatin1(c.type) << c.exists << text(c.print) << text(c.close)
                    << text(c.get) << c.shown;
    }
    void portalShowsOrderNoticesOnlyWhileTheSlipWaits()
    {
        QFETCH(QString, engine);
        QFETCH(QString, type);
        QFETCH(bool, slipExists);
        QFETCH(QString, printOk);
        QFETCH(QString, closeYn);
        QFETCH(QString, getDate);
        QFETCH(bool, shown);
        Mailroom m(engine, QStringLiteral("shown"));
        const QString slipNo = QStringLiteral("200001000123");
        const auto nullable = [](const QString &s) {
            return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
        };
        if (slipExists)
            m.exec(m.central(),
                   QStringLiteral(
                       "insert into epuslpm (bran_comp, slip_code, slip_id, slip_no, print_ok, close_yn, "
                       "get_date) values ('200001', 'P', 1, :no, :p, :c, :g)"),
                   {{"no", slipNo},
                    {"p", nullable(printOk)},
                    {"c", nullable(closeYn)},
                    {"g", nullable(getDate)}});
        // A slip of another kind with the same number must not count.
        m.exec(m.central(),
               QStringLiteral("insert into epuslpm (bran_comp, slip_code, slip_id, slip_no) values "
                              "('200001', '0', 1, :no)"),
               {{"no", slipNo}});
        m.notice(type, slipNo, QStringLiteral("100001"));
        MessageRecord row;
        row.msg_type = type;
        row.msg_key = slipNo;
        QCOMPARE(m.records.noticeIsShown(row), shown);
        // The notice cycle filters the slips in its own statement, with the same verdict.
        const auto rows = m.records.companyNotices(QStringLiteral("u0100001"), QStringLiteral("100001"));
        QCOMPARE(int(rows.size()), shown ? 1 : 0);
    }

    void systemNotices_data() { engines(); }
    void systemNotices()
    {
        QFETCH(QString, engine);
        Mailroom m(engine, QStringLiteral("system"));
        const QString ann = kAnn.mid(2);
        m.notice(QStringLiteral("T"), QStringLiteral("T1"), ann, kAnn, 5);
        m.notice(QStringLiteral("T"), QStringLiteral("T2"), ann, kAnn, 10);
        m.notice(QStringLiteral("T"), QStringLiteral("T3"), ann, kBob, 20);
        auto first = m.records.firstUnreadSystemNotice(kAnn, ann);
        QVERIFY(first);
        QCOMPARE(first->msg_key, QStringLiteral("T2"));
        QCOMPARE(first->msg_memo, QStringLiteral("本文 T2"));
        QCOMPARE(m.records.confirmSystemNotice(QStringLiteral("T2"), kBob, kBob.mid(2)), Change::Refused);
        QCOMPARE(m.records.confirmSystemNotice(QStringLiteral("T2"), kAnn, ann), Change::Done);
        const auto rows =
            m.central().records(QStringLiteral("select recv_code, read_ok from msg where msg_key = 'T2'"));
        QCOMPARE(Db::text(rows.front().value(0)), QStringLiteral("Y"));
        QCOMPARE(Db::text(rows.front().value(1)), QStringLiteral("Y"));
        QCOMPARE(m.records.firstUnreadSystemNotice(kAnn, ann)->msg_key, QStringLiteral("T1"));
        QCOMPARE(m.records.confirmSystemNotice(QStringLiteral("T1"), kAnn, ann), Change::Done);
        QVERIFY(!m.records.firstUnreadSystemNotice(kAnn, ann));
        // System notices are not mail: the mailbox never lists them.
        QVERIFY(!m.records.hasNewMail(kAnn, ann));
        QVERIFY(m.records.inbox(kAnn, ann, true).empty());
    }
};

QTEST_GUILESS_MAIN(TestMessageRecords)
#include "tst_messagerecords.moc"
