#pragma once

#include "foundation/Db.h"
#include "mailbox/MessageRecords.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ravo {
class Prompter;
}

namespace ravo::mailbox {

// A mail as the compose panel, the draft and the notepad hold it.
struct Compose
{
    QString recipient; // a user id, or the address-book pick text
    QString subject;
    QString body;
    QDateTime composedAt; // when the compose panel was opened
};

// One copy of the sent backup (mailtmp).
struct BackupRow
{
    QString end_time;
    QString recv_user_id;
    QString msg_desc;
    QString msg_memo;
    QString msg_key;
    QString recv_code;
    QString recv_time;
};

// One notepad entry (txttmp); id is the row's identity in the local file.
struct NoteRow
{
    qint64 id = 0;
    QString end_time;
    QString recv_user_id;
    QString msg_desc;
    QString msg_memo;
};

// The rules of the platform mailbox window for one user: the registration gate, the folders with the
// acceptance question, the returned-mail report and the capacity check, the sent backup with its
// withdrawal, composing, the draft, the notepad and forwarding. Mail rows go through MessageRecords, so
// every central statement names the user and company; the local tables (DBS2) are always read and
// written for the user alone, as several users may share one PC.
class MailboxRules
{
public:
    static constexpr int WarningLevel = 200;
    static constexpr int Capacity = 210;

    enum class Fill { Normal, Warning, Full };
    enum class Recipient { Valid, Picked, Private, Unknown, Empty };

    MailboxRules(const Db &central, const Db &local, Prompter &prompter, const QString &userId,
                 const QString &company);

    QString userId() const { return m_user; }
    QString company() const { return m_company; }

    // Creates and upgrades the local tables; the window opens only when this worked.
    bool prepareTables(DbError *error = nullptr);

    // --- Registration and personal data ----------------------------------------------------------
    bool isRegistered() const;
    // Before every folder action: not registered shows the notice and refuses.
    bool gate();
    // "同   意": reg_for_mail "Y" (only where it was empty) and "註冊成功".
    bool registerForMail();
    // At opening: tells the user when name, nickname, group or company of the directory is empty.
    void checkPersonalData();

    // --- Inbox -----------------------------------------------------------------------------------
    // 打開信箱: asks about waiting mail, reports returned mail, checks the fill and lists the inbox.
    std::vector<MessageRecord> openInbox(bool showAll);
    std::vector<MessageRecord> inbox(bool showAll) const;
    Fill fill() const { return m_fill; }
    // Compose and the sent backup are closed while the inbox is full.
    bool composeAllowed() const { return m_fill != Fill::Full; }

    // The body of a row the user may read (recipient or sender of it); empty otherwise.
    QString body(const MessageRecord &row) const;
    // Closing a mail read from the inbox: an unread one becomes read.
    void closeMail(const MessageRecord &row);
    bool moveToHistory(const MessageRecord &row);
    void deleteMails(const std::vector<MessageRecord> &rows);
    std::vector<MessageRecord> openHistory();

    // --- Sent backup -----------------------------------------------------------------------------
    // 寄件備份: brings the acceptance state of the copies up to date and lists them, newest first.
    std::vector<BackupRow> openSentBackup();
    std::vector<BackupRow> sentBackup() const;
    void deleteBackup(const std::vector<BackupRow> &rows);

    // --- Compose ---------------------------------------------------------------------------------
    // Leaving the recipient field: Private and Unknown have shown their message.
    Recipient checkRecipient(const QString &recipient);
    // Recipients of the address book the user may pick: registered users not rejected.
    QStringList pickableContacts() const;
    // 確認 of the pick list: the ids the next sending goes to.
    bool pickRecipients(const QStringList &ids);
    QStringList pickedRecipients() const;
    // 信件寄出: checks and sends; true after "你的郵件已傳送完成" (the draft is then gone).
    bool send(const Compose &mail);
    bool saveDraft(const Compose &mail);
    std::optional<Compose> draft() const;
    bool saveToNotepad(const Compose &mail);
    std::vector<NoteRow> notepad() const;
    std::vector<NoteRow> openNotepad();
    // 存    檔 of a notepad entry.
    bool updateNote(qint64 id, const Compose &mail);
    void deleteNotes(const QList<qint64> &ids);
    // 轉    寄 of the mail in the reading panel.
    bool forward(const QStringList &ids, const QString &shownSender, const QString &subject,
                 const QString &body);

    // 列    印: the mail as the one-band page shows it (rich text), after copying it to printtmp.
    QString printPage(const QString &time, const QString &sender, const QString &recipient,
                      const QString &subject, const QString &body);

private:
    bool sendTo(const QStringList &ids, const QString &subject, const QString &body,
                const QDateTime &composedAt);
    bool recipientExists(const QString &id) const;
    QString nowText() const;

    Db m_central;
    Db m_local;
    Prompter &m_prompter;
    MessageRecords m_records;
    QString m_user;
    QString m_company;
    Fill m_fill = Fill::Normal;
};

} // namespace ravo::mailbox
