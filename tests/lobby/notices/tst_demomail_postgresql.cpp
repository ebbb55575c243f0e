// End to end on the demo platform: a mail one demo user sends reaches another through the portal's
// new-mail poll and his acceptance into the inbox.

#include "admin/DemoData.h"
#include "foundation/schema/SchemaBuilder.h"
#include "lobby/notices/MailPoller.h"
#include "mailbox/MailboxRules.h"
#include "tests/library/LibraryFixture.h"

#include <QTest>

using namespace ravo;

// Runs the mail path against a filled demo database, with sender and receiver each having their
// own MailboxRules on the same central connection. The poller is asked before sending, after
// sending and after acceptance, so its answer is seen to follow the state of the mail.
class TestDemoMailPostgres : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::useScratchRoot(); }

    void mailReachesAnotherDemoUser()
    {
        RAVO_REQUIRE(test::postgresAvailable(), "PostgreSQL (RAVO_TEST_PG_URL)");
        test::LibraryFixture f(QStringLiteral("postgresql"), QStringLiteral("demomail"));
        // Credentials live in a second database, whose schema must be built before fillDemo can
        // write to it.
        const DbUrl credentialsUrl =
            test::freshDatabase(QStringLiteral("postgresql"), QStringLiteral("demomailcred"));
        const Db credentials = test::openOrFail(credentialsUrl, QStringLiteral("democredentials"));
        DbError e;
        QVERIFY2(schema::SchemaBuilder(credentials, schema::credentials()).upgrade(&e),
                 qPrintable(e.detail()));
        admin::DemoOptions options;
        // Taking the date from the fixture's clock keeps the demo data in step with the time the
        // test itself uses.
        options.today = f.clock.serverNow().date();
        admin::DemoResult result;
        QVERIFY2(admin::fillDemo(f.central(), credentials, options, &result, &e), qPrintable(e.detail()));

        // The demo's mailbox users: the senders of its member mail.
        QStringList users;
        // Distinct, sorted ids make the picks below two different users, and the same ones for the
        // same data.
        for (const QSqlRecord &r :
             f.central().records(QStringLiteral("select distinct issue_user_id from msg where msg_type = 'I' "
                                                "and issue_user_id <> 'u0100000' "
                                                "order by issue_user_id")))
            users << Db::text(r.value(0));
        QVERIFY2(users.size() >= 3, qPrintable(users.join(QLatin1Char(','))));
        const QString receiver = users.at(0);
        const QString sender = users.at(1);

        // mid(2) drops the first two characters of the user id to get the company number; an id
        // shaped like u0100000 would give 100000.
        mailbox::MailboxRules inbox(f.central(), f.local(), f.prompter, receiver, receiver.mid(2));
        QVERIFY(inbox.prepareTables());
        // The demo leaves mail waiting, accepted, read and filed: the receiver accepts what waits.
        const auto before = inbox.openInbox(true);
        QVERIFY(!before.empty());

        SessionContext &ctx = SessionContext::current();
        // The poller is given only a connection, so the receiver's identity is put in the session
        // before it is created.
        ctx.user_id = receiver;
        ctx.bran_comp = receiver.mid(2);
        lobby::MailPoller poller(f.central());
        // Baseline: with the waiting mail accepted, nothing is new, so a later notice must come
        // from the mail sent below.
        QVERIFY(!poller.searchMail());

        mailbox::MailboxRules out(f.central(), f.local(), f.prompter, sender, sender.mid(2));
        f.prompter.texts.clear();
        QVERIFY(out.send(mailbox::Compose{receiver, QStringLiteral("端對端測試"),
                                          QStringLiteral("第一行\n第二行"), f.clock.pcNow()}));
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("你的郵件已傳送完成")});

        // tick() is called directly, so the test needs no event loop or waiting for a timer.
        poller.start();
        const lobby::MailPoller::Tick tick = poller.tick();
        QVERIFY(tick.notice.has_value());
        QCOMPARE(tick.notice->text, QStringLiteral("你有新郵件"));

        // Cleared so that the first text is the acceptance question and not the sender's
        // confirmation.
        f.prompter.texts.clear();
        const auto after = inbox.openInbox(false);
        QCOMPARE(f.prompter.texts.first(),
                 QStringLiteral("寄件者 :") + sender +
                     QStringLiteral("\n主  旨 :端對端測試\n是否確定接收(Yes:接收,No:退回,abort:保留)"));
        // Without this flag the loop would pass silently if the mail never arrived, since its
        // comparisons run only on a match.
        bool found = false;
        for (const MessageRecord &m : after)
            if (m.msg_desc == QStringLiteral("端對端測試")) {
                found = true;
                QCOMPARE(m.issue_user_id, sender);
                QCOMPARE(inbox.body(m), QStringLiteral("第一行\n第二行"));
            }
        QVERIFY(found);
        // Once accepted, the mail no longer counts as new.
        QVERIFY(!poller.searchMail());
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestDemoMailPostgres)
#include "tst_demomail_postgresql.moc"
