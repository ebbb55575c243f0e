#pragma once

#include "foundation/DbUrl.h"

#include <QString>
#include <QTemporaryDir>

namespace ravo::test {

// A PostgreSQL cluster of the test's own, on the first free loopback port from 55600, so that a test
// can restart or stop its server without disturbing the server the other tests share. Stopped and
// removed when the object goes.
class PgCluster
{
public:
    PgCluster() = default;
    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    // Under scripts/test.sh a cluster is expected to start (the test fails otherwise); run by hand
    // without PostgreSQL the test may skip.
    static bool expected();

    bool start(QString *whyNot);
    // pg_ctl's fast restart, as a maintenance restart does it: every session is ended.
    bool restart();
    // The server goes away (halt) and comes back (resume) on the same port.
    bool halt();
    bool resume();

    int port() const { return m_port; }
    // The cluster's maintenance database as the superuser; the environment variable the test
    // databases are made from can point here.
    DbUrl url() const;
    QString urlText() const;

private:
    bool script(const QStringList &args, QString *output = nullptr) const;

    QTemporaryDir m_dir{QStringLiteral("/tmp/ravo-pgown.XXXXXX")};
    int m_port = 0;
    bool m_started = false;
};

} // namespace ravo::test
