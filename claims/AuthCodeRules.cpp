/*
 * Makes an authentication code from the user code and an hour stamp, and stores it in cfmdkey for
 * each link whose typed password the database confirms. open() loads the links and drops the
 * earlier code, setTypedPassword() fills in the passwords, getCode() makes the code, and
 * registerCodes() accepts only that code. queryCodes() walks the same rows but reads stored codes
 * back. Both leave their results in ok_yn and cfm_key of the rows, and rowsChanged tells listeners
 * to read them again.
 */
#include "claims/AuthCodeRules.h"

#include "claims/AuthCode.h"
#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "platform/Settings.h"

#include <QSqlRecord>

namespace ravo::claims {

namespace {

// The passwords are read through this function throughout, so "ab  " counts as "ab" and a field of
// blanks alone counts as not typed. Leading blanks stay, in step with the rtrim in checkLink().
QString typedOf(const AuthCodeRow &row)
{
    QString typed = row.pwd2;
    // Trailing blanks are padding of the fixed-width column, in the store's data and in the typing.
    while (typed.endsWith(QLatin1Char(' ')))
        typed.chop(1);
    return typed;
}

} // namespace

QString AuthCodeRow::note() const
{
    if (ok_yn == QLatin1String("Y"))
        return QStringLiteral("成功");
    if (ok_yn == QLatin1String("N"))
        return QStringLiteral("失敗");
    if (ok_yn == QLatin1String("Q"))
        return QStringLiteral("查詢");
    return QString();
}

// The prompter and the clock are held by reference and must outlive this object; the Db handle and
// the key are copied.
AuthCodeRules::AuthCodeRules(const Db &central, Prompter &prompter, Clock &clock, const QByteArray &key,
                             const QString &processor, QObject *parent)
    : QObject(parent), m_db(central), m_prompter(prompter), m_clock(clock), m_key(key), m_processor(processor)
{}

// An empty setting switches the check off: both callers test for it before they compare.
QString AuthCodeRules::defaultClaimPassword()
{
    return Settings::instance().value(QStringLiteral("login/default_claim_password"));
}

void AuthCodeRules::setMessage(const QString &text)
{
    m_message = text;
    Q_EMIT messageChanged(text);
}

// Everything from an earlier opening is cleared first, so a failed opening leaves an empty list
// and no usable code. rowsChanged is emitted on the failing paths too, so that a view drops its
// old rows.
bool AuthCodeRules::open()
{
    m_presses = 0;
    m_anyRegistered = false;
    m_made.clear();
    m_shown.clear();
    m_rows.clear();
    const SessionContext &ctx = SessionContext::current();
    m_userCode = ctx.user_id;
    if (m_userCode.size() != 8 || m_userCode != ctx.user_id) {
        m_prompter.warn(QStringLiteral("使用者代號錯誤!"));
        Q_EMIT rowsChanged();
        return false;
    }
    m_intermediate = AuthCode::hourStamp(m_clock.pcNow());
    DbError e;
    const auto records =
        m_db.records(QStringLiteral("select b.fcty_bname, a.bran_comp, a.fcty_no, a.comp_no from fctycomp a "
                                    "left outer join safcty   b on ( b.bran_comp = a.bran_comp and "
                                    "                                b.fcty_no   = a.fcty_no ) "
                                    "where a.comp_no    = :comp_no "
                                    "and   a.ctrl_code9 = 'Y' "
                                    "order by a.bran_comp, a.fcty_no"),
                     {{QStringLiteral("comp_no"), ctx.bran_comp}}, &e, "mailing links");
    if (e) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        Q_EMIT rowsChanged();
        return false;
    }
    for (const QSqlRecord &r : records) {
        AuthCodeRow row;
        // Columns are read by position, so the order of the select list and these four reads must
        // change together.
        row.fcty_bname = Db::text(r.value(0));
        row.bran_comp = Db::text(r.value(1));
        row.fcty_no = Db::text(r.value(2));
        row.comp_no = Db::text(r.value(3));
        // Rows without a store code are never kept.
        if (!row.bran_comp.isEmpty())
            m_rows << row;
    }
    Q_EMIT rowsChanged();
    return true;
}

// An index outside the list is ignored, and only the first 8 characters are kept. rowsChanged is
// not emitted, since the text comes from the caller.
void AuthCodeRules::setTypedPassword(int row, const QString &password)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].pwd2 = password.left(8);
}

