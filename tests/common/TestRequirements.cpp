/*
 * Reads from the environment whether missing servers and tools count as failures, and reports each
 * reason for a skip once per process.
 */
#include "tests/common/TestRequirements.h"

#include <QSet>

#include <cstdio>

namespace ravo::test {

bool everythingRequired()
{
    return qEnvironmentVariableIntValue("RAVO_TEST_REQUIRE_ALL") == 1;
}

void noteSkipped(const QByteArray &why)
{
    static QSet<QByteArray> told;
    if (told.contains(why))
        return;
    told.insert(why);
    std::fprintf(stderr, "RAVO-SKIPPED: %s\n", why.constData());
    std::fflush(stderr);
}

} // namespace ravo::test
