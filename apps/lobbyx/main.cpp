#include "foundation/Prompter.h"
#include "foundation/credentials/LoginSetup.h"
#include "lobby/PortalLogin.h"
#include "lobby/LobbyMainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lobbyx"));
    ravo::Prompter::setProgramTitle(ravo::lobby::PortalLogin::Title);
    ravo::LoginSetup::installCredentialLogin();
    ravo::lobby::LobbyMainWindow window;
    window.show();
    if (window.startUp() == ravo::lobby::LobbyMainWindow::StartOutcome::Ended)
        return 0;
    return app.exec();
}
