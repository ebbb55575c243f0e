// Quotation sheets: the effective cost after free gifts, the print range on both engines, the paper
// refusal, and one page per quotation line read back from the PDF.

#include "foundation/report/ReportOutput.h"
#include "quotations/QuotationPrintRules.h"
#include "tests/quotations/QuotationsFixture.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace ravo;
using namespace ravo::quotations;
using test::QuotationsFixture;

namespace {

// The expected texts are compared character by character, so this source has to stay in UTF-8.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

using Paper = QuotationPrintRules::Paper;
using Outcome = QuotationPrintRules::Outcome;

} // namespace

// A sheet passes through these steps: quotation lines in the central database, prepare() filling
// the work table in the local one, workRows() reading it, and ReportOutput drawing it with
// layout(). The range test stops at the work rows, the PDF test goes to the end, and
// effectiveCost() is tested alone without a database.
class TestQuotationPrint : public QObject
{
    Q_OBJECT

    static void gifts(const QuotationsFixture &f, const QString &store, double bas, double qty, double price,
                      double dist)
    {
        // Changes lines already stored, so line() has to run first; without a match nothing
        // happens. Vendor is not part of the condition, which is enough here because the caller
        // stores one line per store.
        f.exec(
            QStringLiteral("update imprice_sup set sent_bas = :b, sent_qty = :q, price = :p, dist = :d where"
                           " bran_comp = :s and item_no = :i"),
            {{QStringLiteral("b"), bas},
             {QStringLiteral("q"), qty},
             {QStringLiteral("p"), price},
             {QStringLiteral("d"), dist},
             {QStringLiteral("s"), store},
             {QStringLiteral("i"), QuotationsFixture::Approved}});
    }

private Q_SLOTS:
    // The cost spreads the price over bought and free pieces: 12 × 0.9 × 100 / (100 + 20) = 9, and
    // 25 × 24 / 25 = 24. With a base of 0 and 5 free the numerator is 0, so the cost is 0. With
    // both at 0 the quotient would be 0 / 0, and the result is plainly 12 × 0.9 = 10.8.
    void effectiveCost_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("dist");
        QTest::addColumn<double>("sentBas");
        QTest::addColumn<double>("sentQty");
        QTest::addColumn<double>("cost");
        QTest::newRow("100 bought, 20 free") << 12.0 << 0.9 << 100.0 << 20.0 << 9.0;
        QTest::newRow("no gifts: price times discount") << 12.0 << 0.9 << 0.0 << 0.0 << 10.8;
        QTest::newRow("gifts without a base") << 12.0 << 0.9 << 0.0 << 5.0 << 0.0;
        QTest::newRow("buy 24 get 1") << 25.0 << 1.0 << 24.0 << 1.0 << 24.0;
    }
    void effectiveCost()
    {
        QFETCH(double, price);
        QFETCH(double, dist);
        QFETCH(double, sentBas);
        QFETCH(double, sentQty);
        QFETCH(double, cost);
        // 0.9 has no exact binary form, so the products are compared with a tolerance.
        QVERIFY(qAbs(QuotationPrintRules::effectiveCost(price, dist, sentBas, sentQty) - cost) < 1e-9);
    }

    void range_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("from"); // store, item, class, date
        QTest::addColumn<QString>("verify");
        QTest::addColumn<QStringList>("sheets"); // item/store of each sheet, in order
        for (const QString &e : test::engines()) {
            // Returns the row with the engine already streamed in; the caller adds the remaining
            // four columns in declared order. It is a pointer because a plain auto return would
            // try to copy the row. An expected sheet ending in "/" is an item printed without a
            // store, as it has no lines.
            const auto row = [&e](const char *name) {
                return &(QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name))) << e);
            };
            *row("only the barcode from")
                << QStringList{QString(), QuotationsFixture::Approved, QString(), QString()} << QString()
                << QStringList{QuotationsFixture::Approved + QStringLiteral("/110100"),
                               QuotationsFixture::Approved + QStringLiteral("/120100")};
            *row("barcode and store")
                << QStringList{QuotationsFixture::StoreB, QuotationsFixture::Approved, QString(), QString()}
                << QString() << QStringList{QuotationsFixture::Approved + QStringLiteral("/120100")};
            *row("item without lines")
                << QStringList{QString(), QuotationsFixture::Waiting, QString(), QString()} << QString()
                << QStringList{QuotationsFixture::Waiting + QStringLiteral("/")};
            *row("six-digit date widened")
                << QStringList{QString(), QString(), QString(), QStringLiteral("951201")} << QString()
                << QStringList{};
            *row("sent back only") << QStringList{QString(), QString(), QString(), QString()}
                                   << QStringLiteral("N")
                                   << QStringList{QuotationsFixture::SentBack + QStringLiteral("/")};
        }
    }
    void range()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, from);
        QFETCH(QString, verify);
        QFETCH(QStringList, sheets);
        QuotationsFixture f(engine, QStringLiteral("oe041range"));
        // The fixture leaves the local database without tables, so the work table must be created
        // before prepare(). Its dialect is that of the local database, whichever engine the row
        // names.
        f.local().run(QuotationPrintRules::workTable(f.local().dialect()).createSql);
        // One line per store: a range by barcode alone yields two sheets, and StoreB as the lower
        // store bound leaves one.
        f.line(QuotationsFixture::Approved, QuotationsFixture::StoreA, QuotationsFixture::Vendor, QString());
        f.line(QuotationsFixture::Approved, QuotationsFixture::StoreB, QuotationsFixture::Vendor, QString());
        QuotationPrintRules rules(f.central(), f.local(), f.prompter);
        QuotationPrintRules::Range r;
        r.company = QuotationsFixture::Supplier;
        r.storeFrom = from.at(0);
        r.itemFrom = from.at(1);
        r.classFrom = from.at(2);
        r.dateFrom = from.at(3);
        r.verify = verify;
        // prepare() also completes the range it is given, so `r` is checked afterwards: 951201
        // comes back as 0951201, with the year in three digits, and an upper barcode left blank
        // takes the lower one.
        const Outcome o = rules.prepare(Paper::A4, r);
        if (!from.at(3).isEmpty())
            QCOMPARE(r.dateFrom, QStringLiteral("0951201"));
        QCOMPARE(r.itemTo, r.itemFrom);
        // An empty range is reported once to the user, and the work rows are not read.
        if (sheets.isEmpty()) {
            QCOMPARE(o, Outcome::Empty);
            QCOMPARE(f.prompter.texts, QStringList{s("無資料可列印")});
            return;
        }
        QCOMPARE(o, Outcome::Ready);
        const auto rows = rules.workRows();
        QStringList got;
        // Looked up by name, so the test does not depend on the column order of the work table.
        const int item = rows->fieldIndex(QStringLiteral("item_no"));
        const int store = rows->fieldIndex(QStringLiteral("bran_comp"));
        for (int i = 0; i < rows->rowCount(); ++i)
            got << rows->value(i, item).toString() + QLatin1Char('/') + rows->value(i, store).toString();
        // The order counts too: for one item, store 110100 comes before 120100.
        QCOMPARE(got, sheets);
        QCOMPARE(rows->value(0, rows->fieldIndex(QStringLiteral("comp_bname"))).toString(), s("大同食品"));
    }

    void paperMustBeChosen()
    {
        // The company and barcode are filled in as in the other tests, so the paper is what
        // remains to refuse. The work table is not created here; the refusal comes without it.
        QuotationsFixture f(QStringLiteral("sqlite"), QStringLiteral("oe041paper"));
        QuotationPrintRules rules(f.central(), f.local(), f.prompter);
        QuotationPrintRules::Range r;
        r.company = QuotationsFixture::Supplier;
        r.itemFrom = QuotationsFixture::Approved;
        QCOMPARE(rules.prepare(Paper::None, r), Outcome::Refused);
        QCOMPARE(f.prompter.texts, QStringList{s("請選擇列印的紙張格式!")});
    }

    void onePagePerLine_data()
    {
        // The enum travels through the data table as int and is cast back in the test, which
        // spares it a metatype declaration. In points, A4 is 210 / 25.4 × 72, about 595, and
        // Letter is 8.5 × 72 = 612.
        QTest::addColumn<int>("paper");
        QTest::addColumn<double>("widthPt");
        QTest::newRow("A4") << int(Paper::A4) << 595.0;
        QTest::newRow("Letter") << int(Paper::Continuous) << 612.0;
    }
    void onePagePerLine()
    {
        QFETCH(int, paper);
        QFETCH(double, widthPt);
        // Checked before any database is built, since without these tools the text would be empty
        // and the page count -1.
        RAVO_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
                         !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty(),
                     "pdftotext and pdfinfo (poppler-utils) read the sheets back");
        QuotationsFixture f(QStringLiteral("sqlite"), QStringLiteral("oe041pdf"));
        f.local().run(QuotationPrintRules::workTable(f.local().dialect()).createSql);
        f.line(QuotationsFixture::Approved, QuotationsFixture::StoreA, QuotationsFixture::Vendor, QString());
        f.line(QuotationsFixture::Approved, QuotationsFixture::StoreB, QuotationsFixture::Vendor, QString());
        // Gives the two sheets different costs, so that a mix-up between pages shows: 9 for StoreA
        // and 0 for StoreB.
        gifts(f, QuotationsFixture::StoreA, 100, 20, 12, 0.9);
        gifts(f, QuotationsFixture::StoreB, 0, 5, 12, 0.9);
        QuotationPrintRules rules(f.central(), f.local(), f.prompter);
        QuotationPrintRules::Range r;
        r.company = QuotationsFixture::Supplier;
        r.itemFrom = QuotationsFixture::Approved;
        QCOMPARE(rules.prepare(Paper(paper), r), Outcome::Ready);
        // The directory is removed with this object, so it has to live until the PDF has been read
        // for the last time.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("sheets.pdf"));
        ReportOutput out;
        QVERIFY(out.writePdf(*QuotationPrintRules::layout(Paper(paper)), *rules.workRows(), pdf));
        QCOMPARE(test::pdfPages(pdf), 2);
        QProcess info;
        // pdfPages() returns only the count, so pdfinfo runs again for the page size. Whole points
        // are searched for, because A4 is really about 595.28 wide.
        info.start(QStringLiteral("pdfinfo"), {pdf});
        info.waitForFinished(30000);
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QString::number(widthPt, 'f', 0).left(3)));
        const QString text = test::pdfText(pdf);
        for (const QString &expected :
             {s("新單品報價資料表"), s("報價者資料"), s("公司碼200010"), s("公司名稱大同食品"), s("進貨成本"),
              s("單品條碼標準分類4712345000039"), s("客戶店碼店名廠商編號110100好鄰居總店20001001"),
              s("客戶店碼店名廠商編號120100全家福總店20001001")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
        // Sheet one: 12 × 0.9 × 100 / 120; sheet two has gifts on a base of 0.
        const QString first = text.section(s("客戶店碼店名廠商編號120100"), 0, 0);
        // The heading with StoreB's code appears once, on sheet two. Cutting there leaves sheet
        // one before it and the figures of sheet two after it, so each check below sees one sheet
        // only.
        const QString second = text.section(s("客戶店碼店名廠商編號120100"), 1);
        // The digits read 12, 0.9, 20, 100, 9: price, discount, free pieces, gift base, cost. On
        // the second sheet they read 12, 0.9, 5, 0, 0.
        QVERIFY2(first.contains(s("進價折扣率搭贈量搭贈基準數進貨成本報價日期120.9201009")),
                 qPrintable(first));
        QVERIFY2(second.contains(s("進價折扣率搭贈量搭贈基準數進貨成本報價日期120.9500")),
                 qPrintable(second));
    }
};

// Drawing text into a PDF needs fonts, and in Qt those need a GUI application object.
QTEST_MAIN(TestQuotationPrint)
#include "tst_quotationprint.moc"
