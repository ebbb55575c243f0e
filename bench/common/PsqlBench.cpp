/*
 * Times a program's database work against the same statements run in psql and judges the ratio.
 * The comparison loop opens one psql session per case, warms both sides, alternates timed runs,
 * then checks the program's rows against a separate psql call before printing a verdict.
 * Statements reach psql as text, either prepared with numbered parameters or with the values
 * written in. Rows from both sides pass through the same trimming and joining, so they can be
 * compared as strings. Output goes to one buffered stream, flushed after each verdict and each
 * case.
 */
#include "bench/common/PsqlBench.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>

#include <algorithm>

namespace ravo::bench {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Takes a copy, so the caller's samples keep their order. An even count gives the upper of the two
// middle values: for 1, 2, 3, 4 the index is 2 and the result 3. No samples give 0, which
// verdict() treats as a failure.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString literal(const QVariant &v)
{
    // Numbers of these types go in bare; everything else is quoted with inner quotes doubled, so
    // O'Neil becomes 'O''Neil'.
    const int type = v.metaType().id();
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double)
        return v.toString();
    return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

Prepared prepared(const QString &name, const QString &sql, const Params &params)
{
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    // Names in order of first appearance; a name's position is its parameter number. "a = :x and b
    // = :y and c = :x" becomes "a = $1 and b = $2 and c = $1", and execute passes just two values,
    // x then y.
    QStringList order;
    QString text;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        const QString key = m.captured(1);
        if (!order.contains(key))
            order << key;
        text += sql.mid(last, m.capturedStart() - last) + QLatin1Char('$') +
                QString::number(order.indexOf(key) + 1);
        last = m.capturedEnd();
    }
    text += sql.mid(last);
    QStringList values;
    for (const QString &key : std::as_const(order))
        values << literal(params.value(key));
    // A statement without values is executed without parentheses: "execute s()" is a syntax error.
    return {QStringLiteral("prepare %1 as %2;").arg(name, text),
            values.isEmpty() ? QStringLiteral("execute %1;").arg(name)
                             : QStringLiteral("execute %1(%2);").arg(name, values.join(QStringLiteral(", "))),
            QStringLiteral("deallocate %1;").arg(name)};
}

// -X keeps a user's psqlrc from changing the output and -q drops psql's chatter. The password is
// not among the arguments; callers hand it over in PGPASSWORD.
QStringList psqlArgs(const DbUrl &url)
{
    return {QStringLiteral("-X"), QStringLiteral("-q"),
            QStringLiteral("-h"), url.host,
            QStringLiteral("-p"), QString::number(url.port),
            QStringLiteral("-U"), url.user,
            QStringLiteral("-d"), url.database};
}

QString filled(const QString &sql, const Params &params)
{
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QString text;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        text += sql.mid(last, m.capturedStart() - last) + literal(params.value(m.captured(1)));
        last = m.capturedEnd();
    }
    return text + sql.mid(last);
}

namespace {

QString trimmedRow(const QStringList &fields)
{
    QStringList out;
    // Only trailing blanks go, since char columns are padded on the right: "ab  " and " c" give
    // "ab| c".
    for (QString f : fields) {
        while (f.endsWith(QLatin1Char(' ')))
            f.chop(1);
        out << f;
    }
    return out.join(QLatin1Char('|'));
}

} // namespace

QStringList psqlRows(const DbUrl &url, const QString &sql)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!url.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), url.password);
    p.setProcessEnvironment(env);
    // Unaligned, tuples-only output puts one row on a line. The unit separator divides the fields,
    // so a '|' inside a value does not split it.
    p.start(QStringLiteral("psql"), psqlArgs(url) << QStringLiteral("-A") << QStringLiteral("-t")
                                                  << QStringLiteral("-F") << QStringLiteral("\x1f")
                                                  << QStringLiteral("-c") << sql);
    p.waitForFinished(300000);
    QStringList rows;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            rows << trimmedRow(line.split(QChar(0x1f)));
    }
    // Errors are printed but not returned: a failed statement shows up to the caller as missing
    // rows.
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (!err.isEmpty())
        out() << "psql: " << err << "\n";
    return rows;
}

