#include "foundation/Prompter.h"
#include "foundation/QtTranslations.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/credentials/ModuleArguments.h"
#include "foundation/shell/StartupTrace.h"
#include "platform/DisplayHold.h"
#include "sordesk/SordeskMainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ravo::StartupTrace::mark("main");
    // Before anything copies the arguments: the password leaves the command line here.
    const ravo::ModuleArguments arguments = ravo::ModuleArguments::take(argc, argv);
    // Qt aborts when the display refuses its connection: wait for it, and keep it from resetting.
    ravo::DisplayHold display;
    if (!display.ready())
        return 1;
    ravo::StartupTrace::mark("display answered");
    QApplication app(argc, argv);
    ravo::StartupTrace::mark("application object");
    display.release();
    ravo::QtTranslations::install(&app);
    ravo::StartupTrace::mark("translations");
    QApplication::setApplicationName(QStringLiteral("sordeskx"));
    ravo::Prompter::setProgramTitle(ravo::sordesk::SordeskRules::DefaultTitle);
    ravo::SessionContext::current().net_selector = QStringLiteral("2");
    ravo::LoginSetup::installCredentialLogin();
    ravo::LoginSetup::installModuleLogins(arguments, ravo::LoginSetup::CompanyLogin::CapturedPassword);
    // The start-up checks run when the window is shown; a refusal has already shown its message.
    ravo::sordesk::SordeskMainWindow window(arguments);
    ravo::StartupTrace::mark("menu window built");
    window.show();
    ravo::StartupTrace::mark("menu window shown");
    if (window.refused())
        return 1;
    return app.exec();
}
