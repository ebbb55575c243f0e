// The floor a module's start is measured against: a Qt program that does the least a module must do
// before its menu, with nothing of ours in between. It logs in to the central database, checks the
// user's row, and shows a window with a menu bar.
//
//   minimal_start CENTRAL-SQLITE-FILE USER-ID LOGIN PASSWORD
//   minimal_start --add-login CENTRAL-SQLITE-FILE LOGIN PASSWORD
//
// An embedded central database keeps its logins as salted PBKDF2-HMAC-SHA256 hashes (table ravo_login):
// logging in is reading the login's row and deriving the hash from the password, at the iteration count
// the row names. --add-login writes such a row for the floor's own login, at the count the platform's
// logins already use, so both sides pay the same for a login.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>

namespace {

QByteArray derived(const char *password, const QByteArray &salt, int iterations)
{
    QByteArray key(32, '\0');
    if (PKCS5_PBKDF2_HMAC(password, int(std::strlen(password)),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), int(key.size()), reinterpret_cast<unsigned char *>(key.data())) != 1)
        return {};
    return key;
}

int addLogin(const char *file, const char *login, const char *password)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(file));
    if (!db.open())
        return 3;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select max(iterations) from ravo_login")) || !q.next() || q.value(0).toInt() <= 0)
        return 4;
    const int iterations = q.value(0).toInt();
    QByteArray salt(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), int(salt.size())) != 1)
        return 5;
    q.prepare(QStringLiteral("insert or replace into ravo_login (login_name, salt, iterations, pwd_hash) "
                             "values (:login, :salt, :iterations, :hash)"));
    q.bindValue(QStringLiteral(":login"), QString::fromLocal8Bit(login));
    q.bindValue(QStringLiteral(":salt"), QString::fromLatin1(salt.toBase64()));
    q.bindValue(QStringLiteral(":iterations"), iterations);
    q.bindValue(QStringLiteral(":hash"), QString::fromLatin1(derived(password, salt, iterations).toBase64()));
    return q.exec() ? 0 : 6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--add-login") == 0) {
        QCoreApplication app(argc, argv);
        return addLogin(argv[2], argv[3], argv[4]);
    }
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: minimal_start CENTRAL-SQLITE-FILE USER-ID LOGIN PASSWORD\n"
                             "       minimal_start --add-login CENTRAL-SQLITE-FILE LOGIN PASSWORD\n");
        return 2;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!db.open())
        return 3;
    QSqlQuery login(db);
    login.prepare(QStringLiteral("select salt, iterations, pwd_hash from ravo_login where login_name = :login"));
    login.bindValue(QStringLiteral(":login"), QString::fromLocal8Bit(argv[3]));
    if (!login.exec() || !login.next())
        return 5;
    const QByteArray salt = QByteArray::fromBase64(login.value(0).toString().toLatin1());
    const QByteArray stored = QByteArray::fromBase64(login.value(2).toString().toLatin1());
    if (stored.isEmpty() || derived(argv[4], salt, login.value(1).toInt()) != stored) {
        std::fprintf(stderr, "login refused\n");
        return 5;
    }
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
