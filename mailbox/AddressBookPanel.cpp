/*
 * Shows the address book as a stack of six pages, with one builder method per page that creates
 * the widgets and connects their signals. The handlers pass the input to AddressBook, which does
 * the database work and most of the prompting, and then refill a grid or return to the list.
 * m_rows, m_found and m_sendRows hold the data behind three of the grids, and a grid row number is
 * used as an index into them, so data and grid must be replaced together. Leaving a page normally
 * goes through showList(), which reads the book again.
 */
#include "mailbox/AddressBookPanel.h"

#include "foundation/Prompter.h"
#include "mailbox/MailboxWidgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ravo::mailbox {

namespace {

QWidget *makePage(QWidget *parent, const char *name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

// The prompter is fetched once here and stays with m_book for the life of the panel.
AddressBookPanel::AddressBookPanel(const Db &central, const Db &local, const QString &userId, QWidget *parent)
    : QWidget(parent), m_book(std::make_unique<AddressBook>(central, local, Prompter::current(), userId))
{
    setObjectName(QStringLiteral("addressBookPanel"));
    setAccessibleName(QStringLiteral("通訊錄"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("addressBookPages"));
    v->addWidget(m_stack);
    // The order must match the values of Page, because setPage() uses the value as the index in
    // the stack. The braced list guarantees that the builders run from left to right.
    for (QWidget *w : {buildList(), buildEdit(), buildNew(), buildDirectory(), buildSend(), buildPersonal()})
        m_stack->addWidget(w);
}

// Changes m_page and the visible page together; switching the stack directly would leave m_page
// behind.
void AddressBookPanel::setPage(Page p)
{
    m_page = p;
    m_stack->setCurrentIndex(int(p));
}

QWidget *AddressBookPanel::buildList()
{
    QWidget *w = makePage(this, "addressListPage");
    auto *v = new QVBoxLayout(w);
    auto *top = new QHBoxLayout;
    top->addWidget(ui::label(w, QStringLiteral("通訊錄")));
    top->addWidget(ui::label(w, QStringLiteral("關鍵字")));
    m_keyword = ui::edit(w, "bookKeyword", QStringLiteral("關鍵字"));
    auto *search = ui::button(w, "bookSearchButton", QStringLiteral("搜尋"));
    auto *directory = ui::button(w, "directoryButton", QStringLiteral("< 搜尋網路使用者 >"));
    auto *sendOut = ui::button(w, "sendEntriesButton", QStringLiteral("匯出通訊錄給指定聯絡人"));
    for (QWidget *x : {static_cast<QWidget *>(m_keyword), static_cast<QWidget *>(search),
                       static_cast<QWidget *>(directory), static_cast<QWidget *>(sendOut)})
        top->addWidget(x);
    v->addLayout(top);
    m_list = ui::grid(w, "bookGrid", QStringLiteral("通訊錄"),
                      {QStringLiteral("合法使用者"), QStringLiteral("拒絕"), QStringLiteral("收件人"),
                       QStringLiteral("別名"), QStringLiteral("群組"), QStringLiteral("備註")});
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(m_list, 1);
    auto *h = new QHBoxLayout;
    auto *restore = ui::button(w, "restoreButton", QStringLiteral("由備份檔匯入"));
    auto *backup = ui::button(w, "backupButton", QStringLiteral("匯出到備份檔"));
    auto *add = ui::button(w, "newContactButton", QStringLiteral("新增聯絡人"));
    m_delete = ui::button(w, "deleteContactButton", QStringLiteral("刪    除"));
    auto *close = ui::button(w, "closeBookButton", QStringLiteral("關   閉"));
    auto *reject = ui::button(w, "rejectButton", QStringLiteral("拒  絕"));
    for (QPushButton *b : {restore, backup, add, m_delete, close, reject})
        h->addWidget(b);
    v->addLayout(h);
    // These buttons are disabled by showDirectory() and enabled again by the close button of the
    // directory page.
    m_lockedByDirectory = {search, backup, restore, add};

    connect(search, &QPushButton::clicked, this, [this] { fillList(m_book->search(m_keyword->text())); });
    // Going through click() means Return does nothing while the search button is disabled.
    connect(m_keyword, &QLineEdit::returnPressed, search, &QPushButton::click);
    connect(directory, &QPushButton::clicked, this, &AddressBookPanel::showDirectory);
    connect(sendOut, &QPushButton::clicked, this, &AddressBookPanel::showSendEntries);
    connect(restore, &QPushButton::clicked, this, [this] {
        // With nothing to import, restore() returns false and the list keeps its present content,
        // such as a search result.
        if (m_book->restore())
            fillList(m_book->entries());
    });
    connect(backup, &QPushButton::clicked, this, [this] { m_book->backup(); });
    connect(add, &QPushButton::clicked, this, [this] { showNewContact(QString()); });
    // Deletes the contact in the current row. Without a current row, or when the user declines,
    // the list stays as it is; after a deletion the whole book is shown, even if a search had
    // narrowed it.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (!currentContact().isEmpty() && m_book->removeContact(currentContact()))
            fillList(m_book->entries());
    });
    connect(reject, &QPushButton::clicked, this, [this] {
        if (!currentContact().isEmpty() && m_book->reject(currentContact()))
            fillList(m_book->entries());
    });
    // Reloads the whole book into the list, which ends a narrowed search; the panel itself stays
    // open.
    connect(close, &QPushButton::clicked, this, [this] { fillList(m_book->entries()); });
    // A double click opens the entry for viewing, with its fields locked until the modify button
    // is pressed. The edit widgets are created after this page, which works because the handler
    // runs only once the user clicks.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row < 0 || row >= int(m_rows.size()))
            return;
        const Contact &c = m_rows[size_t(row)];
        m_editId->setText(c.recv_user_id);
        m_editNick->setText(c.recv_nick);
        m_editRemark->setText(c.other);
        // Index 1 is "Y" and index 0 the blank item, in the order buildEdit() adds them.
        m_editReject->setCurrentIndex(c.accept_yn == QLatin1String("Y") ? 1 : 0);
        m_editGroup->setText(c.group_name);
        for (QLineEdit *e : {m_editNick, m_editRemark, m_editGroup})
            e->setReadOnly(true);
        m_editReject->setEnabled(false);
        setPage(Page::Edit);
    });
    return w;
}

