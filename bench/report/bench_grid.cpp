// A work-window grid bound to a 100,000-row query result: scrolls it from top to bottom and back in
// 200 steps, painting each, and reports the time of a step and the peak resident memory.
//
//   bench_grid [postgresql://...]   SQLite in a scratch file unless a PostgreSQL URL is given

#include "foundation/DbUrl.h"
#include "foundation/workwindow/PagedQueryModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace ravo;

namespace {

// Returns the first number after the key: "VmRSS:   51234 kB" gives 51234. The key must include
// the colon, or the colon would be read as the value. Without such a line, or without /proc, the
// result is -1.
long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which picks the platform then; a value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    DbUrl url = argc > 1 ? DbUrl::parse(QString::fromLocal8Bit(argv[1]))
                         : DbUrl::parse(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("grid.db")));
    DbError e;
    if (!openDbUrl(url, QStringLiteral("grid"), true, &e)) {
        out << "cannot open " << url.display() << ": " << e.text() << "\n";
        return 2;
    }
    const Db db(QStringLiteral("grid"));
    // Removes a table left by an interrupted run, which would make the create fail.
    db.run(QStringLiteral("drop table if exists bench_grid"));
    db.run(
        QStringLiteral("create table bench_grid (k integer primary key, code varchar(15), name varchar(40), "
                       "qty integer, amt real, remark varchar(60))"));
    // The database generates the rows itself, so they never pass through this process as separate
    // inserts.
    if (!db.run(QStringLiteral(
                    "with recursive seq(i) as (select 1 union all select i + 1 from seq where i < 100000) "
                    "insert into bench_grid select i, 'C' || i, '商品名稱 ' || i, i % 50, i * 1.5, "
                    "'備註欄位的文字內容 ' || i from seq"),
                {}, &e)) {
        out << "fill failed: " << e.text() << "\n";
        return 2;
    }
    // Read after the fill and before the model exists, as the baseline for the peak.
    const long before = statusKb("VmRSS:");

    PagedQueryModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(1000, 700);
    view.show();
    QElapsedTimer timer;
    timer.start();
    model.setQuery(db, QStringLiteral("select k, code, name, qty, amt, remark from bench_grid order by k"));
    // Grabbing paints the view at once, without an event loop, so the time covers the query and
    // the first paint.
    view.grab();
    const double openMs = timer.nsecsElapsed() / 1e6;

    double slowest = 0;
    std::vector<double> steps;
    QScrollBar *bar = view.verticalScrollBar();
    for (int step = 0; step <= 200; ++step) {
        // Runs from 0 up to 100 and back to 0: step 150 gives 50, the middle of the range on the
        // way up.
        const int i = step <= 100 ? step : 200 - step;
        timer.restart();
        // The product is formed in 64 bits, so a long scroll range cannot overflow before the
        // division.
        bar->setValue(int(qint64(bar->maximum()) * i / 100));
        view.grab();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (qEnvironmentVariableIsSet("BENCH_GRID_TRACE"))
            out << step << " " << ms << "\n";
        slowest = qMax(slowest, ms);
        steps.push_back(ms);
    }
    db.run(QStringLiteral("drop table bench_grid"));
    // VmHWM is the highest resident size since the process started, so it covers the fill as well
    // as the scrolling.
    const long peak = statusKb("VmHWM:");
    out << "grid over " << model.rowCount() << " rows (" << url.display() << ")\n";
    out << QStringLiteral("  open and first paint : %1 ms\n").arg(openMs, 0, 'f', 1);
    std::sort(steps.begin(), steps.end());
    // Steps 0 to 200 make 201 values, so index 100 is the true middle.
    const double median = steps[steps.size() / 2];
    out << QStringLiteral("  median scroll step   : %1 ms (target <= 50 ms)\n").arg(median, 0, 'f', 1);
    out << QStringLiteral("  slowest scroll step  : %1 ms\n").arg(slowest, 0, 'f', 1);
    out << QStringLiteral("  resident before grid : %1 MB\n").arg(before / 1024.0, 0, 'f', 1);
    out << QStringLiteral("  peak resident        : %1 MB (target < 100 MB)\n").arg(peak / 1024.0, 0, 'f', 1);
    // The median decides: on a shared machine single steps catch other programs' bursts.
    const bool ok = median <= 50 && peak < 100 * 1024;
    out << (ok ? "PASS\n" : "FAIL\n");
    // 0 means both targets were met, 1 that one was missed; 2 is returned above when the database
    // could not be prepared.
    return ok ? 0 : 1;
}
