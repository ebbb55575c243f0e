#include "mailbox/MailProgram.h"

#include "foundation/Prompter.h"
#include "platform/ProcessLauncher.h"
#include "platform/WinPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace ravo::mailbox {

const QString MailProgram::WindowsPath = QStringLiteral("c:\\ravo\\pub\\proj\\postx.exe");

namespace {

QString programFile()
{
    const QString mapped = WinPath::map(MailProgram::WindowsPath);
    if (QFileInfo::exists(mapped))
        return mapped;
    // Installed without the Windows suffix, as our own programs are on this platform.
    const QString bare = mapped.chopped(4);
    return QFileInfo::exists(bare) ? bare : QString();
}

// The user's desktop folder as the XDG user-dirs name it, else ~/Desktop.
QString desktopFolder()
{
    const QString configured = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return configured.isEmpty() ? QDir::home().filePath(QStringLiteral("Desktop")) : configured;
}

// Desktop Entry values are strings with escapes; a path with blanks is quoted for Exec.
QString execQuoted(const QString &path)
{
    QString s = path;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

bool MailProgram::exists()
{
    return !programFile().isEmpty();
}

QString MailProgram::desktopEntryPath()
{
    return QDir(desktopFolder()).filePath(QStringLiteral("postx.desktop"));
}

bool MailProgram::createDesktopEntry()
{
    const QString program = programFile();
    if (program.isEmpty())
        return false;
    const QString path = desktopEntryPath();
    if (QFileInfo::exists(path))
        return false;
    if (!Prompter::current().confirm(QStringLiteral("是否建立捷徑<個人郵件系統>?")))
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << QStringLiteral("個人郵件系統") << "\n"
        << "Comment=" << QStringLiteral("個人郵件系統") << "\n"
        << "Exec=" << execQuoted(program) << " P\n"
        << "Path=" << QFileInfo(program).absolutePath() << "\n"
        << "Terminal=false\n";
    out.flush();
    f.close();
    // Desktops only start entries their owner may execute.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return true;
}

bool MailProgram::start()
{
    const QString program = programFile();
    return !program.isEmpty() &&
           runProgram(program, {QStringLiteral("P")}, QFileInfo(program).absolutePath());
}

} // namespace ravo::mailbox
