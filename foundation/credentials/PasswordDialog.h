#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ravo {

// "變更密碼": the user's own password change, from the portal.
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordDialog(const QString &userId, QWidget *parent = nullptr);
    ~PasswordDialog() override;

    // Shows the window modally; true when the change was saved, with the new password (the portal
    // hands it to the modules it starts from then on).
    static bool changePassword(const QString &userId, QWidget *parent, QString *newPassword);

    QString newPassword() const;

private:
    void confirm();

    QString m_userId;
    QLineEdit *m_old = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirmation = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_close = nullptr;
    QString m_saved;
};

} // namespace ravo
