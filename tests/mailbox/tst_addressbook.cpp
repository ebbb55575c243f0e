/*
 * Tests the address book: passing contacts to another user, searching the directory, backing up
 * and restoring, adding a contact and saving personal data. A user's own contacts sit in the local
 * table comlisttmp, while comlist on the central database carries those on their way to another
 * user and those backed up. Each test builds its own fixture, acts through AddressBook, then
 * compares the prompter's messages and the rows left behind. Because whole message lists are often
 * compared, a test clears them first when earlier steps have already spoken.
 */
#include "tests/mailbox/MailboxFixture.h"

#include <QTest>

using namespace ravo;
using namespace ravo::mailbox;
using test::MailboxFixture;

namespace {

// `rejected` goes to accept_yn, where Y marks a contact the owner has turned down, so empty is the
// normal case. The entry claims to be registered whatever ssuser says.
Contact entry(const QString &id, const QString &nick = QString(), const QString &remark = QString(),
              const QString &rejected = QString())
{
    Contact c;
    c.recv_user_id = id;
    c.recv_nick = nick;
    c.other = remark;
    c.accept_yn = rejected;
    c.reg_user = QStringLiteral("Y");
    return c;
}

QStringList ids(const std::vector<Contact> &rows)
{
    QStringList out;
    for (const Contact &c : rows)
        out << c.recv_user_id;
    return out;
}

// Writes the local row directly, so no message is raised and no check is made. The owner is bound
// once and fills both issue_user_id and owner.
void addToBook(MailboxFixture &f, const QString &owner, const Contact &c)
{
    MailboxFixture::exec(
        f.local(),
        QStringLiteral("insert into comlisttmp (issue_user_id, recv_user_id, recv_nick, other, reg_user, "
                       "accept_yn, owner) values (:o, :r, :n, :x, :g, :a, :o)"),
        {{QStringLiteral("o"), owner},
         {QStringLiteral("r"), c.recv_user_id},
         {QStringLiteral("n"), c.recv_nick},
         {QStringLiteral("x"), c.other},
         {QStringLiteral("g"), c.reg_user},
         {QStringLiteral("a"), c.accept_yn}});
}

} // namespace

class TestAddressBook : public QObject
{
    Q_OBJECT

    static void engines()
    {
        // Kept outside the slots, otherwise Qt Test would run it as a test of its own.
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the scratch root is set before any fixture
    // is built.
    void initTestCase() { test::useScratchRoot(); }

    void sendingSkipsPairsAlreadyPending_data() { engines(); }
    void sendingSkipsPairsAlreadyPending()
    {
        QFETCH(QString, engine);
        MailboxFixture f(engine, QStringLiteral("send"));
        const QString dan = QStringLiteral("u5100005");
        f.addUser(dan, QStringLiteral("丹"), QStringLiteral("dan"), QStringLiteral("東區"),
                  QStringLiteral("丁公司"));
        // Bob received Cid from Ann earlier and has not taken it over.
        AddressBook ann = f.book(MailboxFixture::Ann);
        // Leaves one pending row for the pair Bob and Cid, with the old nickname.
        QVERIFY(ann.sendTo(MailboxFixture::Bob, {entry(MailboxFixture::Cid, QStringLiteral("舊暱稱"))}));
        f.prompter.texts.clear();
        // Cid is pending already, so only dan and u6100006 are added: 1 + 2 = 3 rows. The last id
        // has no row in ssuser, and it is sent all the same.
        QVERIFY(ann.sendTo(MailboxFixture::Bob, {entry(MailboxFixture::Cid, QStringLiteral("新暱稱")),
                                                 entry(dan), entry(QStringLiteral("u6100006"))}));
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("資料匯出完成")});
        // In a pending row issue_user_id is the user who is to receive the contact, and owner is
        // the one who sent it. Hence the filter on Bob and the check that each owner is Ann.
        const auto rows =
            f.central().records(QStringLiteral("select recv_user_id, recv_nick, owner from comlist where "
                                               "issue_user_id = 'u3100003' order by recv_user_id"));
        QCOMPARE(int(rows.size()), 3);
        // The first row is Cid by the sort order. The old nickname shows that a repeated sending
        // leaves the pending row as it was.
        QCOMPARE(Db::text(rows[0].value(1)), QStringLiteral("舊暱稱"));
        for (const QSqlRecord &r : rows)
            QCOMPARE(Db::text(r.value(2)), MailboxFixture::Ann);

