/*
 * Reads and writes small local text files named by Windows paths, which WinPath turns into local
 * ones. Both text readers go through readControlFile, which bounds what is read, and then decode
 * the bytes in the local 8-bit encoding. The writer replaces the file as a whole.
 */
#include "platform/ConfigFile.h"

#include "platform/WinPath.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravo {

namespace {
QString stripLineEnd(QString line)
{
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}
} // namespace

// A key file linked to /dev/zero would be read forever, a FIFO would block the start-up.
std::optional<QByteArray> readControlFile(const QString &path, qint64 limit)
{
    // O_NONBLOCK lets the open of a FIFO return at once, so that the type check below can refuse
    // it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st = {};
    // Asks the open descriptor rather than the path, so the file checked is the file read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray content;
    char buffer[4096];
    ssize_t n = 0;
    // With a limit of 5000 the first full read adds 4096 bytes and the second at most 904.
    while (content.size() < limit && (n = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, qsizetype(std::min<qint64>(n, limit - content.size())));
    ::close(fd);
    return content;
}

QString readConfigValue(const QString &fileName, const QString &key)
{
    const std::optional<QByteArray> content =
        readControlFile(WinPath::map(QStringLiteral("c:\\ravo\\pub\\") + fileName + QStringLiteral(".txt")));
    if (!content)
        return {};
    QString found;
    for (const QByteArray &raw : content->split('\n')) {
        const QString line = stripLineEnd(QString::fromLocal8Bit(raw));
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and those with an empty key; "a=1=2" gives the key "a" and the
        // value "1=2".
        if (eq <= 0)
            continue;
        if (line.left(eq) == key)
            found = line.mid(eq + 1);
    }
    return found;
}

QString readFirstLine(const QString &windowsPath)
{
    const std::optional<QByteArray> content = readControlFile(WinPath::map(windowsPath));
    if (!content)
        return {};
    const qsizetype end = content->indexOf('\n');
    return stripLineEnd(QString::fromLocal8Bit(end < 0 ? *content : content->left(end)));
}

bool writeOnlyLine(const QString &windowsPath, const QString &text)
{
    QSaveFile file(WinPath::mapForWriting(windowsPath));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The write results need no check here: QSaveFile remembers an error, and commit() then
    // returns false and leaves the old file.
    file.write(text.toLocal8Bit());
    file.write("\r\n");
    return file.commit();
}

} // namespace ravo
