// Suggestion slips after the table: the maintenance rules (query, edit refusals, new slips and their
// line numbers, voiding, notifying the store), the printing of the slips read back from the PDF, and
// both windows' widgets.

#include "ReplenishmentFixture.h"

#include "foundation/report/ReportOutput.h"
#include "foundation/workwindow/DetailGrid.h"
#include "replenishment/SuggestionPrintRules.h"
#include "replenishment/SuggestionPrintWindow.h"
#include "replenishment/SuggestionSlipRules.h"
#include "replenishment/SuggestionSlipWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ravo;
using namespace ravo::replenishment;
using test::ReplenishmentFixture;
using Slip = test::OrdersFixture::Slip;

namespace {

// Takes UTF-8 literals, so the Chinese prompts below compare character for character with what the
// rules produce.
QString s(const char *t)
{
    return QString::fromUtf8(t);
}

// Shared data function for the tests whose only parameter is the engine. The column has to be
// declared before addEngineRows() appends rows to it, and Qt Test then runs the test once per row.
void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

// Suggestion slips of store 110101 to the session's vendor number: 000001 with three lines, 000002
// with none; one of another supplier and an order with the same number.
void seedSlips(ReplenishmentFixture &f)
{
    // With no seqs given the slip gets its three default lines, with suggested quantities 2, 4 and
    // 6. The void and print tests count on these numbers.
    f.slip(Slip{.code = s("S"), .id = 1, .no = s("110101000001"), .notice = false});
    f.slip(Slip{.code = s("S"), .id = 2, .no = s("110101000002"), .seqs = {}, .notice = false});
    f.link(f.StoreA, s("20002002"), s("200020"), s("9999"));
    // Same store but another supplier: a query or print selection that forgot the supplier would
    // count three slips of 110101 instead of two.
    f.slip(Slip{.code = s("S"), .id = 3, .no = s("110101000003"), .vendor = s("20002002"), .notice = false});
    // Shares both slip_id and slip_no with the first suggestion slip, so a statement that leaves
    // out slip_code also hits this order.
    f.slip(Slip{.code = s("P"), .id = 1, .no = s("110101000001"), .notice = false});
}

// Saves in the order the rules need: prepareSave() may still refuse, post() writes inside the
// transaction, and saved() is told only once the commit has succeeded. A failing check returns
// from this helper alone; the failure is recorded, but the calling test carries on.
void save(ReplenishmentFixture &f, SuggestionSlipRules &rules)
{
    QVERIFY(rules.prepareSave());
    Transaction tx(f.central());
    DbError e;
    QVERIFY2(rules.post(f.central(), &e), qPrintable(e.detail()));
    QVERIFY(tx.commit());
    rules.saved();
}

// Reads the line numbers from the database rather than from the model, sorted so that they can be
// compared as a list. The filter on slip_code is needed because an order may carry the same
// slip_id.
QList<int> seqsOf(ReplenishmentFixture &f, int slipId)
{
    QList<int> out;
    for (const QSqlRecord &r : f.owner().records(
             s("select slip_seq from epuslip where slip_code = 'S' and slip_id = :id order by slip_seq"),
             {{s("id"), slipId}}))
        out << r.value(0).toInt();
    return out;
}

// Has pdftotext write to standard output and then removes all whitespace, so the expected strings
// do not depend on column gaps or line breaks. The -layout option keeps the cells of a printed row
// next to each other. If the tool does not run, the text is empty and the caller's contains()
// checks fail.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(s("pdftotext"), {s("-layout"), pdf, s("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(s("\\s+")));
}

// Walks all descendants of a window and requires an object name and an accessible name on labels,
// inputs, buttons, check boxes and item views. Other widget classes pass unchecked.
void checkAccessibleNames(QWidget &w)
{
    for (QWidget *child : w.findChildren<QWidget *>()) {
        // Leaves out hidden children and the inner widgets a scroll area creates for itself, such
        // as its viewport. Header views are excluded by name because QHeaderView is itself a
        // QAbstractItemView and would match the last cast below.
        if (!child->isVisibleTo(&w) || child->parent()->inherits("QAbstractScrollArea") ||
            child->inherits("QHeaderView"))
            continue;
        if (qobject_cast<QLabel *>(child) || qobject_cast<QLineEdit *>(child) ||
            qobject_cast<QPushButton *>(child) || qobject_cast<QCheckBox *>(child) ||
            qobject_cast<QAbstractItemView *>(child)) {
            // Without an object name the class name is the only hint to the culprit; the next
            // check can already report the object name.
            QVERIFY2(!child->objectName().isEmpty(), child->metaObject()->className());
            QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
        }
    }
}

} // namespace

