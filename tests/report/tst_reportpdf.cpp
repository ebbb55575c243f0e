/*
 * Renders sample reports to PDF and reads them back with the Poppler command line tools, so the
 * checks see what a reader of the finished file sees. One three-page PDF of two slips is made
 * before the first test and shared read-only by the tests on paging, sums, marks and pictures. The
 * tests on paper size, print time, write errors and cancelling each build a small layout of their
 * own in the same temporary folder. Helpers turn tool output into text, a page count or a page
 * size, and a failed tool run yields text that shows up in the assertion message.
 */
#include "SampleSlip.h"

#include "foundation/Clock.h"
#include "foundation/report/ReportRenderer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ravo;

namespace {

// Failure comes back as text of the form "<pdfinfo failed: ...>" instead of an error code, so
// callers can match against it like normal output and print it when a check fails.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished is also false when the program could not be started, so a missing tool takes
    // this branch as well as a run of over 60 seconds.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

constexpr qreal PtPerMm = 72.0 / 25.4;

// Text of one page (all pages for 0), optionally only what lies inside `cropMm`.
QString pdfText(const QString &pdf, int page = 0, const QRectF &cropMm = QRectF())
{
    // -layout keeps the columns where they stand on the page; the patterns that expect a sum
    // behind its label and the column comparison in codesAndMarks depend on it.
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    if (!cropMm.isNull()) {
        // At 72 dpi one pixel is one point, so the crop box can be given in whole points: 248 mm *
        // 72 / 25.4 = 702.99, passed as 703.
        args << "-r"
             << "72"
             << "-x" << QString::number(qRound(cropMm.x() * PtPerMm)) << "-y"
             << QString::number(qRound(cropMm.y() * PtPerMm)) << "-W"
             << QString::number(qRound(cropMm.width() * PtPerMm)) << "-H"
             << QString::number(qRound(cropMm.height() * PtPerMm));
    }
    // The final "-" sends the text to standard output, where run() collects it.
    return run(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

int pdfPages(const QString &pdf)
{
    const auto m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {pdf}));
    // -1 cannot equal an expected page count, so output without a "Pages:" line fails the
    // comparison.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSizeF pdfPageSizePt(const QString &pdf)
{
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))
                       .match(run(QStringLiteral("pdfinfo"), {pdf}));
    // A default QSizeF measures -1 x -1, far outside the tolerance in paperSizes, so a failed
    // match cannot pass as a size.
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

bool has(const QString &text, const QString &pattern)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

} // namespace

