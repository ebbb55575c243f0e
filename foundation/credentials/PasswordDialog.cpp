/*
 * A modal form with three masked fields that leaves all checking and storing to PasswordChange. A
 * refused change keeps the window open and moves the focus to the field at fault; a saved one
 * keeps the new password in m_saved, empties the fields and closes the window as accepted.
 * changePassword wraps the whole life of the window and hands the saved password to its caller.
 */
#include "foundation/credentials/PasswordDialog.h"

#include "foundation/workwindow/WindowPlacement.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/PasswordChange.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ravo {

namespace {
QLineEdit *passwordField(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // The same upper limit as PasswordChange::checkRules, so a ninth character cannot be typed.
    edit->setMaxLength(8);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}
} // namespace

PasswordDialog::PasswordDialog(const QString &userId, QWidget *parent) : QDialog(parent), m_userId(userId)
{
    setObjectName(QStringLiteral("passwordDialog"));
    // Needs the object name set above, because the name is passed along.
    WindowPlacement::manage(this, objectName());
    setWindowTitle(QStringLiteral("變更密碼"));
    setModal(true);

    m_old = passwordField(this, "oldPasswordEdit");
    m_new = passwordField(this, "newPasswordEdit");
    m_confirmation = passwordField(this, "confirmPasswordEdit");
    auto *form = new QFormLayout;
    for (auto [caption, edit] :
         {std::pair{QStringLiteral("輸入 舊密碼："), m_old}, std::pair{QStringLiteral("新密碼："), m_new},
          std::pair{QStringLiteral("確認 新密碼："), m_confirmation}}) {
        auto *label = new QLabel(caption, this);
        // objectName() returns a copy, so the replacement leaves the field's own name alone:
        // "oldPasswordEdit" gives the label "oldPasswordLabel".
        label->setObjectName(edit->objectName().replace(QLatin1String("Edit"), QLatin1String("Label")));
        label->setBuddy(edit);
        edit->setAccessibleName(caption);
        form->addRow(label, edit);
    }

    m_ok = new QPushButton(QStringLiteral("確定"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setAccessibleName(m_ok->text());
    // Enter in one of the fields presses this button.
    m_ok->setDefault(true);
    m_close = new QPushButton(QStringLiteral("離開"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setAccessibleName(m_close->text());
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &PasswordDialog::confirm);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

PasswordDialog::~PasswordDialog()
{
    m_saved.fill(QLatin1Char('\0'));
}

// Empty until a change has been saved.
QString PasswordDialog::newPassword() const
{
    return m_saved;
}

void PasswordDialog::confirm()
{
    // Built anew for each click. apply runs to its end inside this method, so the references to
    // the prompter and the clock are needed no longer than that.
    PasswordChange rules([](DbError *error) { return CredentialService::connect(error); },
                         Prompter::current(), Clock::current());
    const PasswordChange::Result result =
        rules.apply(m_userId, m_old->text(), m_new->text(), m_confirmation->text());
    if (result.changed) {
        // Taken before the fields are cleared, since the new password is read from one of them.
        m_saved = m_new->text();
        for (QLineEdit *edit : {m_old, m_new, m_confirmation})
            edit->clear();
        accept();
        return;
    }
    switch (result.focus) {
    case PasswordChange::Field::OldPassword:
        m_old->setFocus();
        break;
    case PasswordChange::Field::NewPassword:
        m_new->setFocus();
        break;
    case PasswordChange::Field::Confirmation:
        m_confirmation->setFocus();
        break;
    // No field is at fault, for example after a database error, so the focus stays where it is.
    case PasswordChange::Field::None:
        break;
    }
}

bool PasswordDialog::changePassword(const QString &userId, QWidget *parent, QString *newPassword)
{
    PasswordDialog dialog(userId, parent);
    // exec() blocks until the window closes. Leaving by the close button or Escape gives false and
    // does not touch *newPassword.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The caller may pass null when it does not need the password. The copy is made here because
    // the dialog is destroyed on return.
    if (newPassword)
        *newPassword = dialog.newPassword();
    return true;
}

} // namespace ravo
