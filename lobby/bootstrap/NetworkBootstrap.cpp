#include "lobby/bootstrap/NetworkBootstrap.h"

#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/download/PdUpdate.h"
#include "platform/ConfigFile.h"
#include "platform/OdbcDataSources.h"
#include "platform/Settings.h"
#include "platform/WinPath.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>

#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace ravo::lobby {

namespace {

// Address literals read with the system's parser rather than Qt's network module, which the portal
// would load at every start for these two checks alone.
bool isLoopbackLiteral(const QString &address)
{
    const QByteArray text = address.toLatin1();
    in_addr v4{};
    if (inet_aton(text.constData(), &v4) != 0)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    // An IPv4 loopback address written as IPv6 (::ffff:127.0.0.1).
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

bool isIpv6Literal(const QString &address)
{
    in6_addr v6{};
    return inet_pton(AF_INET6, address.toLatin1().constData(), &v6) == 1;
}
Q_LOGGING_CATEGORY(lcBootstrap, "ravo.portal.bootstrap")

const QString kDbsys = QStringLiteral("dbsys");
const QString kPosdata = QStringLiteral("posdata");
const QString kGxpodb = QStringLiteral("gxpodb");
const QString kDownloadedName = QStringLiteral("dbsys_ip.ctl");
// An address of this length or shorter cannot be a real server; the address files ignore it.
constexpr int kShortestAddress = 6;

bool exists(const QString &windowsPath)
{
    return QFile::exists(WinPath::map(windowsPath));
}

// The database behind a data source: the credential, central and gxpodb databases are named by the
// site; any other data source names its database itself.
QString databaseOf(const QString &name)
{
    const Settings &s = Settings::instance();
    if (name == kDbsys)
        return s.value(QStringLiteral("database/credential_database"));
    if (name == kPosdata)
        return s.value(QStringLiteral("database/central_database"));
    if (name == kGxpodb)
        return s.value(QStringLiteral("database/gxpodb_database"));
    return name;
}

bool isEmbeddedFolder(const QString &address)
{
    return address.startsWith(QLatin1Char('/'));
}

// Puts the file back as it was before a download replaced it (or removes it when there was none).
void restore(const QString &windowsPath, const std::optional<QByteArray> &previous)
{
    const QString path = WinPath::map(windowsPath);
    if (!previous) {
        QFile::remove(path);
        return;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(*previous);
        file.commit();
    }
}
} // namespace

const QString NetworkBootstrap::AddressFile = QStringLiteral("c:\\ravo\\pub\\proj\\dbsys_ip.ctl");
const QString NetworkBootstrap::BackupAddressFile = QStringLiteral("c:\\ravo\\pub\\proj\\dbsys_ip2.ctl");
const QString NetworkBootstrap::BackupAddressFile2 = QStringLiteral("c:\\ravo\\pub\\proj\\dbsys_ip3.ctl");
const QString NetworkBootstrap::LastOkFile = QStringLiteral("c:\\ravo\\pub\\proj\\dbsys_ip.ok");
const QString NetworkBootstrap::SearchAnimationFile = QStringLiteral("c:\\ravo\\pub\\proj\\send_load.avi");
const QString NetworkBootstrap::LocalWebDirectory = QStringLiteral("C:\\ravo\\LocWeb");

const QString NetworkBootstrap::UpdateQuestion =
    QStringLiteral("無法取得平台正確的網路位址! 選擇 Yes-版本更新, No-再試一次!");
const QString NetworkBootstrap::NetworkError = QStringLiteral("網路異常(01)!無法執行!");
const QString NetworkBootstrap::NoAddressFound =
    QStringLiteral("對不起! 找不到網路位址, 無法連線! 請稍候再執行!");

const QString NetworkBootstrap::FirstStartHelp =
    QStringLiteral("本電腦尚未設定交易平台的位址, 無法連線!\n\n"
                   "請系統管理員執行下列指令, 指定平台的資料庫伺服器:\n"
                   "    platformctl datasources --central URL --credentials URL\n\n"
                   "或執行下列指令, 在本電腦建立單機示範平台:\n"
                   "    ravo-demo\n\n"
                   "(說明: platformctl --help)");

NetworkBootstrap::NetworkBootstrap(Prompter &prompter) : m_prompter(prompter) {}

bool NetworkBootstrap::isFirstStart()
{
    for (const QString &file : {AddressFile, BackupAddressFile, BackupAddressFile2, LastOkFile})
        if (exists(file))
            return false;
    if (OdbcDataSources::read(QStringLiteral("dbsysv")).kind != DataSource::Kind::Missing)
        return false;
    if (!firstAddressLine(PdUpdate::AddressFile).isEmpty())
        return false;
    const QString ftp = Settings::instance().value(QStringLiteral("network/ftp_default_address")).trimmed();
    return ftp.isEmpty() || isLoopbackLiteral(ftp) || ftp == QLatin1String("localhost");
}

QString NetworkBootstrap::firstAddressLine(const QString &windowsPath)
{
    const std::optional<QByteArray> content = readControlFile(WinPath::map(windowsPath));
    if (!content)
        return {};
    for (const QByteArray &raw : content->split('\n')) {
        QString line = QString::fromLocal8Bit(raw);
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.startsWith(QLatin1Char('#')))
            return line.trimmed();
    }
    return {};
}

