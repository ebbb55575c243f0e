#pragma once

#include "foundation/Db.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ravo {
class Prompter;
}

namespace ravo::mailbox {

// One address-book entry (comlisttmp on the PC, comlist centrally).
struct Contact
{
    QString recv_user_id;
    QString recv_nick;
    QString other;
    QString reg_user;
    QString accept_yn;
    QString group_name;
    QString owner;
    QString user_acct;
};

// A platform user as the directory shows it.
struct DirectoryUser
{
    QString user_id;
    QString user_name;
    QString mail_nick;
    QString mail_group;
    QString mail_comp;
};

// The fields of the directory search (帳號, 名稱, 暱稱, 社群, 服務公司).
struct DirectoryQuery
{
    QString account, name, nick, group, company;
};

struct PersonalData
{
    QString user_name, mail_nick, mail_group, mail_comp;
};

// The user's address book, the entries other members send, the backup in comlist, the member
// directory and the user's own directory data. Every comlist statement names the user as owner of the
// book it touches; a sending to another member writes only rows of that member's book that are not
// there yet, one bound insert per entry inside one transaction.
class AddressBook
{
public:
    AddressBook(const Db &central, const Db &local, Prompter &prompter, const QString &userId);
    QString userId() const { return m_user; }

    // The company that runs the platform: its users never appear in the directory.
    static const QString OperatorCompany; // "200009"

    // reg_user of every entry from the contacts' reg_for_mail.
    void refreshRegisteredMarks();
    // The offer of entries received from other members; true when entries were taken over.
    bool offerReceived();

    std::vector<Contact> entries(const QString &keyword = QString()) const;
    // Opening the address book: the offer, then the list ("通訊清單是空的" when none).
    std::vector<Contact> open();
    // 搜尋 with a keyword: "對不起,無此通訊錄資料" when nothing matches.
    std::vector<Contact> search(const QString &keyword);

    std::optional<DirectoryUser> user(const QString &id) const;
    // 儲    存 of the new-contact panel; true when an entry was stored.
    bool addContact(const QString &id, const QString &nick, const QString &remark, const QString &group);
    bool updateContact(const Contact &contact);
    bool removeContact(const QString &id);
    bool reject(const QString &id);

    bool backup();
    bool restore();
    // 確    認 of "匯出給指定聯絡人通訊錄清單": copies the listed entries into the member's book.
    bool sendTo(const QString &member, const std::vector<Contact> &listed);

    std::vector<DirectoryUser> searchDirectory(DirectoryQuery &query);
    // ">": adds the chosen users to the pick list (temp_in).
    void pick(const std::vector<DirectoryUser> &users);
    std::vector<Contact> picks() const;
    void removePick(const QString &id);
    void clearPicks();
    // 存入通訊錄.
    bool savePicks();

    std::optional<PersonalData> personalData() const;
    bool savePersonalData(const PersonalData &data);

private:
    bool inBook(const QString &id) const;
    bool insertEntry(const Contact &c, DbError *error = nullptr);

    Db m_central;
    Db m_local;
    Prompter &m_prompter;
    QString m_user;
};

} // namespace ravo::mailbox