// Each slot builds its own fixture under its own name, so the tests share no data and can run
// singly. A slot ending in _data feeds the slot of the same name; the last two have no data
// function and run on sqlite alone.
class TestSuggestionSlips : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void queryThroughOwnLinks_data() { engineRows(); }
    void queryThroughOwnLinks();
    void editRefusals_data();
    void editRefusals();
    void notifiedSlipStillVoids_data() { engineRows(); }
    void notifiedSlipStillVoids();
    void newSlipNumbersItsLines_data() { engineRows(); }
    void newSlipNumbersItsLines();
    void editedSlipKeepsGaps_data() { engineRows(); }
    void editedSlipKeepsGaps();
    void slipWithoutLinesRefused_data() { engineRows(); }
    void slipWithoutLinesRefused();
    void lineChecks_data() { engineRows(); }
    void lineChecks();
    void notifyTwice_data() { engineRows(); }
    void notifyTwice();
    void printSelection_data();
    void printSelection();
    void printedSlipReadBack();
    void windows();
};

// Narrows and widens one set of conditions step by step. Prompts pile up in the fixture's prompter
// and are compared once, in order: one for the empty conditions, one for the search with turned
// set, and two for the date that finds nothing.
void TestSuggestionSlips::queryThroughOwnLinks()
{
    QFETCH(QString, engine);
    ReplenishmentFixture f(engine, QStringLiteral("oe032query"));
    seedSlips(f);
    SuggestionSlipRules rules(f.central(), f.local(), f.prompter, f.clock);
    QStringList messages;
    // Connected before the first query, because the count of hits arrives only through this
    // signal.
    connect(&rules, &SuggestionSlipRules::messageChanged, this, [&](const QString &t) { messages << t; });
    SuggestionSlipRules::Conditions c;
    QVERIFY(!rules.query(c));
    c.store = f.StoreA;
    QVERIFY(rules.query(c));
    // Slips 000001 and 000002; 000003 belongs to another supplier and the order has a different
    // slip_code.
    QCOMPARE(rules.resultCount(), 2);
    QCOMPARE(messages.last(), s("計選出: 2 筆 "));
    c.turned = true;
    // Finding nothing is not a failure: query() returns true, prompts, and leaves a result count
    // of 0. Only a search without any condition returns false.
    QVERIFY(rules.query(c));
    QCOMPARE(rules.resultCount(), 0);
    c.turned = false;
    c.store.clear();
    // One digit short of the stored form 1151210. The query neither completes nor rewrites it, so
    // it matches nothing, and because turned is off the hint about taken-over slips follows the
    // plain "not found" prompt.
    c.slipDate = s("151210");
    QVERIFY(rules.query(c));
    QCOMPARE(c.slipDate, s("151210"));
    QCOMPARE(rules.resultCount(), 0);
    QCOMPARE(f.prompter.texts,
             (QStringList{s("請輸入任一條件查詢"), s("找不到資料"), s("找不到資料"),
                          s("您要找的資料可能已經轉到進貨檔案中,\r是否勾選 <已轉檔> 繼續查詢 ?")}));
    c.slipDate = s("1151210");
    QVERIFY(rules.query(c));
    // The date alone, without a store, still selects just the session supplier's two slips.
    QCOMPARE(rules.resultCount(), 2);
    QVERIFY(rules.show(0));
    QCOMPARE(rules.headerText(s("slip_no")), s("110101000001"));
    QCOMPARE(rules.lines()->rowCount(), 3);
    // 品名: the store's item master, else the line's own short name.
    QCOMPARE(rules.itemName(0), s("純麥土司1"));
}

