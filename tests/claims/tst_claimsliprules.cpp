// The rules of the claim slip window on both engines, with the clock set to the day each case needs:
// the default claim period, the store's claim window, the claim password, the duplicate tests, the
// invoice conditions, the purchase-line limit, save and void with the marks of the source slips, the
// failure of a write step, the import of pending slips and the query.

#include "tests/claims/ClaimsFixture.h"

#include <QSignalSpy>

using namespace ravo;
using namespace ravo::claims;
using test::ClaimsFixture;

namespace {

// leaveVendor() and beginEdit() report this text. voidSlip() uses a wording without the colon near
// the end, so the table of voidAndEditRefusals spells out both. Line breaks, blanks and
// punctuation count, since the tests compare whole strings.
const QString kWrongPassword = QStringLiteral("請款密碼錯誤!(請輸入正確密碼 或 嘗試輸入: 52839406 )");
// Expected when a purchase slip has no invoice record, or only cancelled ones. The store's invoice
// rule makes no difference here.
const QString kNotSent = QStringLiteral("警告 : 此單據為 未附發票之進貨單(未傳送) , 無法繼續輸入 ! \n"
                                        "           若要查詢詳情請到【即時訊息】!");
// Expected when invoice records exist but one of them is still open and the store's rule does not
// let it pass.
const QString kNotClosed = QStringLiteral("警告 : 此單據為 未附發票之進貨單(未結案) , 無法繼續輸入 ! \n"
                                          "           若要查詢詳情請到【即時訊息】!");

// The fixed hour keeps the cases well away from midnight, so only the date separates one case from
// the next.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(10, 0));
}

} // namespace

// Each test runs once per row of its _data slot, and every table has the engine as its first
// column. A test builds its own ClaimsFixture, which supplies the database, the clock and a
// prompter that records each text instead of showing it. Those texts pile up, so a test clears
// them before the step whose messages it compares.
class TestClaimSlipRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultPeriod_data();
    void defaultPeriod();
    void claimWindow_data();
    void claimWindow();
    void claimPassword_data();
    void claimPassword();
    // Tests without cases of their own use engines() directly and so run once on each engine.
    void saveMarksSourcesAndVoidGivesThemBack_data() { engines(); }
    void saveMarksSourcesAndVoidGivesThemBack();
    void duplicates_data() { engines(); }
    void duplicates();
    void invoiceConditions_data();
    void invoiceConditions();
    void purchaseLineLimit_data() { engines(); }
    void purchaseLineLimit();
    void voidAndEditRefusals_data();
    void voidAndEditRefusals();
    void failedWriteLeavesNothing_data();
    void failedWriteLeavesNothing();
    void pendingSlipsImported_data() { engines(); }
    void pendingSlipsImported();
    void editGivesBackDroppedSources_data() { engines(); }
    void editGivesBackDroppedSources();
    void query_data() { engines(); }
    void query();
    void repairHeader_data() { engines(); }
    void repairHeader();

private:
    // The column must be called "engine", because QFETCH finds its data by that name. This helper
    // stands under plain private and not under the slots, since Qt Test would otherwise run it as
    // a test.
    static void engines()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
};

// The period is the ROC year (the western year minus 1911) followed by the month, so December 2026
// gives 2026 - 1911 = 115 and "11512". The month turns on the 26th: from then to the month's end
// it is the current month, and from the 1st to the 25th the month before.
void TestClaimSlipRules::defaultPeriod_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QDateTime>("today");
    QTest::addColumn<QString>("period");
    for (const QString &engine : test::engines()) {
        // The engine becomes part of the row name, which keeps the names unique and shows in a
        // failure which database it came from.
        auto row = [&](const char *name, const QDateTime &today, const char *period) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                << engine << today << QString::fromLatin1(period);
        };
        row("26th: this month", day(2026, 12, 26), "11512");
        row("25th: previous month", day(2026, 12, 25), "11511");
        row("1st: previous month", day(2026, 12, 1), "11511");
        // January 2027 is already ROC year 116, so stepping back a month must also step back a
        // year, to 11512 and not to 11600.
        row("1st of January: December of the year before", day(2027, 1, 1), "11512");
        row("31st: this month", day(2026, 12, 31), "11512");
    }
}

void TestClaimSlipRules::defaultPeriod()
{
    QFETCH(QString, engine);
    QFETCH(QDateTime, today);
    QFETCH(QString, period);
    ClaimsFixture f(engine, QStringLiteral("period"));
    // The clock has to be set before startNew(), which derives both the period and the slip date
    // from it.
    f.clock.setServerNow(today);
    ClaimSlipRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(rules.startNew());
    QCOMPARE(rules.headerText(QStringLiteral("app_yymm")), period);
    // The default is also the upper limit: an earlier period may be typed, but the limit moves
    // only with the clock.
    QCOMPARE(rules.maximumPeriod(), period);
    QCOMPARE(rules.headerText(QStringLiteral("slip_date")), ImLib::toRocDate(today));
    // The modes these tests meet are "A" for a new slip not yet written, "E" for one being edited,
    // "Q" for one saved or found by a query, and "0" after a void.
    QCOMPARE(rules.mode(), QStringLiteral("A"));
    // startNew() itself shows this notice, which is why other tests clear the texts after opening
    // a slip.
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral(
                                   "注意訊息 : 1.建議您將同一家店的進退貨單 , 輸入在同一張請款單內 , 謝謝!\n"
                                   "                   2.請將相同票期的進貨單 , 輸入在同一張請款單內!")});
    // A later period may not be typed.
    f.prompter.texts.clear();
    // The month right after the limit is the nearest value that must be refused, so this tests the
    // boundary itself.
    const QString later = ImLib::nextYearMonth(period);
    QVERIFY(!rules.leavePeriod(later));
    QCOMPARE(f.prompter.texts,
             QStringList{QStringLiteral("您輸入的帳期不可 大於 ") + period + QStringLiteral(" !")});
}

