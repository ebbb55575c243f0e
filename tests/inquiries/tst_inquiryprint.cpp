// Inquiry slip printing on the shared engine: pages by line number on the three papers, the texts of
// the inquiry forms read back from their PDFs, no line limit, and the marking that a print on paper
// does, from the preview too.

#include "tests/orders/OrdersFixture.h"
#include "tests/orders/SlipTestHelpers.h"

#include "foundation/report/ReportOutput.h"
#include "foundation/report/ReportPreview.h"
#include "foundation/report/ReportRenderer.h"
#include "inquiries/InquiryProfiles.h"
#include "platform/Settings.h"
#include "slips/SlipLayouts.h"
#include "slips/SlipPrintRules.h"
#include "slips/SlipPrintWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ravo;
using namespace ravo::slips;
using ravo::inquiries::inquiryPrintProfile;
using test::OrdersFixture;

namespace {

// Seeding, print range, window request and the final reads share this number; they must name the
// same slip or the tests would look at nothing.
const QString kSlipNo = QStringLiteral("110101000001");

// Pages count from 1, and a page past the end gives an empty text, which pages() uses to prove
// that no extra page follows. Expected texts must be written without spaces, because they are
// compared with the squeezed text.
QString squeezedPdfText(const QString &pdf, int page)
{
    return test::squeezed(test::pdfText(pdf, page));
}

// A slip seeded as printed also gets get_date 1151201, so that a reprint which wrote the date
// again would show in marking(). An empty printOk gives an inquiry neither printed nor picked up.
void seedInquiry(OrdersFixture &f, int lines, const QString &printOk = QString())
{
    OrdersFixture::Slip s;
    s.code = QStringLiteral("0");
    s.no = kSlipNo;
    s.printOk = printOk;
    s.getDate = printOk.isEmpty() ? QString() : QStringLiteral("1151201");
    // The fixture's slip starts with line numbers of its own; without the clear they would be
    // mixed with 1 to `lines`.
    s.seqs.clear();
    for (int i = 1; i <= lines; ++i)
        s.seqs << i;
    f.slip(s);
    f.exec(f.central(), QStringLiteral("update epuslip set item_spec_2 = '500公克裝', unit_m = '公斤'"
                                       " where slip_seq = 1"));
    // The store's own record of the vendor describes it on an inquiry, not the platform's.
    f.vendorMaster(OrdersFixture::StoreA, OrdersFixture::Vendor, QStringLiteral("佳美商行"));
}

// Only the lower end of the slip number range is set, and the tests get that single slip. When
// reprint is true the slip should be seeded as printed too, as formTexts() does, so that request
// and data agree.
PrintRange rangeOf(Paper paper, bool reprint = false)
{
    PrintRange r;
    r.store = OrdersFixture::StoreA;
    r.slipNoFrom = kSlipNo;
    r.paper = paper;
    r.slipCode = QStringLiteral("0");
    r.reprint = reprint;
    return r;
}

} // namespace

// Two ways of testing meet here. The page and text tests run the rules, layout and renderer
// directly and read the PDF; the marking test drives the real window with mouse clicks and then
// reads the slip's header from the database.
class TestInquiryPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pages_data();
    void pages();
    void formTexts_data();
    void formTexts();
    void noLineLimit();
    void marking_data();
    void marking();

private:
    // Shared by the tests and deleted with its files when the test object goes. File names must
    // therefore differ between data rows whose PDFs should not overwrite each other.
    QTemporaryDir m_pdfDir;
};

// A failure in initTestCase() stops Qt Test from running the other functions, so a machine without
// the tool gives one clear message in place of many missing texts.
void TestInquiryPrint::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext (poppler-utils) is needed to read the slips back");
}

// 21 lines test both limits: one more than the 20 of an A4 page, so a second page is needed for a
// single line, and exactly three times 7, so the smaller papers must fill page 3 without starting
// a fourth.
void TestInquiryPrint::pages_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<bool>("endLines");
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " 21 lines on A4: 2 pages")) << e << int(Paper::A4) << 2 << false;
        QTest::newRow(qPrintable(e + " 21 lines on A5: 3 pages of 7")) << e << int(Paper::A5) << 3 << false;
        QTest::newRow(qPrintable(e + " 21 lines on 中一刀: 3 pages of 7")) << e << int(Paper::MidCut) << 3 << true;
    }
}

