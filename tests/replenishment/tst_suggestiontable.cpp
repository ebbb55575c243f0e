// The replenishment suggestion table: saving keyed quantities as suggestion slips (numbers, lines,
// the checks before a save, a failing save), and the window driven as a user would.

#include "ReplenishmentFixture.h"

#include "foundation/workwindow/DetailGrid.h"
#include "foundation/workwindow/EditableRowsModel.h"
#include "replenishment/SuggestionTableRules.h"
#include "replenishment/SuggestionTableWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace ravo;
using namespace ravo::replenishment;
using test::ReplenishmentFixture;
using Item = ReplenishmentFixture::Item;

namespace {

// Decodes the literal as UTF-8, which the Chinese captions and item names below need; read as
// Latin-1, a three-byte character would come out as three wrong ones.
QString s(const char *t)
{
    return QString::fromUtf8(t);
}

void engineRows()
{
    // The column name must stay the one that QFETCH uses in the tests. The rows come from the
    // shared helper, so a test runs once for each row added there.
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

// Two suggested items, 4710001 (72) and 4710002 (36).
void generated(ReplenishmentFixture &f, SuggestionTableRules &rules)
{
    // The quantities fit sales over a 28-day window and packs of 12: 280 / 28 * 7 ready days is
    // 70, up to 72; 140 / 28 * 7 is 35, up to 36.
    f.item({.no = s("4710001"), .sales = 280});
    f.item({.no = s("4710002"), .sales = 140});
    SuggestionTableRules::Conditions c;
    c.store = ReplenishmentFixture::StoreA;
    c.vendor = ReplenishmentFixture::Vendor;
    c.readyDays = s("7");
    QCOMPARE(rules.generate(c), SuggestionTableRules::Outcome::Generated);
}

} // namespace

class TestSuggestionTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesAfterNoAreConsecutiveSlips_data() { engineRows(); }
    void savesAfterNoAreConsecutiveSlips();
    void saveNeedsKeyedQuantities_data() { engineRows(); }
    void saveNeedsKeyedQuantities();
    void failedSaveWritesNothing_data() { engineRows(); }
    void failedSaveWritesNothing();
    void windowAsUsed();
};

void TestSuggestionTable::savesAfterNoAreConsecutiveSlips()
{
    QFETCH(QString, engine);
    ReplenishmentFixture f(engine, QStringLiteral("oe030save"));
    SuggestionTableRules rules(f.central(), f.local(), f.prompter, f.clock);
    generated(f, rules);
    // One of the two items is keyed, so the slip must come out with a single line, numbered 1
    // although the item was the second one set up.
    QVERIFY(rules.setQuantity(s("4710002"), 10));
    // The answer is queued before the save that asks for it. Declining the print keeps the keyed
    // rows, which is why the second save can write the same quantities again under a new number.
    f.prompter.answerNext(Prompter::No);
    const auto first = rules.save();
    f.prompter.answerNext(Prompter::No);
    const auto second = rules.save();
    QCOMPARE(first.outcome, SuggestionTableRules::SaveOutcome::Saved);
    // The number is the store code 110101 followed by a six-digit counter, here 000001 and then
    // 000002.
    QCOMPARE(first.slipNo, s("110101000001"));
    QCOMPARE(second.slipNo, s("110101000002"));
    QVERIFY(!first.printWanted);
    QCOMPARE(f.prompter.texts, (QStringList{s("存檔成功! 此單據號碼為「110101000001」是否列印?"),
                                            s("存檔成功! 此單據號碼為「110101000002」是否列印?")}));

    QCOMPARE(f.value(s("select count(*) from epuslpm where slip_code = 'S'")).toInt(), 2);
    // The header is checked on the second slip, so a repeated save has to fill in the names,
    // buyer, date and address as well.
    QCOMPARE(f.header(s("fcty_no"), f.StoreA, s("S"), s("110101000002")), s("20001001"));
    QCOMPARE(f.header(s("buyer"), f.StoreA, s("S"), s("110101000002")), s("u0200010"));
    QCOMPARE(f.header(s("bran_bname"), f.StoreA, s("S"), s("110101000002")), s("好鄰居一店"));
    QCOMPARE(f.header(s("fcty_bname"), f.StoreA, s("S"), s("110101000002")), s("大同食品"));
    QCOMPARE(f.header(s("slip_date"), f.StoreA, s("S"), s("110101000002")), s("1151214"));
    QCOMPARE(f.header(s("recv_addr"), f.StoreA, s("S"), s("110101000002")), s("台北市中山區南京東路一段1號"));
    // The values are read by position below, so a change to the order of the selected columns has
    // to be carried over to the indexes.
    const auto lines =
        f.owner().records(s("select slip_seq, item_no, sug_qty, item_bname, item_nbname, item_name, "
                              "unit_1, pack_qty1, in_amt, slip_id"
                              " from epuslip where slip_code = 'S' and slip_no = '110101000002'"));
    QCOMPARE(int(lines.size()), 1);
    QCOMPARE(lines[0].value(0).toInt(), 1);
    QCOMPARE(Db::text(lines[0].value(1)), s("4710002"));
    QCOMPARE(lines[0].value(2).toDouble(), 10.0);
    QCOMPARE(Db::text(lines[0].value(3)), s("鮮奶吐司0002"));
    QCOMPARE(Db::text(lines[0].value(4)), s("鮮奶吐司0002"));
    QCOMPARE(Db::text(lines[0].value(5)), s("大同鮮奶吐司 0002"));
    QCOMPARE(Db::text(lines[0].value(6)), s("包"));
    QCOMPARE(lines[0].value(7).toDouble(), 12.0);
    // Prices stay with the store.
    QVERIFY(lines[0].value(8).isNull());
    // The line's slip_id matches the counter at the end of the slip number: 2 for 110101000002.
    QCOMPARE(lines[0].value(9).toInt(), 2);
}