// An empty message means that the store is accepted. The 5/5 store may claim from the 26th to the
// 31st, since 31 - 5 = 26, and on through the 5th of the next month. The rows test both sides of
// each edge: the 25th and 26th, then the 5th and 6th. All opening days here lie in December, a
// month of 31 days.
void TestClaimSlipRules::claimWindow_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QDateTime>("today");
    QTest::addColumn<QString>("message");
    const QString closed = QStringLiteral("已超過店家設定請款期間,無法輸入請款資料!");
    // The store number is written into the text, so it has to agree with ClaimsFixture::StoreB.
    const QString unset = QStringLiteral("110102 店 尚未設定請款時間 !");
    for (const QString &engine : test::engines()) {
        auto row = [&](const char *name, const QString &store, const QDateTime &today,
                       const QString &message) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                << engine << store << today << message;
        };
        row("5/5 store on the 25th", ClaimsFixture::StoreA, day(2026, 12, 25), closed);
        row("5/5 store on the 26th", ClaimsFixture::StoreA, day(2026, 12, 26), QString());
        row("5/5 store on the 31st", ClaimsFixture::StoreA, day(2026, 12, 31), QString());
        row("5/5 store on the 1st", ClaimsFixture::StoreA, day(2027, 1, 1), QString());
        row("5/5 store on the 5th", ClaimsFixture::StoreA, day(2027, 1, 5), QString());
        row("5/5 store on the 6th", ClaimsFixture::StoreA, day(2027, 1, 6), closed);
        row("5/5 store on the 15th", ClaimsFixture::StoreA, day(2027, 1, 15), closed);
        // Without a window of its own a store may still claim on the last day of the month. The
        // 30th just before it and the 1st just after it are both refused.
        row("store without window on the 31st", ClaimsFixture::StoreB, day(2026, 12, 31), QString());
        row("store without window on the 30th", ClaimsFixture::StoreB, day(2026, 12, 30), unset);
        row("store without window on the 26th", ClaimsFixture::StoreB, day(2026, 12, 26), unset);
        row("store without window on the 1st", ClaimsFixture::StoreB, day(2027, 1, 1), unset);
        // On the 31st even a store without a window gets through, so a refusal on this day can
        // only concern the store number itself.
        row("unknown store on the 31st", QStringLiteral("119999"), day(2026, 12, 31),
            QStringLiteral("輸入錯誤 : 您輸入的店碼不存在 !"));
    }
}

void TestClaimSlipRules::claimWindow()
{
    QFETCH(QString, engine);
    QFETCH(QString, store);
    QFETCH(QDateTime, today);
    QFETCH(QString, message);
    ClaimsFixture f(engine, QStringLiteral("window"));
    f.clock.setServerNow(today);
    ClaimSlipRules rules(f.central(), f.prompter, f.clock);
    // The spy is attached before startNew(), so requests made while opening the slip are recorded
    // too and have to be cleared below, along with the opening notice.
    QSignalSpy focus(&rules, &ClaimSlipRules::focusRequested);
    QVERIFY(rules.startNew());
    f.prompter.texts.clear();
    focus.clear();
    // The expected message doubles as the expected result: leaveStore() returns true exactly when
    // there is nothing to report.
    QCOMPARE(rules.leaveStore(store), message.isEmpty());
    QCOMPARE(f.prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
    // Only a refusal has to send the focus back to the store field. last() needs a recorded
    // signal, so it may not be called for accepted stores.
    if (!message.isEmpty())
        QCOMPARE(focus.last().at(0).value<ClaimSlipRules::Focus>(), ClaimSlipRules::Focus::Store);
}

// An empty message stands for an accepted password. The rows cover a store whose link has a claim
// password, one whose link has none, and a link that belongs to another supplier.
void TestClaimSlipRules::claimPassword_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString noLink = QStringLiteral("輸入的[店碼]或[廠商編號]錯誤! 或未授權!");
    for (const QString &engine : test::engines()) {
        auto row = [&](const char *name, const QString &store, const QString &typed, const QString &message) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                << engine << store << typed << message;
        };
        row("right password", ClaimsFixture::StoreA, QStringLiteral("5566"), QString());
        row("wrong password", ClaimsFixture::StoreA, QStringLiteral("5567"), kWrongPassword);
        row("empty password against a set one", ClaimsFixture::StoreA, QString(), kWrongPassword);
        // A blank after the typed password is ignored, so "5566 " counts as "5566".
        row("trailing blank of the typing", ClaimsFixture::StoreA, QStringLiteral("5566 "), QString());
        // When the link carries no claim password there is nothing to compare with, so both a
        // random typing and an empty one pass.
        row("no claim password: anything", ClaimsFixture::StoreB, QStringLiteral("zz9"), QString());
        row("no claim password: empty", ClaimsFixture::StoreB, QString(), QString());
        // The typed password equals the one on the link, so it cannot be the cause of the refusal;
        // the link's supplier is.
        row("link of another supplier", QStringLiteral("110103"), QStringLiteral("5566"), noLink);
    }
}

void TestClaimSlipRules::claimPassword()
{
    QFETCH(QString, engine);
    QFETCH(QString, store);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    ClaimsFixture f(engine, QStringLiteral("password"));
    // The 31st is the one day on which both the store with a window and the store without one pass
    // leaveStore().
    f.clock.setServerNow(day(2026, 12, 31));
    // Store 110103 has to exist, because leaveStore() would otherwise stop the last row as an
    // unknown store before any password is looked at.
    f.exec(QStringLiteral("insert into imbran (bran_comp, bran_bname) values ('110103', '別家店')"));
    // This link has the same vendor and password as the rows expect, but it is filed under
    // supplier 299999.
    f.link(QStringLiteral("110103"), ClaimsFixture::Vendor, QStringLiteral("299999"), QStringLiteral("5566"));
    f.exec(QStringLiteral("insert into safcty (bran_comp, fcty_no, pay_code) values ('110103', :v, 30)"),
           {{QStringLiteral("v"), ClaimsFixture::Vendor}});
    ClaimSlipRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(rules.startNew());
    QVERIFY(rules.leaveStore(store));
    f.prompter.texts.clear();
    // The vendor is put straight into the header, bypassing leaveVendor(), so that checkPassword()
    // is tested alone first.
    rules.setHeaderValue(QStringLiteral("fcty_no"), ClaimsFixture::Vendor);
    rules.setTypedPassword(typed);
    QCOMPARE(rules.checkPassword() == ClaimSlipRules::PasswordCheck::Ok, message.isEmpty());
    // checkPassword() returns a wrong password only as its result and shows nothing, leaving the
    // report to its caller. A refused link it does report itself. That is why kWrongPassword is
    // expected here as an empty text.
    QCOMPARE(f.prompter.texts.join(QLatin1Char('|')), message == kWrongPassword ? QString() : message);
    // Leaving the vendor field reports it the same way; a link refused clears the vendor.
    if (message != QStringLiteral("輸入的[店碼]或[廠商編號]錯誤! 或未授權!")) {
        f.prompter.texts.clear();
        // Here the wrong password must be reported, once, by leaveVendor().
        QCOMPARE(rules.leaveVendor(ClaimsFixture::Vendor), message.isEmpty());
        QCOMPARE(f.prompter.texts.join(QLatin1Char('|')), message);
    } else {
        // In this branch only checkPassword() has run, so it is the one that emptied the vendor
        // field.
        QCOMPARE(rules.headerText(QStringLiteral("fcty_no")), QString());
    }
}

