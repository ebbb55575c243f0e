/*
 * Runs the mailbox window: folder buttons on the left, a stack of panels on the right, with the
 * mail rules left to MailboxRules and the contacts to the address-book panel. The constructor
 * builds the panels once; start() has to follow, as it prepares the local tables and opens the
 * inbox. A folder method typically asks the gate, loads its rows into a member list, copies them
 * into the grid and switches the stack. Double clicks and deletions use the grid row as an index
 * into that list, so list and grid have to be refilled together.
 */
#include "mailbox/MailboxWindow.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/dialogs/HelpWindow.h"
#include "foundation/report/ReportOutput.h"
#include "mailbox/AddressBook.h"
#include "mailbox/AddressBookPanel.h"
#include "mailbox/MailProgram.h"
#include "mailbox/MailboxTables.h"
#include "mailbox/MailboxWidgets.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace ravo::mailbox {

namespace {

const QString kTitle = QStringLiteral("郵件服務 (平台公務信箱)");

// An invalid time gives an empty text, so the cell or field stays blank. HH counts 24 hours: five
// past two in the afternoon ends in 14:05:00.
QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QString();
}

} // namespace

// MailboxRules holds its prompter by reference, so the prompter that is current here has to
// outlive the window. No rows are loaded yet; that is left to start().
MailboxWindow::MailboxWindow(const Db &central, const Db &local, const QString &userId,
                             const QString &company, QWidget *parent)
    : QDialog(parent), m_central(central), m_local(local),
      m_rules(std::make_unique<MailboxRules>(central, local, Prompter::current(), userId, company)),
      m_user(userId)
{
    setObjectName(QStringLiteral("mailboxWindow"));
    setWindowTitle(kTitle);
    setAccessibleName(kTitle);
    buildUi();
}

MailboxWindow::~MailboxWindow() = default;

// Searches the whole window, folder column and panels alike, for the objectName given when the
// button was built. The result is null when no button has that name.
QPushButton *MailboxWindow::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

// Only the four panels made by buildFolder enter a grid here; for another panel the result is
// null.
QTableWidget *MailboxWindow::grid(Panel panel) const
{
    return m_grids.value(int(panel));
}

