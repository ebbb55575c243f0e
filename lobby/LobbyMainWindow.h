#pragma once

#include <QMainWindow>

class QLabel;

namespace ravo {

// The member portal's main window. For now it connects the central database and shows the session
// company; login, launching and notices grow on it.
class LobbyMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit LobbyMainWindow(QWidget *parent = nullptr);

    // Connects DBS0 as `userId` and fills the session context; false with a message for the user.
    bool logIn(const QString &userId, const QString &password, QString *message);

private:
    void showSession();

    QLabel *m_company = nullptr;
    QLabel *m_user = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace ravo