// One slip goes through its whole life: written, saved, voided, and its sources claimed once more.
// A source slip stands at "P" while it is open and at "K" while a claim slip holds it, and each
// step is checked by these marks in the database as well as by what the rules object reports.
void TestClaimSlipRules::saveMarksSourcesAndVoidGivesThemBack()
{
    QFETCH(QString, engine);
    ClaimsFixture f(engine, QStringLiteral("save"));
    ClaimSlipRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(ClaimsFixture::newSlip(rules, ClaimsFixture::StoreA, ClaimsFixture::PasswordA));
    QCOMPARE(rules.headerText(QStringLiteral("pay_day")), QStringLiteral("30"));
    QVERIFY(ClaimsFixture::line(rules, QStringLiteral("1"), QStringLiteral("110101000001"), 1000));
    // The first line writes the slip with its number, and it is edited from then on.
    QCOMPARE(rules.mode(), QStringLiteral("E"));
    const QString slipNo = rules.headerText(QStringLiteral("slip_no"));
    QCOMPARE(slipNo, QStringLiteral("1200010000001"));
    QCOMPARE(f.sourceState(QStringLiteral("110101000001")), QStringLiteral("K"));
    // The line codes are 1 for a purchase, 4 for a return, K for a deduction and J for a
    // supplement. The small k on the next line is accepted as K.
    QVERIFY(ClaimsFixture::line(rules, QStringLiteral("4"), QStringLiteral("110101400001"), 300));
    QVERIFY(ClaimsFixture::line(rules, QStringLiteral("k"), QStringLiteral("110101K00001"), 0));
    // Later lines wait for the save.
    QCOMPARE(f.sourceState(QStringLiteral("110101400001")), QStringLiteral("P"));
    f.prompter.texts.clear();
    // The answer has to be queued before save(), which asks the question. Without it the prompter
    // would say Yes, as pendingSlipsImported relies on.
    f.prompter.answerNext(Prompter::No); // no import of the pending supplement
    const ClaimSlipRules::SaveOutcome saved = rules.save();
    QVERIFY2(saved.saved, qPrintable(f.prompter.texts.join(QLatin1Char('|'))));
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("尚有未處理之退貨單據 , 是否要併同匯入執行 ?")});
    QCOMPARE(rules.status(), QStringLiteral("存檔成功"));
    QCOMPARE(rules.mode(), QStringLiteral("Q"));
    // save() marks the sources of the later lines, which until now were still open; the first one
    // was marked when its line was written.
    for (const char *no : {"110101000001", "110101400001", "110101K00001"})
        QCOMPARE(f.sourceState(QLatin1String(no)), QStringLiteral("K"));
    // The supplement caused the question, and after a No it must stay open so that it can be
    // claimed later.
    QCOMPARE(f.sourceState(QStringLiteral("110101J00001")), QStringLiteral("P"));
    // A ctrl_num of 1 marks a line that is in force; voiding takes it away again. All three lines
    // count, the first one and the two written by save().
    QCOMPARE(f.value(QStringLiteral("select count(*) from apdet1_t where slip_no = :n and ctrl_num = 1"),
                     {{QStringLiteral("n"), slipNo}})
                 .toInt(),
             3);
    // The line stores a return with a negative sum, while the totals below show the same 300 as a
    // positive outgoing amount.
    QCOMPARE(f.value(QStringLiteral("select ap_sum from apdet1_t where in_out_code = '4'")).toDouble(),
             -300.0);
    QCOMPARE(
        Db::text(f.value(QStringLiteral("select modify_user from apsale where slip_no = '110101400001'"))),
        ClaimsFixture::Supplier);
    // The sum is purchases less returns, 1000 - 300 = 700. The K line, typed with 0, does not
    // change it.
    const ClaimSlipRules::Totals t = rules.totals();
    QCOMPARE(t.in, 1000.0);
    QCOMPARE(t.out, 300.0);
    QCOMPARE(t.apSum, 700.0);
    QCOMPARE(t.approved, QString()); // not audited

    // Void: confirmed, the header voided, the lines released and the sources open again.
    f.prompter.texts.clear();
    // voidSlip() tests the typed password too, so it is set before the call.
    rules.setTypedPassword(ClaimsFixture::PasswordA);
    QVERIFY(rules.voidSlip());
    QCOMPARE(f.prompter.texts, (QStringList{QStringLiteral("作廢後無法再還原 ! 您確定要作廢嗎 ?"),
                                            QStringLiteral("作廢成功 !")}));
    QCOMPARE(Db::text(f.value(QStringLiteral("select cancel_yn from apmast_t where slip_no = :n"),
                              {{QStringLiteral("n"), slipNo}})),
             QStringLiteral("Y"));
    // The lines must be released together with the header, because the duplicate test looks for
    // lines of active claim slips and would go on refusing these sources.
    QCOMPARE(f.value(QStringLiteral("select count(*) from apdet1_t where ctrl_num <> 0")).toInt(), 0);
    for (const char *no : {"110101000001", "110101400001", "110101K00001"})
        QCOMPARE(f.sourceState(QLatin1String(no)), QStringLiteral("P"));
    QCOMPARE(rules.mode(), QStringLiteral("0"));

    // The freed sources may be claimed again by a new slip.
    QVERIFY(ClaimsFixture::newSlip(rules, ClaimsFixture::StoreA, ClaimsFixture::PasswordA));
    QVERIFY(ClaimsFixture::line(rules, QStringLiteral("1"), QStringLiteral("110101000001"), 1000));
    // The number moves on from ...001 to ...002: a voided slip keeps its number and the next one
    // does not reuse it.
    QCOMPARE(rules.headerText(QStringLiteral("slip_no")), QStringLiteral("1200010000002"));
    QCOMPARE(f.sourceState(QStringLiteral("110101000001")), QStringLiteral("K"));

    // A voided slip is not found again.
    ClaimConditions c;
    c.slipNo = slipNo;
    f.prompter.texts.clear();
    // A query that finds nothing still returns true, so resultCount() has to be read to know
    // whether there is a slip. False is kept for conditions that are refused.
    QVERIFY(rules.query(c));
    QCOMPARE(rules.resultCount(), 0);
}

