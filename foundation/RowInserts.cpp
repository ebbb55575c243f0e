/*
 * Turns rows of text into insert statements paired with their bound parameters, without sending
 * them. PostgreSQL gets one statement with an array per column, other engines get batches of value
 * tuples. Values travel as parameters, whereas table and column names go into the SQL text as
 * given.
 */
#include "foundation/RowInserts.h"

#include <algorithm>

namespace ravo {

namespace {

// A PostgreSQL array literal of text values: every element quoted, so blanks, commas, braces and
// "NULL" stay the text they are.
QString textArray(const QList<QStringList> &rows, qsizetype column)
{
    QString out = QStringLiteral("{");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QString value = rows.at(r).value(column);
        // Backslashes are doubled before quotes are escaped: a"b becomes a\"b. In the other order
        // the backslash added for the quote would itself be doubled, and the quote would end the
        // element early.
        value.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        if (r > 0)
            out += QLatin1Char(',');
        out += QLatin1Char('"') + value + QLatin1Char('"');
    }
    return out + QLatin1Char('}');
}

} // namespace

QList<std::pair<QString, Params>> insertTextRows(const SqlDialect &dialect, const QString &table,
                                                 const QStringList &columns, const QList<QStringList> &rows)
{
    QList<std::pair<QString, Params>> out;
    if (rows.isEmpty())
        return out;
    const QString head =
        QStringLiteral("insert into %1 (%2) ").arg(table, columns.join(QStringLiteral(", ")));
    if (dialect.isPostgreSQL()) {
        QStringList arrays;
        Params params;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const QString name = QStringLiteral("a%1").arg(c);
            arrays << QStringLiteral("cast(:%1 as text[])").arg(name);
            params.insert(name, textArray(rows, c));
        }
        // unnest() walks the arrays side by side, so element r of each one forms row r.
        // textArray() adds one element per row even when a row is short, which keeps the arrays
        // equally long.
        out.append({head + QStringLiteral("select * from unnest(") + arrays.join(QStringLiteral(", ")) +
                        QLatin1Char(')'),
                    params});
        return out;
    }
    const int perStatement = 100;
    // 250 rows give three statements, of 100, 100 and 50 rows.
    for (qsizetype first = 0; first < rows.size(); first += perStatement) {
        QStringList tuples;
        Params params;
        for (qsizetype r = first; r < std::min<qsizetype>(rows.size(), first + perStatement); ++r) {
            QStringList names;
            for (qsizetype c = 0; c < columns.size(); ++c) {
                // Numbering restarts with each batch, so row 100, column 2 is v0_2 again and full
                // batches share the same SQL text.
                const QString name = QStringLiteral("v%1_%2").arg(r - first).arg(c);
                names << QLatin1Char(':') + name;
                params.insert(name, rows.at(r).value(c));
            }
            tuples << QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        out.append({head + QStringLiteral("values ") + tuples.join(QStringLiteral(", ")), params});
    }
    return out;
}

} // namespace ravo
