/*
 * Builds the form for changing a claim password on top of WorkWindow and passes the user's input
 * to ClaimPasswordRules, which does the checking and the database work. A query runs through the
 * base class, and queryData() copies the rules' links into the grid model in the same order. That
 * order matters: the grid's row number is used directly as the index into links(), both for
 * showing a record and for changing its password. Status text and focus requests come back from
 * the rules as signals, connected in the constructor.
 */
#include "claims/ClaimPasswordWindow.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace ravo::claims {

namespace {

// A free function because its result is an argument to the base constructor, which runs before any
// member of the window exists.
WorkWindow::Options passwordOptions()
{
    WorkWindow::Options o;
    // Help and permissions have always gone by the pick-up password window's id.
    o.programId = ClaimPasswordRules::HelpProgramId;
    o.functionName = ClaimPasswordRules::HelpFunctionName;
    o.title = ClaimPasswordRules::Title;
    return o;
}

// The object name gives a widget a fixed handle for lookups and style sheets, while the accessible
// name is what a screen reader speaks.
QLineEdit *edit(QWidget *parent, const char *name, int maxLength, const QString &accessible)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    e->setAccessibleName(accessible);
    return e;
}

QLineEdit *shown(QWidget *parent, const char *name, const QString &accessible)
{
    // The limit holds for setText as well as for typing, so a value longer than 60 characters
    // would be shown cut.
    QLineEdit *e = edit(parent, name, 60, accessible);
    e->setReadOnly(true);
    return e;
}

QLabel *label(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    // These texts carry no mnemonic, so the buddy serves to tie label and field together for
    // assistive tools. The field has to exist before its label is made.
    l->setBuddy(buddy);
    return l;
}

} // namespace