// One typed password is enough to get a code, because the code depends on the user and the hour
// stamp, not on a link. Whether the password is right is tested only on registering or querying.
QString AuthCodeRules::getCode()
{
    if (m_rows.isEmpty()) {
        m_prompter.warn(QStringLiteral("您尚未被店家授權使用本功能! 請向您的店家提出申請!"));
        return QString();
    }
    const bool typed = std::any_of(m_rows.cbegin(), m_rows.cend(),
                                   [](const AuthCodeRow &r) { return !typedOf(r).isEmpty(); });
    if (!typed) {
        m_prompter.warn(QStringLiteral("請先輸入 請款密碼!"));
        return QString();
    }
    // The stamp is taken again here, so a dialog left open past the hour does not make its code
    // from the stamp of its opening.
    m_intermediate = AuthCode::hourStamp(m_clock.pcNow());
    m_made = AuthCode::make(m_key, m_userCode, m_intermediate, m_processor);
    // m_made keeps the form that make() returned and m_shown the upper-case one; registerCodes()
    // lowers the shown text before it compares the two.
    m_shown = m_made.toUpper();
    return m_shown;
}

// Wrong is also the answer for an empty password, without asking the database. It can come with a
// failed statement too, so callers must look at the error before they blame the password.
AuthCodeRules::Link AuthCodeRules::checkLink(const AuthCodeRow &row, DbError *error) const
{
    const QString typed = typedOf(row);
    if (typed.isEmpty())
        return Link::Wrong;
    // The typed password goes in as a bound value and only a count comes back. The link must also
    // belong to the company of the current session.
    const int n =
        m_db.scalar(QStringLiteral("select count(*) from fctycomp where bran_comp = :b and fcty_no = :f"
                                   " and comp_no = :c and pwd2 is not null and rtrim(pwd2) <> ''"
                                   " and rtrim(pwd2) = :p"),
                    {{QStringLiteral("b"), row.bran_comp},
                     {QStringLiteral("f"), row.fcty_no},
                     {QStringLiteral("c"), SessionContext::current().bran_comp},
                     {QStringLiteral("p"), Db::secret(typed)}},
                    error, "mailing link check")
            .toInt();
    return n > 0 ? Link::Ok : Link::Wrong;
}

