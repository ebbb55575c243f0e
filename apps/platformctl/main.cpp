#include "admin/Platformctl.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return ravo::admin::runPlatformctl(app.arguments().mid(1), out, err);
}
