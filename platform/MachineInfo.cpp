/*
 * Gathers facts about this machine and its processes: a normalised name, another running copy, a
 * local address and an eight-digit signature. The functions ask the system afresh and keep nothing
 * between calls.
 */
#include "platform/MachineInfo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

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
    // A non-empty RAVO_PC_NAME takes precedence over the host name; " PC-01 " becomes "pc-01".
    const QByteArray env = qgetenv("RAVO_PC_NAME");
    return normalizePcName(env.isEmpty() ? QSysInfo::machineHostName() : QString::fromLocal8Bit(env));
}

// Compares the executable behind each numbered /proc entry with its own, leaving out its own
// process id.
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

// The system's own list, not Qt's network module: that module and what it loads cost every program's
// start for this one address.
QString localIpAddress()
{
    ifaddrs *addresses = nullptr;
    if (getifaddrs(&addresses) != 0)
        return {};
    QString found;
    for (const ifaddrs *a = addresses; a && found.isEmpty(); a = a->ifa_next) {
        // An interface may have no address, so the null test comes first. Only IPv4 on an
        // interface that is up and not loopback counts.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP) ||
            (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const in_addr ip = reinterpret_cast<const sockaddr_in *>(a->ifa_addr)->sin_addr;
        char text[INET_ADDRSTRLEN] = {};
        if ((ntohl(ip.s_addr) >> 24) != 127 && inet_ntop(AF_INET, &ip, text, sizeof text))
            found = QString::fromLatin1(text);
    }
    freeifaddrs(addresses);
    return found;
}

QString processorSignature()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // CPUID leaf 1 returns the processor signature in eax, padded here to eight digits: 0x906EA
    // gives "000906EA".
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return QStringLiteral("%1").arg(eax, 8, 16, QLatin1Char('0')).toUpper();
#endif
    const QByteArray id = QSysInfo::machineUniqueId();
    // Without a machine id a fixed word is hashed, so the result still has eight digits.
    const QByteArray hash = QCryptographicHash::hash(id.isEmpty() ? QByteArray("ravo") : id,
                                                     QCryptographicHash::Sha1);
    return QString::fromLatin1(hash.toHex().left(8)).toUpper();
}

} // namespace ravo
