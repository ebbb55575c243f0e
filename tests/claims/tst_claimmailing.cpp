// Batch network mailing of claim slips on both engines: the receipt body byte for byte, the row
// checks, the store group, the payment address, the one-minute confirmation code, a parcel mailed
// whole (stamps and receipts) or not at all, the receipts per vendor run, the reminder, the address
// confirmation and the mail enquiry; and the road from claim entry to the receipt in the mailbox.

#include "tests/claims/MailingFixture.h"

#include "claims/ClaimMailingRules.h"
#include "mailbox/MessageRecords.h"

using namespace ravo;
using namespace ravo::claims;
using test::MailingFixture;

namespace {

// Runs of blanks are spelled as counts, because the receipt body is laid out by padding alone and
// a miscounted literal would be hard to spot in the expected text.
QString sp(int n)
{
    return QString(n, QLatin1Char(' '));
}

// The last field, the slip date, stays empty on purpose: postRow() has to fill it in from the
// stored slip, and rowChecks() looks for the result.
ParcelRow parcelRow(const QString &store, const QString &vendor, const QString &slip, const QString &code)
{
    return ParcelRow{store, vendor, slip, code, QString()};
}

// One mailed receipt as stored, the msg header row joined with its mailmsg body. The fields stand
// in the order of the select list in receipts(), which fills them by position, so a change to one
// needs the same change to the other.
struct Receipt
{
    QString recvUser, recvCompany, issuer, issuerCompany, subject, createDate, srcKey, key, body;
};

// Reads the type 'I' messages together with their bodies. The inner join drops a header without a
// body, so a receipt counts only when both rows were written. Sorting by msg_key gives the order
// the tests rely on when they take mails[0] for the first vendor run and mails[1] for the second.
std::vector<Receipt> receipts(const MailingFixture &f)
{
    std::vector<Receipt> out;
    const auto rows = f.central().records(QStringLiteral(
        "select m.recv_user_id, m.recv_bran_comp, m.issue_user_id, m.issue_bran_comp, m.msg_desc,"
        " m.create_date, m.src_msg_key, m.msg_key, b.msg_memo from msg m join mailmsg b on"
        " b.src_msg_key = m.src_msg_key where m.msg_type = 'I' order by m.msg_key"));
    // The body is read with toString() directly while the other columns pass through Db::text(),
    // so that its own blanks are compared as the driver returns them. The closing line, for one,
    // ends with a blank that the tests expect.
    for (const QSqlRecord &r : rows)
        out.push_back({Db::text(r.value(0)), Db::text(r.value(1)), Db::text(r.value(2)), Db::text(r.value(3)),
                       Db::text(r.value(4)), Db::text(r.value(5)), Db::text(r.value(6)), Db::text(r.value(7)),
                       r.value(8).toString()});
    return out;
}

} // namespace

// Qt Test calls the private slots and, before each one, the slot of the same name with _data,
// whose rows it then runs one by one. receiptBody() and claimPeriod() use static functions and
// need no database; the others build a MailingFixture per row, so no slip, message or clock
// position carries over from one row to the next.
class TestClaimMailing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void receiptBody();
    void claimPeriod_data();
    void claimPeriod();
    void rowChecks_data();
    void rowChecks();
    void storeGroup_data() { engineRows(); }
    void storeGroup();
    void receiptsPerVendorRun_data() { engineRows(); }
    void receiptsPerVendorRun();
    void confirmationTimesOut_data() { engineRows(); }
    void confirmationTimesOut();
    void wrongConfirmation_data() { engineRows(); }
    void wrongConfirmation();
    void parcelMailedWholeOrNotAtAll_data() { engineRows(); }
    void parcelMailedWholeOrNotAtAll();
    void addressChoice_data() { engineRows(); }
    void addressChoice();
    void reminderAndCancel_data() { engineRows(); }
    void reminderAndCancel();
    void enquiry_data() { engineRows(); }
    void enquiry();
    void endToEnd_data() { engineRows(); }
    void endToEnd();

private:
    // Serves the tests that differ only by database engine. The column must be declared before
    // addEngineRows() adds its rows, and its name must match the QFETCH in the test.
    // rowChecks_data() cannot use it, since it combines every engine with every case.
    static void engineRows()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
};

