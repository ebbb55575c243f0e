/*
 * Collects claim slips into a parcel, has the user confirm it with a short-lived code, and stamps
 * the slips as mailed together with receipt messages. start() opens the Collecting state,
 * postRow() checks and adds slips, finish() settles one payment address and shows the code, and
 * send() compares the typed code and writes. confirmAddresses() then stores the address on the
 * same slips and returns to Idle. The methods test m_state, so a call out of this order is
 * refused; cancel() is accepted in any state.
 */
#include "claims/ClaimMailingRules.h"

#include "claims/ClaimSlipRules.h"
#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "mailbox/MessageRecords.h"
#include "platform/Settings.h"

namespace ravo::claims {

namespace {

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

QString col(const QSqlRecord &r, const char *column)
{
    return Db::text(r.value(QLatin1String(column)));
}

const QString kReceiptSubject = QStringLiteral("請款單網路郵寄完成寄件收執單");

} // namespace

ClaimMailingRules::ClaimMailingRules(const Db &central, Prompter &prompter, Clock &clock,
                                     const QByteArray &key, QObject *parent)
    : QObject(parent), m_db(central), m_prompter(prompter), m_clock(clock), m_key(key)
{}

ClaimMailingRules::~ClaimMailingRules() = default;

// Takes an ROC date as yyyMMdd and returns yyyMM. From day 26 the month is cut off directly:
// 1130326 gives 11303. Up to day 25 the day before decides, so 1130325 also gives 11303, while
// 1130301 goes back to 11302.
QString ClaimMailingRules::claimPeriod(const QString &todayRoc)
{
    if (todayRoc.mid(5, 2) > QLatin1String("25"))
        return todayRoc.left(5);
    return ImLib::toRocDate(ImLib::fromRocDate(todayRoc).addDays(-1)).left(5);
}

void ClaimMailingRules::setStatus(const QString &text)
{
    m_status = text;
    Q_EMIT statusChanged(text);
}

// The signal goes out even when the state stays the same, as when finish() is called again with a
// code already shown.
void ClaimMailingRules::setState(State state)
{
    m_state = state;
    Q_EMIT stateChanged(state);
}

// Shows the error and returns true, or does nothing and returns false, so callers can write it as
// a guard after each statement.
bool ClaimMailingRules::dbFailed(const DbError &e)
{
    if (!e)
        return false;
    m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
    return true;
}

// Drops whatever an earlier parcel left behind. The period is fixed here and unmailedCount() uses
// it later, even if the date changes while the user is typing. The state is set last, when all
// that postRow() needs is in place.
void ClaimMailingRules::start()
{
    m_parcel.clear();
    m_addresses.clear();
    m_group.clear();
    m_shownCode.clear();
    m_failures = 0;
    m_today = ImLib::toRocDate(m_clock.serverNow());
    m_period = claimPeriod(m_today);
    m_codes = std::make_unique<ConfirmationCodes>(m_db, m_clock, m_key);
    setStatus(QStringLiteral("資料輸入"));
    setState(State::Collecting);
    Q_EMIT parcelChanged();
}

// Checks run from the typed fields to the slip, the store, the claim window, the link and the
// authentication code. The first one that fails shows its message and ends the call. The parcel,
// the addresses and the group change only after all have passed, so a refused row leaves no trace.
bool ClaimMailingRules::postRow(const ParcelRow &typed)
{
    if (m_state != State::Collecting || !m_codes)
        return false;
    ParcelRow row = typed;
    row.bran_comp = row.bran_comp.trimmed();
    row.fcty_no = row.fcty_no.trimmed();
    row.slip_no = row.slip_no.trimmed();
    // Lower case is the form handed to the confirmation code request, so the user may type the
    // code either way.
    row.auth_code = row.auth_code.trimmed().toLower();
    if (row.bran_comp.isEmpty()) {
        m_prompter.warn(QStringLiteral("店碼 不可空白!"));
        return false;
    }
    if (row.fcty_no.isEmpty()) {
        m_prompter.warn(QStringLiteral("廠商編號 不可空白!"));
        return false;
    }
    if (row.slip_no.isEmpty()) {
        m_prompter.warn(QStringLiteral("請款單號 不可空白!"));
        return false;
    }
    if (row.auth_code.isEmpty()) {
        m_prompter.warn(QStringLiteral("認證碼 不可空白!"));
        return false;
    }

    DbError e;
    const Params slipKey{{QStringLiteral("b"), row.bran_comp},
                         {QStringLiteral("f"), row.fcty_no},
                         {QStringLiteral("s"), row.slip_no}};
    // Cancelled slips are left out by the query, so they get the same message as slips that do not
    // exist.
    const auto slips = m_db.records(
        QStringLiteral(
            "select slip_date, ctrl_code1, ctrl_code2, list_time2 from apmast_t where bran_comp = :b"
            " and fcty_no = :f and slip_no = :s and (cancel_yn is null or cancel_yn <> 'Y')"),
        slipKey, &e, "parcel slip");
    if (dbFailed(e))
        return false;
    if (slips.empty()) {
        m_prompter.warn(QStringLiteral("您輸入的請款資料錯誤!(請確定店碼,廠商編號,請款單號 是否正確?)"));
        return false;
    }
    const QSqlRecord &slip = slips.front();
    // The slip must still be open at the store: neither confirmed nor received there. It must also
    // have been printed, which ctrl_code2 = "Y" marks.
    if (col(slip, "ctrl_code1") == QLatin1String("Y")) {
        m_prompter.warn(QStringLiteral("此請款單店家已經回覆確認,無法再傳送!"));
        return false;
    }
    if (!col(slip, "list_time2").isEmpty()) {
        m_prompter.warn(QStringLiteral("此請款單店家已經收件確認( ") + col(slip, "list_time2") +
                        QStringLiteral(" ),無法再傳送!"));
        return false;
    }
    if (col(slip, "ctrl_code2") != QLatin1String("Y")) {
        m_prompter.warn(QStringLiteral("必須先列印後,才可傳送!"));
        return false;
    }
    // The date comes from the database, not from the typed row, and ends up in the receipt text.
    row.slip_date = col(slip, "slip_date");

    const QVariant parent = m_db.scalar(QStringLiteral("select parent_comp from imbran where bran_comp = :b"),
                                        {{QStringLiteral("b"), row.bran_comp}}, &e, "parcel store");
    if (dbFailed(e))
        return false;
    if (!parent.isValid()) {
        m_prompter.warn(QStringLiteral("您輸入的店碼 不存在"));
        return false;
    }
    const QString group = Db::text(parent);
    // The first accepted row sets the group and later ones must match it. With an empty parcel
    // there is nothing to compare, so any group may start one.
    if (!m_group.isEmpty() && group != m_group) {
        m_prompter.warn(QStringLiteral("您輸入的請款資料必須是同體系的! ") + group + QStringLiteral(" 與 ") +
                        m_group + QStringLiteral(" 為不同的體系!"));
        return false;
    }

    const auto window =
        m_db.records(QStringLiteral("select before_days, after_date from ssbran where bran_comp = :b"),
                     {{QStringLiteral("b"), row.bran_comp}}, &e, "claim window");
    if (dbFailed(e))
        return false;
    // A store without a row in ssbran is tested as 0 and 0 days; if the window is closed, the
    // message tells this case apart from a window that has passed. The day comes from the server
    // clock, not from the PC.
    const int before = window.empty() ? 0 : window.front().value(0).toInt();
    const int after = window.empty() ? 0 : window.front().value(1).toInt();
    if (!ClaimSlipRules::claimWindowOpen(ImLib::toRocDate(m_clock.serverNow()), before, after)) {
        m_prompter.warn(window.empty() ? row.bran_comp + QStringLiteral(" 店 尚未設定請款時間 !")
                                       : QStringLiteral("目前不是店家設定請款期間,無法再寄請款資料!"));
        return false;
    }

    const auto links = m_db.records(
        QStringLiteral("select comp_no from fctycomp where bran_comp = :b and fcty_no = :f"),
        {{QStringLiteral("b"), row.bran_comp}, {QStringLiteral("f"), row.fcty_no}}, &e, "parcel link");
    if (dbFailed(e))
        return false;
    if (links.empty()) {
        m_prompter.warn(QStringLiteral("輸入的[店碼]或[廠商編號]錯誤! 或未授權!"));
        return false;
    }
    // The link must name the company of the session, so a user cannot mail slips of another
    // company even with the right store and vendor numbers.
    if (Db::text(links.front().value(0)) != SessionContext::current().bran_comp) {
        m_prompter.warn(QStringLiteral("該請款單不是您所有 , 無法幫您寄出!"));
        return false;
    }
    const QString defaultPassword =
        Settings::instance().value(QStringLiteral("login/default_claim_password"));
    // With no default password configured the question is skipped. Otherwise the database
    // compares, and only a count comes back.
    if (!defaultPassword.isEmpty()) {
        const int stillDefault =
            m_db.scalar(
                    QStringLiteral("select count(*) from fctycomp where bran_comp = :b and fcty_no = :f and"
                                   " rtrim(pwd2) = :p"),
                    {{QStringLiteral("b"), row.bran_comp},
                     {QStringLiteral("f"), row.fcty_no},
                     {QStringLiteral("p"), defaultPassword}},
                    &e, "default claim password")
                .toInt();
        if (dbFailed(e))
            return false;
        if (stillDefault > 0) {
            m_prompter.warn(QStringLiteral("請款密碼不可為預設密碼 ") + defaultPassword +
                            QStringLiteral("! 請修改請款密碼! "));
            return false;
        }
    }

    // Only the fact that a code comes back matters here: it shows that the authentication code
    // fits this store and vendor. The code itself is asked for again in showCode().
    const auto code = m_codes->request(row.bran_comp, row.fcty_no, row.auth_code, &e);
    if (dbFailed(e))
        return false;
    if (!code) {
        m_prompter.warn(QStringLiteral("驗證確認碼錯誤 : 請檢查您輸入的請款資料 或 認證碼是否正確!\n"
                                       "若您的認證碼要統一 , 請至主畫面重新申請新的認證碼 ."));
        return false;
    }

    // One address is kept per store and vendor pair. Three slips of the same pair give one entry
    // and one query.
    const bool known = std::any_of(m_addresses.cbegin(), m_addresses.cend(), [&](const PaymentAddress &a) {
        return a.bran_comp == row.bran_comp && a.fcty_no == row.fcty_no;
    });
    if (!known) {
        const QString address = Db::text(
            m_db.scalar(QStringLiteral("select amt_addr from safcty where bran_comp = :b and fcty_no = :f"),
                        {{QStringLiteral("b"), row.bran_comp}, {QStringLiteral("f"), row.fcty_no}}, &e,
                        "payment address"));
        if (dbFailed(e))
            return false;
        m_addresses << PaymentAddress{row.bran_comp, row.fcty_no, address, false};
    }
    // The group is taken over only now, so a row refused further up cannot tie the parcel to its
    // group.
    if (m_group.isEmpty())
        m_group = group;
    m_parcel << row;
    Q_EMIT parcelChanged();
    return true;
}

// Rows can be taken out only while collecting; an index outside the list is refused. Once the code
// is shown the parcel is fixed.
bool ClaimMailingRules::removeRow(int row)
{
    if (m_state != State::Collecting || row < 0 || row >= m_parcel.size())
        return false;
    m_parcel.removeAt(row);
    // An address stays only while a row of its store and vendor does.
    m_addresses.erase(std::remove_if(m_addresses.begin(), m_addresses.end(),
                                     [this](const PaymentAddress &a) {
                                         return std::none_of(
                                             m_parcel.cbegin(), m_parcel.cend(), [&](const ParcelRow &r) {
                                                 return r.bran_comp == a.bran_comp && r.fcty_no == a.fcty_no;
                                             });
                                     }),
                      m_addresses.end());
    // An empty parcel gives up its group, so the next row may come from another one.
    if (m_parcel.isEmpty())
        m_group.clear();
    Q_EMIT parcelChanged();
    return true;
}

// Goes straight on to the code when all collected addresses have the same text, and otherwise asks
// the caller to choose and leaves the state alone. It is also accepted with a code already shown,
// which fetches a current one.
ClaimMailingRules::Finish ClaimMailingRules::finish()
{
    if (m_state != State::Collecting && m_state != State::CodeShown)
        return Finish::Refused;
    if (m_parcel.isEmpty()) {
        m_prompter.warn(QStringLiteral("請先輸入 請款資料 !"));
        return Finish::Refused;
    }
    const QString first = m_addresses.isEmpty() ? QString() : m_addresses.first().amt_addr;
    const bool allEqual = std::all_of(m_addresses.cbegin(), m_addresses.cend(),
                                      [&](const PaymentAddress &a) { return a.amt_addr == first; });
    if (!allEqual)
        return Finish::ChooseAddress;
    // Equal addresses are cut down to the first, which is marked as chosen. Its store is the one
    // confirmAddresses() writes as amt_comp.
    if (!m_addresses.isEmpty()) {
        PaymentAddress chosen = m_addresses.first();
        chosen.chosen = true;
        m_addresses = {chosen};
    }
    setStatus(QStringLiteral("收款地址 :") + first);
    return showCode();
}

// The list is cut down to the chosen entry before finish() runs again. With addresses X and Y and
// index 1 only Y is left, all entries are then equal, and the code is shown.
ClaimMailingRules::Finish ClaimMailingRules::chooseAddress(int index)
{
    if (index < 0 || index >= m_addresses.size())
        return Finish::Refused;
    PaymentAddress chosen = m_addresses.at(index);
    chosen.chosen = true;
    m_addresses = {chosen};
    return finish();
}

QString ClaimMailingRules::chosenAddressText() const
{
    for (const PaymentAddress &a : m_addresses)
        if (a.chosen)
            return a.amt_addr;
    return QString();
}

// The code is requested with the first row of the parcel and stands for all of it. State and
// failure count change only on success.
ClaimMailingRules::Finish ClaimMailingRules::showCode()
{
    const ParcelRow &first = m_parcel.first();
    DbError e;
    const auto code = m_codes->request(first.bran_comp, first.fcty_no, first.auth_code, &e);
    if (dbFailed(e))
        return Finish::Refused;
    if (!code) {
        m_prompter.warn(QStringLiteral("認證密碼錯誤! 無法取得確認碼!"));
        return Finish::Refused;
    }
    m_shownCode = *code;
    m_failures = 0;
    setState(State::CodeShown);
    return Finish::CodeShown;
}

// Fetches the current code again before looking at the typed one. Database work starts only when
// the shown code is still current and the typing matches it.
ClaimMailingRules::Send ClaimMailingRules::send(const QString &typedCode)
{
    if (m_state != State::CodeShown || m_parcel.isEmpty())
        return Send::Refused;
    // Asked with the row the code was made for, so that only the passing of the minute changes it.
    const ParcelRow &first = m_parcel.first();
    DbError e;
    const auto code = m_codes->request(first.bran_comp, first.fcty_no, first.auth_code, &e);
    if (dbFailed(e))
        return Send::Refused;
    if (!code) {
        m_prompter.warn(QStringLiteral("認證密碼錯誤! 無法取得確認碼!"));
        return Send::Refused;
    }
    // This test comes before the typed code is compared, so a correctly typed but expired code
    // counts as timed out and not as a failure. The new code replaces the shown one, and the
    // failure count starts over.
    if (*code != m_shownCode) {
        m_prompter.warn(QStringLiteral("確認碼 逾時!(超過一分鐘) 請重新輸入確認碼!"));
        m_shownCode = *code;
        m_failures = 0;
        return Send::TimedOut;
    }
    if (typedCode.trimmed() != m_shownCode) {
        // The first two failures show their number, and the third shows its own message and sets
        // the count back to 0. The result is Wrong each time and the state stays CodeShown.
        if (++m_failures >= 3) {
            m_prompter.warn(QStringLiteral("您輸入確認碼已3次失敗!"));
            m_failures = 0;
        } else {
            m_prompter.warn(QStringLiteral("確認碼 錯誤 ! 第 %1 次失敗 !").arg(m_failures));
        }
        return Send::Wrong;
    }

    if (!stamp(m_shownCode, &e)) {
        m_prompter.show(e.text(), Prompter::Ok, Prompter::Error);
        return Send::Refused;
    }
    m_prompter.inform(QStringLiteral("[ 批次網路寄單 ] 傳送成功 !\n"
                                     "服務訊息 : 已傳送收執憑證至您的個人信箱中 , 可隨時拆閱!"));
    // The slips are already stamped at this point, so the count covers only what is left over. On
    // a database error it is -1, which skips the reminder and does not undo the sending.
    if (unmailedCount() > 0)
        m_prompter.inform(QStringLiteral("請確定是否有未郵寄的請款單 ?\n"
                                         "建議您將所有同體系的請款單用同一個包裹寄出!"));
    // The parcel and the address stay, because confirmAddresses() still has to write to the same
    // slips.
    m_shownCode.clear();
    setState(State::Sent);
    return Send::Sent;
}

// Draws the batch number and the receipt keys, then writes slips and receipts in one transaction,
// so that a slip is not stamped without its receipt. Errors go to the caller through the pointer,
// which may be null for those set here.
bool ClaimMailingRules::stamp(const QString &confirmation, DbError *error)
{
    const SessionContext &ctx = SessionContext::current();
    const int batch = ImLib::instance().nextId(QStringLiteral("="));
    if (batch <= 0) {
        if (error)
            error->userMessage = QStringLiteral("無法取得郵寄批號!");
        return false;
    }
    // One time is taken for the whole parcel, so all slips and receipts of a batch carry the same
    // moment.
    const QDateTime mailed = m_clock.serverNow();

    // Runs of consecutive rows of one vendor number, one receipt each; their keys are drawn before
    // the transaction so that the shared counter is not held while the slips are written.
    QList<QList<ParcelRow>> runs;
    for (const ParcelRow &row : std::as_const(m_parcel)) {
        // Only neighbours are grouped: vendors A, A, B, A give three runs and so three receipts,
        // the last two with one slip each.
        if (runs.isEmpty() || runs.last().last().fcty_no != row.fcty_no)
            runs.append(QList<ParcelRow>());
        runs.last() << row;
    }
    MessageRecords records(m_db);
    QList<OutgoingMail> mails;
    QList<SentMail> keys;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        OutgoingMail mail;
        mail.issue_user_id = MessageRecords::SystemUser;
        mail.issue_bran_comp = MessageRecords::SystemCompany;
        mail.recipients = {ctx.user_id};
        mail.recv_bran_comp = ctx.bran_comp;
        mail.msg_desc = kReceiptSubject;
        // The flag tells the text whether another receipt follows; it is false for the last run.
        mail.body = receiptBody(runs.at(i), i + 1 < runs.size());
        mail.create_time = mailed;
        mail.keyLead = MessageRecords::SystemCompany;
        const auto sent = records.drawKeys(mail, error);
        if (!sent)
            return false;
        mails << mail;
        // mails and keys grow together, and the loop after the slip updates pairs them by index.
        keys << *sent;
    }