void TestSuggestionTable::saveNeedsKeyedQuantities()
{
    QFETCH(QString, engine);
    ReplenishmentFixture f(engine, QStringLiteral("oe030checks"));
    SuggestionTableRules rules(f.central(), f.local(), f.prompter, f.clock);
    generated(f, rules);
    QCOMPARE(rules.save().outcome, SuggestionTableRules::SaveOutcome::NothingEntered);
    // A keyed quantity is needed to get past the first check and reach the second one.
    QVERIFY(rules.setQuantity(s("4710001"), 5));
    // The quantity being typed, zero, reaches the work table between the two checks.
    const auto r = rules.save([&] { rules.setQuantity(s("4710001"), 0); });
    // save() runs the callback between its checks. With the one keyed quantity back at zero, the
    // second check refuses with a message of its own.
    QCOMPARE(r.outcome, SuggestionTableRules::SaveOutcome::NoQuantity);
    QCOMPARE(f.prompter.texts,
             (QStringList{s("請先執行「輸入補貨量」後,再執行存檔"), s("請輸入補貨量再存檔")}));
    QCOMPARE(f.value(s("select count(*) from epuslpm")).toInt(), 0);
}

void TestSuggestionTable::failedSaveWritesNothing()
{
    QFETCH(QString, engine);
    ReplenishmentFixture f(engine, QStringLiteral("oe030fail"));
    SuggestionTableRules rules(f.central(), f.local(), f.prompter, f.clock);
    generated(f, rules);
    // Two keyed items give the slip two lines; the second line is needed to run into the planted
    // key.
    QVERIFY(rules.setQuantity(s("4710001"), 6));
    QVERIFY(rules.setQuantity(s("4710002"), 12));
    // A stray line already holds the key the slip's second line will take.
    ReplenishmentFixture::exec(f.owner(),
                               s("insert into epuslip (bran_comp, slip_code, slip_id, slip_seq) values"
                                 " ('110101', 'S', 1, 2)"));
    const auto failed = rules.save();
    QCOMPARE(failed.outcome, SuggestionTableRules::SaveOutcome::Failed);
    QCOMPARE(f.value(s("select count(*) from epuslpm")).toInt(), 0);
    // The stray line was inserted without a slip_no, so this filter leaves it out and counts lines
    // of the failed slip alone.
    QCOMPARE(f.value(s("select count(*) from epuslip where slip_no is not null")).toInt(), 0);
    // A single text means that the failure was told and the print question was not asked.
    QCOMPARE(f.prompter.texts.size(), 1);

    // With the stray line gone, the quantities still held from the failed save go through without
    // being keyed again.
    ReplenishmentFixture::exec(f.owner(), s("delete from epuslip"));
    f.prompter.answerNext(Prompter::No);
    const auto saved = rules.save();
    QCOMPARE(saved.outcome, SuggestionTableRules::SaveOutcome::Saved);
    // The number drawn for the failed save stays unused.
    QCOMPARE(saved.slipNo, s("110101000002"));
    QCOMPARE(f.value(s("select count(*) from epuslip where slip_no = '110101000002'")).toInt(), 2);
}

