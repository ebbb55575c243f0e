#pragma once

#include "mailbox/MailboxRules.h"

#include <QDialog>
#include <QHash>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace ravo::mailbox {

class AddressBookPanel;

// The platform mailbox (TmailboxVForm, "郵件服務 (平台公務信箱)"): folders on the left, one panel at a
// time on the right. The rules live in MailboxRules and AddressBook; this class binds the widgets.
class MailboxWindow : public QDialog
{
    Q_OBJECT
public:
    enum class Panel {
        Registration,
        Terms,
        Inbox,
        Backup,
        History,
        Notepad,
        Reading,
        Compose,
        NoteEntry,
        AddressBook
    };

    MailboxWindow(const Db &central, const Db &local, const QString &userId, const QString &company,
                  QWidget *parent = nullptr);
    ~MailboxWindow() override;

    // The opening: entries sent by other members, registered marks, personal data, the inbox.
    // False when the local tables could not be made (the user was told).
    bool start();

    Panel panel() const { return m_current; }
    MailboxRules &rules() { return *m_rules; }
    QPushButton *button(const QString &objectName) const;
    QTableWidget *grid(Panel panel) const;

    // The folder actions, for keyboard users and tests.
    void showInbox();
    void showCompose();
    void showBackup();
    void showHistory();
    void showNotepad();
    void showAddressBook();
    void showReading(Panel from, int row);

Q_SIGNALS:
    void panelChanged();

private:
    void buildUi();
    QWidget *buildFolder(Panel panel, const char *name, const QString &title, const QStringList &columns);
    QWidget *buildReading();
    QWidget *buildCompose();
    QWidget *buildNoteEntry();
    QWidget *buildRegistration();
    QWidget *buildTerms();
    void setPanel(Panel panel);
    void applyGate();
    void refreshInbox();
    void fillMailGrid(Panel panel, const std::vector<MessageRecord> &rows);
    void fillBackup();
    void fillNotepad();
    void deleteFromFolder(Panel panel);
    void closeReading();
    void pickRecipients(QLineEdit *target);
    void forward();
    void print();
    void sendNote();
    void switchToPrivate();
    QStringList chooseContacts(const QString &title);
    Compose composed() const;

    Db m_central;
    Db m_local;
    std::unique_ptr<MailboxRules> m_rules;
    QString m_user;
    QStackedWidget *m_stack = nullptr;
    QHash<int, QWidget *> m_pages;
    QHash<int, QTableWidget *> m_grids;
    Panel m_current = Panel::Inbox;
    QLabel *m_notRegistered = nullptr;
    QPushButton *m_registerButton = nullptr;
    QList<QPushButton *> m_folderButtons;
    QCheckBox *m_showAll = nullptr;
    QLabel *m_backupCount = nullptr;
    std::vector<MessageRecord> m_inboxRows;
    std::vector<MessageRecord> m_historyRows;
    std::vector<BackupRow> m_backupRows;
    std::vector<NoteRow> m_noteRows;
    // Reading panel
    Panel m_readingFrom = Panel::Inbox;
    MessageRecord m_reading;
    QLineEdit *m_readTime = nullptr;
    QLineEdit *m_readSender = nullptr;
    QLineEdit *m_readRecipient = nullptr;
    QLineEdit *m_readSubject = nullptr;
    QPlainTextEdit *m_readBody = nullptr;
    QPushButton *m_addToBook = nullptr;
    // Compose panel
    QDateTime m_composedAt;
    QLineEdit *m_composeTime = nullptr;
    QLineEdit *m_composeTo = nullptr;
    QLineEdit *m_composeSubject = nullptr;
    QPlainTextEdit *m_composeBody = nullptr;
    // Notepad entry panel
    qint64 m_noteId = 0;
    QLineEdit *m_noteTo = nullptr;
    QLineEdit *m_noteSubject = nullptr;
    QPlainTextEdit *m_noteBody = nullptr;
    AddressBookPanel *m_book = nullptr;
};

} // namespace ravo::mailbox
