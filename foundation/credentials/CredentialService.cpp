/*
 * Looks up, checks and changes user credentials and resolves server addresses over one shared
 * database connection. connect() supplies the Db that the other methods work through; an address
 * to be recorded must be remembered before it opens that connection. On PostgreSQL each request
 * goes through a server-side function, which does the password comparison itself; on other engines
 * the tables are read directly and the comparison happens here, through readRow() and matches().
 * Callers must keep a failed lookup apart from a refused password, as the two are reported
 * differently.
 */
#include "foundation/credentials/CredentialService.h"

#include "foundation/Connections.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/DbLogin.h"
#include "foundation/credentials/LoginComposition.h"
#include "foundation/credentials/PasswordCodec.h"
#include "platform/ConfigFile.h"

namespace ravo {

const char *const CredentialService::FetchFunction = "sswd_fetch_credentials";
const char *const CredentialService::AddressFunction = "sswd_server_address";
const char *const CredentialService::ChangeFunction = "sswd_change_password";

namespace {
// One address for the whole process, shared by the setter, the getter and connect(); it stays
// empty until the setter is called.
QString &remembered()
{
    static QString address;
    return address;
}
} // namespace

void CredentialService::setRememberedServerAddress(const QString &address)
{
    remembered() = address;
}

QString CredentialService::rememberedServerAddress()
{
    return remembered();
}

Db CredentialService::connect(DbError *error)
{
    Connections &connections = Connections::instance();
    const QString selector = SessionContext::current().net_selector;
    // While the connection is open it is reused as it is, so a later change of the network
    // selector has no effect until it is closed. The alias has to be set before open(), which uses
    // it.
    if (!connections.isOpen(Connections::DBSSWD)) {
        connections.setAlias(Connections::DBSSWD, LoginComposition::credentialAlias(selector));
        if (!connections.open(Connections::DBSSWD, error))
            return Db(Connections::DBSSWD);
        const QString address = remembered();
        // An address of six characters or fewer, including an empty one, is not written, and a
        // selector other than 1 or 2 writes no file.
        if (address.size() > 6) {
            if (selector == QLatin1String("1"))
                writeOnlyLine(QStringLiteral("c:\\ravo\\pub\\proj\\dbsysm_ip.ok"), address);
            else if (selector == QLatin1String("2"))
                writeOnlyLine(QStringLiteral("c:\\ravo\\pub\\proj\\dbsys_ip.ok"), address);
        }
    }
    return Db(Connections::DBSSWD);
}

std::optional<CredentialService::Row> CredentialService::readRow(const QString &userId, DbError *error) const
{
    // The local error is tested instead of the caller's pointer, which may be null; a failure is
    // still noticed when nobody asked for its text.
    DbError e;
    const auto rows = m_db.records(QStringLiteral("select user_pwd, encode_yn, use_temp_yn, dbs_pwd, dbs_user"
                                                  " from twd where user_id = :user_id"),
                                   {{QStringLiteral("user_id"), userId}}, &e, "credential row");
    if (e) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    // An unknown user is not an error: the empty row has no stored password, so matches() refuses
    // it. Only a failed query returns nullopt.
    if (rows.empty())
        return Row{};
    // Values fill Row by position, so the select list and the struct's fields must keep the same
    // order.
    const QSqlRecord &r = rows.front();
    return Row{Db::text(r.value(0)), Db::text(r.value(1)), Db::text(r.value(2)), Db::text(r.value(3)),
               Db::text(r.value(4))};
}

// An empty stored password never matches: a user without a password must be given one by the
// operator, not let in with an empty entry.
bool CredentialService::matches(const Row &row, const QString &password)
{
    const QString stored = PasswordCodec::storedPasswordRead(row.storedPassword, row.encodeYn);
    return !stored.isEmpty() && stored == password;
}

std::optional<UserCredentials>
CredentialService::fetchUserCredentials(const QString &userId, const QString &password, DbError *error) const
{
    DbError e;
    if (m_db.dialect().isPostgreSQL()) {
        const auto rows = m_db.records(
            QStringLiteral(
                "select pwd_ctrl, dbs_pwd, dbs_user, encode_yn, use_temp_yn from %1(:user_id, :pwd)")
                .arg(QLatin1String(FetchFunction)),
            {{QStringLiteral("user_id"), userId}, {QStringLiteral("pwd"), Db::secret(password)}}, &e,
            "fetch credentials");
        // An empty result without a database error still counts as a failure, and a message is
        // made up for it so that the caller never gets nullopt with a blank error.
        if (e || rows.empty()) {
            if (error)
                *error = e ? e
                           : DbError{QString(),
                                     QStringLiteral("no answer from the credential lookup"),
                                     {},
                                     "fetch credentials"};
            return std::nullopt;
        }
        const QSqlRecord &r = rows.front();
        UserCredentials out{Db::text(r.value(0)), Db::text(r.value(1)), Db::text(r.value(2)),
                            Db::text(r.value(3)), Db::text(r.value(4))};
        // A refusal is a normal answer, not nullopt: the caller recognises it by the empty
        // password and user, and the control record is still passed on.
        if (out.dbsPassword.isEmpty() && out.dbUser.isEmpty())
            qCInfo(lcLogin).noquote() << "credential check refused for user" << userId;
        return out;
    }

    // Read before the password is checked because the control record goes back in both outcomes,
    // redacted on a refusal and whole on a match.
    const QString control =
        Db::text(m_db.scalar(QStringLiteral("select pwd_ctrl from swd"), {}, &e, "control record"));
    if (e) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    const std::optional<Row> row = readRow(userId, error);
    if (!row)
        return std::nullopt;
    if (!matches(*row, password)) {
        // An unknown user and one without a password both arrive here with an empty stored
        // password and are not logged. The answer below is the same for them as for a wrong
        // password.
        if (!row->storedPassword.isEmpty())
            qCInfo(lcLogin).noquote() << "wrong password for user" << userId;
        return UserCredentials{Db::text(LoginComposition::redacted(control)), {}, {}, {}, {}};
    }
    // Row and UserCredentials order their fields differently, so each value is placed by hand.
    return UserCredentials{control, row->dbsPassword, LoginComposition::dbUserOf(userId, row->dbsUser),
                           row->encodeYn, row->useTempYn};
}

QString CredentialService::serverAddress(const QString &name, DbError *error) const
{
    // The two backup names are not rows of their own: both read the "dbsys" row and differ only in
    // which of its three addresses is chosen below.
    const bool backup = name == QStringLiteral("dbsys備用") || name == QStringLiteral("dbsys備用2");
    const QString row = backup ? QStringLiteral("dbsys") : name;
    const QString sql =
        m_db.dialect().isPostgreSQL()
            ? QStringLiteral("select db_ip, db_ip2, db_ip3 from %1(:db_name)")
                  .arg(QLatin1String(AddressFunction))
            : QStringLiteral("select db_ip, db_ip2, db_ip3 from dbip where db_name = :db_name");
    const auto rows = m_db.records(sql, {{QStringLiteral("db_name"), row}}, error, "server address");
    if (rows.empty())
        return {};
    const QString ip = Db::text(rows.front().value(0)).trimmed();
    const QString ip2 = Db::text(rows.front().value(1)).trimmed();
    const QString ip3 = Db::text(rows.front().value(2)).trimmed();
    if (name == QStringLiteral("dbsys備用")) {
        // A backup must differ from the main address to be of use. If db_ip2 repeats db_ip, db_ip3
        // is tried; if that is too short or also the same, the main address is returned.
        if (ip2.size() > 6 && ip2 != ip)
            return ip2;
        if (ip3.size() > 6 && ip3 != ip)
            return ip3;
        return ip;
    }
    // The second backup skips db_ip2 altogether. No comparison with db_ip is needed, since equal
    // values give the same result.
    if (name == QStringLiteral("dbsys備用2"))
        return ip3.size() > 6 ? ip3 : ip;
    return ip;
}

CredentialService::Check CredentialService::checkPassword(const QString &userId, const QString &password,
                                                          DbError *error) const
{
    if (m_db.dialect().isPostgreSQL()) {
        DbError e;
        // The change function serves as a pure check when the new password and time are null. The
        // casts give those nulls a type, so PostgreSQL can resolve which function is meant.
        const QVariant v = m_db.scalar(
            QStringLiteral("select %1(:user_id, :old_pwd, cast(null as text), cast(null as timestamp))")
                .arg(QLatin1String(ChangeFunction)),
            {{QStringLiteral("user_id"), userId}, {QStringLiteral("old_pwd"), Db::secret(password)}}, &e,
            "check password");
        if (e) {
            if (error)
                *error = e;
            return Check::Failed;
        }
        // Any reply from 1 up means the old password matched; 0 or a null reply reads as wrong.
        return v.toInt() >= 1 ? Check::Matches : Check::Wrong;
    }
    const std::optional<Row> row = readRow(userId, error);
    if (!row)
        return Check::Failed;
    return matches(*row, password) ? Check::Matches : Check::Wrong;
}

CredentialService::Check CredentialService::storePassword(const QString &userId, const QString &oldPassword,
                                                          const QString &newPassword, const QDateTime &pcNow,
                                                          DbError *error) const
{
    DbError e;
    if (m_db.dialect().isPostgreSQL()) {
        const QVariant v =
            m_db.scalar(QStringLiteral("select %1(:user_id, :old_pwd, :new_pwd, cast(:now as timestamp))")
                            .arg(QLatin1String(ChangeFunction)),
                        {{QStringLiteral("user_id"), userId},
                         {QStringLiteral("old_pwd"), Db::secret(oldPassword)},
                         {QStringLiteral("new_pwd"), Db::secret(newPassword)},
                         {QStringLiteral("now"), pcNow}},
                        &e, "change password");
        if (e) {
            if (error)
                *error = e;
            return Check::Failed;
        }
        // Stricter than checkPassword(): only 2 counts as stored. A reply of 1, which passes as a
        // match there, is Failed here, because the new password was not confirmed as saved.
        if (v.toInt() == 2)
            return Check::Matches;
        return v.toInt() == 0 ? Check::Wrong : Check::Failed;
    }

    // The check of the old password and the update share one transaction. Each return before
    // commit() leaves it to be rolled back, so the row stays unchanged.
    Transaction tx(m_db);
    if (!tx.isActive()) {
        if (error)
            *error = tx.error();
        return Check::Failed;
    }
    const std::optional<Row> row = readRow(userId, error);
    if (!row)
        return Check::Failed;
    if (!matches(*row, oldPassword))
        return Check::Wrong;
    // encode_yn must be set together with the encoded password, because matches() uses that flag
    // to read the stored value. create_time and start_yn are filled only on the first change;
    // later ones keep them and move modify_time alone.
    const int n = m_db.affected(
        QStringLiteral("update twd set encode_yn = 'Y', user_pwd = :new_pwd, use_temp_yn = 'N',"
                       " create_time = case when coalesce(start_yn, '') = '' then :now else create_time end,"
                       " start_yn = case when coalesce(start_yn, '') = '' then 'Y' else start_yn end,"
                       " modify_time = :now where user_id = :user_id"),
        {{QStringLiteral("new_pwd"), PasswordCodec::enCode(newPassword)},
         {QStringLiteral("now"), pcNow},
         {QStringLiteral("user_id"), userId}},
        &e, "change password");
    // With n other than 1 the commit is not attempted. If the update ran but matched no row, or
    // the commit failed, e is empty and the fixed message is used.
    if (n != 1 || !tx.commit()) {
        if (error)
            *error = e ? e
                       : DbError{QString(),
                                 QStringLiteral("the credential row was not updated"),
                                 {},
                                 "change password"};
        return Check::Failed;
    }
    return Check::Matches;
}

} // namespace ravo
