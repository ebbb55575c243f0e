#pragma once

#include <QLoggingCategory>
#include <QString>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcFtp)

namespace ravo {

// A plain FTP client holding one session at a time: log in, fetch named files one by one in ASCII or
// binary mode, log out. Host, port, user and password always come from the caller; the password is
// handed to the transport and never appears in a log line or in errorString().
class Ftp
{
public:
    enum class Mode { Binary, Ascii };

    Ftp();
    ~Ftp();
    Ftp(const Ftp &) = delete;
    Ftp &operator=(const Ftp &) = delete;

    // Logs in. False, leaving everything as it was, while a session is open; false when the server
    // cannot be reached or refuses the login.
    bool connectToHost(const QString &host, int port, const QString &user, const QString &password);
    bool isConnected() const;
    // Logs out; harmless without a session.
    void disconnect();

    QString host() const;
    int port() const;

    // ASCII mode turns the server's line ends into the local ones; binary copies the bytes.
    void setMode(Mode mode);
    Mode mode() const;

    // Fetches `remotePath` ("/usr/proj/name": from the server's root) into `localFile`. The local file
    // is replaced only when the whole file arrived, so a failed transfer never leaves half a file nor
    // destroys the previous copy. The session stays open either way.
    bool get(const QString &remotePath, const QString &localFile);

    // Seconds allowed for reaching the server, and for a transfer that stops moving.
    void setTimeouts(int connectSeconds, int stallSeconds);

    QString errorString() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ravo