    Transaction tx(m_db);
    if (!tx.isActive()) {
        if (error)
            *error = tx.error();
        return false;
    }
    int n = 0;
    for (const ParcelRow &row : std::as_const(m_parcel)) {
        // The mailing time is stored twice, as a date value and as text such as "20240305 140907".
        // Setting auth_num is what takes the slip out of unmailedCount().
        if (!m_db.run(QStringLiteral("update apmast_t set auth_num = :auth_num,mail_time= :mail_time ,"
                                     "                    mail_time2 = :mail_time2,mail_no = :mail_no"
                                     " where bran_comp = :b and fcty_no = :f and slip_no = :s"),
                      {{QStringLiteral("auth_num"), confirmation},
                       {QStringLiteral("mail_time"), mailed},
                       {QStringLiteral("mail_time2"), mailed.toString(QStringLiteral("yyyyMMdd HHmmss"))},
                       {QStringLiteral("mail_no"), QString::number(batch)},
                       {QStringLiteral("b"), row.bran_comp},
                       {QStringLiteral("f"), row.fcty_no},
                       {QStringLiteral("s"), row.slip_no}},
                      error, "mailing stamp"))
            return false;
        setStatus(QStringLiteral("更新中 ...%1 筆!").arg(++n));
    }
    for (qsizetype i = 0; i < mails.size(); ++i)
        if (!records.writeMail(mails.at(i), keys.at(i), error))
            return false;
    if (!tx.commit()) {
        if (error)
            *error = tx.error();
        return false;
    }
    setStatus(QStringLiteral("共更新 %1 筆!").arg(n));
    return true;
}