// Two rules objects share one database and one prompter, like two windows open at once. The tests
// go from a repeat inside one slip, to a source held by another slip, to a source that is only
// marked as claimed, and then to numbers that may not be claimed at all.
void TestClaimSlipRules::duplicates()
{
    QFETCH(QString, engine);
    ClaimsFixture f(engine, QStringLiteral("duplicate"));
    ClaimSlipRules first(f.central(), f.prompter, f.clock);
    QVERIFY(ClaimsFixture::newSlip(first, ClaimsFixture::StoreA, ClaimsFixture::PasswordA));
    QVERIFY(ClaimsFixture::line(first, QStringLiteral("1"), QStringLiteral("110101000001"), 1000));
    // This second line is not saved, so its source does not carry the claim mark yet. The refusal
    // that follows must therefore come from comparing with the lines of the slip itself, which are
    // counted from 1 in the message.
    QVERIFY(ClaimsFixture::line(first, QStringLiteral("1"), QStringLiteral("110101000002"), 2000));
    f.prompter.texts.clear();
    // The same purchase slip twice in one slip names the line that has it.
    QVERIFY(!ClaimsFixture::line(first, QStringLiteral("1"), QStringLiteral("110101000002"), 2000));
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("您輸入的資料與第 (2) 項重複 !!")});

    // A slip claimed by another active claim slip names that slip, on leaving the number...
    ClaimSlipRules second(f.central(), f.prompter, f.clock);
    QVERIFY(ClaimsFixture::newSlip(second, ClaimsFixture::StoreA, ClaimsFixture::PasswordA));
    f.prompter.texts.clear();
    // appendLine() returns the index of the new line. The same line is used for all the refusals
    // below, since a refused number leaves it free for the next try.
    const int row = second.appendLine();
    QVERIFY(second.leaveCode(row, QStringLiteral("1")));
    QVERIFY(!second.leaveNumber(row, QStringLiteral("110101000001")));
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral(
                                   "您所輸入的 進退貨單號 已重複!! \n已經存在請款單(1200010000001)之中")});
    // ... and on posting, even where the store's mark was lost.
    f.exec(QStringLiteral("update apsale set close_yn = 'P' where slip_no = '110101000001'"));
    f.prompter.texts.clear();
    // leaveNumber() goes by the mark on the source, so with the mark back at "P" it lets the
    // number through. postLine() looks for the number in the lines of other active claim slips and
    // still finds it. Both tests are needed, as either the mark or the line may be the only trace
    // left.
    QVERIFY(second.leaveNumber(row, QStringLiteral("110101000001")));
    QVERIFY(!second.postLine(row));
    QCOMPARE(f.prompter.texts,
             QStringList{QStringLiteral(
                 "您所輸入的 進退貨單號 (110101000001) 已重複!! \n已經存在請款單(1200010000001)之中")});
    // The refusal came before the first write, so the slip is still new and has no number.
    QCOMPARE(second.mode(), QStringLiteral("A")); // nothing written

    // A slip marked claimed without a claim slip that has it.
    f.exec(QStringLiteral("update apsale set close_yn = 'K' where slip_no = '110101000003'"));
    f.prompter.texts.clear();
    // The mark alone is enough to refuse, but as no claim slip can be named the message differs
    // from the one above.
    QVERIFY(!second.leaveNumber(row, QStringLiteral("110101000003")));
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("該筆資料已請款過(有請款註記), 不可重複輸入!!")});
    // Numbers the store never released, of another vendor or of a later account.
    f.source(ClaimsFixture::StoreA, QStringLiteral("1"), QStringLiteral("110101000007"), 10,
             QStringLiteral("29999901"));
    // The source belongs to 11601, a month later than the account being claimed, and the message
    // repeats that month.
    f.source(ClaimsFixture::StoreA, QStringLiteral("1"), QStringLiteral("110101000008"), 10,
             ClaimsFixture::Vendor, QStringLiteral("11601"));
    // A number that does not exist gets the same answer as one not yet released, so the user
    // cannot tell the two apart by the message. An empty number is refused as well, with a request
    // to type one.
    const QList<std::pair<QString, QString>> refusals{
        {QStringLiteral("110101999999"), QStringLiteral("該筆資料尚未過帳,不能處理")},
        {QStringLiteral("110101000007"), QStringLiteral("該單據不是該廠商所屬 , 請重新檢查 !")},
        {QStringLiteral("110101000008"), QStringLiteral("輸入錯誤 : 此單據非本月的帳( 11601 ) !")},
        {QString(), QStringLiteral("請輸入單據號碼!")}};
    for (const auto &[no, text] : refusals) {
        f.prompter.texts.clear();
        QVERIFY(!second.leaveNumber(row, no));
        QCOMPARE(f.prompter.texts, QStringList{text});
    }
    f.prompter.texts.clear();
    QVERIFY(!second.leaveCode(row, QStringLiteral("x")));
    QCOMPARE(f.prompter.texts,
             QStringList{QStringLiteral("請輸入[單據別] : 1 -進貨 4 -退貨 K -扣款 J -補款")});
}

