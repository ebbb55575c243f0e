#pragma once

#include "foundation/Db.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace ravo {
class Clock;
} // namespace ravo

namespace ravo::claims {

// The claim-mailing authentication code (認證碼) and its short-lived confirmation code (確認碼).
//
// The stored form in cfmdkey.key_value is read by the stores' programs as well, so its layout and the
// character scrambling are fixed: user code (8) + scrambled code padded to 12 + processor signature
// (8). The codes themselves are keyed hashes: with only the user id, the hour and a processor
// signature anyone can read, the old arrangement let anybody work out a supplier's code. The key is
// random per installation and lives in a private file of the user, so the same user on the same PC
// within the same hour still gets the same code.
class AuthCode
{
public:
    static constexpr int CodeLength = 8;
    static constexpr int ScrambledLength = 12;

    // Single-character substitution over digits and letters (result lower case); other characters
    // pass unchanged. unscramble(scramble(x)) == x.toLower().
    static QString scramble(const QString &text);
    static QString unscramble(const QString &text);

    // key_value of a registration.
    static QString keyValue(const QString &userCode, const QString &code, const QString &processor);
    // Characters 9-16 of a key_value, unscrambled: the registered code; empty when too short.
    static QString registeredCode(const QString &keyValue);

    // The hour stamp the code depends on: "yyyyMMddHH".
    static QString hourStamp(const QDateTime &time);
    // Eight lower-case digits and letters.
    static QString make(const QByteArray &key, const QString &userCode, const QString &hourStamp,
                        const QString &processor);
    // Six digits from the registered code and the day, hour and minute of `anchor`.
    static QString confirmation(const QByteArray &key, const QString &code, const QDateTime &anchor);

    // The installation's key: read from the private key file beside the user's settings file, made
    // (32 random bytes, file mode 0600) on first use. Empty when the file can be neither read nor made.
    static QByteArray installationKey(QString *problem = nullptr);
    static QString keyFilePath();
};

// The confirmation-code operation of the mailing window: one anchor per component, set when it is
// made and moved to now by a request more than 60 seconds after it.
class ConfirmationCodes
{
public:
    ConfirmationCodes(const Db &central, Clock &clock, const QByteArray &key);

    // Store, vendor number and the typed authentication code (any letter case): the six-digit code,
    // or nothing when no code is registered for the pair or the typed one is not it.
    std::optional<QString> request(const QString &store, const QString &vendor, const QString &typedCode,
                                   DbError *error = nullptr);
    QDateTime anchor() const { return m_anchor; }

private:
    Db m_db;
    Clock &m_clock;
    QByteArray m_key;
    QDateTime m_anchor;
};

} // namespace ravo::claims
