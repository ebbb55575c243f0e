// Several sessions in one process, each bound to the thread that works on it (the load simulator):
// a binding that leaked to another thread, or outlived its scope, would have one session write
// under another's user, company or connection.
#include "foundation/Connections.h"
#include "foundation/DbUrl.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace ravo;

namespace {

// Runs `work` on a thread of its own and waits for it.
template <typename Work> void onThread(Work work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    QVERIFY(thread->wait(10000));
}

} // namespace

class TestThreadSessions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { SessionContext::current().reset(); }

    void contextBoundToItsThreadAndScope()
    {
        SessionContext::current().user_id = QStringLiteral("main");
        QString seenInside, seenAfter, seenNested;
        onThread([&] {
            SessionContext session;
            session.user_id = QStringLiteral("ls0001");
            {
                SessionContext::ThreadOverride bound(session);
                SessionContext other;
                other.user_id = QStringLiteral("ls0002");
                {
                    SessionContext::ThreadOverride nested(other);
                    seenNested = SessionContext::current().user_id;
                }
                seenInside = SessionContext::current().user_id;
                SessionContext::current().bran_comp = QStringLiteral("A00001");
            }
            seenAfter = SessionContext::current().user_id;
        });
        QCOMPARE(seenNested, QStringLiteral("ls0002"));
        QCOMPARE(seenInside, QStringLiteral("ls0001"));
        // Outside the scope the thread sees the process's context again, and nothing the session
        // wrote reached it.
        QCOMPARE(seenAfter, QStringLiteral("main"));
        QCOMPARE(SessionContext::current().user_id, QStringLiteral("main"));
        QVERIFY(SessionContext::current().bran_comp.isEmpty());
    }

    void connectionNamesMappedOnTheirThreadOnly()
    {
        QTemporaryDir dir;
        QString mappedName, mappedOther;
        bool mappedOpen = false, unmappedOpen = true;
        onThread([&] {
            DbUrl url;
            url.kind = DbUrl::Kind::SQLite;
            url.path = dir.filePath(QStringLiteral("pc.db"));
            DbError e;
            QVERIFY(openDbUrl(url, QStringLiteral("s7.DBS0"), true, &e));
            {
                Connections::ThreadNames names({{Connections::DBS0, QStringLiteral("s7.DBS0")}});
                const Db db = Connections::instance().db(Connections::DBS0);
                mappedName = db.connectionName();
                mappedOpen = Connections::instance().isOpen(Connections::DBS0);
                // DBSP stands for DBS0, and so for the session's own connection.
                mappedOther = Connections::instance().db(Connections::DBSP).connectionName();
            }
            unmappedOpen = Connections::instance().isOpen(Connections::DBS0);
            QSqlDatabase::database(QStringLiteral("s7.DBS0"), false).close();
            QSqlDatabase::removeDatabase(QStringLiteral("s7.DBS0"));
        });
        QCOMPARE(mappedName, QStringLiteral("s7.DBS0"));
        QCOMPARE(mappedOther, QStringLiteral("s7.DBS0"));
        QVERIFY(mappedOpen);
        QVERIFY(!unmappedOpen);
        QVERIFY(!Connections::instance().isOpen(Connections::DBS0));
    }

    void libraryStateKeptPerThread()
    {
        ImLib::instance().setLockRefusalAnswer(0);
        int seenInside = -1;
        onThread([&] {
            ImLib::ThreadInstance own;
            ImLib::instance().setLockRefusalAnswer(1);
            seenInside = ImLib::instance().lockRefusalAnswer();
        });
        QCOMPARE(seenInside, 1);
        QCOMPARE(ImLib::instance().lockRefusalAnswer(), 0);
    }
};

QTEST_GUILESS_MAIN(TestThreadSessions)
#include "tst_threadsessions.moc"