void MailboxWindow::buildUi()
{
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(ui::label(this, QStringLiteral("(公務信箱)")));
    auto *personal = ui::button(this, "personalDataButton", QStringLiteral("個人基本資料維護"));
    auto *help = ui::button(this, "mailboxHelpButton", QStringLiteral("系統操作說明?"));
    auto *logout = ui::button(this, "logoutButton", QStringLiteral("登出"));
    auto *rights = ui::button(this, "rightsButton", QStringLiteral("版權宣告"));
    auto *toPrivate = ui::button(this, "privateMailboxButton", QStringLiteral("切換到私人信箱"));
    for (QWidget *w : {static_cast<QWidget *>(personal), static_cast<QWidget *>(help)})
        left->addWidget(w);
    // The order matters: the connections below and applyGate reach these buttons by position, with
    // 1 as compose and 3 as the sent backup. Inserting an entry means adjusting those numbers.
    const std::pair<const char *, QString> folders[] = {
        {"inboxButton", QStringLiteral("打開信箱")},     {"composeButton", QStringLiteral("撰寫信件")},
        {"addressBookButton", QStringLiteral("通訊錄")}, {"backupButton", QStringLiteral("寄件備份")},
        {"historyButton", QStringLiteral("歷史信箱")},   {"notepadButton", QStringLiteral("記事本")},
    };
    for (const auto &f : folders) {
        auto *b = ui::button(this, f.first, f.second);
        left->addWidget(b);
        m_folderButtons << b;
    }
    left->addWidget(logout);
    left->addWidget(rights);
    left->addWidget(toPrivate);
    m_notRegistered = ui::label(this, QStringLiteral("對不起尚未註冊, 無法使用網路信箱"));
    m_registerButton = ui::button(this, "registerButton", QStringLiteral("立即註冊"));
    left->addWidget(m_notRegistered);
    left->addWidget(m_registerButton);
    left->addStretch(1);
    layout->addLayout(left);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("mailboxPanels"));
    layout->addWidget(m_stack, 1);
    // Registers a page under its panel number, which is how setPanel finds it, and hands it to the
    // stack, which becomes its parent.
    auto add = [this](Panel p, QWidget *page) {
        m_pages.insert(int(p), page);
        m_stack->addWidget(page);
    };
    add(Panel::Registration, buildRegistration());
    add(Panel::Terms, buildTerms());
    // The order of the titles has to match the texts fillMailGrid returns for a row; the columns
    // of the backup and the notepad pair up with fillBackup and fillNotepad in the same way.
    const QStringList mailColumns{QStringLiteral("已讀取"), QStringLiteral("時間"), QStringLiteral("寄件人"),
                                  QStringLiteral("主題")};
    add(Panel::Inbox, buildFolder(Panel::Inbox, "inbox", QStringLiteral("[ 收件夾 ]"), mailColumns));
    add(Panel::Backup,
        buildFolder(Panel::Backup, "backup", QStringLiteral("[ 寄件備份 ]"),
                    {QStringLiteral("郵件接收狀態"), QStringLiteral("接收時間"), QStringLiteral("發信時間"),
                     QStringLiteral("收件人"), QStringLiteral("主題")}));
    add(Panel::History, buildFolder(Panel::History, "history", QStringLiteral("[ 歷史信箱 ]"), mailColumns));
    add(Panel::Notepad, buildFolder(Panel::Notepad, "notepad", QStringLiteral("[ 記事本 ]"),
                                    {QStringLiteral("時間"), QStringLiteral("主題")}));
    add(Panel::Reading, buildReading());
    add(Panel::Compose, buildCompose());
    add(Panel::NoteEntry, buildNoteEntry());
    // Built after m_rules, whose user id it takes, and shown as one more page of the stack.
    m_book = new AddressBookPanel(m_central, m_local, m_rules->userId(), this);
    add(Panel::AddressBook, m_book);

    connect(m_folderButtons[0], &QPushButton::clicked, this, &MailboxWindow::showInbox);
    connect(m_folderButtons[1], &QPushButton::clicked, this, &MailboxWindow::showCompose);
    connect(m_folderButtons[2], &QPushButton::clicked, this, &MailboxWindow::showAddressBook);
    connect(m_folderButtons[3], &QPushButton::clicked, this, &MailboxWindow::showBackup);
    connect(m_folderButtons[4], &QPushButton::clicked, this, &MailboxWindow::showHistory);
    connect(m_folderButtons[5], &QPushButton::clicked, this, &MailboxWindow::showNotepad);
    // This button is not among m_folderButtons, so applyGate leaves it enabled and personal data
    // can be opened before registration.
    connect(personal, &QPushButton::clicked, this, [this] {
        setPanel(Panel::AddressBook);
        m_book->showPersonalData();
    });
    connect(help, &QPushButton::clicked, this, [this] {
        HelpWindow::open(QStringLiteral("mailbox"), QStringLiteral("平台個人郵件服務 操作說明 "), true, this);
    });
    connect(rights, &QPushButton::clicked, this, [this] {
        HelpWindow::open(QStringLiteral("msg_mail"), QStringLiteral("個人郵件版權宣告"), true, this);
    });
    // Logging out ends the dialog as accepted, while refusing the terms ends it as rejected, so a
    // caller can tell the two apart by the result.
    connect(logout, &QPushButton::clicked, this, &QDialog::accept);
    connect(toPrivate, &QPushButton::clicked, this, &MailboxWindow::switchToPrivate);
    connect(m_registerButton, &QPushButton::clicked, this, [this] { setPanel(Panel::Terms); });
    resize(900, 560);
}

QWidget *MailboxWindow::buildRegistration()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("registrationPanel"));
    auto *v = new QVBoxLayout(page);
    v->addWidget(ui::label(page, QStringLiteral("對不起尚未註冊, 無法使用網路信箱")));
    v->addStretch(1);
    return page;
}

