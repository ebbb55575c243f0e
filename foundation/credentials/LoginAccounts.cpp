/*
 * Creates, updates, disables and checks database logins on two kinds of database: roles on
 * PostgreSQL, and rows of salted password hashes in an embedded file. prepareCentral() and
 * prepareCredentials() set up the shared roles, functions and rights; setUserLogin() derives one
 * user's login from the credential rows. User logins and the credential client's login are written
 * through setLogin(), and verifyEmbedded() checks what it stored in an embedded file. On
 * PostgreSQL a note on each role marks it as the platform's own, and roles without it are left
 * alone. The helper functions live in pg_temp, so a session has to install them before calling
 * them.
 */
#include "foundation/credentials/LoginAccounts.h"

#include "foundation/credentials/CompanySeparation.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/LoginComposition.h"
#include "foundation/credentials/PasswordCodec.h"
#include "foundation/schema/Schema.h"
#include "platform/Settings.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QUuid>

#include <openssl/evp.h>

namespace ravo {

// Shared by the code that writes the hashes and by verifyEmbedded(), which reads them back.
const char *const LoginAccounts::EmbeddedTable = "ravo_login";

namespace {

// Stored as the comment of each role and compared exactly. With another text, existing roles would
// look foreign: ravo_set_login would raise an exception for them and disableLogins() would pass
// them over.
const QString kNote = QStringLiteral("login of the ravo platform");
// The count is stored beside each hash and verifyEmbedded() uses the stored one, so a new value
// here applies to logins written from then on and leaves older rows usable.
constexpr int kEmbeddedIterations = 20000;

// The result is false in all cases, so a caller can report and leave with one return statement. A
// null error only drops the text.
bool fail(DbError *error, const QString &text)
{
    if (error)
        *error = DbError{text, QString(), QString(), QStringLiteral("LoginAccounts")};
    return false;
}

// bounded(256) gives 0 to 255, so each byte value can occur. The system generator is the
// cryptographic one, which salts need.
QByteArray randomBytes(int n)
{
    QByteArray out(n, '\0');
    for (char &c : out)
        c = char(QRandomGenerator::system()->bounded(256));
    return out;
}

// OpenSSL's PBKDF2-HMAC-SHA256 gives the same bytes as Qt's QPasswordDigestor in well under half the
// time; a module's start checks two embedded logins, and this is most of what they cost.
QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations)
{
    // Compatibility forms are folded first, so a full-width "Ａ" hashes like a plain "A". The
    // stored hash and the later check both pass through here; changing this step would invalidate
    // existing hashes of such passwords.
    const QByteArray secret = password.normalized(QString::NormalizationForm_KC).toUtf8();
    // 32 bytes is the output size of SHA-256, which the SCRAM keys and the embedded hashes are
    // built on. If OpenSSL reports a failure the result is empty, and verifyEmbedded() treats that
    // as a mismatch.
    QByteArray key(32, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), int(key.size()), reinterpret_cast<unsigned char *>(key.data())) != 1)
        return {};
    return key;
}

// The company connection opens the same embedded file with the same login right after the central
// one: the last accepted check is remembered for the stored row it matched (so a changed password or
// hash is checked afresh), and only as a digest keyed by this process's own random salt.
class AcceptedLogin
{
public:
    static AcceptedLogin &instance()
    {
        // A function-local static is initialised once even when several threads arrive together,
        // so they all share one salt and one remembered key.
        static AcceptedLogin accepted;
        return accepted;
    }
    QByteArray key(const QByteArray &stored, const QByteArray &salt, int iterations, const QString &password) const
    {
        // Mixes in everything the check depends on. A new password makes setLogin() write a new
        // salt and hash, which gives another key, so the remembered one no longer matches.
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(m_salt);
        h.addData(stored);
        h.addData(salt);
        h.addData(QByteArray::number(iterations));
        h.addData(password.toUtf8());
        return h.result();
    }
    bool matches(const QByteArray &key) const
    {
        QMutexLocker lock(&m_mutex);
        // Empty means that no login has been accepted yet in this process.
        return !m_last.isEmpty() && m_last == key;
    }
    void remember(const QByteArray &key)
    {
        QMutexLocker lock(&m_mutex);
        // There is one slot: accepting a second login pushes out the first, which then pays for
        // the full hash again.
        m_last = key;
    }

private:
    // The salt is fixed here and never changes, so key() reads it without the lock; the mutex
    // guards m_last alone.
    AcceptedLogin() : m_salt(randomBytes(16)) {}
    const QByteArray m_salt;
    mutable QMutex m_mutex;
    QByteArray m_last;
};

// Names are checked before they appear in a statement, so quoting them is enough.
QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The name comes straight from the settings, so the callers that place it in a statement pass it
// through isValidLoginName() first.
QString moduleRole()
{
    return Settings::instance().value(QStringLiteral("login/module_user")).trimmed();
}

