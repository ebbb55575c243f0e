// Printing a claim slip on both engines: the page of each line and the page totals, the three documents
// read back from their PDFs (pdftotext), the bar code read back from a rendering of the printed page
// (pdftoppm, zbarimg), the state checks of the three buttons and the printed mark that only a real print
// sets.

#include "tests/claims/ClaimsFixture.h"

#include "claims/ClaimPrintRules.h"
#include "claims/ClaimSlipWindow.h"
#include "foundation/report/ReportOutput.h"
#include "foundation/report/ReportSource.h"
#include "platform/Settings.h"
#include "tests/common/TestRequirements.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace ravo;
using namespace ravo::claims;
using test::ClaimsFixture;
using Mode = ClaimPrintRules::Mode;
using Outcome = ClaimPrintRules::Outcome;

// The enums travel through the test tables with addColumn and QFETCH, which need them as
// metatypes. The declarations must stand outside any namespace, with full names, and before the
// first use.
Q_DECLARE_METATYPE(ravo::claims::ClaimPrintRules::Mode)
Q_DECLARE_METATYPE(ravo::claims::ClaimPrintRules::Outcome)
Q_DECLARE_METATYPE(ravo::ReportOutcome)

namespace {

const QString kSlipNo = QStringLiteral("1200010000001");
// The rules treat this vendor number differently: a preview ignores the audit and receipt marks,
// and the store payment slip needs no clearance. A real print of an audited slip is still refused,
// as the rows of stateChecks_data() show.
const QString kExempt = QStringLiteral("27360514");

// Returns what the program wrote to standard output, waiting up to a minute for it to end. A
// program that cannot be started gives an empty string and no error, so the tests look for the
// tools before they rely on this.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages of a PDF as pdftotext reads them, each without any blanks (it adds or drops them around CJK).
QStringList pages(const QString &pdf)
{
    // pdftotext ends each page with a form feed, so three pages split into four pieces and the
    // last, blank one is dropped. Empty output splits into one empty piece, which is dropped as
    // well and leaves an empty list.
    QStringList out = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                          .split(QLatin1Char('\f'));
    if (!out.isEmpty() && out.last().trimmed().isEmpty())
        out.removeLast();
    // With the blanks gone, columns run into each other. Expected texts have to be written the
    // same way, for example 計3頁 and (重印).
    for (QString &page : out)
        page.remove(QRegularExpression(QStringLiteral("\\s+")));
    return out;
}

QString sourceNo(int seq)
{
    return QStringLiteral("110101A%1").arg(seq, 5, 10, QLatin1Char('0'));
}

// Every document the rules send out: prints go to the PDF folder, previews are written to files too so
// that their contents can be read; each ends as the test says.
struct Outputs
{
    QString dir;
    // In the order they were sent; the tests pick a document by its position here. A document that
    // ended as failed or cancelled leaves no entry.
    QStringList pdfs;
    QList<bool> toPrinter;
    // A test sets these two to play the user or the printer: what a preview reports when it
    // closes, and whether a print goes wrong.
    ReportOutcome previewEnds = ReportOutcome::PreviewedOnly;
    ReportOutcome printEnds = ReportOutcome::PrintedDirectly;

    // The returned function keeps a pointer to this object, so the object must stay where it is
    // for as long as the print rules may send documents.
    ClaimPrintRules::Output output()
    {
        return [this](const ReportLayout &layout, const ReportSource &source, bool printer) {
            toPrinter << printer;
            // A failed or cancelled document ends here before any file is written. For the other
            // endings a print returns what ReportOutput reports and not printEnds; a preview
            // returns previewEnds after its file is written.
            const ReportOutcome ends = printer ? printEnds : previewEnds;
            if (ends == ReportOutcome::Failed || ends == ReportOutcome::Cancelled)
                return ends;
            if (printer) {
                ReportOutput out;
                const ReportOutcome outcome = out.print(layout, source);
                pdfs << out.lastPdf();
                return outcome;
            }
            // The number is the count of documents so far, prints included, so names do not repeat
            // within one test. A preview sent after four other documents becomes preview-4.pdf.
            const QString path = QDir(dir).filePath(QStringLiteral("preview-%1.pdf").arg(pdfs.size()));
            QString error;
            // A write error is only logged and the path is still listed. The document then reads
            // back without pages, and the test fails on its contents.
            if (!ReportOutput().writePdf(layout, source, path, &error))
                qWarning() << error;
            pdfs << path;
            return ends;
        };
    }
};

// One claim session with a print table and the claim slip kSlipNo of store A loaded into the rules.
class PrintFixture : public ClaimsFixture
{
public:
    QTemporaryDir folder;
    Outputs outputs;
    // Members are destroyed in reverse order, so the print rules go first and the slip rules and
    // outputs they refer to follow. Keep this order of declaration.
    ClaimSlipRules slip{central(), prompter, clock};
    // Held by pointer because the rules are built in the constructor's body, after their work
    // table has been created.
    std::unique_ptr<ClaimPrintRules> print;