QWidget *MailboxWindow::buildTerms()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("termsPanel"));
    auto *v = new QVBoxLayout(page);
    auto *terms = ui::memo(page, "termsText", QStringLiteral("信箱使用條款"));
    terms->setReadOnly(true);
    terms->setPlainText(
        QStringLiteral("平台公務信箱使用條款\n\n"
                       "1. 本信箱僅供平台會員之間傳遞業務往來郵件,請勿寄送與業務無關之內容。\n"
                       "2. 郵件保存於平台中央資料庫,會員應自行整理收件夾,逾容量時須刪除舊信件。\n"
                       "3. 會員應妥善保管帳號密碼,經由本帳號寄出之郵件由會員自負其責。\n\n"
                       "本系統之程式及畫面著作權屬平台經營者所有,未經同意不得重製或轉載。"));
    v->addWidget(terms, 1);
    auto *h = new QHBoxLayout;
    auto *agree = ui::button(page, "agreeButton", QStringLiteral("同   意"));
    auto *disagree = ui::button(page, "disagreeButton", QStringLiteral("不同意"));
    h->addWidget(agree);
    h->addWidget(disagree);
    v->addLayout(h);
    // Registration happens here; the register button only opens this page. When registerForMail
    // fails the terms stay on screen. On success the folder buttons are released first, then
    // showInbox opens the mail and sets them again once the fill is known.
    connect(agree, &QPushButton::clicked, this, [this] {
        if (m_rules->registerForMail()) {
            applyGate();
            showInbox();
        }
    });
    // Refusing closes the whole mailbox window, not just the terms page.
    connect(disagree, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

// Builds the page shared by inbox, sent backup, history and notepad; the panel value decides on
// the extra controls and on what a double click does. The object names grow from the name
// argument: "inbox" gives inboxPanel, inboxGrid, inboxSelectAll and inboxDeleteButton.
QWidget *MailboxWindow::buildFolder(Panel panel, const char *name, const QString &title,
                                    const QStringList &columns)
{
    auto *page = new QWidget(this);
    page->setObjectName(QLatin1String(name) + QStringLiteral("Panel"));
    auto *v = new QVBoxLayout(page);
    auto *head = new QHBoxLayout;
    head->addWidget(ui::label(page, title));
    head->addWidget(ui::label(page, m_user + QStringLiteral("  MailBOX")));
    head->addStretch(1);
    v->addLayout(head);
    auto *g = ui::grid(page, QByteArray(name).append("Grid").constData(), title, columns);
    m_grids.insert(int(panel), g);
    v->addWidget(g, 1);
    auto *h = new QHBoxLayout;
    auto *all = ui::check(page, QByteArray(name).append("SelectAll").constData(), QStringLiteral("全選"));
    // Unticking clears the entire selection, including rows the user had picked by hand.
    connect(all, &QCheckBox::toggled, g, [g](bool on) { on ? g->selectAll() : g->clearSelection(); });
    h->addWidget(all);
    auto *del =
        ui::button(page, QByteArray(name).append("DeleteButton").constData(), QStringLiteral("刪除郵件"));
    connect(del, &QPushButton::clicked, this, [this, panel] { deleteFromFolder(panel); });
    if (panel == Panel::Inbox) {
        auto *move = ui::button(page, "moveToHistoryButton", QStringLiteral("搬至歷史信箱"));
        // Moves one mail per click, the current row, even when several are selected. currentRow()
        // is -1 without a current cell, hence the range check. The list is read again only after a
        // successful move.
        connect(move, &QPushButton::clicked, this, [this, g] {
            const int row = g->currentRow();
            if (row >= 0 && row < int(m_inboxRows.size()) && m_rules->moveToHistory(m_inboxRows[size_t(row)]))
                refreshInbox();
        });
        h->addWidget(move);
        // Exists once, on the inbox page, yet showInbox and refreshInbox read it, so that page has
        // to be built before either of them runs.
        m_showAll = ui::check(page, "showAllMail", QStringLiteral("顯示所有郵件"));
        connect(m_showAll, &QCheckBox::toggled, this, &MailboxWindow::refreshInbox);
        h->addWidget(m_showAll);
    }
    if (panel == Panel::Backup) {
        m_backupCount = ui::label(page, QStringLiteral("郵件筆數0筆"));
        h->addWidget(m_backupCount);
    }
    h->addStretch(1);
    h->addWidget(del);
    v->addLayout(h);
    // A note opens in its own entry panel, as it can be edited and sent from there; rows of the
    // other three folders go to the reading panel.
    connect(g, &QTableWidget::cellDoubleClicked, this, [this, panel](int row, int) {
        if (panel == Panel::Notepad) {
            if (row < 0 || row >= int(m_noteRows.size()))
                return;
            const NoteRow &n = m_noteRows[size_t(row)];
            // Remembered for the save button, which tells updateNote by this id which row to
            // change.
            m_noteId = n.id;
            m_noteTo->setText(n.recv_user_id);
            m_noteSubject->setText(n.msg_desc);
            m_noteBody->setPlainText(n.msg_memo);
            for (QWidget *w : {static_cast<QWidget *>(m_noteTo), static_cast<QWidget *>(m_noteSubject)})
                static_cast<QLineEdit *>(w)->setReadOnly(true);
            m_noteBody->setReadOnly(true);
            setPanel(Panel::NoteEntry);
            return;
        }
        showReading(panel, row);
    });
    return page;
}

// Forwarding, printing and adding a contact take their texts from these fields and not from
// m_reading. That is why the fields are read-only: an edit would travel on into the forwarded or
// printed mail.
QWidget *MailboxWindow::buildReading()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("readingPanel"));
    auto *form = new QFormLayout(page);
    m_readTime = ui::edit(page, "readTime", QStringLiteral("時間"));
    m_readSender = ui::edit(page, "readSender", QStringLiteral("寄件者"));
    m_readRecipient = ui::edit(page, "readRecipient", QStringLiteral("收件者"));
    m_readSubject = ui::edit(page, "readSubject", QStringLiteral("主題"));
    m_readBody = ui::memo(page, "readBody", QStringLiteral("內容"));
    for (QLineEdit *e : {m_readTime, m_readSender, m_readRecipient, m_readSubject})
        e->setReadOnly(true);
    m_readBody->setReadOnly(true);
    form->addRow(ui::label(page, QStringLiteral("時間")), m_readTime);
    form->addRow(ui::label(page, QStringLiteral("寄件者")), m_readSender);
    form->addRow(ui::label(page, QStringLiteral("收件者")), m_readRecipient);
    form->addRow(ui::label(page, QStringLiteral("主題")), m_readSubject);
    form->addRow(ui::label(page, QStringLiteral("內容")), m_readBody);
    auto *h = new QHBoxLayout;
    auto *fwd = ui::button(page, "forwardButton", QStringLiteral("轉    寄"));
    m_addToBook = ui::button(page, "addToBookButton", QStringLiteral("加至通訊錄"));
    auto *prn = ui::button(page, "printButton", QStringLiteral("列    印"));
    auto *close = ui::button(page, "closeReadingButton", QStringLiteral("關     閉"));
    for (QPushButton *b : {fwd, m_addToBook, prn, close})
        h->addWidget(b);
    form->addRow(h);
    connect(fwd, &QPushButton::clicked, this, &MailboxWindow::forward);
    connect(prn, &QPushButton::clicked, this, &MailboxWindow::print);
    connect(close, &QPushButton::clicked, this, &MailboxWindow::closeReading);
    connect(m_addToBook, &QPushButton::clicked, this, [this] {
        setPanel(Panel::AddressBook);
        m_book->showNewContact(m_readSender->text());
    });
    return page;
}