// Counts the slips of the period that this company could still mail: not cancelled, not confirmed
// by the store and without a confirmation code. A failed query shows its message and gives -1, so
// callers must not read every non-zero result as a number of slips.
int ClaimMailingRules::unmailedCount()
{
    DbError e;
    const QVariant n = m_db.scalar(
        QStringLiteral("select count(*) from apmast_t a where a.app_yymm = :p"
                       " and (a.auth_num is null or a.auth_num = '')"
                       " and (a.cancel_yn is null or a.cancel_yn <> 'Y')"
                       " and (a.ctrl_code1 is null or a.ctrl_code1 <> 'Y')"
                       " and exists (select 1 from fctycomp l where l.bran_comp = a.bran_comp"
                       " and l.fcty_no = a.fcty_no and l.comp_no = :c)"),
        {{QStringLiteral("p"), m_period}, {QStringLiteral("c"), SessionContext::current().bran_comp}}, &e,
        "unmailed claims");
    if (dbFailed(e))
        return -1;
    return n.toInt();
}

// Writes the chosen address to the slips of the parcel just sent. It needs the Sent state, because
// the parcel is emptied at the end and a second call would have nothing to write to.
bool ClaimMailingRules::confirmAddresses()
{
    if (m_state != State::Sent)
        return false;
    PaymentAddress chosen;
    for (const PaymentAddress &a : std::as_const(m_addresses))
        if (a.chosen)
            chosen = a;
    DbError e;
    {
        // The block ends the transaction object before the lists are emptied and the signals go
        // out, so listeners do not run inside it.
        Transaction tx(m_db);
        if (!tx.isActive())
            return !dbFailed(tx.error());
        for (const ParcelRow &row : std::as_const(m_parcel))
            if (!m_db.run(QStringLiteral("update apmast_t set amt_comp =:amt_comp,addr = :addr "
                                         " where bran_comp = :b and fcty_no = :f and slip_no = :s"),
                          {{QStringLiteral("amt_comp"), chosen.bran_comp},
                           {QStringLiteral("addr"), chosen.amt_addr.left(50)},
                           {QStringLiteral("b"), row.bran_comp},
                           {QStringLiteral("f"), row.fcty_no},
                           {QStringLiteral("s"), row.slip_no}},
                          &e, "payment address"))
                return !dbFailed(e);
        if (!tx.commit())
            return !dbFailed(tx.error());
    }
    m_parcel.clear();
    m_addresses.clear();
    m_group.clear();
    setStatus(QString());
    setState(State::Idle);
    Q_EMIT parcelChanged();
    return true;
}