// Two stores of one vendor are enough to show the repeating part. A slip line is 13 characters of
// slip number, 8 blanks, 6 of store, 19 blanks, 8 of vendor, 17 blanks and 7 of date, so the
// columns start at 0, 21, 46 and 71.
void TestClaimMailing::receiptBody()
{
    const QList<ParcelRow> run{
        {QStringLiteral("110101"), QStringLiteral("20001001"), QStringLiteral("1200010000001"), QString(),
         QStringLiteral("1151220")},
        {QStringLiteral("110102"), QStringLiteral("20001001"), QStringLiteral("1200010000002"), QString(),
         QStringLiteral("1151221")},
    };
    const QString head =
        QStringLiteral(" 敬啟者 :") + QLatin1Char('\r') + sp(15) +
        QStringLiteral("貴公司下列請款單資料已完成網路郵寄手續,特此憑證") + QLatin1Char('\r') + sp(39) +
        QLatin1Char('\r') +
        QStringLiteral(" 請款單號               請款店碼               廠商編號               單據日期") +
        QLatin1Char('\r') + QStringLiteral("1200010000001") + sp(8) + QStringLiteral("110101") + sp(19) +
        QStringLiteral("20001001") + sp(17) + QStringLiteral("1151220") + QLatin1Char('\r') +
        QStringLiteral("1200010000002") + sp(8) + QStringLiteral("110102") + sp(19) +
        QStringLiteral("20001001") + sp(17) + QStringLiteral("1151221") + QLatin1Char('\r') + sp(39) +
        QLatin1Char('\r') + sp(39) + QLatin1Char('\r');
    // The flag of receiptBody() changes nothing but three indents in the closing lines: 14, 23 and
    // 54 blanks for false, 12, 21 and 51 for true. The wording is the same, hence one lambda for
    // both.
    auto tail = [](int remind, int confirm, int issuer) {
        return sp(remind) +
               QStringLiteral("提醒:本系統只負責資料傳送,收件者尚未完成收件程序,請隨時查閱客戶、店家") +
               QLatin1Char('\r') + sp(confirm) + QStringLiteral("是否已確認收件") + QLatin1Char('\r') +
               sp(39) + QLatin1Char('\r') + sp(issuer) +
               QStringLiteral("發文單位:系統管理 凱泓宇資訊有限公司 ");
    };
    const QString last = ClaimMailingRules::receiptBody(run, false);
    QCOMPARE(last, head + tail(14, 23, 54));
    QCOMPARE(ClaimMailingRules::receiptBody(run, true), head + tail(12, 21, 51));
    // Carriage returns alone: no line feed anywhere, none after the last line.
    QVERIFY(!last.contains(QLatin1Char('\n')));
    // A line break stands between lines and not after each one. Eight returns come from the head
    // and three from the tail, which makes the 11 counted next.
    QVERIFY(!last.endsWith(QLatin1Char('\r')));
    QCOMPARE(last.count(QLatin1Char('\r')), 11); // twelve lines
}

// Dates are seven digits with the year counted from 1911, so 1151226 is 26 December 2026, and a
// period is the first five digits. The rows all agree with taking the month of the day before:
// 1160101 goes back to 1151231 and gives 11512, crossing the year as well as the month.
void TestClaimMailing::claimPeriod_data()
{
    QTest::addColumn<QString>("today");
    QTest::addColumn<QString>("period");
    QTest::newRow("after the 25th: this month") << "1151226"
                                                << "11512";
    QTest::newRow("on the 25th: the month of yesterday") << "1151225"
                                                         << "11512";
    QTest::newRow("on the 1st: yesterday was last month") << "1160101"
                                                          << "11512";
    QTest::newRow("on the 2nd: yesterday is this month") << "1160102"
                                                         << "11601";
}

void TestClaimMailing::claimPeriod()
{
    QFETCH(QString, today);
    QFETCH(QString, period);
    QCOMPARE(ClaimMailingRules::claimPeriod(today), period);
}

// Each case is one typed row and the message it must raise; an empty message means the row is
// accepted. The slip numbers tie this table to the slips that rowChecks() enters, so a number
// changed here has to be changed there too.
void TestClaimMailing::rowChecks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("slip");
    QTest::addColumn<QString>("code"); // "REG": the registered code
    QTest::addColumn<QString>("message");
    const QString a = QStringLiteral("110101");
    const QString v = QStringLiteral("20001001");
    for (const QString &engine : test::engines()) {
        // The engine name goes into the row name because the same cases are added once per engine,
        // and a failure must tell which one it came from.
        auto row = [&](const char *name, const QString &store, const QString &vendor, const char *slip,
                       const char *code, const QString &message) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                << engine << store << vendor << QString::fromLatin1(slip) << QString::fromLatin1(code)
                << message;
        };
        // "REG" is a placeholder: this table is built before any fixture exists, so the registered
        // code is not known yet. rowChecks() swaps it for the real one.
        row("accepted", a, v, "1200010000001", "REG", QString());
        row("no store", QString(), v, "1200010000001", "REG", QStringLiteral("店碼 不可空白!"));
        row("no vendor", a, QString(), "1200010000001", "REG", QStringLiteral("廠商編號 不可空白!"));
        row("no slip", a, v, "", "REG", QStringLiteral("請款單號 不可空白!"));
        row("no code", a, v, "1200010000001", "", QStringLiteral("認證碼 不可空白!"));
        row("unknown slip", a, v, "1200010000099", "REG",
            QStringLiteral("您輸入的請款資料錯誤!(請確定店碼,廠商編號,請款單號 是否正確?)"));
        row("voided slip", a, v, "1200010000006", "REG",
            QStringLiteral("您輸入的請款資料錯誤!(請確定店碼,廠商編號,請款單號 是否正確?)"));
        row("store confirmed", a, v, "1200010000003", "REG",
            QStringLiteral("此請款單店家已經回覆確認,無法再傳送!"));
        row("store received", a, v, "1200010000004", "REG",
            QStringLiteral("此請款單店家已經收件確認( 20261224 101500 ),無法再傳送!"));
        row("not printed", a, v, "1200010000002", "REG", QStringLiteral("必須先列印後,才可傳送!"));
        // On the server a supplier's login does not see claim slips of links that are not its own
        // company's, so such a slip reads as not there at all.
        const bool separated = engine == QLatin1String("postgresql");
        // The same text as for an unknown slip. It replaces the more exact answer in three of the
        // rows below, where the slip lies in the table but the supplier's login cannot read it.
        const QString notThere = QStringLiteral("您輸入的請款資料錯誤!(請確定店碼,廠商編號,請款單號 是否正確?)");
        row("store unknown", QStringLiteral("110109"), v, "1200010000009", "REG",
            separated ? notThere : QStringLiteral("您輸入的店碼 不存在"));
        row("store without claim window", QStringLiteral("110102"), v, "1200010000007", "REG",
            QStringLiteral("110102 店 尚未設定請款時間 !"));
        row("outside the claim window", QStringLiteral("110201"), v, "1200010000008", "REG",
            QStringLiteral("目前不是店家設定請款期間,無法再寄請款資料!"));
        row("no link", QStringLiteral("110103"), v, "1200010000010", "REG",
            separated ? notThere : QStringLiteral("輸入的[店碼]或[廠商編號]錯誤! 或未授權!"));
        row("another supplier's link", QStringLiteral("110104"), v, "1200010000011", "REG",
            separated ? notThere : QStringLiteral("該請款單不是您所有 , 無法幫您寄出!"));
        row("default claim password", a, QStringLiteral("20001002"), "1200010000005", "REG",
            QStringLiteral("請款密碼不可為預設密碼 52839406! 請修改請款密碼! "));
        // The code is filled in but wrong, which sets this case apart from "no code": it gets past
        // the check for blanks and has to fail against the registered data.
        row("wrong authentication code", a, v, "1200010000001", "abcd1234",
            QStringLiteral("驗證確認碼錯誤 : 請檢查您輸入的請款資料 或 認證碼是否正確!\n"
                           "若您的認證碼要統一 , 請至主畫面重新申請新的認證碼 ."));
    }
}

