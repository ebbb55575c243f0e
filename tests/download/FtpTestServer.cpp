/*
 * Runs a private vsftpd on the loopback address that serves a tree inside a scratch directory.
 * start() checks the preconditions, picks ports, tries to create a system account, writes the
 * configuration and then waits for the server's greeting. Without the account the server still
 * runs, and user() and password() describe the anonymous login instead. put() and remove() change
 * the served tree directly on disk, not over FTP. stop(), which the destructor also calls, ends
 * the process and then deletes the account.
 */
#include "tests/download/FtpTestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

namespace ravo::test {

namespace {

// As octal modes these two are 755 for directories and 644 for files: the FTP session's own uid
// can list and read the tree, while only the owner can write.
constexpr QFileDevice::Permissions kOpenDir =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kOpenFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Probes on loopback, the address vsftpd will listen on. The probe's destructor closes the socket
// on return, which leaves the port free to bind.
bool portIsFree(int port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, quint16(port));
}

// First free port at or after `from`, stepping by `step`.
int freePortFrom(int from, int step)
{
    for (int port = from; port < 65000; port += step) {
        if (portIsFree(port))
            return port;
    }
    return 0;
}

// True only when the program started, ended within 20 seconds and exited normally with code 0.
// Closing the write channel signals end of input, which chpasswd waits for.
bool runQuietly(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return false;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString randomSecret()
{
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString s;
    // sizeof counts the terminating NUL, so it is 57 here and bounded(56) picks an index from 0 to
    // 55. The alphabet has no colon or line break, which would split the line sent to chpasswd.
    for (int i = 0; i < 14; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]);
    return s;
}

} // namespace

FtpTestServer::~FtpTestServer()
{
    stop();
}

QString FtpTestServer::root() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("root"));
}

QString FtpTestServer::user() const
{
    return m_localUser.isEmpty() ? QStringLiteral("anonymous") : m_localUser;
}

QString FtpTestServer::password() const
{
    return m_localUser.isEmpty() ? QString() : m_localPassword;
}

