#pragma once

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/schema/SchemaBuilder.h"
#include "tests/common/TestDatabases.h"

#include <QTest>

namespace ravo::test {

// One session against a fresh central database: DBS0 and DBS on it (or DBS on a second database when
// the test must tell them apart), DBS2 on a fresh local file, a manual clock, a scripted prompter and
// a scripted timed notice.
class LibraryFixture
{
public:
    ManualClock clock;
    ScriptedPrompter prompter;
    QStringList notices;      // texts the timed notice showed
    QList<int> noticeAnswers; // answers it gives, 1 when the list runs dry (the notice timed out)
    DbUrl centralUrl;
    DbUrl companyUrl;
    DbUrl localUrl;

    LibraryFixture(const QString &engine, const QString &tag, bool separateCompanyDb = false)
    {
        SessionContext::current().reset();
        Clock::setCurrent(&clock);
        Prompter::setCurrent(&prompter);
        setTimedNoticeHandler([this](const QString &text) {
            notices << text;
            return noticeAnswers.isEmpty() ? 1 : noticeAnswers.takeFirst();
        });
        centralUrl = freshDatabase(engine, tag);
        prepare(centralUrl, Connections::DBS0);
        companyUrl = centralUrl;
        if (separateCompanyDb) {
            companyUrl = freshDatabase(engine, tag + QStringLiteral("co"));
            prepare(companyUrl, Connections::DBS);
        } else {
            openOrFail(centralUrl, Connections::DBS);
        }
        localUrl = freshDatabase(QStringLiteral("sqlite"), tag + QStringLiteral("local"));
        openOrFail(localUrl, Connections::DBS2);

        ImLib::instance().initialize();
        SessionContext &ctx = SessionContext::current();
        ctx.user_id = QStringLiteral("u1");
        ctx.user_name = QStringLiteral("王小明");
        ctx.bran_comp = QStringLiteral("100001");
        ctx.pc_name = QStringLiteral("pc-one");
        ctx.log_id = 11;
        ctx.net_selector = QStringLiteral("2");
    }

    ~LibraryFixture()
    {
        setTimedNoticeHandler(nullptr);
        Clock::setCurrent(nullptr);
        Prompter::setCurrent(nullptr);
        SessionContext::current().reset();
        for (const QString &name : {Connections::DBS0, Connections::DBS, Connections::DBS2})
            Connections::instance().close(name);
    }

    Db central() const { return Db(Connections::DBS0); }
    Db company() const { return Db(Connections::DBS); }
    Db local() const { return Db(Connections::DBS2); }

    // Runs a statement of the test's own fixture and fails the test when it does not work.
    static void exec(const Db &db, const QString &sql, const Params &params = {})
    {
        DbError e;
        if (!db.run(sql, params, &e))
            QFAIL(qPrintable(e.detail()));
    }

private:
    static void prepare(const DbUrl &url, const QString &name)
    {
        const Db db = openOrFail(url, name);
        DbError e;
        if (!schema::SchemaBuilder(db, schema::central()).upgrade(&e))
            qFatal("schema: %s", qPrintable(e.detail()));
    }
};

} // namespace ravo::test
