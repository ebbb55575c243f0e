// The report engine against a bare QPainter loop drawing the same strings at the same places: a
// 1,000-page A4 report of 20 lines a page written as PDF. Each run happens in a child process so that
// its peak resident memory can be read on its own.
//
//   bench_report [pages]               runs the comparison (default 1000 pages) and prints the ratio
//   bench_report --child MODE N [PDF]  one run: MODE "engine" or "bare", N pages; prints "ms kb"
//
// The two PDFs must agree before the times count: the same number of pages (pdfinfo) and the same text
// (pdftotext, page by page), so the engine cannot win by drawing less.

#include "foundation/report/ReportLayout.h"
#include "foundation/report/ReportRenderer.h"
#include "foundation/report/ReportSource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace ravo;

namespace {

constexpr int LinesPerPage = 20;
constexpr qreal Detail = 11.5; // 20 lines fill the A4 body under a 30 mm header over a 10 mm footer
const QStringList Fields{"item_no", "item_bname", "qty", "price", "amount"};
const QStringList Heads{"單品條碼", "品名", "數量", "進價", "小計"};
const qreal ColumnX[] = {0, 40, 100, 125, 150};
const qreal ColumnW[] = {38, 58, 23, 23, 40};

QString cell(int row, int field)
{
    switch (field) {
    case 0:
        return QStringLiteral("4710%1").arg(row, 9, 10, QLatin1Char('0'));
    case 1:
        return QStringLiteral("商品名稱%1號").arg(row % 997);
    case 2:
        return QString::number(row % 50 + 1);
    case 3:
        return rf::formatNumber((row % 300) * 1.25, 2);
    default:
        return rf::formatNumber((row % 50 + 1) * (row % 300) * 1.25, 0);
    }
}

double amount(int row)
{
    return (row % 50 + 1) * (row % 300) * 1.25;
}

Qt::Alignment alignOf(int field)
{
    return field >= 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
}

QString pageText(int page, int pages)
{
    return QStringLiteral("第 %1 頁 / 共 %2 頁").arg(page).arg(pages);
}

const QString Title = QStringLiteral("廠商進貨明細表");

void setUpWriter(QPdfWriter &writer, const ReportLayout &layout)
{
    writer.setResolution(600);
    writer.setPageLayout(layout.page().pageLayout());
}

ReportLayout benchLayout()
{
    ReportLayout layout(QStringLiteral("bench"), PageSetup::a4Portrait());
    ReportBand &head = layout.pageHeader(20);
    head.label(QRectF(50, 0, 90, 10), Title).pointSize(16).align(Qt::AlignCenter);
    head.computed(QRectF(140, 10, 50, 8),
                  [](const ReportContext &c) { return pageText(c.pageNumber(), c.pageCount()); })
        .align(Qt::AlignRight | Qt::AlignVCenter);
    ReportBand &columns = layout.columnHeader(10);
    for (int f = 0; f < Fields.size(); ++f)
        columns.label(QRectF(ColumnX[f], 0, ColumnW[f], 10), Heads[f]).align(alignOf(f));
    ReportBand &line = layout.detail(Detail);
    for (int f = 0; f < Fields.size(); ++f)
        line.field(QRectF(ColumnX[f], 0, ColumnW[f], Detail), Fields[f]).align(alignOf(f));
    layout.addSum(
        QStringLiteral("page"), [](const ReportContext &c) { return amount(c.row()); },
        ReportAggregate::Reset::Page);
    ReportBand &foot = layout.pageFooter(10);
    foot.label(QRectF(100, 0, 40, 10), QStringLiteral("本頁合計"));
    foot.computed(QRectF(150, 0, 40, 10), rf::aggregate(QStringLiteral("page")))
        .align(Qt::AlignRight | Qt::AlignVCenter);
    return layout;
}

void runEngine(const QString &path, int pages)
{
    const ReportLayout layout = benchLayout();
    const GeneratedSource source(Fields, pages * LinesPerPage,
                                 [](int row, int field) { return QVariant(cell(row, field)); });
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QPdfWriter writer(&file);
    setUpWriter(writer, layout);
    ReportRenderer(layout, source).render(writer);
}

// What a report written by hand would do: the same strings, fonts and rectangles, no engine.
void runBare(const QString &path, int pages)
{
    const ReportLayout layout = benchLayout();
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QPdfWriter writer(&file);
    setUpWriter(writer, layout);
    QPainter p(&writer);
    const qreal dpmm = writer.logicalDpiX() / 25.4;
    const QString family = ReportRenderer::resolvedFamily(layout.fontFamily());
    QFont big(family), normal(family);
    big.setPointSizeF(16);
    normal.setPointSizeF(10);
    auto rect = [dpmm](qreal x, qreal y, qreal w, qreal h) {
        return QRectF((10 + x) * dpmm, y * dpmm, w * dpmm, h * dpmm);
    };
    const int flags = Qt::TextDontClip;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        p.setFont(big);
        p.drawText(rect(50, 10, 90, 10), flags | Qt::AlignCenter, Title);
        p.setFont(normal);
        p.drawText(rect(140, 20, 50, 8), flags | Qt::AlignRight | Qt::AlignVCenter, pageText(page, pages));
        for (int f = 0; f < Fields.size(); ++f)
            p.drawText(rect(ColumnX[f], 30, ColumnW[f], 10), flags | int(alignOf(f)), Heads[f]);
        double sum = 0;
        for (int l = 0; l < LinesPerPage; ++l) {
            const int row = (page - 1) * LinesPerPage + l;
            const qreal y = 40 + l * Detail;
            for (int f = 0; f < Fields.size(); ++f)
                p.drawText(rect(ColumnX[f], y, ColumnW[f], Detail), flags | int(alignOf(f)), cell(row, f));
            sum += amount(row);
        }
        p.drawText(rect(100, 277, 40, 10), flags | Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("本頁合計"));
        p.drawText(rect(150, 277, 40, 10), flags | Qt::AlignRight | Qt::AlignVCenter,
                   rf::formatNumber(sum, 0));
    }
}