// Each row changes the seeded data with one statement and names the prompt that must follow; an
// empty message means that editing is allowed.
void TestSuggestionSlips::editRefusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QString>("message");
    for (const QString &engine : test::engines()) {
        // The byte array has to outlive the pointer taken from it, which every addRow() below uses
        // for the row name.
        const QByteArray name = engine.toUtf8();
        const char *e = name.constData();
        QTest::addRow("%s: voided", e)
            << engine << s("update epuslpm set cancel_yn = 'Y'") << s("此單據已經作廢 , 無法修改!");
        QTest::addRow("%s: taken over", e)
            << engine << s("update epuslpm set turn_ok = 'Y'") << s("此單據已經轉到訂單檔 , 無法修改!");
        QTest::addRow("%s: notified", e)
            << engine << s("update epuslpm set msg_yn = 'Y'") << s("已傳送訊息至店家 , 無法再修改!");
        QTest::addRow("%s: copied from another slip", e)
            << engine << s("update epuslip set src_slip_no = '110101000777' where slip_seq = 3")
            << s("此單據非原始單據 , 無法修改");
        // The counterpart to the refusals: a harmless change, after which the same slip must stay
        // editable.
        QTest::addRow("%s: editable", e) << engine << s("update epuslpm set remark = ''") << QString();
    }
}

void TestSuggestionSlips::editRefusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, update);
    QFETCH(QString, message);
    ReplenishmentFixture f(engine, QStringLiteral("oe032edit"));
    seedSlips(f);
    ReplenishmentFixture::exec(f.owner(), update);
    SuggestionSlipRules rules(f.central(), f.local(), f.prompter, f.clock);
    QVERIFY(!rules.checkEditable());
    // Takes the prompt out of the list, so that the comparison further down sees only what the
    // shown slip caused.
    QCOMPARE(f.prompter.texts.takeLast(), s("無資料可修改"));
    SuggestionSlipRules::Conditions c;
    c.slipNo = s("110101000001");
    // The search has to match the state just written: a taken-over slip is looked up with turned
    // set, the others without it.
    c.turned = update.contains(s("turn_ok"));
    QVERIFY(rules.query(c));
    QVERIFY(rules.show(0));
    QCOMPARE(rules.checkEditable(), message.isEmpty());
    QCOMPARE(f.prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
    // Store and slip_id joined by a semicolon. The key belongs to the shown slip and is there even
    // when editing was refused.
    QCOMPARE(rules.currentLockKey(), s("110101;1"));
}

// Being notified blocks editing but not voiding. Six calls each leave one prompt, and the final
// list checks their order: nothing shown, edit refused, the question answered No, the question
// answered Yes, voided twice, print refused.
void TestSuggestionSlips::notifiedSlipStillVoids()
{
    QFETCH(QString, engine);
    ReplenishmentFixture f(engine, QStringLiteral("oe032void"));
    seedSlips(f);
    ReplenishmentFixture::exec(f.owner(), s("update epuslpm set msg_yn = 'Y'"));
    SuggestionSlipRules rules(f.central(), f.local(), f.prompter, f.clock);
    QVERIFY(!rules.voidSlip());
    SuggestionSlipRules::Conditions c;
    c.slipNo = s("110101000001");
    QVERIFY(rules.query(c));
    QVERIFY(rules.show(0));
    QVERIFY(!rules.checkEditable());
    // The answer has to be queued before the call that asks. After No the header must be
    // untouched.
    f.prompter.answerNext(Prompter::No);
    QVERIFY(!rules.voidSlip());
    QCOMPARE(f.header(s("cancel_yn"), f.StoreA, s("S"), s("110101000001")), QString());
    f.prompter.answerNext(Prompter::Yes);
    QVERIFY(rules.voidSlip());
    QCOMPARE(f.header(s("cancel_yn"), f.StoreA, s("S"), s("110101000001")), s("Y"));
    // Voiding keeps the lines but sets both their suggested and their sent quantities to 0.
    QCOMPARE(
        f.value(s("select sum(sug_qty) + sum(sent_qty) from epuslip where slip_code = 'S' and slip_id = 1"))
            .toDouble(),
        0.0);
    // The order of the same number keeps its lines.
    QCOMPARE(f.value(s("select sum(sug_qty) from epuslip where slip_code = 'P'")).toDouble(), 12.0);
    // A voided slip can still be found and shown; it only refuses to be voided again or printed.
    QVERIFY(rules.query(c));
    QVERIFY(rules.show(0));
    QVERIFY(!rules.voidSlip());
    QVERIFY(!rules.checkPrintable());
    QCOMPARE(f.prompter.texts,
             (QStringList{s("無資料可作廢"), s("已傳送訊息至店家 , 無法再修改!"),
                          s("作廢後無法再還原 ! 您確定要作廢嗎 ?"), s("作廢後無法再還原 ! 您確定要作廢嗎 ?"),
                          s("此單據已經作廢 , 不可重複執行"), s("此單據已經作廢 , 無法列印")}));
}