    PrintFixture(const QString &engine, const QString &tag) : ClaimsFixture(engine, tag)
    {
        // Prints go to a subfolder of the temporary folder, apart from the previews in the folder
        // itself. That lets a test tell by the path that a document was really printed.
        Settings::instance().set(QStringLiteral("print/pdf_folder"),
                                 folder.filePath(QStringLiteral("printed")));
        outputs.dir = folder.path();
        const QString user = SessionContext::current().user_id;
        const Db local(Connections::DBS2);
        DbError e;
        // The print rules fill this table on the work database, so nothing could be tested without
        // it; the whole run stops instead of failing test by test.
        if (!local.run(ClaimPrintRules::workTable(local.dialect(), user).createSql, {}, &e))
            qFatal("print table: %s", qPrintable(e.detail()));
        print = std::make_unique<ClaimPrintRules>(
            slip, central(), local, ClaimPrintRules::workTableName(user), prompter, outputs.output());
        // Gives store A a second vendor with the same claim password, so that slips of the exempt
        // vendor can be written and loaded like the others.
        link(StoreA, kExempt, Supplier, PasswordA);
    }
    // The settings are shared by the whole program. Without the reset the next test would inherit
    // a PDF folder that vanishes with this fixture.
    ~PrintFixture() { Settings::instance().reset(); }

    // All amounts are given as positive numbers; whether one adds or subtracts follows from its
    // field. The pay amount stands apart and does not enter the line's sum.
    struct Line
    {
        QString code;
        double in = 0, out = 0, dist = 0, add = 0, pay = 0;
    };

    // Writes the claim slip with its lines straight into the central tables.
    void writeSlip(const QList<Line> &lines, const QString &cut = QString(),
                   const QString &received = QString(), const QString &printed = QString(),
                   const QString &vendor = Vendor)
    {
        double total = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const Line &l = lines[i];
            // A return of 300 gives 0 - 300 - 0 + 0 = -300, while the out amount itself is stored
            // as plus 300. The minus sign in the printed column therefore has to come from the
            // print rules.
            const double sum = l.in - l.out - l.dist + l.add;
            total += sum;
            exec(
                QStringLiteral(
                    "insert into apdet1_t (bran_comp, slip_id, yy, slip_seq, slip_no, in_out_code, in_out_no,"
                    " fcty_no, rec_date, in_amt, out_amt, dist_amt, add_amt, ap_sum, pay_amt, ctrl_num)"
                    " values (:s, 7, '115', :seq, :no, :code, :src, :v, '1151210', :in, :out, :dist, :add,"
                    " :sum, :pay, 1)"),
                {{QStringLiteral("s"), StoreA},
                 {QStringLiteral("seq"), i + 1},
                 {QStringLiteral("no"), kSlipNo},
                 {QStringLiteral("code"), l.code},
                 {QStringLiteral("src"), sourceNo(i + 1)},
                 {QStringLiteral("v"), vendor},
                 {QStringLiteral("in"), l.in},
                 {QStringLiteral("out"), l.out},
                 {QStringLiteral("dist"), l.dist},
                 {QStringLiteral("add"), l.add},
                 {QStringLiteral("sum"), sum},
                 {QStringLiteral("pay"), l.pay}});
        }
        // The head is written after the lines because it carries their total. With an empty list
        // this is the only row written, which gives a slip without lines and a total of 0.
        exec(QStringLiteral(
                 "insert into apmast_t (bran_comp, slip_id, yy, slip_no, slip_date, fcty_no, cut, ctrl_code1,"
                 " ctrl_code2, ap_total, app_yymm, pay_day, addr) values (:s, 7, '115', :no, '1151226', :v,"
                 " :cut, :rec, :printed, :total, '11512', 30, '台中市西屯區工業一路5號')"),
             {{QStringLiteral("s"), StoreA},
              {QStringLiteral("no"), kSlipNo},
              {QStringLiteral("v"), vendor},
              {QStringLiteral("cut"), cut},
              {QStringLiteral("rec"), received},
              {QStringLiteral("printed"), printed},
              {QStringLiteral("total"), total}});
    }

    void writePurchases(int count)
    {
        QList<Line> lines;
        // Line i is worth i times 100, so lines can be told apart by their amounts. Four lines add
        // up to 100 + 200 + 300 + 400 = 1000.
        for (int i = 1; i <= count; ++i)
            lines << Line{QStringLiteral("1"), 100.0 * i, 0, 0, 0, 100.0 * i};
        writeSlip(lines);
    }

    // Shows the slip in the claim rules with the claim password typed.
    void load(const QString &password = PasswordA)
    {
        ClaimConditions c;
        c.slipNo = kSlipNo;
        // A failure here leaves just this helper and the test goes on, but it is still recorded as
        // failed.
        QVERIFY(slip.query(c));
        QCOMPARE(slip.resultCount(), 1);
        slip.setTypedPassword(password);
    }