// Refuses an empty password and one holding a control character such as a tab, a line break or a
// zero character. Blanks and non-ASCII letters are allowed.
bool passwordUsable(const QString &password)
{
    if (password.isEmpty())
        return false;
    for (QChar c : password)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

bool mayCreateRoles(const Db &db, DbError *error)
{
    // current_user is the role this connection runs as. A superuser is accepted without CREATEROLE
    // because the server skips that check for superusers.
    const QVariant v = db.scalar(
        QStringLiteral("select rolsuper or rolcreaterole from pg_roles where rolname = current_user"), {},
        error, "role rights");
    if (v.toBool())
        return true;
    return fail(error,
                QStringLiteral("the database user of the URL may not create roles (it needs CREATEROLE)"));
}

// Decides two things elsewhere: whether setLogin() can read the stored secret from pg_authid, and
// whether limitRole() may set the logging parameters.
bool isSuperuser(const Db &db)
{
    return db.scalar(QStringLiteral("select rolsuper from pg_roles where rolname = current_user")).toBool();
}

// Creates or updates one role. Another run may create the same role at the same moment (roles are shared
// by every database of the server), so the losing side waits for the winner and tries again.
const char *const kSetRoleFunction = R"SQL(
create or replace function pg_temp.ravo_set_login(p_role text, p_login boolean, p_secret text, p_group text, p_note text)
returns void language plpgsql as $fn$
declare
    v_super boolean;
    v_note text;
    v_tries integer := 0;
begin
    loop
        begin
            select r.rolsuper, shobj_description(r.oid, 'pg_authid') into v_super, v_note
              from pg_roles r where r.rolname = p_role;
            if not found then
                execute format('create role %I %s', p_role, case when p_login then 'login' else 'nologin' end);
                execute format('comment on role %I is %L', p_role, p_note);
            elsif v_super or v_note is distinct from p_note then
                raise exception 'role % exists and is not a login of this platform', p_role;
            end if;
            if p_secret is not null then
                execute format('alter role %I login password %L', p_role, p_secret);
            end if;
            if p_group is not null and not pg_has_role(p_role, p_group, 'member') then
                execute format('grant %I to %I', p_group, p_role);
            end if;
            return;
        exception
            when unique_violation or duplicate_object or internal_error then
                v_tries := v_tries + 1;
                if v_tries > 50 then
                    raise;
                end if;
                perform pg_sleep(0.1);
        end;
    end loop;
end
$fn$)SQL";

// Counts failed checks; only the credential functions (as its owner) call it.
const char *const kCheckFunction = "sswd_checked";