class TestReportPdf : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Set in initTestCase, which Qt Test runs before the other slots; they only read the file, so
    // their order does not matter.
    QString m_pdf;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) is needed to read the reports back");
        // Slip 1: 25 lines on A4 (20 a page) -> pages 1 and 2; slip 2: 3 lines -> page 3.
        ReportLayout layout(QStringLiteral("oe062b"), PageSetup::a4Portrait());
        sample::build(layout);
        const RowsSource source = sample::rows({25, 3}, 20);
        m_pdf = m_dir.filePath(QStringLiteral("slips.pdf"));
        QString error;
        QVERIFY2(ReportRenderer(layout, source).writePdf(m_pdf, &error), qPrintable(error));
    }

    void pageCountFollowsTheGroups() { QCOMPARE(pdfPages(m_pdf), 3); }

    void headerAndPageXofYOnEveryPage()
    {
        for (int page = 1; page <= 3; ++page) {
            const QString text = pdfText(m_pdf, page);
            QVERIFY2(text.contains(QStringLiteral("客戶詢價單明細表")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("單品條碼")), qPrintable(text));
            // This counter runs over the whole document, while the one checked below restarts with
            // each slip: sheet 3 is "3 / 3" here but page 1 of 1 of slip 2.
            QVERIFY2(has(text, QStringLiteral("報表頁次\\s*%1 / 3").arg(page)), qPrintable(text));
        }
        // pdftotext drops the blanks between CJK characters and digits.
        QVERIFY(has(pdfText(m_pdf, 2), QStringLiteral("第\\s*2\\s*頁\\s*計\\s*2\\s*頁")));
        QVERIFY(has(pdfText(m_pdf, 3), QStringLiteral("第\\s*1\\s*頁\\s*計\\s*1\\s*頁")));
    }

    void linesLandOnTheirPages()
    {
        const QString p1 = pdfText(m_pdf, 1), p2 = pdfText(m_pdf, 2);
        QVERIFY(p1.contains(QStringLiteral("品名20")));
        QVERIFY(!p1.contains(QStringLiteral("品名21")));
        QVERIFY(p2.contains(QStringLiteral("品名21")));
        QVERIFY(p2.contains(QStringLiteral("品名25")));
    }

    void groupFooterSitsAtThePageBottom_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("full page") << 1;
        QTest::newRow("five lines") << 2;
        QTest::newRow("three lines") << 3;
    }
    void groupFooterSitsAtThePageBottom()
    {
        QFETCH(int, page);
        // Footer band: 30 mm above the 8 mm page footer over the 10 mm margin -> 249..279 mm.
        const QString bottom = pdfText(m_pdf, page, QRectF(0, 248, 210, 32));
        // The crop reaches 1 mm beyond the band on both sides, 248 to 280 mm. The second crop
        // stops at 247 mm and shows that the footer did not simply follow the last line, which
        // would put it far higher on the three-line page.
        QVERIFY2(bottom.contains(QStringLiteral("本頁合計")), qPrintable(bottom));
        QVERIFY2(bottom.contains(QStringLiteral("付款方式")), qPrintable(bottom));
        const QString rest = pdfText(m_pdf, page, QRectF(0, 0, 210, 247));
        QVERIFY2(!rest.contains(QStringLiteral("本頁合計")), qPrintable(rest));
    }

    void pageAndRunningSums_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("pageSum");
        QTest::addColumn<QString>("running");
        // Amounts are 10 x the line number: 10*(1..20) = 2100, 10*(21..25) = 1150; slip 2: 60.
        QTest::newRow("first page of slip 1") << 1 << "2100"
                                              << "2100";
        // 2100 from the first page plus 1150 gives 3250; slip 2 starts from zero with 10 + 20 + 30
        // = 60.
        QTest::newRow("second page carries slip 1 on") << 2 << "1150"
                                                       << "3250";
        QTest::newRow("slip 2 starts again") << 3 << "60"
                                             << "60";
    }
    void pageAndRunningSums()
    {
        QFETCH(int, page);
        QFETCH(QString, pageSum);
        QFETCH(QString, running);
        const QString text = pdfText(m_pdf, page);
        // Only blanks may stand between label and number, and \b ends the match, so 60 is not
        // found in 600 and 1150 is not taken from another column.
        QVERIFY2(has(text, QStringLiteral("本頁合計\\s+%1\\b").arg(pageSum)), qPrintable(text));
        QVERIFY2(has(text, QStringLiteral("累計\\s+%1\\b").arg(running)), qPrintable(text));
    }

    void codesAndMarks()
    {
        // Slip 1 pays monthly on a triplicate invoice; slip 2 pays at once on a receipt.
        const QString p1 = pdfText(m_pdf, 1), p3 = pdfText(m_pdf, 3);
        QVERIFY(p1.contains(QStringLiteral("月結")));
        QVERIFY(p3.contains(QStringLiteral("即付")));
        // The "V" stands under the box of the matching type: second box on slip 1, third on slip 2.
        auto markColumn = [](const QString &text) {
            // Returns how many characters the V stands to the right of the first box label on the
            // line above it. Measuring from the label cancels any indent of the whole block: label
            // at 20 and V at 31 give 11. With no such pair of lines the result is -1000, which
            // fails the check for a positive offset.
            const QStringList lines = text.split(QLatin1Char('\n'));
            for (int i = 0; i + 1 < lines.size(); ++i) {
                const int box = lines[i].indexOf(QStringLiteral("發票二聯"));
                const int v = lines[i + 1].indexOf(QLatin1Char('V'));
                if (box >= 0 && v >= 0)
                    return v - box;
            }
            return -1000;
        };
        const int second = markColumn(pdfText(m_pdf, 1, QRectF(0, 248, 210, 32)));
        const int third = markColumn(pdfText(m_pdf, 3, QRectF(0, 248, 210, 32)));
        QVERIFY2(second > 0, "no V under the invoice boxes on page 1");
        QVERIFY2(third > second, "the V of a receipt must stand right of the triplicate invoice's");
    }

    void pictureOnlyOnTheFirstPage()
    {
        const QString list = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), m_pdf});
        // pdfimages -list prints two heading lines before its one row per image, and each row
        // begins with the page number. With three pages in the file, a leading 1 can only mean
        // page 1.
        const QStringList rows = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().trimmed().startsWith(QLatin1Char('1')));
    }

    void paperSizes_data()
    {
        QTest::addColumn<PageSetup>("page");
        QTest::addColumn<QSizeF>("pt");
        QTest::newRow("A4 portrait") << PageSetup::a4Portrait() << QSizeF(595.28, 841.89);
        QTest::newRow("Letter portrait") << PageSetup::letterPortrait() << QSizeF(612, 792);
        QTest::newRow("A5 landscape") << PageSetup::a5Landscape() << QSizeF(595.28, 419.53);
        // Expected points are mm * 72 / 25.4: 249.9 gives 708.38 and 139.7 gives 396.0.
        QTest::newRow("continuous form 249.9 x 139.7")
            << PageSetup::custom(249.9, 139.7, QMarginsF(9.9, 7.6, 9.9, 9.9)) << QSizeF(708.38, 396.0);
        QTest::newRow("283.4 x 279.4")
            << PageSetup::custom(283.4, 279.4, QMarginsF(9.9, 9.9, 9.9, 9.9)) << QSizeF(803.34, 792.0);
    }
    void paperSizes()
    {
        QFETCH(PageSetup, page);
        QFETCH(QSizeF, pt);
        ReportLayout layout(QStringLiteral("paper"), page);
        layout.detail(10).label(QRectF(0, 0, 60, 10), QStringLiteral("左上角"));
        const RowsSource source({QStringLiteral("x")}, {{1}});
        const QString pdf = m_dir.filePath(QStringLiteral("paper.pdf"));
        QVERIFY(ReportRenderer(layout, source).writePdf(pdf));
        const QSizeF got = pdfPageSizePt(pdf);
        // One point is about 0.35 mm, enough room for rounding in the file; comparing width and
        // height separately also catches a swapped orientation.
        QVERIFY2(qAbs(got.width() - pt.width()) < 1.0 && qAbs(got.height() - pt.height()) < 1.0,
                 qPrintable(QStringLiteral("%1 x %2").arg(got.width()).arg(got.height())));
        // The margins are the layout's: the first band starts at the top-left margin corner.
        const QRectF corner(page.marginsMm().left() - 1, page.marginsMm().top() - 1, 30, 12);
        QVERIFY(pdfText(pdf, 1, corner).contains(QStringLiteral("左上角")));
    }

    void printDateComesFromTheProgramClock()
    {
        ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(15, 4, 5)));
        Clock::setCurrent(&clock);
        ReportLayout layout(QStringLiteral("dated"));
        layout.pageHeader(10).computed(QRectF(0, 0, 120, 10),
                                       rf::printedAt(QStringLiteral("列印時間 : yyyy/MM/dd HH:mm:ss")));
        layout.detail(10);
        const RowsSource source({QStringLiteral("x")}, {{1}});
        // Built while the manual clock is current. By the time writePdf runs, that clock is
        // detached and stands at 15:05:05, so finding 15:04:05 shows that the time was taken at
        // construction.
        ReportRenderer renderer(layout, source);
        // Detached before the first QVERIFY, because a failing check returns at once and would
        // leave the global pointer on a destroyed local clock.
        Clock::setCurrent(nullptr);
        // Taken once when the run starts, so every page of a long run shows the same time.
        clock.advanceSecs(60);
        const QString pdf = m_dir.filePath(QStringLiteral("dated.pdf"));
        QVERIFY(renderer.writePdf(pdf));
        QVERIFY2(has(pdfText(pdf), QStringLiteral("列印時間\\s*:\\s*2026/12/14 15:04:05")),
                 qPrintable(pdfText(pdf)));
    }

    void unwritableFileIsReported()
    {
        ReportLayout layout(QStringLiteral("x"));
        layout.detail(10);
        const RowsSource source({QStringLiteral("x")}, {{1}});
        QString error;
        QVERIFY(!ReportRenderer(layout, source)
                     .writePdf(m_dir.filePath(QStringLiteral("no/such/dir/x.pdf")), &error));
        QVERIFY(!error.isEmpty());
    }

    void cancelLeavesNoFile()
    {
        ReportLayout layout(QStringLiteral("x"));
        // Ten bands of 100 mm add up to a metre, much more than one A4 sheet, so there is work
        // left when the callback says stop.
        layout.detail(100);
        const RowsSource source = sample::rows({10}, 20);
        const QString pdf = m_dir.filePath(QStringLiteral("cancelled.pdf"));
        QString error;
        // The callback lets the run go on at 0 and 1 and returns false from 2; the half-done
        // output must then be gone as well.
        QVERIFY(
            !ReportRenderer(layout, source).writePdf(pdf, &error, [](int done, int) { return done < 2; }));
        QVERIFY(!QFile::exists(pdf));
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it; Qt
// Test finds the slots through that meta object.
QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
