#pragma once

#include "foundation/Db.h"
#include "foundation/schema/Schema.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <vector>

namespace ravo::admin {

class RowSink;

struct DemoOptions
{
    int scale = 1;
    quint64 seed = 1;
    QDate today; // invalid = QDate::currentDate()
};

struct DemoUser
{
    QString userId;
    QString password;
    QString company;
    QString kind; // "supplier" or "store"
    QString name;
    QString account; // the company's business number, typed at the portal's login
};

struct DemoResult
{
    QList<DemoUser> users;
    QMap<QString, qint64> rowCounts; // table -> rows written
};

// Fills a realistic, deterministic demo platform. The caller has created the schema and owns the
// transaction on both connections. Tables it fills are emptied first, so running it twice gives the same
// rows. (Every declared table is emptied, not only those it fills: the demo's counters start afresh, so older
// claims, session logs and locks would clash with the numbers handed out next.)
bool fillDemo(const Db &central, const Db &credentials, const DemoOptions &options, DemoResult *result,
              DbError *error);

namespace demo {

// "YYYMMDD" with the year counted from 1911.
QString rocDate(const QDate &date);
// "YYYMM".
QString rocYearMonth(const QDate &date);

// Name of a slip type as the stores print it: "訂購單", "退貨單", "詢價單", "補貨建議單".
QString slipTypeName(const QString &slipCode);

// The one-line text and the body of the notice a store leaves for the supplier of a new slip.
QString noticeSubject(const QString &storeShortName, const QString &slipCode, const QString &slipNo);
QString noticeBody(const QString &storeCode, const QString &storeShortName, const QString &slipCode,
                   const QString &slipNo, const QString &slipDate, const QString &vendorNo, int lines,
                   double total);

// The EAN-13 check digit of the first 12 digits.
int ean13CheckDigit(const QString &first12);

struct Field
{
    Field(const char *n, QVariant v) : name(n), value(std::move(v)) {}
    QLatin1String name;
    QVariant value;
};

// Writes rows of one table through a RowSink, keeping only the columns the database really has and
// fitting each value to the declared column (text cut to its width, numbers as numbers), so that every
// engine stores the same thing. Every row must name the same columns in the same order. Only one
// writer may be open on a connection at a time (COPY on PostgreSQL).
class TableWriter
{
public:
    TableWriter(const Db &db, const schema::Database *declared, const QString &table);
    ~TableWriter();
    TableWriter(const TableWriter &) = delete;
    TableWriter &operator=(const TableWriter &) = delete;

    bool add(std::initializer_list<Field> fields, DbError *error);
    bool finish(DbError *error);
    qint64 rows() const { return m_rows; }
    const QString &table() const { return m_table; }
    // Columns named by the rows that the table does not have (left out of the insert).
    const QStringList &missingColumns() const { return m_missing; }

private:
    bool start(std::initializer_list<Field> fields, DbError *error);
    QVariant fit(int slot, const QVariant &value) const;

    struct Slot
    {
        int source = -1; // index in the rows' fields, -1 = filled with `fixed`
        schema::Type type = schema::Type::Text;
        int width = 0;
        bool declared = false;
        QVariant fixed;
    };

    Db m_db;
    const schema::Database *m_declared = nullptr;
    QString m_table;
    std::vector<QByteArray> m_names; // the fields of the first row, to check later rows against
    std::vector<Slot> m_slots;
    QVariantList m_row;
    QStringList m_missing;
    std::unique_ptr<RowSink> m_sink;
    bool m_started = false;
    bool m_finished = false;
    qint64 m_rows = 0;
};

} // namespace demo

} // namespace ravo::admin
