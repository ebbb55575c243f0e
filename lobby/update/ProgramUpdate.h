#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace ravo {
class PdUpdate;
class Prompter;
} // namespace ravo

namespace ravo::lobby {

// The program update of the portal ("版本更新"): the route (web site, or the update FTP server on the
// operator's special PCs) and the update window's work: connect with the window's code, fetch the
// chosen entry's package in binary mode, check its signature and start it.
class ProgramUpdate
{
public:
    struct Entry
    {
        QString caption;
        QString package; // empty: the entry fetches nothing
    };
    static const QList<Entry> &entries();
    static const QString PortalPackage;   // "zlobbyx.exe"
    static const QString RemoteDirectory; // "/usr/proj/"
    static const QString SignatureSuffix; // ".sig"

    enum class Route { WebSite, UpdateServer };
    // On a special PC the user chooses ("是否經由網站更新? Yes-網站, No-Unix"); elsewhere the web site.
    static Route chooseRoute(bool specialPc, Prompter &prompter);

    enum class Connection { Connected, Disconnected, WrongCode, Failed };
    enum class Download { Nothing, Refused, Started, PortalReplaced };

    // Starts a verified package: program path and its directory. Tests replace it.
    using Runner = std::function<bool(const QString &program, const QString &directory)>;
    // Checks the portal's run out before its own package replaces it.
    using CheckOut = std::function<void()>;

    ProgramUpdate(PdUpdate &ftp, Prompter &prompter);

    void setUnixAddress(const QString &address) { m_unixAddress = address; }
    void setRunner(Runner runner) { m_run = std::move(runner); }
    void setCheckOut(CheckOut checkOut) { m_checkOut = std::move(checkOut); }
    void setStatusHandler(std::function<void(const QString &)> status) { m_status = std::move(status); }

    // The code the window's masked field holds (setting network/update_window_code).
    static QString windowCode();
    bool isConnected() const;
    // "連    線" / "斷    線": the typed code is compared with the setting before anything else.
    Connection toggleConnection(const QString &typedCode);
    // "下    載" of entry `index` (0-based, in the order of entries()).
    Download download(int index);

    // The local program directory (mapped "c:\ravo\pub\proj\").
    static QString programDirectory();

private:
    void status(const QString &text) const;

    PdUpdate &m_ftp;
    Prompter &m_prompter;
    QString m_unixAddress;
    Runner m_run;
    CheckOut m_checkOut;
    std::function<void(const QString &)> m_status;
};

} // namespace ravo::lobby
