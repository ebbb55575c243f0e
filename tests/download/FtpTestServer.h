#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace ravo::test {

// A real vsftpd on loopback for one test process: anonymous read-only access to a scratch tree and,
// when the test runs as root, a throw-away local user with a password (the deployment logs in with a
// user and a password). Ports are derived from the process id so parallel tests do not meet.
class FtpTestServer
{
public:
    FtpTestServer() = default;
    ~FtpTestServer();

    // Starts the server and waits until it greets; false with the reason when it cannot run here.
    bool start(QString *whyNot);
    void stop();

    int port() const { return m_port; }
    // A loopback port nothing listens on.
    int closedPort() const { return m_closedPort; }
    QString root() const;

    bool hasPasswordLogin() const { return !m_localUser.isEmpty(); }
    // The login the tests use: the local user when there is one, else anonymous.
    QString user() const;
    QString password() const;

    // Places a file on the server ("/usr/proj/x" is below the server's root).
    void put(const QString &remotePath, const QByteArray &bytes) const;
    void remove(const QString &remotePath) const;

private:
    bool createLocalUser(QString *whyNot);
    bool waitForGreeting(QString *whyNot);

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    int m_closedPort = 0;
    QString m_localUser;
    QString m_localPassword;
};

} // namespace ravo::test
