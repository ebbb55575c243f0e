/*
 * Turns a text into a black and white Code 39 picture. The text is cut at the first semicolon,
 * checked for length, trimmed, translated into Code 39 symbols and framed with start and stop
 * stars. The picture is then made in two passes over the same symbols: the first adds up the
 * width, the second paints the bars. Both passes must advance by the same amounts, or bars would
 * fall outside the picture. Bar sizes come from the resolution, and the only shared state is a
 * constant pattern table.
 */
#include "claims/Code39.h"

#include <QHash>

#include <cmath>

namespace ravo::claims {

namespace {

// Halves go to the even neighbour, as the printing program's own rounding did.
int roundEven(double value)
{
    // nearbyint follows the current rounding mode, which by default sends halves to even: 12.5
    // gives 12, where std::round would give 13.
    return int(std::nearbyint(value));
}

// Each pattern has nine elements, bars at even positions and spaces at odd ones, with w for wide
// and n for narrow. The table is built once, on the first call.
const QHash<QChar, QString> &patterns()
{
    static const QHash<QChar, QString> table{
        {QLatin1Char('0'), QStringLiteral("nnnwwnwnn")}, {QLatin1Char('1'), QStringLiteral("wnnwnnnnw")},
        {QLatin1Char('2'), QStringLiteral("nnwwnnnnw")}, {QLatin1Char('3'), QStringLiteral("wnwwnnnnn")},
        {QLatin1Char('4'), QStringLiteral("nnnwwnnnw")}, {QLatin1Char('5'), QStringLiteral("wnnwwnnnn")},
        {QLatin1Char('6'), QStringLiteral("nnwwwnnnn")}, {QLatin1Char('7'), QStringLiteral("nnnwnnwnw")},
        {QLatin1Char('8'), QStringLiteral("wnnwnnwnn")}, {QLatin1Char('9'), QStringLiteral("nnwwnnwnn")},
        {QLatin1Char('A'), QStringLiteral("wnnnnwnnw")}, {QLatin1Char('B'), QStringLiteral("nnwnnwnnw")},
        {QLatin1Char('C'), QStringLiteral("wnwnnwnnn")}, {QLatin1Char('D'), QStringLiteral("nnnnwwnnw")},
        {QLatin1Char('E'), QStringLiteral("wnnnwwnnn")}, {QLatin1Char('F'), QStringLiteral("nnwnwwnnn")},
        {QLatin1Char('G'), QStringLiteral("nnnnnwwnw")}, {QLatin1Char('H'), QStringLiteral("wnnnnwwnn")},
        {QLatin1Char('I'), QStringLiteral("nnwnnwwnn")}, {QLatin1Char('J'), QStringLiteral("nnnnwwwnn")},
        {QLatin1Char('K'), QStringLiteral("wnnnnnnww")}, {QLatin1Char('L'), QStringLiteral("nnwnnnnww")},
        {QLatin1Char('M'), QStringLiteral("wnwnnnnwn")}, {QLatin1Char('N'), QStringLiteral("nnnnwnnww")},
        {QLatin1Char('O'), QStringLiteral("wnnnwnnwn")}, {QLatin1Char('P'), QStringLiteral("nnwnwnnwn")},
        {QLatin1Char('Q'), QStringLiteral("nnnnnnwww")}, {QLatin1Char('R'), QStringLiteral("wnnnnnwwn")},
        {QLatin1Char('S'), QStringLiteral("nnwnnnwwn")}, {QLatin1Char('T'), QStringLiteral("nnnnwnwwn")},
        {QLatin1Char('U'), QStringLiteral("wwnnnnnnw")}, {QLatin1Char('V'), QStringLiteral("nwwnnnnnw")},
        {QLatin1Char('W'), QStringLiteral("wwwnnnnnn")}, {QLatin1Char('X'), QStringLiteral("nwnnwnnnw")},
        {QLatin1Char('Y'), QStringLiteral("wwnnwnnnn")}, {QLatin1Char('Z'), QStringLiteral("nwwnwnnnn")},
        {QLatin1Char('-'), QStringLiteral("nwnnnnwnw")}, {QLatin1Char('.'), QStringLiteral("wwnnnnwnn")},
        {QLatin1Char(' '), QStringLiteral("nwwnnnwnn")}, {QLatin1Char('*'), QStringLiteral("nwnnwnwnn")},
        {QLatin1Char('$'), QStringLiteral("nwnwnwnnn")}, {QLatin1Char('/'), QStringLiteral("nwnwnnnwn")},
        {QLatin1Char('+'), QStringLiteral("nwnnnwnwn")}, {QLatin1Char('%'), QStringLiteral("nnnwnwnwn")},
    };
    return table;
}

// The full-ASCII pair of a character Code 39 has no symbol for.
QString fullAscii(ushort code)
{
    // The letter is an offset from A, so pair('+', 0) gives "+A".
    auto pair = [](char shift, int letter) {
        return QString(QLatin1Char(shift)) + QChar(ushort('A' + letter));
    };
    if (code == 0)
        return QStringLiteral("%U");
    if (code <= 26)
        return pair('$', code - 1);
    if (code <= 31)
        return pair('%', code - 27);
    // enCode39() keeps $, % and + as single symbols, so they do not arrive here from it. A star in
    // the text becomes "/J" and cannot be mistaken for the start or stop star.
    if (code >= 33 && code <= 44)
        return pair('/', code - 33); // ! " # $ % & ' ( ) * + ,
    if (code == 47)
        return QStringLiteral("/O");
    if (code == 58)
        return QStringLiteral("/Z");
    if (code >= 59 && code <= 63)
        return pair('%', code - 59 + 5); // ; < = > ? -> %F .. %J
    if (code == 64)
        return QStringLiteral("%V");
    if (code >= 91 && code <= 95)
        return pair('%', code - 91 + 10); // [ \ ] ^ _ -> %K .. %O
    if (code == 96)
        return QStringLiteral("%W");
    if (code >= 97 && code <= 122)
        return pair('+', code - 97);
    // Reached for 123 to 127. Characters with a symbol of their own must not be passed in: a digit
    // or capital would also fall through to here and give a meaningless pair.
    return pair('%', code - 123 + 15); // { | } ~ DEL -> %P .. %T
}

} // namespace

int Code39::narrowWidth(int dpi)
{
    // At 96 dpi this is 1.6, rounded to 2 pixels.
    return roundEven(2.0 * dpi * 1.2 / 144.0);
}

int Code39::wideWidth(int dpi)
{
    // At 96 dpi this is exactly 4 pixels; at 300 dpi it is 12.5, which rounds to 12.
    return roundEven(2.0 * dpi * 3.0 / 144.0);
}

int Code39::barHeight(int pictureHeight, int dpi)
{
    // The factors are parts of an inch. At 96 dpi a picture 49 pixels high gets bars of 19 pixels,
    // one of 50 gets 29.
    return roundEven(dpi * (pictureHeight < 50 ? 0.2 : 0.3));
}

QString Code39::pattern(QChar symbol)
{
    // An unknown symbol gives an empty string, which draw() would render as a bare gap.
    return patterns().value(symbol);
}

bool Code39::enCode39(const QString &text, QString *symbols)
{
    QString out;
    for (const QChar c : text) {
        const ushort code = c.unicode();
        // One character outside ASCII rejects the whole text, and *symbols keeps its old value.
        if (code > 127)
            return false;
        // Digits, capitals, blank, "-", "." and the four that the stores read as single symbols.
        const bool single = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                            QStringLiteral(" -.$%+/").contains(c);
        // A pair makes the result longer than the text: "a1" becomes "+A1".
        out += single ? QString(c) : fullAscii(code);
    }
    *symbols = out;
    return true;
}

Code39::Picture Code39::draw(const QString &text, int height)
{
    Picture result;
    // Measured on the whole text, before the cut and the trim, so a part after the semicolon
    // counts towards the spacing choice below.
    const int length = int(text.size());
    const QString cut = text.section(QLatin1Char(';'), 0, 0);
    // Checked before trimming, so blanks at the ends count towards the limit. On an error the
    // image stays null and the message is set.
    if (cut.size() > MaxLength) {
        result.error = QStringLiteral("第") + QStringLiteral("1") + QStringLiteral("筆資料過長");
        return result;
    }
    const QString trimmed = cut.trimmed();
    QString symbols;
    if (!enCode39(trimmed, &symbols)) {
        result.error = QStringLiteral("第1筆資料含有無法印成條碼的字元");
        return result;
    }
    // An empty text gets no stars, so the picture has no bars at all.
    if (!trimmed.isEmpty())
        symbols = QLatin1Char('*') + symbols + QLatin1Char('*');

    const int narrow = narrowWidth();
    const int wide = wideWidth();
    // Short texts get a wider bar spacing so that the stores' scanners still find them.
    const int extra = length <= 5 ? 1 : 0;
    int width = Margin;
    for (const QChar c : symbols) {
        const QString elements = pattern(c);
        // With narrow 2 and wide 4, a star takes 6 x 2 + 3 x 4 = 24 pixels plus a gap of 2. With
        // the extra spacing its five bars add 5 more.
        for (int i = 0; i < elements.size(); ++i)
            width += (elements[i] == QLatin1Char('w') ? wide : narrow) + (i % 2 == 0 ? extra : 0);
        width += narrow;
    }
    // The picture is as wide as the symbol: a width from the text length alone cut off the stop
    // character of long slip numbers, which made them unreadable.
    QImage image(width, qMax(1, height), QImage::Format_Grayscale8);
    // Only the bars are painted afterwards; spaces, gaps and margin are left as this white.
    image.fill(Qt::white);
    const int bar = barHeight(height);
    int x = Margin;
    for (const QChar c : symbols) {
        const QString elements = pattern(c);
        for (int i = 0; i < elements.size(); ++i) {
            const int w = elements[i] == QLatin1Char('w') ? wide : narrow;
            if (i % 2 == 0) {
                // The height test stops bars at the lower edge when the picture is too low for
                // them.
                for (int y = Margin; y < Margin + bar && y < image.height(); ++y) {
                    uchar *row = image.scanLine(y);
                    for (int dx = 0; dx < w; ++dx)
                        row[x + dx] = 0;
                }
                // Added after the bar is painted, so the following space grows and the bar keeps
                // its width.
                x += extra;
            }
            x += w;
        }
        x += narrow;
    }
    // The grey picture allowed one byte per pixel while painting. It holds pure black and white
    // only, so the threshold conversion loses nothing.
    result.image = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    return result;
}

} // namespace ravo::claims