// Once the user agrees, the parcel is dropped in any state and start() is needed before rows can
// be added again. Only memory is cleared: after a successful send the slips keep their mailing
// stamp.
bool ClaimMailingRules::cancel()
{
    if (!m_prompter.confirm(QStringLiteral("您是否確定要取消重新輸入 ?")))
        return false;
    m_parcel.clear();
    m_addresses.clear();
    m_group.clear();
    m_shownCode.clear();
    m_failures = 0;
    setStatus(QString());
    setState(State::Idle);
    Q_EMIT parcelChanged();
    return true;
}

// Builds the receipt as plain text with one line per slip. The gaps between the fields are fixed
// numbers of blanks, so the columns line up only while each field keeps its usual width.
QString ClaimMailingRules::receiptBody(const QList<ParcelRow> &run, bool followed)
{
    QStringList lines;
    lines << QStringLiteral(" 敬啟者 :")
          << blanks(15) + QStringLiteral("貴公司下列請款單資料已完成網路郵寄手續,特此憑證") << blanks(39)
          << QStringLiteral(" 請款單號               請款店碼               廠商編號               單據日期");
    for (const ParcelRow &row : run)
        lines << row.slip_no + blanks(8) + row.bran_comp + blanks(19) + row.fcty_no + blanks(17) +
                     row.slip_date;
    // The closing lines are indented by 2 or 3 blanks less when another receipt follows, for
    // example 12 instead of 14.
    lines << blanks(39) << blanks(39)
          << blanks(followed ? 12 : 14) +
                 QStringLiteral("提醒:本系統只負責資料傳送,收件者尚未完成收件程序,請隨時查閱客戶、店家")
          << blanks(followed ? 21 : 23) + QStringLiteral("是否已確認收件") << blanks(39)
          << blanks(followed ? 51 : 54) + QStringLiteral("發文單位:系統管理 凱泓宇資訊有限公司 ");
    // Lines are joined with a carriage return alone, so code that splits the text must not look
    // for a line feed.
    return lines.join(QLatin1Char('\r'));
}

