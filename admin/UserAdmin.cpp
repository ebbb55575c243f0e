/*
 * Creates platform users, sets up their database logins and resets their passwords across two
 * databases: central holds ssuser and the company registration, credentials holds twd.
 * addPlatformUser runs its input checks first, then settles the company's business number, writes
 * the two user rows and finally has LoginAccounts make the login. setUpLogins repeats that last
 * step for the ids already in twd, while resetUserPassword touches only the twd row. Failures come
 * back as false with the reason in error, and nothing here begins or rolls back a transaction.
 */
#include "admin/UserAdmin.h"

#include "foundation/credentials/LoginAccounts.h"
#include "foundation/library/ImLib.h"
#include "foundation/credentials/PasswordChange.h"
#include "foundation/credentials/PasswordCodec.h"
#include "platform/Settings.h"

#include <QRandomGenerator>
#include <QRegularExpression>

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
QString randomText(int length)
{
    // Letters and digits that are easily confused (I, O, i, l, o, 0, 1) are left out, since a
    // one-time password is passed on by people. The 55 characters plus the terminating zero make
    // sizeof 56, so bounded(55) draws indexes 0 to 54 and never the terminator.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789";
    QString out;
    for (int i = 0; i < length; ++i)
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
    // The query reports into a local error because an empty row list alone could also mean that
    // the company simply has no registration yet.
    if (e) {
        if (error)
            *error = e;
        return false;
    }
    // A missing row and a row with an empty number both give an empty string here; rows.empty()
    // tells them apart further down, where one needs an insert and the other an update.
    const QString registered = rows.empty() ? QString() : Db::text(rows.front().value(0));
    // Giving no number is fine only for a company that already has one, for instance when a second
    // user is added to it.
    if (taxNo.isEmpty()) {
        if (registered.isEmpty())
            return refuse(error, QStringLiteral("company %1 has no business number in imfcty_ask, so its users "
                                                "cannot log in: give --tax-no")
                                     .arg(company));
        return true;
    }
    // A registered number is never overwritten: the same number passes without a write, a
    // different one is refused.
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
    // The new row copies the company's details from imbran, with the number going into both
    // unit_no and tax_no. The select finds nothing for a company that imbran lacks, which is why
    // addPlatformUser checks imbran before calling this.
    return central.run(
        QStringLiteral("insert into imfcty_ask (comp_no, fcty_name, fcty_bname, comp_addr, comp_tel, fax_no,"
                       " unit_no, comp_type, trade_type, verify_ok, start_using, modify_time, tax_no, old_tax_no)"
                       " select bran_comp, bran_name, bran_bname, bran_addr, bran_tel, bran_fax, :t, comp_type,"
                       " trade_type, '', '', :now, :t, '' from imbran where bran_comp = :c"),
        {{QStringLiteral("t"), taxNo}, {QStringLiteral("c"), company}, {QStringLiteral("now"), QDateTime::currentDateTime()}},
        error, "company registration");
}

QString newDatabasePassword()
{
    return randomText(16);
}

// Returns an empty string for an acceptable password, otherwise the text to show; the caller tests
// for emptiness.
QString passwordProblem(const QString &password)
{
    switch (PasswordChange::checkRules(password)) {
    case PasswordChange::Rule::Ok:
        return {};
    case PasswordChange::Rule::TooShort:
    case PasswordChange::Rule::TooLong:
        return QStringLiteral("password must have 4 to 8 characters");
    case PasswordChange::Rule::RunOfThree:
        return QStringLiteral("password must not repeat one character three times in a row");
    case PasswordChange::Rule::BadCharacter:
        return QStringLiteral(
            "password may hold only letters, digits and ASCII punctuation (no blanks or line breaks)");
    }
    // Reached only if checkRules returns a value outside the listed cases; leaving out a default
    // label lets the compiler warn when a rule is added.
    return {};
}
} // namespace

bool isValidUserId(const QString &userId)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9]{1,7}$"));
    return pattern.match(userId).hasMatch();
}