// Any record that is not cancelled settles that the invoice was sent. Among types 1 and 2 a closed
// record passes; an open one passes only under rule Y and with a real number, not 未開. One record
// that fails is enough to refuse the purchase slip.
void TestClaimSlipRules::invoiceConditions_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("rule");     // ssbran.ctrl_by_invo_yn
    QTest::addColumn<QStringList>("rows"); // inv_no / inv_close_yn / invi_type / cancel_yn per row
    QTest::addColumn<QString>("message");
    for (const QString &engine : test::engines()) {
        auto row = [&](const char *name, const char *rule, const QStringList &rows, const QString &message) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                << engine << QString::fromLatin1(rule) << rows << message;
        };
        row("no record, invoices required", "Y", {}, kNotSent);
        row("no record, invoices not required", "N", {}, kNotSent);
        row("only a cancelled record", "Y", {QStringLiteral("AB12345678/Y/2/Y")}, kNotSent);
        row("closed record", "N", {QStringLiteral("AB12345678/Y/2/")}, QString());
        // The same open record passes under rule Y and fails under rule N in the next row, so the
        // number suffices only where invoices are required.
        row("open record with a number, required", "Y", {QStringLiteral("AB12345678//2/")}, QString());
        row("open record with a number, not required", "N", {QStringLiteral("AB12345678//2/")}, kNotClosed);
        // An explicit N in the closing mark is treated like an empty one: both mean open.
        row("open record marked N, not required", "N", {QStringLiteral("AB12345678/N/2/")}, kNotClosed);
        row("未開 and open, required", "Y", {QStringLiteral("未開//2/")}, kNotClosed);
        row("未開 but closed", "Y", {QStringLiteral("未開/Y/1/")}, QString());
        // The type 3 record is passed over when looking for open invoices, yet it does count as a
        // record. Otherwise this row would end in kNotSent like the rows without one.
        row("other invoice types are not looked at", "N", {QStringLiteral("未開//3/")}, QString());
        // The good record does not make up for the open one: every record of types 1 and 2 has to
        // pass.
        row("one open record among closed ones", "Y",
            {QStringLiteral("AB12345678/Y/2/"), QStringLiteral("未開//1/")}, kNotClosed);
        row("empty rule counts as N", "", {QStringLiteral("AB12345678//2/")}, kNotClosed);
    }
}

void TestClaimSlipRules::invoiceConditions()
{
    QFETCH(QString, engine);
    QFETCH(QString, rule);
    QFETCH(QStringList, rows);
    QFETCH(QString, message);
    ClaimsFixture f(engine, QStringLiteral("invoice"));
    // The rule is changed for all stores at once, before the rules object exists, so no older
    // value can have been read.
    f.exec(QStringLiteral("update ssbran set ctrl_by_invo_yn = :r"), {{QStringLiteral("r"), rule}});
    const QString no = QStringLiteral("110101000009");
    // source() adds the purchase slip without an invoice record, which is what the rows with an
    // empty list depend on.
    f.source(ClaimsFixture::StoreA, QStringLiteral("1"), no, 900);
    for (const QString &r : rows) {
        // split() keeps empty parts, so "AB12345678//2/" gives "AB12345678", "", "2" and "". Each
        // row therefore needs all three slashes, or v[3] would be out of range.
        const QStringList v = r.split(QLatin1Char('/'));
        f.invoice(ClaimsFixture::StoreA, no, v[0], v[1], v[2], v[3]);
    }
    ClaimSlipRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(ClaimsFixture::newSlip(rules, ClaimsFixture::StoreA, ClaimsFixture::PasswordA));
    f.prompter.texts.clear();
    QCOMPARE(ClaimsFixture::line(rules, QStringLiteral("1"), no, 900), message.isEmpty());
    QCOMPARE(f.prompter.texts.join(QLatin1Char('|')), message);
    // An accepted first line is written at once, so the source is already marked without a save. A
    // refused one must leave it open.
    QCOMPARE(f.sourceState(no), message.isEmpty() ? QStringLiteral("K") : QStringLiteral("P"));
}

void TestClaimSlipRules::purchaseLineLimit()
{
    QFETCH(QString, engine);
    ClaimsFixture f(engine, QStringLiteral("limit"));
    // Two-digit values of i make every number exactly 12 characters long, and starting at 10 stays
    // clear of the low numbers such as 110101000001 that the fixture already has. This gives 51
    // sources, more than the limit needs.
    for (int i = 10; i <= 60; ++i) {
        const QString no = QStringLiteral("1101010000%1").arg(i);
        f.source(ClaimsFixture::StoreA, QStringLiteral("1"), no, 10);
        // Each purchase slip needs a closed invoice record; without one its line would be refused
        // before the limit is ever reached.
        f.invoice(ClaimsFixture::StoreA, no, QStringLiteral("CD000000%1").arg(i), QStringLiteral("Y"));
    }
    ClaimSlipRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(ClaimsFixture::newSlip(rules, ClaimsFixture::StoreA, ClaimsFixture::PasswordA));
    f.prompter.texts.clear();
    // i runs from 10 to 58, which is 49 lines and so exactly the number allowed.
    for (int i = 10; i < 10 + 49; ++i)
        QVERIFY2(ClaimsFixture::line(rules, QStringLiteral("1"), QStringLiteral("1101010000%1").arg(i), 10),
                 qPrintable(f.prompter.texts.join(QLatin1Char('|'))));
    QCOMPARE(rules.purchaseLineCount(), 49);
    // The 50th purchase line is refused where its code is typed.
    const int row = rules.appendLine();
    // The line has been appended but has no code yet, so it does not count as a purchase. The
    // refusal comes from leaveCode(), before a number can be typed.
    QVERIFY(!rules.leaveCode(row, QStringLiteral("1")));
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("對不起,輸入的項次已超過 49 筆,無法新增!")});
    // Returns, deductions and supplements are not counted against it.
    QVERIFY(rules.leaveCode(row, QStringLiteral("4")));
    QVERIFY(rules.leaveNumber(row, QStringLiteral("110101400001")));
    QVERIFY(rules.postLine(row));
    QVERIFY(ClaimsFixture::line(rules, QStringLiteral("K"), QStringLiteral("110101K00001"), 0));
    f.prompter.answerNext(Prompter::No);
    QVERIFY(rules.save().saved);
    // 49 purchases, one return and one deduction make 51 lines in force, so the limit applies to
    // purchases and not to the length of the slip.
    QCOMPARE(f.value(QStringLiteral("select count(*) from apdet1_t where ctrl_num = 1")).toInt(), 51);
}