        // Bob is offered them when he opens his book.
        AddressBook bob = f.book(MailboxFixture::Bob);
        f.prompter.texts.clear();
        // No answer is queued here, and the expected result is that the offer is accepted: open()
        // already returns the three imported contacts.
        QCOMPARE(ids(bob.open()), (QStringList{MailboxFixture::Cid, dan, QStringLiteral("u6100006")}));
        QCOMPARE(f.prompter.texts, (QStringList{QStringLiteral("有新的通訊錄名單,是否要匯入?"),
                                                QStringLiteral("通訊錄資料匯入完成")}));
        // Importing uses up the pending rows, so the same contacts are not offered again at the
        // next opening.
        QCOMPARE(f.count(QStringLiteral("select count(*) from comlist where issue_user_id = 'u3100003'")), 0);
    }

    void sendingNeedsAMember_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << QStringLiteral("請輸入要匯出的聯絡人");
        // The quotes must reach the database as part of a value. The text then matches no user and
        // gives the ordinary message for an unknown account.
        QTest::newRow("no such user, even one shaped like SQL")
            << QStringLiteral("x',owner='") << QStringLiteral("對不起,此帳號不存在,請重新輸入");
    }
    void sendingNeedsAMember()
    {
        QFETCH(QString, member);
        QFETCH(QString, message);
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("member"));
        QVERIFY(!f.book(MailboxFixture::Ann).sendTo(member, {entry(MailboxFixture::Cid)}));
        QCOMPARE(f.prompter.texts, QStringList{message});
        // A refused sending must leave nothing behind in the central table.
        QCOMPARE(f.count(QStringLiteral("select count(*) from comlist")), 0);
    }

    void directory_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("fields"); // 帳號, 名稱, 暱稱, 社群, 服務公司
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("message");
        for (const QString &engine : test::engines()) {
            auto row = [&](const char *name, const QStringList &fields, const QStringList &found,
                           const QString &msg) {
                // The engine name goes in front of the case name, so that a failing row tells
                // which database it ran on.
                QTest::newRow(qPrintable(engine + QLatin1Char(':') + QLatin1String(name)))
                    << engine << fields << found << msg;
            };
            // The single letter matches the start of all four ids in the table, u7200009 among
            // them, yet only three users come back.
            row("the operator company is never listed", {QStringLiteral("u"), {}, {}, {}, {}},
                {MailboxFixture::Ann, MailboxFixture::Bob, MailboxFixture::Cid}, QString());
            row("operator user by its own id", {QStringLiteral("u7200009"), {}, {}, {}, {}}, {},
                QStringLiteral("對不起,查無此資料"));
            // The text is typed into the nickname field, but Bob and Cid have it as their group;
            // their nicknames are bob and cid. The operator user has it in both places and must
            // still be left out.
            row("a field matches every column", {{}, {}, QStringLiteral("南區"), {}, {}},
                {MailboxFixture::Bob, MailboxFixture::Cid}, QString());
            // Parts of values are enough. The group text fits Bob and Cid, the name text only Bob,
            // so one user remains.
            row("fields combine with and", {{}, QStringLiteral("鮑"), {}, QStringLiteral("南"), {}},
                {MailboxFixture::Bob}, QString());
            row("a lone % clears and asks", {{}, {}, QStringLiteral("%"), {}, {}}, {},
                QStringLiteral("請輸入任一查詢條件"));
            row("nothing typed", {{}, {}, {}, {}, {}}, {}, QStringLiteral("請輸入任一查詢條件"));
        }
    }
    void directory()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, found);
        QFETCH(QString, message);
        MailboxFixture f(engine, QStringLiteral("dir"));
        // Made to fit the searches above in nickname and group, so that its absence from the
        // results is due to the exclusion and not to a lack of matches.
        f.addUser(QStringLiteral("u7200009"), QStringLiteral("平台"), QStringLiteral("南區客服"),
                  QStringLiteral("南區"), QStringLiteral("平台"));
        // A named variable, because searchDirectory() may change the query and the last check
        // looks at it again.
        DirectoryQuery q{fields[0], fields[1], fields[2], fields[3], fields[4]};
        QStringList got;
        for (const DirectoryUser &u : f.book(MailboxFixture::Ann).searchDirectory(q))
            got << u.user_id;
        QCOMPARE(got, found);
        QCOMPARE(f.prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
        // After a lone % all five fields must be empty, not just the one that held it.
        if (fields.contains(QStringLiteral("%")))
            QVERIFY(q.account.isEmpty() && q.name.isEmpty() && q.nick.isEmpty() && q.group.isEmpty() &&
                    q.company.isEmpty());
    }

    void backupAndRestoreKeepMarks()
    {
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("backup"));
        AddressBook ann = f.book(MailboxFixture::Ann);
        // Bob's entry carries a remark and the rejected mark, which are the values that could get
        // lost on the way to the central table and back.
        addToBook(
            f, MailboxFixture::Ann,
            entry(MailboxFixture::Bob, QStringLiteral("b"), QStringLiteral("老客戶"), QStringLiteral("Y")));
        addToBook(f, MailboxFixture::Ann, entry(MailboxFixture::Cid, QStringLiteral("c")));
        QVERIFY(ann.backup());
        QCOMPARE(f.prompter.texts.last(), QStringLiteral("通訊錄資料匯出完成"));
        // Another PC: an empty book.
        MailboxFixture::exec(f.local(), QStringLiteral("delete from comlisttmp"));
        QVERIFY(ann.restore());
        const auto rows = ann.entries();
        QCOMPARE(ids(rows), (QStringList{MailboxFixture::Bob, MailboxFixture::Cid}));
        QCOMPARE(rows[0].accept_yn, QStringLiteral("Y"));
        QCOMPARE(rows[0].other, QStringLiteral("老客戶"));
        // A second backup asks about the old rows; No overwrites them.
        f.prompter.texts.clear();
        f.prompter.answerNext(Prompter::No);
        QVERIFY(ann.backup());
        QCOMPARE(f.prompter.texts.first(), QStringLiteral("遠端備份檔有2 筆舊資料,是否要清除?"));
        // Two contacts backed up twice must remain two rows; four would mean that the second run
        // had added duplicates.
        QCOMPARE(f.count(QStringLiteral("select count(*) from comlist where issue_user_id = 'u2100002'")), 2);
    }

    void emptyBookMessages()
    {
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("empty"));
        AddressBook ann = f.book(MailboxFixture::Ann);
        QVERIFY(!ann.backup());
        QVERIFY(!ann.restore());
        QVERIFY(ann.open().empty());
        // One message for each of the three calls, in that order. With nothing pending on the
        // central database, open() makes no offer to import.
        QCOMPARE(f.prompter.texts,
                 (QStringList{QStringLiteral("對不起,無資料可匯出"), QStringLiteral("對不起,無資料可匯入"),
                              QStringLiteral("通訊清單是空的")}));
    }

    void newContact_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("nick");
        QTest::newRow("no id") << QString() << int(Prompter::Yes) << QStringLiteral("請輸入使用者帳號")
                               << QString();
        QTest::newRow("unknown") << QStringLiteral("u9999999") << int(Prompter::Yes)
                                 << QStringLiteral("對不起,無此收件者,無法存入通訊清單") << QString();
        // Bob's nickname is bob in ssuser, while the test types another one. The stored nickname
        // therefore shows which of the two sources the answer selected.
        QTest::newRow("yes keeps the directory values")
            << MailboxFixture::Bob << int(Prompter::Yes) << QStringLiteral("儲存完畢")
            << QStringLiteral("bob");
        QTest::newRow("no keeps the typed values") << MailboxFixture::Bob << int(Prompter::No)
                                                   << QStringLiteral("儲存完畢") << QStringLiteral("小鮑");
        // An empty message means that the text is not checked for this row; what counts is that no
        // contact was stored.
        QTest::newRow("abort stores nothing")
            << MailboxFixture::Bob << int(Prompter::Cancel) << QString() << QString();
        // The existing entry keeps its nickname c: neither the typed value nor cid from the
        // directory replaces it.
        QTest::newRow("already there") << MailboxFixture::Cid << int(Prompter::Yes)
                                       << QStringLiteral("此使用者已存在通訊錄中") << QStringLiteral("c");
    }
    void newContact()
    {
        QFETCH(QString, id);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(QString, nick);
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("contact"));
        addToBook(f, MailboxFixture::Ann, entry(MailboxFixture::Cid, QStringLiteral("c")));
        // Queued before the call, since the question is asked inside addContact().
        f.prompter.answerNext(Prompter::Answer(answer));
        f.book(MailboxFixture::Ann).addContact(id, QStringLiteral("小鮑"), QStringLiteral("備註"), QString());
        if (!message.isEmpty())
            QCOMPARE(f.prompter.texts.last(), message);
        const QString stored = Db::text(f.local().scalar(
            QStringLiteral(
                "select recv_nick from comlisttmp where issue_user_id = 'u2100002' and recv_user_id = :id"),
            {{QStringLiteral("id"), id}}));
        // Where no contact was stored the query finds no row, and that has to compare equal to the
        // empty nickname of the case.
        QCOMPARE(stored, nick);
    }

    void pickListTakesRegisteredNotRejected()
    {
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("pickable"));
        f.addUser(QStringLiteral("u5100005"), QStringLiteral("未"), QStringLiteral("n"), QStringLiteral("g"),
                  QStringLiteral("c"), QString());
        addToBook(f, MailboxFixture::Ann, entry(MailboxFixture::Bob));
        addToBook(f, MailboxFixture::Ann, entry(MailboxFixture::Cid, {}, {}, QStringLiteral("Y")));
        addToBook(f, MailboxFixture::Ann, entry(QStringLiteral("u5100005")));
        // The third contact was entered as registered although ssuser says otherwise. Only this
        // step brings the local mark into line; without it the pick list would work from the
        // outdated Y.
        f.book(MailboxFixture::Ann).refreshRegisteredMarks();
        QCOMPARE(f.rules(MailboxFixture::Ann).pickableContacts(), QStringList{MailboxFixture::Bob});
    }

    void personalData_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("message");
        // The values stand in the order name, nickname, group, company. Each failing case leaves
        // exactly one blank, so its message points to that field.
        QTest::newRow("name") << QStringList{"", "n", "g", "c"} << QStringLiteral("名稱欄位不可空白");
        QTest::newRow("nick") << QStringList{"a", "", "g", "c"} << QStringLiteral("暱稱欄位不可空白");
        QTest::newRow("group") << QStringList{"a", "n", "", "c"} << QStringLiteral("群組欄位不可空白");
        QTest::newRow("company") << QStringList{"a", "n", "g", ""} << QStringLiteral("服務公司欄位不可空白");
        QTest::newRow("saved") << QStringList{"a", "n", "g", "c"} << QStringLiteral("存檔成功");
    }
    void personalData()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, message);
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("personal"));
        AddressBook ann = f.book(MailboxFixture::Ann);
        ann.savePersonalData(PersonalData{values[0], values[1], values[2], values[3]});
        QCOMPARE(f.prompter.texts, QStringList{message});
        const bool saved = message == QStringLiteral("存檔成功");
        // After a refused save the nickname must still be the ann set by the fixture, so nothing
        // was written in part.
        QCOMPARE(ann.personalData()->mail_nick, saved ? QStringLiteral("n") : QStringLiteral("ann"));
        // addUser() leaves user_acct out, so the id found here was put there by the save.
        if (saved)
            QCOMPARE(Db::text(f.central().scalar(
                         QStringLiteral("select user_acct from ssuser where user_id = 'u2100002'"))),
                     MailboxFixture::Ann);
    }
};

// Supplies a main() without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAddressBook)
#include "tst_addressbook.moc"
