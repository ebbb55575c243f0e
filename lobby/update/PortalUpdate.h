#pragma once

#include <functional>

class QWidget;

namespace ravo::lobby {

// The portal's "版本更新" button and its "手動更新設定" menu entry.
class PortalUpdate
{
public:
    struct Hooks
    {
        std::function<bool()> openWebSite;
        // Sets closing-after-update: the portal closes itself shortly after.
        std::function<void()> closeSoon;
        // Checks the portal's run out and ends it now (its own package replaces it).
        std::function<void()> checkOutAndEnd;
    };

    // On an ordinary PC the web site; on a special PC the user may choose the update server instead,
    // whose window opens modally over `portal`.
    static void run(QWidget *portal, bool specialPc, const Hooks &hooks);
    // Deletes the key file of selector "2" and tells the user to unpack the programs; the caller closes
    // the portal.
    static void manualReset();
};

} // namespace ravo::lobby