QString rowText(const QSqlRecord &record)
{
    QStringList fields;
    for (int i = 0; i < record.count(); ++i)
        fields << Db::text(record.value(i));
    return trimmedRow(fields);
}

bool verdict(const QString &name, double ratio, double target, bool atLeast, const QString &detail,
             bool resultsRight)
{
    // A ratio of 0 means nothing was measured. Without the test for it, an "at most" target would
    // pass on no data.
    const bool pass = resultsRight && ratio > 0 && (atLeast ? ratio >= target : ratio <= target);
    const QString line = QStringLiteral("%1 %2  ratio %3 (target %4 %5)%6")
                             .arg(name.leftJustified(28))
                             .arg(pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"))
                             .arg(ratio, 0, 'f', 2)
                             .arg(atLeast ? QStringLiteral(">=") : QStringLiteral("<="))
                             .arg(target, 0, 'f', 2)
                             .arg(detail.isEmpty() ? QString() : QStringLiteral("  ") + detail);
    out() << line << "\n";
    out().flush();
    const QString summary = qEnvironmentVariable("RAVO_BENCH_SUMMARY");
    if (!summary.isEmpty()) {
        // Appending lets several verdicts, from one benchmark or many, gather in the same file.
        QFile f(summary);
        if (f.open(QIODevice::Append | QIODevice::Text))
            f.write(line.toUtf8() + '\n');
    }
    return pass;
}

namespace {

bool preparable(const QString &sql)
{
    // Decides on the first word alone: "create table t" gives "create" and is sent unprepared.
    const QString head = sql.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
    return head == QLatin1String("select") || head == QLatin1String("insert") ||
           head == QLatin1String("update") || head == QLatin1String("delete") ||
           head == QLatin1String("with");
}

} // namespace

PsqlSession::PsqlSession(const DbUrl &url)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!url.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), url.password);
    m_p.setProcessEnvironment(env);
    // Error messages and timing lines arrive in one stream, so run() reads a single buffer. Query
    // rows go to /dev/null and never mix with them.
    m_p.setProcessChannelMode(QProcess::MergedChannels);
    m_p.start(QStringLiteral("psql"), psqlArgs(url) << QStringLiteral("-o") << QStringLiteral("/dev/null"));
    m_p.waitForStarted();
    m_p.write("\\timing on\n");
}

PsqlSession::~PsqlSession()
{
    // Quitting and closing the input both end psql; the wait gives it up to ten seconds to leave
    // by itself.
    m_p.write("\\q\n");
    m_p.closeWriteChannel();
    m_p.waitForFinished(10000);
}

double PsqlSession::run(const Case &c)
{
    QString script;
    int n = 0;
    // Number of timing lines to wait for, one per statement psql executes. A select and a create
    // make 3 + 1 = 4. It has to match the script exactly: too high and the loop waits for the
    // timeout, too low and leftover lines count towards the next run.
    int expected = 0;
    for (const auto &[sql, params] : c.statements) {
        if (!preparable(sql)) {
            script += sql + QStringLiteral(";\n");
            ++expected;
            continue;
        }
        // Numbering restarts with each run; the names can be reused because every prepared
        // statement is deallocated in the same script.
        const Prepared p = prepared(QStringLiteral("bench_%1").arg(++n), sql, params);
        script +=
            p.prepare + QLatin1Char('\n') + p.execute + QLatin1Char('\n') + p.deallocate + QLatin1Char('\n');
        expected += 3;
    }
    m_p.write(script.toUtf8());
    static const QRegularExpression time(QStringLiteral("Time: ([0-9.]+) ms"));
    double sum = 0;
    int seen = 0;
    while (seen < expected) {
        // Output arrives in arbitrary pieces, so only complete lines are taken and an unfinished
        // one stays in the buffer until more comes. The 120 s limit applies to each wait, not to
        // the whole run.
        const qsizetype eol = m_buffer.indexOf('\n');
        if (eol < 0) {
            if (!m_p.waitForReadyRead(120000))
                return -1;
            m_buffer += m_p.readAll();
            continue;
        }
        const QString line = QString::fromUtf8(m_buffer.left(eol));
        m_buffer.remove(0, eol + 1);
        const auto m = time.match(line);
        if (m.hasMatch()) {
            sum += m.captured(1).toDouble();
            ++seen;
        } else if (!line.trimmed().isEmpty()) {
            out() << "psql: " << line << "\n";
        }
    }
    return sum;
}