// Both outputs are emptied first, so a refused or failed enquiry does not leave the result of the
// one before. They are written without a test, so neither pointer may be null.
bool ClaimMailingRules::enquire(const MailEnquiry &c, std::vector<QSqlRecord> *rows, QString *countText)
{
    rows->clear();
    countText->clear();
    // The unconfirmed flag does not count as a condition here: alone it would select too broadly,
    // so one of the five fields must be filled.
    if (c.store.isEmpty() && c.vendor.isEmpty() && c.slipNo.isEmpty() && c.slipDate.isEmpty() &&
        c.period.isEmpty()) {
        m_prompter.warn(QStringLiteral("請輸入任一條件查詢"));
        return false;
    }
    // A slip number must be complete or be meant as a pattern: "11303%" is accepted, "11303" is
    // refused. The other fields are not tested for length.
    if (!c.slipNo.isEmpty() && c.slipNo.size() != 13 && !c.slipNo.endsWith(QLatin1Char('%'))) {
        m_prompter.warn(QStringLiteral("請款單號碼必須為13碼!"));
        return false;
    }
    // The exists clause limits the result to slips linked to the company of the session, whatever
    // conditions are typed.
    QString sql = QStringLiteral(
        "select a.bran_comp, a.fcty_no, a.slip_no, a.slip_date, a.slip_id, a.yy, a.cancel_yn, a.app_yymm,"
        " a.mail_no, a.cut, a.ctrl_code1, a.ctrl_code2, a.list_time2, a.mail_time from apmast_t a"
        " where exists (select 1 from fctycomp l where l.bran_comp = a.bran_comp and l.fcty_no = a.fcty_no"
        " and l.comp_no = :c) and (a.cancel_yn is null or a.cancel_yn <> 'Y')");
    Params p{{QStringLiteral("c"), SessionContext::current().bran_comp}};
    if (c.unconfirmed)
        sql += QStringLiteral(" and (a.ctrl_code1 ='' or a.ctrl_code1 is null) ");
    // The columns come from this fixed list; only the typed patterns are bound.
    const std::pair<const char *, QString> likes[] = {
        {"app_yymm", c.period},
        {"bran_comp", c.store},
        {"fcty_no", c.vendor},
        {"slip_no", c.slipNo},
        {"slip_date", c.slipDate.isEmpty() ? QString() : ImLib::normalizeRocDate(c.slipDate)},
    };
    for (const auto &[column, pattern] : likes) {
        if (pattern.isEmpty())
            continue;
        // The column name fills both places, so slip_no gives "a.slip_no like :slip_no" and the
        // value is bound under that same name. Without a wildcard, like finds only the exact text.
        sql += QStringLiteral(" and a.%1 like :%1").arg(QLatin1String(column));
        p.insert(QLatin1String(column), pattern);
    }
    sql += QStringLiteral(" order by a.slip_no, a.bran_comp");
    DbError e;
    *rows = m_db.records(sql, p, &e, "mail enquiry");
    if (dbFailed(e))
        return false;
    if (rows->empty()) {
        m_prompter.warn(QStringLiteral("找不到資料!\n您可能查詢條件輸入錯誤! 或 無符合條件的資料!\n"
                                       "建議 僅輸入 [請款日期] 查詢 "));
        return false;
    }
    *countText = QStringLiteral("計選出 : %1 張請款單 ").arg(rows->size());
    return true;
}

} // namespace ravo::claims
