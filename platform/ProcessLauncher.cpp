/*
 * Starts a detached process without waiting for it to finish; an empty working directory leaves
 * the child in the caller's current one.
 */
#include "platform/ProcessLauncher.h"

#include <QProcess>

namespace ravo {

bool runProgram(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                qint64 *pid)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    return process.startDetached(pid);
}

} // namespace ravo
