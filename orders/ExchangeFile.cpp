/*
 * Turns a list of slip lines into a dBase table through shapelib. One static column list drives
 * everything: write() creates the fields from it, then walks it again for each line to pick the
 * source value, convert it and store it. Text and field names pass through big5Cell(), which fits
 * them to a byte width, while numbers are rounded before storing. The table is built in a partial
 * file that takes the target name only after the handle has been closed. The functions are static
 * and share no state except the constant column list.
 */
#include "orders/ExchangeFile.h"

#include "foundation/Clock.h"
#include "foundation/Db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <shapefil.h>

#include <cmath>

namespace ravo::orders {

namespace {

// The language driver byte of the header: 0x78 names Big5 (code page 950), so readers that honour it
// need no separate code-page file.
const char *const Big5LanguageDriver = "LDID/120";

// Owns one shapelib handle so that each return path in write() closes it. Copying is disabled
// because two owners would close the same handle twice.
class DbfHandle
{
public:
    explicit DbfHandle(DBFHandle h) : m_h(h) {}
    ~DbfHandle() { close(); }
    DbfHandle(const DbfHandle &) = delete;
    DbfHandle &operator=(const DbfHandle &) = delete;
    DBFHandle get() const { return m_h; }
    // Can be called early and again by the destructor: the handle is nulled after the first close,
    // so the second call does nothing. A handle that failed to open is null and is skipped too.
    void close()
    {
        if (m_h)
            DBFClose(m_h);
        m_h = nullptr;
    }

private:
    DBFHandle m_h;
};

} // namespace

// The order here is the field order in the file, and write() uses the list index as the field
// number. Inserting or moving an entry therefore shifts the layout that readers of the file see.
const QList<ExchangeFile::Column> &ExchangeFile::columns()
{
    using K = Kind;
    static const QList<Column> list{
        {QStringLiteral("店碼"), K::Text, 6, 0, QStringLiteral("bran_comp"), 0},
        {QStringLiteral("單據號碼"), K::Text, 12, 0, QStringLiteral("slip_no"), 0},
        {QStringLiteral("項次"), K::Text, 2, 0, QStringLiteral("slip_seq"), 0},
        {QStringLiteral("單據日期"), K::Text, 7, 0, QStringLiteral("slip_date"), 0},
        {QStringLiteral("廠商編號"), K::Text, 8, 0, QStringLiteral("fcty_no"), 0},
        {QStringLiteral("條碼"), K::Text, 15, 0, QStringLiteral("item_no"), 0},
        {QStringLiteral("單品品名"), K::Text, 30, 0, QStringLiteral("item_name"), 0},
        {QStringLiteral("單品簡稱"), K::Text, 16, 0, QStringLiteral("item_nbname"), 0},
        {QStringLiteral("規格"), K::Text, 6, 0, QStringLiteral("item_spec"), 0},
        {QStringLiteral("單位"), K::Text, 2, 0, QStringLiteral("unit_1"), 0},
        {QStringLiteral("箱包裝量"), K::Number, 10, 0, QStringLiteral("pack_qty1"), 0},
        {QStringLiteral("分類編號"), K::Text, 8, 0, QStringLiteral("class"), 0},
        {QStringLiteral("廠商貨號"), K::Text, 15, 0, QStringLiteral("fcty_item"), 0},
        {QStringLiteral("採購量"), K::Number, 10, 0, QStringLiteral("sug_qty"), 0},
        {QStringLiteral("單價"), K::Number, 10, 3, QString(), 0},
        {QStringLiteral("折扣率"), K::Number, 10, 3, QString(), 1},
        {QStringLiteral("折讓金額"), K::Number, 10, 3, QString(), 0},
        {QStringLiteral("小計金額"), K::Number, 10, 0, QString(), 0},
        {QStringLiteral("搭贈量"), K::Number, 10, 0, QStringLiteral("sent_qty"), 0},
        {QStringLiteral("採購人員"), K::Text, 8, 0, QStringLiteral("buyer"), 0},
        {QStringLiteral("贈送項"), K::Text, 1, 0, QStringLiteral("sent_yn"), 0},
    };
    return list;
}

QString ExchangeFile::fileName(const QString &slipNo)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9-]+$"));
    // An empty number fails as well, since the pattern needs at least one character.
    if (!safe.match(slipNo).hasMatch())
        return QString();
    return QStringLiteral("oe") + slipNo + QStringLiteral(".dbf");
}