QWidget *MailboxWindow::buildCompose()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("composePanel"));
    auto *form = new QFormLayout(page);
    m_composeTime = ui::edit(page, "composeTime", QStringLiteral("時間"));
    m_composeTime->setReadOnly(true);
    m_composeTo = ui::edit(page, "composeRecipient", QStringLiteral("收件者"));
    // The limit of 60 equals the width of msg_desc in the local tables, where a draft or a note is
    // stored; the subject of a note has the same limit.
    m_composeSubject = ui::edit(page, "composeSubject", QStringLiteral("主題"), 60);
    m_composeBody = ui::memo(page, "composeBody", QStringLiteral("內容"));
    auto *pick = ui::button(page, "composePickButton", QStringLiteral("使用通訊錄"));
    auto *to = new QHBoxLayout;
    to->addWidget(m_composeTo, 1);
    to->addWidget(pick);
    form->addRow(ui::label(page, QStringLiteral("時間")), m_composeTime);
    form->addRow(ui::label(page, QStringLiteral("收件者")), to);
    form->addRow(ui::label(page, QStringLiteral("主題")), m_composeSubject);
    form->addRow(ui::label(page, QStringLiteral("內容")), m_composeBody);
    auto *h = new QHBoxLayout;
    auto *send = ui::button(page, "sendButton", QStringLiteral("信件寄出"));
    auto *cancel = ui::button(page, "composeCancelButton", QStringLiteral("取   消"));
    auto *toNotes = ui::button(page, "toNotepadButton", QStringLiteral("存入記事本"));
    auto *draft = ui::button(page, "draftButton", QStringLiteral("暫  存"));
    for (QPushButton *b : {send, cancel, toNotes, draft})
        h->addWidget(b);
    form->addRow(h);
    // Captured by value in the lambdas below, because this local is gone by the time a button is
    // clicked.
    auto clear = [this] {
        m_composeTo->clear();
        m_composeSubject->clear();
        m_composeBody->clear();
    };
    // editingFinished comes on Enter and when the focus leaves the field. checkRecipient has
    // already shown its message for these two results, so only the text is removed. An empty field
    // or the pick text is left as it is.
    connect(m_composeTo, &QLineEdit::editingFinished, this, [this] {
        const auto r = m_rules->checkRecipient(m_composeTo->text());
        if (r == MailboxRules::Recipient::Private || r == MailboxRules::Recipient::Unknown)
            m_composeTo->clear();
    });
    connect(pick, &QPushButton::clicked, this, [this] { pickRecipients(m_composeTo); });
    // When sending is refused, the fields keep their text so the user can correct it and try
    // again.
    connect(send, &QPushButton::clicked, this, [this, clear] {
        if (m_rules->send(composed())) {
            clear();
            showInbox();
        }
    });
    // Empties only the fields. A draft saved earlier is not removed here, so showCompose puts it
    // back the next time.
    connect(cancel, &QPushButton::clicked, this, [this, clear] {
        clear();
        showInbox();
    });
    connect(toNotes, &QPushButton::clicked, this, [this] { m_rules->saveToNotepad(composed()); });
    connect(draft, &QPushButton::clicked, this, [this] { m_rules->saveDraft(composed()); });
    return page;
}

