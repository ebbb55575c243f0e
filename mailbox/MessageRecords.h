#pragma once

#include "foundation/Db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ravo {

// One row of msg as the readers see it (ftp_filename is carried by the table but used by nobody).
struct MessageRecord
{
    QString msg_type;
    QString msg_key;
    QString recv_bran_comp;
    QString recv_user_id;
    QDateTime create_time;
    QDateTime end_time;
    QString create_date;
    QString msg_desc;
    QString msg_memo;
    QString issue_user_id;
    QString issue_bran_comp;
    QString read_ok;
    QString recv_code;
    QDateTime recv_time;
    QString delete_code;
    QString cancel_yn;
    QString src_msg_key;
};

// A mail as its writer hands it over.
struct OutgoingMail
{
    QString issue_user_id;
    QString issue_bran_comp;
    // Recipient user ids; each row's company is characters 3 to 8 of its id.
    QStringList recipients;
    // The recipients' company when it is not characters 3 to 8 of their ids (a receipt goes to the
    // session's company).
    QString recv_bran_comp;
    QString msg_desc;
    QString body;
    // Invalid values mean the PC's time at sending.
    QDateTime create_time;
    QDateTime end_time;
    // Leading code of the keys; empty means the sending company.
    QString keyLead;
    // The replenishment notice keeps its text in msg_memo and has no mailmsg row.
    bool bodyInMemo = false;
    // Written in the sending's own transaction after the rows (a writer's mark that the mail went
    // out); false undoes the sending.
    std::function<bool(const Db &db, DbError *error)> alongside;
};

struct SentMail
{
    QStringList keys;    // one per recipient, in the order of the recipients
    QString src_msg_key; // "I" + the first key
};

// The rules of the message records in msg and mailmsg (central database, DBS0): how mail and notices
// are written, which rows each reader sees and which state changes are allowed. Every state change is
// one update keyed on msg_key that also names the state it starts from and the one user allowed to
// make it (the recipient, or the sender for a withdrawal or an acknowledged return), so a stale
// screen or another user's key changes nothing.
class MessageRecords
{
public:
    static const QString MailType;         // "I"
    static const QString SystemNoticeType; // "T"
    static const QString SystemUser;       // "u0100000", sender of receipts and automatic notices
    static const QString SystemCompany;    // "100000"

    enum class Change {
        Done,
        Refused, // no row of this user in the state the change starts from
        Unread,  // moving or deleting a mail that has not been read
        Failed,  // database error
    };

    explicit MessageRecords(const Db &db);

    // The company of a recipient: characters 3 to 8 of the user id.
    static QString recipientCompany(const QString &userId);

    // --- Writing ---------------------------------------------------------------------------------
    // Draws one key per recipient from next_slip_no_p("I", lead) and writes the msg rows and the one
    // mailmsg row in a single transaction (call it outside a transaction of your own). Nothing is
    // written when the input is bad or a key cannot be drawn; `error` then says why.
    std::optional<SentMail> sendMail(const OutgoingMail &mail, DbError *error = nullptr);
    // The two halves of sendMail for a writer whose own transaction must hold the mail as well: the
    // keys, drawn before that transaction, then the rows, written inside it.
    std::optional<SentMail> drawKeys(const OutgoingMail &mail, DbError *error = nullptr);
    bool writeMail(const OutgoingMail &mail, const SentMail &keys, DbError *error = nullptr);

    // A notice row written by the platform's other programs (any type but mail).
    bool writeNotice(const MessageRecord &notice, DbError *error = nullptr);
    // Deletes the notice rows of a type and key; mail rows are never deleted. Rows removed, -1 on error.
    int removeNotice(const QString &msgType, const QString &msgKey, DbError *error = nullptr);