// Deletes the middle one of three unsaved lines and expects the rest to close up when saved. An
// edited slip behaves differently, see editedSlipKeepsGaps().
void TestSuggestionSlips::newSlipNumbersItsLines()
{
    QFETCH(QString, engine);
    ReplenishmentFixture f(engine, QStringLiteral("oe032new"));
    for (const char *item : {"4710001", "4710002", "4710003"})
        f.item({.no = s(item)});
    SuggestionSlipRules rules(f.central(), f.local(), f.prompter, f.clock);
    QVERIFY(rules.beginNew(s("A")));
    QVERIFY(rules.checkStore(f.StoreA));
    QVERIFY(rules.checkVendor(f.StoreA, f.Vendor));
    // Store and vendor go into the header before any line, since posting a line checks whether the
    // vendor supplies the item.
    rules.setHeaderValue(s("bran_comp"), f.StoreA);
    rules.setHeaderValue(s("fcty_no"), f.Vendor);
    SlipLinesModel *lines = rules.lines();
    for (const char *item : {"4710001", "4710002", "4710003"}) {
        const int row = rules.addLine(s("A"));
        lines->setValue(row, s("item_no"), s(item));
        lines->setValue(row, s("sug_qty"), 6.0);
        QVERIFY(rules.postLine(row));
    }
    f.prompter.answerNext(Prompter::Yes);
    QVERIFY(rules.deleteLine(1, s("A")));
    save(f, rules);
    QCOMPARE(seqsOf(f, 1), (QList<int>{1, 2}));
    QCOMPARE(f.text(s("select item_no from epuslip where slip_code = 'S' and slip_seq = 2")), s("4710003"));
    QCOMPARE(f.text(s("select item_bname from epuslip where slip_code = 'S' and slip_seq = 2")),
             s("鮮奶吐司0003"));
    QCOMPARE(f.text(s("select slip_no from epuslip where slip_code = 'S' and slip_seq = 2")),
             s("110101000001"));
    // The test never set the buyer, the required date or the vendor's short name; the rules filled
    // them in.
    QCOMPARE(f.header(s("buyer"), f.StoreA, s("S"), s("110101000001")), s("u0200010"));
    QCOMPARE(f.header(s("req_date"), f.StoreA, s("S"), s("110101000001")), s("1151214"));
    QCOMPARE(f.header(s("fcty_bname"), f.StoreA, s("S"), s("110101000001")), s("大同食品"));
}

// Lines already stored keep their numbers when one of them is deleted, unlike the lines of a new
// slip.
void TestSuggestionSlips::editedSlipKeepsGaps()
{
    QFETCH(QString, engine);
    ReplenishmentFixture f(engine, QStringLiteral("oe032gaps"));
    seedSlips(f);
    SuggestionSlipRules rules(f.central(), f.local(), f.prompter, f.clock);
    SuggestionSlipRules::Conditions c;
    c.slipNo = s("110101000001");
    QVERIFY(rules.query(c));
    QVERIFY(rules.show(0));
    f.prompter.answerNext(Prompter::Yes);
    QVERIFY(rules.deleteLine(1, s("E")));
    rules.lines()->setValue(1, s("sug_qty"), 9.0);
    save(f, rules);
    QCOMPARE(seqsOf(f, 1), (QList<int>{1, 3}));
    QCOMPARE(f.value(s("select sug_qty from epuslip where slip_code = 'S' and slip_id = 1 and slip_seq = 3"))
                 .toDouble(),
             9.0);
    // A line added afterwards takes the number after the highest.
    QCOMPARE(rules.lines()->value(rules.addLine(s("E")), s("slip_seq")).toInt(), 4);
    // Outside adding and editing the lines stay as they are.
    QCOMPARE(rules.addLine(s("Q")), -1);
    QCOMPARE(f.prompter.texts.last(), s("請先按F2新增/F3修改,再輸入明細資料"));
}

