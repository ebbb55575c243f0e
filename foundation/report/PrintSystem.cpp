#include "foundation/report/PrintSystem.h"

#include <cups/cups.h>

namespace ravo {

namespace {

// Qt names a CUPS instance "queue/instance"; jobs belong to the queue.
QByteArray queueOf(const QString &printer)
{
    return printer.section(QLatin1Char('/'), 0, 0).toUtf8();
}

template <typename Visit> void forEachJob(const QString &printer, Visit visit)
{
    cups_job_t *jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queueOf(printer).constData(), 1, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
        visit(jobs[i]);
    cupsFreeJobs(count, jobs);
}

} // namespace

bool PrintSystem::knows(const QString &printer)
{
    if (printer.isEmpty())
        return false;
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queueOf(printer).constData(), nullptr);
    if (!dest)
        return false;
    cupsFreeDests(1, dest);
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
    const QString refusal = QString::fromUtf8(cupsLastErrorString());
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