QByteArray ExchangeFile::big5Cell(const QString &text, int width, bool *replaced)
{
    QByteArray out;
    bool lost = false;
    // The loop advances by UTF-16 units, but the width is counted in encoded bytes.
    for (qsizetype i = 0; i < text.size();) {
        // One character, a surrogate pair included, at a time: its bytes either fit whole or not at all.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n;
        // Fresh converters for every character: resetState() keeps an earlier character's error.
        QStringEncoder encoder("Big5");
        QStringDecoder decoder("Big5");
        QByteArray bytes = encoder.isValid() ? encoder.encode(ch) : QByteArray();
        // Decoding the bytes again catches a converter that substitutes another character without
        // reporting an error. If no Big5 converter is available, the bytes are empty and every
        // character ends up here.
        if (bytes.isEmpty() || encoder.hasError() || decoder.decode(bytes) != ch || decoder.hasError()) {
            bytes = QByteArrayLiteral("?");
            lost = true;
        }
        // Stopping, rather than skipping, keeps the result a prefix of the text. With width 6, "A"
        // and three two-byte characters need 7 bytes, so the last is dropped and 5 bytes remain. A
        // cut alone does not set the replaced flag.
        if (out.size() + bytes.size() > width)
            break;
        out += bytes;
    }
    if (replaced)
        *replaced = lost;
    return out;
}

bool ExchangeFile::write(const QString &path, const QList<QVariantMap> &lines,
                         QList<Replacement> *replacements, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        return fail(QStringLiteral("無法建立目錄 ") + target.absolutePath());
    // Written beside the target under a name of its own and moved over it at the end, so a failed
    // export leaves the earlier file as it was.
    const QString partial = target.absoluteDir().filePath(
        QStringLiteral(".%1-%2.dbf").arg(target.completeBaseName()).arg(QCoreApplication::applicationPid()));
    // The name depends only on the target and the process id, so a leftover from an earlier
    // attempt could have the same one.
    QFile::remove(partial);

    DbfHandle dbf(DBFCreateEx(QFile::encodeName(partial).constData(), Big5LanguageDriver));
    if (!dbf.get())
        return fail(QStringLiteral("無法建立 ") + path);
    const QDate today = Clock::current().pcNow().date();
    // shapelib expects years counted from 1900, so 2024 is passed as 124.
    DBFSetLastModifiedDate(dbf.get(), today.year() - 1900, today.month(), today.day());

    const QList<Column> &cols = columns();
    for (const Column &c : cols) {
        // Field names have a byte limit of their own; the longest here, four Chinese characters,
        // take eight bytes in Big5.
        const QByteArray name = big5Cell(c.name, XBASE_FLDNAME_LEN_WRITE);
        const char type = c.kind == Kind::Text ? 'C' : 'N';
        if (DBFAddNativeFieldType(dbf.get(), name.constData(), type, c.width, c.decimals) < 0) {
            // Closed before removal because Windows does not delete a file that is still open.
            dbf.close();
            QFile::remove(partial);
            return fail(QStringLiteral("無法建立欄位 ") + c.name);
        }
    }

    // Records are numbered from 0 without gaps, as shapelib appends only at the next free index.
    // An empty list gives a file with fields and no records.
    int record = 0;
    for (const QVariantMap &line : lines) {
        // A missing or non-numeric value becomes 0. The same number goes into the cell, the
        // replacement list and the error text, so "01" appears as "1" in all three.
        const int seq = line.value(QStringLiteral("slip_seq")).toInt();
        for (int f = 0; f < cols.size(); ++f) {
            const Column &c = cols[f];
            bool ok = true;
            if (c.kind == Kind::Text) {
                const QString value = c.source == QLatin1String("slip_seq") ? QString::number(seq)
                                                                            : Db::text(line.value(c.source));
                bool replaced = false;
                const QByteArray cell = big5Cell(value, c.width, &replaced);
                // Entries are appended to the caller's list without clearing it, at most one for
                // each cell.
                if (replaced && replacements)
                    *replacements << Replacement{seq, c.name};
                ok = DBFWriteStringAttribute(dbf.get(), record, f, cell.constData());
            } else {
                double value = c.source.isEmpty() ? c.fixedValue : line.value(c.source).toDouble();
                // Halves away from zero, as the slips print their quantities; printf would round to even.
                const double scale = std::pow(10.0, c.decimals);
                // With no decimals the scale is 1, so 2.5 becomes 3 and -2.5 becomes -3; with
                // three decimals the scale is 1000.
                value = std::round(value * scale) / scale;
                ok = DBFWriteDoubleAttribute(dbf.get(), record, f, value);
            }
            if (!ok) {
                dbf.close();
                QFile::remove(partial);
                return fail(QStringLiteral("項次 %1 的 %2 無法寫入").arg(seq).arg(c.name));
            }
        }
        ++record;
    }
    // Closing flushes the last record and completes the header, so it has to come before the
    // rename.
    dbf.close();

    // QFile::rename() does not overwrite an existing file, so the old one has to be removed first.
    if (QFile::exists(path) && !QFile::remove(path)) {
        QFile::remove(partial);
        return fail(QStringLiteral("無法取代 ") + path);
    }
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return fail(QStringLiteral("無法建立 ") + path);
    }
    return true;
}

} // namespace ravo::orders
