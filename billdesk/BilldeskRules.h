#pragma once

#include "foundation/sessionlog/RunControl.h"
#include "foundation/shell/ShellCheckOut.h"
#include "foundation/shell/ModuleStartUp.h"

#include <QString>

#include <memory>

namespace ravo::billdesk {

// The claim program's shell without its widgets: the modules' start-up with this program's values,
// the run control of its one-second timer and the check-out at the end.
class BilldeskRules
{
public:
    static const QString Version;          // "v.99.09.16"
    static const QString ProjectId;        // "billdeskx"
    static const QString ProgramId;        // "billdesk"
    static const QString SystemTitle;      // " 應收帳請款作業 "
    static const QString ApplicationTitle; // "應收帳款請款作業"
    static const QString InitialCaption;   // "billdeskForm 應收帳請款作業"
    static const QString ClosingAnnouncement;

    static ModuleStartUp::Values startUpValues();

    // At window creation and show.
    static void disconnect();
    void prepareShow();

    ModuleStartUp::Result startUp(const QString &userId, const QString &portalVersion,
                                  const ModuleStartUp::StatusSink &status = {});

    // One pass of the one-second timer.
    RunControl::TickResult tick(bool centralOpen);
    // Every menu entry counts as activity.
    void noteMenuChoice();
    // Only the first call does anything; true when the session log row was checked out.
    bool checkOut(bool centralOpen);

private:
    std::unique_ptr<RunControl> m_runControl;
    ShellCheckOut m_checkOut;
};

} // namespace ravo::billdesk