QWidget *MailboxWindow::buildNoteEntry()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("noteEntryPanel"));
    auto *form = new QFormLayout(page);
    m_noteTo = ui::edit(page, "noteRecipient", QStringLiteral("收件者"));
    m_noteSubject = ui::edit(page, "noteSubject", QStringLiteral("主題"), 60);
    m_noteBody = ui::memo(page, "noteBody", QStringLiteral("內容"));
    form->addRow(ui::label(page, QStringLiteral("收件者")), m_noteTo);
    form->addRow(ui::label(page, QStringLiteral("主題")), m_noteSubject);
    form->addRow(ui::label(page, QStringLiteral("內容")), m_noteBody);
    auto *h = new QHBoxLayout;
    auto *send = ui::button(page, "noteSendButton", QStringLiteral("寄    出"));
    auto *edit = ui::button(page, "noteEditButton", QStringLiteral("修    改"));
    auto *cancel = ui::button(page, "noteCancelButton", QStringLiteral("取    消"));
    auto *save = ui::button(page, "noteSaveButton", QStringLiteral("存    檔"));
    auto *pick = ui::button(page, "notePickButton", QStringLiteral("使用通訊錄"));
    auto *close = ui::button(page, "noteCloseButton", QStringLiteral("關     閉"));
    for (QPushButton *b : {send, edit, cancel, save, pick, close})
        h->addWidget(b);
    form->addRow(h);
    // Switches the three fields together; a note opens locked, the edit button unlocks it and a
    // successful save locks it again.
    auto setEditable = [this](bool on) {
        m_noteTo->setReadOnly(!on);
        m_noteSubject->setReadOnly(!on);
        m_noteBody->setReadOnly(!on);
    };
    // The old recipient is cleared on purpose of a fresh entry, so the user has to type or pick
    // one again after choosing to edit.
    connect(edit, &QPushButton::clicked, this, [this, setEditable] {
        setEditable(true);
        m_noteTo->clear();
    });
    // The signal can also come from a locked field, where the stored recipient must not be checked
    // or cleared. Unlike the compose panel, this one keeps an unknown recipient and clears only a
    // private one.
    connect(m_noteTo, &QLineEdit::editingFinished, this, [this] {
        if (m_noteTo->isReadOnly())
            return;
        if (m_rules->checkRecipient(m_noteTo->text()) == MailboxRules::Recipient::Private)
            m_noteTo->clear();
    });
    // The empty braces leave composedAt invalid, as this panel has no compose time. If the save
    // fails the fields stay editable.
    connect(save, &QPushButton::clicked, this, [this, setEditable] {
        if (m_rules->updateNote(
                m_noteId, Compose{m_noteTo->text(), m_noteSubject->text(), m_noteBody->toPlainText(), {}}))
            setEditable(false);
    });
    connect(cancel, &QPushButton::clicked, this, &MailboxWindow::showNotepad);
    connect(close, &QPushButton::clicked, this, &MailboxWindow::showNotepad);
    // Works on a locked note too, since setText ignores the read-only state, which binds only the
    // user's typing.
    connect(pick, &QPushButton::clicked, this, [this] { pickRecipients(m_noteTo); });
    connect(send, &QPushButton::clicked, this, &MailboxWindow::sendNote);
    return page;
}

// To be called once after construction. The tables come first because the address book and the
// mailbox rules work on them; if that fails the error is shown and false tells the caller not to
// open the window. The address book is brought up to date before the inbox appears.
bool MailboxWindow::start()
{
    DbError e;
    if (!m_rules->prepareTables(&e)) {
        Prompter::current().warn(e.text());
        return false;
    }
    m_book->book().offerReceived();
    m_book->book().refreshRegisteredMarks();
    m_rules->checkPersonalData();
    showInbox();
    return true;
}

// The one place that switches pages, so m_current and the visible page stay in step. The signal
// goes out last, when the new page is already in place.
void MailboxWindow::setPanel(Panel panel)
{
    m_current = panel;
    m_stack->setCurrentWidget(m_pages.value(int(panel)));
    Q_EMIT panelChanged();
}

