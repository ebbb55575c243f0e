// Opens the portal, sordeskx's menu, the order window with a slip's lines and the printing window on
// the demo platform, the way a user reaches them, and saves each as a PNG with its caption on top.
// Run by bench/screenshots/screenshots.sh, which prepares the demo platform and the display.
//   shoot_windows OUTDIR USER PASSWORD ACCOUNT PORTAL_VERSION

#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/credentials/ModuleArguments.h"
#include "lobby/LobbyMainWindow.h"
#include "lobby/LoginDialog.h"
#include "lobby/PortalLogin.h"
#include "orders/OrderWindow.h"
#include "slips/SlipPrintWindow.h"
#include "orders/OrderProfiles.h"
#include "sordesk/SordeskMainWindow.h"
#include "sordesk/SordeskRules.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>

#include <cstdio>

using namespace ravo;

namespace {

// A nested event loop runs for the given milliseconds, so paints, timers and queued signals are
// handled meanwhile; a plain sleep would hold them up.
void settle(int ms = 600)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The virtual display has no window manager: the caption is drawn above the window as a title bar.
bool save(QWidget *window, const QString &path)
{
    settle();
    const QPixmap content = window->grab();
    QFont font = window->font();
    font.setBold(true);
    // The bar is sized from the bold font that draws it: a font height of 17 gives 29 pixels, so
    // an 800x600 window becomes an 800x629 image.
    const int bar = QFontMetrics(font).height() + 12;
    QImage image(content.width(), content.height() + bar, QImage::Format_RGB32);
    image.fill(QColor(0x2b, 0x4a, 0x7a));
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(10, 0, content.width() - 20, bar), Qt::AlignVCenter | Qt::AlignLeft,
               window->windowTitle());
    p.drawPixmap(0, bar, content);
    // The painter has to let go of the image before it is saved.
    p.end();
    const bool ok = image.save(path);
    std::fprintf(stderr, "%s %s (%dx%d)\n", ok ? "saved" : "could not save", qPrintable(path), image.width(),
                 image.height());
    return ok;
}

// Answers the portal's login dialog as the user types it.
void answerLogin(const lobby::TypedLogin &typed)
{
    // The timer is started before the dialog exists and fires inside the event loop that the
    // dialog runs. The login is captured by value, since the caller's temporary is gone by then.
    auto *timer = new QTimer;
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, typed] {
        // The cast gives null both without a modal widget and for another kind of window; the tick
        // then ends and the next one looks again 100 ms later.
        auto *dialog = qobject_cast<lobby::LoginDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped first, because settle(300) below runs an event loop in which the 100 ms timer
        // would fire again and answer the dialog twice. The deferred delete waits until this
        // handler has returned.
        timer->stop();
        timer->deleteLater();
        dialog->findChild<QLineEdit *>(QStringLiteral("userIdEdit"))->setText(typed.userId);
        dialog->findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->setText(typed.password);
        dialog->findChild<QLineEdit *>(QStringLiteral("accountEdit"))->setText(typed.account);
        settle(300);
        dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"))->click();
    });
    timer->start();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: shoot_windows OUTDIR USER PASSWORD ACCOUNT PORTAL_VERSION\n");
        return 2;
    }
    const QDir out(args.at(1));
    const QString user = args.at(2), password = args.at(3), account = args.at(4), portalVersion = args.at(5);
    bool ok = true;

    // The portal, logged in.
    {
        Prompter::setProgramTitle(lobby::PortalLogin::Title);
        LoginSetup::installCredentialLogin();
        lobby::LobbyMainWindow portal;
        portal.show();
        answerLogin({user, password, account});
        if (portal.startUp() != lobby::LobbyMainWindow::StartOutcome::Running) {
            std::fprintf(stderr, "the portal did not log in\n");
            return 1;
        }
        // A failed save does not stop the later windows from being shot, but it leaves ok false,
        // so the exit code becomes 1.
        ok &= save(&portal, out.filePath(QStringLiteral("portal.png")));
        portal.close();
    }

    // sordeskx as the portal starts it: its menu, the order window and the printing window.
    Prompter::setProgramTitle(sordesk::SordeskRules::DefaultTitle);
    ModuleArguments module;
    module.userId = user;
    module.password = password;
    module.portalVersion = portalVersion;
    SessionContext::current().net_selector = QStringLiteral("2");
    LoginSetup::installModuleLogins(module, LoginSetup::CompanyLogin::CapturedPassword);
    sordesk::SordeskMainWindow menu(module);
    menu.show();
    // The check follows show(), because a module's start-up checks run in the show event.
    if (!menu.started()) {
        std::fprintf(stderr, "sordeskx did not start: %s\n", qPrintable(menu.refusal()));
        return 1;
    }
    ok &= save(&menu, out.filePath(QStringLiteral("sordesk-menu.png")));

    // The callback writes through a reference, so request is declared before the window and
    // outlives it.
    orders::OrderPickupRules::PrintRequest request;
    orders::OrderWindow orderWindow(
        &menu, [&request](const orders::OrderPickupRules::PrintRequest &r) { request = r; });
    orderWindow.setWindowTitle(menu.windowTitle());
    orderWindow.show();
    settle();
    if (orderWindow.pendingModel()->rowCount() == 0) {
        std::fprintf(stderr, "the demo supplier has no slips waiting\n");
        return 1;
    }
    // The steps build on each other: the first waiting store is taken and queried, the header then
    // names the store and vendor whose password is looked up, and that password is entered before
    // the lines are shown.
    orderWindow.takePendingStore(0);
    orderWindow.query();
    const Db central = Connections::instance().db(Connections::DBS0);
    const QString pwd = Db::text(central.scalar(
        QStringLiteral("select pwd from fctycomp where bran_comp = :s and fcty_no = :f"),
        {{QStringLiteral("s"), orderWindow.pickupRules().headerText(QStringLiteral("bran_comp"))},
         {QStringLiteral("f"), orderWindow.pickupRules().headerText(QStringLiteral("fcty_no"))}}));
    orderWindow.passwordField()->setText(pwd);
    orderWindow.showLines();
    ok &= save(&orderWindow, out.filePath(QStringLiteral("order-window.png")));

    const QVariantMap header = orderWindow.pickupRules().header();
    // The request is filled from the header here, so the printing window can open without the
    // order window's callback having run. The slip code comes from the pickup rules' current type
    // instead.
    request.store = Db::text(header.value(QStringLiteral("bran_comp")));
    request.slipNo = Db::text(header.value(QStringLiteral("slip_no")));
    request.vendor = Db::text(header.value(QStringLiteral("fcty_no")));
    request.slipDate = Db::text(header.value(QStringLiteral("slip_date")));
    request.slipCode = orderWindow.pickupRules().currentType();
    // Locals are destroyed in reverse order, so this window goes first, then orderWindow, then
    // menu, and none outlives the window handed to its constructor.
    slips::SlipPrintWindow printWindow(orders::orderPrintProfile(), &orderWindow);
    printWindow.openFor(request, orderWindow.windowTitle());
    printWindow.show();
    ok &= save(&printWindow, out.filePath(QStringLiteral("print-window.png")));
    printWindow.close();
    orderWindow.close();
    menu.close();
    return ok ? 0 : 1;
}