void explain(const Db &db, const Case &c)
{
    for (const auto &[sql, params] : c.statements) {
        // EXPLAIN ANALYZE really executes the statement, so those that could change data are left
        // out.
        if (!sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
            continue;
        const QString filledSql = filled(sql, params);
        DbError error;
        out() << "-- " << filledSql << "\n";
        for (const QSqlRecord &row :
             db.records(QStringLiteral("explain (analyze, buffers) ") + filledSql, {}, &error))
            out() << row.value(0).toString() << "\n";
        if (error)
            out() << "explain failed: " << error.text() << "\n";
        out() << "\n";
    }
}

bool compare(const DbUrl &url, const std::vector<Case> &cases, int repeats, double target,
             const std::function<void(const Case &)> &afterCase)
{
    bool allWithin = true;
    for (const Case &c : cases) {
        // A fresh session for each case, closed at the end of its iteration.
        PsqlSession psql(url);
        for (int w = 0; w < 2; ++w) {
            c.run(); // warm the caches and both sessions
            psql.run(c);
        }
        // Taken in turns, one run of each side after the other, so that whatever else the machine is
        // doing weighs on both alike.
        std::vector<double> ours, theirs;
        for (int r = 0; r < repeats; ++r) {
            QElapsedTimer t;
            t.start();
            c.run();
            // Nanoseconds to milliseconds, the unit psql reports.
            ours.push_back(t.nsecsElapsed() / 1e6);
            const double one = psql.run(c);
            if (one >= 0)
                theirs.push_back(one);
        }
        // Each run is paired with the psql run right after it; the median of the pairs' ratios is what
        // the target is judged on, as it is least moved by the rest of the machine's work.
        std::vector<double> pairs;
        for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
            if (theirs[i] > 0)
                pairs.push_back(ours[i] / theirs[i]);
        }
        // With program times 6, 5, 9 and psql times 5, 5, 6 the ratios are 1.2, 1.0 and 1.5, so
        // 1.2 is judged. The medians printed below are for information only.
        const double ratio = median(pairs);
        out() << QStringLiteral("%1: program %2 ms, psql %3 ms (medians of %4 runs; fastest %5 / %6 ms)\n")
                     .arg(c.title)
                     .arg(median(ours), 0, 'f', 2)
                     .arg(median(theirs), 0, 'f', 2)
                     .arg(repeats)
                     .arg(*std::min_element(ours.begin(), ours.end()), 0, 'f', 2)
                     .arg(theirs.empty() ? 0.0 : *std::min_element(theirs.begin(), theirs.end()), 0, 'f', 2);
        // A fast answer that differs from psql's is no answer: the rows are compared before the time counts.
        bool same = true;
        QString detail;
        if (c.programRows) {
            // Describes the last timed run, so it is read before anything runs the case again.
            const QStringList ours = c.programRows();
            QStringList theirs;
            for (const QString &sql : c.checkSql)
                theirs += psqlRows(url, sql);
            // Order counts as well as content, so the check statements must return rows in the
            // program's order.
            same = ours == theirs;
            detail = same ? QStringLiteral("results agree (%1 lines)").arg(ours.size())
                          : QStringLiteral("RESULTS DIFFER from psql's");
            if (!same) {
                out() << "  program: " << ours.mid(0, 5).join(QStringLiteral(" / ")) << "\n";
                out() << "  psql:    " << theirs.mid(0, 5).join(QStringLiteral(" / ")) << "\n";
            }
        }
        // Called before the results are combined, so a case after a failed one still gets its
        // verdict line.
        const bool met = verdict(c.title, ratio, target, false, detail, same);
        allWithin = allWithin && met;
        if (afterCase)
            afterCase(c);
        out().flush();
    }
    return allWithin;
}

} // namespace ravo::bench
