#include "platform/MachineInfo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSysInfo>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace ravo {

QString normalizePcName(const QString &rawName)
{
    return rawName.trimmed().toLower();
}

QString pcName()
{
    const QByteArray env = qgetenv("RAVO_PC_NAME");
    return normalizePcName(env.isEmpty() ? QSysInfo::machineHostName() : QString::fromLocal8Bit(env));
}

bool otherCopyOfThisProgramRuns()
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString ownPid = QString::number(QCoreApplication::applicationPid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid == ownPid || !pid.front().isDigit())
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == self)
            return true;
    }
    return false;
}

QString localIpAddress()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (!(iface.flags() & QNetworkInterface::IsUp) || (iface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
                return ip.toString();
        }
    }
    return {};
}

QString processorSignature()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return QStringLiteral("%1").arg(eax, 8, 16, QLatin1Char('0')).toUpper();
#endif
    const QByteArray id = QSysInfo::machineUniqueId();
    const QByteArray hash = QCryptographicHash::hash(id.isEmpty() ? QByteArray("ravo") : id,
                                                     QCryptographicHash::Sha1);
    return QString::fromLatin1(hash.toHex().left(8)).toUpper();
}

} // namespace ravo
