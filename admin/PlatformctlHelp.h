#pragma once

#include <QString>

namespace ravo::admin {

// One text for the terminal and the manual page, so the two never tell different stories.
QString platformctlOverview();
// Empty when `command` is not one of the tool's commands.
QString platformctlCommandHelp(const QString &command);
// The manual page (roff, section 1) built from the same text.
QString platformctlManPage(const QString &version);

} // namespace ravo::admin
