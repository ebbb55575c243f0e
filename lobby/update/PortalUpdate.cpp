/*
 * Carries out the portal's update button from the choice of route to the end of the portal, and
 * the manual reset. The web route only calls the hooks; the server route runs UpdateWindow modally
 * around a ProgramUpdate and acts on its result once the window has closed.
 */
#include "lobby/update/PortalUpdate.h"

#include "foundation/Prompter.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/download/PdUpdate.h"
#include "lobby/update/UpdateWindow.h"
#include "platform/WinPath.h"

#include <QFile>
#include <QWidget>

namespace ravo::lobby {

void PortalUpdate::run(QWidget *portal, bool specialPc, const Hooks &hooks)
{
    Prompter &prompter = Prompter::current();
    if (ProgramUpdate::chooseRoute(specialPc, prompter) == ProgramUpdate::Route::WebSite) {
        if (hooks.openWebSite)
            hooks.openWebSite();
        if (hooks.closeSoon)
            hooks.closeSoon();
        return;
    }
    const Db credentials = CredentialService::connect();
    // Without a credentials connection the address stays empty and the window still opens.
    const QString unixAddress = credentials.isOpen()
                                    ? CredentialService(credentials).serverAddress(QStringLiteral("unix"))
                                    : QString();
    ProgramUpdate update(PdUpdate::instance(), prompter);
    update.setUnixAddress(unixAddress);
    // Nothing is checked out during the download, since checkOutAndEnd does it below once the
    // window has closed.
    update.setCheckOut([] {});
    UpdateWindow window(portal ? portal->windowTitle() : QString(), update, portal);
    bool replaced = false;
    QObject::connect(&window, &UpdateWindow::portalReplaced, &window, [&replaced] { replaced = true; });
    window.exec();
    // PdUpdate is a shared instance, so a connection left open in the window would otherwise
    // outlive it.
    if (PdUpdate::instance().isConnected())
        PdUpdate::instance().disconnect();
    if (replaced && hooks.checkOutAndEnd)
        hooks.checkOutAndEnd();
}

void PortalUpdate::manualReset()
{
    const QString keyFile = WinPath::map(PdUpdate::keyFilePath(QStringLiteral("2")));
    if (QFile::exists(keyFile))
        QFile::remove(keyFile);
    Prompter::current().inform(QStringLiteral("設定完畢.請自行將程式解壓縮到c:\\ravo\\pub\\proj\\"));
}

} // namespace ravo::lobby