bool addPlatformUser(const Db &central, const Db &credentials, const NewUser &user, DbError *error)
{
    if (!isValidUserId(user.userId))
        return refuse(error,
                      QStringLiteral("user id must be a lower-case letter followed by 1 to 7 lower-case"
                                     " letters or digits (it names the user's database login)"));
    // The id becomes the name of a database login, so one that matches an existing role must be
    // stopped before anything is written.
    if (LoginAccounts::isReservedLoginName(user.userId))
        return refuse(
            error,
            QStringLiteral("user id %1 is reserved (a role of the platform or the server)").arg(user.userId));
    if (const QString problem = passwordProblem(user.password); !problem.isEmpty())
        return refuse(error, problem);
    if (user.company.size() != 6)
        return refuse(error, QStringLiteral("company code must have 6 characters"));
    if (central.scalar(QStringLiteral("select count(*) from imbran where bran_comp = :c"),
                       {{QStringLiteral("c"), user.company}}, error).toInt() == 0)
        return refuse(error, QStringLiteral("company %1 is not in imbran").arg(user.company));
    if (central.scalar(QStringLiteral("select count(*) from ssuser where user_id = :u"),
                       {{QStringLiteral("u"), user.userId}}, error).toInt() > 0)
        return refuse(error, QStringLiteral("user %1 exists already").arg(user.userId));
    // A given number must pass the check before it can reach the registration row; an empty one
    // goes on to ensureBusinessNumber, which decides whether the company can do without it.
    if (!user.taxNo.isEmpty()) {
        const UniformNoCheck check = ImLib::checkUniformNo(user.taxNo);
        if (!check.valid)
            return refuse(error, QStringLiteral("business number %1: %2").arg(user.taxNo, check.message));
    }
    if (!ensureBusinessNumber(central, user.company, user.taxNo, error))
        return false;

    // Empty fields get defaults: the id stands in for the name and the level becomes "1". A given
    // name is cut to 10 characters.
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
    // Two separate secrets go into the row: the user's own password in encoded form, and a random
    // database password that is not returned to the caller. Both are wrapped in Db::secret.
    const bool stored =
        credentials.run(QStringLiteral("insert into twd (user_id, user_pwd, encode_yn, use_temp_yn, dbs_pwd,"
                                       " dbs_user, start_yn, create_time, modify_time)"
                                       " values (:u, :user_pwd, 'Y', '', :dbs_pwd, :du, '', :t, :t)"),
                        {{QStringLiteral("u"), user.userId},
                         {QStringLiteral("user_pwd"), Db::secret(PasswordCodec::enCode(user.password))},
                         {QStringLiteral("dbs_pwd"), Db::secret(newDatabasePassword())},
                         {QStringLiteral("du"), user.userId},
                         {QStringLiteral("t"), now}},
                        error, "add credentials");
    // The order matters: setUserLogin receives only the id and no password, so the credential row
    // and the prepared databases come first. The && chain stops at the first failure, so a later
    // step cannot replace its error.
    return stored && LoginAccounts::prepareCentral(central, error) &&
           LoginAccounts::prepareCredentials(credentials, error) &&
           LoginAccounts::setUserLogin(central, credentials, user.userId, error);
}

bool setUpLogins(const Db &central, const Db &credentials, DbError *error)
{
    // The shared preparation runs once, before any single login is set up.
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
    // Stops at the first user that fails; logins set up before it are not undone here, and a new
    // run goes through them again.
    for (const QSqlRecord &r : rows)
        if (!LoginAccounts::setUserLogin(central, credentials, Db::text(r.value(0)), error))
            return false;
    return true;
}

bool resetUserPassword(const Db &credentials, const QString &userId, QString *oneTimePassword, DbError *error)
{
    // A value nobody knows but the operator who hands it on: the shipped marker would let anyone who
    // calls the change function first take the account over.
    QString value;
    // Eight characters is the longest length the rules accept. A draw can still break them, as
    // "aaab2345" does with its three equal letters, so drawing repeats until one passes.
    do
        value = randomText(8);
    while (PasswordChange::checkRules(value) != PasswordChange::Rule::Ok ||
           PasswordCodec::enCode(value) == PasswordCodec::resetMarker());
    // The negative result means the statement failed and has already filled in error; zero means
    // that no row has this id, so the refusal has to be written here. The plain password is handed
    // out only after a row was changed, and oneTimePassword must point to a string.
    const int n = credentials.affected(
        QStringLiteral(
            "update twd set user_pwd = :user_pwd, encode_yn = 'Y', use_temp_yn = 'Y', modify_time = :t"
            " where user_id = :u"),
        {{QStringLiteral("user_pwd"), Db::secret(PasswordCodec::enCode(value))},
         {QStringLiteral("t"), QDateTime::currentDateTime()},
         {QStringLiteral("u"), userId}},
        error, "reset password");
    if (n < 0)
        return false;
    if (n == 0)
        return refuse(error, QStringLiteral("user %1 has no credential row").arg(userId));
    *oneTimePassword = value;
    return true;
}

} // namespace ravo::admin