// The marker and the codec pair stand as literals in the function text: both are checked to hold only
// characters that need no quoting.
QString credentialFunctions()
{
    // translate() swaps each character of the first list for the one at the same position in the
    // second: translate('cab', 'abc', 'xyz') gives 'zxy'. Decoding and encoding use the same two
    // lists in opposite order, so the lists must keep equal length and matching positions.
    const QString decode = QStringLiteral("translate(v_stored, '%1', '%2')")
                               .arg(PasswordCodec::encodedCharacters(), PasswordCodec::plainCharacters());
    const QString encode = QStringLiteral("translate(p_new_pwd, '%1', '%2')")
                               .arg(PasswordCodec::plainCharacters(), PasswordCodec::encodedCharacters());
    // One fragment, pasted into both the fetch and the change function so that they read a stored
    // password alike. Trailing blanks go first; then a row flagged 'Y' is decoded, unless it holds
    // the reset marker, which is compared as it stands.
    const QString storedRead =
        QStringLiteral("    v_stored := rtrim(coalesce(v_row.user_pwd, ''));\n"
                       "    if rtrim(coalesce(v_row.encode_yn, '')) = 'Y' and v_stored <> '%1' then\n"
                       "        v_stored := %2;\n"
                       "    end if;\n")
            .arg(PasswordCodec::resetMarker(), decode);
    // The pause after the n-th failure is 2^(n-5) seconds: 1 after the fifth, 8 after the eighth,
    // 2048 after the sixteenth, then 3600 as the cap. Attempts during a pause return before the
    // counting, so they do not lengthen it. A refused fetch still returns one row, holding at most
    // the 80th character of the control record behind 79 blanks. The change function answers 2 for
    // changed, 1 for a right old password with no new one given, 0 for refused and -1 for an
    // unusable new password, such as "aaa1" with its three equal characters.
    return QStringLiteral(R"SQL(
-- Every check of a password passes through here. After five failures in a row the user's checks are
-- refused (with the answer of a wrong password) until a pause has passed that doubles with each
-- further failure, up to an hour; a right password ends the count. Unknown users get the same answer.
create or replace function public.%6(p_user_id text, p_found boolean, p_matches boolean)
returns boolean
language plpgsql volatile
set search_path = pg_catalog, pg_temp
as $fn$
declare
    v_now timestamp := pg_catalog.clock_timestamp()::timestamp;
    v_cnt integer;
    v_until timestamp;
begin
    select f.fail_cnt, f.block_until into v_cnt, v_until from public.twd_fail f
     where f.user_id = p_user_id for update;
    if v_until is not null and v_until > v_now then
        return false;
    end if;
    if not p_found then
        return false;
    end if;
    if coalesce(p_matches, false) then
        if v_cnt is not null then
            delete from public.twd_fail f where f.user_id = p_user_id;
        end if;
        return true;
    end if;
    v_cnt := coalesce(v_cnt, 0) + 1;
    v_until := case when v_cnt >= 5
                    then v_now + pg_catalog.make_interval(secs => least(3600.0, 2.0 ^ (v_cnt - 5)))
               end;
    insert into public.twd_fail as f (user_id, fail_cnt, last_fail_time, block_until)
    values (p_user_id, v_cnt, v_now, v_until)
    on conflict (user_id) do update
       set fail_cnt = excluded.fail_cnt, last_fail_time = excluded.last_fail_time,
           block_until = excluded.block_until;
    return false;
end
$fn$;

create or replace function %1(p_user_id text, p_pwd text)
returns table (pwd_ctrl text, dbs_pwd text, dbs_user text, encode_yn text, use_temp_yn text)
language plpgsql volatile security definer
set search_path = pg_catalog, pg_temp
as $fn$
#variable_conflict use_column
declare
    v_ctrl text;
    v_row record;
    v_stored text;
    v_found boolean;
begin
    select s.pwd_ctrl into v_ctrl from public.swd s limit 1;
    v_ctrl := rtrim(coalesce(v_ctrl, ''));
    select t.user_id, t.user_pwd, t.encode_yn, t.use_temp_yn, t.dbs_pwd, t.dbs_user into v_row
      from public.twd t where t.user_id = p_user_id;
    v_found := found;
    if v_found then
%4
    end if;
    if public.%6(p_user_id, v_found, v_found and v_stored <> '' and v_stored = p_pwd) then
            return query select v_ctrl, rtrim(coalesce(v_row.dbs_pwd, ''))::text,
                case when v_row.user_id like 'u0%' then rtrim(v_row.user_id)
                     else rtrim(coalesce(v_row.dbs_user, '')) end::text,
                rtrim(coalesce(v_row.encode_yn, ''))::text, rtrim(coalesce(v_row.use_temp_yn, ''))::text;
            return;
    end if;
    return query select rtrim(repeat(' ', 79) || substr(v_ctrl, 80, 1)), ''::text, ''::text, ''::text, ''::text;
end
$fn$;

create or replace function %2(p_name text)
returns table (db_ip text, db_ip2 text, db_ip3 text)
language sql stable security definer
set search_path = pg_catalog, pg_temp
as $fn$
    select d.db_ip::text, d.db_ip2::text, d.db_ip3::text from public.dbip d where d.db_name = p_name
$fn$;

create or replace function %3(p_user_id text, p_old_pwd text, p_new_pwd text, p_now timestamp)
returns integer
language plpgsql volatile security definer
set search_path = pg_catalog, pg_temp
as $fn$
declare
    v_row record;
    v_stored text;
    v_found boolean;
begin
    select t.user_pwd, t.encode_yn into v_row from public.twd t where t.user_id = p_user_id for update;
    v_found := found;
    if v_found then
%4
    end if;
    if not public.%6(p_user_id, v_found, v_found and v_stored <> '' and p_old_pwd is not null
                                    and v_stored = p_old_pwd) then
        return 0;
    end if;
    if p_new_pwd is null then
        return 1;
    end if;
    -- The window checks these first; a client that calls the function directly gets no weaker password.
    if length(p_new_pwd) < 4 or length(p_new_pwd) > 8 or p_new_pwd ~ '(.)\1\1'
       or p_new_pwd !~ '^[!-~]+$' then
        return -1;
    end if;
    update public.twd t
       set encode_yn = 'Y', user_pwd = %5, use_temp_yn = 'N',
           create_time = case when coalesce(t.start_yn, '') = '' then p_now else t.create_time end,
           start_yn = case when coalesce(t.start_yn, '') = '' then 'Y' else t.start_yn end,
           modify_time = p_now
     where t.user_id = p_user_id;
    return 2;
end
$fn$;
)SQL")
        .arg(QLatin1String(CredentialService::FetchFunction),
             QLatin1String(CredentialService::AddressFunction),
             QLatin1String(CredentialService::ChangeFunction), storedRead, encode,
             QLatin1String(kCheckFunction));
}

QStringList functionSignatures()
{
    // PostgreSQL identifies a function by name and argument types, so these must follow the create
    // statements above. The list is used both to revoke from everybody and to grant to the client
    // role; the counting function is left out because the client must not get it.
    return {QStringLiteral("%1(text, text)").arg(QLatin1String(CredentialService::FetchFunction)),
            QStringLiteral("%1(text)").arg(QLatin1String(CredentialService::AddressFunction)),
            QStringLiteral("%1(text, text, text, timestamp)")
                .arg(QLatin1String(CredentialService::ChangeFunction))};
}