// Saving is refused first for want of a header and then for want of lines, and neither attempt
// leaves a row in the table.
void TestSuggestionSlips::slipWithoutLinesRefused()
{
    QFETCH(QString, engine);
    ReplenishmentFixture f(engine, QStringLiteral("oe032empty"));
    SuggestionSlipRules rules(f.central(), f.local(), f.prompter, f.clock);
    QVERIFY(!rules.prepareSave());
    QVERIFY(rules.beginNew(s("A")));
    QCOMPARE(rules.header().value(s("slip_id")).toInt(), 1);
    rules.setHeaderValue(s("bran_comp"), f.StoreA);
    rules.setHeaderValue(s("fcty_no"), f.Vendor);
    QVERIFY(!rules.prepareSave());
    QCOMPARE(f.prompter.texts, (QStringList{s("沒有表頭資料,無法存檔"), s("沒有明細資料,無法存檔")}));
    QCOMPARE(f.value(s("select count(*) from epuslpm")).toInt(), 0);
    rules.discard();
    QVERIFY(rules.beginNew(s("A")));
    // The discarded slip had taken id 1 and was never stored, yet the next one gets 2. Gaps in
    // slip_id are therefore normal.
    QCOMPARE(rules.header().value(s("slip_id")).toInt(), 2);
}

// Runs each check into its refusal once, then lets the line pass. The prompts are compared in call
// order, and the successful post adds none.
void TestSuggestionSlips::lineChecks()
{
    QFETCH(QString, engine);
    ReplenishmentFixture f(engine, QStringLiteral("oe032lines"));
    f.item({.no = s("4710001")});
    f.item({.no = s("4710002"), .vendor = s("30003003")});
    SuggestionSlipRules rules(f.central(), f.local(), f.prompter, f.clock);
    QVERIFY(!rules.checkStore(s("119999")));
    QVERIFY(!rules.checkVendor(f.StoreA, s("20009999")));
    // Now the vendor exists in the master but has no link to the session's supplier, so the prompt
    // changes from "no such vendor" to "not related".
    f.vendorMaster(f.StoreA, s("30003003"), s("其他食品"));
    QVERIFY(!rules.checkVendor(f.StoreA, s("30003003")));
    QVERIFY(rules.beginNew(s("A")));
    rules.setHeaderValue(s("bran_comp"), f.StoreA);
    rules.setHeaderValue(s("fcty_no"), f.Vendor);
    SlipLinesModel *lines = rules.lines();
    const int row = rules.addLine(s("A"));
    lines->setValue(row, s("item_no"), s("4719999"));
    QVERIFY(!rules.postLine(row));
    // This item exists but belongs to vendor 30003003, while the header names another.
    lines->setValue(row, s("item_no"), s("4710002"));
    QVERIFY(!rules.postLine(row));
    lines->setValue(row, s("item_no"), s("4710001"));
    QVERIFY(!rules.postLine(row));
    // An entered 0 is accepted; only a quantity that was never filled in is refused.
    lines->setValue(row, s("sug_qty"), 0.0);
    QVERIFY(rules.postLine(row));
    QCOMPARE(f.prompter.texts,
             (QStringList{s(" 錯誤 : [ 分店碼 ] 不存在 "), s("[ 供應商編號 ] 錯誤 : 無此供應商"),
                          s("[ 供應商編號 ] 錯誤! (無關聯之供應商編號)"), s("單品條碼不存在單品主檔!"),
                          s("錯誤 : 此供應商並無提供此項單品!"), s("請輸入 [ 建議採購量 ] ")}));
    // Name and buyer were not typed; they were filled in from the item while the line was checked.
    QCOMPARE(Db::text(lines->value(row, s("item_nbname"))), s("鮮奶吐司0001"));
    QCOMPARE(Db::text(lines->value(row, s("buyer"))), s("u0200010"));
    // The barcode of a saved line cannot be typed over.
    QVERIFY(lines->flags(lines->index(row, lines->fieldIndex(s("item_no")))) & Qt::ItemIsEditable);
    // Makes the line count as saved without running a save, which is what locks its barcode.
    lines->acceptChanges();
    QVERIFY(!(lines->flags(lines->index(row, lines->fieldIndex(s("item_no")))) & Qt::ItemIsEditable));
}