// Runs the whole path from the central slip to the PDF: prepare() gathers the slip into the local
// work table, the layout is built for the paper, and the renderer writes the rows out.
void TestInquiryPrint::pages()
{
    QFETCH(QString, engine);
    QFETCH(int, paper);
    QFETCH(int, pageCount);
    QFETCH(bool, endLines);
    OrdersFixture f(engine, QStringLiteral("ipp"));
    seedInquiry(f, 21);
    SlipPrintRules rules(inquiryPrintProfile(), f.central(), f.local(), f.prompter, f.clock);
    LocalTables tables;
    // The work table must be in place in the local database before prepare() fills it. Its
    // definition depends on the profile and on that database's dialect, so both must match the
    // ones given to the rules.
    QVERIFY(tables.prepare({SlipPrintRules::workTable(inquiryPrintProfile(), f.local().dialect())}, nullptr, nullptr));
    PrintRange r = rangeOf(Paper(paper));
    QCOMPARE(rules.prepare(r), SlipPrintRules::Outcome::Ready);
    QCOMPARE(rules.workRowCount(), 21);
    const auto rows = rules.workRows();
    const auto layout = SlipLayouts::build(inquiryPrintProfile(), Paper(paper), QStringLiteral("0"), false);
    // Engine and paper are both in the name, so each data row reads back its own file.
    const QString pdf = QDir(m_pdfDir.path()).filePath(QStringLiteral("pages-%1-%2.pdf").arg(engine).arg(paper));
    QString error;
    QVERIFY2(ReportRenderer(*layout, *rows).writePdf(pdf, &error), qPrintable(error));

    // Lines per page follow the line numbers: 1-20 and 21 on A4, 1-7, 8-14, 15-21 on the others.
    const int perPage = paper == int(Paper::A4) ? 20 : 7;
    // The check goes page by page, because a right total number of pages could still hide lines
    // that landed on the wrong one.
    for (int page = 1; page <= pageCount; ++page) {
        const QString text = squeezedPdfText(pdf, page);
        QVERIFY2(text.contains(QStringLiteral("第%1頁計%2頁").arg(page).arg(pageCount)), qPrintable(text));
        // Page 2 on A5 gives first 8 and last 14. On A4 page 2 starts at 21, and qMin cuts its end
        // from 40 to 21, the last line there is.
        const int first = (page - 1) * perPage + 1, last = qMin(page * perPage, 21);
        QVERIFY2(text.contains(QStringLiteral("471000000%1").arg(first, 4, 10, QLatin1Char('0'))), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("471000000%1").arg(last, 4, 10, QLatin1Char('0'))));
        // The next line's barcode must be absent, which proves that the page breaks here. The last
        // page has no next line to look for.
        if (last < 21)
            QVERIFY(!text.contains(QStringLiteral("471000000%1").arg(last + 1, 4, 10, QLatin1Char('0'))));
        // Only the 中一刀 form carries these closing texts. Each page shows either the end mark or
        // the two continuation marks, so with three pages the end mark belongs to page 3 alone.
        if (endLines) {
            const bool lastPage = page == pageCount;
            QCOMPARE(text.contains(QStringLiteral("*****印表結束*****")), lastPage);
            QCOMPARE(text.contains(QStringLiteral("*****接續下頁*****")), !lastPage);
            QCOMPARE(text.contains(QStringLiteral("**接續下頁請勿撕開**")), !lastPage);
        }
    }
    // Catches a blank or overflow page after the last one, which the loop above would not visit.
    QVERIFY(squeezedPdfText(pdf, pageCount + 1).isEmpty());
}