// whyNot must not be null. It explains a false return, but can also hold text after success, since
// a failed account setup leaves its reason there. After a false return, stop() or the destructor
// still cleans up what was begun.
bool FtpTestServer::start(QString *whyNot)
{
    const QString vsftpd = QStandardPaths::findExecutable(
        QStringLiteral("vsftpd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (vsftpd.isEmpty()) {
        *whyNot = QStringLiteral("vsftpd is not installed");
        return false;
    }
    // vsftpd chroots and changes users: it only runs as root.
    if (geteuid() != 0) {
        *whyNot = QStringLiteral("vsftpd needs root");
        return false;
    }
    if (!m_dir.isValid()) {
        *whyNot = QStringLiteral("no scratch directory");
        return false;
    }
    const QString base = m_dir.path();
    const QString empty = QDir(base).filePath(QStringLiteral("empty"));
    QDir().mkpath(root());
    QDir().mkpath(empty);
    // The local user's session runs under its own uid and must reach the tree.
    for (const QString &dir : {base, root(), empty})
        QFile::setPermissions(dir, kOpenDir);

    // Spreads parallel test processes over different ports. Process id 4321 gives offset 321, a
    // search from 2121 + 963 = 3084 and passive ports 43210 to 43219; the highest offset, 1999,
    // ends at 59999.
    const int offset = int(QCoreApplication::applicationPid() % 2000);
    m_port = freePortFrom(2121 + offset * 3, 1);
    // Nothing listens on m_port yet, so a search that began there would return the same port
    // again.
    m_closedPort = freePortFrom(m_port + 1, 1);
    const int passive = 40000 + offset * 10;
    if (m_port == 0 || m_closedPort == 0) {
        *whyNot = QStringLiteral("no free port");
        return false;
    }

    QString userLines;
    if (createLocalUser(whyNot)) {
        userLines = QStringLiteral("local_enable=YES\n"
                                   "pam_service_name=vsftpd\n"
                                   "chroot_local_user=YES\n"
                                   "allow_writeable_chroot=YES\n"
                                   "local_root=%1\n")
                        .arg(root());
    } else {
        qWarning("FTP tests run without a password login: %s", qPrintable(*whyNot));
        userLines = QStringLiteral("local_enable=NO\n");
    }
    // background=NO keeps vsftpd in the process that m_process started, so stop() can end it.
    // userLines is appended after the arg() calls, so it is not scanned for placeholders.
    const QString config = QStringLiteral("listen=YES\n"
                                          "listen_ipv6=NO\n"
                                          "listen_address=127.0.0.1\n"
                                          "listen_port=%1\n"
                                          "background=NO\n"
                                          "anonymous_enable=YES\n"
                                          "no_anon_password=YES\n"
                                          "anon_root=%2\n"
                                          "write_enable=NO\n"
                                          "ascii_download_enable=YES\n"
                                          "pasv_enable=YES\n"
                                          "pasv_address=127.0.0.1\n"
                                          "pasv_min_port=%3\n"
                                          "pasv_max_port=%4\n"
                                          "seccomp_sandbox=NO\n"
                                          "secure_chroot_dir=%5\n")
                               .arg(m_port)
                               .arg(root())
                               .arg(passive)
                               .arg(passive + 9)
                               .arg(empty) +
                           userLines;
    const QString configPath = QDir(base).filePath(QStringLiteral("vsftpd.conf"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
        *whyNot = QStringLiteral("cannot write the server configuration");
        return false;
    }
    file.close();

    m_process.setProgram(vsftpd);
    m_process.setArguments({configPath});
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        *whyNot = QStringLiteral("vsftpd did not start");
        return false;
    }
    return waitForGreeting(whyNot);
}

bool FtpTestServer::createLocalUser(QString *whyNot)
{
    const QString name = QStringLiteral("rvftp%1").arg(QCoreApplication::applicationPid());
    const QString secret = randomSecret();
    // No home directory is created or ever removed: the home is the served tree of this test.
    if (!runQuietly(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-d"), root(),
                                                QStringLiteral("-s"), QStringLiteral("/bin/sh"), name})) {
        *whyNot = QStringLiteral("useradd failed");
        return false;
    }
    // Recorded as soon as the account exists, so that stop() knows what to delete. If chpasswd
    // fails, the account is removed and the name cleared, which returns user() to anonymous.
    m_localUser = name;
    if (!runQuietly(QStringLiteral("chpasswd"), {},
                    (name + QLatin1Char(':') + secret + QLatin1Char('\n')).toUtf8())) {
        *whyNot = QStringLiteral("chpasswd failed");
        runQuietly(QStringLiteral("userdel"), {m_localUser});
        m_localUser.clear();
        return false;
    }
    m_localPassword = secret;
    return true;
}

bool FtpTestServer::waitForGreeting(QString *whyNot)
{
    // A bad configuration makes vsftpd exit without a word, so watch both the process and the port.
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            *whyNot = QStringLiteral("vsftpd exited: ") + QString::fromLocal8Bit(m_process.readAll());
            return false;
        }
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (socket.waitForConnected(500)) {
            // Four bytes cover the reply code and the character after it; 220 is FTP's
            // service-ready reply. The loop also ends when nothing arrives for 2 seconds or the
            // connection closes.
            while (socket.bytesAvailable() < 4 && socket.waitForReadyRead(2000)) {
            }
            const bool greeted = socket.readAll().startsWith("220");
            socket.write("QUIT\r\n");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromHost();
            if (greeted)
                return true;
        }
        QThread::msleep(100);
    }
    *whyNot = QStringLiteral("vsftpd did not answer on port %1").arg(m_port);
    return false;
}

// Can be called repeatedly: once the process has ended and m_localUser is empty, nothing is left
// to do. The server goes before the account, because userdel can refuse a user who still has
// running processes.
void FtpTestServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    if (!m_localUser.isEmpty()) {
        // Never "-r": the user's home is the served tree, which the scratch directory removes itself.
        runQuietly(QStringLiteral("userdel"), {m_localUser});
        m_localUser.clear();
        m_localPassword.clear();
    }
}

void FtpTestServer::put(const QString &remotePath, const QByteArray &bytes) const
{
    const QString path = root() + remotePath;
    const QString dir = QFileInfo(path).absolutePath();
    QDir().mkpath(dir);
    for (QString d = dir; d.startsWith(root()) && d != root(); d = QFileInfo(d).absolutePath())
        QFile::setPermissions(d, kOpenDir);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    f.close();
    QFile::setPermissions(path, kOpenFile);
}

// Directories made by put() stay behind, and a missing file is ignored.
void FtpTestServer::remove(const QString &remotePath) const
{
    QFile::remove(root() + remotePath);
}

} // namespace ravo::test
