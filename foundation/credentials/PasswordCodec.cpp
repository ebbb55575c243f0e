#include "foundation/credentials/PasswordCodec.h"

#include "platform/Settings.h"

namespace ravo {

namespace {
// One permutation of 27 characters without a fixed point: every covered character changes, and the
// decoding table is the same pair read backwards. No quote or backslash, so the pair can stand as a
// literal in the server's function text.
constexpr char kPlain[] = "0123456789abcdefghijkmnpq-_";
constexpr char kEncoded[] = "k7_q2d9a0m5h-3j1p8ec6nf4bgi";
static_assert(sizeof(kPlain) == 28 && sizeof(kEncoded) == 28);

QString map(const QString &text, const char *from, const char *to)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() > 0x7f)
            continue;
        for (int i = 0; from[i]; ++i)
            if (c == QLatin1Char(from[i])) {
                c = QLatin1Char(to[i]);
                break;
            }
    }
    return out;
}
} // namespace

QString PasswordCodec::enCode(const QString &plain)
{
    return map(plain, kPlain, kEncoded);
}

QString PasswordCodec::deCode(const QString &stored)
{
    return map(stored, kEncoded, kPlain);
}

QString PasswordCodec::resetMarker()
{
    return Settings::instance().value(QStringLiteral("login/reset_password"));
}

QString PasswordCodec::storedPasswordRead(const QString &stored, const QString &encodeYn)
{
    if (encodeYn == QLatin1String("Y") && stored != resetMarker())
        return deCode(stored);
    return stored;
}

QString PasswordCodec::plainCharacters()
{
    return QString::fromLatin1(kPlain);
}

QString PasswordCodec::encodedCharacters()
{
    return QString::fromLatin1(kEncoded);
}

} // namespace ravo