// Stops at the first statement that fails. It opens no transaction of its own, so the statements
// before that one stay in effect unless the caller has one open.
bool runAll(const Db &db, const QStringList &statements, DbError *error, const char *where)
{
    for (const QString &sql : statements)
        if (!db.run(sql, {}, error, where))
            return false;
    return true;
}

// A schema that everybody may create objects in lets any role plant a function or operator that a
// privileged caller then runs by name; the platform's functions name every object with its schema,
// and nobody but the owner creates anything in public.
bool closePublicSchema(const Db &db, DbError *error)
{
    // The first 'public' in the query means everybody, the second is the schema. Asking before
    // revoking lets a user who does not own the schema pass when the right is already gone.
    DbError e;
    const bool open =
        db.scalar(QStringLiteral("select pg_catalog.has_schema_privilege('public', 'public', 'CREATE')"), {},
                  &e, "public schema")
            .toBool();
    // Tested before the answer is used: a query that failed must not pass for a schema that is
    // already closed.
    if (e)
        return fail(error, e.text());
    if (!open)
        return true;
    if (!db.run(QStringLiteral("revoke create on schema public from public"), {}, &e, "public schema"))
        return fail(error, QStringLiteral("every role may create objects in schema public and the URL's user "
                                          "cannot revoke it (it must own the schema): %1")
                               .arg(e.text().simplified()));
    return true;
}

// Settings of a role that the server applies to each of its sessions. Roles belong to the whole
// server: runs for other databases may set the same role at the same moment, so a lost race is tried
// again and values already in place are not written.
const char *const kLimitRoleFunction = R"SQL(
create or replace function pg_temp.ravo_limit_role(p_role text, p_settings text[], p_limit integer)
returns void language plpgsql as $fn$
declare
    v_tries integer := 0;
    v_item text;
    v_have text[];
begin
    loop
        begin
            select coalesce(s.setconfig, '{}') into v_have
              from pg_catalog.pg_roles r
              left join pg_catalog.pg_db_role_setting s on s.setrole = r.oid and s.setdatabase = 0
             where r.rolname = p_role;
            foreach v_item in array p_settings loop
                if not (v_item = any (coalesce(v_have, '{}'))) then
                    execute format('alter role %I set %s = %L', p_role, split_part(v_item, '=', 1),
                                   split_part(v_item, '=', 2));
                end if;
            end loop;
            if p_limit is not null
               and (select r.rolconnlimit from pg_catalog.pg_roles r where r.rolname = p_role) <> p_limit then
                execute format('alter role %I connection limit %s', p_role, p_limit);
            end if;
            return;
        exception
            when internal_error or unique_violation then
                v_tries := v_tries + 1;
                if v_tries > 50 then
                    raise;
                end if;
                perform pg_sleep(0.1);
        end;
    end loop;
end
$fn$)SQL";

bool limitRole(const Db &db, const QString &role, bool clientRole, DbError *error)
{
    const Settings &s = Settings::instance();
    QStringList settings;
    // A typed null. Without clientRole it stays null, and the SQL function then leaves the role's
    // connection limit as it is.
    QVariant limit(QMetaType(QMetaType::Int));
    if (clientRole) {
        // A client that holds a lock or a transaction open would block resets and password changes.
        const int statementMs = s.intValue(QStringLiteral("login/credential_statement_timeout_ms"), 10000);
        const int idleMs = s.intValue(QStringLiteral("login/credential_idle_timeout_ms"), 30000);
        const int connections = s.intValue(QStringLiteral("login/credential_connection_limit"), 500);
        // In PostgreSQL a timeout of 0 means no timeout, and a connection limit of 0 would keep
        // the client out altogether, so zero is refused along with negative numbers.
        if (statementMs <= 0 || idleMs <= 0 || connections <= 0)
            return fail(error,
                        QStringLiteral("settings login/credential_statement_timeout_ms, "
                                       "credential_idle_timeout_ms and credential_connection_limit must be "
                                       "whole numbers above 0"));
        // Each entry is one name=value text without blanks, because the list is joined with blanks
        // below and split again in SQL. The defaults give "statement_timeout=10000
        // idle_in_transaction_session_timeout=30000". The server keeps role settings in the same
        // form, which is how the function recognises values already in place.
        settings << QStringLiteral("statement_timeout=%1").arg(statementMs)
                 << QStringLiteral("idle_in_transaction_session_timeout=%1").arg(idleMs);
        limit = connections;
    }
    // Out-of-line values of the extended protocol reach the server log with statement logging on;
    // only a superuser may switch that off for a role.
    if (isSuperuser(db))
        settings << QStringLiteral("log_parameter_max_length=0")
                 << QStringLiteral("log_parameter_max_length_on_error=0");
    // The function is created in pg_temp and called on the same connection; another session would
    // not see it.
    return db.run(QString::fromLatin1(kLimitRoleFunction), {}, error, "role settings") &&
           db.run(QStringLiteral("select pg_temp.ravo_limit_role(:role, string_to_array(:settings, ' '),"
                                 " cast(:limit as integer))"),
                  {{QStringLiteral("role"), role},
                   {QStringLiteral("settings"), settings.join(QLatin1Char(' '))},
                   {QStringLiteral("limit"), limit}},
                  error, "role settings");
}

