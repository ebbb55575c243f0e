/*
 * Connects to the update server, fetches a chosen package with its signature, and installs and
 * starts it only after PackageVerifier accepts it. toggleConnection() has to succeed before
 * download() can fetch anything, and it uses the address set beforehand. Both work on the PdUpdate
 * passed in and report through the optional status handler, while warnings go to the Prompter.
 */
#include "lobby/update/ProgramUpdate.h"

#include "foundation/Prompter.h"
#include "foundation/download/PdUpdate.h"
#include "lobby/update/PackageVerifier.h"
#include "platform/ProcessLauncher.h"
#include "platform/Settings.h"
#include "platform/WinPath.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

namespace ravo::lobby {

const QString ProgramUpdate::PortalPackage = QStringLiteral("zlobbyx.exe");
const QString ProgramUpdate::RemoteDirectory = QStringLiteral("/usr/proj/");
const QString ProgramUpdate::SignatureSuffix = QStringLiteral(".sig");

namespace {

const QString kNoNewVersion = QStringLiteral("對不起! 無最新的版本可更新");

} // namespace

// The position in this list is the index download() takes: the odd numbers come first, then the
// even ones. Index 4 is "09." with zpaydeskx.exe and index 15 is the portal itself, so moving an
// entry changes what an index fetches.
const QList<ProgramUpdate::Entry> &ProgramUpdate::entries()
{
    static const QList<Entry> list{
        {QStringLiteral("01. 配 銷 通 路 平 台 系 統"), QStringLiteral("zsordeskx.exe")},
        {QStringLiteral("03. 應 收 帳 款 請 款 作 業"), QStringLiteral("zbilldeskx.exe")},
        {QStringLiteral("05. 基 本 資 料 管 理 系 統"), QStringLiteral("zmasterdeskx.exe")},
        {QStringLiteral("07. 應 收 帳 款 管 理 系 統"), QStringLiteral("zrecvdeskx.exe")},
        {QStringLiteral("09. 應 付 帳 款 管 理 系 統"), QStringLiteral("zpaydeskx.exe")},
        {QStringLiteral("11. 盤 點 管 理 系 統"), QStringLiteral("zcountdeskx.exe")},
        {QStringLiteral("13. 月 結 帳 作 業 系 統"), QStringLiteral("zclosedeskx.exe")},
        {QStringLiteral("15."), QString()},
        {QStringLiteral("02. 市 場 商 品 分 析 系 統"), QString()},
        {QStringLiteral("04. 委 買 託 售 平 台 系 統"), QString()},
        {QStringLiteral("06. 進 出 貨 管 理 系 統"), QStringLiteral("ztradedeskx.exe")},
        {QStringLiteral("08. 銷 售 分 析 管 理 系 統"), QStringLiteral("zsalesdeskx.exe")},
        {QStringLiteral("10. 會 計 帳 務 管 理 系 統"), QStringLiteral("zledgerdeskx.exe")},
        {QStringLiteral("12. 系 統 安 全 管 理 系 統"), QStringLiteral("zguarddeskx.exe")},
        {QStringLiteral("14."), QString()},
        {QStringLiteral("16.主畫面                  "), PortalPackage},
    };
    return list;
}

// The question is put only on a special PC, and Yes means the web site.
ProgramUpdate::Route ProgramUpdate::chooseRoute(bool specialPc, Prompter &prompter)
{
    if (!specialPc)
        return Route::WebSite;
    return prompter.confirm(QStringLiteral("是否經由網站更新? Yes-網站, No-Unix")) ? Route::WebSite
                                                                                   : Route::UpdateServer;
}

// Unless setRunner() replaces it, the package is started without arguments, in the directory
// passed along.
ProgramUpdate::ProgramUpdate(PdUpdate &ftp, Prompter &prompter)
    : m_ftp(ftp), m_prompter(prompter), m_run([](const QString &program, const QString &directory) {
          return runProgram(program, {}, directory);
      })
{}

QString ProgramUpdate::windowCode()
{
    return Settings::instance().value(QStringLiteral("network/update_window_code"));
}

// The directory is created when missing, so a first download has somewhere to go.
QString ProgramUpdate::programDirectory()
{
    const QString dir = WinPath::map(PdUpdate::ProgramDirectory);
    QDir().mkpath(dir);
    return dir;
}

void ProgramUpdate::status(const QString &text) const
{
    if (m_status)
        m_status(text);
}

bool ProgramUpdate::isConnected() const
{
    return m_ftp.isConnected();
}

ProgramUpdate::Connection ProgramUpdate::toggleConnection(const QString &typedCode)
{
    // The empty entry is refused on its own account: with no code configured it would equal the
    // setting. The code is needed for disconnecting as well.
    if (typedCode != windowCode() || typedCode.isEmpty()) {
        m_prompter.warn(QStringLiteral("密碼錯誤!"));
        return Connection::WrongCode;
    }
    if (m_ftp.isConnected()) {
        m_ftp.disconnect();
        status(QString());
        return Connection::Disconnected;
    }
    status(QStringLiteral("和主機連線中.........."));
    if (!m_ftp.connectFun(m_unixAddress)) {
        status(QStringLiteral("連線失敗"));
        return Connection::Failed;
    }
    status(QStringLiteral("連線成功"));
    return Connection::Connected;
}

// For index 4 the server's /usr/proj/zpaydeskx.exe arrives as zpaydeskx.exe.part and its .sig as
// zpaydeskx.exe.part.sig. Each stage that fails returns through refuse(); an index out of range or
// an entry without a package returns Nothing before any transfer.
ProgramUpdate::Download ProgramUpdate::download(int index)
{
    if (index < 0 || index >= entries().size() || entries().at(index).package.isEmpty())
        return Download::Nothing;
    const QString package = entries().at(index).package;
    // A text-mode transfer may rewrite line ends, which would damage the program and make its
    // signature fail.
    m_ftp.setMode(Ftp::Mode::Binary);
    status(package + QStringLiteral(" 下載中 ..."));

    // Package and signature arrive under temporary names; only a package whose signature verifies is
    // renamed to its real name and started. Whatever else arrived is removed.
    const QDir dir(programDirectory());
    const QString target = dir.filePath(package);
    const QString partial = target + QStringLiteral(".part");
    const QString signature = partial + SignatureSuffix;
    auto discard = [&] {
        QFile::remove(partial);
        QFile::remove(signature);
    };
    // The user sees the same message for every cause; the actual reason goes only to the log.
    auto refuse = [&](const QString &why) {
        qCWarning(lcFtp) << "update package" << package << "refused:" << why;
        discard();
        m_prompter.warn(kNoNewVersion);
        status(QString());
        return Download::Refused;
    };
    // Clears what an interrupted earlier download may have left under the temporary names.
    discard();
    if (!m_ftp.isConnected() || !m_ftp.ftp().get(RemoteDirectory + package, partial))
        return refuse(m_ftp.errorString());
    if (!m_ftp.ftp().get(RemoteDirectory + package + SignatureSuffix, signature))
        return refuse(QStringLiteral("no signature on the server"));
    QString why;
    if (!PackageVerifier::verify(partial, signature, &why))
        return refuse(why);
    QFile::remove(signature);
    // QFile::rename() does not overwrite, so the previous program has to go first. This happens
    // only after the new one has been verified.
    QFile::remove(target);
    if (!QFile::rename(partial, target))
        return refuse(QStringLiteral("could not be put in place"));
    // A freshly downloaded file usually lacks the execute permission on Unix-like systems, and
    // starting it would fail.
    QFile::setPermissions(target,
                          QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    status(QString());
    // A failed start also counts as Refused, but the verified package stays under its real name,
    // because discard() touches only the temporary ones.
    if (!m_run(target, dir.absolutePath()))
        return refuse(QStringLiteral("could not be started"));
    // The portal's own package gets a separate result, so the caller can tell that the running
    // portal has to end.
    if (package == PortalPackage) {
        if (m_checkOut)
            m_checkOut();
        return Download::PortalReplaced;
    }
    return Download::Started;
}

} // namespace ravo::lobby
