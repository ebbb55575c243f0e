#include "foundation/SessionContext.h"

namespace ravo {

SessionContext &SessionContext::current()
{
    static SessionContext context;
    return context;
}

void SessionContext::reset()
{
    *this = SessionContext{};
}

} // namespace ravo