// Can run any number of times. The primary key on login_name is what makes the later "insert or
// replace" overwrite a login's row instead of adding a second one.
bool ensureEmbeddedTable(const Db &db, DbError *error)
{
    return db.run(QStringLiteral("create table if not exists %1 (login_name TEXT primary key, salt TEXT,"
                                 " iterations INTEGER, pwd_hash TEXT)")
                      .arg(QLatin1String(LoginAccounts::EmbeddedTable)),
                  {}, error, "embedded logins");
}

} // namespace

bool LoginAccounts::isValidLoginName(const QString &name)
{
    // PostgreSQL cuts identifiers at 63 bytes, so two longer names could end up as the same role.
    // Names that start with pg_ are reserved by the server, and creating such a role fails.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,63}$"));
    return pattern.match(name).hasMatch() && !name.startsWith(QLatin1String("pg_"), Qt::CaseInsensitive);
}

// Trimmed and in lower case, so " PUBLIC " counts as reserved too. setLogin() does not ask this
// itself, because prepareCredentials() creates the credential client through it, and that name is
// on this list; setUserLogin() and disableLogins() ask instead.
bool LoginAccounts::isReservedLoginName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    static const QStringList words{QStringLiteral("postgres"),     QStringLiteral("public"),
                                   QStringLiteral("none"),         QStringLiteral("current_user"),
                                   QStringLiteral("session_user"), QStringLiteral("current_role"),
                                   QStringLiteral("all")};
    return n.startsWith(QLatin1String("pg_")) || words.contains(n) || n == moduleRole().toLower() ||
           n == LoginComposition::credentialUser().trimmed().toLower();
}

