#pragma once

#include "platform/Ftp.h"

#include <QString>

namespace ravo {

// The process's download service for the platform's update server: it opens one FTP session with the
// deployment's login (settings network/ftp_user, ftp_password, ftp_port) and fetches control files,
// key files and program packages into their local directories. Failures come back as false without a
// message; the callers decide what to tell the user.
class PdUpdate
{
public:
    // Where the server keeps control and program files, and data files.
    static const QString ControlDirectory; // "/usr/proj/"
    static const QString DataDirectory;    // "/usr/cpn/"
    // Local targets: the program directory (address control file, packages) and the key-file folder.
    static const QString ProgramDirectory; // "C:\ravo\pub\proj\"
    static const QString KeyFileDirectory; // "c:\"
    // The address override the operator may put on a PC, and the record of the address that worked.
    static const QString AddressFile;     // "c:\ftp_ip.txt"
    static const QString UsedAddressFile; // "c:\ftp_ip.txtk"

    static PdUpdate &instance();
    PdUpdate() = default;
    PdUpdate(const PdUpdate &) = delete;
    PdUpdate &operator=(const PdUpdate &) = delete;

    // The server address: the first line of "c:\ftp_ip.txt" when it holds one, else `fallback` when
    // given, else the setting network/ftp_default_address.
    static QString serverAddress(const QString &fallback = QString());

    // connect_fun: opens the session. False without doing anything while a session is open; false
    // when the server cannot be reached or refuses the login. On success the address used becomes
    // the only line of "c:\ftp_ip.txtk".
    bool connectFun(const QString &fallbackAddress = QString());
    bool isConnected() const { return m_ftp.isConnected(); }
    void disconnect() { m_ftp.disconnect(); }

    void setMode(Ftp::Mode mode) { m_ftp.setMode(mode); }
    Ftp::Mode mode() const { return m_ftp.mode(); }

    // Download_fun: while connected, fetches "/usr/proj/" + name into "c:\" + name in the current mode.
    bool downloadFun(const QString &name);
    // Fetches remoteDirectory + name into localDirectory + name (a Windows path of the programs).
    bool fetch(const QString &remoteDirectory, const QString &name, const QString &localDirectory);

    // Download_dbsys_ip: connects, fetches "/usr/proj/" + name into the program directory in ASCII
    // mode and closes the session, also when the transfer failed.
    bool downloadDbsysIp(const QString &name);

    // The credential key file of a network selector ("1", "2", "3"; anything else counts as "2").
    static QString keyFileName(const QString &netSelector);
    static QString keyFilePath(const QString &netSelector);
    // Fetches the key file of selector "1", "2" or "3" in ASCII mode into "c:\"; other selectors fetch
    // nothing. The session is opened for it and closed afterwards.
    bool downloadKeyFile(const QString &netSelector);
    // Start-up: writes the default key string (setting login/default_key_string) as the only line of
    // the selector's key file when that file does not exist. False only when it could not be written.
    static bool writeDefaultKeyFile(const QString &netSelector);

    QString errorString() const { return m_ftp.errorString(); }
    Ftp &ftp() { return m_ftp; }

private:
    Ftp m_ftp;
};

} // namespace ravo