// An empty message means that the action is allowed. The first four states block only the void,
// the two audit states block only the edit, and a wrong password blocks both. A change to one set
// of conditions must therefore not be carried over to the other.
void TestClaimSlipRules::voidAndEditRefusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("state"); // SQL assignment on the header
    QTest::addColumn<QString>("voidMessage");
    QTest::addColumn<QString>("editMessage");
    for (const QString &engine : test::engines()) {
        auto row = [&](const char *name, const char *state, const char *voidMessage,
                       const char *editMessage) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                << engine << QString::fromLatin1(state) << QString::fromUtf8(voidMessage)
                << QString::fromUtf8(editMessage);
        };
        // The states are plain ASCII and go into the SQL as they stand, while the messages are
        // Chinese and have to be read as UTF-8.
        row("printed", "ctrl_code2 = 'Y'", "已列印請款 , 無法再作廢!", "");
        row("closed", "close_yn = 'Y'", "此付款申請單已經[ 結案 ] , 不可作廢", "");
        row("confirmed", "ctrl_code1 = 'Y'", "已經回覆確認後 , 無法作廢!", "");
        row("received", "list_time2 = '2026-12-27 09:00:00'", "已經網路收件後 , 無法作廢!", "");
        row("audited with deduction", "cut = 'Y'", "", "已審核完成 , 無法再修改!");
        row("audited for payment", "cut = 'K'", "", "已審核完成 , 無法再修改!");
        // The assignment to vh_no is not what causes the refusal. It makes the UPDATE valid and
        // lets the test recognise this row, for which it then types another password.
        row("wrong password", "vh_no = '1'", "請款密碼錯誤!(請輸入正確密碼 或 嘗試輸入 52839406 )",
            "請款密碼錯誤!(請輸入正確密碼 或 嘗試輸入: 52839406 )");
    }
}

void TestClaimSlipRules::voidAndEditRefusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, state);
    QFETCH(QString, voidMessage);
    QFETCH(QString, editMessage);
    ClaimsFixture f(engine, QStringLiteral("refusal"));
    ClaimSlipRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(ClaimsFixture::newSlip(rules, ClaimsFixture::StoreA, ClaimsFixture::PasswordA));
    QVERIFY(ClaimsFixture::line(rules, QStringLiteral("1"), QStringLiteral("110101000001"), 1000));
    f.prompter.answerNext(Prompter::No);
    QVERIFY(rules.save().saved);
    // The state is written behind the back of the rules object, which still holds the header as
    // saved. The query below loads the header again, so that the refusals are tested against the
    // new state. No WHERE is needed, as the database has just this one slip.
    f.exec(QStringLiteral("update apmast_t set ") + state);
    ClaimConditions c;
    c.store = ClaimsFixture::StoreA;
    QVERIFY(rules.query(c));
    QCOMPARE(rules.resultCount(), 1);
    const bool wrongPassword = state.startsWith(QLatin1String("vh_no"));
    rules.setTypedPassword(wrongPassword ? QStringLiteral("0000") : ClaimsFixture::PasswordA);
    f.prompter.texts.clear();
    const bool edited = rules.beginEdit();
    QCOMPARE(edited, editMessage.isEmpty());
    QCOMPARE(f.prompter.texts.join(QLatin1Char('|')), editMessage);
    // A refused edit must leave the slip in the query mode, not halfway into editing.
    QCOMPARE(rules.mode(), edited ? QStringLiteral("E") : QStringLiteral("Q"));
    // This ends the edit where one was begun, so that every row starts the void from the same
    // mode.
    rules.cancel();
    QCOMPARE(rules.mode(), QStringLiteral("Q"));

    f.prompter.texts.clear();
    const bool voided = rules.voidSlip();
    QCOMPARE(voided, voidMessage.isEmpty());
    if (voided) {
        QCOMPARE(f.sourceState(QStringLiteral("110101000001")), QStringLiteral("P"));
    } else {
        // The refusal is the only text, so voidSlip() tests the state and the password before it
        // asks for confirmation.
        QCOMPARE(f.prompter.texts, QStringList{voidMessage});
        QCOMPARE(f.sourceState(QStringLiteral("110101000001")), QStringLiteral("K"));
    }
}

// Each row blocks one of the two tables that make up a slip. Since both tables must be empty
// afterwards, the rows together show that whatever was written before the failing step is undone.
void TestClaimSlipRules::failedWriteLeavesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    for (const QString &engine : test::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral(" header")))
            << engine << QStringLiteral("apmast_t")
            << QStringLiteral("存檔失敗(主檔)  --> 請執行 < 檔案修復 > 來修復檔案 !");
        QTest::newRow(qPrintable(engine + QStringLiteral(" lines")))
            << engine << QStringLiteral("apdet1_t") << QStringLiteral("存檔失敗(明細檔) !");
    }
}

void TestClaimSlipRules::failedWriteLeavesNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, message);
    ClaimsFixture f(engine, QStringLiteral("failure"));
    // The table refuses every new row, as a full disk or a lost connection would.
    if (f.central().dialect().isPostgreSQL()) {
        // PostgreSQL triggers call a function, so that has to be created first. The exception
        // makes the whole transaction unusable until it is rolled back.
        f.exec(QStringLiteral("create function refuse_insert() returns trigger language plpgsql as"
                              " $$ begin raise exception 'refused by the test'; end $$"));
        f.exec(QStringLiteral("create trigger refuse_insert before insert on %1 for each row execute function"
                              " refuse_insert()")
                   .arg(table));
    } else {
        // In SQLite raise(abort) undoes only the failing statement and leaves the transaction
        // open. Rows written earlier in it stay unless the rules roll back themselves, so this
        // engine really tests the rollback.
        f.exec(QStringLiteral("create trigger refuse_insert before insert on %1 begin select raise(abort,"
                              " 'refused by the test'); end")
                   .arg(table));
    }
    ClaimSlipRules rules(f.central(), f.prompter, f.clock);
    QSignalSpy repair(&rules, &ClaimSlipRules::repairSuggested);
    // This succeeds with the trigger in place, so opening a slip writes no row to the blocked
    // table; the first write comes with the first line.
    QVERIFY(ClaimsFixture::newSlip(rules, ClaimsFixture::StoreA, ClaimsFixture::PasswordA));
    f.prompter.texts.clear();
    QVERIFY(!ClaimsFixture::line(rules, QStringLiteral("1"), QStringLiteral("110101000001"), 1000));
    QCOMPARE(f.prompter.texts, QStringList{message});
    // The slip stays a new one, since nothing of it exists in the database that could be edited.
    QCOMPARE(rules.mode(), QStringLiteral("A"));
    // Only a failure of the header suggests the repair, which rebuilds a header from its lines;
    // for failed lines it has nothing to offer.
    QCOMPARE(repair.size(), table == QLatin1String("apmast_t") ? 1 : 0);
    // Nothing of the slip reached the database, and the source slip is still open.
    QCOMPARE(f.value(QStringLiteral("select count(*) from apdet1_t")).toInt(), 0);
    QCOMPARE(f.value(QStringLiteral("select count(*) from apmast_t")).toInt(), 0);
    QCOMPARE(f.sourceState(QStringLiteral("110101000001")), QStringLiteral("P"));
}

