/*
 * Stamps menu activity in the session context and closes the run's log row.
 */
#include "foundation/shell/ShellCheckOut.h"

#include "foundation/Clock.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"

namespace ravo {

void ShellCheckOut::noteMenuChoice()
{
    SessionContext::current().last_click_time = Clock::current().pcNow();
}

bool ShellCheckOut::checkOut(bool centralOpen)
{
    if (m_checkedOut)
        return false;
    // Set before the checks below, so a call with the central connection closed still uses up the
    // single attempt.
    m_checkedOut = true;
    const int logId = SessionContext::current().log_id;
    if (!centralOpen || logId <= 0)
        return false;
    return ImLib::instance().closeSessionLog(logId);
}

} // namespace ravo
