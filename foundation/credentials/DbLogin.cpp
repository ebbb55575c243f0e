#include "foundation/credentials/DbLogin.h"

#include "foundation/Prompter.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/LoginComposition.h"
#include "platform/ConfigFile.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcLogin, "ravo.login", QtWarningMsg)

namespace ravo {

DbLogin &DbLogin::instance()
{
    static DbLogin login;
    return login;
}

DbLogin::DbLogin()
{
    m_salt.resize(16);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(m_salt.data()),
                                         reinterpret_cast<quint32 *>(m_salt.data() + m_salt.size()));
}

void DbLogin::forget()
{
    m_cache = Cache{};
}

QByteArray DbLogin::digest(const QString &password) const
{
    return QCryptographicHash::hash(m_salt + password.toUtf8(), QCryptographicHash::Sha256);
}

DbLogin::Composed DbLogin::compose(const QString &userId, const QString &password)
{
    QString control, dbsPassword, dbUser;
    const QByteArray typed = digest(password);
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
            control = m_cache.controlRecord;
            dbsPassword = readConfigValue(QString(), QStringLiteral("dbs_pwd"));
            dbUser = readConfigValue(QString(), QStringLiteral("dbs_user"));
            qCInfo(lcLogin).noquote() << "credentials of" << userId << "taken from the local cache file";
        } else {
            DbError error;
            const Db db = CredentialService::connect(&error);
            std::optional<UserCredentials> found;
            if (db.isOpen())
                found = CredentialService(db).fetchUserCredentials(userId, password, &error);
            if (!found)
                qCWarning(lcLogin).noquote() << "credential lookup failed:" << error.text().simplified();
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
        const QString rest = out.password.startsWith(prefix) ? out.password.mid(prefix.size()) : out.password;
        out.password = LoginComposition::blockedPrefix() + rest;
    }
    return out;
}

bool DbLogin::mustChangePassword(const QString &userId) const
{
    return m_cache.valid && m_cache.userId == userId && m_cache.useTemp;
}

QString DbLogin::dbLoginPassword(const QString &userId, const QString &password)
{
    return compose(userId, password).password;
}

CentralLogin DbLogin::centralLogin(const QString &userId, const QString &password)
{
    const Composed c = compose(userId, password);
    return CentralLogin{LoginComposition::loginName(userId, c.dbUser), c.password, c.maintenance};
}

} // namespace ravo
