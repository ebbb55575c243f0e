#include "billdesk/BilldeskMainWindow.h"
#include "foundation/Prompter.h"
#include "foundation/QtTranslations.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/credentials/ModuleArguments.h"
#include "platform/DisplayHold.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before anything copies the arguments: the password leaves the command line here.
    const ravo::ModuleArguments arguments = ravo::ModuleArguments::take(argc, argv);
    // Qt aborts when the display refuses its connection: wait for it, and keep it from resetting.
    ravo::DisplayHold display;
    if (!display.ready())
        return 1;
    QApplication app(argc, argv);
    display.release();
    ravo::QtTranslations::install(&app);
    QApplication::setApplicationName(QStringLiteral("billdeskx"));
    ravo::Prompter::setProgramTitle(QStringLiteral("應收帳款請款作業"));
    ravo::SessionContext::current().net_selector = QStringLiteral("2");
    ravo::LoginSetup::installCredentialLogin();
    ravo::LoginSetup::installModuleLogins(arguments, ravo::LoginSetup::CompanyLogin::ComposedAgain);
    // The start-up checks run when the window is shown; a refusal has already shown its message.
    ravo::billdesk::BilldeskMainWindow window(arguments);
    window.show();
    if (window.refused())
        return 1;
    return app.exec();
}
