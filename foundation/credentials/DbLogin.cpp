/*
 * Turns a user id and typed password into the login name and password for the central database.
 * Both login calls go through compose(), which takes the control record, stored password and
 * database user from the process cache, the local configuration values, an answer fetched ahead,
 * or a fresh credential query, in that order. lookUpAhead() runs one such query on its own thread,
 * and the methods that read or reset its answer join that thread first. mustChangePassword() reads
 * what the last look-up by compose() left in the cache.
 */
#include "foundation/credentials/DbLogin.h"

#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/LoginComposition.h"
#include "platform/ConfigFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QThread>

Q_LOGGING_CATEGORY(lcLogin, "ravo.login", QtWarningMsg)

namespace ravo {

DbLogin &DbLogin::instance()
{
    static DbLogin login;
    return login;
}

DbLogin::DbLogin()
{
    // The generator fills whole quint32 words from begin to end, so the size must stay a multiple
    // of 4; 16 bytes are four words.
    m_salt.resize(16);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(m_salt.data()),
                                         reinterpret_cast<quint32 *>(m_salt.data() + m_salt.size()));
}

void DbLogin::forget()
{
    // The thread writes into m_ahead, so it has to end before the struct is reset.
    awaitAhead();
    m_ahead = Ahead{};
    m_cache = Cache{};
}

void DbLogin::lookUpAhead(const QString &userId, const QString &password, const QString &alias,
                          std::function<std::optional<UserCredentials>()> lookUp)
{
    // An earlier look-up writes to the same m_ahead.found, so a second call blocks here until the
    // first one is done.
    awaitAhead();
    m_ahead = Ahead{userId, digest(password), alias, std::nullopt};
    // Only this thread writes the answer, and nothing reads it before the thread has ended.
    m_aheadThread = QThread::create([this, lookUp = std::move(lookUp)] { m_ahead.found = lookUp(); });
    m_aheadThread->setObjectName(QStringLiteral("credential look-up"));
    // A program that ends before its login (a refused start) must not leave it running into the
    // program's end; the application object's end comes before the statics it uses go.
    static bool routineAdded = false;
    // exchange() returns the old value: false on the first call, which registers the routine, and
    // true on later ones.
    if (!std::exchange(routineAdded, true))
        qAddPostRoutine([] { DbLogin::instance().awaitAhead(); });
    m_aheadThread->start();
}

void DbLogin::awaitAhead()
{
    if (!m_aheadThread)
        return;
    // A QThread may not be deleted while it runs. The null pointer afterwards turns repeated calls
    // into no-ops.
    m_aheadThread->wait();
    delete m_aheadThread;
    m_aheadThread = nullptr;
}

std::optional<UserCredentials> DbLogin::takeAhead(const QString &userId, const QByteArray &typed)
{
    awaitAhead();
    const QString alias = LoginComposition::credentialAlias(SessionContext::current().net_selector);
    // The alias is worked out again from the current session, so an answer fetched through another
    // credential database is not used.
    const bool same = m_ahead.userId == userId && m_ahead.passwordDigest == typed && m_ahead.alias == alias;
    std::optional<UserCredentials> found = same ? std::exchange(m_ahead.found, std::nullopt) : std::nullopt;
    // Cleared on a mismatch too, so an answer serves at most the one login that follows it.
    m_ahead = Ahead{};
    return found;
}

QByteArray DbLogin::digest(const QString &password) const
{
    return QCryptographicHash::hash(m_salt + password.toUtf8(), QCryptographicHash::Sha256);
}

DbLogin::Composed DbLogin::compose(const QString &userId, const QString &password)
{
    QString control, dbsPassword, dbUser;
    const QByteArray typed = digest(password);
    // Taken before the cache is tried, so this login uses up the answer even when the cache
    // supplies the values.
    std::optional<UserCredentials> ahead = takeAhead(userId, typed);
    // The cache answers only the password that filled it: a second login of the same user with
    // another password asks the credential database again instead of being let in.
    if (m_cache.valid && m_cache.userId == userId && m_cache.passwordDigest == typed &&
        LoginComposition::fingerprint(m_cache.controlRecord) == m_cache.key &&
        !m_cache.dbsPassword.isEmpty()) {
        control = m_cache.controlRecord;
        dbsPassword = m_cache.dbsPassword;
        dbUser = m_cache.dbUser;
        qCInfo(lcLogin).noquote() << "credentials of" << userId << "reused from this process";
    } else {
        const QString fileRecord = readConfigValue(QString(), QStringLiteral("vs"));
        if (!fileRecord.isEmpty() && m_cache.valid && !m_cache.key.trimmed().isEmpty() &&
            LoginComposition::fingerprint(fileRecord) == m_cache.key &&
            readConfigValue(QString(), QStringLiteral("vuser_id")) == userId) {
            // The file's record only has to match the cached fingerprint; the record used is the
            // one in memory.
            control = m_cache.controlRecord;
            dbsPassword = readConfigValue(QString(), QStringLiteral("dbs_pwd"));
            dbUser = readConfigValue(QString(), QStringLiteral("dbs_user"));
            qCInfo(lcLogin).noquote() << "credentials of" << userId << "taken from the local cache file";
        } else {
            DbError error;
            std::optional<UserCredentials> found = std::move(ahead);
            if (found) {
                qCInfo(lcLogin).noquote()
                    << "credentials of" << userId << "looked up while the window was built";
            } else {
                const Db db = CredentialService::connect(&error);
                if (db.isOpen())
                    found = CredentialService(db).fetchUserCredentials(userId, password, &error);
            }
            if (!found)
                qCWarning(lcLogin).noquote() << "credential lookup failed:" << error.text().simplified();
            // A failed look-up goes on with empty fields. They are cached as well, but the empty
            // stored password keeps the entry from being reused, so the next login asks again.
            const UserCredentials c = found.value_or(UserCredentials{});
            control = c.controlRecord;
            dbsPassword = c.dbsPassword;
            dbUser = c.dbUser;
            m_cache = Cache{true,    userId,      typed,  LoginComposition::fingerprint(control),
                            control, dbsPassword, dbUser, c.useTempYn == QLatin1String("Y")};
        }
    }
    Composed out;
    out.dbUser = dbUser;
    out.password = LoginComposition::compose(control, dbsPassword, userId, dbUser);
    if (LoginComposition::underMaintenance(control)) {
        Prompter::current().warn(QStringLiteral("系統維護中,無法提供密碼檢查!"));
        out.maintenance = true;
        const QString prefix = LoginComposition::prefix(control);
        // Swaps the prefix instead of adding a second one: with prefix "AB", "ABxyz" leaves "xyz"
        // to go behind the blocked prefix.
        const QString rest = out.password.startsWith(prefix) ? out.password.mid(prefix.size()) : out.password;
        out.password = LoginComposition::blockedPrefix() + rest;
    }
    return out;
}

bool DbLogin::mustChangePassword(const QString &userId)
{
    awaitAhead();
    // False until compose() has looked this user up in this process, so ask after the login.
    return m_cache.valid && m_cache.userId == userId && m_cache.useTemp;
}

QString DbLogin::dbLoginPassword(const QString &userId, const QString &password)
{
    return compose(userId, password).password;
}

CentralLogin DbLogin::centralLogin(const QString &userId, const QString &password)
{
    // Name and password come from one call, so they belong to the same row and the maintenance
    // message appears once.
    const Composed c = compose(userId, password);
    return CentralLogin{LoginComposition::loginName(userId, c.dbUser), c.password, c.maintenance};
}

} // namespace ravo