// The first notice goes out without a question, a repeat needs a Yes. Every notice sent is a new
// msg row; the earlier one stays.
void TestSuggestionSlips::notifyTwice()
{
    QFETCH(QString, engine);
    ReplenishmentFixture f(engine, QStringLiteral("oe032notify"));
    seedSlips(f);
    // Only the order gets this buyer. With no recipient named, the message must then reach
    // u1110177, which shows that the recipient comes from the order and not from the slip's own
    // buyer.
    ReplenishmentFixture::exec(f.owner(), s("update epuslpm set buyer = 'u1110177' where slip_code = 'P'"));
    SuggestionSlipRules rules(f.central(), f.local(), f.prompter, f.clock);
    SuggestionSlipRules::Conditions c;
    c.slipNo = s("110101000001");
    QVERIFY(rules.query(c));
    QVERIFY(rules.show(0));
    QVERIFY(rules.notify(QString()));
    QCOMPARE(f.header(s("msg_yn"), f.StoreA, s("S"), s("110101000001")), s("Y"));
    const auto first =
        f.owner().records(s("select msg_type, msg_key, recv_bran_comp, recv_user_id, issue_bran_comp,"
                              " issue_user_id, msg_desc, msg_memo, src_msg_key from msg"));
    QCOMPARE(int(first.size()), 1);
    const QSqlRecord &m = first.front();
    QCOMPARE(Db::text(m.value(0)), s("I"));
    // Equal to the slip number only by coincidence: the second message about the same slip gets
    // 110101000002.
    QCOMPARE(Db::text(m.value(1)), s("110101000001"));
    QCOMPARE(Db::text(m.value(2)), s("110177"));
    QCOMPARE(Db::text(m.value(3)), s("u1110177"));
    QCOMPARE(Db::text(m.value(4)), s("200010"));
    QCOMPARE(Db::text(m.value(5)), s("u0200010"));
    QCOMPARE(Db::text(m.value(6)), s("您有補貨建議單：編號110101000001,日期1151210,廠編20001001"));
    // Compared through toString() because the trailing blank is part of the expected text.
    QCOMPARE(m.value(7).toString(), s("補貨建議單：單號110101000001,日期1151210,廠編20001001 (大同食品) "));
    QVERIFY(Db::text(m.value(8)).isEmpty());
    QCOMPARE(f.value(s("select count(*) from mailmsg")).toInt(), 0);

    f.prompter.answerNext(Prompter::No);
    QVERIFY(!rules.notify(QString()));
    f.prompter.answerNext(Prompter::Yes);
    // A recipient passed in takes precedence over the one the rules would find.
    QVERIFY(rules.notify(s("u1110101")));
    QCOMPARE(f.prompter.texts,
             (QStringList{s("您已經傳送過,是否確定再重傳一次?"), s("您已經傳送過,是否確定再重傳一次?")}));
    // Number 2 follows directly on 1, so the declined repeat used up no key.
    QCOMPARE(f.text(s("select max(msg_key) from msg")), s("110101000002"));
    QCOMPARE(f.text(s("select recv_user_id from msg where msg_key = '110101000002'")), s("u1110101"));
    QCOMPARE(f.value(s("select count(*) from msg")).toInt(), 2);
}

