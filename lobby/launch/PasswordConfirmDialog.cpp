/*
 * Builds a small modal password prompt and offers it through one static call that runs the dialog
 * and returns what was typed. The dialog itself judges nothing: OK accepts any entry, even an
 * empty one, and the caller passes the result to matches() with the login password it holds. Both
 * steps are static, so a caller never has to keep a dialog object.
 */
#include "lobby/launch/PasswordConfirmDialog.h"

#include "foundation/workwindow/WindowPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ravo::lobby {

PasswordConfirmDialog::PasswordConfirmDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("passwordConfirmDialog"));
    WindowPlacement::manage(this, objectName());
    setWindowTitle(QStringLiteral("登入密碼 確認"));
    setModal(true);

    auto *label = new QLabel(QStringLiteral("登入密碼："), this);
    label->setObjectName(QStringLiteral("passwordLabel"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(label->text());
    label->setBuddy(m_password);
    auto *hint = new QLabel(QStringLiteral("(登入主畫面之密碼)"), this);
    hint->setObjectName(QStringLiteral("passwordHintLabel"));
    hint->setAccessibleName(hint->text());
    m_password->setAccessibleDescription(hint->text());

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setAccessibleName(m_ok->text());
    // Enter in the password field then presses OK without the user leaving the keyboard.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAccessibleName(m_cancel->text());

    auto *entryRow = new QHBoxLayout;
    entryRow->addWidget(label);
    entryRow->addWidget(m_password, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(entryRow);
    layout->addWidget(hint);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString PasswordConfirmDialog::entry() const
{
    return m_password->text();
}

std::optional<QString> PasswordConfirmDialog::ask(QWidget *parent)
{
    PasswordConfirmDialog dialog(parent);
    // Escape and the window's close button also end in reject(), so they count as Cancel. An empty
    // entry confirmed with OK still comes back as an empty string, which is different from
    // nullopt.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.entry();
}

bool PasswordConfirmDialog::matches(const QString &entry, const QString &loginPassword)
{
    // Without the isEmpty() test an empty entry would equal a login password not yet set and be
    // let in. The comparison is exact, including case and blanks.
    return !loginPassword.isEmpty() && entry == loginPassword;
}

} // namespace ravo::lobby
