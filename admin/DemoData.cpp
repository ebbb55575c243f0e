/*
 * Loads the demo platform and supplies the text and check-digit helpers for its rows. fillDemo()
 * hands over to DemoBuilder::run(), which builds its model in memory, empties the declared tables,
 * then runs the write steps in a fixed order. A step gets a TableWriter from open(), adds rows and
 * closes it with done(), which also records the row count. The writer opens its bulk load on the
 * first row and takes its columns from that row. A set of connection names shared by the writers
 * stops two loads from overlapping on one connection.
 */
#include "admin/DemoData.h"
#include "admin/DemoBuilder.h"

#include "admin/DemoClaims.h"
#include "admin/DemoMailbox.h"
#include "admin/DemoCompany.h"
#include "admin/DemoInvoices.h"
#include "admin/DemoQuotations.h"
#include "admin/DemoSalesInfo.h"

#include "foundation/library/ImLib.h"

#include "admin/RowSink.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

// The threshold is warning, so the progress lines of run() stay silent unless a logging rule
// enables info for this category.
Q_LOGGING_CATEGORY(lcDemo, "ravo.demo", QtWarningMsg)

namespace ravo::admin {

// ---------------------------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------------------------

namespace demo {

// Gives seven digits: three for the year less 1911, then month and day. 5 March 2024 becomes 113,
// 03 and 05, so "1130305". The fixed width lets plain text comparison follow date order. An
// invalid date gives a null string.
QString rocDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    const int y = date.year() - 1911;
    const char text[7] = {
        char('0' + (y / 100) % 10),    char('0' + (y / 10) % 10),     char('0' + y % 10),
        char('0' + date.month() / 10), char('0' + date.month() % 10), char('0' + date.day() / 10),
        char('0' + date.day() % 10)};
    return QString::fromLatin1(text, 7);
}

QString rocYearMonth(const QDate &date)
{
    return rocDate(date).left(5);
}

QString slipTypeName(const QString &slipCode)
{
    if (slipCode == QLatin1String("P"))
        return QStringLiteral("訂購單");
    if (slipCode == QLatin1String("4"))
        return QStringLiteral("退貨單");
    if (slipCode == QLatin1String("0"))
        return QStringLiteral("詢價單");
    if (slipCode == QLatin1String("S"))
        return QStringLiteral("補貨建議單");
    return slipCode;
}

QString noticeSubject(const QString &storeShortName, const QString &slipCode, const QString &slipNo)
{
    return QStringLiteral("[%1] %2 %3 待取單").arg(storeShortName, slipTypeName(slipCode), slipNo);
}

QString noticeBody(const QString &storeCode, const QString &storeShortName, const QString &slipCode,
                   const QString &slipNo, const QString &slipDate, const QString &vendorNo, int lines,
                   double total)
{
    QStringList out;
    out << QStringLiteral("店碼：%1 %2").arg(storeCode, storeShortName)
        << QStringLiteral("單據類別：%1").arg(slipTypeName(slipCode))
        << QStringLiteral("單據號碼：%1").arg(slipNo) << QStringLiteral("單據日期：%1").arg(slipDate)
        << QStringLiteral("廠商編號：%1").arg(vendorNo) << QStringLiteral("明細筆數：%1").arg(lines);
    // An inquiry asks for prices, so it carries no amount of its own.
    if (slipCode != QLatin1String("0"))
        out << QStringLiteral("合計金額：%1").arg(QString::number(total, 'f', 0));
    out << QStringLiteral("請至 配銷通路平台 取單。");
    return out.join(QStringLiteral("\r\n"));
}

// Weights the digits 1 and 3 in turn from the left and returns what lifts the sum to the next
// multiple of ten. For 471100100100 the sum is 6 + 3 * 9 = 33, so the digit is 7. The outer modulo
// turns 10 into 0 when the sum already ends in 0.
int ean13CheckDigit(const QString &first12)
{
    int sum = 0;
    for (int i = 0; i < 12 && i < first12.size(); ++i)
        sum += (first12.at(i).unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

namespace {

// A COPY occupies its connection until it ends; a second writer on the same connection would fail
// in an obscure way on PostgreSQL only, so it is refused everywhere.
QSet<QString> &busyConnections()
{
    // One set for the whole process, keyed by connection name, because each writer keeps its own
    // Db and could not otherwise see another's load.
    static QSet<QString> busy;
    return busy;
}

// An empty text must stay an empty text: Qt binds a null QString as NULL on SQLite while COPY writes
// it as '', and the two engines would then differ.
const QString &emptyText()
{
    static const QString empty = QStringLiteral("");
    return empty;
}

bool internalError(DbError *error, const QString &table, const QString &text)
{
    if (error)
        *error = DbError{QStringLiteral("demo data: %1 (%2)").arg(text, table), QString(), QString(),
                         QStringLiteral("TableWriter")};
    return false;
}

} // namespace

// Only remembers its arguments. The table is looked at when the first row arrives, so a writer
// without rows never opens a load. The declaration is held by pointer and must outlive the writer.
TableWriter::TableWriter(const Db &db, const schema::Database *declared, const QString &table)
    : m_db(db), m_declared(declared), m_table(table)
{}

TableWriter::~TableWriter()
{
    if (m_started && !m_finished) {
        // Leave the connection usable for the caller's rollback.
        DbError ignored;
        m_sink->end(&ignored);
        busyConnections().remove(m_db.connectionName());
    }
}

bool TableWriter::start(std::initializer_list<Field> fields, DbError *error)
{
    const QString connection = m_db.connectionName();
    if (busyConnections().contains(connection))
        return internalError(error, m_table,
                             QStringLiteral("another bulk load is still open on the connection"));
    const QStringList present = m_db.columnsOf(m_table);
    if (present.isEmpty())
        return internalError(error, m_table, QStringLiteral("table missing from the database"));
    const schema::Table *declared = m_declared ? m_declared->table(m_table) : nullptr;

    QStringList columns;
    int index = 0;
    for (const Field &f : fields) {
        const QString name(f.name);
        m_names.emplace_back(f.name.data(), f.name.size());
        if (!present.contains(name)) {
            // The index moves on past a missing column too, because source must stay the position
            // in the caller's row: of three fields with the second missing, the two slots get 0
            // and 2.
            m_missing << name;
            ++index;
            continue;
        }
        Slot slot;
        slot.source = index++;
        if (const schema::Column *c = declared ? declared->column(name) : nullptr) {
            slot.type = c->type;
            slot.width = c->width;
            slot.declared = true;
        }
        columns << name;
        m_slots.push_back(slot);
    }
    // A column that refuses NULL and has no default still gets a value when no row names it.
    if (declared) {
        // These slots keep source at -1, so add() repeats the fixed value in each row: empty text,
        // the start of 2000, or 0. Without them the database would refuse the insert.
        for (const schema::Column &c : declared->columns) {
            if (!c.notNull || !c.defaultSql.isEmpty() || columns.contains(c.name) ||
                !present.contains(c.name))
                continue;
            Slot slot;
            slot.type = c.type;
            slot.width = c.width;
            slot.declared = true;
            switch (c.type) {
            case schema::Type::Text:
            case schema::Type::Memo:
                slot.fixed = emptyText();
                break;
            case schema::Type::Timestamp:
                slot.fixed = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
                break;
            default:
                slot.fixed = 0;
            }
            columns << c.name;
            m_slots.push_back(slot);
        }
    }
    if (!m_missing.isEmpty())
        qCWarning(lcDemo).noquote() << "table" << m_table << "has no columns"
                                    << m_missing.join(QStringLiteral(", ")) << "- left out";
    if (columns.isEmpty())
        return internalError(error, m_table, QStringLiteral("none of the named columns exists"));
    // The column list and m_slots were filled side by side, so position k means the same column in
    // the slots, the row buffer and the sink.
    m_row.resize(qsizetype(m_slots.size()));
    m_sink = makeRowSink(m_db);
    if (!m_sink->begin(m_table, columns, error))
        return false;
    // Marked busy only once begin() has succeeded. The destructor clears the mark only for a
    // started writer, so marking earlier would block the connection after a failed begin().
    busyConnections().insert(connection);
    m_started = true;
    return true;
}

// Brings one value to the form its column is declared with. An invalid QVariant means NULL and
// passes through, while a null QString becomes empty text. Long text is cut silently, so width 4
// keeps "ABCD" of "ABCDE"; width 0 means no limit.
QVariant TableWriter::fit(int slot, const QVariant &value) const
{
    const Slot &s = m_slots[size_t(slot)];
    if (!value.isValid())
        return value; // NULL
    if (!s.declared)
        return value.typeId() == QMetaType::QString && value.toString().isNull() ? QVariant(emptyText())
                                                                                 : value;
    switch (s.type) {
    case schema::Type::Text:
    case schema::Type::Memo: {
        if (value.typeId() == QMetaType::QString) {
            const QString &t = *static_cast<const QString *>(value.constData());
            if (t.isNull())
                return emptyText();
            if (s.width > 0 && t.size() > s.width)
                return t.left(s.width);
            return value;
        }
        // Fifteen significant digits drop binary rounding noise, so 0.1 + 0.2 is stored as 0.3 and
        // 3.0 as plain 3.
        QString t = value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'g', 15)
                                                        : value.toString();
        if (s.width > 0 && t.size() > s.width)
            t.truncate(s.width);
        return t.isNull() ? emptyText() : t;
    }
    case schema::Type::Integer:
    case schema::Type::SmallInt:
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            return value;
        return QVariant(value.toLongLong());
    case schema::Type::Real:
        if (value.typeId() == QMetaType::Double)
            return value;
        return QVariant(value.toDouble());
    case schema::Type::Timestamp:
        return value;
    }
    return value;
}

bool TableWriter::add(std::initializer_list<Field> fields, DbError *error)
{
    if (m_finished)
        return internalError(error, m_table, QStringLiteral("row added after the load ended"));
    if (!m_started) {
        if (!start(fields, error))
            return false;
    } else {
        // Slots point into the row by position, so a row in another order would put values under
        // the wrong columns. Count and names are therefore compared for each later row.
        if (fields.size() != m_names.size())
            return internalError(error, m_table, QStringLiteral("rows name different columns"));
        size_t i = 0;
        for (const Field &f : fields) {
            const QByteArray &n = m_names[i++];
            if (n.size() != f.name.size() || std::memcmp(n.constData(), f.name.data(), size_t(n.size())) != 0)
                return internalError(error, m_table, QStringLiteral("rows name different columns"));
        }
    }
    const Field *base = fields.begin();
    for (size_t k = 0; k < m_slots.size(); ++k) {
        const Slot &s = m_slots[k];
        m_row[qsizetype(k)] = s.source < 0 ? s.fixed : fit(int(k), base[s.source].value);
    }
    if (!m_sink->add(m_row, error))
        return false;
    ++m_rows;
    return true;
}

bool TableWriter::finish(DbError *error)
{
    // Without rows there is nothing to end, so this succeeds and only bars later add() calls. A
    // repeated call also returns true, so the first result is the one to check.
    if (!m_started || m_finished) {
        m_finished = true;
        return true;
    }
    m_finished = true;
    busyConnections().remove(m_db.connectionName());
    return m_sink->end(error);
}

} // namespace demo

} // namespace ravo::admin

