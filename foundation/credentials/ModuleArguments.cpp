#include "foundation/credentials/ModuleArguments.h"

#include "foundation/credentials/DbLogin.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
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

// Reads the one-time file and removes it. Only a regular file of this user that nobody else may read
// is taken; anything else (a link, another user's file) is neither read nor deleted.
QString readHandOffFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcLogin) << "the one-time password file cannot be opened";
        return {};
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        qCWarning(lcLogin) << "the one-time password file is not a file of this user; left alone";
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
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        qCWarning(lcLogin) << "the one-time password file was readable by others; its password is not used";
        return {};
    }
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
    QString dir = directory;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // QTemporaryFile creates the file with owner-only permissions under an unguessable name.
    QTemporaryFile file(QDir(dir).filePath(QStringLiteral("ravo-login-XXXXXXXX")));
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
        if (arg[0] == '@' && length > 1) {
            out.password = readHandOffFile(QByteArray(arg + 1));
            out.passwordFromFile = true;
        } else {
            out.password = QString::fromLocal8Bit(arg, qsizetype(length));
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