// The common texts must appear on the three papers; each row adds what sets its form apart. The
// absent texts matter as much, as they keep one form's fields from showing up on another.
void TestInquiryPrint::formTexts_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<bool>("reprint");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    const QStringList common{QStringLiteral("客戶詢價單明細表"), QStringLiteral("500公克裝"), QStringLiteral("公斤"),
                             QStringLiteral("佳美商行"), QStringLiteral("單品條碼"), QStringLiteral("累計")};
    // The absent company name is the one recorded under 100000. If it were printed, the form would
    // have taken the vendor's name from the wrong record.
    QTest::newRow("A4 with its reprint mark")
        << int(Paper::A4) << true
        << common + QStringList{QStringLiteral("重印"), QStringLiteral("帳期"), QStringLiteral("本頁合計"),
                                QStringLiteral("發票三聯")}
        << QStringList{QStringLiteral("大同食品股份有限公司"), QStringLiteral("(詢價單)")};
    QTest::newRow("A5 without reprint")
        << int(Paper::A5) << false << common + QStringList{QStringLiteral("列印人員")}
        << QStringList{QStringLiteral("重印")};
    // This form names the document type and shows the cost, but neither the selling price nor the
    // margin.
    QTest::newRow("中一刀 names the document")
        << int(Paper::MidCut) << false
        << common + QStringList{QStringLiteral("單據別:(詢價單)"), QStringLiteral("成本"), QStringLiteral("簽註:")}
        << QStringList{QStringLiteral("售價"), QStringLiteral("毛利%"), QStringLiteral("重印")};
}

void TestInquiryPrint::formTexts()
{
    QFETCH(int, paper);
    QFETCH(bool, reprint);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("ipt"));
    // A second name for the vendor, to compete with the one seedInquiry() records for the store.
    // Without it the check that this name is absent could not fail.
    f.vendorMaster(QStringLiteral("100000"), QStringLiteral("20001002"), QStringLiteral("大同食品股份有限公司"));
    seedInquiry(f, 3, reprint ? QStringLiteral("Y") : QString());
    SlipPrintRules rules(inquiryPrintProfile(), f.central(), f.local(), f.prompter, f.clock);
    LocalTables tables;
    QVERIFY(tables.prepare({SlipPrintRules::workTable(inquiryPrintProfile(), f.local().dialect())}, nullptr, nullptr));
    PrintRange r = rangeOf(Paper(paper), reprint);
    QCOMPARE(rules.prepare(r), SlipPrintRules::Outcome::Ready);
    const auto rows = rules.workRows();
    const auto layout = SlipLayouts::build(inquiryPrintProfile(), Paper(paper), QStringLiteral("0"), reprint);
    const QString pdf = QDir(m_pdfDir.path()).filePath(QStringLiteral("form-%1.pdf").arg(paper));
    QVERIFY(ReportRenderer(*layout, *rows).writePdf(pdf));
    const QString text = squeezedPdfText(pdf, 1);
    // The loop variables are copies on purpose: QString::remove() changes the string in place, and
    // the lists themselves should stay as they were fetched.
    for (QString p : present)
        QVERIFY2(text.contains(p.remove(QLatin1Char(' '))), qPrintable(p + QStringLiteral(" missing in: ") + text));
    for (QString a : absent)
        QVERIFY2(!text.contains(a.remove(QLatin1Char(' '))), qPrintable(a + QStringLiteral(" present in: ") + text));
}

// The program's query limit is set to 1 while the slip has three lines. Inquiry printing must
// ignore it: the three lines are prepared and the user is not told of any limit.
void TestInquiryPrint::noLineLimit()
{
    OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("ipl"));
    seedInquiry(f, 3);
    f.exec(f.central(), QStringLiteral("insert into ssprog (program_id, max_qry_cnt) values ('oe062', 1)"));
    SlipPrintRules rules(inquiryPrintProfile(), f.central(), f.local(), f.prompter, f.clock);
    LocalTables tables;
    QVERIFY(tables.prepare({SlipPrintRules::workTable(inquiryPrintProfile(), f.local().dialect())}, nullptr, nullptr));
    PrintRange r = rangeOf(Paper::A4);
    QCOMPARE(rules.prepare(r), SlipPrintRules::Outcome::Ready);
    QCOMPARE(rules.workRowCount(), 3);
    QVERIFY(f.prompter.texts.isEmpty());
}

