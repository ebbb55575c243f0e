#pragma once

#include <QString>

namespace ravo {

// What the print system did with a document the printer engine handed over. Qt's CUPS engine drops
// the answer of the spooler, so a queue that refuses jobs looks like a good print; the report engine
// asks CUPS itself before anything counts as printed.
class PrintSystem
{
public:
    // Whether `printer` is a destination of the print system (and so can be asked about its jobs).
    static bool knows(const QString &printer);
    // The newest job id of this user on `printer`; 0 when there is none. Taken before printing.
    static int newestJobId(const QString &printer);
    // After printing: true when a job of this user newer than `before` was created on `printer` and
    // was neither aborted nor cancelled (waiting, printing, stopped or done all count: the spooler
    // has it). `why` gets the print system's words otherwise.
    static bool jobAccepted(const QString &printer, int before, QString *why);
};

} // namespace ravo