// Sets the buttons from the registration and from the fill that MailboxRules last found. It does
// not measure the fill itself, so it has to run after openInbox to show the current state.
void MailboxWindow::applyGate()
{
    const bool registered = m_rules->isRegistered();
    m_notRegistered->setVisible(!registered);
    m_registerButton->setVisible(!registered);
    for (QPushButton *b : m_folderButtons)
        b->setEnabled(registered);
    // Narrows what the loop has just enabled: with a full inbox compose and sent backup go off and
    // the other four stay on. Since the loop runs first, both come back on the next call after
    // room was made.
    if (registered && !m_rules->composeAllowed()) {
        m_folderButtons[1]->setEnabled(false);
        m_folderButtons[3]->setEnabled(false);
    }
}

// The only folder method that leads to the registration page when the gate refuses; the others
// leave the current panel as it is.
void MailboxWindow::showInbox()
{
    if (!m_rules->gate()) {
        applyGate();
        setPanel(Panel::Registration);
        return;
    }
    // openInbox has to come before applyGate, because it checks the fill that decides on the
    // compose and backup buttons.
    m_inboxRows = m_rules->openInbox(m_showAll->isChecked());
    applyGate();
    fillMailGrid(Panel::Inbox, m_inboxRows);
    setPanel(Panel::Inbox);
}

// Reads the list again without the questions and reports of openInbox. applyGate is not called, so
// the folder buttons keep their state until the inbox is opened anew.
void MailboxWindow::refreshInbox()
{
    m_inboxRows = m_rules->inbox(m_showAll->isChecked());
    fillMailGrid(Panel::Inbox, m_inboxRows);
}

// Serves inbox and history, which share their columns. Taking rows by reference in the lambda is
// enough, as ui::fill calls it only before returning.
void MailboxWindow::fillMailGrid(Panel panel, const std::vector<MessageRecord> &rows)
{
    ui::fill(grid(panel), int(rows.size()), [&rows](int r) {
        const MessageRecord &m = rows[size_t(r)];
        return QStringList{m.read_ok, timeText(m.end_time), m.issue_user_id, m.msg_desc};
    });
}

// Asks the rules again instead of relying on the disabled button, so a direct call is held to the
// same conditions.
void MailboxWindow::showCompose()
{
    if (!m_rules->gate() || !m_rules->composeAllowed())
        return;
    // Taken afresh on each opening and kept as a member, because composed() passes it on with the
    // mail; the field shows only its text form.
    m_composedAt = Clock::current().pcNow();
    m_composeTime->setText(timeText(m_composedAt));
    // A saved draft replaces whatever the fields hold. Without one they are left alone, so text
    // typed before a visit to another folder is still there.
    if (const auto d = m_rules->draft()) {
        m_composeTo->setText(d->recipient);
        m_composeSubject->setText(d->subject);
        m_composeBody->setPlainText(d->body);
    }
    setPanel(Panel::Compose);
}

// Collects the fields for sending, the draft and the notepad alike, so all three get the same
// content and opening time.
Compose MailboxWindow::composed() const
{
    return Compose{m_composeTo->text(), m_composeSubject->text(), m_composeBody->toPlainText(), m_composedAt};
}

// Closed under the same conditions as composing. When refused it returns before loading, and the
// current panel stays.
void MailboxWindow::showBackup()
{
    if (!m_rules->gate() || !m_rules->composeAllowed())
        return;
    m_backupRows = m_rules->openSentBackup();
    fillBackup();
    setPanel(Panel::Backup);
}

// Grid and counter are set together from m_backupRows, so three rows show as "郵件筆數3筆" and an empty
// list as 0.
void MailboxWindow::fillBackup()
{
    ui::fill(grid(Panel::Backup), int(m_backupRows.size()), [this](int r) {
        const BackupRow &b = m_backupRows[size_t(r)];
        return QStringList{b.recv_code, b.recv_time, b.end_time, b.recv_user_id, b.msg_desc};
    });
    m_backupCount->setText(QStringLiteral("郵件筆數") + QString::number(m_backupRows.size()) +
                           QStringLiteral("筆"));
}

void MailboxWindow::showHistory()
{
    if (!m_rules->gate())
        return;
    m_historyRows = m_rules->openHistory();
    fillMailGrid(Panel::History, m_historyRows);
    setPanel(Panel::History);
}

void MailboxWindow::showNotepad()
{
    if (!m_rules->gate())
        return;
    m_noteRows = m_rules->openNotepad();
    fillNotepad();
    setPanel(Panel::Notepad);
}

