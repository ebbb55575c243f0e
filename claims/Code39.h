#pragma once

#include <QImage>
#include <QString>

namespace ravo::claims {

// Code 39 pictures for printed documents (the claim slip carries its number this way): start and stop
// character "*", no check character, a black-and-white bitmap at 96 dpi. Lower case and control
// characters go through the full-ASCII pairs; "$", "%", "+" and "/" stay single symbols, as the
// stores' scanners were set up to read them.
class Code39
{
public:
    static constexpr int Dpi = 96;
    static constexpr int MaxLength = 13;
    // Where the first bar starts, from the left and from the top.
    static constexpr int Margin = 5;

    // Element widths and the bar height in pixels at `dpi`: narrow 2, wide 4, bars 19 high in a
    // picture lower than 50 pixels, else 29.
    static int narrowWidth(int dpi = Dpi);
    static int wideWidth(int dpi = Dpi);
    static int barHeight(int pictureHeight, int dpi = Dpi);

    // The 9 elements of a symbol character, bar first, "n" narrow and "w" wide; empty for a
    // character Code 39 does not have.
    static QString pattern(QChar symbol);

    // The symbol characters standing for `text`; false when a character is above code 127.
    static bool enCode39(const QString &text, QString *symbols);

    struct Picture
    {
        QImage image;  // null only when nothing could be drawn
        QString error; // the user's message when the text cannot be drawn
        bool ok() const { return error.isEmpty(); }
    };

    // The picture of `text` (cut at the first ";"), `height` pixels high and as wide as the symbol.
    // An empty text gives a white picture; a text longer than 13 characters gives "第1筆資料過長".
    static Picture draw(const QString &text, int height);
};

} // namespace ravo::claims
