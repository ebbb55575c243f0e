#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace ravo {

class Prompter;

namespace lobby {

// The portal's search for the platform's servers before the login: it tries the local address files
// in a fixed order, writes the per-user data sources "dbsysv", "posdata" and "gxpodb", and falls back
// to the address file on the update server. It never throws and never shows a driver's message: a
// failed look-up is an empty address and the next attempt runs.
//
// An address is a server host (PostgreSQL data sources) or, for the embedded platform, the absolute
// folder that holds the SQLite files ("/" first): the data source of database D is then <folder>/D.db.
class NetworkBootstrap
{
public:
    enum class Outcome {
        Ready,         // the data sources are written; the login dialog may open
        End,           // the program ends; its message has been shown already
        OpenWebAndEnd, // the user chose the program update: open the web site, then end
    };
    using StatusCallback = std::function<void(const QString &text)>;

    // One call of the address search for "dbsys", in the order made.
    struct Attempt
    {
        int number = 0;  // 1 to 5
        QString address; // empty: no usable address for this attempt
    };

    // Files in the program directory.
    static const QString AddressFile;         // "c:\ravo\pub\proj\dbsys_ip.ctl"
    static const QString BackupAddressFile;   // "c:\ravo\pub\proj\dbsys_ip2.ctl"
    static const QString BackupAddressFile2;  // "c:\ravo\pub\proj\dbsys_ip3.ctl"
    static const QString LastOkFile;          // "c:\ravo\pub\proj\dbsys_ip.ok"
    static const QString SearchAnimationFile; // "c:\ravo\pub\proj\send_load.avi"
    static const QString LocalWebDirectory;   // "C:\ravo\LocWeb"

    static const QString UpdateQuestion; // asked before the address file is downloaded
    static const QString NetworkError;   // "網路異常(01)!無法執行!"
    static const QString NoAddressFound; // shown when no attempt reaches the credential server
    static const QString FirstStartHelp; // what to do on a PC that was never pointed at a platform

    // A PC that has never been pointed at a platform: no address file, no last address that worked, no
    // credential data source and no update server of its own to download the address file from (the
    // shipped default is this PC). Searching would only end in a bare network error.
    static bool isFirstStart();

    explicit NetworkBootstrap(Prompter &prompter);

    // Start-up: default key file, "C:\ravo\LocWeb", the attempts 1 to 5 for the credential server, the
    // backup address files, and the data source "posdata". `status` receives the status-line texts.
    Outcome run(const StatusCallback &status = {});

    // get_last_ok_cnt: the attempt to start with (1 to 4), from the last address that worked.
    static int getLastOkCnt();
    // Whether the searching animation is installed (the window shows it while run() works).
    static bool hasSearchAnimation();

    // Set_odbc: finds the address of data source `name` and writes its entry. "dbsys" writes
    // "dbsysv" from the address file of the current attempt(); "posdata" and "gxpodb" use the
    // credential server's address once it is known, other names their own look-up. False when there
    // is no address (with "網路異常(01)!無法執行!" for the names other than "dbsys"), and when the
    // user chose the program update (see webUpdateRequested()).
    bool setOdbc(const QString &name);

    // The attempt setOdbc("dbsys") works for; run() sets it.
    void setAttempt(int attempt) { m_attempt = attempt; }
    int attempt() const { return m_attempt; }
    void setStatusCallback(StatusCallback status) { m_status = std::move(status); }

    // True once the user answered Yes to the update question.
    bool webUpdateRequested() const { return m_webUpdate; }
    // The attempts of the last run(), and of setOdbc("dbsys") calls made outside it.
    const QList<Attempt> &attempts() const { return m_attempts; }

    // The first line of a file that does not begin with "#", trimmed of blanks and its line end; empty when
    // the file is missing.
    static QString firstAddressLine(const QString &windowsPath);
    // Addresses from the credential database and the local files: a host name, an IP address or an
    // absolute folder path. Nothing with control characters (it goes into the data-source file).
    static bool isUsableAddress(const QString &address);
    // Addresses from the update server: a host name or an IP address only.
    static bool isHostAddress(const QString &address);

private:
    QString addressForAttempt();
    QString downloadedAddress();
    QString lookUp(const QString &name) const;
    bool writeDataSource(const QString &dataSource, const QString &database, const QString &address);
    void report(const QString &text) const;

    Prompter &m_prompter;
    StatusCallback m_status;
    int m_attempt = 1;
    bool m_duringStartup = false;
    bool m_asked = false;
    bool m_webUpdate = false;
    QList<Attempt> m_attempts;
};

} // namespace lobby
} // namespace ravo
