/*
 * Decides which context current() returns: the calling thread's override if one is installed,
 * otherwise a single context shared by the process and created on first use.
 */
#include "foundation/SessionContext.h"

namespace ravo {

namespace {
thread_local SessionContext *t_override = nullptr;
}

SessionContext &SessionContext::current()
{
    if (t_override)
        return *t_override;
    static SessionContext context;
    return context;
}

// Remembers the override it replaces, so nested ones unwind in reverse order; the pointer is per
// thread, so destruction belongs on the same thread.
SessionContext::ThreadOverride::ThreadOverride(SessionContext &context) : m_previous(t_override)
{
    t_override = &context;
}

SessionContext::ThreadOverride::~ThreadOverride()
{
    t_override = m_previous;
}

void SessionContext::reset()
{
    *this = SessionContext{};
}

} // namespace ravo