namespace ravo::admin::demobuild {

// A missing table counts as already empty. The name is pasted into the SQL because an identifier
// cannot be bound, so pass only declared table names.
bool DemoBuilder::empty(const Db &db, const QString &table, DbError *error)
{
    if (!db.tableExists(table))
        return true;
    const QString sql = db.dialect().isPostgreSQL() ? QStringLiteral("truncate table ") + table
                                                    : QStringLiteral("delete from ") + table;
    return db.run(sql, {}, error, "demo: empty table");
}

// The pointer belongs to m_writer and is valid until the next open() or until run() resets the
// writer between steps. Call done() before opening the next table: replacing an unfinished writer
// ends its load and drops any error.
TableWriter *DemoBuilder::open(const Db &db, const QString &table)
{
    // The two databases never share a table name, so the declaration is found by name alone (the
    // credential tables may live in the central database when one connection serves both).
    const schema::Database *declared =
        schema::central().table(table) ? &schema::central() : &schema::credentials();
    m_writer = std::make_unique<TableWriter>(db, declared, table);
    return m_writer.get();
}

// Adds to the count instead of setting it, so a table loaded by several writers shows the sum.
bool DemoBuilder::done(TableWriter &w, DbError *error)
{
    if (!w.finish(error))
        return false;
    m_result->rowCounts[w.table()] += w.rows();
    return true;
}

// Tables worth fresh planner statistics after a large load.
const char *const kLargeTables[] = {"epuslpm", "epuslip", "msg",    "apsale", "ivmast", "powrsa", "powrsb",
                                    "chsabal", "saonli",  "saitfc", "imbaln", "imitem", "safcty"};

bool DemoBuilder::run(DbError *error)
{
    if (m_scale < 1 || m_scale > 1000) {
        if (error)
            *error = DbError{QStringLiteral("demo scale must be between 1 and 1000"), QString(), QString(),
                             QStringLiteral("fillDemo")};
        return false;
    }
    if (!m_result) {
        if (error)
            *error = DbError{QStringLiteral("demo: no result to fill"), QString(), QString(),
                             QStringLiteral("fillDemo")};
        return false;
    }
    *m_result = DemoResult{};
    // Scale 1 gives 300 slips and each further step adds 10000, so scale 3 gives 20300.
    m_slipTotal = 300 + 10000LL * (m_scale - 1);
    // Scale 1 gives 30 and each step adds one, until the cap of 90 is reached at scale 61.
    m_span = std::min(90, 29 + m_scale);

    // The model is built before any table is touched. The order matters: buildItems() walks the
    // vendors, and buildStoreItems() picks from the items.
    buildCompanies();
    buildVendors();
    buildItems();
    buildStoreItems();
    buildUsers();

    // The demo replaces the whole platform, not only the tables it fills: counters start again from
    // the demo's own numbers, so claims, session logs or locks left from before would collide with or
    // point at rows that no longer exist.
    for (const schema::Table &t : schema::central().tables)
        if (!empty(m_central, t.name, error))
            return false;
    for (const schema::Table &t : schema::credentials().tables)
        if (!empty(m_credentials, t.name, error))
            return false;

    QElapsedTimer timer;
    timer.start();
    // Entries run from top to bottom and the first failure ends the run. The name is used only in
    // the progress log, so a new step needs just its line in the right place.
    const std::pair<const char *, bool (DemoBuilder::*)(DbError *)> steps[] = {
        {"codes", &DemoBuilder::writeCodes},
        {"companies", &DemoBuilder::writeCompanies},
        {"vendors", &DemoBuilder::writeVendors},
        {"catalogue", &DemoBuilder::writeCatalogue},
        {"store items", &DemoBuilder::writeStoreItems},
        {"sales", &DemoBuilder::writeSales},
        {"slips", &DemoBuilder::writeSlips},
        {"notices", &DemoBuilder::writeNotices},
        {"released slips", &DemoBuilder::writeReleasedSlips},
        {"system", &DemoBuilder::writeSystem},
        {"users", &DemoBuilder::writeUsers},
        {"counters", &DemoBuilder::writeCounters},
    };
    for (const auto &step : steps) {
        if (!(this->*step.second)(error))
            return false;
        // Destroying the step's writer ends a load it may have left open, so the next step finds
        // the connection free.
        m_writer.reset();
        qCInfo(lcDemo) << "demo" << step.first << "written after" << timer.elapsed() << "ms";
    }
    if (!writeSalesInfoDemo(m_central, m_today, &m_result->rowCounts, error))
        return false;

    // Claim slips over the released slips, once the counters they continue are in place.
    if (!demo::writeClaims(m_central, m_today, error))
        return false;
    // The company-data windows' requests and joint-purchase slips sit on the rows written above.
    if (!demo::writeCompanyRequests(m_central, m_today, error) ||
        !demo::writeJointPurchaseSlips(m_central, m_today, error) ||
        !demo::writeUninvoicedRecords(m_central, m_today, error) ||
        !demo::writeMailbox(m_central, m_today, error))
        return false;
    if (!demo::writeQuotations(m_central, m_today, error))
        return false;

    // Fresh statistics, so the first queries on a large demo get sensible plans.
    if (m_central.dialect().isPostgreSQL())
        for (const char *t : kLargeTables)
            if (!m_central.run(QStringLiteral("analyze ") + S(t), {}, error, "demo: analyze"))
                return false;
    return true;
}

} // namespace ravo::admin::demobuild

namespace ravo::admin {

using demobuild::DemoBuilder;

bool fillDemo(const Db &central, const Db &credentials, const DemoOptions &options, DemoResult *result,
              DbError *error)
{
    // The builder lives for this call only. On a failed return its writer is destroyed with it,
    // which ends an open load before the caller rolls back.
    DemoBuilder builder(central, credentials, options, result);
    return builder.run(error);
}

} // namespace ravo::admin
