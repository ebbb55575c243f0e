#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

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
    bool mustChangePassword(const QString &userId) const;

    // Forgets the process cache (a new login in tests).
    void forget();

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
};

} // namespace ravo
