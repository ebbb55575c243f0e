// The item data query and the two category pickers: category ranges, items without a small category,
// items under two vendor numbers, and the picker protocol (a code only after "選出 ->").

#include "SalesFixture.h"

#include "salesinfo/CategoryPickers.h"
#include "salesinfo/VendorItems.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace ravo;
using namespace ravo::salesinfo;
using test::SalesFixture;

namespace {

// Reads one field of every row as text, in row order, so a test can compare a whole column, order
// included, with a plain list. A field without a value comes out as an empty string.
QStringList column(const ReportSource &rows, const char *field)
{
    QStringList out;
    const int f = rows.fieldIndex(QLatin1String(field));
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, f).toString();
    return out;
}

// Reads the first column of a picker grid, where the category codes are. Each row must have an
// item in that column, because item() returns null for a cell that was never set.
QStringList codes(const QTableWidget *grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, 0)->text();
    return out;
}

// Builds a small category tree that the range, name and picker tests rely on. Kinds 03, 04 and 05
// are the large, middle and small level, and the last argument is the parent's code: 01 holds
// 01001, which holds 01001001. The closing row of kind 01 reuses the code 01 and has 飲料 in its
// name, so a query that left out the kind would return it and fail the tests.
void categories(const SalesFixture &f)
{
    f.category(QStringLiteral("03"), QStringLiteral("01"), QStringLiteral("食品"), QString());
    f.category(QStringLiteral("03"), QStringLiteral("02"), QStringLiteral("日用品"), QString());
    f.category(QStringLiteral("04"), QStringLiteral("01001"), QStringLiteral("飲料"), QStringLiteral("01"));
    f.category(QStringLiteral("04"), QStringLiteral("01002"), QStringLiteral("餅乾"), QStringLiteral("01"));
    f.category(QStringLiteral("04"), QStringLiteral("02001"), QStringLiteral("清潔用品"),
               QStringLiteral("02"));
    f.category(QStringLiteral("05"), QStringLiteral("01001001"), QStringLiteral("碳酸飲料"),
               QStringLiteral("01001"));
    f.category(QStringLiteral("05"), QStringLiteral("01001002"), QStringLiteral("茶飲料"),
               QStringLiteral("01001"));
    f.category(QStringLiteral("05"), QStringLiteral("01002001"), QStringLiteral("蘇打餅乾"),
               QStringLiteral("01002"));
    f.category(QStringLiteral("05"), QStringLiteral("02001001"), QStringLiteral("洗衣精"),
               QStringLiteral("02001"));
    // Other code kinds share the table.
    f.category(QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("北區飲料商圈"), QString());
}

// Runs `action` on the first visible top-level widget of type T once the event loop runs.
template <typename T> void whenShown(const std::function<void(T *)> &action)
{
    // Polls instead of acting at once, because the picker does not exist yet when the test calls
    // this. It has to be called before pick(), which returns only after the picker has closed.
    auto *timer = new QTimer;
    timer->setInterval(20);
    // The timer is also the context object, so the connection ends when the timer is deleted.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // topLevelWidgets() lists hidden widgets too. The visibility test skips a picker that
            // was constructed but never shown.
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible()) {
                // Stopped before the action runs, so the action cannot be started a second time if
                // it processes events itself. deleteLater() defers the deletion, which keeps this
                // lambda and its captured action alive until the action has returned.
                timer->stop();
                timer->deleteLater();
                action(t);
                return;
            }
        }
    });
    timer->start();
}

} // namespace

// Every test builds its own SalesFixture under its own tag, so rows and prompter texts do not
// carry over. The item query runs once for each engine, the picker tests on SQLite only. Qt Test
// pairs each slot with the _data slot of the same name.
class TestVendorItems : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void categoryRange_data();
    void categoryRange();
    void itemLines_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void itemLines();
    void codePicker();
    void quickPicker_data();
    void quickPicker();
    void leavingReturnsNothing();
};