    // Reads the mark from the central database; the copy in the loaded header is a separate value
    // and is checked separately in printedMark().
    QString printedFlag() const
    {
        return Db::text(value(QStringLiteral("select ctrl_code2 from apmast_t where slip_no = :n"),
                              {{QStringLiteral("n"), kSlipNo}}));
    }
};

void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

// Called before a document is read back, because without pdftotext pages() would return an empty
// list and the failure would look like a fault of the document.
void requirePoppler()
{
    RAVO_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) reads the documents back");
}

} // namespace

class TestClaimPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pageNumbers_data();
    void pageNumbers();
    void linesOnTheirPages_data();
    void linesOnTheirPages();
    void pageTotals_data();
    void pageTotals();
    void negativeAmounts_data();
    void negativeAmounts();
    void barCodeOnFirstPage_data() { engineRows(); }
    void barCodeOnFirstPage();
    void stateChecks_data();
    void stateChecks();
    void printedMark_data();
    void printedMark();
    void reprintMark_data() { engineRows(); }
    void reprintMark();
    void headOfficeAddress_data();
    void headOfficeAddress();
    void slipWithoutLines_data() { engineRows(); }
    void slipWithoutLines();
    void printTablePerUser_data() { engineRows(); }
    void printTablePerUser();
    void printButtonOfTheWindow_data() { engineRows(); }
    void printButtonOfTheWindow();
};

void TestClaimPrint::pageNumbers_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("pageOfLine");
    QTest::addColumn<int>("totalOfLines");
    QTest::newRow("1") << 1 << 1 << 1;
    QTest::newRow("14: one page") << 14 << 1 << 1;
    QTest::newRow("15: last line of page 1, two pages") << 15 << 1 << 2;
    QTest::newRow("16: first line of page 2") << 16 << 2 << 2;
    QTest::newRow("45: last line of page 2") << 45 << 2 << 2;
    QTest::newRow("46: first line of page 3") << 46 << 3 << 3;
    QTest::newRow("75: last line of page 3") << 75 << 3 << 3;
    QTest::newRow("76: page 4") << 76 << 4 << 4;
}

void TestClaimPrint::pageNumbers()
{
    QFETCH(int, number);
    QFETCH(int, pageOfLine);
    QFETCH(int, totalOfLines);
    // The same number is used in two ways: as the position of a line here, and as the number of
    // lines on the slip in the next check.
    QCOMPARE(ClaimPrintRules::pageOfLine(number), pageOfLine);
    QCOMPARE(ClaimPrintRules::totalPages(number), totalOfLines);
}

void TestClaimPrint::linesOnTheirPages_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("answer");   // to the question about the reconciliation copy
    QTest::addColumn<int>("document"); // which of the documents sent to read
    for (const QString &engine : test::engines()) {
        auto row = [&](const char *name, Mode mode, int answer, int document) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                << engine << mode << answer << document;
        };
        // A print sends the claim slip first and, if the question is answered with Yes, the
        // reconciliation copy second. That is why the copy is document 1 and needs the answer.
        row("claim slip", Mode::Print, Prompter::No, 0);
        row("reconciliation copy", Mode::Print, Prompter::Yes, 1);
        row("store payment slip", Mode::StorePayment, Prompter::Yes, 0);
    }
}

void TestClaimPrint::linesOnTheirPages()
{
    QFETCH(QString, engine);
    QFETCH(Mode, mode);
    QFETCH(int, answer);
    QFETCH(int, document);
    requirePoppler();
    PrintFixture f(engine, QStringLiteral("claimprintpages"));
    // 46 is the smallest number of lines that reaches page 3: 15 + 30 + 1.
    f.writePurchases(46);
    // The store payment slip is refused unless the slip is cleared, which the mark K stands for.
    // It is set before load() so that the query reads it with the header.
    if (mode == Mode::StorePayment)
        f.exec(QStringLiteral("update apmast_t set cut = 'K'"));
    f.load();
    // The answer has to be waiting before run() starts, since the question comes up in the middle
    // of it.
    f.prompter.answerNext(Prompter::Answer(answer));
    QCOMPARE(f.print->run(mode), Outcome::Shown);
    QVERIFY(f.outputs.pdfs.size() > document);

    const QStringList text = pages(f.outputs.pdfs[document]);
    QCOMPARE(text.size(), 3);
    // Gives the page counted from 1, or 0 for a line that is on none of them; 0 matches no
    // expected page, so a lost line fails the test.
    auto onPage = [&](int seq) {
        for (int p = 0; p < text.size(); ++p)
            if (text[p].contains(sourceNo(seq)))
                return p + 1;
        return 0;
    };
    for (int seq = 1; seq <= 46; ++seq)
        QCOMPARE(onPage(seq), seq <= 15 ? 1 : seq <= 45 ? 2 : 3);
    for (int p = 0; p < 3; ++p) {
        // The total is printed on each page, not just on the last, and the text is shown on
        // failure because the documents are temporary.
        QVERIFY2(text[p].contains(QStringLiteral("計3頁")), qPrintable(text[p].left(300)));
        QVERIFY(text[p].contains(QStringLiteral("第%1頁").arg(p + 1)));
    }
    // Line 16 opens page 2 right under the column heads, line 45 closes it.
    QVERIFY(text[1].indexOf(sourceNo(16)) < text[1].indexOf(sourceNo(17)));
    QVERIFY(text[1].contains(QStringLiteral("差額16")));
    // Page 2 is full but not the end of the slip, so the closing text has to wait for page 3.
    QVERIFY(!text[1].contains(QStringLiteral("印表結束")));
    QVERIFY(text[2].contains(QStringLiteral("印表結束")));
}

