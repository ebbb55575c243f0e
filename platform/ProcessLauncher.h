#pragma once

#include <QString>
#include <QStringList>

namespace ravo {

// Starts a program detached, with an argument list and working directory, never through a shell.
// Returns false when the program could not be started; what it does afterwards is its own affair.
bool runProgram(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                qint64 *pid = nullptr);

} // namespace ravo