bool NetworkBootstrap::isHostAddress(const QString &address)
{
    if (address.isEmpty() || address.size() > 253)
        return false;
    static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f:.]+$"));
    if (address.contains(QLatin1Char(':')))
        return ipv6.match(address).hasMatch() && isIpv6Literal(address);
    static const QRegularExpression hostName(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return hostName.match(address).hasMatch();
}

bool NetworkBootstrap::isUsableAddress(const QString &address)
{
    if (isHostAddress(address))
        return true;
    if (!isEmbeddedFolder(address))
        return false;
    for (const QChar c : address)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

int NetworkBootstrap::getLastOkCnt()
{
    const QString lastOk = firstAddressLine(LastOkFile);
    if (lastOk.isEmpty())
        return 1;
    if (lastOk == firstAddressLine(AddressFile))
        return 1;
    if (lastOk == firstAddressLine(BackupAddressFile))
        return 3;
    if (lastOk == firstAddressLine(BackupAddressFile2))
        return 4;
    return lastOk.size() > kShortestAddress ? 2 : 1;
}

bool NetworkBootstrap::hasSearchAnimation()
{
    return exists(SearchAnimationFile);
}

void NetworkBootstrap::report(const QString &text) const
{
    if (m_status)
        m_status(text);
}

QString NetworkBootstrap::lookUp(const QString &name) const
{
    DbError error;
    const Db db = CredentialService::connect(&error);
    if (!Connections::instance().isOpen(Connections::DBSSWD)) {
        qCInfo(lcBootstrap).noquote() << "credential database not reachable:" << error.text().simplified();
        return {};
    }
    const QString address = CredentialService(db).serverAddress(name, &error).trimmed();
    if (error)
        qCInfo(lcBootstrap).noquote()
            << "address look-up of" << name << "failed:" << error.text().simplified();
    return address;
}

// The update server's copy replaces the local file only when it names a host: the file is read by every
// later start, and a path or anything stranger from the network must not decide where the portal goes.
QString NetworkBootstrap::downloadedAddress()
{
    std::optional<QByteArray> previous;
    previous = readControlFile(WinPath::map(AddressFile));
    if (!PdUpdate::instance().downloadDbsysIp(kDownloadedName)) {
        // Nothing new arrived: this attempt reads the address file as it stands.
        qCInfo(lcBootstrap) << "the address file could not be downloaded";
        return firstAddressLine(AddressFile);
    }
    const QString address = firstAddressLine(AddressFile);
    if (!isHostAddress(address)) {
        qCWarning(lcBootstrap).noquote()
            << "refused the downloaded address file: its first line is not a host"
            << "name or IP address";
        restore(AddressFile, previous);
        return {};
    }
    return address;
}

QString NetworkBootstrap::addressForAttempt()
{
    const bool anyFile =
        exists(LastOkFile) || exists(AddressFile) || exists(BackupAddressFile) || exists(BackupAddressFile2);
    if (!anyFile || m_attempt == 5) {
        if (m_duringStartup && !m_asked) {
            m_asked = true;
            if (m_prompter.show(UpdateQuestion, Prompter::Yes | Prompter::No, Prompter::Question) ==
                Prompter::Yes) {
                m_webUpdate = true;
                return {};
            }
        }
        return downloadedAddress();
    }
    switch (m_attempt) {
    case 2:
        return firstAddressLine(LastOkFile);
    case 3:
        return firstAddressLine(BackupAddressFile);
    case 4:
        return firstAddressLine(BackupAddressFile2);
    default:
        return firstAddressLine(AddressFile);
    }
}

bool NetworkBootstrap::writeDataSource(const QString &dataSource, const QString &database,
                                       const QString &address)
{
    const bool written =
        isEmbeddedFolder(address)
            ? OdbcDataSources::writeSQLite(dataSource,
                                           QDir(address).filePath(database + QStringLiteral(".db")))
            : OdbcDataSources::writePostgreSQL(
                  dataSource, address,
                  Settings::instance().intValue(QStringLiteral("database/server_port"), 5432), database);
    // A data source that could not be written makes its connection fail, which the caller handles
    // like an unreachable server.
    if (!written)
        qCWarning(lcBootstrap).noquote() << "cannot write the data source" << dataSource;
    return written;
}

bool NetworkBootstrap::setOdbc(const QString &name)
{
    if (name == kDbsys) {
        QString address = addressForAttempt();
        if (m_webUpdate)
            return false;
        if (!address.isEmpty() && !isUsableAddress(address)) {
            qCWarning(lcBootstrap) << "attempt" << m_attempt
                                   << "ignores an address file that holds no address";
            address.clear();
        }
        m_attempts << Attempt{m_attempt, address};
        if (address.isEmpty())
            return false;
        CredentialService::setRememberedServerAddress(address);
        writeDataSource(QStringLiteral("dbsysv"), databaseOf(kDbsys), address);
        return true;
    }

    const QString remembered = CredentialService::rememberedServerAddress();
    QString address =
        !remembered.isEmpty() && (name == kPosdata || name == kGxpodb) ? remembered : lookUp(name);
    if (!isUsableAddress(address)) {
        if (!address.isEmpty())
            qCWarning(lcBootstrap).noquote() << "the address of" << name << "is not a host or folder";
        m_prompter.show(NetworkError, Prompter::Ok, Prompter::Error);
        return false;
    }
    if (name == kPosdata)
        report(address.left(3) + QLatin1Char('-') + address.right(3));
    writeDataSource(name, databaseOf(name), address);
    return true;
}

NetworkBootstrap::Outcome NetworkBootstrap::run(const StatusCallback &status)
{
    if (status)
        m_status = status;
    m_duringStartup = true;
    m_asked = false;
    m_webUpdate = false;
    m_attempts.clear();
    struct StartupEnds
    {
        bool &flag;
        ~StartupEnds() { flag = false; }
    } startupEnds{m_duringStartup};

    SessionContext::current().net_selector = QStringLiteral("2");
    if (!PdUpdate::writeDefaultKeyFile(QStringLiteral("2")))
        qCWarning(lcBootstrap) << "cannot write the default key file";
    QDir().mkpath(WinPath::map(LocalWebDirectory));
    LoginSetup::installCredentialLogin();

    const int first = getLastOkCnt();
    bool found = false;
    for (int i = 1; i <= 5 && !found; ++i) {
        if (i != 1 && i < first)
            continue;
        // Each attempt must reach the server its own freshly written "dbsysv" names.
        Connections::instance().close(Connections::DBSSWD);
        m_attempt = i;
        if (!setOdbc(kDbsys)) {
            if (m_webUpdate)
                return Outcome::OpenWebAndEnd;
            continue;
        }
        const QString address = lookUp(kDbsys);
        if (address.size() > kShortestAddress && isUsableAddress(address)) {
            if (!writeOnlyLine(AddressFile, address))
                qCWarning(lcBootstrap) << "cannot write the address file";
            found = true;
        }
    }
    if (!found) {
        QFile::remove(WinPath::map(LastOkFile));
        m_prompter.show(NoAddressFound, Prompter::Ok, Prompter::Warning);
        return Outcome::End;
    }

    for (const auto &[name, file] : {std::pair{QStringLiteral("dbsys備用"), BackupAddressFile},
                                     std::pair{QStringLiteral("dbsys備用2"), BackupAddressFile2}}) {
        const QString address = lookUp(name);
        if (address.size() > kShortestAddress && isUsableAddress(address))
            writeOnlyLine(file, address);
    }
    if (lookUp(kPosdata).isEmpty()) {
        qCWarning(lcBootstrap) << "the credential database names no central database server";
        // Ending without a word would leave the user guessing; this is the text the data-source
        // step gives for a missing address.
        m_prompter.show(NetworkError, Prompter::Ok, Prompter::Error);
        return Outcome::End;
    }
    return setOdbc(kPosdata) ? Outcome::Ready : Outcome::End;
}

} // namespace ravo::lobby
