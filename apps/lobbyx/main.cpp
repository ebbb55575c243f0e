#include "lobby/LobbyMainWindow.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lobbyx"));
    const QStringList args = app.arguments();
    ravo::LobbyMainWindow window;
    QString message;
    if (!window.logIn(args.value(1), args.value(2), &message)) {
        QMessageBox::critical(nullptr, QStringLiteral("lobbyx"), message);
        return 1;
    }
    window.show();
    return app.exec();
}
