#include "claims/AuthCode.h"

#include "foundation/Clock.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

namespace ravo::claims {

namespace {

// Every program that registers or checks codes uses these two strings; the stores' programs too.
const QLatin1String kPlain("0123456789abcdefghijklmnopqrstuvwxyz");
// Both strings must hold the same 36 characters, each once, and correspond by position. A repeated
// or missing character would break unscramble, and a changed order would make stored codes
// unreadable.
const QLatin1String kScrambled("ebga60njs5fzticd3xq19rp8u2yo4kwlhv7m");
const QChar kFiller = QLatin1Char('z');

// Each character is looked up in one alphabet and replaced by the one at the same position in the
// other. Lower-casing comes first because the alphabets have no capitals.
QString substitute(const QString &text, QLatin1String from, QLatin1String to)
{
    QString out = text.toLower();
    for (QChar &c : out) {
        const qsizetype i = QString(from).indexOf(c);
        if (i >= 0)
            c = to.at(i);
    }
    return out;
}

QByteArray mac(const QByteArray &key, const QString &message)
{
    return QMessageAuthenticationCode::hash(message.toUtf8(), key, QCryptographicHash::Sha256);
}

constexpr int kKeyBytes = 32;

} // namespace

QString AuthCode::scramble(const QString &text)
{
    return substitute(text, kPlain, kScrambled);
}

QString AuthCode::unscramble(const QString &text)
{
    return substitute(text, kScrambled, kPlain);
}

// The result is at least 28 characters: 8 for the user, 12 for the code and 8 for the processor,
// with short user and processor values padded with blanks. An 8-character code gets four scrambled
// fillers. A shorter code is filled up as well, so "abc" reads back through registeredCode as
// "abczzzzz".
QString AuthCode::keyValue(const QString &userCode, const QString &code, const QString &processor)
{
    const QString filler = scramble(QString(kFiller));
    QString scrambled = scramble(code.left(CodeLength));
    while (scrambled.size() < ScrambledLength)
        scrambled += filler;
    return userCode.left(8).leftJustified(8, QLatin1Char(' ')) + scrambled +
           processor.left(8).leftJustified(8, QLatin1Char(' '));
}

QString AuthCode::registeredCode(const QString &keyValue)
{
    // The value must reach the end of the code, 16 characters; the four fillers and the processor
    // part are not needed to read it.
    if (keyValue.size() < 8 + CodeLength)
        return QString();
    return unscramble(keyValue.mid(8, CodeLength));
}

// Minutes are left out, so 14:05 and 14:55 on one day give the same stamp and 15:00 gives a new
// one.
QString AuthCode::hourStamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyyMMddHH"));
}

QString AuthCode::make(const QByteArray &key, const QString &userCode, const QString &hourStamp,
                       const QString &processor)
{
    // The "auth|" prefix keeps these hashes apart from the "confirm|" ones made with the same key,
    // and the bars keep neighbouring fields from running together.
    const QByteArray digest = mac(key, QStringLiteral("auth|") + userCode + QLatin1Char('|') + hourStamp +
                                           QLatin1Char('|') + processor);
    QString code;
    // One digest byte gives one character, by remainder over the 36 symbols: byte 40 gives index
    // 4, the character '4'. The cast to quint8 prevents a negative index where char is signed.
    for (int i = 0; i < CodeLength; ++i)
        code += kPlain.at(quint8(digest.at(i)) % kPlain.size());
    return code;
}

QString AuthCode::confirmation(const QByteArray &key, const QString &code, const QDateTime &anchor)
{
    const QByteArray digest = mac(key, QStringLiteral("confirm|") + code.toLower() + QLatin1Char('|') +
                                           anchor.toString(QStringLiteral("ddHHmm")));
    // The first four digest bytes form a big-endian number whose last six decimal digits are the
    // code. Bytes 00 0F 42 41 make 1000001, which becomes "000001"; the zero padding keeps the
    // length at six.
    quint32 n = 0;
    for (int i = 0; i < 4; ++i)
        n = (n << 8) | quint8(digest.at(i));
    return QStringLiteral("%1").arg(n % 1000000u, 6, 10, QLatin1Char('0'));
}

QString AuthCode::keyFilePath()
{
    return QFileInfo(Settings::defaultSiteFilePath()).dir().filePath(QStringLiteral("claim-mailing.key"));
}

QByteArray AuthCode::installationKey(QString *problem)
{
    const QString path = keyFilePath();
    QFile file(path);
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
            if (key.size() == kKeyBytes)
                return key;
        }
        // An unreadable or damaged key is replaced: codes already registered stay valid, only new
        // ones are made with the new key.
    }
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    // The 32 bytes are filled as eight 32-bit words, so kKeyBytes must remain a multiple of four.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(key.data()),
                                         reinterpret_cast<quint32 *>(key.data() + kKeyBytes));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        if (problem)
            *problem = out.errorString();
        return {};
    }
    // Permissions are narrowed before the key is written, so its bytes are not first put into a
    // file with wider access.
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    out.write(key.toBase64() + '\n');
    // QSaveFile writes to a temporary file and replaces the target only here, so a failed write
    // leaves the old file in place. Commit also reports earlier write errors, which is why the
    // write itself is not checked.
    if (!out.commit()) {
        if (problem)
            *problem = out.errorString();
        return {};
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return key;
}

ConfirmationCodes::ConfirmationCodes(const Db &central, Clock &clock, const QByteArray &key)
    : m_db(central), m_clock(clock), m_key(key), m_anchor(clock.pcNow())
{}

std::optional<QString> ConfirmationCodes::request(const QString &store, const QString &vendor,
                                                  const QString &typedCode, DbError *error)
{
    const QDateTime now = m_clock.pcNow();
    // Requests within 60 seconds keep the anchor and so repeat the same code. With an anchor at
    // 10:00:30, a request at 10:01:30 still uses it, while one at 10:01:31 moves it.
    if (m_anchor.secsTo(now) > 60)
        m_anchor = now;
    const QVariant stored =
        m_db.scalar(QStringLiteral("select key_value from cfmdkey where bran_comp = :b and fcty_no = :f"),
                    {{QStringLiteral("b"), store}, {QStringLiteral("f"), vendor}}, error, "registered code");
    const QString keyValue = Db::text(stored);
    if (keyValue.isEmpty())
        return std::nullopt;
    const QString registered = AuthCode::registeredCode(keyValue);
    // The empty test comes first so that an empty typed code cannot match a key_value too short to
    // hold a code.
    if (registered.isEmpty() || registered != typedCode.trimmed().toLower())
        return std::nullopt;
    return AuthCode::confirmation(m_key, registered, m_anchor);
}

} // namespace ravo::claims
