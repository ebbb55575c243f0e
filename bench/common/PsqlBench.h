#pragma once

// What the benchmarks that hold the programs against psql share: the statements as psql runs them
// (PREPARE / EXECUTE / DEALLOCATE with the values Qt's driver would send), one psql session kept open
// per case with its \timing summed, and the plans printed with EXPLAIN (ANALYZE, BUFFERS).

#include "foundation/Db.h"
#include "foundation/DbUrl.h"

#include <QProcess>
#include <QTextStream>

#include <functional>
#include <vector>

namespace ravo::bench {

QTextStream &out();
double median(std::vector<double> v);

struct Prepared
{
    QString prepare;
    QString execute;
    QString deallocate;
};

QString literal(const QVariant &v);
Prepared prepared(const QString &name, const QString &sql, const Params &params);

struct Case
{
    QString title;
    QList<std::pair<QString, Params>> statements; // as the program sends them, in order
    std::function<void()> run;                    // the program's own work
    // What the program's last run found, a row a line with fields joined by '|', and the statements
    // (values filled in) whose rows psql must print the same for the times to count.
    std::function<QStringList()> programRows;
    QStringList checkSql;
};

QStringList psqlArgs(const DbUrl &url);

// `sql` with each :name replaced by its value as a literal.
QString filled(const QString &sql, const Params &params);
// The rows psql prints for `sql`, fields joined by '|' and trimmed of the padding of char columns.
QStringList psqlRows(const DbUrl &url, const QString &sql);
// The fields of a record as psqlRows prints them.
QString rowText(const QSqlRecord &record);

// Prints a benchmark's one-line result and adds it to the summary file bench/run.sh collects
// (RAVO_BENCH_SUMMARY): PASS when `ratio` is at most `target` (or at least, with atLeast) and the
// results were right.
bool verdict(const QString &name, double ratio, double target, bool atLeast = false,
             const QString &detail = QString(), bool resultsRight = true);

// One psql session kept open for the whole case, so that its connection is as warm as the program's;
// each run's statements are written to it and its \timing lines read back and summed. Statements that
// cannot be prepared (create, drop, analyze) are sent as they are.
class PsqlSession
{
public:
    explicit PsqlSession(const DbUrl &url);
    ~PsqlSession();
    // Milliseconds of one run of the case's statements; -1 when psql did not answer.
    double run(const Case &c);

private:
    QProcess m_p;
    QByteArray m_buffer;
};

// The plans of the case's statements as the program's own session gets them.
void explain(const Db &db, const Case &c);

// Times every case against psql in turns and prints the medians; true when every ratio is within
// `target` and every case's rows agree with psql's.
// `afterCase` may print more about a case once it is timed.
bool compare(const DbUrl &url, const std::vector<Case> &cases, int repeats, double target = 1.2,
             const std::function<void(const Case &)> &afterCase = {});

} // namespace ravo::bench
