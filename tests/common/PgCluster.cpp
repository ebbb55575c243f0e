/*
 * Runs a PostgreSQL server for a single test by handing start, stop, restart, halt and resume to a
 * bash script. start() looks for a port, keeps it in `m_port` and sets `m_started`. url() and
 * urlText() build the address from that port, so they are of use only after start() has returned
 * true. restart(), halt() and resume() name the same data folder that start() used.
 */
#include "tests/common/PgCluster.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>

namespace ravo::test {

namespace {

constexpr int FirstPort = 55600;

// The probe stops listening when it goes out of scope, which leaves the port open for the server.
bool portIsFree(int port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, quint16(port));
}

QString serverScript()
{
    return QDir(QStringLiteral(RAVO_SOURCE_DIR)).filePath(QStringLiteral("scripts/pg-test-server.sh"));
}

} // namespace

PgCluster::~PgCluster()
{
    if (m_started)
        script({QStringLiteral("stop"), m_dir.path()});
}

bool PgCluster::expected()
{
    return !qgetenv("RAVO_TEST_PG_URL").isEmpty();
}

bool PgCluster::script(const QStringList &args, QString *output) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), QStringList{serverScript()} + args);
    // A script still running after 120 seconds counts as failed, as do a crash and a non-zero exit
    // code.
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

bool PgCluster::start(QString *whyNot)
{
    if (!QDir(QStringLiteral("/usr/lib/postgresql")).exists()) {
        *whyNot = QStringLiteral("PostgreSQL is not installed");
        return false;
    }
    if (!m_dir.isValid()) {
        *whyNot = QStringLiteral("no scratch directory");
        return false;
    }
    // The cluster lives in a subfolder, which the script hands to the postgres user. Two test
    // programs may pick the same free port at once: a start that loses the race tries the next one.
    const QString data = QDir(m_dir.path()).filePath(QStringLiteral("cluster"));
    // QTemporaryDir opens its folder to the owner alone, but the postgres user has to pass through
    // it to reach the subfolder.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    int tries = 0;
    for (int port = FirstPort; port < FirstPort + 200 && tries < 3; ++port) {
        if (!portIsFree(port))
            continue;
        // Busy ports do not use up a try: up to 200 ports are probed, but at most three starts are
        // made.
        ++tries;
        QString output;
        if (script({QStringLiteral("start"), data, QString::number(port)}, &output)) {
            m_port = port;
            m_started = true;
            return true;
        }
        // The next try uses the same `data` folder, so what the failed start left there is cleared
        // first.
        script({QStringLiteral("stop"), data});
        QDir(data).removeRecursively();
        *whyNot = QStringLiteral("the test cluster did not start: ") + output;
    }
    // Output kept from a failed start says more than this general reason, so it is not
    // overwritten.
    if (whyNot->isEmpty())
        *whyNot = QStringLiteral("no free port");
    return false;
}

bool PgCluster::restart()
{
    return script({QStringLiteral("restart"), QDir(m_dir.path()).filePath(QStringLiteral("cluster"))});
}

bool PgCluster::halt()
{
    return script({QStringLiteral("halt"), QDir(m_dir.path()).filePath(QStringLiteral("cluster"))});
}

bool PgCluster::resume()
{
    return script({QStringLiteral("resume"), QDir(m_dir.path()).filePath(QStringLiteral("cluster"))});
}

DbUrl PgCluster::url() const
{
    return DbUrl::parse(urlText());
}

QString PgCluster::urlText() const
{
    return QStringLiteral("postgresql://postgres@127.0.0.1:%1/postgres").arg(m_port);
}

} // namespace ravo::test