// One fixture holds the slips for all cases, and each data row posts just one of them. That way a
// refusal comes from the state of that slip, store or link, and not from a slip that was left out
// of the setup.
void TestClaimMailing::rowChecks()
{
    QFETCH(QString, engine);
    QFETCH(QString, store);
    QFETCH(QString, vendor);
    QFETCH(QString, slip);
    QFETCH(QString, code);
    QFETCH(QString, message);
    MailingFixture f(engine, QStringLiteral("mailrows"));
    // A link is named by store and vendor number run together, 110101 and 20001001 giving
    // 11010120001001, next to its claim password. One code is registered for all three links, so
    // the cases can share it.
    const QString registered = f.registerCode({{f.StoreA + f.Vendor, f.PasswordA},
                                               {f.StoreA + f.VendorB, f.PasswordB},
                                               {f.OtherGroupStore + f.Vendor, f.PasswordOther}});
    // Registered while the password was still good; the link's password is the default now.
    f.exec(QStringLiteral("update fctycomp set pwd2 = '52839406' where fcty_no = '20001002'"));
    // The day is outside the other group's claim window.
    f.exec(QStringLiteral("update ssbran set before_days = 2, after_date = 2 where bran_comp = '110201'"));
    // Stores 110103 and 110104 get a store row, a claim window and a printed slip, so none of
    // these can be the reason for a refusal. What remains is the link: 110103 has none, and 110104
    // gets one below that is another supplier's.
    for (const auto &[s, sl] : {std::pair{QStringLiteral("110103"), QStringLiteral("1200010000010")},
                                std::pair{QStringLiteral("110104"), QStringLiteral("1200010000011")}}) {
        f.exec(QStringLiteral(
                   "insert into imbran (bran_comp, bran_name, bran_bname, parent_comp) values (:s, :s,"
                   " :s, '110100')"),
               {{QStringLiteral("s"), s}});
        f.exec(QStringLiteral("insert into ssbran (bran_comp, before_days, after_date) values (:s, 5, 5)"),
               {{QStringLiteral("s"), s}});
        f.claim(s, f.Vendor, sl, true);
    }
    // The link exists for the right store and vendor number but is held under 300020, while the
    // receipts in this file go to 200010. This separates "not yours" from "no link".
    f.link(QStringLiteral("110104"), f.Vendor, QStringLiteral("300020"), QStringLiteral("1111"));
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), true);
    // The false leaves this slip unprinted, which the case "not printed" depends on. The optional
    // last argument used further down puts a slip into one special state, such as confirmed by the
    // store or voided.
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000002"), false);
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000003"), true, QStringLiteral("ctrl_code1 = 'Y'"));
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000004"), true,
            QStringLiteral("list_time2 = '20261224 101500'"));
    f.claim(f.StoreA, f.VendorB, QStringLiteral("1200010000005"), true);
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000006"), true, QStringLiteral("cancel_yn = 'Y'"));
    f.claim(f.StoreB, f.Vendor, QStringLiteral("1200010000007"), true);
    f.claim(f.OtherGroupStore, f.Vendor, QStringLiteral("1200010000008"), true);
    // Store 110109 gets a slip but, unlike 110103 and 110104, no store row here, so that the
    // lookup of the store itself is what fails.
    f.claim(QStringLiteral("110109"), f.Vendor, QStringLiteral("1200010000009"), true);
    f.prompter.texts.clear();

    // The rules object is built after the data is complete and started before the first row is
    // posted, the order used throughout these tests. It shares the fixture's prompter and clock,
    // which is how the tests read its messages and move its time.
    ClaimMailingRules rules(f.central(), f.prompter, f.clock, f.key);
    rules.start();
    const bool posted =
        rules.postRow(parcelRow(store, vendor, slip, code == QLatin1String("REG") ? registered : code));
    QCOMPARE(posted, message.isEmpty());
    // The whole list is compared, so a refused row must raise exactly one message and an accepted
    // row none. The prompter was emptied after the setup for this reason.
    QCOMPARE(f.prompter.texts, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(rules.parcel().size(), posted ? 1 : 0);
    if (posted) {
        // The typed row had no date, so the value can only have come from the stored slip. The
        // group is 110100, the parent of store 110101, and not the store number itself.
        QCOMPARE(rules.parcel().first().slip_date, QStringLiteral("1151220"));
        QCOMPARE(rules.groupCode(), QStringLiteral("110100"));
    }
}

