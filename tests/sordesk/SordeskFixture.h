#pragma once

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/schema/SchemaBuilder.h"
#include "platform/ConfigFile.h"
#include "platform/OdbcDataSources.h"
#include "platform/WinPath.h"
#include "tests/common/TestDatabases.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTest>

namespace ravo::test {

// A supplier about to start the platform: a fresh central database reachable as "posdata", with the
// project rows, the user, the company and the time limits a start needs; DBS0 and DBS log in with the
// test server's own user (the credential composition has tests of its own). Manual clock, scripted
// prompter and a scripted timed notice.
class SordeskFixture
{
public:
    static inline const QString User = QStringLiteral("u0200010");
    static inline const QString UserName = QStringLiteral("王小明");
    static inline const QString Company = QStringLiteral("200010");
    static inline const QString CompanyName = QStringLiteral("大同食品股份有限公司");
    static inline const QString PortalVersion = QStringLiteral("v100.07.07");
    static inline const QString PcName = QStringLiteral("pc-sordesk");

    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 30))};
    ScriptedPrompter prompter;
    QStringList notices;
    int noticeAnswer = 1; // 0 "繼續", 1 "中斷執行" or the time ran out
    DbUrl centralUrl;
    QString root;

    SordeskFixture(const QString &engine, const QString &tag)
    {
        SessionContext::current().reset();
        // The PC clock runs 7 seconds behind the server, so a test sees which one a value came from.
        clock.setPcNow(clock.serverNow().addSecs(-7));
        Clock::setCurrent(&clock);
        Prompter::setCurrent(&prompter);
        setTimedNoticeHandler([this](const QString &text) {
            notices << text;
            return noticeAnswer;
        });
        qputenv("RAVO_PC_NAME", PcName.toUtf8());
        root = useScratchRoot();
        centralUrl = freshDatabase(engine, tag);
        {
            const Db db = openOrFail(centralUrl, QStringLiteral("fixture"));
            DbError e;
            if (!schema::SchemaBuilder(db, schema::central()).upgrade(&e))
                qFatal("schema: %s", qPrintable(e.detail()));
        }
        exec(QStringLiteral(
            "insert into ssproj (proj_id, curr_ver, begin_ver, end_ver, force_update, stop_run)"
            " values ('lobbyx', 'v100.07.07', 'v100.01.01', 'v100.12.31', 'Y', '')"));
        exec(QStringLiteral(
            "insert into ssproj (proj_id, curr_ver, begin_ver, end_ver, force_update, stop_run)"
            " values ('sordeskx', 'v100.06.27', 'v100.01.01', 'v100.12.31', 'Y', '')"));
        exec(QStringLiteral(
                 "insert into ssuser (user_id, user_name, user_level, sa_yn, bran_comp, mail_box_yn,"
                 " max_login_cnt) values (:u, :n, 'B', 'N', :c, 'Y', 1)"),
             {{QStringLiteral("u"), User}, {QStringLiteral("n"), UserName}, {QStringLiteral("c"), Company}});
        exec(QStringLiteral(
                 "insert into imbran (bran_comp, bran_name, store_type, comp_type, trade_type) values"
                 " (:c, :n, 'F', '02', '01')"),
             {{QStringLiteral("c"), Company}, {QStringLiteral("n"), CompanyName}});
        exec(QStringLiteral("insert into sstmct (stop_sec, main_max_in, vip_max_in, oe_max_in, ap_max_in,"
                            " msg_sec) values (3600, 10, 20, 10, 5, 30)"));

        const bool written =
            centralUrl.kind == DbUrl::Kind::SQLite
                ? OdbcDataSources::writeSQLite(QStringLiteral("posdata"), centralUrl.path)
                : OdbcDataSources::writePostgreSQL(QStringLiteral("posdata"), centralUrl.host,
                                                   centralUrl.port, centralUrl.database);
        if (!written)
            qFatal("the data source posdata cannot be written");
        // The program works under a login of the company's own, as a user's does.
        const DbUrl url = userLogin(centralUrl, Company);
        // Like the module login: no user id on the command line, no login values.
        auto login = [url](const QString &) -> std::optional<Connections::Login> {
            if (SessionContext::current().user_id.isEmpty())
                return std::nullopt;
            return Connections::Login{url.user.isEmpty() ? QStringLiteral("tester") : url.user, url.password};
        };
        Connections::instance().setAlias(Connections::DBS0, QStringLiteral("posdata"));
        Connections::instance().setAlias(Connections::DBS, QStringLiteral("nowhere"));
        Connections::instance().setLoginHandler(Connections::DBS0, login);
        Connections::instance().setLoginHandler(Connections::DBS, login);
    }

    ~SordeskFixture()
    {
        Connections::instance().closeAll();
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        setTimedNoticeHandler(nullptr);
        Clock::setCurrent(nullptr);
        Prompter::setCurrent(nullptr);
        SessionContext::current().reset();
        QFile::remove(WinPath::map(QStringLiteral("c:\\chk.ctl")));
    }

    // The operator's own connection to the central database, apart from the program's.
    Db setup() const { return Db(QStringLiteral("fixture")); }

    void exec(const QString &sql, const Params &params = {}) const
    {
        DbError e;
        if (!setup().run(sql, params, &e))
            qFatal("fixture: %s", qPrintable(e.detail()));
    }
    QVariant value(const QString &sql, const Params &params = {}) const
    {
        DbError e;
        const QVariant v = setup().scalar(sql, params, &e);
        if (e)
            qFatal("fixture: %s", qPrintable(e.detail()));
        return v;
    }

    // An earlier run of the user: started and last stamped that many minutes ago (a negative stamp
    // leaves active_time empty).
    void earlierRun(int id, int startedMinutesAgo, int stampedMinutesAgo, const QString &checkOut = QString(),
                    const QString &program = QStringLiteral("sordesk"),
                    const QString &pc = QStringLiteral("pc-other"))
    {
        const QDateTime now = clock.serverNow();
        exec(QStringLiteral("insert into ssulog (id_no, user_id, prog_id, start_time, check_in, check_out,"
                            " create_pc, active_time) values (:id, :u, :p, :s, 'Y', :o, :pc, :a)"),
             {{QStringLiteral("id"), id},
              {QStringLiteral("u"), User},
              {QStringLiteral("p"), program},
              {QStringLiteral("s"), now.addSecs(-60 * startedMinutesAgo)},
              {QStringLiteral("o"), checkOut},
              {QStringLiteral("pc"), pc},
              {QStringLiteral("a"), stampedMinutesAgo < 0 ? QVariant(QMetaType(QMetaType::QDateTime))
                                                          : QVariant(now.addSecs(-60 * stampedMinutesAgo))}});
    }

    // The run the start-up opened (the newest row of the program).
    int runsOfThisPc() const
    {
        return value(QStringLiteral("select count(*) from ssulog where create_pc = :pc"),
                     {{QStringLiteral("pc"), PcName}})
            .toInt();
    }

    static void writeSwitchFile(const QString &line)
    {
        if (!writeOnlyLine(QStringLiteral("c:\\chk.ctl"), line))
            qFatal("c:\\chk.ctl cannot be written");
    }
};

} // namespace ravo::test
