// Code 39 pictures: the element widths and bar heights at 96 dpi, the wider spacing of short texts, the
// character substitution, the refusals, and the pictures read back by zbarimg.

#include "claims/Code39.h"
#include "tests/common/TestRequirements.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using ravo::claims::Code39;

namespace {

// A grey value of 128 or more counts as white. Callers keep `x` and `y` inside the image.
bool black(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// Widths of the alternating bar and space runs along row `y`, from the first bar on.
QList<int> runs(const QImage &image, int y)
{
    // The list starts with a bar, so even indexes are bars and odd ones spaces. White before the
    // first bar is dropped, white after the last bar stays as the final entry, and a row without a
    // black pixel gives an empty list.
    QList<int> out;
    int x = 0;
    while (x < image.width() && !black(image, x, y))
        ++x;
    while (x < image.width()) {
        const bool colour = black(image, x, y);
        int n = 0;
        while (x < image.width() && black(image, x, y) == colour) {
            ++n;
            ++x;
        }
        out << n;
    }
    return out;
}

int firstBlackColumn(const QImage &image)
{
    // Columns are the outer loop, so the first hit is the leftmost black pixel of the whole
    // picture, whatever its row. A white picture gives -1, and so does a null one, which has no
    // columns.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (black(image, x, y))
                return x;
    return -1;
}

} // namespace

class TestCode39 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void elementSizes_data();
    void elementSizes();
    void barsAndSpaces_data();
    void barsAndSpaces();
    void pictureSize_data();
    void pictureSize();
    void substitution_data();
    void substitution();
    void refusals_data();
    void refusals();
    void emptyTextIsWhite();
    void readBack_data();
    void readBack();
};

void TestCode39::elementSizes_data()
{
    // The bar height changes between a picture height of 49 and one of 50, so both sides of that
    // step are listed. The bars start at y = 5 and fit each box: 5 + 19 = 24 of 29 rows, 5 + 29 =
    // 34 of 50.
    QTest::addColumn<int>("pictureHeight");
    QTest::addColumn<int>("barHeight");
    QTest::newRow("box of 29 px: low bars") << 29 << 19;
    QTest::newRow("box of 49 px: low bars") << 49 << 19;
    QTest::newRow("box of 50 px: high bars") << 50 << 29;
    QTest::newRow("box of 60 px: high bars") << 60 << 29;
}

void TestCode39::elementSizes()
{
    QFETCH(int, pictureHeight);
    QFETCH(int, barHeight);
    QCOMPARE(Code39::narrowWidth(), 2);
    QCOMPARE(Code39::wideWidth(), 4);
    QCOMPARE(Code39::barHeight(pictureHeight), barHeight);

    // In the picture itself: bars from y = 5, `barHeight` rows, first bar at x = 5.
    const QImage image = Code39::draw(QStringLiteral("1814001000123"), pictureHeight).image;
    QCOMPARE(image.height(), pictureHeight);
    QCOMPARE(firstBlackColumn(image), 5);
    int rows = 0, top = -1;
    // Column 5 is the left edge of the first bar, so its black pixels give the bar's height, and
    // `top` keeps the row of the first one.
    for (int y = 0; y < image.height(); ++y) {
        if (black(image, 5, y)) {
            ++rows;
            if (top < 0)
                top = y;
        }
    }
    QCOMPARE(top, 5);
    QCOMPARE(rows, barHeight);
}

void TestCode39::barsAndSpaces_data()
{
    QTest::addColumn<QString>("text");
    // The first nine runs are the start character, the tenth is the gap and the eleventh is the
    // first bar of the text. Each sample text begins with 1 or A, whose first bar is wide, hence
    // the closing 4. In short texts the extra pixel widens the space and not the bar: a narrow
    // space goes from 2 to 3, a wide one from 4 to 5.
    QTest::addColumn<QList<int>>("firstRuns");
    // The start character "*" is narrow-wide-narrow-narrow-wide-narrow-wide-narrow-narrow, then the
    // gap, then the first text character.
    QTest::newRow("6 characters: N 2, W 4, gap 2")
        << QStringLiteral("123456") << QList<int>{2, 4, 2, 2, 4, 2, 4, 2, 2, 2, 4};
    QTest::newRow("5 characters: one more pixel after every bar")
        << QStringLiteral("12345") << QList<int>{2, 5, 2, 3, 4, 3, 4, 3, 2, 3, 4};
    QTest::newRow("4 characters: one more pixel after every bar")
        << QStringLiteral("AB12") << QList<int>{2, 5, 2, 3, 4, 3, 4, 3, 2, 3, 4};
    QTest::newRow("13 digits: no extra pixel")
        << QStringLiteral("1814001000123") << QList<int>{2, 4, 2, 2, 4, 2, 4, 2, 2, 2, 4};
}

void TestCode39::barsAndSpaces()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, firstRuns);
    const QImage image = Code39::draw(text, 29).image;
    QCOMPARE(runs(image, 10).mid(0, firstRuns.size()), firstRuns);
}

void TestCode39::pictureSize_data()
{
    // The start and stop characters count too. A character takes 3 x 4 + 6 x 2 + 2 = 26 pixels, or
    // 31 in a short text, so 13 digits need 5 + 15 x 26 = 395 and five characters 5 + 7 x 31 =
    // 222. The text ab is drawn as four symbols, which gives 5 + 6 x 31 = 191.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    // 5 + characters x (3 W + 6 N + gap N); five bars of a character get one more pixel each for texts
    // of at most 5 characters.
    QTest::newRow("13-digit slip number holds its stop character")
        << QStringLiteral("1814001000123") << 29 << 395;
    QTest::newRow("6 characters") << QStringLiteral("123456") << 29 << 213;
    QTest::newRow("5 characters") << QStringLiteral("12345") << 29 << 222;
    QTest::newRow("4 characters, high box") << QStringLiteral("AB12") << 60 << 191;
    QTest::newRow("lower case letters are pairs") << QStringLiteral("ab") << 29 << 191;
}

