#pragma once

namespace ravo {

// The end of a module's run every shell shares: menu choices count as activity for the idle notice,
// and the session log row is checked out once, and only while the central connection is open.
class ShellCheckOut
{
public:
    static void noteMenuChoice();
    // Only the first call does anything; true when the session log row was checked out.
    bool checkOut(bool centralOpen);

private:
    bool m_checkedOut = false;
};

} // namespace ravo
