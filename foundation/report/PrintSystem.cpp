#include "foundation/report/PrintSystem.h"

#include "platform/LateLibrary.h"

#include <cups/cups.h>

namespace ravo {

namespace {

// CUPS is bound when a print first asks about it, not linked: linked, the library and what it needs
// (TLS, Kerberos, Avahi) were loaded at every start of every program, for the few that print.
struct Cups
{
    decltype(&::cupsGetJobs2) getJobs = nullptr;
    decltype(&::cupsFreeJobs) freeJobs = nullptr;
    decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&::cupsFreeDests) freeDests = nullptr;
    decltype(&::cupsLastErrorString) lastErrorString = nullptr;
    bool complete = false;
};

// Without the library Qt cannot print through CUPS either; a printer is then simply not one of its
// destinations.
const Cups &cups()
{
    static const Cups bound = [] {
        Cups c;
        LateLibrary library("libcups.so.2");
        library.bind(c.getJobs, "cupsGetJobs2");
        library.bind(c.freeJobs, "cupsFreeJobs");
        library.bind(c.getNamedDest, "cupsGetNamedDest");
        library.bind(c.freeDests, "cupsFreeDests");
        library.bind(c.lastErrorString, "cupsLastErrorString");
        c.complete = library.complete();
        return c;
    }();
    return bound;
}

// Qt names a CUPS instance "queue/instance"; jobs belong to the queue.
QByteArray queueOf(const QString &printer)
{
    return printer.section(QLatin1Char('/'), 0, 0).toUtf8();
}

template <typename Visit> void forEachJob(const QString &printer, Visit visit)
{
    if (!cups().complete)
        return;
    cups_job_t *jobs = nullptr;
    const int count =
        cups().getJobs(CUPS_HTTP_DEFAULT, &jobs, queueOf(printer).constData(), 1, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
        visit(jobs[i]);
    cups().freeJobs(count, jobs);
}

} // namespace

bool PrintSystem::knows(const QString &printer)
{
    if (printer.isEmpty() || !cups().complete)
        return false;
    cups_dest_t *dest = cups().getNamedDest(CUPS_HTTP_DEFAULT, queueOf(printer).constData(), nullptr);
    if (!dest)
        return false;
    cups().freeDests(1, dest);
    return true;
}

int PrintSystem::newestJobId(const QString &printer)
{
    int newest = 0;
    forEachJob(printer, [&](const cups_job_t &job) { newest = qMax(newest, job.id); });
    return newest;
}

bool PrintSystem::jobAccepted(const QString &printer, int before, QString *why)
{
    // The spooler's answer to the engine's submission, as long as nothing has asked CUPS since.
    const QString refusal = cups().complete ? QString::fromUtf8(cups().lastErrorString()) : QString();
    bool found = false;
    bool accepted = false;
    forEachJob(printer, [&](const cups_job_t &job) {
        if (job.id <= before)
            return;
        found = true;
        if (job.state != IPP_JSTATE_CANCELED && job.state != IPP_JSTATE_ABORTED)
            accepted = true;
        else if (why)
            *why = QStringLiteral("job %1 %2")
                       .arg(job.id)
                       .arg(job.state == IPP_JSTATE_CANCELED ? QStringLiteral("cancelled")
                                                             : QStringLiteral("aborted"));
    });
    if (!found && why)
        *why = refusal.isEmpty() ? QStringLiteral("no job was created") : refusal;
    return accepted;
}

} // namespace ravo