// 14 and 15 lines lie on either side of the step from one page to two, and 46 is the first count
// with three. Here the total is read from the finished document, where pageNumbers() asks the
// function.
void TestClaimPrint::pageTotals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("total");
    for (const QString &engine : test::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral(" 14 lines")))
            << engine << 14 << QStringLiteral("計1頁");
        QTest::newRow(qPrintable(engine + QStringLiteral(" 15 lines")))
            << engine << 15 << QStringLiteral("計2頁");
        QTest::newRow(qPrintable(engine + QStringLiteral(" 46 lines")))
            << engine << 46 << QStringLiteral("計3頁");
    }
}

void TestClaimPrint::pageTotals()
{
    QFETCH(QString, engine);
    QFETCH(int, lines);
    QFETCH(QString, total);
    requirePoppler();
    PrintFixture f(engine, QStringLiteral("claimprinttotals"));
    f.writePurchases(lines);
    f.load();
    QCOMPARE(f.print->run(Mode::Preview), Outcome::Shown);
    // A preview sends one document and does not offer the reconciliation copy, so no answer is
    // prepared.
    QCOMPARE(f.outputs.pdfs.size(), 1);
    const QStringList text = pages(f.outputs.pdfs[0]);
    QVERIFY(!text.isEmpty());
    for (const QString &page : text)
        QVERIFY2(page.contains(total), qPrintable(page.left(300)));
    QVERIFY(text[0].contains(sourceNo(qMin(lines, 15))));
}

void TestClaimPrint::negativeAmounts_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("document");
    QTest::addColumn<QString>("sums");
    for (const QString &engine : test::engines()) {
        auto row = [&](const char *name, Mode mode, int answer, int document, const char *sums) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                << engine << mode << answer << document << QString::fromUtf8(sums);
        };
        // The sums without their blanks are 1000, -300, -200, 100 and 600, that is 1000 - 300 -
        // 200 + 100 = 600.
        row("claim slip", Mode::Print, Prompter::No, 0, "合計1000-300-200100600");
        row("reconciliation copy", Mode::Print, Prompter::Yes, 1, "合計1000-300-200100600");
        // The store payment slip adds the sum of the pay amounts behind the others: 990 - 300 -
        // 200 + 100 = 590.
        row("store payment slip", Mode::StorePayment, Prompter::Yes, 0, "合計1000-300-200100600590");
    }
}

void TestClaimPrint::negativeAmounts()
{
    QFETCH(QString, engine);
    QFETCH(Mode, mode);
    QFETCH(int, answer);
    QFETCH(int, document);
    QFETCH(QString, sums);
    requirePoppler();
    PrintFixture f(engine, QStringLiteral("claimprintamounts"));
    using Line = PrintFixture::Line;
    // One line for each of the codes 1, 4, K and J, with its amount in a different column, so an
    // amount that slips into the wrong column changes the text.
    f.writeSlip({Line{QStringLiteral("1"), 1000, 0, 0, 0, 990}, Line{QStringLiteral("4"), 0, 300, 0, 0, -300},
                 Line{QStringLiteral("K"), 0, 0, 200, 0, -200}, Line{QStringLiteral("J"), 0, 0, 0, 100, 100}},
                mode == Mode::StorePayment ? QStringLiteral("K") : QString());
    f.load();
    f.prompter.answerNext(Prompter::Answer(answer));
    QCOMPARE(f.print->run(mode), Outcome::Shown);
    QVERIFY(f.outputs.pdfs.size() > document);
    const QString text = pages(f.outputs.pdfs[document]).join(QString());
    // Return and deduction lines print their amounts negative, and so do the sums.
    QVERIFY2(text.contains(QStringLiteral("24") + sourceNo(2) + QStringLiteral("11512100-300") +
                           QStringLiteral("0") + QStringLiteral("0") + QStringLiteral("-300")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("3K") + sourceNo(3) + QStringLiteral("115121000-2000-200")));
    QVERIFY(text.contains(sums));
    // The requested amount in the header is the slip's total.
    QVERIFY(text.contains(QStringLiteral("請款金額600元")));
}

