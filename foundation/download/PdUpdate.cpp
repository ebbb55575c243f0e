/*
 * Fetches files from the update server over one FTP session and keeps the small local files that
 * go with it. The lower-level calls connectFun, fetch and downloadFun leave the session to the
 * caller, while downloadDbsysIp and downloadKeyFile open it, fetch one file and close it. Local
 * names are Windows paths that pass through WinPath before the file system sees them.
 */
#include "foundation/download/PdUpdate.h"

#include "platform/ConfigFile.h"
#include "platform/Settings.h"
#include "platform/WinPath.h"

#include <QFile>

namespace ravo {

const QString PdUpdate::ControlDirectory = QStringLiteral("/usr/proj/");
const QString PdUpdate::DataDirectory = QStringLiteral("/usr/cpn/");
const QString PdUpdate::ProgramDirectory = QStringLiteral("C:\\ravo\\pub\\proj\\");
const QString PdUpdate::KeyFileDirectory = QStringLiteral("c:\\");
const QString PdUpdate::AddressFile = QStringLiteral("c:\\ftp_ip.txt");
const QString PdUpdate::UsedAddressFile = QStringLiteral("c:\\ftp_ip.txtk");

namespace {

constexpr int kStandardFtpPort = 21;

// Names come from the programs, never from the user, but one that could name another directory on
// either side is refused all the same.
bool isPlainFileName(const QString &name)
{
    // The two directory names contain none of the characters refused below, so they need a test of
    // their own.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return false;
    }
    return true;
}

bool isKnownSelector(const QString &netSelector)
{
    return netSelector == QLatin1String("1") || netSelector == QLatin1String("2") ||
           netSelector == QLatin1String("3");
}

} // namespace

PdUpdate &PdUpdate::instance()
{
    static PdUpdate service;
    return service;
}

QString PdUpdate::serverAddress(const QString &fallback)
{
    const QString fromFile = readFirstLine(AddressFile).trimmed();
    if (!fromFile.isEmpty())
        return fromFile;
    if (!fallback.trimmed().isEmpty())
        return fallback.trimmed();
    return Settings::instance().value(QStringLiteral("network/ftp_default_address")).trimmed();
}

bool PdUpdate::connectFun(const QString &fallbackAddress)
{
    // False here means that a session is already open, not that connecting failed. Callers that
    // can work with either case ask isConnected() afterwards.
    if (m_ftp.isConnected())
        return false;
    const Settings &settings = Settings::instance();
    int port = settings.intValue(QStringLiteral("network/ftp_port"), kStandardFtpPort);
    // A setting outside 1 to 65535 cannot be a TCP port and falls back to 21.
    if (port < 1 || port > 65535)
        port = kStandardFtpPort;
    const QString address = serverAddress(fallbackAddress);
    if (!m_ftp.connectToHost(address, port, settings.value(QStringLiteral("network/ftp_user")),
                             settings.value(QStringLiteral("network/ftp_password"))))
        return false;
    // Not being able to record the address does not undo a working session.
    if (!writeOnlyLine(UsedAddressFile, address))
        qCWarning(lcFtp) << "cannot record the server address in" << WinPath::map(UsedAddressFile);
    return true;
}

bool PdUpdate::fetch(const QString &remoteDirectory, const QString &name, const QString &localDirectory)
{
    if (!m_ftp.isConnected())
        return false;
    if (!isPlainFileName(name)) {
        qCWarning(lcFtp) << "refused to fetch a name that is not a plain file name:" << name;
        return false;
    }
    return m_ftp.get(remoteDirectory + name, WinPath::mapForWriting(localDirectory + name));
}

bool PdUpdate::downloadFun(const QString &name)
{
    return fetch(ControlDirectory, name, KeyFileDirectory);
}

bool PdUpdate::downloadDbsysIp(const QString &name)
{
    // The result is ignored because it is also false when a session was open already;
    // isConnected() answers for both cases. Such an earlier session is used here and closed below
    // as well.
    connectFun();
    if (!m_ftp.isConnected())
        return false;
    m_ftp.setMode(Ftp::Mode::Ascii);
    const bool ok = fetch(ControlDirectory, name, ProgramDirectory);
    m_ftp.disconnect();
    return ok;
}

QString PdUpdate::keyFileName(const QString &netSelector)
{
    // Any selector but "1", "2" or "3" gets the name of "2", so "7" yields "pdoxusrs.net2".
    return QStringLiteral("pdoxusrs.net") +
           (isKnownSelector(netSelector) ? netSelector : QStringLiteral("2"));
}

QString PdUpdate::keyFilePath(const QString &netSelector)
{
    return KeyFileDirectory + keyFileName(netSelector);
}

bool PdUpdate::downloadKeyFile(const QString &netSelector)
{
    connectFun();
    if (!m_ftp.isConnected())
        return false;
    m_ftp.setMode(Ftp::Mode::Ascii);
    // The selector is tested first because keyFileName would turn an unknown one into "2" and
    // fetch a file nobody asked for. The session is opened and closed even then.
    const bool ok = isKnownSelector(netSelector) && downloadFun(keyFileName(netSelector));
    m_ftp.disconnect();
    return ok;
}

bool PdUpdate::writeDefaultKeyFile(const QString &netSelector)
{
    const QString path = keyFilePath(netSelector);
    // An existing file is kept whatever it holds, so a downloaded key is not overwritten by the
    // default.
    if (QFile::exists(WinPath::map(path)))
        return true;
    return writeOnlyLine(path, Settings::instance().value(QStringLiteral("login/default_key_string")));
}

} // namespace ravo
