#pragma once

#include <QStringList>
#include <QTextStream>

namespace ravo::admin {

// The operator's tool: init, demo, store-sim, add-user, reset-password, datasources.
// Returns the process exit code; problems go to `err` as one clear line each.
int runPlatformctl(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace ravo::admin