// The first row fixes the group of the parcel and later rows must match it. Store 110201 belongs
// to 110200 and 110101 to 110100, so the second row is refused although its slip is good by
// itself, as its acceptance at the end shows.
void TestClaimMailing::storeGroup()
{
    QFETCH(QString, engine);
    MailingFixture f(engine, QStringLiteral("mailgroup"));
    const QString code =
        f.registerCode({{f.StoreA + f.Vendor, f.PasswordA}, {f.OtherGroupStore + f.Vendor, f.PasswordOther}});
    f.claim(f.OtherGroupStore, f.Vendor, QStringLiteral("1200010000001"), true);
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000002"), true);
    f.prompter.texts.clear();
    ClaimMailingRules rules(f.central(), f.prompter, f.clock, f.key);
    rules.start();
    QVERIFY(rules.postRow(parcelRow(f.OtherGroupStore, f.Vendor, QStringLiteral("1200010000001"), code)));
    QCOMPARE(rules.groupCode(), QStringLiteral("110200"));
    QVERIFY(!rules.postRow(parcelRow(f.StoreA, f.Vendor, QStringLiteral("1200010000002"), code)));
    // The message names the group of the refused row first and the group of the parcel second.
    QCOMPARE(f.prompter.texts,
             QStringList{QStringLiteral("您輸入的請款資料必須是同體系的! 110100 與 110200 為不同的體系!")});
    // Emptied, the parcel takes any group again.
    QVERIFY(rules.removeRow(0));
    QVERIFY(rules.postRow(parcelRow(f.StoreA, f.Vendor, QStringLiteral("1200010000002"), code)));
    QCOMPARE(rules.groupCode(), QStringLiteral("110100"));
}

