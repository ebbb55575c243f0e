#include "foundation/Connections.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QMessageBox>

// Start-up of the module grows in its own work; for now it connects the central database with the
// login values of its command line and refuses to run without them.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString user = args.value(1);
    const QString password = args.value(2);
    ravo::Connections::instance().setLoginHandler(
        ravo::Connections::DBS0, [user, password](const QString &) -> std::optional<ravo::Connections::Login> {
            if (user.isEmpty())
                return std::nullopt;
            return ravo::Connections::Login{ravo::Settings::instance().value(QStringLiteral("login/module_user")),
                                            password};
        });
    if (!ravo::Connections::instance().open(ravo::Connections::DBS0)) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QStringLiteral("連接資料庫(DBS0)失敗!"));
        return 1;
    }
    return 0;
}