// Each row gives the two bounds and the classes expected back, in category order.
void TestVendorItems::categoryRange_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("classes");
    const QStringList all{"01001001", "01001002", "01002001", "02001001"};
    for (const QString &engine : test::engines()) {
        const QByteArray e = engine.toLatin1() + ": ";
        // A lone lower bound is an exact match, not an open range: 01001002 returns itself and
        // leaves out 01002001 and 02001001, which sort after it.
        QTest::newRow((e + "only 起: exactly that category").constData())
            << engine << QStringLiteral("01001002") << QString() << QStringList{"01001002"};
        QTest::newRow((e + "both empty: all").constData()) << engine << QString() << QString() << all;
        // A lone upper bound is ignored. Taken as a limit, 01001001 would have left just the first
        // class.
        QTest::newRow((e + "only 迄: all").constData())
            << engine << QString() << QStringLiteral("01001001") << all;
        // Both ends are inclusive: the two bounds are themselves the two classes returned.
        QTest::newRow((e + "a range").constData())
            << engine << QStringLiteral("01001002") << QStringLiteral("01002001")
            << QStringList{"01001002", "01002001"};
        // Compared as plain text, the lower bound sorts before 01001001, because the quote comes
        // before the digit 1, and every code that starts with 0 sorts below "1". All four classes
        // therefore lie in the range.
        QTest::newRow((e + "a quote in the range is a value").constData())
            << engine << QStringLiteral("0' or '1'='1") << QStringLiteral("1") << all.mid(0, 4);
    }
}

void TestVendorItems::categoryRange()
{
    QFETCH(QString, engine);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, classes);
    SalesFixture f(engine, QStringLiteral("catrange"));
    categories(f);
    f.link(SalesFixture::StoreC, SalesFixture::Vendor, QStringLiteral("Y"), QString());
    const QStringList all{"01001001", "01001002", "01002001", "02001001"};
    // Gives each class one item, numbered 4710000000010 to 4710000000013, so the class column
    // alone tells which items passed the range.
    for (int i = 0; i < all.size(); ++i)
        f.item(SalesFixture::StoreC, QStringLiteral("471000000001%1").arg(i), QStringLiteral("品項"),
               SalesFixture::Vendor, all.at(i));
    VendorItems items(f.central(), f.prompter);
    // Sorting by category fixes the row order, which lets the result be compared directly with the
    // expected list.
    const ReportResult r = items.run({{SalesFixture::StoreC, SalesFixture::Vendor, QString()}}, from, to,
                                     VendorItems::Sort::ByCategory);
    // Checked first because a failed QCOMPARE leaves the test, so the rows are not dereferenced
    // unless the result is Ready.
    QCOMPARE(r.outcome, ReportResult::Outcome::Ready);
    QCOMPARE(column(*r.rows, "class"), classes);
}

