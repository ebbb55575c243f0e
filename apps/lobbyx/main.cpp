/*
 * Starts the portal: waits for the display, sets the title and credential login, shows the main
 * window and runs the event loop.
 */
#include "foundation/Prompter.h"
#include "foundation/QtTranslations.h"
#include "foundation/credentials/LoginSetup.h"
#include "lobby/PortalLogin.h"
#include "platform/DisplayHold.h"
#include "lobby/LobbyMainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Qt aborts when the display refuses its connection: wait for it, and keep it from resetting.
    ravo::DisplayHold display;
    if (!display.ready())
        return 1;
    QApplication app(argc, argv);
    display.release();
    ravo::QtTranslations::install(&app);
    QApplication::setApplicationName(QStringLiteral("lobbyx"));
    ravo::Prompter::setProgramTitle(ravo::lobby::PortalLogin::Title);
    ravo::LoginSetup::installCredentialLogin();
    ravo::lobby::LobbyMainWindow window;
    window.show();
    // When start-up has ended the session, the program leaves with 0 without entering the event
    // loop; a display that never became ready gives 1.
    if (window.startUp() == ravo::lobby::LobbyMainWindow::StartOutcome::Ended)
        return 0;
    return app.exec();
}
