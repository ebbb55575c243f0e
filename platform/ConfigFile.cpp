#include "platform/ConfigFile.h"

#include "platform/WinPath.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace ravo {

namespace {
QString stripLineEnd(QString line)
{
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}
} // namespace

QString readConfigValue(const QString &fileName, const QString &key)
{
    QFile file(WinPath::map(QStringLiteral("c:\\ravo\\pub\\") + fileName + QStringLiteral(".txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString found;
    while (!file.atEnd()) {
        const QString line = stripLineEnd(QString::fromLocal8Bit(file.readLine()));
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        if (line.left(eq) == key)
            found = line.mid(eq + 1);
    }
    return found;
}

QString readFirstLine(const QString &windowsPath)
{
    QFile file(WinPath::map(windowsPath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return stripLineEnd(QString::fromLocal8Bit(file.readLine()));
}

bool writeOnlyLine(const QString &windowsPath, const QString &text)
{
    QSaveFile file(WinPath::mapForWriting(windowsPath));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toLocal8Bit());
    file.write("\r\n");
    return file.commit();
}

} // namespace ravo