// Three slips in two vendor runs, taken from posting through sending to the final confirmation.
// The slips of one vendor number share a receipt, so two messages are expected and not three.
void TestClaimMailing::receiptsPerVendorRun()
{
    QFETCH(QString, engine);
    MailingFixture f(engine, QStringLiteral("mailruns"));
    const QString code =
        f.registerCode({{f.StoreA + f.Vendor, f.PasswordA}, {f.StoreA + f.VendorB, f.PasswordB}});
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), true);
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000002"), true);
    f.claim(f.StoreA, f.VendorB, QStringLiteral("1200010000003"), true);
    f.prompter.texts.clear();

    ClaimMailingRules rules(f.central(), f.prompter, f.clock, f.key);
    rules.start();
    // The code is posted in lower case and must still be accepted. The order matters for what
    // follows: the two slips of the first vendor stand next to each other and form one run.
    for (const auto &[vendor, slip] : {std::pair{f.Vendor, QStringLiteral("1200010000001")},
                                       std::pair{f.Vendor, QStringLiteral("1200010000002")},
                                       std::pair{f.VendorB, QStringLiteral("1200010000003")}})
        QVERIFY(rules.postRow(parcelRow(f.StoreA, vendor, slip, code.toLower())));
    // No choice of address comes up here and finish() goes straight to the confirmation code.
    // addressChoice() gives one vendor number a different address, and there the same call stops
    // to ask.
    QCOMPARE(rules.finish(), ClaimMailingRules::Finish::CodeShown);
    QCOMPARE(rules.status(), QStringLiteral("收款地址 :台北市信義路一段1號"));
    const QString confirmation = rules.shownCode();
    QCOMPARE(confirmation.size(), 6);
    // Twenty seconds stay within the minute the code is good for and also move the clock from
    // 10:00:00 to 10:00:20. The stamps checked below must show the time of sending, not the time
    // the code was shown.
    f.clock.advanceSecs(20);
    QCOMPARE(rules.send(confirmation), ClaimMailingRules::Send::Sent);
    QCOMPARE(rules.status(), QStringLiteral("共更新 3 筆!"));
    QCOMPARE(f.prompter.texts,
             (QStringList{QStringLiteral("[ 批次網路寄單 ] 傳送成功 !\n"
                                         "服務訊息 : 已傳送收執憑證至您的個人信箱中 , 可隨時拆閱!")}));

    const auto mails = receipts(f);
    QCOMPARE(mails.size(), size_t(2));
    const QString line1 = QStringLiteral("1200010000001") + sp(8) + QStringLiteral("110101") + sp(19) +
                          QStringLiteral("20001001") + sp(17) + QStringLiteral("1151220");
    const QString line2 = QStringLiteral("1200010000002") + sp(8) + QStringLiteral("110101") + sp(19) +
                          QStringLiteral("20001001") + sp(17) + QStringLiteral("1151220");
    const QString line3 = QStringLiteral("1200010000003") + sp(8) + QStringLiteral("110101") + sp(19) +
                          QStringLiteral("20001002") + sp(17) + QStringLiteral("1151220");
    // The two slips must follow each other directly and be followed by the blank line that ends
    // the list, so a third slip slipping into this receipt would break the match.
    QVERIFY(mails[0].body.contains(line1 + QLatin1Char('\r') + line2 + QLatin1Char('\r') + sp(39)));
    QVERIFY(!mails[0].body.contains(line3));
    QVERIFY(mails[0].body.endsWith(sp(51) + QStringLiteral("發文單位:系統管理 凱泓宇資訊有限公司 ")));
    QVERIFY(mails[1].body.contains(QLatin1Char('\r') + line3 + QLatin1Char('\r')));
    QVERIFY(!mails[1].body.contains(line1));
    // The return in front of the blanks pins the indent to exactly 54; without it a longer run of
    // blanks would match as well. 54 is the indent receiptBody() gives when its flag is false.
    QVERIFY(mails[1].body.endsWith(QLatin1Char('\r') + sp(54) +
                                   QStringLiteral("發文單位:系統管理 凱泓宇資訊有限公司 ")));
    for (const Receipt &m : mails) {
        QCOMPARE(m.recvUser, QStringLiteral("u0200010"));
        QCOMPARE(m.recvCompany, QStringLiteral("200010"));
        QCOMPARE(m.issuer, QStringLiteral("u0100000"));
        QCOMPARE(m.issuerCompany, QStringLiteral("100000"));
        QCOMPARE(m.subject, QStringLiteral("請款單網路郵寄完成寄件收執單"));
        QCOMPARE(m.createDate, QStringLiteral("1151226"));
        QVERIFY(m.key.startsWith(QStringLiteral("100000")));
        QCOMPARE(m.srcKey, QStringLiteral("I") + m.key);
    }
    // The receipts reach the supplier's mailbox.
    QVERIFY(MessageRecords(f.central()).hasNewMail(QStringLiteral("u0200010"), QStringLiteral("200010")));

    // Every slip of the parcel carries the same confirmation code, batch number and time, across
    // both vendor runs. The batch number is compared with that of the first slip, since its value
    // is not known beforehand, only that it is filled. The time is kept twice, as text in
    // mail_time2 and as a date and time in mail_time.
    const auto stamped = f.central().records(
        QStringLiteral("select auth_num, mail_time2, mail_no, mail_time from apmast_t order by slip_no"));
    QCOMPARE(stamped.size(), size_t(3));
    const QString batch = Db::text(stamped.front().value(2));
    QVERIFY(!batch.isEmpty());
    for (const QSqlRecord &r : stamped) {
        QCOMPARE(Db::text(r.value(0)), confirmation);
        QCOMPARE(Db::text(r.value(1)), QStringLiteral("20261226 100020"));
        QCOMPARE(Db::text(r.value(2)), batch);
        QCOMPARE(Db::dateTime(r.value(3)), QDateTime(QDate(2026, 12, 26), QTime(10, 0, 20)));
    }

    // 確認離開 writes the chosen payment address onto the slips and empties the parcel.
    QCOMPARE(rules.state(), ClaimMailingRules::State::Sent);
    // Sending does not finish the parcel: it stays in the state Sent until the addresses are
    // confirmed, and only then is it emptied and the state Idle again.
    QVERIFY(rules.confirmAddresses());
    QCOMPARE(rules.state(), ClaimMailingRules::State::Idle);
    QVERIFY(rules.parcel().isEmpty());
    QCOMPARE(f.text(QStringLiteral("select count(*) from apmast_t where amt_comp = '110101' and addr ="
                                   " '台北市信義路一段1號'")),
             QStringLiteral("3"));
}

void TestClaimMailing::confirmationTimesOut()
{
    QFETCH(QString, engine);
    MailingFixture f(engine, QStringLiteral("mailtimeout"));
    const QString code = f.registerCode({{f.StoreA + f.Vendor, f.PasswordA}});
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), true);
    f.prompter.texts.clear();
    ClaimMailingRules rules(f.central(), f.prompter, f.clock, f.key);
    rules.start();
    QVERIFY(rules.postRow(parcelRow(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), code)));
    QCOMPARE(rules.finish(), ClaimMailingRules::Finish::CodeShown);
    const QString first = rules.shownCode();

    // One second past the minute. send() then refuses even the right code, stamps nothing and
    // shows a new code by itself, without another call to finish().
    f.clock.advanceSecs(61);
    QCOMPARE(rules.send(first), ClaimMailingRules::Send::TimedOut);
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("確認碼 逾時!(超過一分鐘) 請重新輸入確認碼!")});
    const QString fresh = rules.shownCode();
    QVERIFY(fresh != first);
    // An unmailed slip may hold null or an empty text in this column, so both are ruled out before
    // counting.
    QCOMPARE(
        f.text(QStringLiteral("select count(*) from apmast_t where auth_num is not null and auth_num <> ''")),
        QStringLiteral("0"));
    // The old code stays refused; the new one goes through within its minute.
    f.clock.advanceSecs(30);
    // By now 91 seconds have passed since the first code but only 30 since the new one, so this
    // succeeds only if the minute is counted again from the renewal.
    QCOMPARE(rules.send(fresh), ClaimMailingRules::Send::Sent);
    QCOMPARE(f.text(QStringLiteral("select auth_num from apmast_t")), fresh);
}

