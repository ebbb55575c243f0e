// The floor a module's start is measured against: a Qt program that does the least a module must do
// before its menu, with nothing of ours in between. It opens the central database, checks the user's
// row, and shows a window with a menu bar.
//
//   minimal_start CENTRAL-SQLITE-FILE USER-ID

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: minimal_start CENTRAL-SQLITE-FILE USER-ID\n");
        return 2;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!db.open())
        return 3;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select user_name from ssuser where user_id = :u"));
    q.bindValue(QStringLiteral(":u"), QString::fromLocal8Bit(argv[2]));
    if (!q.exec() || !q.next())
        return 4;
    QMainWindow window;
    window.setObjectName(QStringLiteral("minimalWindow"));
    window.setAccessibleName(QStringLiteral("minimal_start"));
    QMenu *menu = window.menuBar()->addMenu(QStringLiteral("File"));
    menu->setObjectName(QStringLiteral("fileMenu"));
    auto *label = new QLabel(q.value(0).toString());
    label->setObjectName(QStringLiteral("userName"));
    label->setAccessibleName(QStringLiteral("user name"));
    window.setCentralWidget(label);
    window.show();
    return app.exec();
}