void MailboxWindow::fillNotepad()
{
    ui::fill(grid(Panel::Notepad), int(m_noteRows.size()), [this](int r) {
        return QStringList{m_noteRows[size_t(r)].end_time, m_noteRows[size_t(r)].msg_desc};
    });
}

// Does not ask the gate itself; its folder button is disabled by applyGate while the user is not
// registered.
void MailboxWindow::showAddressBook()
{
    setPanel(Panel::AddressBook);
    m_book->showList(true);
}

// Fills the reading panel from the list behind the given folder and remembers the folder, which
// closeReading needs to find the way back. A row outside the list leaves the panel unswitched.
void MailboxWindow::showReading(Panel from, int row)
{
    m_readingFrom = from;
    if (from == Panel::Backup) {
        if (row < 0 || row >= int(m_backupRows.size()))
            return;
        const BackupRow &b = m_backupRows[size_t(row)];
        // A sent copy is a BackupRow and has no mail record, so the record of the mail read before
        // is dropped here.
        m_reading = MessageRecord();
        m_readTime->setText(b.end_time);
        m_readSender->setText(m_user);
        m_readRecipient->setText(b.recv_user_id);
        m_readSubject->setText(b.msg_desc);
        m_readBody->setPlainText(b.msg_memo);
    } else {
        const auto &rows = from == Panel::Inbox ? m_inboxRows : m_historyRows;
        if (row < 0 || row >= int(rows.size()))
            return;
        m_reading = rows[size_t(row)];
        m_readTime->setText(timeText(m_reading.end_time));
        m_readSender->setText(m_reading.issue_user_id);
        m_readRecipient->setText(m_reading.recv_user_id);
        m_readSubject->setText(m_reading.msg_desc);
        // The text is fetched through the rules, which return an empty one for a mail the user may
        // not read; a sent copy above carries its text in the row.
        m_readBody->setPlainText(m_rules->body(m_reading));
    }
    // Offered for a sender not yet in the book (an empty book is only the first such case).
    bool known = false;
    for (const Contact &c : m_book->book().entries())
        known = known || c.recv_user_id == m_readSender->text();
    // A sent copy shows the user as sender, so the button is off for it, as it is for mail the
    // user sent to himself.
    m_addToBook->setEnabled(!known && m_readSender->text() != m_user);
    setPanel(Panel::Reading);
}

// Returns to the folder the mail came from. Only the inbox marks the mail as read and loads its
// list again; history and backup show the grid they already had.
void MailboxWindow::closeReading()
{
    if (m_readingFrom == Panel::Inbox) {
        // Has to come before the refresh, so the list read next already carries the new read
        // state.
        m_rules->closeMail(m_reading);
        refreshInbox();
        setPanel(Panel::Inbox);
    } else if (m_readingFrom == Panel::History) {
        setPanel(Panel::History);
    } else {
        setPanel(Panel::Backup);
    }
}

// Shared by the delete buttons of all four folders. The chosen rows are turned into records or ids
// before anything is deleted, since the lists are replaced afterwards and the row numbers then
// mean other entries.
void MailboxWindow::deleteFromFolder(Panel panel)
{
    const QList<int> rows = ui::chosenRows(grid(panel));
    switch (panel) {
    case Panel::Inbox:
    case Panel::History: {
        // Both branches name a member list, so this is a reference and nothing is copied; only the
        // chosen records are.
        const auto &source = panel == Panel::Inbox ? m_inboxRows : m_historyRows;
        std::vector<MessageRecord> chosen;
        for (int r : rows)
            if (r < int(source.size()))
                chosen.push_back(source[size_t(r)]);
        m_rules->deleteMails(chosen);
        if (panel == Panel::Inbox)
            refreshInbox();
        else
            fillMailGrid(Panel::History, m_historyRows = m_rules->openHistory());
        break;
    }
    case Panel::Backup: {
        std::vector<BackupRow> chosen;
        // Reads the selection directly and not through chosenRows, so the current row alone does
        // not count here: with nothing selected, the list handed over is empty.
        for (const QModelIndex &i : grid(panel)->selectionModel()->selectedRows())
            if (i.row() < int(m_backupRows.size()))
                chosen.push_back(m_backupRows[size_t(i.row())]);
        m_rules->deleteBackup(chosen);
        // Goes through the full opening again, which updates the grid and the counter together.
        showBackup();
        break;
    }
    case Panel::Notepad: {
        QList<qint64> ids;
        for (int r : rows)
            ids << m_noteRows[size_t(r)].id;
        m_rules->deleteNotes(ids);
        // Reads the notes again at once, so the ids in m_noteRows match the rows shown.
        m_noteRows = m_rules->notepad();
        fillNotepad();
        break;
    }
    default:
        break;
    }
}