void TestClaimSlipRules::pendingSlipsImported()
{
    QFETCH(QString, engine);
    ClaimsFixture f(engine, QStringLiteral("pending"));
    // The amounts set here have two decimals, while the lines are expected to hold 212.4 and
    // 105.1, so the rounding of the import is tested along with the adding up.
    f.exec(
        QStringLiteral("update apsale set de_amt = 12.34, allow_amt = 0.02 where slip_no = '110101K00001'"));
    f.exec(QStringLiteral("update apsale set tax_amt = 5.06 where slip_no = '110101J00001'"));
    ClaimSlipRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(ClaimsFixture::newSlip(rules, ClaimsFixture::StoreA, ClaimsFixture::PasswordA));
    QVERIFY(ClaimsFixture::line(rules, QStringLiteral("1"), QStringLiteral("110101000001"), 1000));
    f.prompter.texts.clear();
    // A Yes does not import anything yet. save() stores the slip and hands back the list of
    // pending slips, and the caller has to pass that list to importPending().
    const ClaimSlipRules::SaveOutcome saved = rules.save(); // answers Yes
    QVERIFY(saved.saved);
    QStringList pending;
    for (const QVariantMap &s : saved.pending)
        pending << Db::text(s.value(QStringLiteral("slip_no")));
    // The order is part of the comparison: ascending by number as text, where digits come before
    // letters and J before K. Open purchase slips such as 110101000002 are not offered.
    QCOMPARE(pending, (QStringList{QStringLiteral("110101400001"), QStringLiteral("110101J00001"),
                                   QStringLiteral("110101K00001")}));
    QVERIFY(rules.importPending(saved.pending));
    // One line typed and three imported. Their sources are marked right below without another
    // save(), so importPending() writes its lines itself.
    QCOMPARE(rules.lines().size(), 4);
    for (const char *no : {"110101400001", "110101J00001", "110101K00001"})
        QCOMPARE(f.sourceState(QLatin1String(no)), QStringLiteral("K"));
    // Reductions and additions come from the source slip, to one decimal place.
    QCOMPARE(
        f.value(QStringLiteral("select dist_amt from apdet1_t where in_out_no = '110101K00001'")).toDouble(),
        212.4);
    QCOMPARE(
        f.value(QStringLiteral("select add_amt from apdet1_t where in_out_no = '110101J00001'")).toDouble(),
        105.1);
    QCOMPARE(
        f.value(QStringLiteral("select out_amt from apdet1_t where in_out_no = '110101400001'")).toDouble(),
        300.0);
    // Nothing is pending any more.
    QVERIFY(rules.pendingSlips().isEmpty());
}

// save() has to work in both directions on an edited slip: mark the sources that were added and
// free those no longer used. Without the second part the dropped purchase slip could never be
// claimed again.
void TestClaimSlipRules::editGivesBackDroppedSources()
{
    QFETCH(QString, engine);
    ClaimsFixture f(engine, QStringLiteral("edit"));
    ClaimSlipRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(ClaimsFixture::newSlip(rules, ClaimsFixture::StoreA, ClaimsFixture::PasswordA));
    QVERIFY(ClaimsFixture::line(rules, QStringLiteral("1"), QStringLiteral("110101000001"), 1000));
    QVERIFY(ClaimsFixture::line(rules, QStringLiteral("1"), QStringLiteral("110101000002"), 2000));
    f.prompter.answerNext(Prompter::No);
    QVERIFY(rules.save().saved);
    // An edit points the second line at another purchase slip: the first one it had is free again.
    QVERIFY(rules.beginEdit());
    // Index 1 is the second line; the line with 110101000001 is not touched and must keep its
    // mark.
    QVERIFY(rules.leaveNumber(1, QStringLiteral("110101000003")));
    QVERIFY(rules.postLine(1));
    // The fixture's returns, deductions and supplements are still open, so every save() asks again
    // and each one needs its own answer.
    f.prompter.answerNext(Prompter::No);
    QVERIFY(rules.save().saved);
    QCOMPARE(f.sourceState(QStringLiteral("110101000002")), QStringLiteral("P"));
    QCOMPARE(f.sourceState(QStringLiteral("110101000003")), QStringLiteral("K"));
    QCOMPARE(f.sourceState(QStringLiteral("110101000001")), QStringLiteral("K"));
    // The changed line replaces the old one; a third row would mean that the old line was left
    // behind.
    QCOMPARE(f.value(QStringLiteral("select count(*) from apdet1_t")).toInt(), 2);
}