void TestCode39::pictureSize()
{
    QFETCH(QString, text);
    QFETCH(int, height);
    QFETCH(int, width);
    const Code39::Picture picture = Code39::draw(text, height);
    QVERIFY(picture.ok());
    QCOMPARE(picture.image.width(), width);
    QCOMPARE(picture.image.height(), height);
    // The stop character lies whole inside the picture: after its last bar only the gap (and the
    // extra pixel of short texts) remains.
    const QList<int> r = runs(picture.image, 10);
    // The row ends in white, so every bar has a space after it.
    QCOMPARE(r.size() % 2, 0);
    // Each character has five bars. For the slip number (395 - 5) / 26 = 15 characters, so 75 bars
    // are expected; a stop character cut off at the edge would show up here as missing bars.
    QCOMPARE(r.size() / 2, 5 * (picture.image.width() > 0 ? (width - 5) / (text.size() <= 5 ? 31 : 26) : 0));
    QCOMPARE(r.last(), text.size() <= 5 ? 3 : 2);
}

void TestCode39::substitution_data()
{
    // The substitution cannot be undone from the symbols: a typed +A stays +A, and a typed small a
    // becomes the same pair. The star must be replaced, because a bare star is the start and stop
    // character.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("symbols");
    QTest::newRow("digits, capitals, blank, minus, full stop stay")
        << QStringLiteral("09 AZ-.") << QStringLiteral("09 AZ-.");
    QTest::newRow("dollar, percent, plus, slash stay single")
        << QStringLiteral("$%+/") << QStringLiteral("$%+/");
    QTest::newRow("lower case: plus and the capital") << QStringLiteral("ab") << QStringLiteral("+A+B");
    QTest::newRow("code 0") << QString(QChar(0)) << QStringLiteral("%U");
    QTest::newRow("control characters") << QStringLiteral("\x01\x1a\x1b") << QStringLiteral("$A$Z%A");
    QTest::newRow("at sign and back quote") << QStringLiteral("@`") << QStringLiteral("%V%W");
    QTest::newRow("punctuation") << QStringLiteral("!*,:;?") << QStringLiteral("/A/J/L/Z%F%J");
    QTest::newRow("brackets and braces") << QStringLiteral("[_{\x7f") << QStringLiteral("%K%O%P%T");
}

void TestCode39::substitution()
{
    QFETCH(QString, text);
    QFETCH(QString, symbols);
    QString out;
    QVERIFY(Code39::enCode39(text, &out));
    QCOMPARE(out, symbols);
}

void TestCode39::refusals_data()
{
    // The limit is 13 characters, and only the part before a semicolon counts: the second row has
    // 18 characters in all and is accepted. The last row is far below the limit, so only its
    // character codes can cause the refusal.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("14 characters") << QStringLiteral("18140010001234") << QStringLiteral("第1筆資料過長");
    QTest::newRow("13 characters before the semicolon are fine")
        << QStringLiteral("1814001000123;more") << QString();
    QTest::newRow("beyond code 127") << QStringLiteral("請款")
                                     << QStringLiteral("第1筆資料含有無法印成條碼的字元");
}

void TestCode39::refusals()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    const Code39::Picture picture = Code39::draw(text, 29);
    QCOMPARE(picture.error, error);
    // A refusal comes without a picture, and a picture comes without an error text.
    QCOMPARE(picture.image.isNull(), !error.isEmpty());
}

void TestCode39::emptyTextIsWhite()
{
    // None of these has anything to draw before a semicolon, so not even the start and stop
    // characters appear. The height is compared first because a null image would give -1 as well.
    for (const QString &text : {QString(), QStringLiteral("   "), QStringLiteral(";1234")}) {
        const QImage image = Code39::draw(text, 29).image;
        QCOMPARE(image.height(), 29);
        QCOMPARE(firstBlackColumn(image), -1);
    }
}

void TestCode39::readBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("read");
    QTest::newRow("13-digit slip number")
        << QStringLiteral("1814001000123") << 29 << QStringLiteral("1814001000123");
    QTest::newRow("AB12") << QStringLiteral("AB12") << 29 << QStringLiteral("AB12");
    QTest::newRow("5 characters") << QStringLiteral("AB-12") << 29 << QStringLiteral("AB-12");
    QTest::newRow("6 characters") << QStringLiteral("AB.123") << 60 << QStringLiteral("AB.123");
    QTest::newRow("dollar, percent, plus, slash")
        << QStringLiteral("A$1%2+3/4") << 29 << QStringLiteral("A$1%2+3/4");
    // The reader gives the symbols as drawn: the lower-case pair stays a pair.
    QTest::newRow("lower case as pairs") << QStringLiteral("ab-1") << 29 << QStringLiteral("+A+B-1");
}

void TestCode39::readBack()
{
    QFETCH(QString, text);
    QFETCH(int, height);
    QFETCH(QString, read);
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    RAVO_REQUIRE(!zbar.isEmpty(), "zbarimg (zbar-tools) reads the bar codes back");
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("code.png"));
    QVERIFY(Code39::draw(text, height).image.save(png));
    QProcess p;
    // With --raw the reader prints the data without the name of the code type, and trimmed() takes
    // off the line end. The start and stop stars are not part of what it returns.
    p.start(zbar, {QStringLiteral("-q"), QStringLiteral("--raw"), png});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(QString::fromLatin1(p.readAllStandardOutput()).trimmed(), read);
}

QTEST_GUILESS_MAIN(TestCode39)
#include "tst_code39.moc"