// Runs one selection of three store and vendor pairs in both sort orders, then an empty selection.
void TestVendorItems::itemLines()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("itemlines"));
    categories(f);
    f.link(SalesFixture::StoreC, SalesFixture::Vendor, QString(), QStringLiteral("Y"));
    f.link(SalesFixture::StoreC, SalesFixture::Vendor2, QStringLiteral("Y"), QString());
    f.link(SalesFixture::Head, SalesFixture::Vendor, QString(), QString());
    // One item under both vendor numbers, one whose category has no small-category row.
    f.item(SalesFixture::StoreC, QStringLiteral("4710000000011"), QStringLiteral("黑松沙士"));
    f.item(SalesFixture::StoreC, QStringLiteral("4710000000011"), QStringLiteral("黑松沙士"),
           SalesFixture::Vendor2);
    f.item(SalesFixture::StoreC, QStringLiteral("4710000000028"), QStringLiteral("無名品"),
           SalesFixture::Vendor, QStringLiteral("09009009"));
    f.item(SalesFixture::Head, QStringLiteral("4710000000035"), QStringLiteral("總部品"),
           SalesFixture::Vendor, QStringLiteral("02001001"));

    VendorItems items(f.central(), f.prompter);
    const QList<StoreLink> selected{{SalesFixture::StoreC, SalesFixture::Vendor, QString()},
                                    {SalesFixture::StoreC, SalesFixture::Vendor2, QString()},
                                    {SalesFixture::Head, SalesFixture::Vendor, QString()}};
    ReportResult r = items.run(selected, QString(), QString(), VendorItems::Sort::ByItem);
    // The item under two vendor numbers gives one line for each of them, next to each other, and
    // is not merged.
    QCOMPARE(column(*r.rows, "item_no"),
             (QStringList{"4710000000011", "4710000000011", "4710000000028", "4710000000035"}));
    QCOMPARE(column(*r.rows, "item_no2"), column(*r.rows, "item_no"));
    // Category 09009009 has no row of kind 05, yet its item stays in the list with an empty
    // category name.
    QCOMPARE(column(*r.rows, "compare_name"), (QStringList{"碳酸飲料", "碳酸飲料", "", "洗衣精"}));
    QCOMPARE(column(*r.rows, "bran_bname"),
             (QStringList{"好鄰居三店", "好鄰居三店", "好鄰居三店", "好鄰居總部"}));
    QCOMPARE(column(*r.rows, "fcty_item"), (QStringList{"DT-0011", "DT-0011", "DT-0028", "DT-0035"}));

    r = items.run(selected, QString(), QString(), VendorItems::Sort::ByCategory);
    // The order differs from the item sort: 4710000000035 in 02001001 now comes before
    // 4710000000028 in 09009009.
    QCOMPARE(column(*r.rows, "class"), (QStringList{"01001001", "01001001", "02001001", "09009009"}));

    // Nothing has been shown so far, so the single text found below must come from the run with
    // the empty selection.
    QVERIFY(f.prompter.texts.isEmpty());
    r = items.run({}, QString(), QString(), VendorItems::Sort::ByItem);
    QCOMPARE(r.outcome, ReportResult::Outcome::Refused);
    QCOMPARE(f.prompter.texts, QStringList{"請先選出要瀏覽之店碼!"});
}

// The constructor already fills all three grids, each from the first row of the grid to its left:
// 01 leads to 01001 and 01002, and 01001 leads to 01001001 and 01001002.
void TestVendorItems::codePicker()
{
    SalesFixture f(QStringLiteral("sqlite"), QStringLiteral("codepicker"));
    categories(f);
    CategoryCodePicker picker(f.central());
    QCOMPARE(picker.windowTitle(), QStringLiteral("分類編號說明查詢"));
    QCOMPARE(codes(picker.largeGrid()), (QStringList{"01", "02"}));
    QCOMPARE(codes(picker.middleGrid()), (QStringList{"01001", "01002"}));
    QCOMPARE(codes(picker.smallGrid()), (QStringList{"01001001", "01001002"}));
    // Moving in a grid re-reads the grids to its right.
    picker.largeGrid()->setCurrentCell(1, 0);
    QCOMPARE(codes(picker.middleGrid()), QStringList{"02001"});
    QCOMPARE(codes(picker.smallGrid()), QStringList{"02001001"});
    // Going back to 01 must come first. Under 02 the middle grid has a single row, so row 1 exists
    // only after the refill.
    picker.largeGrid()->setCurrentCell(0, 0);
    picker.middleGrid()->setCurrentCell(1, 0);
    QCOMPARE(codes(picker.smallGrid()), QStringList{"01002001"});
    QCOMPARE(picker.largeGrid()->horizontalHeaderItem(1)->text(), QStringLiteral("大分類名稱"));
    QCOMPARE(picker.smallGrid()->horizontalHeaderItem(0)->text(), QStringLiteral("類號"));

    std::optional<QString> chosen;
    // The picker built above has the same type but is never shown, so the action gets the one that
    // pick() opens. Row 0 of the middle grid is 01001, and row 1 of its small grid is 01001002.
    whenShown<CategoryCodePicker>([](CategoryCodePicker *p) {
        p->middleGrid()->setCurrentCell(0, 0);
        p->smallGrid()->setCurrentCell(1, 0);
        QTest::mouseClick(p->chooseButton(), Qt::LeftButton);
    });
    chosen = CategoryCodePicker::pick(f.central(), QStringLiteral("報價分類"));
    QCOMPARE(chosen, std::optional<QString>(QStringLiteral("01001002")));
}