void TestClaimPrint::barCodeOnFirstPage()
{
    QFETCH(QString, engine);
    requirePoppler();
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    RAVO_REQUIRE(!zbar.isEmpty(), "zbarimg (zbar-tools) reads the bar code back");
    RAVO_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(),
                 "pdftoppm (poppler-utils) renders the printed page");
    PrintFixture f(engine, QStringLiteral("claimprintbarcode"));
    // Twenty lines fill page 1 with 15 and leave five for page 2, so there is a second page that
    // must be without a bar code.
    f.writePurchases(20);
    f.load();
    f.prompter.answerNext(Prompter::No);
    QCOMPARE(f.print->run(Mode::Print), Outcome::Shown);
    QCOMPARE(f.outputs.pdfs.size(), 1);
    const QString pdf = f.outputs.pdfs[0];
    // The path shows that the document took the real print route into the configured folder and
    // not the preview branch of the fixture.
    QVERIFY(pdf.startsWith(f.folder.filePath(QStringLiteral("printed"))));

    for (int page : {1, 2}) {
        const QString prefix = f.folder.filePath(QStringLiteral("page%1").arg(page));
        // First and last page are the same, so one page is rendered. With -singlefile no page
        // number is added to the name, and the image is exactly the prefix with .png behind it.
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"),
                                         QString::number(page), QStringLiteral("-l"), QString::number(page),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
        // Needed above all for page 2: a missing image would also read as empty and would pass for
        // a page without a bar code.
        QVERIFY(QFile::exists(prefix + QStringLiteral(".png")));
        // With --raw the type of the bar code is left out of the output and -q drops the
        // statistics, so after trimming just the encoded number remains.
        const QString read =
            run(zbar, {QStringLiteral("-q"), QStringLiteral("--raw"), prefix + QStringLiteral(".png")})
                .trimmed();
        // The slip number stands as a bar code on the first page only.
        QCOMPARE(read, page == 1 ? kSlipNo : QString());
    }
}

// In the cut column Y stands for audited and K for cleared for payment. The message column holds
// the first text the user gets to see, and is empty where the document goes out without one.
void TestClaimPrint::stateChecks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("password");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("message");
    const QString audited = QStringLiteral("本單已請款核帳通過 , 無法再列印 !");
    const QString received = QStringLiteral("本單已收件確認完成 , 無法再列印 !");
    const QString notCleared = QStringLiteral("本單尚未請款核帳通過 , 無法列印 !");
    const QString y = QStringLiteral("Y");
    const QString none;
    const QString v = ClaimsFixture::Vendor;
    const QString pw = ClaimsFixture::PasswordA;
    for (const QString &engine : test::engines()) {
        auto row = [&](const char *name, Mode mode, const QString &vendor, const QString &cut,
                       const QString &rec, const QString &printed, const QString &password, Outcome outcome,
                       const QString &message) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                << engine << mode << vendor << cut << rec << printed << password << outcome << message;
        };
        row("print: audited", Mode::Print, v, y, none, none, pw, Outcome::Refused, audited);
        row("print: receipt confirmed", Mode::Print, v, none, y, none, pw, Outcome::Refused, received);
        // Being exempt does not help with a real print; the preview row below shows where it does.
        row("print: exempt vendor audited", Mode::Print, kExempt, y, none, none, pw, Outcome::Refused,
            audited);
        row("preview: audited", Mode::Preview, v, y, none, none, pw, Outcome::Refused, audited);
        row("preview: receipt confirmed", Mode::Preview, v, none, y, none, pw, Outcome::Refused, received);
        // Both marks are set at once, so the exemption has to cover each of them for the preview
        // to appear.
        row("preview: exempt vendor audited and confirmed", Mode::Preview, kExempt, y, y, none, pw,
            Outcome::Shown, none);
        row("store payment: not audited", Mode::StorePayment, v, none, none, none, pw, Outcome::Refused,
            notCleared);
        // The audit alone is not enough for the store payment slip; Y is refused with the same
        // text as no mark at all.
        row("store payment: audited, not cleared", Mode::StorePayment, v, y, none, none, pw, Outcome::Refused,
            notCleared);
        row("store payment: cleared", Mode::StorePayment, v, QStringLiteral("K"), none, none, pw,
            Outcome::Shown, none);
        row("store payment: exempt vendor not audited", Mode::StorePayment, kExempt, none, none, none, pw,
            Outcome::Shown, none);
        // The state checks pass and the printed mark leads to a question instead of a refusal. The
        // test answers No, which ends the run as Declined.
        row("reprint declined", Mode::Print, v, none, none, y, pw, Outcome::Declined,
            QStringLiteral("本單據已列印過 , 是否再重印 ?"));
        row("preview: reprint declined", Mode::Preview, v, none, none, y, pw, Outcome::Declined,
            QStringLiteral("本單據已列印過 , 是否再重印 ?"));
        // Cleared with K, so the store payment slip passes its state check and the password is the
        // one thing left to object to.
        for (Mode mode : {Mode::Preview, Mode::Print, Mode::StorePayment})
            row(qPrintable(QStringLiteral("wrong claim password, mode %1").arg(int(mode))), mode, v,
                QStringLiteral("K"), none, none, QStringLiteral("0000"), Outcome::WrongPassword,
                QStringLiteral("請款密碼錯誤!(請輸入正確密碼 或 嘗試輸入 52839406 )"));
    }
}