void TestSuggestionTable::windowAsUsed()
{
    // The window is handed neither the databases nor the prompter, yet f sees its questions and
    // its slips, so the fixture must exist before the window does.
    ReplenishmentFixture f(QStringLiteral("sqlite"), QStringLiteral("oe030window"));
    f.item({.no = s("4710001"), .sales = 280});
    f.item({.no = s("4710002"), .sales = 140});
    QStringList printed;
    SuggestionTableWindow w(nullptr,
                            [&](const QString &store, const QString &slipNo, const QString &caption) {
                                printed << store + QLatin1Char('/') + slipNo + QLatin1Char('/') + caption;
                            });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), s("補貨建議表"));
    QVERIFY(w.windowLabel()->text().startsWith(s("1151113 ─ 1151211, 計 28 天")));
    QVERIFY(!w.saveSlipButton()->isEnabled());

    // keyClicks types the code one character at a time. The complete code fills in the store name,
    // the vendor and both day fields; the empty prompter shows that the partial codes on the way
    // raised no message.
    QTest::keyClicks(w.storeField(), s("110101"));
    QCOMPARE(w.storeNameLabel()->text(), s("好鄰居一店"));
    QCOMPARE(w.vendorField()->text(), s("20001001"));
    QCOMPARE(w.vendorNameLabel()->text(), s("大同食品"));
    QCOMPARE(w.readyDaysField()->text(), s("7"));
    QCOMPARE(w.orderCycleField()->text(), s("14"));
    QVERIFY(f.prompter.texts.isEmpty());

    QTest::mouseClick(w.generateButton(), Qt::LeftButton);
    QCOMPARE(w.rowsModel()->rowCount(), 2);
    QCOMPARE(w.messageLabel()->text(), s("執行結束 !"));
    QVERIFY(w.entryButton()->isEnabled());
    QVERIFY(w.saveSlipButton()->isEnabled());
    QVERIFY(!(w.rowsModel()->flags(w.rowsModel()->index(0, 4)) & Qt::ItemIsEditable));

    QTest::mouseClick(w.entryButton(), Qt::LeftButton);
    // Looking the column up by field name keeps the test independent of the column order. The
    // entry button must already have moved the current cell to that column.
    const QModelIndex qty = w.rowsModel()->index(1, w.rowsModel()->fieldIndex(s("act_qty")));
    QCOMPARE(w.grid()->currentIndex().column(), qty.column());
    QVERIFY(w.rowsModel()->setData(qty, 24));

    f.prompter.answerNext(Prompter::Yes);
    QTest::mouseClick(w.saveSlipButton(), Qt::LeftButton);
    QCOMPARE(printed, QStringList{s("110101/110101000001/補貨建議表")});
    QCOMPARE(f.value(s("select sug_qty from epuslip where slip_no = '110101000001'")).toDouble(), 24.0);
    // After printing the rows are gone and there is nothing more to save.
    QCOMPARE(w.rowsModel()->rowCount(), 0);
    QVERIFY(!w.saveSlipButton()->isEnabled());
    QVERIFY(!w.entryButton()->isEnabled());

    // The saved slip's rows are cleared by now, so the print button passes an empty slip number,
    // hence the two slashes in a row.
    QTest::mouseClick(w.printSlipButton(), Qt::LeftButton);
    QCOMPARE(printed.last(), s("110101//補貨建議表"));

    // An unknown store is told and shows no name.
    w.storeField()->clear();
    QTest::keyClicks(w.storeField(), s("119999"));
    QCOMPARE(f.prompter.texts.last(), s("店碼輸入錯誤 請重新輸入"));
    QVERIFY(w.storeNameLabel()->text().isEmpty());

    // Requires an object name and an accessible name on the visible labels, line edits, push
    // buttons and item views. Scroll bars, headers, corner buttons and direct children of scroll
    // areas are skipped, because Qt makes such parts itself.
    for (QWidget *child : w.findChildren<QWidget *>()) {
        if (!child->isVisibleTo(&w) || child->inherits("QScrollBar") ||
            child->parent()->inherits("QAbstractScrollArea") || child->inherits("QHeaderView") ||
            child->inherits("QTableCornerButton"))
            continue;
        if (qobject_cast<QLabel *>(child) || qobject_cast<QLineEdit *>(child) ||
            qobject_cast<QPushButton *>(child) || qobject_cast<QAbstractItemView *>(child)) {
            QVERIFY2(!child->objectName().isEmpty(), child->metaObject()->className());
            QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
        }
    }
    w.close();
}

QTEST_MAIN(TestSuggestionTable)
#include "tst_suggestiontable.moc"
