#include "foundation/QtTranslations.h"
#include "foundation/credentials/LoginSetup.h"
#include "lobby/LobbyMainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ravo::QtTranslations::install(&app);
    QApplication::setApplicationName(QStringLiteral("lobbyx"));
    ravo::LoginSetup::installCredentialLogin();
    ravo::lobby::LobbyMainWindow window;
    window.show();
    if (window.startUp() == ravo::lobby::LobbyMainWindow::StartOutcome::Ended)
        return 0;
    return app.exec();
}