// Preconditions are tested first, then the rows are handled one by one. No transaction spans the
// loop, so links registered before an early return keep their registration and their "Y".
AuthCodeRules::Outcome AuthCodeRules::registerCodes()
{
    // The press is counted before any other test, so refused presses use up the allowance too:
    // presses 1 to 10 go on, and the 11th closes. Only open() sets the counter back.
    if (++m_presses > MaxPresses) {
        m_prompter.warn(QStringLiteral("對不起!次數超過!請離開再進入!"));
        return Outcome::CloseDialog;
    }
    if (m_userCode.size() != 8) {
        m_prompter.warn(QStringLiteral("請輸入 使用者代號(8碼) !"));
        return Outcome::Refused;
    }
    if (m_shown.trimmed().size() != AuthCode::CodeLength) {
        m_prompter.warn(QStringLiteral("請先取得 認證碼(8碼) !"));
        return Outcome::Refused;
    }
    // A code of the right length is not enough: it must equal the one getCode() made since open(),
    // in upper or lower case. A code from an earlier opening fails here because open() empties
    // m_made.
    if (m_made.isEmpty() || m_shown.trimmed().toLower() != m_made) {
        m_prompter.warn(QStringLiteral("認證碼 錯誤 !"));
        return Outcome::Refused;
    }

    const SessionContext &ctx = SessionContext::current();
    const QString defaultPassword = defaultClaimPassword();
    // The value holds nothing that belongs to a link, so it is built once and all links of this
    // run get the same one.
    const QString keyValue = AuthCode::keyValue(m_userCode, m_made, m_processor);
    int successes = 0, failures = 0;
    bool anyTyped = false;
    bool asked = false;
    for (AuthCodeRow &row : m_rows) {
        const QString typed = typedOf(row);
        if (typed.isEmpty()) {
            // A row without a password is skipped, and its result from an earlier run is wiped so
            // that it is not taken for one of this run.
            row.ok_yn.clear();
            row.cfm_key.clear();
            continue;
        }
        anyTyped = true;
        // The default password ends the whole run, even where it is the correct one for the link.
        // Rows further down are not looked at.
        if (!defaultPassword.isEmpty() && typed == defaultPassword) {
            row.ok_yn = QStringLiteral("N");
            row.cfm_key = QStringLiteral("請款密碼太簡單");
            Q_EMIT rowsChanged();
            m_prompter.warn(QStringLiteral("您輸入的請款密碼 太簡單! 不符合安全原則! 因此不能幫您註冊!\n"
                                           "請先至 [應收帳請款作業] 修改您的請款密碼, 再來註冊."));
            return Outcome::CloseDialog;
        }
        DbError e;
        // A database error stops the run, while a wrong password only marks this row and lets the
        // next one have its turn.
        if (checkLink(row, &e) != Link::Ok) {
            if (e) {
                Q_EMIT rowsChanged();
                m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
                return Outcome::Done;
            }
            row.ok_yn = QStringLiteral("N");
            row.cfm_key = QStringLiteral("請款密碼錯誤");
            ++failures;
            continue;
        }
        const Params key{{QStringLiteral("b"), row.bran_comp}, {QStringLiteral("f"), row.fcty_no}};
        const int earlier = m_db.scalar(QStringLiteral("select count(*) from cfmdkey where bran_comp = :b and"
                                                       " fcty_no = :f"),
                                        key, &e, "earlier registration")
                                .toInt();
        if (e) {
            Q_EMIT rowsChanged();
            m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
            return Outcome::Done;
        }
        // The question is put once per run, at the first link that already has a registration. Yes
        // covers the later ones as well; no ends the run before this row is written.
        if (earlier > 0 && !asked) {
            asked = true;
            if (!m_prompter.confirm(QStringLiteral("您以前曾經註冊過! 是否要重新註冊"))) {
                Q_EMIT rowsChanged();
                return Outcome::Done;
            }
        }
        Params values = key;
        values.insert(QStringLiteral("u"), ctx.user_id);
        values.insert(QStringLiteral("c"), ctx.bran_comp);
        values.insert(QStringLiteral("k"), keyValue);
        // The count decides between update and insert, so a link registered again keeps its row
        // and gets the new user, company and code.
        const bool written =
            earlier > 0
                ? m_db.run(QStringLiteral("update cfmdkey set user_id = :u, comp_no = :c, key_type = 'A',"
                                          " key_value = :k where bran_comp = :b and fcty_no = :f"),
                           values, &e, "registration")
                : m_db.run(QStringLiteral("insert into cfmdkey (bran_comp, fcty_no, user_id, comp_no,"
                                          " key_type, key_value) values (:b, :f, :u, :c, 'A', :k)"),
                           values, &e, "registration");
        if (!written) {
            Q_EMIT rowsChanged();
            m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
            return Outcome::Done;
        }
        row.ok_yn = QStringLiteral("Y");
        row.cfm_key = m_made.toUpper();
        ++successes;
        m_anyRegistered = true;
    }
    Q_EMIT rowsChanged();
    // With three passwords typed and one of them wrong, the text reports 2 successes and 1
    // failure. Rows left blank are in neither number.
    if (!anyTyped)
        setMessage(QStringLiteral("請輸入 請款密碼!"));
    else if (failures > 0)
        setMessage(QStringLiteral("執行完畢. 共 %1 筆成功，%2 筆失敗!").arg(successes).arg(failures));
    else
        setMessage(QStringLiteral("執行完畢. 共 %1 筆成功.").arg(successes));
    return Outcome::Done;
}

// Nothing is written here, and a row with a problem gets a short text in cfm_key instead of a
// code. False means a database error, which ends the walk with the later rows unchanged.
bool AuthCodeRules::queryCodes()
{
    // Emptying the shown code makes registerCodes() refuse until getCode() or setShownCode()
    // supplies one again.
    m_shown.clear();
    const QString defaultPassword = defaultClaimPassword();
    for (AuthCodeRow &row : m_rows) {
        row.ok_yn = QStringLiteral("Q");
        const QString typed = typedOf(row);
        if (typed.isEmpty()) {
            row.cfm_key = QStringLiteral("請輸入請款密碼");
            continue;
        }
        if (!defaultPassword.isEmpty() && typed == defaultPassword) {
            row.cfm_key = QStringLiteral("請款密碼太簡單");
            continue;
        }
        DbError e;
        if (checkLink(row, &e) != Link::Ok) {
            if (e) {
                Q_EMIT rowsChanged();
                m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
                return false;
            }
            row.cfm_key = QStringLiteral("請款密碼錯誤!");
            continue;
        }
        // The stored value is not the code itself; registeredCode() takes the code out of it, and
        // it is shown in upper case as getCode() does.
        const QString keyValue = Db::text(
            m_db.scalar(QStringLiteral("select key_value from cfmdkey where bran_comp = :b and fcty_no = :f"),
                        {{QStringLiteral("b"), row.bran_comp}, {QStringLiteral("f"), row.fcty_no}}, &e,
                        "registered code"));
        if (e) {
            Q_EMIT rowsChanged();
            m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
            return false;
        }
        row.cfm_key = AuthCode::registeredCode(keyValue).toUpper();
    }
    Q_EMIT rowsChanged();
    return true;
}

} // namespace ravo::claims
