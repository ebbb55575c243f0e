/*
 * Sends, reads and changes the state of messages, which are rows of the msg table; a mail's body
 * sits either in its own row or once in mailmsg, shared by its recipients. Flag columns hold the
 * state, and the condition helpers turn them into waiting mail, inbox and deletable mail, so a
 * message changes folder without its row being moved. sendMail draws the keys first, then writes
 * rows and body in one transaction. Most state changes go through update, whose where clause
 * repeats the state the row must be in, so a row that has already moved on is refused.
 */
#include "mailbox/MessageRecords.h"

#include "foundation/Clock.h"
#include "foundation/library/ImLib.h"

#include <QSqlError>

namespace ravo {

// The letter is also written out in kMail and in writeMail's insert, so all three must change
// together. The notice methods that write or delete compare against this constant to keep mail
// out.
const QString MessageRecords::MailType = QStringLiteral("I");
// firstUnreadSystemNotice and confirmSystemNotice spell this letter out in their SQL, so a change
// here must be made there too.
const QString MessageRecords::SystemNoticeType = QStringLiteral("T");
const QString MessageRecords::SystemUser = QStringLiteral("u0100000");
// Equals what recipientCompany cuts out of SystemUser: "u0100000" without its first two characters
// is "100000".
const QString MessageRecords::SystemCompany = QStringLiteral("100000");

namespace {

// Serves both as select's column list and as the column list of writeNotice's insert, whose values
// stand in this same order. A new column also needs a line in fromRecord, which reads by name and
// so does not depend on the order.
const QString kColumns = QStringLiteral(
    "msg_type, msg_key, recv_bran_comp, recv_user_id, create_time, end_time, create_date, msg_desc, "
    "msg_memo, issue_user_id, issue_bran_comp, read_ok, recv_code, recv_time, delete_code, cancel_yn, "
    "src_msg_key");

// A flag is unset when it is empty or NULL, and "not Y" includes NULL.
QString unset(const char *column)
{
    // The outer parentheses keep the "or" together when all() joins this with "and"; without them
    // one half could match on its own and bypass the other conditions.
    return QStringLiteral("(%1 = '' or %1 is null)").arg(QLatin1String(column));
}
QString notY(const char *column)
{
    // In SQL, NULL <> 'Y' is not true, so without the null test every row whose flag was never
    // written would drop out of the result.
    return QStringLiteral("(%1 is null or %1 <> 'Y')").arg(QLatin1String(column));
}

const QString kMail = QStringLiteral("msg_type = 'I'");
// Recipient and sender conditions use the same two placeholders, so userParams fits either one.
// User and company must both match.
const QString kRecipient = QStringLiteral("recv_user_id = :user and recv_bran_comp = :comp");
const QString kSender = QStringLiteral("issue_user_id = :user and issue_bran_comp = :comp");
// The key breaks ties between mails with the same end_time, so lists keep a steady order from one
// refresh to the next.
const QString kNewestFirst = QStringLiteral("end_time desc, msg_key desc");

// Parts are joined as they stand, so one that contains "or" must bring its own parentheses.
QString all(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(QStringLiteral(" and "));
}

// Waiting for the recipient's answer: the acceptance question and the portal's new-mail poll.
QString waitingCondition()
{
    // Answering sets recv_code to 'Y' or 'B', and either value makes this condition fail. A mail
    // can therefore be answered only once, and a mail withdrawn before the answer can no longer be
    // accepted or returned.
    return all(
        {kMail, kRecipient, unset("recv_code"), unset("delete_code"), unset("read_ok"), notY("cancel_yn")});
}

QString inboxCondition()
{
    // Read mail still belongs to the inbox here; inbox() adds the unread test when the caller
    // wants only new mail.
    return all(
        {kMail, QStringLiteral("recv_code = 'Y'"), kRecipient, unset("delete_code"), notY("cancel_yn")});
}

// Rows a recipient may delete: the inbox's and the history folder's (which keeps withdrawn mail).
QString deletableCondition()
{
    // A withdrawn mail with delete_code 'D' passes through the second branch, while a withdrawn
    // one still unfiled passes neither. A row marked 'K' also fails both, so a deleted mail cannot
    // be marked again.
    return all(
        {kMail, QStringLiteral("recv_code = 'Y'"), kRecipient,
         QStringLiteral("((%1 and %2) or delete_code = 'D')").arg(unset("delete_code"), notY("cancel_yn"))});
}

Params userParams(const QString &userId, const QString &company)
{
    return {{QStringLiteral("user"), userId}, {QStringLiteral("comp"), company}};
}

Params keyParams(const QString &msgKey, const QString &userId, const QString &company)
{
    // Adds the message key to the user parameters, so a key belonging to somebody else's mail
    // matches no row.
    Params p = userParams(userId, company);
    p.insert(QStringLiteral("msg_key"), msgKey);
    return p;
}

MessageRecord fromRecord(const QSqlRecord &r)
{
    MessageRecord m;
    m.msg_type = Db::text(r.value(QStringLiteral("msg_type")));
    m.msg_key = Db::text(r.value(QStringLiteral("msg_key")));
    m.recv_bran_comp = Db::text(r.value(QStringLiteral("recv_bran_comp")));
    m.recv_user_id = Db::text(r.value(QStringLiteral("recv_user_id")));
    m.create_time = Db::dateTime(r.value(QStringLiteral("create_time")));
    m.end_time = Db::dateTime(r.value(QStringLiteral("end_time")));
    m.create_date = Db::text(r.value(QStringLiteral("create_date")));
    m.msg_desc = Db::text(r.value(QStringLiteral("msg_desc")));
    // The body text is taken straight from the driver's value rather than through Db::text, unlike
    // the other text columns.
    m.msg_memo = r.value(QStringLiteral("msg_memo")).toString();
    m.issue_user_id = Db::text(r.value(QStringLiteral("issue_user_id")));
    m.issue_bran_comp = Db::text(r.value(QStringLiteral("issue_bran_comp")));
    m.read_ok = Db::text(r.value(QStringLiteral("read_ok")));
    m.recv_code = Db::text(r.value(QStringLiteral("recv_code")));
    m.recv_time = Db::dateTime(r.value(QStringLiteral("recv_time")));
    m.delete_code = Db::text(r.value(QStringLiteral("delete_code")));
    m.cancel_yn = Db::text(r.value(QStringLiteral("cancel_yn")));
    m.src_msg_key = Db::text(r.value(QStringLiteral("src_msg_key")));
    return m;
}

// Returns false so that a bool method can refuse in a single return statement. A null error is
// allowed, and then only the result tells the caller.
bool refuse(DbError *error, const QString &message)
{
    if (error)
        error->userMessage = message;
    return false;
}

QVariant nullable(const QString &s)
{
    // Empty text becomes a NULL that still carries its type for the binding. unset() accepts both
    // forms, so readers see no difference.
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

QVariant nullable(const QDateTime &t)
{
    return t.isValid() ? QVariant(t) : QVariant(QMetaType(QMetaType::QDateTime));
}

// A refused draw comes back as zeros without the leading code; only "lead + 6 digits" is a key.
bool isMailKey(const QString &key, const QString &lead)
{
    // With lead "100000" a key has 12 characters: "100000000042" passes, while "000000" fails on
    // its length before the digits are looked at.
    if (key.size() != lead.size() + 6 || !key.startsWith(lead))
        return false;
    for (const QChar c : key.mid(lead.size()))
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

MessageRecords::MessageRecords(const Db &db) : m_db(db) {}

// Takes up to six characters after the first two, so "u0100000" gives "100000". An id of two
// characters or fewer gives an empty string, which drawKeys rejects.
QString MessageRecords::recipientCompany(const QString &userId)
{
    return userId.mid(2, 6);
}

// --- Writing -------------------------------------------------------------------------------------

std::optional<SentMail> MessageRecords::drawKeys(const OutgoingMail &mail, DbError *error)
{
    // Sender, recipients and lead are all checked before the first number is drawn, so a mistyped
    // account uses up no keys.
    const QString sender = mail.issue_user_id.trimmed();
    const QString senderCompany = mail.issue_bran_comp.trimmed();
    if (sender.isEmpty() || sender.size() > 8 || senderCompany.isEmpty() || senderCompany.size() > 6) {
        refuse(error, QStringLiteral("寄件者帳號錯誤!"));
        return std::nullopt;
    }
    QStringList recipients;
    // One bad id refuses the whole mail and is named in the message. Duplicates are kept: an id
    // entered twice gets two keys and two rows.
    for (const QString &id : mail.recipients) {
        const QString r = id.trimmed();
        if (r.isEmpty() || r.size() > 8 || recipientCompany(r).isEmpty()) {
            refuse(error, QStringLiteral("收件者帳號錯誤! (") + r + QLatin1Char(')'));
            return std::nullopt;
        }
        recipients << r;
    }
    if (recipients.isEmpty()) {
        refuse(error, QStringLiteral("請輸入收件者帳號!"));
        return std::nullopt;
    }
    // The sender's company leads the key unless the mail brings its own lead. Up to 8 characters
    // are allowed, which makes a key of at most 14 with its six digits.
    const QString lead = mail.keyLead.trimmed().isEmpty() ? senderCompany : mail.keyLead.trimmed();
    if (lead.size() > 8) {
        refuse(error, QStringLiteral("郵件編號前置碼錯誤!"));
        return std::nullopt;
    }

    SentMail sent;
    // Each recipient needs a key of their own because each gets a separate row. If a draw is
    // refused halfway, the keys already drawn stay unused and nothing has been written yet.
    for (qsizetype i = 0; i < recipients.size(); ++i) {
        const QString key = ImLib::instance().nextSlipNoP(MailType, lead);
        if (!isMailKey(key, lead)) {
            refuse(error, QStringLiteral("無法取得郵件編號,郵件未寄出!"));
            return std::nullopt;
        }
        sent.keys << key;
    }
    // The body is filed under the type letter plus the first recipient's key, for example
    // "I100000000042", and the rows of all recipients point to that one entry.
    sent.src_msg_key = MailType + sent.keys.first();
    return sent;
}

// Inserts one row per recipient and then the shared body. It opens no transaction itself, so the
// caller must hold one, as sendMail does, for a failure halfway not to leave part of the mail
// behind.
bool MessageRecords::writeMail(const OutgoingMail &mail, const SentMail &sent, DbError *error)
{
    const QString sender = mail.issue_user_id.trimmed();
    const QString senderCompany = mail.issue_bran_comp.trimmed();
    // Keys and recipients are paired by position, so a differing count would give a recipient no
    // key or leave a key without a row.
    if (sent.keys.size() != mail.recipients.size())
        return refuse(error, QStringLiteral("郵件寄出失敗!"));
    Clock &clock = Clock::current();
    // Both times come from the PC's clock, but create_date comes from the server's, so the two can
    // name different days around midnight or on a PC whose clock is off. Reading them once, before
    // the loop, gives all recipients the same values.
    const QDateTime now = clock.pcNow();
    const QString today = ImLib::toRocDate(clock.serverNow());
    const QDateTime created = mail.create_time.isValid() ? mail.create_time : now;
    const QDateTime ended = mail.end_time.isValid() ? mail.end_time : now;
    // Cuts the subject to 60 characters, as writeNotice does; the rest is dropped without an
    // error.
    const QString subject = mail.msg_desc.left(60);
    for (qsizetype i = 0; i < mail.recipients.size(); ++i) {
        // Trimmed again because drawKeys cleaned only its own copy of the ids, and the untrimmed
        // id would match neither the login nor the company cut out of it.
        const QString recipient = mail.recipients.at(i).trimmed();
        // bodyInMemo decides where the body goes: either msg_memo is filled and src_msg_key is
        // NULL, or the reverse. body() later relies on src_msg_key to know where to look.
        const Params row{
            {QStringLiteral("msg_key"), sent.keys.at(i)},
            {QStringLiteral("create_time"), nullable(created)},
            {QStringLiteral("recv_user_id"), recipient},
            {QStringLiteral("recv_bran_comp"), mail.recv_bran_comp.isEmpty() ? recipientCompany(recipient)
                                                                              : mail.recv_bran_comp},
            {QStringLiteral("end_time"), nullable(ended)},
            {QStringLiteral("msg_desc"), subject},
            {QStringLiteral("msg_memo"),
             mail.bodyInMemo ? QVariant(mail.body) : QVariant(QMetaType(QMetaType::QString))},
            {QStringLiteral("issue_user_id"), sender},
            {QStringLiteral("issue_bran_comp"), senderCompany},
            {QStringLiteral("create_date"), today},
            {QStringLiteral("src_msg_key"),
             mail.bodyInMemo ? QVariant(QMetaType(QMetaType::QString)) : QVariant(sent.src_msg_key)},
        };
        // The flags read_ok, recv_code, delete_code and cancel_yn are left to their column
        // defaults. The new mail is offered to the recipient only while these count as unset, as
        // waitingCondition requires.
        if (!m_db.run(QStringLiteral("insert into msg (msg_type, msg_key, create_time, recv_user_id, "
                                     "recv_bran_comp, end_time, msg_desc, msg_memo, issue_user_id, "
                                     "issue_bran_comp, create_date, src_msg_key) "
                                     "values ('I', :msg_key, :create_time, :recv_user_id, :recv_bran_comp, "
                                     ":end_time, :msg_desc, :msg_memo, :issue_user_id, :issue_bran_comp, "
                                     ":create_date, :src_msg_key)"),
                      row, error, "MessageRecords::writeMail"))
            return false;
    }
    // Written once, after the loop, however many recipients there are.
    if (!mail.bodyInMemo &&
        !m_db.run(
            QStringLiteral("insert into mailmsg (src_msg_key, msg_memo) values (:src_msg_key, :msg_memo)"),
            {{QStringLiteral("src_msg_key"), sent.src_msg_key}, {QStringLiteral("msg_memo"), mail.body}},
            error, "MessageRecords::writeMail"))
        return false;
    return true;
}

std::optional<SentMail> MessageRecords::sendMail(const OutgoingMail &mail, DbError *error)
{
    // Keys first, outside the transaction: the counter is shared by every PC and must not stay locked
    // while the rows are written. A key drawn for a sending that then fails is simply never used.
    const std::optional<SentMail> sent = drawKeys(mail, error);
    if (!sent)
        return std::nullopt;

    // Rows and body land together or not at all: a mail row without its body would reach the
    // recipient empty.
    Transaction tx(m_db);
    // No statement has run yet that could fill the error, so the driver's text and the user's
    // message are set by hand. The same holds for a failed commit below.
    if (!tx.isActive()) {
        if (error) {
            error->driverText = m_db.database().lastError().text();
            error->userMessage = QStringLiteral("郵件寄出失敗!");
        }
        return std::nullopt;
    }
    // Returning here skips the commit, so recipients' rows already inserted by the loop do not
    // become final.
    if (!writeMail(mail, *sent, error))
        return std::nullopt;
    // The caller's optional extra step runs on the same connection inside the transaction, so its
    // writes are committed with the mail, and a false result cancels the sending.
    if (mail.alongside && !mail.alongside(m_db, error))
        return std::nullopt;
    if (!tx.commit()) {
        if (error) {
            error->driverText = m_db.database().lastError().text();
            error->userMessage = QStringLiteral("郵件寄出失敗!");
        }
        return std::nullopt;
    }
    return sent;
}

// Stores a notice as given, with no times or state filled in. Mail is refused because it needs the
// drawn keys and the transaction of sendMail.
bool MessageRecords::writeNotice(const MessageRecord &notice, DbError *error)
{
    if (notice.msg_type.isEmpty() || notice.msg_type == MailType)
        return refuse(error, QStringLiteral("訊息類別錯誤!"));
    if (notice.msg_key.isEmpty())
        return refuse(error, QStringLiteral("訊息編號不可空白!"));
    // Empty fields become NULL, including an invalid create_time, which companyNotices then lists
    // ahead of the dated notices.
    const Params p{
        {QStringLiteral("msg_type"), notice.msg_type},
        {QStringLiteral("msg_key"), notice.msg_key},
        {QStringLiteral("recv_bran_comp"), nullable(notice.recv_bran_comp)},
        {QStringLiteral("recv_user_id"), nullable(notice.recv_user_id)},
        {QStringLiteral("create_time"), nullable(notice.create_time)},
        {QStringLiteral("end_time"), nullable(notice.end_time)},
        {QStringLiteral("create_date"), nullable(notice.create_date)},
        {QStringLiteral("msg_desc"), notice.msg_desc.left(60)},
        {QStringLiteral("msg_memo"), nullable(notice.msg_memo)},
        {QStringLiteral("issue_user_id"), nullable(notice.issue_user_id)},
        {QStringLiteral("issue_bran_comp"), nullable(notice.issue_bran_comp)},
        {QStringLiteral("read_ok"), nullable(notice.read_ok)},
        {QStringLiteral("recv_code"), nullable(notice.recv_code)},
        {QStringLiteral("recv_time"), nullable(notice.recv_time)},
        {QStringLiteral("delete_code"), nullable(notice.delete_code)},
        {QStringLiteral("cancel_yn"), nullable(notice.cancel_yn)},
        {QStringLiteral("src_msg_key"), nullable(notice.src_msg_key)},
    };
    return m_db.run(QStringLiteral("insert into msg (") + kColumns +
                        QStringLiteral(") values (:msg_type, :msg_key, :recv_bran_comp, :recv_user_id, "
                                       ":create_time, :end_time, :create_date, :msg_desc, :msg_memo, "
                                       ":issue_user_id, :issue_bran_comp, :read_ok, :recv_code, :recv_time, "
                                       ":delete_code, :cancel_yn, :src_msg_key)"),
                    p, error, "MessageRecords::writeNotice");
}

// Returns the number of rows deleted, 0 when no row has this type and key, and -1 for mail. It
// matches on type and key alone; dismissNotice is the variant that also checks the recipient.
int MessageRecords::removeNotice(const QString &msgType, const QString &msgKey, DbError *error)
{
    // Mail stays: its rows are only ever marked, so a notice click can never erase someone's mail.
    if (msgType == MailType) {
        refuse(error, QStringLiteral("郵件不可刪除!"));
        return -1;
    }
    return m_db.affected(QStringLiteral("delete from msg where msg_type = :msg_type and msg_key = :msg_key"),
                         {{QStringLiteral("msg_type"), msgType}, {QStringLiteral("msg_key"), msgKey}}, error,
                         "MessageRecords::removeNotice");
}

// --- Readers -------------------------------------------------------------------------------------

std::vector<MessageRecord> MessageRecords::select(const QString &condition, const QString &order,
                                                  const Params &params, DbError *error) const
{
    // The condition and order are pasted into the statement as text, so they must be built from
    // fixed fragments, with user values passed through params. An empty result alone does not tell
    // a failed query from no matches; callers that care must look at error.
    std::vector<MessageRecord> out;
    QString sql = QStringLiteral("select ") + kColumns + QStringLiteral(" from msg where ") + condition;
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    for (const QSqlRecord &r : m_db.records(sql, params, error, "MessageRecords::select"))
        out.push_back(fromRecord(r));
    return out;
}

std::vector<MessageRecord> MessageRecords::awaitingAcceptance(const QString &userId, const QString &company,
                                                              DbError *error) const
{
    return select(waitingCondition(), kNewestFirst, userParams(userId, company), error);
}

std::vector<MessageRecord> MessageRecords::returnedMail(const QString &userId, const QString &company,
                                                        DbError *error) const
{
    // Mail the recipient sent back and the sender has not yet acknowledged. acknowledgeReturn
    // changes 'B' to 'N', which takes the row off this list.
    return select(all({kMail, QStringLiteral("recv_code = 'B'"), kSender, unset("delete_code"),
                       unset("read_ok"), notY("cancel_yn")}),
                  kNewestFirst, userParams(userId, company), error);
}

std::vector<MessageRecord> MessageRecords::inbox(const QString &userId, const QString &company,
                                                 bool includeRead, DbError *error) const
{
    QString condition = inboxCondition();
    if (!includeRead)
        condition += QStringLiteral(" and ") + unset("read_ok");
    return select(condition, kNewestFirst, userParams(userId, company), error);
}

int MessageRecords::inboxFillCount(const QString &userId, const QString &company, DbError *error) const
{
    // A local error is used because the caller may pass null, and a failure must still come back
    // as -1 rather than as an empty inbox. The count includes read mail.
    DbError e;
    const QVariant n = m_db.scalar(QStringLiteral("select count(*) from msg where ") + inboxCondition(),
                                   userParams(userId, company), &e, "MessageRecords::inboxFillCount");
    if (e) {
        if (error)
            *error = e;
        return -1;
    }
    return n.toInt();
}

std::vector<MessageRecord> MessageRecords::history(const QString &userId, const QString &company,
                                                   DbError *error) const
{
    // cancel_yn is not tested, so a mail the recipient has already filed stays in their history
    // after the sender withdraws it.
    return select(all({kMail, QStringLiteral("delete_code = 'D'"), kRecipient}), kNewestFirst,
                  userParams(userId, company), error);
}

std::vector<MessageRecord> MessageRecords::sentMail(const QString &userId, const QString &company,
                                                    DbError *error) const
{
    // delete_code is not tested either way, so the recipient filing or deleting a mail does not
    // remove it from the sender's list; only withdrawing does.
    return select(all({kMail, kSender, notY("cancel_yn")}), kNewestFirst, userParams(userId, company), error);
}

bool MessageRecords::hasNewMail(const QString &userId, const QString &company, DbError *error) const
{
    // Uses the same condition as awaitingAcceptance, so the poll reports new mail exactly for the
    // rows that list would offer.
    return m_db.scalar(QStringLiteral("select count(*) from msg where ") + waitingCondition(),
                       userParams(userId, company), error, "MessageRecords::hasNewMail")
               .toInt() > 0;
}

std::optional<MessageRecord> MessageRecords::mail(const QString &msgKey, DbError *error) const
{
    // Finds the mail by key whatever its flags, so returned, withdrawn and deleted mail is found
    // too.
    const auto rows = select(all({kMail, QStringLiteral("msg_key = :msg_key")}), QString(),
                             {{QStringLiteral("msg_key"), msgKey}}, error);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

QString MessageRecords::body(const MessageRecord &row, DbError *error) const
{
    // A filled src_msg_key means the body is in mailmsg. If no entry comes back from there, the
    // row's own msg_memo is returned, which is empty for mail written with a shared body.
    if (!row.src_msg_key.isEmpty()) {
        const auto rows =
            m_db.records(QStringLiteral("select msg_memo from mailmsg where src_msg_key = :k"),
                         {{QStringLiteral("k"), row.src_msg_key}}, error, "MessageRecords::body");
        if (!rows.empty())
            return rows.front().value(0).toString();
    }
    return row.msg_memo;
}

namespace {
// Notices go to the company's users: a row addressed to another user of the company is not this one's.
const QString kNoticeRecipient = QStringLiteral(
    "recv_bran_comp = :comp and (recv_user_id = :user or recv_user_id = '' or recv_user_id is null)");
} // namespace

std::vector<MessageRecord> MessageRecords::companyNotices(const QString &userId, const QString &company,
                                                          DbError *error) const
{
    // The order slips are checked in the same statement, not one query per notice.
    const QString showable =
        QStringLiteral("(msg_type <> 'P' or exists (select 1 from epuslpm s where s.slip_code = 'P'"
                       " and s.slip_no = msg.msg_key and (s.print_ok is null or s.print_ok <> 'Y')"
                       " and (s.close_yn is null or s.close_yn <> 'Y') and (s.get_date is null or s.get_date "
                       "<= '0000000')))");
    // The case expression puts notices without a create_time first on any database, since
    // databases differ in where they sort NULL. After them come the dated ones, oldest first.
    return select(
        all({kNoticeRecipient, showable}),
        QStringLiteral("case when create_time is null then 0 else 1 end, create_time, msg_type, msg_key"),
        userParams(userId, company), error);
}

bool MessageRecords::noticeIsShown(const MessageRecord &row, DbError *error) const
{
    // Applies to a single row the same slip test that companyNotices has in its SQL, so the two
    // must be changed together. Types other than 'P' have no slip and are shown.
    if (row.msg_type != QLatin1String("P"))
        return true;
    const auto slips =
        m_db.records(QStringLiteral("select print_ok, get_date, close_yn from epuslpm "
                                    "where slip_code = 'P' and slip_no = :slip_no"),
                     {{QStringLiteral("slip_no"), row.msg_key}}, error, "MessageRecords::noticeIsShown");
    // A 'P' notice without its slip is hidden, just as "exists" drops it in the list.
    if (slips.empty())
        return false;
    const QSqlRecord &slip = slips.front();
    const QString getDate = Db::text(slip.value(1));
    // get_date is compared as text: empty or "0000000" counts as not yet set and the notice shows,
    // while "1130501" sorts higher and hides it.
    return Db::text(slip.value(0)) != QLatin1String("Y") && Db::text(slip.value(2)) != QLatin1String("Y") &&
           (getDate.isEmpty() || getDate <= QLatin1String("0000000"));
}

std::optional<MessageRecord>
MessageRecords::firstUnreadSystemNotice(const QString &userId, const QString &company, DbError *error) const
{
    // Oldest first, so notices are handed out one at a time in order: confirmSystemNotice sets
    // read_ok, and the next call then returns the following one.
    const auto rows = select(all({QStringLiteral("msg_type = 'T'"), kRecipient, unset("read_ok")}),
                             QStringLiteral("end_time, msg_key"), userParams(userId, company), error);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

// --- State changes -------------------------------------------------------------------------------

MessageRecords::Change MessageRecords::update(const QString &assignments, const QString &condition,
                                              const Params &params, DbError *error)
{
    // Check and change happen in one statement, so of two PCs answering the same mail only the
    // first finds the row still waiting. No row changed means Refused, and a negative count means
    // the statement itself failed.
    const int n =
        m_db.affected(QStringLiteral("update msg set ") + assignments + QStringLiteral(" where ") + condition,
                      params, error, "MessageRecords::update");
    if (n < 0)
        return Change::Failed;
    return n > 0 ? Change::Done : Change::Refused;
}

MessageRecords::Change MessageRecords::accept(const QString &msgKey, const QString &userId,
                                              const QString &company, DbError *error)
{
    Params p = keyParams(msgKey, userId, company);
    p.insert(QStringLiteral("now"), Clock::current().pcNow());
    return update(QStringLiteral("recv_code = 'Y', recv_time = :now"),
                  waitingCondition() + QStringLiteral(" and msg_key = :msg_key"), p, error);
}

MessageRecords::Change MessageRecords::returnToSender(const QString &msgKey, const QString &userId,
                                                      const QString &company, DbError *error)
{
    // The mail leaves the recipient's waiting list and appears in the sender's returnedMail.
    // recv_time is not set, as it is on acceptance.
    return update(QStringLiteral("recv_code = 'B'"),
                  waitingCondition() + QStringLiteral(" and msg_key = :msg_key"),
                  keyParams(msgKey, userId, company), error);
}

MessageRecords::Change MessageRecords::acknowledgeReturn(const QString &msgKey, const QString &userId,
                                                         const QString &company, DbError *error)
{
    // With 'N' the mail is neither waiting, nor in the inbox, nor returned, but it still shows in
    // the sender's sentMail.
    return update(
        QStringLiteral("recv_code = 'N'"),
        all({kMail, QStringLiteral("msg_key = :msg_key"), QStringLiteral("recv_code = 'B'"), kSender}),
        keyParams(msgKey, userId, company), error);
}

MessageRecords::Change MessageRecords::markRead(const QString &msgKey, const QString &userId,
                                                const QString &company, DbError *error)
{
    // The wider condition lets a mail opened from the history folder be marked as well as one from
    // the inbox. Marking a mail that is already read does no harm.
    return update(QStringLiteral("read_ok = 'Y'"),
                  deletableCondition() + QStringLiteral(" and msg_key = :msg_key"),
                  keyParams(msgKey, userId, company), error);
}

MessageRecords::Change MessageRecords::moveToHistory(const QString &msgKey, const QString &userId,
                                                     const QString &company, DbError *error)
{
    // Starts from the inbox condition, so a mail already in history is refused, and an unread one
    // gives Unread.
    return fileReadMail(QStringLiteral("delete_code = 'D'"),
                        inboxCondition() + QStringLiteral(" and msg_key = :msg_key"),
                        keyParams(msgKey, userId, company), error);
}

MessageRecords::Change MessageRecords::markDeleted(const QString &msgKey, const QString &userId,
                                                   const QString &company, DbError *error)
{
    // Works from the inbox and from history alike. 'K' hides the mail from both folders, but the
    // row stays in the table.
    return fileReadMail(QStringLiteral("delete_code = 'K'"),
                        deletableCondition() + QStringLiteral(" and msg_key = :msg_key"),
                        keyParams(msgKey, userId, company), error);
}

MessageRecords::Change MessageRecords::dismissNotice(const QString &msgType, const QString &msgKey,
                                                     const QString &userId, const QString &company,
                                                     DbError *error)
{
    if (msgType == MailType)
        return Change::Refused;
    // Unlike mail, a notice is really deleted. One without a recv_user_id is a single row for the
    // whole company, so dismissing it removes it for every user there.
    Params p = userParams(userId, company);
    p.insert(QStringLiteral("msg_type"), msgType);
    p.insert(QStringLiteral("msg_key"), msgKey);
    const int n =
        m_db.affected(QStringLiteral("delete from msg where msg_type = :msg_type and msg_key = :msg_key"
                                     " and ") +
                          kNoticeRecipient,
                      p, error, "MessageRecords::dismissNotice");
    if (n < 0)
        return Change::Failed;
    return n > 0 ? Change::Done : Change::Refused;
}

// Files a mail only once it has been read. The row is selected first because update alone could
// not tell an unread mail from one that is not there; the condition must name one key, since only
// the first row is examined.
MessageRecords::Change MessageRecords::fileReadMail(const QString &assignments, const QString &condition,
                                                    const Params &params, DbError *error)
{
    DbError e;
    const auto rows = select(condition, QString(), params, &e);
    if (e) {
        if (error)
            *error = e;
        return Change::Failed;
    }
    if (rows.empty())
        return Change::Refused;
    if (rows.front().read_ok != QLatin1String("Y"))
        return Change::Unread;
    // The full condition is repeated with the read test, so if the row changed after the select,
    // for instance because the sender withdrew it, the result is Refused and nothing is
    // overwritten.
    return update(assignments, condition + QStringLiteral(" and read_ok = 'Y'"), params, error);
}

MessageRecords::Change MessageRecords::withdraw(const QString &msgKey, const QString &userId,
                                                const QString &company, DbError *error)
{
    // recv_code and read_ok are not tested, so a mail can be withdrawn even after it was accepted
    // or read. It then disappears from the recipient's waiting list or inbox.
    return update(QStringLiteral("cancel_yn = 'Y'"),
                  all({kMail, QStringLiteral("msg_key = :msg_key"), kSender}),
                  keyParams(msgKey, userId, company), error);
}

MessageRecords::Change MessageRecords::confirmSystemNotice(const QString &msgKey, const QString &userId,
                                                           const QString &company, DbError *error)
{
    // Setting read_ok is what stops firstUnreadSystemNotice from returning the notice again. The
    // recipient condition keeps one user from confirming another's.
    return update(QStringLiteral("recv_code = 'Y', read_ok = 'Y'"),
                  all({QStringLiteral("msg_type = 'T'"), QStringLiteral("msg_key = :msg_key"), kRecipient}),
                  keyParams(msgKey, userId, company), error);
}

} // namespace ravo
