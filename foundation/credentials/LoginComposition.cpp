/*
 * Derives database login names and passwords from a user's control record and credential values,
 * and separately the credential database's own login from a key string. The functions are static
 * and keep no state; what does not arrive as an argument is read from the key file or Settings.
 * For a user's password, compose() puts prefix() before either the stored password or the result
 * of defaultPassword(). For the credential database, the string from keyString() is meant to be
 * passed to credentialPassword().
 */
#include "foundation/credentials/LoginComposition.h"

#include "platform/ConfigFile.h"
#include "platform/Settings.h"

namespace ravo {

namespace {
// 1-based positions of the control record.
constexpr int kFingerprintA = 5;
constexpr int kFingerprintB = 33;
constexpr int kFingerprintLength = 6;
constexpr int kPrefixA = 17;
constexpr int kPrefixB = 49;
constexpr int kDefaultFirst = 60;
constexpr int kDefaultLast = 67;
constexpr int kU001Extra = 68;
constexpr int kFVariant = 70;
constexpr int kMarker = 80;

// Key string: eight places; the second, fifth and seventh pick pass through table A, the third and
// eighth through table B.
constexpr int kKeyPlaces[8] = {4, 9, 15, 22, 30, 37, 45, 58};
constexpr char kDigits[] = "0123456789";
constexpr char kTableA[] = "qwhzkbnrtm";
constexpr char kTableB[] = "XJPLFDUACE";

// A position outside the string gives a null QChar, so short records are never read past their end
// and callers test isNull().
QChar at(const QString &s, int position)
{
    return position >= 1 && position <= s.size() ? s.at(position - 1) : QChar();
}

// A digit's index in kDigits selects the replacement, so '3' becomes 'z' through kTableA; other
// characters pass unchanged. Each table therefore needs ten entries.
QChar substitute(QChar c, const char *table)
{
    for (int i = 0; kDigits[i]; ++i)
        if (c == QLatin1Char(kDigits[i]))
            return QLatin1Char(table[i]);
    return c;
}
} // namespace

QString LoginComposition::fingerprint(const QString &controlRecord)
{
    return controlRecord.mid(kFingerprintA - 1, kFingerprintLength) +
           controlRecord.mid(kFingerprintB - 1, kFingerprintLength);
}

QString LoginComposition::prefix(const QString &controlRecord)
{
    QString out;
    for (int p : {kPrefixA, kPrefixB})
        if (!at(controlRecord, p).isNull())
            out += at(controlRecord, p);
    // The joined pair is compared, so a single zero still counts: '0' and '7' give the prefix
    // "07".
    return out == QLatin1String("00") ? QString() : out;
}

bool LoginComposition::underMaintenance(const QString &controlRecord)
{
    return at(controlRecord, kMarker) == QLatin1Char('x');
}

QString LoginComposition::defaultPassword(const QString &controlRecord, const QString &userId,
                                          const QString &dbUser)
{
    QString out;
    for (int p = kDefaultFirst; p <= kDefaultLast; ++p) {
        const QChar c = at(controlRecord, p);
        if (!c.isNull() && c != QLatin1Char('?'))
            out += c;
    }
    if (userId.startsWith(QLatin1Char('u')) && dbUser == QLatin1String("u001user") &&
        !at(controlRecord, kU001Extra).isNull())
        out += at(controlRecord, kU001Extra);
    if (userId.startsWith(QLatin1Char('f')) && at(controlRecord, kMarker) == QLatin1Char('F') &&
        out.size() >= 2 && !at(controlRecord, kFVariant).isNull())
        out[1] = at(controlRecord, kFVariant);
    return out;
}

QString LoginComposition::compose(const QString &controlRecord, const QString &dbsPassword,
                                  const QString &userId, const QString &dbUser)
{
    // Only an exact "?" selects the default; an empty password leaves the prefix alone.
    const QString body =
        dbsPassword == QLatin1String("?") ? defaultPassword(controlRecord, userId, dbUser) : dbsPassword;
    return (prefix(controlRecord) + body).trimmed();
}

QString LoginComposition::blockedPrefix()
{
    // Control characters: the operator's tool refuses them in every login password it sets.
    return QStringLiteral("\x01\x02");
}

QString LoginComposition::loginName(const QString &userId, const QString &dbUser)
{
    // This is a string comparison, not a numeric one: an empty name and "00000000" itself both
    // fall back to the user id.
    return dbUser > QLatin1String("00000000") ? dbUser : userId;
}

QString LoginComposition::dbUserOf(const QString &userId, const QString &dbsUser)
{
    return userId.startsWith(QLatin1String("u0")) ? userId : dbsUser;
}

QString LoginComposition::redacted(const QString &controlRecord)
{
    // The 79 spaces keep the marker at position 80, so underMaintenance() also works on the
    // redacted record.
    return QString(kMarker - 1, QLatin1Char(' ')) + controlRecord.mid(kMarker - 1, 1);
}

QString LoginComposition::normalisedSelector(const QString &netSelector)
{
    if (netSelector == QLatin1String("1") || netSelector == QLatin1String("3"))
        return netSelector;
    return QStringLiteral("2");
}

QString LoginComposition::keyString(const QString &netSelector)
{
    const QString line =
        readFirstLine(QStringLiteral("c:\\pdoxusrs.net") + normalisedSelector(netSelector)).trimmed();
    return line.isEmpty() ? Settings::instance().value(QStringLiteral("login/default_key_string")).trimmed()
                          : line;
}

QString LoginComposition::credentialPassword(const QString &keyString)
{
    QString out;
    for (int i = 0; i < 8; ++i) {
        const QChar c = at(keyString, kKeyPlaces[i]);
        if (c.isNull())
            continue;
        // The table depends on the place, not on the output length, so a skipped place does not
        // shift later ones. A '3' at place 9 (i = 1) becomes 'z', at place 15 (i = 2) 'L'.
        if (i == 1 || i == 4 || i == 6)
            out += substitute(c, kTableA);
        else if (i == 2 || i == 7)
            out += substitute(c, kTableB);
        else
            out += c;
    }
    return out;
}

QString LoginComposition::credentialUser()
{
    return Settings::instance().value(QStringLiteral("login/credential_user")).trimmed();
}

QString LoginComposition::credentialAlias(const QString &netSelector)
{
    return netSelector == QLatin1String("2") || netSelector == QLatin1String("3") ? QStringLiteral("dbsysv")
                                                                                  : QStringLiteral("DBSYS");
}

} // namespace ravo