// Shows a modal list of contacts with tick boxes and returns the ticked ids in list order: of A, B
// and C with A and C ticked, it returns A, C. Cancelling and confirming without a tick both give
// an empty list, which the callers treat as nothing to do.
QStringList MailboxWindow::chooseContacts(const QString &title)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("contactPickDialog"));
    dialog.setWindowTitle(title);
    dialog.setAccessibleName(title);
    auto *v = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("contactPickList"));
    list->setAccessibleName(title);
    for (const QString &id : m_rules->pickableContacts()) {
        auto *item = new QListWidgetItem(id, list);
        // The flag lets the user change the box, but the box is drawn only once the item has a
        // check state, hence the explicit Unchecked.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    v->addWidget(list);
    auto *h = new QHBoxLayout;
    auto *all = ui::check(&dialog, "contactPickAll", QStringLiteral("全選"));
    auto *ok = ui::button(&dialog, "contactPickOk", QStringLiteral("確    認"));
    auto *cancel = ui::button(&dialog, "contactPickCancel", QStringLiteral("取  消"));
    h->addWidget(all);
    h->addWidget(ok);
    h->addWidget(cancel);
    v->addLayout(h);
    connect(all, &QCheckBox::toggled, list, [list](bool on) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Closing the dialog by its frame also counts as rejected. The list stays readable below,
    // because the dialog owning it lives until this method returns.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            ids << list->item(i)->text();
    return ids;
}

// The ids go to the rules and the field gets only the fixed pick text, which stands for them when
// the mail is sent. An empty choice changes neither, and the text is not set when the rules refuse
// the ids.
void MailboxWindow::pickRecipients(QLineEdit *target)
{
    const QStringList ids = chooseContacts(QStringLiteral("使用通訊錄"));
    if (ids.isEmpty())
        return;
    if (m_rules->pickRecipients(ids))
        target->setText(MailboxTables::PickedRecipients);
}

// Hands the ids over directly, without the pick text that composing uses. Sender, subject and body
// are taken as the reading panel shows them.
void MailboxWindow::forward()
{
    const QStringList ids = chooseContacts(QStringLiteral("通訊錄清單"));
    if (!ids.isEmpty())
        m_rules->forward(ids, m_readSender->text(), m_readSubject->text(), m_readBody->toPlainText());
}

// Sends the texts as they stand in the fields, saved or not, with an invalid composedAt. On
// success the notepad list is shown; otherwise the entry stays open.
void MailboxWindow::sendNote()
{
    if (m_rules->send(
            Compose{m_noteTo->text(), m_noteSubject->text(), m_noteBody->toPlainText(), QDateTime()}))
        showNotepad();
}

// Lays out the page once as a rich-text document and then either writes it to a PDF or shows a
// preview. printPage comes first, as it also copies the mail to printtmp.
void MailboxWindow::print()
{
    const QString html = m_rules->printPage(m_readTime->text(), m_readSender->text(), m_readRecipient->text(),
                                            m_readSubject->text(), m_readBody->toPlainText());
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("WenQuanYi Zen Hei"), 11));
    doc.setHtml(html);
    // A configured folder means a PDF without any dialog; an empty one leads to the preview
    // further down.
    const QString folder = ReportOutput::pdfFolder();
    if (!folder.isEmpty()) {
        QString why;
        // An empty path means no file could be claimed; the reason is shown and nothing is
        // printed.
        const QString path = ReportOutput::claimNumberedPdf(folder, QStringLiteral("mailbox"), &why);
        if (path.isEmpty()) {
            Prompter::current().warn(why);
            return;
        }
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        doc.print(&writer);
        return;
    }
    // Declared before the preview, which works on it through a pointer and so has to be destroyed
    // first.
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("mailPrintPreview"));
    preview.setAccessibleName(QStringLiteral("列印預覽"));
    // The preview can ask for the pages more than once, for instance after a change of the page
    // setup. doc may be captured by reference because exec() returns before it goes out of scope.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&doc](QPrinter *p) { doc.print(p); });
    preview.exec();
}

// Leaves this window for the private mail program. If that program is not there, a notice is shown
// and the mailbox stays open; otherwise the desktop entry is made, the program is started and the
// dialog ends as accepted.
void MailboxWindow::switchToPrivate()
{
    if (!MailProgram::exists()) {
        Prompter::current().warn(QStringLiteral("對不起,私人郵件服務程式不存在,請先下載"));
        return;
    }
    MailProgram::createDesktopEntry();
    MailProgram::start();
    accept();
}

} // namespace ravo::mailbox
