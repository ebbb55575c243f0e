/*
 * Presents a libpq result through QSqlResult, so that QSqlQuery can step through it and read typed
 * values. The constructor sorts the result into rows, a command without rows, or an error, and the
 * other methods rely on the active and select flags it sets. fetch() only moves the position,
 * since the whole answer is already in memory; data() then converts the server's text at that
 * position. The object owns the result and clears it when destroyed.
 */
#include "foundation/ServerRows.h"

#include "foundation/PgClient.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <cmath>
#include <cstdlib>

namespace ravo {

namespace {
// Type identifiers from the server's catalogue (pg_type.oid); stable across versions.
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    NumericOid = 1700,
};

// Used by both data() and record(), so a column's declared type and its decoded values follow one
// table. A type not listed is read as text.
QMetaType::Type metaTypeOf(Oid type)
{
    switch (type) {
    case BoolOid:
        return QMetaType::Bool;
    case Int8Oid:
        return QMetaType::LongLong;
    case Int2Oid:
    case Int4Oid:
    case OidOid:
        return QMetaType::Int;
    case NumericOid:
    case Float4Oid:
    case Float8Oid:
        return QMetaType::Double;
    case DateOid:
        return QMetaType::QDate;
    case TimeOid:
        return QMetaType::QTime;
    case TimestampOid:
    case TimestampTzOid:
        return QMetaType::QDateTime;
    case ByteaOid:
        return QMetaType::QByteArray;
    default:
        return QMetaType::QString;
    }
}
} // namespace

ServerRows::ServerRows(const QSqlDriver *driver, PGresult *result, const QString &failureWhenNull)
    : QSqlResult(driver), m_result(result)
{
    setForwardOnly(true);
    // A null result means libpq could not even build an answer; it is treated as a fatal error and
    // worded with failureWhenNull.
    const ExecStatusType status = m_result ? pq::resultStatus(m_result) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        // A query that found no rows still counts as a select, with size 0; a plain insert or
        // update does not, and size() gives -1 for it.
        setSelect(status == PGRES_TUPLES_OK);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
        return;
    }
    const QString message =
        m_result ? QString::fromUtf8(pq::resultErrorMessage(m_result)).trimmed() : failureWhenNull;
    const char *state = m_result ? pq::resultErrorField(m_result, PG_DIAG_SQLSTATE) : nullptr;
    setLastError(QSqlError(QStringLiteral("Unable to execute statement"), message, QSqlError::StatementError,
                           state ? QString::fromLatin1(state) : QString()));
}

ServerRows::~ServerRows()
{
    pq::clear(m_result);
}

bool ServerRows::fetch(int row)
{
    // The row < 0 test also covers fetchLast() on an empty result, which asks for row 0 - 1 = -1.
    if (!isActive() || !isSelect() || row < 0 || row >= size())
        return false;
    setAt(row);
    return true;
}

int ServerRows::size()
{
    return isSelect() ? pq::ntuples(m_result) : -1;
}

int ServerRows::numRowsAffected()
{
    // cmdTuples() returns the count as text, and an empty text for commands that have none, which
    // atoi() turns into 0.
    return m_result ? std::atoi(pq::cmdTuples(m_result)) : -1;
}

bool ServerRows::isNull(int field)
{
    return pq::getisnull(m_result, at(), field) != 0;
}

QVariant ServerRows::data(int field)
{
    if (field < 0 || field >= pq::nfields(m_result) || at() < 0)
        return {};
    const QMetaType::Type type = metaTypeOf(pq::ftype(m_result, field));
    // Tested before the value is read, because a null field's text is empty and would pass for an
    // empty string or a zero. The null returned still carries the column's type.
    if (pq::getisnull(m_result, at(), field))
        return QVariant(QMetaType(type));
    const char *value = pq::getvalue(m_result, at(), field);
    // Wraps the text in m_result without copying it, so nothing returned from here may keep hold
    // of raw; the conversions below all produce values of their own.
    const QByteArray raw = QByteArray::fromRawData(value, qstrlen(value));
    switch (type) {
    case QMetaType::Bool:
        return value[0] == 't';
    case QMetaType::LongLong:
        return raw.toLongLong();
    case QMetaType::Int:
        return raw.toInt();
    case QMetaType::Double: {
        // Under the high precision policy a numeric stays text, keeping digits that a double would
        // round away. float4 and float8 are converted regardless.
        if (pq::ftype(m_result, field) == NumericOid && numericalPrecisionPolicy() == QSql::HighPrecision)
            return QString::fromLatin1(raw);
        bool ok = false;
        const double number = raw.toDouble(&ok);
        if (ok)
            return number;
        if (qstricmp(value, "NaN") == 0)
            return std::nan("");
        if (qstricmp(value, "Infinity") == 0)
            return HUGE_VAL;
        if (qstricmp(value, "-Infinity") == 0)
            return -HUGE_VAL;
        return {};
    }
    case QMetaType::QDate:
        return QDate::fromString(QString::fromLatin1(raw), Qt::ISODate);
    case QMetaType::QTime:
        return QTime::fromString(QString::fromLatin1(raw), Qt::ISODate);
    case QMetaType::QDateTime:
        return QDateTime::fromString(QString::fromLatin1(raw), Qt::ISODateWithMs);
    case QMetaType::QByteArray: {
        size_t length = 0;
        unsigned char *bytes = pq::unescapeBytea(reinterpret_cast<const unsigned char *>(value), &length);
        // The bytes are copied, with their explicit length because bytea may contain zero bytes,
        // before libpq's buffer is released.
        const QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(length));
        pq::freemem(bytes);
        return out;
    }
    default:
        return QString::fromUtf8(raw);
    }
}

QSqlRecord ServerRows::record() const
{
    QSqlRecord out;
    // A failed statement or one without rows yields an empty record, and m_result, possibly null,
    // is not touched.
    if (!isActive() || !isSelect())
        return out;
    for (int i = 0; i < pq::nfields(m_result); ++i)
        out.append(
            QSqlField(QString::fromUtf8(pq::fname(m_result, i)), QMetaType(metaTypeOf(pq::ftype(m_result, i)))));
    return out;
}

} // namespace ravo