void TestClaimSlipRules::query()
{
    QFETCH(QString, engine);
    ClaimsFixture f(engine, QStringLiteral("query"));
    ClaimSlipRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(ClaimsFixture::newSlip(rules, ClaimsFixture::StoreA, ClaimsFixture::PasswordA));
    QVERIFY(ClaimsFixture::line(rules, QStringLiteral("1"), QStringLiteral("110101000001"), 1000));
    f.prompter.answerNext(Prompter::No);
    QVERIFY(rules.save().saved);
    // Another supplier's slip at the same store is never found.
    f.link(ClaimsFixture::StoreA, QStringLiteral("29999901"), QStringLiteral("299999"), QString());
    // The header is inserted directly for the same store, so a query by store alone would find two
    // slips if the supplier were not part of every search.
    f.exec(QStringLiteral("insert into apmast_t (bran_comp, slip_id, yy, slip_no, slip_date, fcty_no) values"
                          " ('110101', 900, '115', '1299999000001', '1151226', '29999901')"));

    // The conditions are filled by position: slip number first, store third, purchase number
    // fifth. Changing the order of the fields in ClaimConditions would silently turn these cases
    // into others. "120001" has 6 characters where 13 are needed, and "1101010" has 7 where 12 are
    // needed.
    const QList<std::pair<ClaimConditions, QString>> refusals{
        {ClaimConditions{}, QStringLiteral("請輸入任一條件查詢")},
        {ClaimConditions{QStringLiteral("120001"), {}, {}, {}, {}}, QStringLiteral("請款單號碼必須為13碼!")},
        {ClaimConditions{{}, {}, ClaimsFixture::StoreA, {}, QStringLiteral("1101010")},
         QStringLiteral("進貨單號碼必須為12碼!")},
    };
    for (const auto &[c, text] : refusals) {
        f.prompter.texts.clear();
        QVERIFY(!rules.query(c));
        QCOMPARE(f.prompter.texts, QStringList{text});
    }
    ClaimConditions byStore;
    byStore.store = ClaimsFixture::StoreA;
    f.prompter.texts.clear();
    QVERIFY(rules.query(byStore));
    QCOMPARE(rules.resultCount(), 1);
    QCOMPARE(rules.countText(), QStringLiteral("計選出 : 1 張請款單 "));
    // The found slip is loaded at once, header and lines, without a further call to select it.
    QCOMPARE(rules.headerText(QStringLiteral("slip_no")), QStringLiteral("1200010000001"));
    QCOMPARE(rules.lines().size(), 1);
    // The conditions add up: this query asks for the store and for a slip that has a line with
    // this purchase number.
    ClaimConditions byPurchase = byStore;
    byPurchase.purchaseNo = QStringLiteral("110101000001");
    QVERIFY(rules.query(byPurchase));
    QCOMPARE(rules.resultCount(), 1);
    ClaimConditions byDate;
    byDate.slipDate = QStringLiteral("151226"); // six digits that do not start with 9 stay as typed
    f.prompter.texts.clear();
    // The slips have seven-digit dates such as 1151226, so the six digits match nothing. The query
    // itself is valid and returns true, but tells the user that nothing was found.
    QVERIFY(rules.query(byDate));
    QCOMPARE(rules.resultCount(), 0);
    QCOMPARE(f.prompter.texts,
             QStringList{QStringLiteral("找不到資料!\n您可能查詢條件輸入錯誤! 或 無符合條件的資料!\n"
                                        "建議 僅輸入 [請款日期]或[進貨單號] 查詢 ")});
    ClaimConditions printed = byStore;
    printed.unprinted = true;
    // Every header is now marked as printed, so the store query that found one slip before must
    // find none when only unprinted ones are wanted.
    f.exec(QStringLiteral("update apmast_t set ctrl_code2 = 'Y'"));
    f.prompter.texts.clear();
    QVERIFY(rules.query(printed));
    QCOMPARE(rules.resultCount(), 0);
}

void TestClaimSlipRules::repairHeader()
{
    QFETCH(QString, engine);
    ClaimsFixture f(engine, QStringLiteral("repair"));
    // Lines whose header was lost, of this supplier and of another one at the same store.
    f.link(ClaimsFixture::StoreA, QStringLiteral("29999901"), QStringLiteral("299999"), QString());
    // Two lines are written for each slip number and no header for either, with distinct slip_id
    // values so that the rebuilt header can be traced to its own lines.
    for (const auto &[id, no, vendor] :
         {std::tuple{7, QStringLiteral("1200010000009"), ClaimsFixture::Vendor},
          std::tuple{8, QStringLiteral("1299999000009"), QStringLiteral("29999901")}})
        for (int seq = 1; seq <= 2; ++seq)
            f.exec(QStringLiteral(
                       "insert into apdet1_t (bran_comp, slip_id, yy, slip_seq, slip_no, in_out_code,"
                       " in_out_no, fcty_no, ctrl_num) values ('110101', :id, '115', :seq, :no, '1', :src,"
                       " :v, 1)"),
                   {{QStringLiteral("id"), id},
                    {QStringLiteral("seq"), seq},
                    {QStringLiteral("no"), no},
                    {QStringLiteral("src"), QStringLiteral("11010100000%1").arg(seq)},
                    {QStringLiteral("v"), vendor}});
    ClaimSlipRules rules(f.central(), f.prompter, f.clock);
    // The number has 11 characters instead of 13 and is refused before anything is repaired.
    QVERIFY(!rules.repairHeader(QStringLiteral("12000100000")));
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("請輸入正確的 請款單號碼!")});
    f.prompter.texts.clear();
    QVERIFY(rules.repairHeader(QStringLiteral("1200010000009")));
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("執行完畢!!")});
    // The WHERE tests two values at once: slip_id 7 and the vendor have to be taken over from the
    // lines. The lines inserted above carry no date, yet the header must have one, 26 December
    // 2026 in ROC form.
    QCOMPARE(
        Db::text(f.value(QStringLiteral("select slip_date from apmast_t where slip_no = '1200010000009' and"
                                        " slip_id = 7 and fcty_no = :v"),
                         {{QStringLiteral("v"), ClaimsFixture::Vendor}})),
        QStringLiteral("1151226"));
    // Once is enough: a second run finds the header there; another supplier's slip is not touched.
    QVERIFY(rules.repairHeader(QStringLiteral("1200010000009")));
    // This also returns true, so the result does not tell whether a header was written. Only the
    // count below does: one header from the first run, none from the second and none for the other
    // supplier.
    QVERIFY(rules.repairHeader(QStringLiteral("1299999000009")));
    QCOMPARE(f.value(QStringLiteral("select count(*) from apmast_t")).toInt(), 1);
}

// The tests run without a GUI application, as the prompter stands in for the message boxes. The
// moc file is included below because the class with Q_OBJECT is defined in a source file and not
// in a header.
QTEST_GUILESS_MAIN(TestClaimSlipRules)
#include "tst_claimsliprules.moc"
