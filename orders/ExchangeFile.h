#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ravo::orders {

// The dBase III file a supplier's own systems take a slip over from: "oe" + slip number + ".dbf", one
// record per slip line, names and text in Big5. Prices never leave the platform this way: unit price,
// allowance and line amount are written as 0 and the discount rate as 1.
class ExchangeFile
{
public:
    enum class Kind { Text, Number };
    struct Column
    {
        QString name; // as the file names it
        Kind kind;
        int width; // bytes for text, digits for numbers
        int decimals;
        QString source;    // line field; empty for the fixed price columns
        double fixedValue; // value of a column without a source
    };
    static const QList<Column> &columns();

    // A text cell that Big5 could not carry whole.
    struct Replacement
    {
        int lineSeq;
        QString column;
    };

    // "oe" + slip number + ".dbf"; empty when the number holds anything but letters, digits and "-",
    // since the number comes from the store's program and becomes part of a path.
    static QString fileName(const QString &slipNo);

    // Text as the file stores it: Big5, a character that Big5 has no code for becomes "?", and text
    // longer than `width` bytes is cut before the first character that no longer fits whole.
    static QByteArray big5Cell(const QString &text, int width, bool *replaced = nullptr);

    // Writes `lines` (fields of epuslip) into `path`, replacing a file of that name. False with
    // `error` set when the file cannot be written.
    static bool write(const QString &path, const QList<QVariantMap> &lines, QList<Replacement> *replacements,
                      QString *error);
};

} // namespace ravo::orders
