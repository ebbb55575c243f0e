#pragma once

#include "mailbox/AddressBook.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QComboBox;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace ravo::mailbox {

// The address book inside the mailbox window: the list ("通訊錄"), the edit and new-contact panels,
// the member directory, the sending of entries to another member and the personal data. Rules in
// AddressBook.
class AddressBookPanel : public QWidget
{
    Q_OBJECT
public:
    enum class Page { List, Edit, NewContact, Directory, SendEntries, PersonalData };

    AddressBookPanel(const Db &central, const Db &local, const QString &userId, QWidget *parent = nullptr);

    AddressBook &book() { return *m_book; }
    Page page() const { return m_page; }

    // Opening the book (with the offer of received entries when `offer`).
    void showList(bool offer);
    void showNewContact(const QString &id);
    void showDirectory();
    void showSendEntries();
    void showPersonalData();

private:
    QWidget *buildList();
    QWidget *buildEdit();
    QWidget *buildNew();
    QWidget *buildDirectory();
    QWidget *buildSend();
    QWidget *buildPersonal();
    void setPage(Page page);
    void fillList(const std::vector<Contact> &rows);
    void fillPicks();
    QString currentContact() const;

    std::unique_ptr<AddressBook> m_book;
    QStackedWidget *m_stack = nullptr;
    Page m_page = Page::List;
    std::vector<Contact> m_rows;
    std::vector<DirectoryUser> m_found;
    std::vector<Contact> m_sendRows;
    QLineEdit *m_keyword = nullptr;
    QTableWidget *m_list = nullptr;
    QPushButton *m_delete = nullptr;
    QList<QPushButton *> m_lockedByDirectory;
    // Edit panel
    QLineEdit *m_editId = nullptr;
    QLineEdit *m_editNick = nullptr;
    QLineEdit *m_editRemark = nullptr;
    QComboBox *m_editReject = nullptr;
    QLineEdit *m_editGroup = nullptr;
    // New contact
    QLineEdit *m_newId = nullptr;
    QLineEdit *m_newNick = nullptr;
    QLineEdit *m_newRemark = nullptr;
    QLineEdit *m_newGroup = nullptr;
    // Directory
    QList<QLineEdit *> m_dirFields;
    QTableWidget *m_dirGrid = nullptr;
    QTableWidget *m_pickGrid = nullptr;
    // Sending entries
    QLineEdit *m_sendKeyword = nullptr;
    QTableWidget *m_sendGrid = nullptr;
    QLineEdit *m_sendMember = nullptr;
    // Personal data
    QLineEdit *m_pdId = nullptr;
    QList<QLineEdit *> m_pdFields;
};

} // namespace ravo::mailbox