QWidget *AddressBookPanel::buildEdit()
{
    QWidget *w = makePage(this, "contactEditPage");
    auto *form = new QFormLayout(w);
    m_editId = ui::edit(w, "editAccount", QStringLiteral("帳號"));
    // The account is the key updateContact() searches by, so it stays read-only even after the
    // modify button unlocks the other fields.
    m_editId->setReadOnly(true);
    m_editNick = ui::edit(w, "editNick", QStringLiteral("暱稱"), 20);
    m_editRemark = ui::edit(w, "editRemark", QStringLiteral("備註"), 30);
    m_editReject = new QComboBox(w);
    m_editReject->setObjectName(QStringLiteral("editReject"));
    m_editReject->setAccessibleName(QStringLiteral("拒絕"));
    m_editReject->addItems({QString(), QStringLiteral("Y")});
    m_editGroup = ui::edit(w, "editGroup", QStringLiteral("群組"), 20);
    form->addRow(ui::label(w, QStringLiteral("帳號")), m_editId);
    form->addRow(ui::label(w, QStringLiteral("暱稱")), m_editNick);
    form->addRow(ui::label(w, QStringLiteral("備註")), m_editRemark);
    form->addRow(ui::label(w, QStringLiteral("拒絕")), m_editReject);
    form->addRow(ui::label(w, QStringLiteral("群組")), m_editGroup);
    auto *h = new QHBoxLayout;
    auto *modify = ui::button(w, "editModifyButton", QStringLiteral("修  改"));
    auto *save = ui::button(w, "editSaveButton", QStringLiteral("儲    存"));
    auto *cancel = ui::button(w, "editCancelButton", QStringLiteral("取    消"));
    for (QPushButton *b : {modify, save, cancel})
        h->addWidget(b);
    form->addRow(h);
    // Undoes the lock that opening an entry from the list puts on these fields.
    connect(modify, &QPushButton::clicked, this, [this] {
        for (QLineEdit *e : {m_editNick, m_editRemark, m_editGroup})
            e->setReadOnly(false);
        m_editReject->setEnabled(true);
    });
    // Collects just the values that updateContact() writes or searches by; the other members stay
    // empty. When saving fails, the page stays open with the typed text.
    connect(save, &QPushButton::clicked, this, [this] {
        Contact c;
        c.recv_user_id = m_editId->text();
        c.recv_nick = m_editNick->text();
        c.other = m_editRemark->text();
        c.accept_yn = m_editReject->currentText();
        c.group_name = m_editGroup->text();
        if (m_book->updateContact(c))
            showList(false);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { showList(false); });
    return w;
}

QWidget *AddressBookPanel::buildNew()
{
    QWidget *w = makePage(this, "newContactPage");
    auto *form = new QFormLayout(w);
    m_newId = ui::edit(w, "newAccount", QStringLiteral("帳號"), 8);
    m_newNick = ui::edit(w, "newNick", QStringLiteral("暱稱"), 20);
    m_newRemark = ui::edit(w, "newRemark", QStringLiteral("備註"), 30);
    m_newGroup = ui::edit(w, "newGroup", QStringLiteral("群組"), 20);
    auto *id = new QHBoxLayout;
    id->addWidget(m_newId);
    id->addWidget(ui::label(w, QStringLiteral("(例：u0814001)")));
    form->addRow(ui::label(w, QStringLiteral("帳號")), id);
    form->addRow(ui::label(w, QStringLiteral("暱稱")), m_newNick);
    form->addRow(ui::label(w, QStringLiteral("備註")), m_newRemark);
    form->addRow(ui::label(w, QStringLiteral("群組")), m_newGroup);
    auto *h = new QHBoxLayout;
    auto *save = ui::button(w, "newSaveButton", QStringLiteral("儲    存"));
    auto *cancel = ui::button(w, "newCancelButton", QStringLiteral("取    消"));
    h->addWidget(save);
    h->addWidget(cancel);
    form->addRow(h);
    // Runs when the user presses Return or leaves the account field. It fetches the directory
    // entry to suggest a group and nick, but the account is checked again by addContact() when
    // saving.
    connect(m_newId, &QLineEdit::editingFinished, this, [this] {
        if (m_newId->text().trimmed().isEmpty())
            return;
        const auto u = m_book->user(m_newId->text());
        if (!u) {
            Prompter::current().warn(QStringLiteral("對不起,此帳號不存在,請重新輸入"));
            return;
        }
        // Only blank boxes are filled, so text the user has already typed survives. A typed nick
        // "Bo" stays even when the directory says "Bob".
        if (m_newGroup->text().trimmed().isEmpty())
            m_newGroup->setText(u->mail_group);
        if (m_newNick->text().trimmed().isEmpty())
            m_newNick->setText(u->mail_nick);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        // A refused or cancelled save leaves the page and its input in place for another try.
        if (m_book->addContact(m_newId->text(), m_newNick->text(), m_newRemark->text(), m_newGroup->text()))
            showList(false);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { showList(false); });
    return w;
}

QWidget *AddressBookPanel::buildDirectory()
{
    QWidget *w = makePage(this, "directoryPage");
    auto *v = new QVBoxLayout(w);
    auto *fields = new QHBoxLayout;
    // The order is fixed: the search handler reads m_dirFields by index as account, name, nick,
    // group and company.
    const std::pair<const char *, QString> names[] = {
        {"dirAccount", QStringLiteral("帳號")},     {"dirName", QStringLiteral("名稱")},
        {"dirNick", QStringLiteral("暱稱")},        {"dirGroup", QStringLiteral("社群")},
        {"dirCompany", QStringLiteral("服務公司")},
    };
    // Created before the loop because each input field connects its Return key to this button.
    auto *search = ui::button(w, "dirSearchButton", QStringLiteral("搜尋"));
    auto *close = ui::button(w, "dirCloseButton", QStringLiteral("X"));
    close->setAccessibleName(QStringLiteral("關閉"));
    for (const auto &n : names) {
        fields->addWidget(ui::label(w, n.second));
        QLineEdit *e = ui::edit(w, n.first, n.second);
        connect(e, &QLineEdit::returnPressed, search, &QPushButton::click);
        m_dirFields << e;
        fields->addWidget(e);
    }
    fields->addWidget(search);
    fields->addWidget(close);
    v->addLayout(fields);
    const QStringList columns{QStringLiteral("帳號"), QStringLiteral("名稱"), QStringLiteral("暱稱"),
                              QStringLiteral("社群"), QStringLiteral("服務公司")};
    m_dirGrid = ui::grid(w, "dirGrid", QStringLiteral("網路使用者"), columns);
    auto *h = new QHBoxLayout;
    h->addWidget(m_dirGrid, 3);
    auto *move = ui::button(w, "dirPickButton", QStringLiteral(">"));
    move->setAccessibleName(QStringLiteral("加入點選清單"));
    h->addWidget(move);
    auto *right = new QVBoxLayout;
    m_pickGrid = ui::grid(w, "dirPickGrid", QStringLiteral("點選清單"),
                          {QStringLiteral("帳號"), QStringLiteral("暱稱")});
    right->addWidget(m_pickGrid, 1);
    auto *remove = ui::button(w, "dirPickDelete", QStringLiteral("刪  除"));
    auto *clear = ui::button(w, "dirPickClear", QStringLiteral("全部清除"));
    auto *save = ui::button(w, "dirPickSave", QStringLiteral("存入通訊錄"));
    for (QPushButton *b : {remove, clear, save})
        right->addWidget(b);
    h->addLayout(right, 2);
    v->addLayout(h, 1);

    // Runs the search and shows its result. The five boxes are written back from q because
    // searchDirectory() may have blanked them, as it does for a lone "%".
    connect(search, &QPushButton::clicked, this, [this] {
        DirectoryQuery q{m_dirFields[0]->text(), m_dirFields[1]->text(), m_dirFields[2]->text(),
                         m_dirFields[3]->text(), m_dirFields[4]->text()};
        m_found = m_book->searchDirectory(q);
        const QString values[] = {q.account, q.name, q.nick, q.group, q.company};
        for (int i = 0; i < 5; ++i)
            m_dirFields[i]->setText(values[i]);
        // The grid row r is the index into m_found, which is why m_found is replaced before the
        // grid is filled.
        ui::fill(m_dirGrid, int(m_found.size()), [this](int r) {
            const DirectoryUser &u = m_found[size_t(r)];
            return QStringList{u.user_id, u.user_name, u.mail_nick, u.mail_group, u.mail_comp};
        });
    });
    // Copies the selected rows to the pick list. The picks are stored in the database rather than
    // in this page, so a later search does not lose them.
    connect(move, &QPushButton::clicked, this, [this] {
        std::vector<DirectoryUser> chosen;
        for (int r : ui::chosenRows(m_dirGrid))
            if (r < int(m_found.size()))
                chosen.push_back(m_found[size_t(r)]);
        m_book->pick(chosen);
        fillPicks();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int r = m_pickGrid->currentRow();
        // The current row is -1 when nothing is selected; nothing is removed then.
        if (r >= 0 && m_pickGrid->item(r, 0))
            m_book->removePick(m_pickGrid->item(r, 0)->text());
        fillPicks();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_book->clearPicks();
        fillPicks();
    });
    // The grid is read again afterwards: empty after a successful save.
    connect(save, &QPushButton::clicked, this, [this] {
        m_book->savePicks();
        fillPicks();
    });
    // Leaving the directory discards picks that were not saved, clears the search boxes and
    // releases the buttons that showDirectory() disabled. Another way out of this page would have
    // to release them too.
    connect(close, &QPushButton::clicked, this, [this] {
        for (QLineEdit *e : m_dirFields)
            e->clear();
        m_book->clearPicks();
        fillPicks();
        for (QPushButton *b : m_lockedByDirectory)
            b->setEnabled(true);
        showList(false);
    });
    return w;
}

QWidget *AddressBookPanel::buildSend()
{
    QWidget *w = makePage(this, "sendEntriesPage");
    auto *v = new QVBoxLayout(w);
    v->addWidget(ui::label(w, QStringLiteral("匯出給指定聯絡人通訊錄清單")));
    auto *top = new QHBoxLayout;
    top->addWidget(ui::label(w, QStringLiteral("關鍵字")));
    m_sendKeyword = ui::edit(w, "sendKeyword", QStringLiteral("關鍵字"));
    auto *search = ui::button(w, "sendSearchButton", QStringLiteral("搜尋"));
    top->addWidget(m_sendKeyword);
    top->addWidget(search);
    v->addLayout(top);
    m_sendGrid = ui::grid(w, "sendGrid", QStringLiteral("匯出清單"),
                          {QStringLiteral("合法使用者"), QStringLiteral("群組"), QStringLiteral("收件人"),
                           QStringLiteral("別名")});
    v->addWidget(m_sendGrid, 1);
    auto *h = new QHBoxLayout;
    h->addWidget(ui::label(w, QStringLiteral("指定聯絡人")));
    m_sendMember = ui::edit(w, "sendMember", QStringLiteral("指定聯絡人"), 8);
    auto *ok = ui::button(w, "sendOkButton", QStringLiteral("確    認"));
    auto *cancel = ui::button(w, "sendCancelButton", QStringLiteral("取  消"));
    for (QWidget *x :
         {static_cast<QWidget *>(m_sendMember), static_cast<QWidget *>(ok), static_cast<QWidget *>(cancel)})
        h->addWidget(x);
    v->addLayout(h);
    connect(search, &QPushButton::clicked, this, [this] {
        // Searches the user's own book, and a blank keyword loads it whole. The result is kept
        // because the confirm button sends these rows.
        m_sendRows = m_book->search(m_sendKeyword->text());
        ui::fill(m_sendGrid, int(m_sendRows.size()), [this](int r) {
            const Contact &c = m_sendRows[size_t(r)];
            return QStringList{c.reg_user, c.group_name, c.recv_user_id, c.recv_nick};
        });
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Sends the complete search result, whatever is selected in the grid. On failure the rows
        // and the page remain, so the user can correct the member and try again.
        if (m_book->sendTo(m_sendMember->text(), m_sendRows)) {
            m_sendRows.clear();
            showList(false);
        }
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_sendRows.clear();
        showList(false);
    });
    return w;
}

QWidget *AddressBookPanel::buildPersonal()
{
    QWidget *w = makePage(this, "personalDataPage");
    auto *form = new QFormLayout(w);
    form->addRow(ui::label(w, QStringLiteral("個人資料修改")));
    m_pdId = ui::edit(w, "pdAccount", QStringLiteral("使用者帳號"));
    m_pdId->setReadOnly(true);
    form->addRow(ui::label(w, QStringLiteral("使用者帳號")), m_pdId);
    // The order sets the indexes of m_pdFields, which the confirm button and showPersonalData()
    // use as name, nick, group and company. The numbers equal the lengths to which
    // savePersonalData() cuts the values.
    const std::tuple<const char *, QString, int> names[] = {
        {"pdName", QStringLiteral("名稱"), 10},
        {"pdNick", QStringLiteral("暱稱"), 20},
        {"pdGroup", QStringLiteral("社群"), 20},
        {"pdCompany", QStringLiteral("服務公司"), 30},
    };
    for (const auto &[name, caption, width] : names) {
        QLineEdit *e = ui::edit(w, name, caption, width);
        m_pdFields << e;
        form->addRow(ui::label(w, caption), e);
    }
    auto *h = new QHBoxLayout;
    auto *ok = ui::button(w, "pdOkButton", QStringLiteral("確  定"));
    auto *cancel = ui::button(w, "pdCancelButton", QStringLiteral("取  消"));
    h->addWidget(ok);
    h->addWidget(cancel);
    form->addRow(h);
    connect(ok, &QPushButton::clicked, this, [this] {
        // A blank field or a failed update returns false and keeps the page open with the input.
        if (m_book->savePersonalData(PersonalData{m_pdFields[0]->text(), m_pdFields[1]->text(),
                                                  m_pdFields[2]->text(), m_pdFields[3]->text()}))
            showList(false);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { showList(false); });
    return w;
}

// Replaces the rows of the book list and switches to the list page. Handlers on other pages depend
// on that switch to get back.
void AddressBookPanel::fillList(const std::vector<Contact> &rows)
{
    // Must come before the fill, since the callback reads from m_rows. Double clicks and
    // currentContact() use the same copy later.
    m_rows = rows;
    ui::fill(m_list, int(m_rows.size()), [this](int r) {
        const Contact &c = m_rows[size_t(r)];
        return QStringList{c.reg_user, c.accept_yn, c.recv_user_id, c.recv_nick, c.group_name, c.other};
    });
    m_delete->setEnabled(!m_rows.empty());
    setPage(Page::List);
}

// Shows the pick list as stored in temp_in, so it is called after each change to the picks.
void AddressBookPanel::fillPicks()
{
    const auto picks = m_book->picks();
    // The callback refers to the local vector and must not be kept beyond this call.
    ui::fill(m_pickGrid, int(picks.size()), [&picks](int r) {
        return QStringList{picks[size_t(r)].recv_user_id, picks[size_t(r)].recv_nick};
    });
}

// Gives the account of the current row, or an empty string when no valid row is current; the
// delete and refuse handlers test for that.
QString AddressBookPanel::currentContact() const
{
    const int r = m_list->currentRow();
    return r >= 0 && r < int(m_rows.size()) ? m_rows[size_t(r)].recv_user_id : QString();
}

// With offer set, the user may first be asked to take over entries from other members and is told
// when the book is empty. Without it the list is just reloaded, as after an edit or a cancel.
void AddressBookPanel::showList(bool offer)
{
    fillList(offer ? m_book->open() : m_book->entries());
}

void AddressBookPanel::showNewContact(const QString &id)
{
    for (QLineEdit *e : {m_newId, m_newNick, m_newRemark, m_newGroup})
        e->clear();
    // Setting the text from code does not emit editingFinished, so a given id does not fill nick
    // and group at once. That happens when the user leaves the field, and addContact() falls back
    // to the directory for blanks anyway.
    m_newId->setText(id);
    setPage(Page::NewContact);
}

void AddressBookPanel::showDirectory()
{
    for (QPushButton *b : m_lockedByDirectory)
        b->setEnabled(false);
    // Picks still stored in temp_in appear again when the page opens.
    fillPicks();
    setPage(Page::Directory);
}

// Starts with an empty page. The rows and the grid are cleared together so that the confirm button
// cannot send the result of an earlier search that is no longer visible.
void AddressBookPanel::showSendEntries()
{
    m_sendRows.clear();
    m_sendKeyword->clear();
    m_sendMember->clear();
    ui::fill(m_sendGrid, 0, [](int) { return QStringList(); });
    setPage(Page::SendEntries);
}

// Reads the data from the directory each time the page opens, so edits that were cancelled earlier
// are replaced by the stored values.
void AddressBookPanel::showPersonalData()
{
    const auto d = m_book->personalData();
    m_pdId->setText(m_book->userId());
    if (d) {
        // The indexes follow the order of the fields in buildPersonal().
        m_pdFields[0]->setText(d->user_name);
        m_pdFields[1]->setText(d->mail_nick);
        m_pdFields[2]->setText(d->mail_group);
        m_pdFields[3]->setText(d->mail_comp);
    }
    setPage(Page::PersonalData);
}

} // namespace ravo::mailbox
