#include "foundation/credentials/ModuleArguments.h"

#include "foundation/credentials/DbLogin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravo {

namespace {
const QByteArray kTag = QByteArrayLiteral("ravo-handoff-1:");
constexpr qint64 kMaxHandOff = 4096;

const QString kHandOffPrefix = QStringLiteral("ravo-login-");

QString runtimeDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// Reads the one-time file and removes it. Only a file the portal could have written is taken: our
// name pattern, in this user's private runtime folder, a regular file of this user with one link and
// mode 0600. Anything else (a link, another user's or another program's file) is neither read nor
// deleted; `problem` says why.
QString readHandOffFile(const QByteArray &path, QString *problem)
{
    const QFileInfo info(QString::fromLocal8Bit(path));
    static const QRegularExpression name(QStringLiteral("^ravo-login-[A-Za-z0-9]{8}$"));
    const QString runtime = runtimeDirectory();
    if (runtime.isEmpty() || !name.match(info.fileName()).hasMatch() ||
        QFileInfo(info.absolutePath()).canonicalFilePath() != QFileInfo(runtime).canonicalFilePath()) {
        *problem =
            QStringLiteral("the password file is not a one-time file of the portal (ravo-login-* in %1);"
                           " it is left alone")
                .arg(runtime);
        return {};
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *problem = QStringLiteral("the one-time password file cannot be opened");
        return {};
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
        (st.st_mode & 07777) != 0600 || st.st_size > kMaxHandOff) {
        ::close(fd);
        *problem = QStringLiteral("the one-time password file is not a private file of this user (mode 0600);"
                                  " it is left alone");
        return {};
    }
    QByteArray content;
    char buffer[512];
    ssize_t n = 0;
    while (content.size() < kMaxHandOff && (n = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, n);
    // Overwritten before it goes, so the blocks do not keep it either.
    if (st.st_size > 0) {
        const int wfd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (wfd >= 0) {
            const QByteArray zeros(qsizetype(std::min<qint64>(qint64(st.st_size), kMaxHandOff)), '\0');
            if (::write(wfd, zeros.constData(), size_t(zeros.size())) < 0)
                qCWarning(lcLogin) << "the one-time password file could not be blanked";
            ::fsync(wfd);
            ::close(wfd);
        }
    }
    ::close(fd);
    ::unlink(path.constData());
    const QString password = ModuleArguments::passwordFromHandOff(content);
    content.fill('\0');
    return password;
}
} // namespace

QByteArray ModuleArguments::handOffContent(const QString &password)
{
    const QByteArray plain = password.toUtf8();
    QByteArray pad(plain.size(), '\0');
    for (char &c : pad)
        c = char(QRandomGenerator::system()->bounded(256));
    QByteArray mixed = plain;
    for (qsizetype i = 0; i < mixed.size(); ++i)
        mixed[i] = char(mixed.at(i) ^ pad.at(i));
    return kTag + pad.toBase64() + ':' + mixed.toBase64() + '\n';
}

QString ModuleArguments::passwordFromHandOff(const QByteArray &content)
{
    QByteArray line = content;
    const qsizetype end = line.indexOf('\n');
    if (end >= 0)
        line.truncate(end);
    if (line.endsWith('\r'))
        line.chop(1);
    if (!line.startsWith(kTag))
        return QString::fromUtf8(line); // written by hand: the first line is the password
    const QList<QByteArray> parts = line.mid(kTag.size()).split(':');
    if (parts.size() != 2)
        return {};
    const QByteArray pad = QByteArray::fromBase64(parts.at(0));
    QByteArray mixed = QByteArray::fromBase64(parts.at(1));
    if (pad.size() != mixed.size())
        return {};
    for (qsizetype i = 0; i < mixed.size(); ++i)
        mixed[i] = char(mixed.at(i) ^ pad.at(i));
    return QString::fromUtf8(mixed);
}

QString ModuleArguments::writeHandOffFile(const QString &password, const QString &directory)
{
    // The modules take such a file only from the private runtime folder, so there is no other place.
    const QString dir = directory.isEmpty() ? runtimeDirectory() : directory;
    if (dir.isEmpty())
        return {};
    // QTemporaryFile creates the file with owner-only permissions under an unguessable name.
    QTemporaryFile file(QDir(dir).filePath(kHandOffPrefix + QStringLiteral("XXXXXXXX")));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray content = handOffContent(password);
    if (file.write(content) != content.size() || !file.flush()) {
        file.remove();
        return {};
    }
    file.close();
    return QLatin1Char('@') + file.fileName();
}

ModuleArguments ModuleArguments::take(int argc, char **argv)
{
    ModuleArguments out;
    if (argc > 1 && argv[1])
        out.userId = QString::fromLocal8Bit(argv[1]);
    if (argc > 6 && argv[6])
        out.portalVersion = QString::fromLocal8Bit(argv[6]);
    if (argc > 2 && argv[2]) {
        char *arg = argv[2];
        const size_t length = std::strlen(arg);
        if (arg[0] == '@' && length > 1 && arg[1] != '@') {
            out.password = readHandOffFile(QByteArray(arg + 1), &out.handOffProblem);
            out.passwordFromFile = true;
            if (!out.handOffProblem.isEmpty())
                qCWarning(lcLogin).noquote() << out.handOffProblem;
        } else {
            // "@@" stands for a password that itself begins with "@".
            const qsizetype skip = (length > 1 && arg[0] == '@' && arg[1] == '@') ? 1 : 0;
            out.password = QString::fromLocal8Bit(arg + skip, qsizetype(length) - skip);
            // The argument strings are the memory that /proc/<pid>/cmdline and ps read.
            std::memset(arg, 0, length);
            if (length > 0)
                arg[0] = '*';
        }
    }
    if (!out.userId.isEmpty())
        qCInfo(lcLogin).noquote() << "login values taken from the command line for" << out.userId
                                  << (out.passwordFromFile ? "(password from a one-time file)" : "");
    return out;
}

} // namespace ravo
