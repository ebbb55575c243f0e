#pragma once

#include <QByteArray>
#include <QTest>

namespace ravo::test {

// Whether the run requires every server and tool the tests use (scripts/test.sh sets
// RAVO_TEST_REQUIRE_ALL=1): a missing one is then a failure, never a quiet skip.
bool everythingRequired();

// Writes "RAVO-SKIPPED: why" once per reason; CTest marks a test whose output has such a line as
// skipped, so a run by hand without a server shows it in its summary.
void noteSkipped(const QByteArray &why);

} // namespace ravo::test

// For a test that needs a server or a tool: fails under scripts/test.sh when `condition` is false,
// otherwise skips visibly.
#define RAVO_REQUIRE(condition, why)                                                                         \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            const QByteArray ravoWhy_ = QByteArray(why);                                                     \
            if (ravo::test::everythingRequired())                                                            \
                QFAIL(QByteArray("required by scripts/test.sh but missing: " + ravoWhy_).constData());       \
            ravo::test::noteSkipped(ravoWhy_);                                                               \
            QSKIP(ravoWhy_.constData());                                                                     \
        }                                                                                                    \
    } while (false)
