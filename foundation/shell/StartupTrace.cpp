/*
 * Logs each start step with the time since the first call and since the last step printed; the
 * clock starts even while the category is silent.
 */
#include "foundation/shell/StartupTrace.h"

#include <QElapsedTimer>

Q_LOGGING_CATEGORY(lcStartup, "ravo.startup", QtWarningMsg)

namespace ravo::StartupTrace {

void mark(const char *step)
{
    static QElapsedTimer sinceMain;
    static qint64 previousNs = 0;
    if (!sinceMain.isValid())
        sinceMain.start();
    if (!lcStartup().isInfoEnabled())
        return;
    const qint64 ns = sinceMain.nsecsElapsed();
    qCInfo(lcStartup, "%8.1f ms  %+7.1f  %s", ns / 1e6, (ns - previousNs) / 1e6, step);
    previousNs = ns;
}

} // namespace ravo::StartupTrace