// Store and slip are patterns in which % matches anything. The expected rows are written as
// item=quantity, and an empty list means that nothing may be printed.
void TestSuggestionSlips::printSelection_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("slip");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lines");
    for (const QString &engine : test::engines()) {
        const QByteArray name = engine.toUtf8();
        const char *e = name.constData();
        QTest::addRow("%s: one slip", e)
            << engine << s("110101") << s("110101000001") << s("好鄰居一店")
            << QStringList{s("4710000000001=2"), s("4710000000002=4"), s("4710000000003=6")};
        // The slip without lines still yields one row, with no item and quantity 0, hence the
        // closing "=0".
        QTest::addRow("%s: every slip of the store, none of another supplier", e)
            << engine << s("110101") << s("%") << s("好鄰居一店")
            << QStringList{s("4710000000001=2"), s("4710000000002=4"), s("4710000000003=6"), s("=0")};
        // The name lookup needs a complete store code and gives an empty name here, while the
        // selection itself accepts the pattern and finds slip 000002.
        QTest::addRow("%s: five characters name no store and still select", e)
            << engine << s("1101%") << s("%000002") << QString() << QStringList{s("=0")};
        QTest::addRow("%s: another supplier's slip never prints", e)
            << engine << s("%") << s("110101000003") << QString() << QStringList();
    }
}

// Checks the work rows handed to the printing, not the paper. Flattening each row to item=quantity
// lets one comparison cover content, order and row count; a missing quantity converts to 0.
void TestSuggestionSlips::printSelection()
{
    QFETCH(QString, engine);
    QFETCH(QString, store);
    QFETCH(QString, slip);
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    ReplenishmentFixture f(engine, QStringLiteral("oe031select"));
    seedSlips(f);
    SuggestionPrintRules rules(f.central(), f.local(), f.prompter);
    QCOMPARE(rules.storeShortName(store), name);
    const auto outcome = rules.prepare(store, slip);
    QCOMPARE(outcome,
             lines.isEmpty() ? SuggestionPrintRules::Outcome::Empty : SuggestionPrintRules::Outcome::Ready);
    const auto rows = rules.workRows();
    QStringList got;
    for (int r = 0; r < rows->rowCount(); ++r)
        got << rows->value(r, rows->fieldIndex(s("item_no"))).toString() + QLatin1Char('=') +
                   QString::number(rows->value(r, rows->fieldIndex(s("sug_qty"))).toDouble());
    QCOMPARE(got, lines);
    QCOMPARE(f.prompter.texts, lines.isEmpty() ? QStringList{s("無資料可列印")} : QStringList());
}

void TestSuggestionSlips::printedSlipReadBack()
{
    // A missing tool fails the test instead of skipping it.
    QVERIFY2(!QStandardPaths::findExecutable(s("pdftotext")).isEmpty(),
             "pdftotext (poppler-utils) reads the slips back");
    ReplenishmentFixture f(QStringLiteral("sqlite"), QStringLiteral("oe031pdf"));
    seedSlips(f);
    SuggestionPrintRules rules(f.central(), f.local(), f.prompter);
    QCOMPARE(rules.prepare(s("110101"), s("110101000001")), SuggestionPrintRules::Outcome::Ready);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(s("oe031a.pdf"));
    QString error;
    QVERIFY2(ReportOutput().writePdf(*SuggestionPrintRules::layout(), *rules.workRows(), pdf, &error),
             qPrintable(error));
    const QString text = pdfText(pdf);
    // Written without blanks because pdfText() removes them. The last string is one printed row
    // with its cells run together: item 4710000000003, name 純麥土司3, vendor's item number DT-3, size
    // 12入, unit 箱, pack 12, suggested quantity 6. The column headings before it are in the same
    // order.
    for (const QString &expected :
         {s("補貨建議單列印"), s("<oe031a>"), s("店碼:110101"), s("店名:好鄰居"), s("廠商編號:20001001"),
          s("廠商名稱:大同"), s("單據號碼110101000001"), s("單據日期1151210"), s("列印頁次:1"),
          s("單品條碼品名廠商貨號規格單位箱包裝量補貨建議量"), s("4710000000003純麥土司3DT-312入箱126")})
        QVERIFY2(text.contains(expected), qPrintable(expected + s(" in ") + text));

    // The format sample: nine lines of placeholders.
    QVERIFY(rules.prepareSample());
    const auto sample = rules.workRows();
    QCOMPARE(sample->rowCount(), 9);
    QCOMPARE(sample->value(0, sample->fieldIndex(s("item_no"))).toString(), s("11111"));
    QCOMPARE(sample->value(8, sample->fieldIndex(s("item_no"))).toString(), s("99999"));
    QCOMPARE(sample->value(0, sample->fieldIndex(s("bran_comp"))).toString(), s("XXXXXX"));
    QCOMPARE(sample->value(0, sample->fieldIndex(s("fcty_no"))).toString(), s("XXXXXXXX"));
}