void TestClaimPrint::stateChecks()
{
    QFETCH(QString, engine);
    QFETCH(Mode, mode);
    QFETCH(QString, vendor);
    QFETCH(QString, cut);
    QFETCH(QString, received);
    QFETCH(QString, printed);
    QFETCH(QString, password);
    QFETCH(Outcome, outcome);
    QFETCH(QString, message);
    PrintFixture f(engine, QStringLiteral("claimprintchecks"));
    f.writeSlip({PrintFixture::Line{QStringLiteral("1"), 1000, 0, 0, 0, 1000}}, cut, received, printed,
                vendor);
    f.load(password);
    // No answers the reprint question in the rows with the printed mark; the rows without a
    // question leave it unused.
    f.prompter.answerNext(Prompter::No);
    f.prompter.texts.clear();
    QCOMPARE(f.print->run(mode), outcome);
    // value(0) gives an empty string when nothing was said, so the rows without a message need no
    // case of their own.
    QCOMPARE(f.prompter.texts.value(0), message);
    QCOMPARE(f.outputs.pdfs.size(), outcome == Outcome::Shown ? 1 : 0);
    // A refusal must leave the mark alone, and so must the documents shown here, which are all
    // previewed without being printed.
    QCOMPARE(f.printedFlag(), printed);
}

void TestClaimPrint::printedMark_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<ReportOutcome>("ends");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<bool>("asked"); // whether the reconciliation copy was offered
    for (const QString &engine : test::engines()) {
        auto row = [&](const char *name, Mode mode, ReportOutcome ends, const char *printed, bool asked) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                << engine << mode << ends << QString::fromLatin1(printed) << asked;
        };
        // Looking at a preview does not count as printing, while printing out of that preview in
        // the next row does.
        row("preview closed without printing", Mode::Preview, ReportOutcome::PreviewedOnly, "", false);
        row("printed from the preview", Mode::Preview, ReportOutcome::PrintedFromPreview, "Y", false);
        row("print", Mode::Print, ReportOutcome::PrintedDirectly, "Y", true);
        // A failed or cancelled print sets no mark, so the next attempt is not treated as a
        // reprint. The reconciliation copy is not offered either.
        row("print failed", Mode::Print, ReportOutcome::Failed, "", false);
        row("print cancelled", Mode::Print, ReportOutcome::Cancelled, "", false);
        // The mark belongs to the claim slip; the store payment slip leaves it unset even when it
        // has been printed.
        row("store payment slip printed from the preview", Mode::StorePayment,
            ReportOutcome::PrintedFromPreview, "", false);
    }
}

void TestClaimPrint::printedMark()
{
    QFETCH(QString, engine);
    QFETCH(Mode, mode);
    QFETCH(ReportOutcome, ends);
    QFETCH(QString, printed);
    QFETCH(bool, asked);
    PrintFixture f(engine, QStringLiteral("claimprintmark"));
    f.writeSlip({PrintFixture::Line{QStringLiteral("1"), 1000, 0, 0, 0, 1000}},
                mode == Mode::StorePayment ? QStringLiteral("K") : QString());
    f.load();
    // Both endings get the same value, so it applies whichever way the mode sends its document.
    f.outputs.previewEnds = ends;
    f.outputs.printEnds = ends;
    f.prompter.answerNext(Prompter::No);
    f.prompter.texts.clear();
    // The outcome is Shown for failed and cancelled prints too. It says that the document was sent
    // out, and the mark tells whether it was printed.
    QCOMPARE(f.print->run(mode), Outcome::Shown);
    QCOMPARE(f.printedFlag(), printed);
    // The loaded header has to follow the database; otherwise a second print without a new query
    // would not ask about the reprint.
    QCOMPARE(f.slip.headerText(QStringLiteral("ctrl_code2")), printed);
    // The whole list is compared, so any other question or message would fail the test as well.
    QCOMPARE(f.prompter.texts,
             asked ? QStringList{QStringLiteral(
                         "若為網路批次郵寄則可不印 ! \n是否列印 第2張 付款詳細對帳(廠商存查聯)?\n"
                         "按 Yes 立即列印\n按 No  放棄列印")}
                   : QStringList{});
}