// Wrong codes are counted in threes and none of them mails anything. The first send() comes before
// finish() and is refused without a message, as the list of texts compared at the end holds only
// those of the four wrong tries.
void TestClaimMailing::wrongConfirmation()
{
    QFETCH(QString, engine);
    MailingFixture f(engine, QStringLiteral("mailwrong"));
    const QString code = f.registerCode({{f.StoreA + f.Vendor, f.PasswordA}});
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), true);
    f.prompter.texts.clear();
    ClaimMailingRules rules(f.central(), f.prompter, f.clock, f.key);
    rules.start();
    QVERIFY(rules.postRow(parcelRow(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), code)));
    QCOMPARE(rules.send(QStringLiteral("000000")), ClaimMailingRules::Send::Refused); // not finished yet
    QCOMPARE(rules.finish(), ClaimMailingRules::Finish::CodeShown);
    // The code shown is not known beforehand and could happen to be 000000, which would turn the
    // wrong entry into a right one. In that case 111111 is used.
    const QString wrong =
        rules.shownCode() == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    // Four tries cover one full round and the start of the next: the third gives the message about
    // three failures and sets the count back, so the fourth reads as the first failure again. The
    // return value is Wrong each time, including the third.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rules.send(wrong), ClaimMailingRules::Send::Wrong);
    QCOMPARE(f.prompter.texts, (QStringList{QStringLiteral("確認碼 錯誤 ! 第 1 次失敗 !"),
                                            QStringLiteral("確認碼 錯誤 ! 第 2 次失敗 !"),
                                            QStringLiteral("您輸入確認碼已3次失敗!"),
                                            QStringLiteral("確認碼 錯誤 ! 第 1 次失敗 !")}));
    QCOMPARE(f.text(QStringLiteral("select count(*) from msg")), QStringLiteral("0"));
}

// Two vendor numbers mean two receipts and two stamped slips, all of which must be undone together
// when one of the writes fails.
void TestClaimMailing::parcelMailedWholeOrNotAtAll()
{
    QFETCH(QString, engine);
    MailingFixture f(engine, QStringLiteral("mailwhole"));
    const QString code =
        f.registerCode({{f.StoreA + f.Vendor, f.PasswordA}, {f.StoreA + f.VendorB, f.PasswordB}});
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), true);
    f.claim(f.StoreA, f.VendorB, QStringLiteral("1200010000002"), true);
    f.prompter.texts.clear();
    ClaimMailingRules rules(f.central(), f.prompter, f.clock, f.key);
    rules.start();
    QVERIFY(rules.postRow(parcelRow(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), code)));
    QVERIFY(rules.postRow(parcelRow(f.StoreA, f.VendorB, QStringLiteral("1200010000002"), code)));
    QCOMPARE(rules.finish(), ClaimMailingRules::Finish::CodeShown);
    // The receipts cannot be written: neither are the stamps.
    f.exec(QStringLiteral("drop table mailmsg"));
    // The table is dropped only after finish(), so the failure falls inside send() with the right
    // code in hand. The stamps and the message headers go to other tables that still exist;
    // finding both empty afterwards shows that whatever was written before the failure was rolled
    // back.
    QCOMPARE(rules.send(rules.shownCode()), ClaimMailingRules::Send::Refused);
    QCOMPARE(f.prompter.texts.size(), 1);
    QCOMPARE(
        f.text(QStringLiteral("select count(*) from apmast_t where mail_no is not null and mail_no <> ''")),
        QStringLiteral("0"));
    QCOMPARE(f.text(QStringLiteral("select count(*) from msg")), QStringLiteral("0"));
    // A failed send does not move the parcel on to Sent; it remains at the step where the code is
    // shown.
    QCOMPARE(rules.state(), ClaimMailingRules::State::CodeShown);
}

// Two vendor numbers of one store with different payment addresses, so the user has to pick one
// before a code is shown. The empty parcel is tried first and finish() refuses it.
void TestClaimMailing::addressChoice()
{
    QFETCH(QString, engine);
    MailingFixture f(engine, QStringLiteral("mailaddress"));
    f.exec(QStringLiteral(
        "update safcty set amt_addr = '高雄市中正路3號' where bran_comp = '110101' and fcty_no ="
        " '20001002'"));
    const QString code =
        f.registerCode({{f.StoreA + f.Vendor, f.PasswordA}, {f.StoreA + f.VendorB, f.PasswordB}});
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), true);
    f.claim(f.StoreA, f.VendorB, QStringLiteral("1200010000002"), true);
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000003"), true);
    f.prompter.texts.clear();
    ClaimMailingRules rules(f.central(), f.prompter, f.clock, f.key);
    rules.start();
    QCOMPARE(rules.finish(), ClaimMailingRules::Finish::Refused);
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("請先輸入 請款資料 !")});
    // The first vendor number comes back in the third row, so three rows must still give two
    // addresses.
    for (const auto &[vendor, slip] : {std::pair{f.Vendor, QStringLiteral("1200010000001")},
                                       std::pair{f.VendorB, QStringLiteral("1200010000002")},
                                       std::pair{f.Vendor, QStringLiteral("1200010000003")}})
        QVERIFY(rules.postRow(parcelRow(f.StoreA, vendor, slip, code)));
    // One address per store and vendor number.
    QCOMPARE(rules.addresses().size(), 2);
    QCOMPARE(rules.finish(), ClaimMailingRules::Finish::ChooseAddress);
    QVERIFY(rules.shownCode().isEmpty());
    // The index counts from 0, so 1 is the second address, the one set above for the second vendor
    // number. Choosing does what finish() could not do yet and shows the code.
    QCOMPARE(rules.chooseAddress(1), ClaimMailingRules::Finish::CodeShown);
    QCOMPARE(rules.chosenAddressText(), QStringLiteral("高雄市中正路3號"));
    QCOMPARE(rules.send(rules.shownCode()), ClaimMailingRules::Send::Sent);
    QVERIFY(rules.confirmAddresses());
    // The chosen address goes onto all three slips, including the two of the vendor number that
    // has a different address of its own.
    QCOMPARE(f.text(QStringLiteral("select count(*) from apmast_t where amt_comp = '110101' and addr ="
                                   " '高雄市中正路3號'")),
             QStringLiteral("3"));
}