// Builds the text that PostgreSQL itself keeps for a SCRAM password. The server stores a password
// given in this form unchanged, so setLogin() sends this text instead of the password.
QString LoginAccounts::scramSecret(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray salted = pbkdf2(password, salt, iterations);
    // The message comes first and the key second: the fixed label is signed with the salted
    // password. Swapping them still yields 32 bytes, but no login would succeed.
    const QByteArray clientKey =
        QMessageAuthenticationCode::hash(QByteArrayLiteral("Client Key"), salted, QCryptographicHash::Sha256);
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    const QByteArray serverKey =
        QMessageAuthenticationCode::hash(QByteArrayLiteral("Server Key"), salted, QCryptographicHash::Sha256);
    // With 4096 iterations the text reads SCRAM-SHA-256$4096:salt$storedKey:serverKey, the last
    // three in Base64. scramMatches() takes it apart again, so the two must change together.
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

// Secrets carry a random salt, so two secrets of one password differ. The salt and count are
// therefore read from the stored secret and the whole text is built again for comparison. A secret
// in another form, such as an MD5 one, gives false, and setLogin() then writes a new one.
bool LoginAccounts::scramMatches(const QString &secret, const QString &password)
{
    static const QRegularExpression pattern(
        QStringLiteral("^SCRAM-SHA-256\\$(\\d+):([^$]+)\\$([^:]+):(.+)$"));
    const auto m = pattern.match(secret);
    if (!m.hasMatch())
        return false;
    const QByteArray salt = QByteArray::fromBase64(m.captured(2).toLatin1());
    return scramSecret(password, salt, m.captured(1).toInt()) == secret;
}

bool LoginAccounts::installHelpers(const Db &db, DbError *error)
{
    // The right is checked first, so a user who may not create roles gets a plain message here
    // rather than a server error from inside the function.
    return mayCreateRoles(db, error) &&
           db.run(QString::fromLatin1(kSetRoleFunction), {}, error, "login helpers");
}

bool LoginAccounts::prepareCentral(const Db &central, DbError *error)
{
    // An embedded file has no roles or rights, so the table of logins is all it needs.
    if (!central.dialect().isPostgreSQL())
        return ensureEmbeddedTable(central, error);
    const QString group = moduleRole();
    if (!isValidLoginName(group))
        return fail(error, QStringLiteral("setting login/module_user is not a usable role name"));
    // The helper has to be there before the next statement calls it, and the schema is closed
    // before any rights are handed out.
    if (!installHelpers(central, error) || !closePublicSchema(central, error))
        return false;
    // The module role cannot log in and has no password; it only carries the rights that user
    // logins gain by membership. The two nulls make the function skip its password and its group
    // step.
    if (!central.run(QStringLiteral("select pg_temp.ravo_set_login(:login_name, false, cast(null as text),"
                                    " cast(null as text), :note)"),
                     {{QStringLiteral("login_name"), group}, {QStringLiteral("note"), kNote}}, error,
                     "module role"))
        return false;
    // Table names come from the declared schema, never from input; one grant covers them all.
    QStringList tables;
    // Only tables that exist are listed, since one missing name would fail the whole grant.
    for (const schema::Table &t : schema::central().tables)
        if (central.tableExists(t.name))
            tables << t.name;
    // A grant without a table name is not valid SQL. Before the tables exist this ends in success
    // with no rights given and no company separation installed, so it has to run again once they
    // are there.
    if (tables.isEmpty())
        return true;
    return central.run(QStringLiteral("grant select, insert, update, delete on table %1 to %2")
                           .arg(tables.join(QStringLiteral(", ")), quoted(group)),
                       {}, error, "module rights") &&
           CompanySeparation::install(central, group, error);
}

bool LoginAccounts::prepareCredentials(const Db &credentials, DbError *error)
{
    const QString client = LoginComposition::credentialUser();
    if (!isValidLoginName(client))
        return fail(error, QStringLiteral("setting login/credential_user is not a usable role name"));
    const QString password =
        LoginComposition::credentialPassword(LoginComposition::keyString(QStringLiteral("2")));
    // In an embedded file the client is one row of the login table; the functions, grants and
    // limits below apply to PostgreSQL only.
    if (!credentials.dialect().isPostgreSQL())
        return ensureEmbeddedTable(credentials, error) &&
               setLogin(credentials, client, password, false, error);

    static const QRegularExpression plainMarker(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    // The marker is pasted between single quotes into the function text, where an apostrophe would
    // end the literal early. Checked before anything in the database is changed.
    if (!plainMarker.match(PasswordCodec::resetMarker()).hasMatch())
        return fail(error, QStringLiteral("setting login/reset_password must be 1 to 8 letters or digits"));
    if (!installHelpers(credentials, error) || !closePublicSchema(credentials, error))
        return false;
    // The functions have to exist before rights on them can be revoked or granted.
    if (!credentials.run(credentialFunctions(), {}, error, "credential functions"))
        return false;
    const QString functions = functionSignatures().join(QStringLiteral(", "));
    // PostgreSQL lets everybody execute a new function by default, so that right is taken away
    // here and given back to the client role alone at the end.
    if (!runAll(credentials,
                {QStringLiteral(
                     "revoke all on table public.twd, public.swd, public.dbip, public.twd_fail from public"),
                 QStringLiteral("revoke all on function %1, public.%2(text, boolean, boolean) from public")
                     .arg(functions, QLatin1String(kCheckFunction))},
                error, "credential rights"))
        return false;
    // The role must exist before it can get limits or grants. It is not made a member of the
    // module role, so it gains none of the rights on the central tables.
    if (!setLogin(credentials, client, password, false, error) ||
        !limitRole(credentials, client, true, error))
        return false;
    // Revoking from everybody does not touch rights granted to the client by name, so those are
    // revoked separately. What remains is to execute the three functions, which reach the tables
    // with their owner's rights.
    return runAll(
        credentials,
        {QStringLiteral("revoke all on table public.twd, public.swd, public.dbip, public.twd_fail from %1")
             .arg(quoted(client)),
         QStringLiteral("grant execute on function %1 to %2").arg(functions, quoted(client))},
        error, "credential rights");
}

bool LoginAccounts::setLogin(const Db &db, const QString &loginName, const QString &password, bool member,
                             DbError *error)
{
    // Comes before any statement, because other code places these names in SQL with quotes around
    // them and no escaping.
    if (!isValidLoginName(loginName))
        return fail(error,
                    QStringLiteral("\"%1\" cannot be a database login name (letters, digits and _ only)")
                        .arg(loginName));
    if (!passwordUsable(password))
        return fail(error, QStringLiteral("the login %1 has no usable password").arg(loginName));

    if (!db.dialect().isPostgreSQL()) {
        if (!ensureEmbeddedTable(db, error))
            return false;
        // Each call takes a new salt and replaces the row, even for an unchanged password. The key
        // in AcceptedLogin then differs, so the next check computes the hash in full once.
        const QByteArray salt = randomBytes(16);
        return db.run(QStringLiteral("insert or replace into %1 (login_name, salt, iterations, pwd_hash)"
                                     " values (:login_name, :salt, :iterations, :pwd_hash)")
                          .arg(QLatin1String(EmbeddedTable)),
                      {{QStringLiteral("login_name"), loginName},
                       {QStringLiteral("salt"), QString::fromLatin1(salt.toBase64())},
                       {QStringLiteral("iterations"), kEmbeddedIterations},
                       {QStringLiteral("pwd_hash"),
                        QString::fromLatin1(pbkdf2(password, salt, kEmbeddedIterations).toBase64())}},
                      error, "embedded login");
    }

    const QString group = moduleRole();
    // The group matters only for a member, so a login outside it can be set while the module role
    // setting is unusable.
    if (member && !isValidLoginName(group))
        return fail(error, QStringLiteral("setting login/module_user is not a usable role name"));
    if (!installHelpers(db, error))
        return false;
    // An unchanged password is not written again: concurrent runs then never update the same role.
    QVariant secret = Db::secret(scramSecret(password, randomBytes(16)));
    // Only a superuser may read pg_authid. For other users the comparison is skipped and a new
    // secret is written each time.
    if (isSuperuser(db)) {
        const QString current = Db::text(
            db.scalar(QStringLiteral("select rolpassword from pg_authid where rolname = :login_name"),
                      {{QStringLiteral("login_name"), loginName}}, error, "login secret"));
        // A null secret makes ravo_set_login skip its "alter role" step. A login that
        // disableLogins() switched off has no password left, so it does not match here and gets
        // both its password and its right to log in back.
        if (!current.isEmpty() && scramMatches(current, password))
            secret = QVariant(QMetaType(QMetaType::QString));
    }
    // Both nulls are typed as text to fit the casts. A null group skips the grant, and a role that
    // is a member already is not granted the group again.
    return db.run(
        QStringLiteral("select pg_temp.ravo_set_login(:login_name, true, cast(:login_pwd as text),"
                       " cast(:group_name as text), :note)"),
        {{QStringLiteral("login_name"), loginName},
         {QStringLiteral("login_pwd"), secret},
         {QStringLiteral("group_name"), member ? QVariant(group) : QVariant(QMetaType(QMetaType::QString))},
         {QStringLiteral("note"), kNote}},
        error, "login");
}

QStringList LoginAccounts::userLogins(const Db &credentials, DbError *error)
{
    QStringList out;
    // A database without the table has no users to list; that gives an empty list and no error.
    if (!credentials.tableExists(QStringLiteral("twd")))
        return out;
    // A local error shows a failed query even when the caller passed null.
    DbError e;
    const auto rows =
        credentials.records(QStringLiteral("select user_id, dbs_user from twd"), {}, &e, "user logins");
    if (e) {
        if (error)
            *error = e;
        return out;
    }
    for (const QSqlRecord &r : rows) {
        const QString id = Db::text(r.value(0));
        // Built with the same two calls as in setUserLogin(), so the names agree with the logins
        // created there.
        out << LoginComposition::loginName(id, LoginComposition::dbUserOf(id, Db::text(r.value(1))));
    }
    // Users with the same database user can share one login, which should be listed once.
    out.removeDuplicates();
    return out;
}

bool LoginAccounts::disableLogins(const Db &central, const QStringList &loginNames, DbError *error)
{
    for (const QString &name : loginNames) {
        // Skipped without an error, so one odd name does not stop the rest. The reserved check
        // keeps a user named after a platform or server role from disabling that role.
        if (!isValidLoginName(name) || isReservedLoginName(name))
            continue;
        if (!central.dialect().isPostgreSQL()) {
            // Without the table there is nothing to remove, and the delete itself would fail.
            if (central.tableExists(QLatin1String(EmbeddedTable)) &&
                !central.run(QStringLiteral("delete from %1 where login_name = :login_name")
                                 .arg(QLatin1String(EmbeddedTable)),
                             {{QStringLiteral("login_name"), name}}, error, "remove login"))
                return false;
            continue;
        }
        // The count is 1 only for a role that is no superuser, can still log in and carries the
        // platform's note. A missing, foreign or already disabled role gives 0 and is passed over.
        const bool ours =
            central
                .scalar(
                    QStringLiteral("select count(*) from pg_catalog.pg_roles r where r.rolname = :login_name"
                                   " and not r.rolsuper and r.rolcanlogin"
                                   " and pg_catalog.shobj_description(r.oid, 'pg_authid') = :note"),
                    {{QStringLiteral("login_name"), name}, {QStringLiteral("note"), kNote}}, error,
                    "login of a removed user")
                .toInt() > 0;
        // A count of 0 does not tell a foreign role from a query that failed; the error does.
        if (error && *error)
            return false;
        // The role is not dropped: it loses its password and its right to log in but keeps its
        // note, so a later setLogin() recognises it and can switch it on again.
        if (ours && !central.run(QStringLiteral("alter role %1 nologin password null").arg(quoted(name)), {},
                                 error, "remove login"))
            return false;
    }
    return true;
}

bool LoginAccounts::setUserLogin(const Db &central, const Db &credentials, const QString &userId,
                                 DbError *error)
{
    DbError e;
    const QString control =
        Db::text(credentials.scalar(QStringLiteral("select pwd_ctrl from swd"), {}, &e, "control record"));
    if (e)
        return fail(error, e.text());
    // Fetches the user's own row and the rows that could lead to the same login name. If u1 and u2
    // both have the database user "app" and a user "app" exists as well, asking for u1 returns all
    // three. Without a database user the subqueries give null and match nothing.
    const auto rows = credentials.records(
        QStringLiteral("select user_id, dbs_pwd, dbs_user from twd"
                       " where user_id = :user_id or dbs_user = :user_id"
                       " or dbs_user = (select dbs_user from twd where user_id = :user_id)"
                       " or user_id = (select dbs_user from twd where user_id = :user_id)"),
        {{QStringLiteral("user_id"), userId}}, &e, "credential rows");
    if (e)
        return fail(error, e.text());
    struct Login
    {
        QString userId, name, password;
    };
    // Reads the columns by position, so their order in the select above must stay: user id, stored
    // password, database user.
    auto loginOf = [&](const QSqlRecord &r) {
        const QString id = Db::text(r.value(0));
        const QString dbUser = LoginComposition::dbUserOf(id, Db::text(r.value(2)));
        return Login{id, LoginComposition::loginName(id, dbUser),
                     LoginComposition::compose(control, Db::text(r.value(1)), id, dbUser)};
    };
    // Found in a pass of its own, because the rows come in no fixed order and the comparison below
    // needs this login first.
    std::optional<Login> mine;
    for (const QSqlRecord &r : rows)
        if (Db::text(r.value(0)) == userId)
            mine = loginOf(r);
    if (!mine)
        return fail(error, QStringLiteral("user %1 has no credential row").arg(userId));
    // A user named after the module role would give that role a login; one named after the client
    // role would make the client a member of the module role.
    if (isReservedLoginName(mine->name))
        return fail(error,
                    QStringLiteral("login %1 of user %2 is reserved (a role of the platform or the server)")
                        .arg(mine->name, userId));
    // A role has one password, so setting it for this user would lock out another user who reaches
    // the same role with a different one. The composed passwords are compared, not the stored
    // ones: if u1 and u2 both map to "app" but compose to "x1" and "x2", nothing is written and
    // the error names u2.
    for (const QSqlRecord &r : rows) {
        const Login other = loginOf(r);
        if (other.userId != userId && other.name == mine->name && other.password != mine->password)
            return fail(error,
                        QStringLiteral("login %1 is shared with user %2, whose database password differs")
                            .arg(mine->name, other.userId));
    }
    // Membership in the module role is what gives a user's login its rights on the central tables.
    return setLogin(central, mine->name, mine->password, true, error);
}

bool LoginAccounts::verifyEmbedded(const QString &databaseFile, const QString &loginName,
                                   const QString &password, DbError *error)
{
    // Qt keeps connections in one list by name, and adding a name twice replaces the first
    // connection. The UUID keeps checks that run at the same time apart.
    const QString connection = QStringLiteral("embedded-login-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        // The inner block ends the life of the connection object and the query results before
        // removeDatabase() is called, which Qt requires.
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        sql.setDatabaseName(databaseFile);
        // Read-only also means that a missing file fails to open instead of being created empty.
        // The timeout waits up to 15 seconds for another process that holds the file locked.
        sql.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=15000"));
        if (sql.open()) {
            const Db db(connection);
            const auto rows = db.records(
                QStringLiteral("select salt, iterations, pwd_hash from %1 where login_name = :login_name")
                    .arg(QLatin1String(EmbeddedTable)),
                {{QStringLiteral("login_name"), loginName}});
            // An unknown login has no row, so ok stays false and it is refused with the same
            // message as a wrong password.
            if (!rows.empty()) {
                const QByteArray salt = QByteArray::fromBase64(rows.front().value(0).toString().toLatin1());
                const int iterations = rows.front().value(1).toInt();
                const QByteArray stored = QByteArray::fromBase64(rows.front().value(2).toString().toLatin1());
                AcceptedLogin &accepted = AcceptedLogin::instance();
                const QByteArray key = accepted.key(stored, salt, iterations, password);
                // A match skips the iterations of the hash, which are the costly part. A row
                // without a hash is never accepted this way.
                if (!stored.isEmpty() && accepted.matches(key)) {
                    ok = true;
                } else {
                    // A missing or unreadable count becomes 0 and leaves the result empty. The
                    // lengths then differ, 32 against 0, which already makes diff nonzero.
                    const QByteArray given = iterations > 0 ? pbkdf2(password, salt, iterations) : QByteArray();
                    // Compared in full, whatever the first difference, so the time taken says nothing.
                    int diff = stored.size() ^ given.size();
                    for (int i = 0; i < std::min(stored.size(), given.size()); ++i)
                        diff |= stored.at(i) ^ given.at(i);
                    // The test for an empty hash matters because two empty arrays would compare as
                    // equal.
                    ok = !stored.isEmpty() && diff == 0;
                    // Only an accepted check is remembered, so a wrong password is hashed in full
                    // each time.
                    if (ok)
                        accepted.remember(key);
                }
            }
            sql.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // A file that does not open, a missing table, an unknown login and a wrong password all end in
    // this one message.
    if (!ok)
        return fail(error, QStringLiteral("login %1 refused").arg(loginName));
    return true;
}

} // namespace ravo
