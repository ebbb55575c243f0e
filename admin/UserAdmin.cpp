#include "admin/UserAdmin.h"

#include "foundation/credentials/LoginAccounts.h"
#include "foundation/library/ImLib.h"
#include "platform/Settings.h"

#include <QRandomGenerator>

namespace ravo::admin {

namespace {
bool refuse(DbError *error, const QString &text)
{
    if (error)
        *error = DbError{text, QString(), QString(), "UserAdmin"};
    return false;
}

// Each user gets a database password of its own: with the placeholder "?" every user would share the
// default that the control record spells out, and anyone who once saw that record could log in as them.
QString newDatabasePassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789";
    QString out;
    for (int i = 0; i < 16; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet)) - 1)]);
    return out;
}

// The portal checks the typed account against the business number of the company's registration
// row: the row is made when missing, a missing number filled in, a different registered number kept.
bool ensureBusinessNumber(const Db &central, const QString &company, const QString &taxNo, DbError *error)
{
    DbError e;
    const auto rows = central.records(QStringLiteral("select tax_no from imfcty_ask where comp_no = :c"),
                                      {{QStringLiteral("c"), company}}, &e, "company registration");
    if (e) {
        if (error)
            *error = e;
        return false;
    }
    const QString registered = rows.empty() ? QString() : Db::text(rows.front().value(0));
    if (taxNo.isEmpty()) {
        if (registered.isEmpty())
            return refuse(error, QStringLiteral("company %1 has no business number in imfcty_ask, so its users "
                                                "cannot log in: give --tax-no")
                                     .arg(company));
        return true;
    }
    if (!registered.isEmpty()) {
        if (registered != taxNo)
            return refuse(error, QStringLiteral("company %1 is registered with business number %2, not %3")
                                     .arg(company, registered, taxNo));
        return true;
    }
    if (!rows.empty())
        return central.run(QStringLiteral("update imfcty_ask set tax_no = :t where comp_no = :c"),
                           {{QStringLiteral("t"), taxNo}, {QStringLiteral("c"), company}}, error,
                           "company business number");
    return central.run(
        QStringLiteral("insert into imfcty_ask (comp_no, fcty_name, fcty_bname, comp_addr, comp_tel, fax_no,"
                       " unit_no, comp_type, trade_type, verify_ok, start_using, modify_time, tax_no, old_tax_no)"
                       " select bran_comp, bran_name, bran_bname, bran_addr, bran_tel, bran_fax, :t, comp_type,"
                       " trade_type, '', '', :now, :t, '' from imbran where bran_comp = :c"),
        {{QStringLiteral("t"), taxNo}, {QStringLiteral("c"), company}, {QStringLiteral("now"), QDateTime::currentDateTime()}},
        error, "company registration");
}
} // namespace

bool addPlatformUser(const Db &central, const Db &credentials, const NewUser &user, DbError *error)
{
    if (user.userId.isEmpty() || user.userId.size() > 8)
        return refuse(error, QStringLiteral("user id must have 1 to 8 characters"));
    if (!LoginAccounts::isValidLoginName(user.userId))
        return refuse(
            error,
            QStringLiteral("user id must be letters, digits or _ (it names the user's database login)"));
    if (user.password.isEmpty() || user.password.size() > 8)
        return refuse(error, QStringLiteral("password must have 1 to 8 characters"));
    if (user.company.size() != 6)
        return refuse(error, QStringLiteral("company code must have 6 characters"));
    if (central.scalar(QStringLiteral("select count(*) from imbran where bran_comp = :c"),
                       {{QStringLiteral("c"), user.company}}, error).toInt() == 0)
        return refuse(error, QStringLiteral("company %1 is not in imbran").arg(user.company));
    if (central.scalar(QStringLiteral("select count(*) from ssuser where user_id = :u"),
                       {{QStringLiteral("u"), user.userId}}, error).toInt() > 0)
        return refuse(error, QStringLiteral("user %1 exists already").arg(user.userId));
    if (!user.taxNo.isEmpty()) {
        const UniformNoCheck check = ImLib::checkUniformNo(user.taxNo);
        if (!check.valid)
            return refuse(error, QStringLiteral("business number %1: %2").arg(user.taxNo, check.message));
    }
    if (!ensureBusinessNumber(central, user.company, user.taxNo, error))
        return false;

    const Params params{{QStringLiteral("u"), user.userId},
                        {QStringLiteral("n"), user.name.isEmpty() ? user.userId : user.name.left(10)},
                        {QStringLiteral("l"), user.level.isEmpty() ? QStringLiteral("1") : user.level},
                        {QStringLiteral("sa"), user.operatorUser ? QStringLiteral("Y") : QStringLiteral("N")},
                        {QStringLiteral("c"), user.company}};
    if (!central.run(QStringLiteral("insert into ssuser (user_id, user_name, user_level, sa_yn, bran_comp,"
                                    " mail_box_yn, max_login_cnt) values (:u, :n, :l, :sa, :c, 'Y', 1)"),
                     params, error, "add user"))
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    const bool stored =
        credentials.run(QStringLiteral("insert into twd (user_id, user_pwd, encode_yn, use_temp_yn, dbs_pwd,"
                                       " dbs_user, start_yn, create_time, modify_time)"
                                       " values (:u, :user_pwd, '', '', :dbs_pwd, :du, '', :t, :t)"),
                        {{QStringLiteral("u"), user.userId},
                         {QStringLiteral("user_pwd"), user.password},
                         {QStringLiteral("dbs_pwd"), newDatabasePassword()},
                         {QStringLiteral("du"), user.userId},
                         {QStringLiteral("t"), now}},
                        error, "add credentials");
    return stored && LoginAccounts::prepareCentral(central, error) &&
           LoginAccounts::prepareCredentials(credentials, error) &&
           LoginAccounts::setUserLogin(central, credentials, user.userId, error);
}

bool setUpLogins(const Db &central, const Db &credentials, DbError *error)
{
    if (!LoginAccounts::prepareCentral(central, error) ||
        !LoginAccounts::prepareCredentials(credentials, error))
        return false;
    DbError e;
    const auto rows =
        credentials.records(QStringLiteral("select user_id from twd order by user_id"), {}, &e, "users");
    if (e) {
        if (error)
            *error = e;
        return false;
    }
    for (const QSqlRecord &r : rows)
        if (!LoginAccounts::setUserLogin(central, credentials, Db::text(r.value(0)), error))
            return false;
    return true;
}

bool resetUserPassword(const Db &credentials, const QString &userId, DbError *error)
{
    const QString marker = Settings::instance().value(QStringLiteral("login/reset_password"));
    const int n = credentials.affected(
        QStringLiteral("update twd set user_pwd = :user_pwd, modify_time = :t where user_id = :u"),
        {{QStringLiteral("user_pwd"), marker},
         {QStringLiteral("t"), QDateTime::currentDateTime()},
         {QStringLiteral("u"), userId}},
        error, "reset password");
    if (n < 0)
        return false;
    if (n == 0)
        return refuse(error, QStringLiteral("user %1 has no credential row").arg(userId));
    return true;
}

} // namespace ravo::admin
