/*
 * Lets a supplier search its store links and change the pick-up password of the one selected. A
 * query sends the three conditions to the rules object and puts the links it returns into both
 * m_links and the grid model, in the same order. The grid row number is therefore the index into
 * m_links, and showing a row and changing a password both depend on that match. The password
 * change takes its store and vendor from m_links, and the outcome decides the message, the focus
 * and which fields are emptied.
 */
#include "company/PickupPasswordWindow.h"

#include "company/CompanyForm.h"
#include "foundation/Clock.h"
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

namespace ravo::company {

namespace {

// A free function because it runs in the constructor's initializer list, before the base window
// exists. The cast overwrites just the WorkWindowRules part of o, so the settings that
// WorkWindow::Options adds keep their defaults.
WorkWindow::Options windowOptions()
{
    WorkWindow::Options o;
    static_cast<WorkWindowRules::Options &>(o) = PickupPasswordRules::options();
    o.title = PickupPasswordRules::Title;
    return o;
}

// Called first in queryData, showRow and changePassword, so a refused query or a failed change
// counts as activity too.
void touch()
{
    // Every query, move and save counts as activity for the idle notice.
    SessionContext::current().last_click_time = Clock::current().pcNow();
}

// The echo mode only masks what is shown; text() still returns the characters as typed, and
// changePassword passes those on.
QLineEdit *passwordField(QWidget *parent, const QString &name, const QString &accessible)
{
    QLineEdit *e = form::lineEdit(parent, name, accessible, 8);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

// The rules get the DBS0 connection, so both the search and the password change run there.
PickupPasswordWindow::PickupPasswordWindow(QWidget *parent)
    : WorkWindow(windowOptions(), parent), m_rules(Connections::instance().db(Connections::DBS0))
{
    // With no edit mode there is nothing for these keys to do. Each action is hidden and also
    // taken off the window; the test covers a key that has no action. The save and cancel buttons
    // are hidden for the same reason.
    for (int key : {2, 3, 4}) {
        if (QAction *a = keyAction(key)) {
            a->setVisible(false);
            removeAction(a);
        }
    }
    saveButton()->hide();
    cancelButton()->hide();

    QWidget *area = body();
    // Set on the body widget because a Qt style sheet also applies to child widgets, so the fields
    // created below get it without further calls.
    area->setStyleSheet(form::ReadOnlyStyle);
    auto *title = form::label(area, PickupPasswordRules::Title, nullptr, QStringLiteral("titleLabel"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);

    auto *conditions = new QGroupBox(QStringLiteral("查詢條件"), area);
    conditions->setObjectName(QStringLiteral("queryPanel"));
    conditions->setAccessibleName(QStringLiteral("查詢條件"));
    m_store = form::lineEdit(conditions, QStringLiteral("storeCondition"), QStringLiteral("店別碼"), 6);
    m_vendor = form::lineEdit(conditions, QStringLiteral("vendorCondition"), QStringLiteral("供應商編號"), 8);
    m_name = form::lineEdit(conditions, QStringLiteral("nameCondition"), QStringLiteral("簡稱"), 12);
    auto *cl = new QHBoxLayout(conditions);
    // The label text is the field's accessible name, so the two cannot drift apart. The list order
    // is also the order on screen.
    for (QLineEdit *e : {m_store, m_vendor, m_name}) {
        cl->addWidget(form::label(conditions, e->accessibleName(), e));
        cl->addWidget(e);
        addConditionField(e);
    }
    cl->addStretch();

    m_grid = new QTableView(area);
    m_grid->setObjectName(QStringLiteral("linkGrid"));
    m_grid->setAccessibleName(QStringLiteral("取單密碼資料"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // The five columns must stay in the order in which queryData appends the values of a link.
    m_model = new QStandardItemModel(0, 5, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("店別碼"), QStringLiteral("店名"),
                                        QStringLiteral("供應商編號"), QStringLiteral("簡稱"),
                                        QStringLiteral("供應商全銜")});
    setResult(m_model, m_grid);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto *link = new QGroupBox(area);
    link->setObjectName(QStringLiteral("linkPanel"));
    link->setAccessibleName(QStringLiteral("取單密碼"));
    auto *lg = new QGridLayout(link);
    m_linkStore = form::lineEdit(link, QStringLiteral("linkStoreField"), QStringLiteral("店別碼"), 6);
    m_linkStoreName = form::lineEdit(link, QStringLiteral("linkStoreNameField"), QStringLiteral("店名"), 12);
    m_linkVendor = form::lineEdit(link, QStringLiteral("linkVendorField"), QStringLiteral("供應商編號"), 8);
    m_linkShort = form::lineEdit(link, QStringLiteral("linkShortNameField"), QStringLiteral("簡稱"), 12);
    m_linkFull = form::lineEdit(link, QStringLiteral("linkFullNameField"), QStringLiteral("供應商全銜"), 30);
    // These fields only display the current link. Editing them would have no effect on a change,
    // which takes its keys from m_links.
    for (QLineEdit *e : {m_linkStore, m_linkStoreName, m_linkVendor, m_linkShort, m_linkFull})
        e->setReadOnly(true);
    m_old = passwordField(link, QStringLiteral("oldPasswordField"), QStringLiteral("舊密碼"));
    m_new = passwordField(link, QStringLiteral("newPasswordField"), QStringLiteral("新密碼"));
    m_confirm =
        passwordField(link, QStringLiteral("confirmPasswordField"), QStringLiteral("再輸入一次新密碼"));
    m_change = new QPushButton(QStringLiteral("確定修改&S"), link);
    m_change->setObjectName(QStringLiteral("changeButton"));
    m_change->setAccessibleName(QStringLiteral("確定修改"));
    // In a dialog, an auto-default button can be pressed by Enter typed in a field; switching that
    // off keeps Enter from starting a password change.
    m_change->setAutoDefault(false);
    m_changed = form::label(link, QString(), nullptr, QStringLiteral("changedLabel"));
    m_changed->setAccessibleName(QStringLiteral("修改結果"));
    lg->addWidget(form::label(link, QStringLiteral("店別碼"), m_linkStore), 0, 0);
    lg->addWidget(m_linkStore, 0, 1);
    lg->addWidget(m_linkStoreName, 0, 2);
    lg->addWidget(form::label(link, QStringLiteral("供應商編號"), m_linkVendor), 1, 0);
    lg->addWidget(m_linkVendor, 1, 1);
    lg->addWidget(form::label(link, QStringLiteral("簡稱"), m_linkShort), 2, 0);
    lg->addWidget(m_linkShort, 2, 1);
    lg->addWidget(form::label(link, QStringLiteral("供應商全銜"), m_linkFull), 3, 0);
    lg->addWidget(m_linkFull, 3, 1, 1, 2);
    lg->addWidget(form::label(link, QStringLiteral("舊密碼"), m_old), 0, 3);
    lg->addWidget(m_old, 0, 4);
    lg->addWidget(form::label(link, QStringLiteral("新密碼"), m_new), 1, 3);
    lg->addWidget(m_new, 1, 4);
    lg->addWidget(form::label(link, QStringLiteral("再輸入一次新密碼"), m_confirm), 2, 3);
    lg->addWidget(m_confirm, 2, 4);
    lg->addWidget(m_change, 3, 4);
    lg->addWidget(m_changed, 3, 5);

    auto *layout = new QVBoxLayout(area);
    layout->addWidget(title);
    layout->addWidget(conditions);
    // The stretch factor gives spare height to the grid, while the panels keep their own height.
    layout->addWidget(m_grid, 1);
    layout->addWidget(link);

    connect(m_change, &QPushButton::clicked, this, &PickupPasswordWindow::changePassword);
}

// The keys are the member names of PickupLink. An unknown name gives a null pointer, so a caller
// must test the result unless the name is one of these five.
QLineEdit *PickupPasswordWindow::linkField(const QString &name) const
{
    const QHash<QString, QLineEdit *> fields{{QStringLiteral("bran_comp"), m_linkStore},
                                             {QStringLiteral("bran_bname"), m_linkStoreName},
                                             {QStringLiteral("fcty_no"), m_linkVendor},
                                             {QStringLiteral("fcty_bname"), m_linkShort},
                                             {QStringLiteral("fcty_name"), m_linkFull}};
    return fields.value(name);
}

// Returns false only for a database error, and then leaves the previous rows and links in place. A
// refused condition and an empty result both return true, since the query itself did not fail.
bool PickupPasswordWindow::queryData(DbError *error)
{
    touch();
    const SessionContext &session = SessionContext::current();
    PickupPasswordRules::Found found = m_rules.find(session.bran_comp, session.store_type, m_store->text(),
                                                    m_vendor->text(), m_name->text(), error);
    if (error && error->isError())
        return false;
    m_model->removeRows(0, m_model->rowCount());
    // Replaced before the new rows are appended, so a showRow that arrives while the grid fills
    // already reads the new links.
    m_links = std::move(found.links);
    if (!found.refusal.isEmpty()) {
        if (found.refusalInStatus) {
            rules().setStatus(found.refusal);
        } else {
            // The status is emptied so that the count of an earlier query does not stay beside a
            // grid that is now empty.
            rules().setStatus(QString());
            Prompter::current().warn(found.refusal);
        }
        return true;
    }
    for (const PickupLink &l : m_links) {
        QList<QStandardItem *> row;
        // Same order as the header labels set in the constructor. The model owns the items once
        // the row is appended.
        for (const QString &v : {l.bran_comp, l.bran_bname, l.fcty_no, l.fcty_bname, l.fcty_name})
            row << new QStandardItem(v);
        m_model->appendRow(row);
    }
    if (m_links.empty()) {
        rules().setStatus(QString());
        Prompter::current().inform(PickupPasswordRules::NothingFound);
    } else {
        rules().setStatus(CompanyLookup::countText(int(m_links.size())));
    }
    return true;
}

// A row outside m_links, such as -1 for no selection, yields a default PickupLink, which blanks
// the five display fields instead of leaving the last link visible.
void PickupPasswordWindow::showRow(int row)
{
    touch();
    const bool have = row >= 0 && row < int(m_links.size());
    const PickupLink link = have ? m_links[size_t(row)] : PickupLink{};
    m_linkStore->setText(link.bran_comp);
    m_linkStoreName->setText(link.bran_bname);
    m_linkVendor->setText(link.fcty_no);
    m_linkShort->setText(link.fcty_bname);
    m_linkFull->setText(link.fcty_name);
    m_new->clear();
}

void PickupPasswordWindow::changePassword()
{
    touch();
    const int row = currentRow();
    // Without a selected link there is no store and vendor to address, so nothing is sent to the
    // database.
    if (row < 0 || row >= int(m_links.size())) {
        Prompter::current().inform(PickupPasswordRules::LinkGone);
        return;
    }
    const PickupLink &link = m_links[size_t(row)];
    DbError error;
    const PickupPasswordRules::Outcome outcome =
        m_rules.change(SessionContext::current().bran_comp, link.bran_comp, link.fcty_no, m_old->text(),
                       m_new->text(), m_confirm->text(), &error);
    if (!outcome.changed) {
        // A database error is shown with its own text first; the message of the outcome follows in
        // either case.
        if (error)
            Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
        Prompter::current().warn(outcome.message);
        // The typed passwords stay in their fields after a refusal, so the user corrects just the
        // one that gets the focus. Focus::None leaves the focus where it was.
        if (outcome.focus == PickupPasswordRules::Focus::OldPassword)
            m_old->setFocus();
        else if (outcome.focus == PickupPasswordRules::Focus::NewPassword)
            m_new->setFocus();
        return;
    }
    // Emptied before the wait below, so the passwords are gone from the fields while the result is
    // displayed.
    m_old->clear();
    m_new->clear();
    m_confirm->clear();
    rules().setStatus(outcome.message);
    m_changed->setText(outcome.message);
    // Keeps the label readable for one second before it is cleared; the same text remains in the
    // status panel.
    ImLib::waitSeconds(1);
    m_changed->clear();
}

} // namespace ravo::company