// Covers the count of slips still to be mailed, the reminder it leads to after sending, and the
// question asked by cancel().
void TestClaimMailing::reminderAndCancel()
{
    QFETCH(QString, engine);
    MailingFixture f(engine, QStringLiteral("mailremind"));
    const QString code = f.registerCode({{f.StoreA + f.Vendor, f.PasswordA}});
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), true);
    // Still to be mailed in this period; the others do not count.
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000002"), false);
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000003"), true, QStringLiteral("cancel_yn = 'Y'"));
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000004"), true, QStringLiteral("app_yymm = '11511'"));
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000005"), true, QStringLiteral("ctrl_code1 = 'Y'"));
    f.prompter.texts.clear();
    ClaimMailingRules rules(f.central(), f.prompter, f.clock, f.key);
    rules.start();
    QCOMPARE(rules.period(), QStringLiteral("11512"));
    // Five slips less the voided one, the one of period 11511 and the one the store has confirmed
    // leaves 0001 and 0002. The unprinted slip counts, although it could not be posted yet.
    QCOMPARE(rules.unmailedCount(), 5 - 3);
    QVERIFY(rules.postRow(parcelRow(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), code)));
    QCOMPARE(rules.finish(), ClaimMailingRules::Finish::CodeShown);
    QCOMPARE(rules.send(rules.shownCode()), ClaimMailingRules::Send::Sent);
    // One slip is still unmailed after this parcel, so the reminder comes as the last message.
    // receiptsPerVendorRun() leaves none behind and gets only the message of success.
    QCOMPARE(f.prompter.texts.last(),
             QStringLiteral("請確定是否有未郵寄的請款單 ?\n建議您將所有同體系的請款單用同一個包裹寄出!"));
    QCOMPARE(rules.unmailedCount(), 1);
    QVERIFY(rules.confirmAddresses());

    // Cancel asks, and only Yes empties the parcel.
    rules.start();
    // The same slip is posted a second time after it was mailed and is accepted: having been
    // mailed does not block a slip, unlike a confirmation or receipt by the store.
    QVERIFY(rules.postRow(parcelRow(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), code)));
    f.prompter.texts.clear();
    // The prepared answer serves the first cancel() only. The second has none waiting and goes
    // through, so the prompter's usual answer must be Yes. Both calls ask, which gives the same
    // text twice.
    f.prompter.answerNext(Prompter::No);
    QVERIFY(!rules.cancel());
    QCOMPARE(rules.parcel().size(), 1);
    QVERIFY(rules.cancel());
    QCOMPARE(f.prompter.texts, QStringList(2, QStringLiteral("您是否確定要取消重新輸入 ?")));
    QVERIFY(rules.parcel().isEmpty());
    QCOMPARE(rules.state(), ClaimMailingRules::State::Idle);
    QCOMPARE(rules.groupCode(), QString());
}