// Drives both windows through keys and clicks. The session, data and prompter come from the
// fixture, which therefore has to exist before either window is created.
void TestSuggestionSlips::windows()
{
    ReplenishmentFixture f(QStringLiteral("sqlite"), QStringLiteral("oe032window"));
    seedSlips(f);
    // Marks the slip without lines as notified, so that the window has an editable slip first and
    // a locked one second.
    ReplenishmentFixture::exec(f.owner(), s("update epuslpm set msg_yn = 'Y' where slip_id = 2"));
    QStringList printed;
    // The callback only records what the window asks to have printed, so no print window opens
    // here.
    SuggestionSlipWindow w(nullptr, [&](const QString &store, const QString &slipNo, const QString &caption) {
        printed << store + QLatin1Char('/') + slipNo + QLatin1Char('/') + caption;
    });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), s("補貨建議單維護"));
    QTest::keyClicks(w.storeCondition(), s("110101"));
    // Return in the condition field runs the query and shows the first hit straight away, in mode
    // Q.
    QTest::keyClick(w.storeCondition(), Qt::Key_Return);
    QCOMPARE(w.mode(), s("Q"));
    QCOMPARE(w.headerField(s("slip_no"))->text(), s("110101000001"));
    QCOMPARE(w.headerField(s("bran_bname"))->text(), s("好鄰居一店"));
    QCOMPARE(w.linesGrid()->model()->rowCount(), 3);
    QCOMPARE(w.messageLabel()->text(), s("計選出: 2 筆 "));
    QVERIFY(!w.addLineButton()->isEnabled());

    // F3 on an editable slip takes its lock; cancel gives it back.
    w.keyAction(3)->trigger();
    QCOMPARE(w.mode(), s("E"));
    QCOMPARE(f.text(s("select key_value from sslock where table_id = 'epuslpm'")), s("110101;1"));
    QVERIFY(w.addLineButton()->isEnabled());
    QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
    QCOMPARE(w.mode(), s("Q"));
    QCOMPARE(f.value(s("select count(*) from sslock")).toInt(), 0);

    QTest::mouseClick(w.printSlipButton(), Qt::LeftButton);
    QCOMPARE(printed, QStringList{s("110101/110101000001/補貨建議單維護")});

    // The notified slip is refused before any lock is taken.
    w.keyAction(8)->trigger();
    QCOMPARE(w.headerField(s("msg_yn"))->text(), s("Y"));
    w.keyAction(3)->trigger();
    QCOMPARE(w.mode(), s("Q"));
    QCOMPARE(f.prompter.texts.last(), s("已傳送訊息至店家 , 無法再修改!"));
    QCOMPARE(f.value(s("select count(*) from sslock")).toInt(), 0);
    checkAccessibleNames(w);
    w.close();

    SuggestionPrintWindow p;
    // The caption passed along becomes the title of the print window, so it carries the name of
    // the window that opened it.
    p.openFor(s("110101"), s("110101000001"), s("補貨建議單維護"));
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QCOMPARE(p.windowTitle(), s("補貨建議單維護"));
    QCOMPARE(p.storeNameLabel()->text(), s("好鄰居一店"));
    // Compared up to the minute only; the seconds are left open.
    QVERIFY(p.ownClockPanel()->text().startsWith(s("  下午 5:45:")));
    p.storeField()->clear();
    QTest::mouseClick(p.previewButton(), Qt::LeftButton);
    QCOMPARE(f.prompter.texts.last(), s("請輸入店碼"));
    checkAccessibleNames(p);
    p.close();
}

// Supplies the QApplication that the widget test needs. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSuggestionSlips)
#include "tst_suggestionslips.moc"
