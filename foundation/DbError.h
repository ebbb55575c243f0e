#pragma once

#include <QString>

namespace ravo {

// What went wrong in the data layer: the text for the user, the driver's own words, the statement and
// where it came from. The data layer returns it; only windows show it.
struct DbError
{
    QString userMessage;
    QString driverText;
    QString sql;
    QString where;

    bool isError() const { return !driverText.isEmpty() || !userMessage.isEmpty(); }
    explicit operator bool() const { return isError(); }

    // The message a window shows: the user's text when one was set, else the driver's.
    QString text() const { return userMessage.isEmpty() ? driverText : userMessage; }
    QString detail() const;
};

} // namespace ravo