// The four slips differ in what should hide them: the first is plain, the second confirmed by the
// store, the third voided and the fourth another supplier's. The voided and the foreign slip must
// not turn up in any result.
void TestClaimMailing::enquiry()
{
    QFETCH(QString, engine);
    MailingFixture f(engine, QStringLiteral("mailenquiry"));
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000001"), true);
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000002"), true, QStringLiteral("ctrl_code1 = 'Y'"));
    f.claim(f.StoreA, f.Vendor, QStringLiteral("1200010000003"), true, QStringLiteral("cancel_yn = 'Y'"));
    f.claim(QStringLiteral("110104"), f.Vendor, QStringLiteral("1300020000001"), true); // another supplier's
    ClaimMailingRules rules(f.central(), f.prompter, f.clock, f.key);
    std::vector<QSqlRecord> rows;
    QString count;
    // Holds the rows by reference, so each call reads the result of the latest enquiry. The exact
    // lists compared below also show that enquire() replaces the earlier rows and does not add to
    // them.
    auto slips = [&rows] {
        QStringList out;
        for (const QSqlRecord &r : rows)
            out << Db::text(r.value(QStringLiteral("slip_no")));
        return out;
    };
    QVERIFY(!rules.enquire({}, &rows, &count));
    // Eight digits without a percent sign count as an incomplete slip number and are refused; the
    // same digits with the sign are a pattern and find both slips of this supplier that are not
    // voided.
    QVERIFY(!rules.enquire({QString(), QString(), QStringLiteral("12000100"), QString(), QString(), false},
                           &rows, &count));
    QVERIFY(rules.enquire({QString(), QString(), QStringLiteral("12000100%"), QString(), QString(), false},
                          &rows, &count));
    QCOMPARE(slips(), (QStringList{QStringLiteral("1200010000001"), QStringLiteral("1200010000002")}));
    QCOMPARE(count, QStringLiteral("計選出 : 2 張請款單 "));
    // The flag at the end leaves out slips the store has confirmed, so 0002 disappears although
    // store and supplier match.
    QVERIFY(rules.enquire({f.StoreA, QString(), QString(), QString(), QString(), true}, &rows, &count));
    QCOMPARE(slips(), QStringList{QStringLiteral("1200010000001")});
    // A six-digit date typed with a leading 9 is completed, as everywhere.
    QVERIFY(!rules.enquire({QString(), QString(), QString(), QStringLiteral("991220"), QString(), false},
                           &rows, &count));
    QVERIFY(rules.enquire(
        {QString(), QString(), QString(), QStringLiteral("1151220"), QStringLiteral("11512"), false}, &rows,
        &count));
    // Date and period together again find 0001 and 0002. Only the three failed enquiries left a
    // message, one for each reason, and the successful ones added nothing to the list.
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(
        f.prompter.texts,
        (QStringList{
            QStringLiteral("請輸入任一條件查詢"), QStringLiteral("請款單號碼必須為13碼!"),
            QStringLiteral(
                "找不到資料!\n您可能查詢條件輸入錯誤! 或 無符合條件的資料!\n建議 僅輸入 [請款日期] 查詢 ")}));
}

// Here the slip is not put into the table by the fixture but entered and saved through
// ClaimSlipRules, so this test fails if claim entry stores something that mailing cannot read.
void TestClaimMailing::endToEnd()
{
    QFETCH(QString, engine);
    MailingFixture f(engine, QStringLiteral("mailroad"));
    // Entered through the claim window and saved.
    ClaimSlipRules entry(f.central(), f.prompter, f.clock);
    QVERIFY(MailingFixture::newSlip(entry, f.StoreA, f.PasswordA));
    QVERIFY(MailingFixture::line(entry, QStringLiteral("1"), QStringLiteral("110101000001"), 1000));
    QVERIFY(MailingFixture::line(entry, QStringLiteral("1"), QStringLiteral("110101000002"), 2000));
    // The answer has to be prepared before save(), which asks the question while it runs. If
    // saving fails, the messages collected so far are printed as the reason.
    f.prompter.answerNext(Prompter::No); // no import of the pending slips
    QVERIFY2(entry.save().saved, qPrintable(f.prompter.texts.join(QLatin1Char('|'))));
    // The number is given out by save() and not known beforehand, so it is read back and used from
    // here on. Its 13 characters are the length the receipt columns are laid out for.
    const QString slipNo = entry.headerText(QStringLiteral("slip_no"));
    QCOMPARE(slipNo.size(), 13);
    // Printing marks it so.
    f.exec(QStringLiteral("update apmast_t set ctrl_code2 = 'Y' where bran_comp = :s and slip_no = :n"),
           {{QStringLiteral("s"), f.StoreA}, {QStringLiteral("n"), slipNo}});

    // The code is registered only after the slip was entered; the other tests do it the other way
    // round. Clearing the messages then drops those left by entry and registration.
    const QString code = f.registerCode({{f.StoreA + f.Vendor, f.PasswordA}});
    f.prompter.texts.clear();
    ClaimMailingRules mailing(f.central(), f.prompter, f.clock, f.key);
    mailing.start();
    QVERIFY(mailing.postRow(parcelRow(f.StoreA, f.Vendor, slipNo, code)));
    QCOMPARE(mailing.finish(), ClaimMailingRules::Finish::CodeShown);
    QCOMPARE(mailing.send(mailing.shownCode()), ClaimMailingRules::Send::Sent);
    QVERIFY(mailing.confirmAddresses());

    const auto mails = receipts(f);
    QCOMPARE(mails.size(), size_t(1));
    QVERIFY(mails[0].body.contains(slipNo + sp(8) + QStringLiteral("110101") + sp(19) +
                                   QStringLiteral("20001001")));
    // The stamps come from send(), the payment address from confirmAddresses(). Only the length of
    // the confirmation code is checked, since its value changes from run to run.
    const auto slip = f.central().records(
        QStringLiteral(
            "select auth_num, mail_no, mail_time2, amt_comp, addr from apmast_t where slip_no = :n"),
        {{QStringLiteral("n"), slipNo}});
    QCOMPARE(slip.size(), size_t(1));
    QCOMPARE(Db::text(slip.front().value(0)).size(), 6);
    QVERIFY(!Db::text(slip.front().value(1)).isEmpty());
    QVERIFY(!Db::text(slip.front().value(2)).isEmpty());
    QCOMPARE(Db::text(slip.front().value(3)), QStringLiteral("110101"));
    QCOMPARE(Db::text(slip.front().value(4)), QStringLiteral("台北市信義路一段1號"));
}

// Runs the tests with a QCoreApplication and no GUI, so no display is needed. The moc file has to
// be included at the end because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestClaimMailing)
#include "tst_claimmailing.moc"
