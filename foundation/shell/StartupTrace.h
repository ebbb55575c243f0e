#pragma once

#include <QLoggingCategory>

// Where a module's start spends its time, for an operator asking why a PC starts slowly:
// QT_LOGGING_RULES="ravo.startup.info=true" prints each step with the milliseconds since main().
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace ravo::StartupTrace {

// The first call fixes the zero; main() makes it first thing.
void mark(const char *step);

} // namespace ravo::StartupTrace