// What counts is whether something was printed, not which button was used. The words in `how` are
// matched in marking(): "print" clicks the print button, "from preview" prints inside the preview,
// and any other value only opens and closes it.
void TestInquiryPrint::marking_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("alreadyPrinted");
    QTest::addColumn<QString>("printOk");
    QTest::addColumn<QString>("getDate");
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " preview closed marks nothing")) << e << "preview" << false << QString() << QString();
        QTest::newRow(qPrintable(e + " printing from the preview marks"))
            << e << "from preview" << false << QStringLiteral("Y") << OrdersFixture::ServerToday;
        QTest::newRow(qPrintable(e + " a direct print marks"))
            << e << "print" << false << QStringLiteral("Y") << OrdersFixture::ServerToday;
        // The seeded date 1151201 must survive; the current date here would mean that the reprint
        // had marked the slip again.
        QTest::newRow(qPrintable(e + " a reprint does not write again"))
            << e << "print" << true << QStringLiteral("Y") << QStringLiteral("1151201");
    }
}

void TestInquiryPrint::marking()
{
    QFETCH(QString, engine);
    QFETCH(QString, how);
    QFETCH(bool, alreadyPrinted);
    QFETCH(QString, printOk);
    QFETCH(QString, getDate);
    OrdersFixture f(engine, QStringLiteral("ipm"));
    // Must be set before the window prints, so that the PDF lands in the temporary folder. The
    // settings object is shared by the whole process, and the value stays set for the following
    // rows.
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    seedInquiry(f, 3, alreadyPrinted ? QStringLiteral("Y") : QString());
    // The window is handed a profile and no connection, so the fixture has to exist before it and
    // outlive it.
    SlipPrintWindow window(inquiryPrintProfile());
    QCOMPARE(window.windowTitle(), QStringLiteral("客戶詢價單列印"));
    // The default paper is part of the expected behaviour, and the later check for 單據別:(詢價單)
    // depends on it, because the A4 form does not print that text.
    QCOMPARE(window.paperBox()->currentText(), QStringLiteral("中一刀"));
    window.openFor({OrdersFixture::StoreA, kSlipNo, OrdersFixture::Vendor, QStringLiteral("1151210"),
                    QStringLiteral("0"), alreadyPrinted, OrdersFixture::ServerToday},
                   QStringLiteral("配銷通路平台"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (how == QLatin1String("print")) {
        QTest::mouseClick(window.printButton(), Qt::LeftButton);
        QCOMPARE(window.lastOutcome(), ReportOutcome::PrintedDirectly);
        QVERIFY(squeezedPdfText(window.lastPdf(), 1).contains(QStringLiteral("單據別:(詢價單)")));
        QVERIFY(window.lastPdf().contains(QStringLiteral("oe062b")));
    } else {
        const bool print = how == QLatin1String("from preview");
        // Has to be arranged before the click. The preview runs inside the click, which returns
        // only once the preview has closed, so nothing after it could reach the preview. That is
        // also why lastOutcome() can be read straight away.
        test::whenShown<ReportPreview>([print](ReportPreview *preview) {
            if (print)
                preview->printReport();
            // Closed in both cases; otherwise the click below would not come back.
            preview->close();
        });
        QTest::mouseClick(window.previewButton(), Qt::LeftButton);
        QCOMPARE(window.lastOutcome(), print ? ReportOutcome::PrintedFromPreview : ReportOutcome::PreviewedOnly);
    }
    // The print window closes by itself after any of the three outcomes, even when nothing was
    // printed. The check is repeated for a while because the closing may need the event loop.
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(f.header(QStringLiteral("print_ok"), OrdersFixture::StoreA, QStringLiteral("0"), kSlipNo), printOk);
    QCOMPARE(f.header(QStringLiteral("get_date"), OrdersFixture::StoreA, QStringLiteral("0"), kSlipNo), getDate);
    // The user is checked only where this run did the marking. A plain preview and a reprint write
    // nothing, so there is no new user to expect.
    if (!printOk.isEmpty() && !alreadyPrinted)
        QCOMPARE(f.header(QStringLiteral("get_user"), OrdersFixture::StoreA, QStringLiteral("0"), kSlipNo),
                 QStringLiteral("u0200010"));
}

// The window and the preview are widgets and need the QApplication this macro creates; the guiless
// variant would give them only a QCoreApplication.
QTEST_MAIN(TestInquiryPrint)
#include "tst_inquiryprint.moc"
