#pragma once

#include "foundation/credentials/CredentialService.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <optional>

class QThread;

// Who logged in and what was refused; never a password, composed password or key string.
Q_DECLARE_LOGGING_CATEGORY(lcLogin)

namespace ravo {

// The login values of the central database (DBS0, DBS).
struct CentralLogin
{
    QString user;
    QString password;
    // Under maintenance: the message has been shown and no login may be tried.
    bool blocked = false;
};

// db_login_password with its two caches: the process cache of the last credential lookup and the
// local cache file "c:\ravo\pub\.txt" (only read). One per process.
class DbLogin
{
public:
    static DbLogin &instance();

    // The password handed to the central database for this user and typed password. Under
    // maintenance the message is shown and the result begins with LoginComposition::blockedPrefix().
    QString dbLoginPassword(const QString &userId, const QString &password);
    // The same, with the login name that goes with it.
    CentralLogin centralLogin(const QString &userId, const QString &password);

    // Whether the last credential lookup of `userId` found the one-time password of a reset, which
    // must be changed before modules are launched.
    bool mustChangePassword(const QString &userId);

    // Forgets the process cache (a new login in tests).
    void forget();

    // The credential look-up of an embedded platform, made ahead on a thread of its own while the
    // program builds its window (LoginSetup): `lookUp` runs there, and its answer stands in for the
    // look-up the next login of `userId` with `password` through credential database `alias` makes.
    // An empty answer leaves that login to look up as always. Whatever touches the cache waits for it.
    void lookUpAhead(const QString &userId, const QString &password, const QString &alias,
                     std::function<std::optional<UserCredentials>()> lookUp);

private:
    DbLogin();
    struct Composed
    {
        QString password;
        QString dbUser;
        bool maintenance = false;
    };
    Composed compose(const QString &userId, const QString &password);
    QByteArray digest(const QString &password) const;
    // The look-up made ahead for this login, once, after its thread has ended.
    std::optional<UserCredentials> takeAhead(const QString &userId, const QByteArray &typed);
    void awaitAhead();

    struct Cache
    {
        bool valid = false;
        QString userId;
        QByteArray passwordDigest;
        QString key;
        QString controlRecord;
        QString dbsPassword;
        QString dbUser;
        bool useTemp = false;
    };
    Cache m_cache;
    QByteArray m_salt;

    struct Ahead
    {
        QString userId;
        QByteArray passwordDigest;
        QString alias;
        std::optional<UserCredentials> found;
    };
    Ahead m_ahead;
    QThread *m_aheadThread = nullptr;
};

} // namespace ravo