long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

struct Result
{
    double ms = -1;
    long kb = -1;
};

Result child(const QString &mode, int pages, const QString &pdf = QString())
{
    QProcess p;
    QStringList arguments{QStringLiteral("--child"), mode, QString::number(pages)};
    if (!pdf.isEmpty())
        arguments << pdf;
    p.start(QCoreApplication::applicationFilePath(), arguments);
    p.waitForFinished(-1);
    const QStringList parts = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '));
    if (p.exitCode() != 0 || parts.size() < 2)
        return {};
    return {parts[0].toDouble(), parts[1].trimmed().toLong()};
}

// Output of a poppler tool, or empty when it cannot be run.
QString popplerOutput(const QString &tool, const QStringList &arguments)
{
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pageCount(const QString &pdf)
{
    static const QRegularExpression pagesLine(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                              QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = pagesLine.match(popplerOutput(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// What the two sides drew, compared: empty when they agree, else what differs.
QString compareOutputs(const QString &barePdf, const QString &enginePdf, int pages)
{
    const int barePages = pageCount(barePdf), enginePages = pageCount(enginePdf);
    if (barePages < 0 || enginePages < 0)
        return QStringLiteral("pdfinfo could not read the PDFs (poppler-utils installed?)");
    if (barePages != pages || enginePages != pages)
        return QStringLiteral("page counts differ: bare %1, engine %2, expected %3")
            .arg(barePages)
            .arg(enginePages)
            .arg(pages);
    const QString bareText = popplerOutput(QStringLiteral("pdftotext"), {barePdf, QStringLiteral("-")});
    const QString engineText = popplerOutput(QStringLiteral("pdftotext"), {enginePdf, QStringLiteral("-")});
    if (bareText.isEmpty() || engineText.isEmpty())
        return QStringLiteral("pdftotext returned no text");
    if (bareText == engineText)
        return {};
    const QStringList bare = bareText.split(QLatin1Char('\f')), engine = engineText.split(QLatin1Char('\f'));
    for (int i = 0; i < std::min(bare.size(), engine.size()); ++i) {
        if (bare[i] != engine[i])
            return QStringLiteral("the text of page %1 differs").arg(i + 1);
    }
    return QStringLiteral("the texts differ in length");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("--child")) {
        QTemporaryDir dir;
        const QString path = args.size() >= 5 ? args[4] : dir.filePath(QStringLiteral("out.pdf"));
        const int pages = args[3].toInt();
        // Fonts load on first use; both sides pay that before the clock starts.
        QFont warm(ReportRenderer::resolvedFamily(QStringLiteral("WenQuanYi Zen Hei")));
        QFontMetricsF(warm).horizontalAdvance(Title);
        QElapsedTimer timer;
        timer.start();
        if (args[2] == QLatin1String("engine"))
            runEngine(path, pages);
        else
            runBare(path, pages);
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("%.1f %ld\n", ms, peakKb());
        return 0;
    }

    const int pages = args.size() > 1 ? args[1].toInt() : 1000;
    QTextStream out(stdout);
    // The best of three runs each, alternating, so a busy machine does not decide the ratio. The last
    // run of each side keeps its PDF for the comparison.
    QTemporaryDir outputs;
    const QString barePdf = outputs.filePath(QStringLiteral("bare.pdf"));
    const QString enginePdf = outputs.filePath(QStringLiteral("engine.pdf"));
    Result bare, engine;
    for (int i = 0; i < 3; ++i) {
        const Result b = child(QStringLiteral("bare"), pages, barePdf),
                     e = child(QStringLiteral("engine"), pages, enginePdf);
        if (b.ms < 0 || e.ms < 0) {
            out << "a benchmark run failed\n";
            return 2;
        }
        if (bare.ms < 0 || b.ms < bare.ms)
            bare = b;
        if (engine.ms < 0 || e.ms < engine.ms)
            engine = e;
    }
    const QString mismatch = compareOutputs(barePdf, enginePdf, pages);
    const Result small = child(QStringLiteral("engine"), pages / 10);
    const double ratio = engine.ms / bare.ms;
    out << QStringLiteral("report engine, %1 A4 pages x %2 lines to PDF\n").arg(pages).arg(LinesPerPage);
    out << QStringLiteral("  bare QPainter loop : %1 ms, peak %2 MB\n")
               .arg(bare.ms, 0, 'f', 0)
               .arg(bare.kb / 1024.0, 0, 'f', 1);
    out << QStringLiteral("  report engine      : %1 ms, peak %2 MB\n")
               .arg(engine.ms, 0, 'f', 0)
               .arg(engine.kb / 1024.0, 0, 'f', 1);
    out << QStringLiteral("  engine, %1 pages   : peak %2 MB\n")
               .arg(pages / 10)
               .arg(small.kb / 1024.0, 0, 'f', 1);
    out << QStringLiteral("ratio engine / bare : %1 (target <= 1.50)\n").arg(ratio, 0, 'f', 2);
    // Flat memory: ten times the pages may not cost more than a few megabytes over the short run.
    const long growthKb = engine.kb - small.kb;
    out << QStringLiteral("peak growth for %1x the pages: %2 MB (target <= 8 MB)\n")
               .arg(10)
               .arg(growthKb / 1024.0, 0, 'f', 1);
    if (mismatch.isEmpty())
        out << QStringLiteral("output: both PDFs have %1 pages and the same text\n").arg(pages);
    else
        out << QStringLiteral("output: MISMATCH, %1\n").arg(mismatch);
    const bool ok = mismatch.isEmpty() && ratio <= 1.5 && growthKb <= 8 * 1024;
    out << (ok ? "PASS\n" : "FAIL\n");
    return ok ? 0 : 1;
}