void TestClaimPrint::reprintMark()
{
    QFETCH(QString, engine);
    requirePoppler();
    PrintFixture f(engine, QStringLiteral("claimprintreprint"));
    f.writePurchases(3);
    f.load();
    // First print with the reconciliation copy: neither carries the mark, the slip is marked.
    f.prompter.answerNext(Prompter::Yes);
    QCOMPARE(f.print->run(Mode::Print), Outcome::Shown);
    // The slip and its copy belong to the same print. The mark set by that print must not turn the
    // second of the two into a reprint.
    QCOMPARE(f.outputs.pdfs.size(), 2);
    QCOMPARE(f.printedFlag(), QStringLiteral("Y"));
    for (const QString &pdf : f.outputs.pdfs)
        QVERIFY(!pages(pdf).join(QString()).contains(QStringLiteral("(重印)")));

    // Every later print asks first and then carries "( 重印 )".
    f.prompter.texts.clear();
    // Two questions come up this time, in this order: first whether to print again, then whether
    // to add the reconciliation copy.
    f.prompter.answerNext(Prompter::Yes);
    f.prompter.answerNext(Prompter::Yes);
    QCOMPARE(f.print->run(Mode::Print), Outcome::Shown);
    QCOMPARE(f.prompter.texts.value(0), QStringLiteral("本單據已列印過 , 是否再重印 ?"));
    // Two documents from the first print and two from this one, so positions 2 and 3 are the
    // reprints.
    QCOMPARE(f.outputs.pdfs.size(), 4);
    QVERIFY(pages(f.outputs.pdfs[2]).join(QString()).contains(QStringLiteral("(重印)")));
    QVERIFY(pages(f.outputs.pdfs[3]).join(QString()).contains(QStringLiteral("(重印)")));
    // One answer is enough here, as a preview asks about the reprint but does not offer the copy.
    // Its document is the fifth, at position 4.
    f.prompter.answerNext(Prompter::Yes);
    QCOMPARE(f.print->run(Mode::Preview), Outcome::Shown);
    QVERIFY(pages(f.outputs.pdfs[4]).join(QString()).contains(QStringLiteral("(重印)")));
}

void TestClaimPrint::headOfficeAddress_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("headOffice");
    for (const QString &engine : test::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral(" head office known"))) << engine << true;
        QTest::newRow(qPrintable(engine + QStringLiteral(" head office missing"))) << engine << false;
    }
}

void TestClaimPrint::headOfficeAddress()
{
    QFETCH(QString, engine);
    QFETCH(bool, headOffice);
    requirePoppler();
    PrintFixture f(engine, QStringLiteral("claimprintaddress"));
    // The branch's own address is not the one to mail to.
    f.exec(
        QStringLiteral("update imbran set bran_addr = '高雄市前鎮區中山二路9號' where bran_comp = '110101'"));
    // Store 110101 takes its mailing address from the entry 110100. The row is left out in the
    // second case to see what happens without a head office.
    if (headOffice)
        f.exec(QStringLiteral(
            "insert into imbran (bran_comp, bran_name, bran_bname, bran_addr) values ('110100',"
            " '好鄰居總店', '好鄰居總店', '台北市信義路一段1號')"));
    f.writePurchases(2);
    f.load();
    QCOMPARE(f.print->run(Mode::Preview), Outcome::Shown);
    // Without the entry the address is empty; the rules do not fall back on the branch.
    QCOMPARE(f.print->headOfficeAddress(), headOffice ? QStringLiteral("台北市信義路一段1號") : QString());
    const QString text = pages(f.outputs.pdfs.value(0)).join(QString());
    // Compared with the flag, so the same line demands the address when the head office is known
    // and forbids it when it is missing.
    QCOMPARE(text.contains(QStringLiteral("總店郵寄地址:台北市信義路一段1號")), headOffice);
    QVERIFY(!text.contains(QStringLiteral("高雄市前鎮區中山二路9號")));
}

void TestClaimPrint::slipWithoutLines()
{
    QFETCH(QString, engine);
    PrintFixture f(engine, QStringLiteral("claimprintempty"));
    // Writes the head alone, so the query in load() finds the slip while the print finds nothing
    // to put on paper.
    f.writeSlip({});
    f.load();
    f.prompter.texts.clear();
    // An empty slip has an outcome of its own: no document goes out, no reconciliation copy is
    // offered and the slip is not marked.
    QCOMPARE(f.print->run(Mode::Print), Outcome::Empty);
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("無資料可列印")});
    QVERIFY(f.outputs.pdfs.isEmpty());
    QCOMPARE(f.printedFlag(), QString());
}