    // --- Readers (newest end_time first) ---------------------------------------------------------
    std::vector<MessageRecord> awaitingAcceptance(const QString &userId, const QString &company,
                                                  DbError *error = nullptr) const;
    std::vector<MessageRecord> returnedMail(const QString &userId, const QString &company,
                                            DbError *error = nullptr) const;
    std::vector<MessageRecord> inbox(const QString &userId, const QString &company, bool includeRead,
                                     DbError *error = nullptr) const;
    // Accepted mails that occupy the inbox, read or not; -1 on error.
    int inboxFillCount(const QString &userId, const QString &company, DbError *error = nullptr) const;
    std::vector<MessageRecord> history(const QString &userId, const QString &company,
                                       DbError *error = nullptr) const;
    std::vector<MessageRecord> sentMail(const QString &userId, const QString &company,
                                        DbError *error = nullptr) const;
    // The portal's new-mail poll: a mail still waiting for the user's acceptance.
    bool hasNewMail(const QString &userId, const QString &company, DbError *error = nullptr) const;

    std::optional<MessageRecord> mail(const QString &msgKey, DbError *error = nullptr) const;
    // The body every recipient reads: the mailmsg row of the sending, or the row's own msg_memo when
    // it has none (the replenishment notice).
    QString body(const MessageRecord &row, DbError *error = nullptr) const;

    // The portal's notice cycle: the company's messages addressed to the user or to nobody, without the
    // order notices noticeIsShown() would skip, rows without a time first, then oldest first.
    std::vector<MessageRecord> companyNotices(const QString &userId, const QString &company,
                                              DbError *error = nullptr) const;
    // Whether the portal shows a notice: an order notice ("P") only while its order slip exists and is
    // neither printed, closed nor picked up; every other kind always.
    bool noticeIsShown(const MessageRecord &row, DbError *error = nullptr) const;
    // "不再顯示": deletes a notice the cycle could have shown the user; mail is never deleted this way.
    Change dismissNotice(const QString &msgType, const QString &msgKey, const QString &userId,
                         const QString &company, DbError *error = nullptr);
    // The user's oldest unconfirmed system notice ("T").
    std::optional<MessageRecord> firstUnreadSystemNotice(const QString &userId, const QString &company,
                                                         DbError *error = nullptr) const;

    // --- State changes ---------------------------------------------------------------------------
    // Recipient, waiting mail: accept (recv_code "Y", recv_time now) or return it (recv_code "B").
    Change accept(const QString &msgKey, const QString &userId, const QString &company,
                  DbError *error = nullptr);
    Change returnToSender(const QString &msgKey, const QString &userId, const QString &company,
                          DbError *error = nullptr);
    // Sender, returned mail: told of the return (recv_code "N").
    Change acknowledgeReturn(const QString &msgKey, const QString &userId, const QString &company,
                             DbError *error = nullptr);
    // Recipient, accepted mail: read_ok "Y".
    Change markRead(const QString &msgKey, const QString &userId, const QString &company,
                    DbError *error = nullptr);
    // Recipient, read mail in the inbox: delete_code "D".
    Change moveToHistory(const QString &msgKey, const QString &userId, const QString &company,
                         DbError *error = nullptr);
    // Recipient, read mail in the inbox or history: delete_code "K" (never shown again).
    Change markDeleted(const QString &msgKey, const QString &userId, const QString &company,
                       DbError *error = nullptr);
    // Sender, any mail of its own: cancel_yn "Y".
    Change withdraw(const QString &msgKey, const QString &userId, const QString &company,
                    DbError *error = nullptr);
    // Recipient of a system notice: recv_code and read_ok "Y".
    Change confirmSystemNotice(const QString &msgKey, const QString &userId, const QString &company,
                               DbError *error = nullptr);

private:
    std::vector<MessageRecord> select(const QString &condition, const QString &order, const Params &params,
                                      DbError *error) const;
    Change update(const QString &assignments, const QString &condition, const Params &params, DbError *error);
    // Files a mail the recipient has read; an unread one is refused with Unread.
    Change fileReadMail(const QString &assignments, const QString &condition, const Params &params,
                        DbError *error);

    Db m_db;
};

} // namespace ravo