ClaimPasswordWindow::ClaimPasswordWindow(QWidget *parent) : WorkWindow(passwordOptions(), parent)
{
    // Created before the widgets are wired, because the connections below need the object. It gets
    // no QObject parent, so the unique_ptr is its sole owner.
    m_rules = std::make_unique<ClaimPasswordRules>(Connections::instance().db(Connections::DBS0),
                                                   Prompter::current());
    // The window lists and changes a password; it never adds, edits or voids a record.
    for (int key : {2, 3, 4}) {
        // The result is tested because a key may have no action. Hiding takes the action out of
        // sight; removeAction also takes it off this window's own action list, through which a
        // shortcut reaches a window.
        if (QAction *a = keyAction(key)) {
            a->setVisible(false);
            removeAction(a);
        }
    }
    // The base class buttons give way to the form's own: the query button in the condition panel
    // and the change button in the record panel.
    for (QPushButton *b : {queryButton(), saveButton(), cancelButton()})
        b->hide();

    QWidget *area = body();
    auto *title = new QLabel(ClaimPasswordRules::Title, area);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setAccessibleName(title->text());
    QFont big = title->font();
    // Scaled from the current font, not set to a fixed size, so the title follows the user's
    // settings: 10 points become 14.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    auto *program = new QLabel(ClaimPasswordRules::ProgramLabel, area);
    program->setObjectName(QStringLiteral("programIdLabel"));
    program->setAccessibleName(program->text());
    // Read once while the window is built; a later change of the session's user would not show
    // here. The leading space is only for distance, so the accessible name below is trimmed.
    const QString user = QStringLiteral(" 使用者帳號 ") + SessionContext::current().user_id;
    auto *userLabel = new QLabel(user, area);
    userLabel->setObjectName(QStringLiteral("userIdLabel"));
    userLabel->setAccessibleName(user.trimmed());
    auto *stateBox = new QGroupBox(QStringLiteral("工 作 狀 態"), area);
    stateBox->setObjectName(QStringLiteral("workStatePanel"));
    stateBox->setAccessibleName(QStringLiteral("工 作 狀 態"));
    m_workState = new QLabel(stateBox);
    m_workState->setObjectName(QStringLiteral("workState"));
    m_workState->setAccessibleName(QStringLiteral("工 作 狀 態"));
    (new QHBoxLayout(stateBox))->addWidget(m_workState);
    // The text is repeated in the accessible name so that a screen reader speaks the state
    // together with its caption. With this window as context, the connection ends when the window
    // is destroyed.
    connect(m_rules.get(), &ClaimPasswordRules::statusChanged, this, [this](const QString &text) {
        m_workState->setText(text);
        m_workState->setAccessibleName(QStringLiteral("工 作 狀 態 ") + text);
    });
    auto *strip = new QHBoxLayout;
    strip->addWidget(title, 1);
    strip->addWidget(program);
    strip->addWidget(userLabel);
    strip->addWidget(stateBox, 1);

    auto *conditions = new QGroupBox(QStringLiteral("查 詢 條 件"), area);
    conditions->setObjectName(QStringLiteral("queryPanel"));
    conditions->setAccessibleName(QStringLiteral("查 詢 條 件"));
    m_store = edit(conditions, "storeCondition", 6, QStringLiteral("店別碼"));
    m_vendor = edit(conditions, "vendorCondition", 8, QStringLiteral("供應商編號"));
    m_name = edit(conditions, "nameCondition", 12, QStringLiteral("簡稱"));
    m_queryButton = new QPushButton(QStringLiteral("查詢(&Q)"), conditions);
    m_queryButton->setObjectName(QStringLiteral("queryPanelButton"));
    m_queryButton->setAccessibleName(QStringLiteral("查詢"));
    // In a dialog an auto-default button also reacts to Enter pressed in a field. As Enter already
    // starts the query through returnPressed, one key press could otherwise run it twice.
    m_queryButton->setAutoDefault(false);
    auto *q = new QHBoxLayout(conditions);
    q->addWidget(label(conditions, QStringLiteral("店別碼"), m_store));
    q->addWidget(m_store);
    q->addWidget(label(conditions, QStringLiteral("供應商編號"), m_vendor));
    q->addWidget(m_vendor);
    q->addWidget(label(conditions, QStringLiteral("簡稱"), m_name));
    q->addWidget(m_name);
    q->addWidget(m_queryButton);
    for (QLineEdit *e : {m_store, m_vendor, m_name})
        connect(e, &QLineEdit::returnPressed, this, &ClaimPasswordWindow::query);
    connect(m_queryButton, &QPushButton::clicked, this, &ClaimPasswordWindow::query);

    m_grid = new QTableView(area);
    m_grid->setObjectName(QStringLiteral("linkGrid"));
    m_grid->setAccessibleName(QStringLiteral("店家連結"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One whole row at a time, because a password change applies to exactly one link.
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // The five columns must keep the order in which queryData() lists the values of a link; a
    // change in one place needs the same change in the other.
    m_model = new QStandardItemModel(0, 5, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("店別碼"), QStringLiteral("店名"),
                                        QStringLiteral("供應商編號"), QStringLiteral("簡稱"),
                                        QStringLiteral("供應商全銜")});
    setResult(m_model, m_grid);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The last column, the vendor's full name, takes whatever width the others leave.
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto *record = new QGroupBox(area);
    record->setObjectName(QStringLiteral("recordPanel"));
    record->setAccessibleName(QStringLiteral("連結資料"));
    m_showStore = shown(record, "storeField", QStringLiteral("店別碼"));
    m_showStoreName = shown(record, "storeNameField", QStringLiteral("店名"));
    m_showVendor = shown(record, "vendorField", QStringLiteral("供應商編號"));
    m_showName = shown(record, "vendorNameField", QStringLiteral("簡稱"));
    m_showFullName = shown(record, "vendorFullNameField", QStringLiteral("供應商全銜"));
    // The three password fields share one limit. With a shorter one on the repeat field, a new
    // password of full length could never be matched.
    m_old = edit(record, "oldPasswordField", 8, QStringLiteral("舊密碼"));
    m_new = edit(record, "newPasswordField", 8, QStringLiteral("新密碼"));
    m_repeat = edit(record, "repeatPasswordField", 8, QStringLiteral("再輸入一次新密碼"));
    for (QLineEdit *e : {m_old, m_new, m_repeat}) {
        e->setEchoMode(QLineEdit::Password);
        // The property takes the Unicode number of the mask character and replaces the one the
        // widget style would choose.
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    // The ampersand makes Alt+S the shortcut; the accessible name leaves the mark out so that it
    // is not read aloud.
    m_change = new QPushButton(QStringLiteral("確定修改&S"), record);
    m_change->setObjectName(QStringLiteral("changeButton"));
    m_change->setAccessibleName(QStringLiteral("確定修改"));
    m_change->setAutoDefault(false);
    // Used for the success text alone; refusals and errors are told by the rules through the
    // prompter.
    m_message = new QLabel(record);
    m_message->setObjectName(QStringLiteral("changeMessage"));
    m_message->setAccessibleName(QStringLiteral("訊息"));
    auto *r = new QGridLayout(record);
    r->addWidget(label(record, QStringLiteral("店別碼"), m_showStore), 0, 0);
    r->addWidget(m_showStore, 0, 1);
    r->addWidget(m_showStoreName, 0, 2);
    r->addWidget(label(record, QStringLiteral("供應商編號"), m_showVendor), 1, 0);
    r->addWidget(m_showVendor, 1, 1);
    r->addWidget(label(record, QStringLiteral("簡稱"), m_showName), 1, 2);
    r->addWidget(m_showName, 1, 3);
    r->addWidget(label(record, QStringLiteral("供應商全銜"), m_showFullName), 2, 0);
    // Spans columns 1 to 3, so the long name reaches as far as the two fields of the row above.
    r->addWidget(m_showFullName, 2, 1, 1, 3);
    r->addWidget(label(record, QStringLiteral("舊密碼"), m_old), 3, 0);
    r->addWidget(m_old, 3, 1);
    r->addWidget(label(record, QStringLiteral("新密碼"), m_new), 4, 0);
    r->addWidget(m_new, 4, 1);
    r->addWidget(label(record, QStringLiteral("再輸入一次新密碼"), m_repeat), 5, 0);
    r->addWidget(m_repeat, 5, 1);
    r->addWidget(m_change, 5, 2);
    r->addWidget(m_message, 5, 3);
    connect(m_change, &QPushButton::clicked, this, &ClaimPasswordWindow::changePassword);
    // Stays off until queryData() finds links to work on.
    m_change->setEnabled(false);

    // The signal is handled at once, within the rules' own call: on a wrong old password the
    // cursor has already moved when the warning appears. Focus::None matches no branch and leaves
    // the focus alone.
    connect(m_rules.get(), &ClaimPasswordRules::focusRequested, this, [this](ClaimPasswordRules::Focus f) {
        if (f == ClaimPasswordRules::Focus::Store)
            m_store->setFocus();
        else if (f == ClaimPasswordRules::Focus::OldPassword)
            m_old->setFocus();
        else if (f == ClaimPasswordRules::Focus::NewPassword)
            m_new->setFocus();
    });

    auto *layout = new QVBoxLayout(area);
    layout->addLayout(strip);
    layout->addWidget(conditions);
    // Only the grid has a stretch factor, so extra height goes to the list and the panels keep
    // their size.
    layout->addWidget(m_grid, 1);
    layout->addWidget(record);
    m_store->setFocus();
}

// Defaulted in this file, where ClaimPasswordRules is a complete type, as the unique_ptr needs for
// deleting it.
ClaimPasswordWindow::~ClaimPasswordWindow() = default;

// Reached from the query button and from Enter in any of the three condition fields. It leaves the
// fetching to the base class's runQuery.
void ClaimPasswordWindow::query()
{
    SessionContext::current().last_click_time = Clock::current().pcNow();
    m_new->clear();
    runQuery();
}

// The error parameter is unnamed and never filled, because the rules show database errors
// themselves; passing one on as well would risk telling the user twice.
bool ClaimPasswordWindow::queryData(DbError *)
{
    // Trimming turns a condition of blanks into an empty one, which the rules count as not filled
    // in.
    m_rules->query(m_store->text().trimmed(), m_vendor->text().trimmed(), m_name->text().trimmed());
    // Removes the rows but keeps the header labels; the model's clear() would drop those too.
    m_model->removeRows(0, m_model->rowCount());
    for (const ClaimLink &l : m_rules->links()) {
        QList<QStandardItem *> row;
        for (const QString &v : {l.store, l.storeName, l.vendor, l.vendorName, l.vendorFullName})
            row << new QStandardItem(v);
        // The model takes ownership of the items, so they are not deleted here.
        m_model->appendRow(row);
    }
    statusPanel()->setText(m_rules->countText());
    statusPanel()->setAccessibleName(QStringLiteral("狀態 ") + m_rules->countText());
    // Switched both ways, so a query that finds nothing also takes the button away again.
    m_change->setEnabled(!m_rules->links().isEmpty());
    // A refusal has been told by the rules and leaves the list empty.
    return true;
}

void ClaimPasswordWindow::showRow(int row)
{
    // A row outside the list, negative included, is not an error: an empty link then blanks the
    // five fields. The password fields are not touched here.
    const bool valid = row >= 0 && row < m_rules->links().size();
    const ClaimLink l = valid ? m_rules->links().at(row) : ClaimLink{};
    m_showStore->setText(l.store);
    m_showStoreName->setText(l.storeName);
    m_showVendor->setText(l.vendor);
    m_showName->setText(l.vendorName);
    m_showFullName->setText(l.vendorFullName);
}

void ClaimPasswordWindow::changePassword()
{
    SessionContext::current().last_click_time = Clock::current().pcNow();
    // The grid's current row is passed on as it is; the rules check its range. On a refusal the
    // user has already been told, and the typed texts stay in place for correction.
    if (!m_rules->change(currentRow(), m_old->text(), m_new->text(), m_repeat->text()))
        return;
    m_message->setText(m_rules->status());
    m_message->setAccessibleName(QStringLiteral("訊息 ") + m_rules->status());
    // Keeps the success text for about a second before it is cleared. The work-state panel goes on
    // showing the same text until the next query or change resets it.
    ImLib::waitSeconds(1);
    m_message->clear();
    m_message->setAccessibleName(QStringLiteral("訊息"));
}

} // namespace ravo::claims