void TestClaimPrint::printTablePerUser()
{
    QFETCH(QString, engine);
    PrintFixture f(engine, QStringLiteral("claimprintusers"));
    QCOMPARE(ClaimPrintRules::workTableName(QStringLiteral("u0200010")), QStringLiteral("oe025t1_u0200010"));
    // The user number becomes part of a table name, so capitals turn into small letters and the
    // blank and the slash into underscores.
    QCOMPARE(ClaimPrintRules::workTableName(QStringLiteral("U0 20/1")), QStringLiteral("oe025t1_u0_20_1"));
    // Another user's print table on the same work database keeps its rows while this user prints.
    const Db local(Connections::DBS2);
    DbError e;
    // The second table sits next to the first on the same database and gets one row, which would
    // be lost if the rules cleared or filled the wrong table.
    const LocalTable other = ClaimPrintRules::workTable(local.dialect(), QStringLiteral("u0300020"));
    QVERIFY(local.run(other.createSql, {}, &e));
    QVERIFY(local.run(
        QStringLiteral("insert into oe025t1_u0300020 (slip_no, slip_seq) values ('1300020000001', 1)"), {},
        &e));
    f.writePurchases(4);
    f.load();
    QCOMPARE(f.print->run(Mode::Preview), Outcome::Shown);
    // The fixture's session belongs to u0200010, so the four lines of the slip must be in that
    // table and the other must still hold its single row.
    QCOMPARE(local.scalar(QStringLiteral("select count(*) from oe025t1_u0200010")).toInt(), 4);
    QCOMPARE(local.scalar(QStringLiteral("select count(*) from oe025t1_u0300020")).toInt(), 1);
    // The rows of the print table: header values on every line, amounts of returns negative, pages.
    const auto rows = local.records(QStringLiteral("select bran_comp, fcty_no, bran_bname, fcty_bname, "
                                                   "slip_no, slip_seq, cnt, page_no, total_page, ap_total"
                                                   " from oe025t1_u0200010 order by slip_seq"));
    // The size is converted because QCOMPARE wants the same type on both sides.
    QCOMPARE(int(rows.size()), 4);
    // The fourth line is checked and not the first, to show that the header values are repeated
    // down to the last row.
    QCOMPARE(Db::text(rows[3].value(0)), ClaimsFixture::StoreA);
    QCOMPARE(Db::text(rows[3].value(1)), ClaimsFixture::Vendor);
    QCOMPARE(Db::text(rows[3].value(2)), QStringLiteral("好鄰居一店"));
    QCOMPARE(Db::text(rows[3].value(3)), QStringLiteral("大同食品"));
    QCOMPARE(Db::text(rows[3].value(4)), kSlipNo);
    QCOMPARE(rows[3].value(5).toInt(), 4);
    QCOMPARE(rows[3].value(6).toInt(), 4);
    // Four lines stay below the limit of 15, so the line is on page 1 of 1.
    QCOMPARE(rows[3].value(7).toInt(), 1);
    QCOMPARE(rows[3].value(8).toInt(), 1);
    // The total of the whole slip, 100 + 200 + 300 + 400, and not the 400 of this line.
    QCOMPARE(rows[3].value(9).toDouble(), 1000.0);
}

void TestClaimPrint::printButtonOfTheWindow()
{
    QFETCH(QString, engine);
    QTemporaryDir folder;
    // The plain claims fixture is enough, since the window brings its own print rules. The PDF
    // folder and the final reset therefore have to be handled in this test.
    ClaimsFixture f(engine, QStringLiteral("claimprintwindow"));
    Settings::instance().set(QStringLiteral("print/pdf_folder"), folder.path());
    f.exec(QStringLiteral(
        "insert into apdet1_t (bran_comp, slip_id, yy, slip_seq, slip_no, in_out_code, in_out_no, fcty_no,"
        " rec_date, in_amt, out_amt, dist_amt, add_amt, ap_sum, pay_amt, ctrl_num) values ('110101', 7, "
        "'115', 1,"
        " '1200010000001', '1', '110101000001', '20001001', '1151210', 1000, 0, 0, 0, 1000, 0, 1)"));
    f.exec(
        QStringLiteral("insert into apmast_t (bran_comp, slip_id, yy, slip_no, slip_date, fcty_no, app_yymm)"
                       " values ('110101', 7, '115', '1200010000001', '1151226', '20001001', '11512')"));
    {
        // The block ends the window's life before the mark is read from the database and before
        // the settings are reset.
        ClaimSlipWindow window;
        window.show();
        window.slipNoCondition()->setText(kSlipNo);
        QTest::mouseClick(window.queryPanelButton(), Qt::LeftButton);
        QCOMPARE(window.headerField(QStringLiteral("slip_no"))->text(), kSlipNo);

        // A wrong claim password prints nothing and puts the cursor into the password field.
        QTest::keyClicks(window.passwordField(), QStringLiteral("0000"));
        f.prompter.texts.clear();
        QTest::mouseClick(window.printButton(), Qt::LeftButton);
        QCOMPARE(f.prompter.texts.value(0),
                 QStringLiteral("請款密碼錯誤!(請輸入正確密碼 或 嘗試輸入 52839406 )"));
        // The folder is empty at this point, so the single file counted further down can only come
        // from the second attempt.
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());

        // Selecting the text makes the new entry replace the wrong password instead of being added
        // to it.
        window.passwordField()->selectAll();
        QTest::keyClicks(window.passwordField(), ClaimsFixture::PasswordA);
        // Declines the reconciliation copy, which would otherwise put a second file into the
        // folder.
        f.prompter.answerNext(Prompter::No);
        QTest::mouseClick(window.printButton(), Qt::LeftButton);
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("oe025-*.pdf")}, QDir::Files).size(), 1);
        // The window shows the mark right after printing, without another query.
        QCOMPARE(window.headerField(QStringLiteral("ctrl_code2"))->text(), QStringLiteral("Y"));
        QCOMPARE(window.statusPanel()->text(), QString());
        window.reject();
    }
    QCOMPARE(Db::text(f.value(QStringLiteral("select ctrl_code2 from apmast_t"))), QStringLiteral("Y"));
    Settings::instance().reset();
}

QTEST_MAIN(TestClaimPrint)
#include "tst_claimprint.moc"
