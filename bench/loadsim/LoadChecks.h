#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <vector>

namespace ravo::loadsim {

// The value below which `p` per cent of the samples lie, by nearest rank: the smallest sample that
// at least p % of all samples do not exceed. No interpolation, so p99 of 100 samples is the 99th and
// never a value nobody measured. Empty input gives 0.
double percentile(std::vector<double> samples, double p);

// The values that occur more than once, each named once, sorted.
QStringList duplicates(const QStringList &values);

// Who holds which record lock, as the sessions report it between taking the server's lock and
// giving it back. A second holder of a key while the first has not let go is a lock the server
// handed out twice. Shared by the simulator's threads.
class LockLedger
{
public:
    // False (and counted) when another session holds `key` already.
    bool taken(const QString &key, int session);
    // Only the holder's release counts; a release by anyone else is counted as a fault too.
    void released(const QString &key, int session);
    int doubleLocks() const;
    int held() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, int> m_holders;
    int m_doubles = 0;
};

} // namespace ravo::loadsim
