/*
 * Carries out the mailbox actions of one member, who is fixed by user id and company at
 * construction. The mail itself is reached through m_records on the central database, while the
 * member's sent copies, draft, notes, picked recipients and print row sit in tables of the local
 * one. Sending runs from send() or forward() into sendTo(), which delivers centrally first and
 * then writes the local copies that the sent backup lists. openInbox() settles waiting and
 * returned mail before it measures how full the mailbox is. Refusals are mostly explained to the
 * member through the prompter, with the return value telling the caller whether to go on.
 */
#include "mailbox/MailboxRules.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "mailbox/MailboxTables.h"

#include <QTextDocument>

namespace ravo::mailbox {

namespace {

const QString kLine = QStringLiteral("\n");

// Builds the named parameters of a statement from a braced list. The names are given without the
// colon that marks them in the SQL text, so "user" fills :user.
Params p(std::initializer_list<std::pair<QString, QVariant>> values)
{
    Params out;
    for (const auto &v : values)
        out.insert(v.first, v.second);
    return out;
}

// Reads the columns by name, so it works with "select *" whatever the column order. The body is
// taken with plain toString(), unlike the other columns, which go through Db::text().
BackupRow backupRow(const QSqlRecord &r)
{
    BackupRow b;
    b.end_time = Db::text(r.value(QStringLiteral("end_time")));
    b.recv_user_id = Db::text(r.value(QStringLiteral("recv_user_id")));
    b.msg_desc = Db::text(r.value(QStringLiteral("msg_desc")));
    b.msg_memo = r.value(QStringLiteral("msg_memo")).toString();
    b.msg_key = Db::text(r.value(QStringLiteral("msg_key")));
    b.recv_code = Db::text(r.value(QStringLiteral("recv_code")));
    b.recv_time = Db::text(r.value(QStringLiteral("recv_time")));
    return b;
}

// Decides by the start of the id alone, ignoring case: "P012" and "m55" count as private, "p123"
// does not because its second character is not 0. checkRecipient() refuses such ids before it asks
// the database.
bool isPrivateMailbox(const QString &id)
{
    return id.startsWith(QLatin1String("p0"), Qt::CaseInsensitive) ||
           id.startsWith(QLatin1Char('m'), Qt::CaseInsensitive) ||
           id.startsWith(QLatin1Char('k'), Qt::CaseInsensitive);
}

} // namespace

// m_records gets the central connection, so what goes through it acts on the shared mail.
// Statements run on m_local touch this member's local tables.
MailboxRules::MailboxRules(const Db &central, const Db &local, Prompter &prompter, const QString &userId,
                           const QString &company)
    : m_central(central), m_local(local), m_prompter(prompter), m_records(central), m_user(userId),
      m_company(company)
{}

bool MailboxRules::prepareTables(DbError *error)
{
    return MailboxTables::prepare(m_local, error);
}

// Year first and every part zero-padded, so sorting these strings as text also sorts them by time:
// "09:05:00" comes before "10:00:00" on the same day. The lists ordered by end_time rely on this,
// so keep the format if you touch it.
QString MailboxRules::nowText() const
{
    return Clock::current().pcNow().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// --- Registration and personal data ---------------------------------------------------------------

bool MailboxRules::isRegistered() const
{
    // Only the exact value "Y" counts as registered; a blank or null flag does not. User id and
    // company together pick the member, as the same id is looked up per company.
    return Db::text(m_central.scalar(QStringLiteral("select reg_for_mail from ssuser where user_id = :user "
                                                    "and bran_comp = :comp"),
                                     p({{QStringLiteral("user"), m_user},
                                        {QStringLiteral("comp"), m_company}}))) == QLatin1String("Y");
}

// A check for callers to run before opening the mailbox: false means the member has already been
// told to register, so no second message is needed. It does not register anyone itself; that is
// registerForMail().
bool MailboxRules::gate()
{
    if (isRegistered())
        return true;
    m_prompter.warn(QStringLiteral("對不起,網路信箱尚未註冊,無法使用網路信箱") + kLine +
                    QStringLiteral("請立即註冊,以便使用新的功能"));
    return false;
}

bool MailboxRules::registerForMail()
{
    DbError e;
    // The condition on reg_for_mail limits the write to members whose flag is still blank or null,
    // so one already marked 'Y' is not written again.
    if (!m_central.run(QStringLiteral("update ssuser set reg_for_mail = 'Y' where user_id = :user and "
                                      "bran_comp = :comp and (reg_for_mail = '' or reg_for_mail is null)"),
                       p({{QStringLiteral("user"), m_user}, {QStringLiteral("comp"), m_company}}), &e,
                       "MailboxRules::registerForMail")) {
        m_prompter.warn(e.text());
        return false;
    }
    m_prompter.inform(QStringLiteral("註冊成功"));
    return true;
}

// A reminder only: it returns nothing and blocks nothing. A member without a row in ssuser gets no
// message.
void MailboxRules::checkPersonalData()
{
    const auto rows = m_central.records(
        QStringLiteral("select user_name, mail_nick, mail_group, mail_comp from ssuser where user_id = :user "
                       "and bran_comp = :comp"),
        p({{QStringLiteral("user"), m_user}, {QStringLiteral("comp"), m_company}}));
    if (rows.empty())
        return;
    // The four values are read by position, so this count must follow the column list of the
    // select above. Returning at the first blank one gives a single warning even when several
    // fields are missing.
    for (int i = 0; i < 4; ++i)
        if (Db::text(rows.front().value(i)).isEmpty()) {
            m_prompter.warn(QStringLiteral("對不起,你有個人基本資料欄位未輸入,請速修改"));
            return;
        }
}

// --- Inbox ----------------------------------------------------------------------------------------

std::vector<MessageRecord> MailboxRules::openInbox(bool showAll)
{
    // Mail awaiting a decision is settled first, one question per mail. Yes accepts it, No sends
    // it back, and Cancel changes nothing, so that mail keeps waiting.
    for (const MessageRecord &m : m_records.awaitingAcceptance(m_user, m_company)) {
        const Prompter::Answer a = m_prompter.show(
            QStringLiteral("寄件者 :") + m.issue_user_id + kLine + QStringLiteral("主  旨 :") + m.msg_desc +
                kLine + QStringLiteral("是否確定接收(Yes:接收,No:退回,abort:保留)"),
            Prompter::Yes | Prompter::No | Prompter::Cancel, Prompter::Question);
        if (a == Prompter::Yes)
            m_records.accept(m.msg_key, m_user, m_company);
        else if (a == Prompter::No)
            m_records.returnToSender(m.msg_key, m_user, m_company);
    }
    // Returned mail is shown once: the acknowledgement follows the message, so the member has seen
    // the notice before it is recorded as seen.
    for (const MessageRecord &m : m_records.returnedMail(m_user, m_company)) {
        m_prompter.inform(QStringLiteral("你有退回的郵件") + kLine + QStringLiteral("寄件者 :") +
                          m.issue_user_id + kLine + QStringLiteral("主  旨 :") + m.msg_desc + kLine);
        m_records.acknowledgeReturn(m.msg_key, m_user, m_company);
    }
    // Counted after the loops above so that the number reflects what the member has just accepted
    // or returned.
    const int count = m_records.inboxFillCount(m_user, m_company);
    // Reset first, or a mailbox that was full at an earlier opening would keep that state after
    // the member has cleared it. Both limits are exclusive: a count equal to Capacity is not yet
    // Full and goes on to the WarningLevel test.
    m_fill = Fill::Normal;
    if (count > Capacity) {
        m_fill = Fill::Full;
        m_prompter.warn(QStringLiteral("您的信箱容量已滿,請先刪除舊信件,否則無法新增郵件"));
    } else if (count > WarningLevel) {
        m_fill = Fill::Warning;
        m_prompter.warn(QStringLiteral("您的信箱快塞滿了"));
    }
    return inbox(showAll);
}

// The plain list, without the questions, the notices or the new fill state of openInbox(), which
// makes it suitable for a refresh.
std::vector<MessageRecord> MailboxRules::inbox(bool showAll) const
{
    return m_records.inbox(m_user, m_company, showAll);
}

QString MailboxRules::body(const MessageRecord &row) const
{
    // The member must be the recipient or the sender, and id and company have to match on the same
    // side. The same user id in another company is somebody else, so such a row yields an empty
    // string instead of the text.
    const bool mine = (row.recv_user_id == m_user && row.recv_bran_comp == m_company) ||
                      (row.issue_user_id == m_user && row.issue_bran_comp == m_company);
    return mine ? m_records.body(row) : QString();
}

// Marks the mail as read when the member closes it, and skips the write if it already was. The row
// passed in is not altered, so the caller needs a freshly loaded row before moveToHistory() or
// deleteMails() will see it as read.
void MailboxRules::closeMail(const MessageRecord &row)
{
    if (row.read_ok != QLatin1String("Y"))
        m_records.markRead(row.msg_key, m_user, m_company);
}

bool MailboxRules::moveToHistory(const MessageRecord &row)
{
    if (row.read_ok != QLatin1String("Y")) {
        m_prompter.warn(QStringLiteral("信件未讀取,無法搬至歷史信箱"));
        return false;
    }
    // Anything other than Done comes back as false without a message here; only the unread case
    // above is explained to the member.
    return m_records.moveToHistory(row.msg_key, m_user, m_company) == MessageRecords::Change::Done;
}

// Works row by row: an unread mail costs one warning and is skipped, the others still go through.
// With three rows of which the second is unread, the first and third are marked deleted.
void MailboxRules::deleteMails(const std::vector<MessageRecord> &rows)
{
    for (const MessageRecord &row : rows) {
        if (row.read_ok != QLatin1String("Y")) {
            m_prompter.warn(QStringLiteral("信件未讀取,無法刪除"));
            continue;
        }
        m_records.markDeleted(row.msg_key, m_user, m_company);
    }
}

std::vector<MessageRecord> MailboxRules::openHistory()
{
    auto rows = m_records.history(m_user, m_company);
    if (rows.empty())
        m_prompter.inform(QStringLiteral("您的歷史資料夾是空的"));
    return rows;
}

// --- Sent backup ----------------------------------------------------------------------------------

std::vector<BackupRow> MailboxRules::openSentBackup()
{
    // Brings the receipt state of each sent mail from the central database into the local copy
    // with the same msg_key. This has to happen before the list is read below, because
    // deleteBackup() later judges by the recv_code of those rows whether the recipient already has
    // the mail. A mail without a valid receipt time gets an empty one.
    for (const MessageRecord &m : m_records.sentMail(m_user, m_company))
        m_local.run(QStringLiteral("update mailtmp set recv_code = :recv_code, recv_time = :recv_time "
                                   "where issue_user_id = :user and msg_key = :msg_key"),
                    p({{QStringLiteral("recv_code"), m.recv_code},
                       {QStringLiteral("recv_time"),
                        m.recv_time.isValid() ? m.recv_time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                                              : QString()},
                       {QStringLiteral("user"), m_user},
                       {QStringLiteral("msg_key"), m.msg_key}}));
    auto rows = sentBackup();
    if (rows.empty())
        m_prompter.inform(QStringLiteral("您的寄件備份夾是空的"));
    return rows;
}

std::vector<BackupRow> MailboxRules::sentBackup() const
{
    std::vector<BackupRow> out;
    // sendTo() gives one time stamp to the copies for all recipients of a mail, so end_time alone
    // often ties; msg_key keeps their order stable.
    for (const QSqlRecord &r :
         m_local.records(QStringLiteral("select * from mailtmp where issue_user_id = :user "
                                        "order by end_time desc, msg_key desc"),
                         p({{QStringLiteral("user"), m_user}})))
        out.push_back(backupRow(r));
    return out;
}

// Each row is decided on its own: declining the question or a failed withdrawal keeps that copy
// and moves on to the next. The question appears only while recv_code is not "Y", since deleting
// then also stops the delivery. A row without a key has nothing to withdraw and goes straight to
// the local delete.
void MailboxRules::deleteBackup(const std::vector<BackupRow> &rows)
{
    if (rows.empty()) {
        m_prompter.warn(QStringLiteral("請選擇要刪除的資料"));
        return;
    }
    for (const BackupRow &row : rows) {
        if (row.recv_code != QLatin1String("Y") &&
            !m_prompter.confirm(QStringLiteral("本信件對方尚未接收,刪除後本信件將無法送達!")))
            continue;
        // Withdraw centrally first: a copy deleted while the mail stays deliverable would lose the
        // sender's only way to withdraw it.
        if (!row.msg_key.isEmpty() &&
            m_records.withdraw(row.msg_key, m_user, m_company) == MessageRecords::Change::Failed)
            continue;
        m_local.run(QStringLiteral("delete from mailtmp where issue_user_id = :user and msg_key = :msg_key"),
                    p({{QStringLiteral("user"), m_user}, {QStringLiteral("msg_key"), row.msg_key}}));
    }
}

// --- Compose --------------------------------------------------------------------------------------

bool MailboxRules::recipientExists(const QString &id) const
{
    // The company comes from the id being checked and not from m_company, so members of other
    // companies can be found too. sendTo() derives the company of its local copies in the same
    // way.
    return m_central
               .scalar(
                   QStringLiteral("select count(*) from ssuser where user_id = :user and bran_comp = :comp"),
                   p({{QStringLiteral("user"), id},
                      {QStringLiteral("comp"), MessageRecords::recipientCompany(id)}}))
               .toInt() > 0;
}

// Sorts the typed recipient into one of five cases. Private and Unknown are explained to the
// member here, while Empty and Picked stay silent so that the caller can decide: send() wants a
// recipient, updateNote() accepts none.
MailboxRules::Recipient MailboxRules::checkRecipient(const QString &recipient)
{
    const QString id = recipient.trimmed();
    if (id.isEmpty())
        return Recipient::Empty;
    // This marker stands for the list in outtmp and is not an account, so it has to be recognised
    // before the account tests below, which would treat it as a user id.
    if (id == MailboxTables::PickedRecipients)
        return Recipient::Picked;
    if (isPrivateMailbox(id)) {
        m_prompter.warn(QStringLiteral("對不起,公務信箱不可對私人信箱發件!"));
        return Recipient::Private;
    }
    if (!recipientExists(id)) {
        m_prompter.warn(QStringLiteral("收件者錯誤清單") + kLine + id + kLine +
                        QStringLiteral("對不起,無此使用者帳號或此使用者帳號沒申請信箱服務"));
        return Recipient::Unknown;
    }
    return Recipient::Valid;
}

// Offers only contacts flagged as registered whose accept_yn is blank or null; a contact with any
// other value there is left out.
QStringList MailboxRules::pickableContacts() const
{
    QStringList out;
    for (const QSqlRecord &r : m_local.records(
             QStringLiteral(
                 "select recv_user_id from comlisttmp where issue_user_id = :user and reg_user = 'Y' "
                 "and (accept_yn = '' or accept_yn is null) order by recv_user_id"),
             p({{QStringLiteral("user"), m_user}})))
        out << Db::text(r.value(0));
    return out;
}

// Replaces the member's earlier selection: the old rows go first, so recipients picked for a
// previous mail do not slip into this one. An empty list therefore just clears the selection. The
// first insert that fails ends the loop with false.
bool MailboxRules::pickRecipients(const QStringList &ids)
{
    m_local.run(QStringLiteral("delete from outtmp where issue_user_id = :user"),
                p({{QStringLiteral("user"), m_user}}));
    for (const QString &id : ids)
        if (!m_local.run(
                QStringLiteral("insert into outtmp (issue_user_id, recv_user_id) values (:user, :id)"),
                p({{QStringLiteral("user"), m_user}, {QStringLiteral("id"), id}})))
            return false;
    return true;
}

// Reads the selection back from the table, ordered by id, which is also the order in which send()
// hands the recipients on.
QStringList MailboxRules::pickedRecipients() const
{
    QStringList out;
    for (const QSqlRecord &r : m_local.records(
             QStringLiteral(
                 "select recv_user_id from outtmp where issue_user_id = :user order by recv_user_id"),
             p({{QStringLiteral("user"), m_user}})))
        out << Db::text(r.value(0));
    return out;
}

// Common path of send() and forward(): one central send for all ids, then one local copy per
// recipient. If the central send fails, no local copy is written, so the backup does not list mail
// that never left. True means the central send succeeded.
bool MailboxRules::sendTo(const QStringList &ids, const QString &subject, const QString &body,
                          const QDateTime &composedAt)
{
    OutgoingMail mail;
    mail.issue_user_id = m_user;
    mail.issue_bran_comp = m_company;
    mail.recipients = ids;
    mail.msg_desc = subject;
    mail.body = body;
    // Mail sent without a compose panel of this run (notepad, forward) counts as begun when sent.
    mail.create_time = composedAt;
    DbError e;
    const auto sent = m_records.sendMail(mail, &e);
    if (!sent) {
        m_prompter.warn(e.text());
        return false;
    }
    // Taken once, outside the loop, so all copies of one mail carry the same time.
    const QString stamp = nowText();
    // ids and sent->keys are walked in parallel: the key at position i must belong to the
    // recipient at position i, as openSentBackup() and deleteBackup() find the central mail by it.
    // The copy holds at most 60 characters of the subject, so one of 75 loses its last 15 here,
    // while the central mail was given the whole text.
    for (qsizetype i = 0; i < ids.size(); ++i)
        m_local.run(
            QStringLiteral("insert into mailtmp (end_time, issue_user_id, issue_bran_comp, recv_user_id, "
                           "recv_bran_comp, msg_desc, msg_memo, msg_key) values (:end_time, :user, :comp, "
                           ":recv, :recv_comp, :desc, :memo, :key)"),
            p({{QStringLiteral("end_time"), stamp},
               {QStringLiteral("user"), m_user},
               {QStringLiteral("comp"), m_company},
               {QStringLiteral("recv"), ids.at(i)},
               {QStringLiteral("recv_comp"), MessageRecords::recipientCompany(ids.at(i))},
               {QStringLiteral("desc"), subject.left(60)},
               {QStringLiteral("memo"), body},
               {QStringLiteral("key"), sent->keys.at(i)}}));
    return true;
}

// The tests run in a fixed order and stop at the first that fails, so the member sees one message
// at a time. Text of blanks only counts as empty, yet subject and body are passed on untrimmed.
bool MailboxRules::send(const Compose &mail)
{
    if (!composeAllowed()) {
        m_prompter.warn(QStringLiteral("您的信箱容量已滿,請先刪除舊信件,否則無法新增郵件"));
        return false;
    }
    if (mail.recipient.trimmed().isEmpty()) {
        m_prompter.warn(QStringLiteral("請輸入收件者帳號!"));
        return false;
    }
    if (mail.subject.trimmed().isEmpty()) {
        m_prompter.warn(QStringLiteral("請輸入郵件主題!"));
        return false;
    }
    if (mail.body.trimmed().isEmpty()) {
        m_prompter.warn(QStringLiteral("請輸入郵件內容!"));
        return false;
    }
    QStringList ids;
    switch (checkRecipient(mail.recipient)) {
    case Recipient::Picked:
        // The marker is replaced by the ids stored in outtmp; an empty selection is treated like a
        // missing recipient.
        ids = pickedRecipients();
        if (ids.isEmpty()) {
            m_prompter.warn(QStringLiteral("請輸入收件者帳號!"));
            return false;
        }
        break;
    case Recipient::Valid:
        ids << mail.recipient.trimmed();
        break;
    // Private and Unknown end here, and checkRecipient() has already told the member why.
    default:
        return false;
    }
    if (!sendTo(ids, mail.subject, mail.body, mail.composedAt))
        return false;
    // The draft is dropped only after the mail has gone out, so a failed send leaves it available
    // for another try.
    m_local.run(QStringLiteral("delete from savetmp where user_id = :user"),
                p({{QStringLiteral("user"), m_user}}));
    m_prompter.inform(QStringLiteral("你的郵件已傳送完成"));
    return true;
}

bool MailboxRules::saveDraft(const Compose &mail)
{
    // Delete and insert share one transaction, because the member has a single draft and saving
    // replaces it. Without it, a failed insert after the delete would leave no draft at all.
    Transaction tx(m_local);
    const Params values =
        p({{QStringLiteral("user"), m_user},
           {QStringLiteral("comp"), m_company},
           {QStringLiteral("recv"), mail.recipient.trimmed()},
           {QStringLiteral("recv_comp"), MessageRecords::recipientCompany(mail.recipient.trimmed())},
           {QStringLiteral("desc"), mail.subject.left(60)},
           {QStringLiteral("memo"), mail.body}});
    DbError e;
    // The steps are chained with "or" so that the first failure skips the rest; in particular,
    // commit is reached only when both statements succeeded.
    if (!tx.isActive() ||
        !m_local.run(QStringLiteral("delete from savetmp where user_id = :user"), values, &e) ||
        !m_local.run(
            QStringLiteral("insert into savetmp (user_id, issue_user_id, issue_bran_comp, recv_user_id, "
                           "recv_bran_comp, msg_desc, msg_memo) values (:user, :user, :comp, :recv, "
                           ":recv_comp, :desc, :memo)"),
            values, &e) ||
        !tx.commit()) {
        m_prompter.warn(e.text());
        return false;
    }
    m_prompter.inform(QStringLiteral("你的郵件已暫存"));
    return true;
}

// Returns nothing when no draft is stored, which lets the caller tell that apart from a draft with
// blank fields. Only recipient, subject and body are restored.
std::optional<Compose> MailboxRules::draft() const
{
    const auto rows = m_local.records(QStringLiteral("select recv_user_id, msg_desc, msg_memo from savetmp "
                                                     "where user_id = :user"),
                                      p({{QStringLiteral("user"), m_user}}));
    if (rows.empty())
        return std::nullopt;
    Compose c;
    c.recipient = Db::text(rows.front().value(0));
    c.subject = Db::text(rows.front().value(1));
    c.body = rows.front().value(2).toString();
    return c;
}

// Adds a new note on each call, unlike saveDraft(), which keeps just one. The recipient id is
// stored blank; updateNote() can fill it in later.
bool MailboxRules::saveToNotepad(const Compose &mail)
{
    DbError e;
    if (!m_local.run(
            QStringLiteral("insert into txttmp (end_time, issue_user_id, issue_bran_comp, recv_user_id, "
                           "recv_bran_comp, msg_desc, msg_memo) values (:t, :user, :comp, '', :recv_comp, "
                           ":desc, :memo)"),
            p({{QStringLiteral("t"), nowText()},
               {QStringLiteral("user"), m_user},
               {QStringLiteral("comp"), m_company},
               {QStringLiteral("recv_comp"), MessageRecords::recipientCompany(mail.recipient.trimmed())},
               {QStringLiteral("desc"), mail.subject.left(60)},
               {QStringLiteral("memo"), mail.body}}),
            &e)) {
        m_prompter.warn(e.text());
        return false;
    }
    m_prompter.inform(QStringLiteral("你的郵件已存入記事本"));
    return true;
}

std::vector<NoteRow> MailboxRules::notepad() const
{
    std::vector<NoteRow> out;
    // The rowid is selected explicitly because it is the handle that updateNote() and
    // deleteNotes() take to find the note again. It also puts the later of two notes saved within
    // the same second first.
    for (const QSqlRecord &r : m_local.records(
             QStringLiteral("select rowid, end_time, recv_user_id, msg_desc, msg_memo from txttmp "
                            "where issue_user_id = :user order by end_time desc, rowid desc"),
             p({{QStringLiteral("user"), m_user}}))) {
        NoteRow n;
        n.id = r.value(0).toLongLong();
        n.end_time = Db::text(r.value(1));
        n.recv_user_id = Db::text(r.value(2));
        n.msg_desc = Db::text(r.value(3));
        n.msg_memo = r.value(4).toString();
        out.push_back(n);
    }
    return out;
}

std::vector<NoteRow> MailboxRules::openNotepad()
{
    auto rows = notepad();
    if (rows.empty())
        m_prompter.inform(QStringLiteral("你的記事本是空的"));
    return rows;
}

bool MailboxRules::updateNote(qint64 id, const Compose &mail)
{
    const Recipient r = checkRecipient(mail.recipient);
    // Only a private or unknown recipient blocks the save, already explained by checkRecipient().
    // A blank recipient and the picked marker pass, so a note can be kept before it is clear who
    // will get it.
    if (r == Recipient::Private || r == Recipient::Unknown)
        return false;
    DbError e;
    if (!m_local.run(
            QStringLiteral("update txttmp set recv_user_id = :recv, recv_bran_comp = :recv_comp, "
                           "msg_desc = :desc, msg_memo = :memo where rowid = :id and issue_user_id = :user"),
            p({{QStringLiteral("recv"), mail.recipient.trimmed()},
               {QStringLiteral("recv_comp"), MessageRecords::recipientCompany(mail.recipient.trimmed())},
               {QStringLiteral("desc"), mail.subject.left(60)},
               {QStringLiteral("memo"), mail.body},
               {QStringLiteral("id"), id},
               {QStringLiteral("user"), m_user}}),
            &e)) {
        m_prompter.warn(e.text());
        return false;
    }
    m_prompter.inform(QStringLiteral("存檔成功"));
    return true;
}

// The user condition beside the rowid keeps an id that belongs to another member's note from
// deleting it.
void MailboxRules::deleteNotes(const QList<qint64> &ids)
{
    for (qint64 id : ids)
        m_local.run(QStringLiteral("delete from txttmp where rowid = :id and issue_user_id = :user"),
                    p({{QStringLiteral("id"), id}, {QStringLiteral("user"), m_user}}));
}

bool MailboxRules::forward(const QStringList &ids, const QString &shownSender, const QString &subject,
                           const QString &body)
{
    QStringList to;
    for (const QString &id : ids) {
        // Asks before mailing the member's own id or the sender shown on the mail. Declining drops
        // just that id: from A and B with A declined, the mail still goes to B.
        if ((id == m_user || id == shownSender) && !m_prompter.confirm(QStringLiteral("是否確定寄給自己")))
            continue;
        to << id;
    }
    if (to.isEmpty())
        return false;
    // The empty QDateTime says that no compose panel was involved, so the mail has no starting
    // time of its own.
    if (!sendTo(to, subject, body, QDateTime()))
        return false;
    m_prompter.inform(QStringLiteral("你的郵件已轉寄完成"));
    return true;
}

QString MailboxRules::printPage(const QString &time, const QString &sender, const QString &recipient,
                                const QString &subject, const QString &body)
{
    // The print table holds one row per member, so the previous print job is removed before the
    // new one is stored. The row keeps the raw text; escaping applies only to the page returned
    // below.
    m_local.run(QStringLiteral("delete from printtmp where issue_user_id = :user"),
                p({{QStringLiteral("user"), m_user}}));
    m_local.run(
        QStringLiteral("insert into printtmp (end_time, issue_user_id, recv_user_id, msg_desc, msg_memo) "
                       "values (:t, :user, :recv, :desc, :memo)"),
        p({{QStringLiteral("t"), time},
           {QStringLiteral("user"), m_user},
           {QStringLiteral("recv"), recipient},
           {QStringLiteral("desc"), subject},
           {QStringLiteral("memo"), body}}));
    // Every value is escaped before it enters the page. The five go into a single arg() call,
    // which replaces the markers in one pass: a subject that contains "%5" is printed as it is,
    // whereas chained calls would put the body in its place. The pre-wrap style keeps the line
    // breaks of the body.
    auto esc = [](const QString &s) { return s.toHtmlEscaped(); };
    // The body is the mail's text: it is shown as written, never read as markup from another member.
    return QStringLiteral(
               "<table><tr><td>寄件者：</td><td>%1</td></tr><tr><td>收件者：</td><td>%2</td></tr>"
               "<tr><td>時    間：</td><td>%3</td></tr><tr><td>主    旨：</td><td>%4</td></tr>"
               "<tr><td>內    容</td><td></td></tr></table><p style=\"white-space: pre-wrap\">%5</p>")
        .arg(esc(sender), esc(recipient), esc(time), esc(subject), esc(body));
}

} // namespace ravo::mailbox