void TestVendorItems::quickPicker_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("empty name lists every small category")
        << QString() << QStringList{"01001001", "01001002", "01002001", "02001001"};
    // 飲料 also occurs in the middle category 01001 and in the row of kind 01. Neither may turn up,
    // since the search covers small categories.
    QTest::newRow("part of a name") << QStringLiteral("飲料") << QStringList{"01001001", "01001002"};
    QTest::newRow("a quote is a character") << QStringLiteral("' or '1'='1") << QStringList();
}

void TestVendorItems::quickPicker()
{
    QFETCH(QString, name);
    QFETCH(QStringList, found);
    SalesFixture f(QStringLiteral("sqlite"), QStringLiteral("quickpicker"));
    categories(f);
    QuickCategoryPicker picker(f.central());
    // Opening the picker runs no query, so there is no current row to choose yet.
    QCOMPARE(picker.resultGrid()->rowCount(), 0);
    // "選出 ->" before any query finds nothing and keeps the picker open.
    picker.show();
    QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
    QVERIFY(picker.isVisible());
    QVERIFY(!picker.chosenCode());

    picker.nameField()->setText(name);
    QTest::keyClick(picker.nameField(), Qt::Key_Return);
    QCOMPARE(codes(picker.resultGrid()), found);
    if (found.isEmpty()) {
        // Exactly one text: the search without a match reports itself, while the earlier click on
        // the choose button showed nothing.
        QCOMPARE(f.prompter.texts, QStringList{"對不起,無此資料!!"});
        return;
    }
    // The two navigator clicks must end on the last row but one: 01002001 of the four codes,
    // 01001001 of the two.
    QTest::mouseClick(picker.navigatorButton(3), Qt::LeftButton);
    QTest::mouseClick(picker.navigatorButton(1), Qt::LeftButton);
    QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
    QCOMPARE(picker.chosenCode(),
             std::optional<QString>(found.size() > 1 ? found.at(found.size() - 2) : found.first()));
    QVERIFY(!picker.isVisible());
}

void TestVendorItems::leavingReturnsNothing()
{
    SalesFixture f(QStringLiteral("sqlite"), QStringLiteral("pickerleave"));
    categories(f);
    // An earlier opening returned a code; this one is left with "離開(&X)" and returns nothing.
    whenShown<CategoryCodePicker>(
        [](CategoryCodePicker *p) { QTest::mouseClick(p->chooseButton(), Qt::LeftButton); });
    // Choosing without moving returns the first small category of the first branch.
    QCOMPARE(CategoryCodePicker::pick(f.central(), QString()),
             std::optional<QString>(QStringLiteral("01001001")));
    whenShown<CategoryCodePicker>(
        [](CategoryCodePicker *p) { QTest::mouseClick(p->closeButton(), Qt::LeftButton); });
    QCOMPARE(CategoryCodePicker::pick(f.central(), QString()), std::nullopt);
    // The query leaves rows in the grid, but rejecting the dialog must still return no code.
    whenShown<QuickCategoryPicker>([](QuickCategoryPicker *p) {
        p->runQuery();
        p->reject();
    });
    QCOMPARE(QuickCategoryPicker::pick(f.central(), QString()), std::nullopt);
}

// The pickers are widgets, so the test needs the QApplication that this macro creates.
QTEST_MAIN(TestVendorItems)
#include "tst_vendoritems.moc"
