/*
 * Evaluates what a load run collected: latency percentiles, values handed out more than once, and
 * a ledger of lock holders. The ledger's methods take its mutex, so worker threads can report
 * while totals are read.
 */
#include "bench/loadsim/LoadChecks.h"

#include <algorithm>
#include <cmath>

namespace ravo::loadsim {

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // p95 of 10 samples: ceil(9.5) = 10, index 9. Clamping keeps p = 0 on the first sample.
    const double rank = std::ceil(p / 100.0 * double(samples.size()));
    const std::size_t index = std::size_t(std::clamp(rank, 1.0, double(samples.size()))) - 1;
    return samples[index];
}

QStringList duplicates(const QStringList &values)
{
    QStringList sorted = values;
    std::sort(sorted.begin(), sorted.end());
    QStringList out;
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        // Equal values are neighbours after sorting; checking the last output names a triple once.
        if (sorted[i] == sorted[i - 1] && (out.isEmpty() || out.last() != sorted[i]))
            out << sorted[i];
    }
    return out;
}

bool LockLedger::taken(const QString &key, int session)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_holders.constFind(key);
    // The first holder stays recorded; the same session may take its key again.
    if (it != m_holders.constEnd() && it.value() != session) {
        ++m_doubles;
        return false;
    }
    m_holders.insert(key, session);
    return true;
}

void LockLedger::released(const QString &key, int session)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_holders.find(key);
    if (it == m_holders.end())
        return;
    if (it.value() != session) {
        ++m_doubles;
        return;
    }
    m_holders.erase(it);
}

int LockLedger::doubleLocks() const
{
    QMutexLocker lock(&m_mutex);
    return m_doubles;
}

int LockLedger::held() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_holders.size());
}

} // namespace ravo::loadsim
