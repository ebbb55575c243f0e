#include "foundation/Prompter.h"
#include "foundation/QtTranslations.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/credentials/ModuleArguments.h"

#include <QApplication>

// Start-up of the module grows in its own work; for now it connects the central database with the
// login values of its command line and refuses to run without them.
int main(int argc, char *argv[])
{
    // Before anything copies the arguments: the password leaves the command line here.
    const ravo::ModuleArguments arguments = ravo::ModuleArguments::take(argc, argv);
    QApplication app(argc, argv);
    ravo::QtTranslations::install(&app);
    ravo::SessionContext::current().net_selector = QStringLiteral("2");
    ravo::LoginSetup::installCredentialLogin();
    ravo::LoginSetup::installModuleLogins(arguments, ravo::LoginSetup::CompanyLogin::ComposedAgain);
    if (!ravo::LoginSetup::connectCentral(ravo::Prompter::current()))
        return 1;
    return 0;
}
