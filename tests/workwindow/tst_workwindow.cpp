/*
 * Drives a TestWindow by key strokes and clicks against real databases and checks its mode, its
 * enabled keys, the lock rows and what was saved. A case builds a Session first, which opens the
 * connections and installs a manual clock, a scripted prompter and a scripted lock notice, and
 * then the window; leaving the scope destroys them in reverse, so the window goes while the
 * connections are still open. The executable has two roles: main() normally runs the cases, but
 * with --second-copy it opens a single window and reports whether it was let in. The case about
 * two running copies starts it in that second role.
 */
#include "TestWindow.h"

#include "foundation/Clock.h"
#include "foundation/SessionContext.h"
#include "foundation/dialogs/HelpWindow.h"
#include "foundation/library/ImLib.h"
#include "foundation/schema/SchemaBuilder.h"
#include "platform/WinPath.h"
#include "tests/common/TestDatabases.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace ravo;

namespace {

// Paths the second copy of the program needs to share the first one's local work database.
QString g_root;
// Set in main() before the first Session, which opens it as DBS2. The file is the same for the
// whole run, unlike the central database, which each Session gets fresh.
QString g_localDb;

// A failed statement ends the whole process through qFatal, because a case could prove nothing on
// a half-built fixture.
void exec(const Db &db, const QString &sql, const Params &params = {})
{
    DbError e;
    if (!db.run(sql, params, &e))
        qFatal("fixture statement failed: %s", qPrintable(e.detail()));
}

// A session against a fresh central database (DBS0 and DBS) and the shared local work database (DBS2),
// with a manual clock, a scripted prompter and a scripted lock notice.
class Session
{
public:
    // Stands still unless a case advances it, so the date and time texts can be compared exactly.
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0))};
    ScriptedPrompter prompter;
    QStringList notices;
    // What the lock notice returns: 1 gives up the edit, 0 tries for the lock again. Giving up is
    // the default, so a case that meets a foreign lock does not go round for ever.
    std::function<int(const QString &)> noticeAnswer = [](const QString &) { return 1; };

    // The order matters: the clock, prompter and notice handler are in place before anything can
    // use them, the schema stands before rows go in, and the session fields are filled before a
    // case builds its window.
    explicit Session(const QString &engine)
    {
        SessionContext::current().reset();
        Clock::setCurrent(&clock);
        Prompter::setCurrent(&prompter);
        setTimedNoticeHandler([this](const QString &text) {
            notices << text;
            return noticeAnswer(text);
        });
        const DbUrl url = test::freshDatabase(engine, QStringLiteral("ww"));
        const Db central = test::openOrFail(url, Connections::DBS0);
        DbError e;
        if (!schema::SchemaBuilder(central, schema::central()).upgrade(&e))
            qFatal("schema: %s", qPrintable(e.detail()));
        for (const QString &sql : TestWindow::schema())
            exec(central, sql);
        test::openOrFail(url, Connections::DBS); // the company connection reaches the same database
        DbUrl local;
        local.kind = DbUrl::Kind::SQLite;
        local.path = g_localDb;
        test::openOrFail(local, Connections::DBS2);

        ImLib::instance().initialize();
        SessionContext &ctx = SessionContext::current();
        ctx.user_id = QStringLiteral("u1");
        ctx.bran_comp = QStringLiteral("100001");
        ctx.store_type = QStringLiteral("2");
        ctx.pc_name = QStringLiteral("pc-one");
        // Lock rows carry this id: 11 is this run, while foreignLock() uses 99 for the other PC.
        // The cases count locks by these two numbers.
        ctx.log_id = 11;

        // The codes are chosen for the conditions typed later: "A" finds two rows, "B" one and "Z"
        // none. Only A00001 has detail lines, two of them.
        exec(central, QStringLiteral("insert into wwitem (code, name, qty) values ('A00001', '蘋果', 1)"));
        exec(central, QStringLiteral("insert into wwitem (code, name, qty) values ('A00002', '香蕉', 2)"));
        exec(central, QStringLiteral("insert into wwitem (code, name, qty) values ('B00001', '芭樂', 3)"));
        exec(central, QStringLiteral("insert into wwline (code, seq, txt) values ('A00001', 1, '第一行')"));
        exec(central, QStringLiteral("insert into wwline (code, seq, txt) values ('A00001', 2, '第二行')"));
    }

    // The clock, the prompter and the notice handler's captured this belong to the Session, so the
    // global pointers are cleared here, before the members die. The connections are closed and
    // removed by name, which lets the next Session open them again.
    ~Session()
    {
        HelpWindow::closeCurrent();
        setTimedNoticeHandler(nullptr);
        Clock::setCurrent(nullptr);
        Prompter::setCurrent(nullptr);
        SessionContext::current().reset();
        for (const QString &name : {Connections::DBS0, Connections::DBS, Connections::DBS2}) {
            Connections::instance().close(name);
            QSqlDatabase::removeDatabase(name);
        }
    }

    Db central() const { return Db(Connections::DBS0); }

    // Another PC's run (another session log id) takes or gives back a lock.
    static bool foreignLock(const QString &key, bool take)
    {
        // The owner of a lock is taken from the process-wide session, so log_id becomes 99 for
        // just one call. The result is held in ok so that the own id is put back whether the call
        // worked or not.
        SessionContext &ctx = SessionContext::current();
        const int mine = ctx.log_id;
        ctx.log_id = 99;
        const bool ok =
            take ? ImLib::instance().lockRecord(QStringLiteral("wwitem"), key, QStringLiteral("別台"),
                                                QStringLiteral("ww001"), QStringLiteral("u2"))
                 : ImLib::instance().unlockRecord(QStringLiteral("wwitem"), key);
        ctx.log_id = mine;
        return ok;
    }

    // Reads the lock table itself, so a case can compare what the window believes with what is
    // stored.
    int locksOf(int logId) const
    {
        return central()
            .scalar(QStringLiteral("select count(*) from sslock where id_no = :id"),
                    {{QStringLiteral("id"), logId}})
            .toInt();
    }
};

struct Keys
{
    bool f3, f4, f6, f7, f8, f9, save, cancel, query;
};

// The braces fill Keys by position, so this list, the fields of Keys and the texts in keyText()
// must keep the same order.
Keys keysOf(TestWindow &w)
{
    return {w.keyAction(3)->isEnabled(), w.keyAction(4)->isEnabled(),   w.keyAction(6)->isEnabled(),
            w.keyAction(7)->isEnabled(), w.keyAction(8)->isEnabled(),   w.keyAction(9)->isEnabled(),
            w.saveButton()->isEnabled(), w.cancelButton()->isEnabled(), w.queryButton()->isEnabled()};
}

// Gives one fixed place to each key, with a dash for a disabled one, so a failed comparison shows
// at once which key differs. On the first of several rows it reads "F3 F4 - - F8 F9 - - Q".
QString keyText(const Keys &k)
{
    auto b = [](bool on, const char *name) { return on ? QString::fromLatin1(name) : QStringLiteral("-"); };
    return QStringList{b(k.f3, "F3"), b(k.f4, "F4"),  b(k.f6, "F6"),    b(k.f7, "F7"),  b(k.f8, "F8"),
                       b(k.f9, "F9"), b(k.save, "S"), b(k.cancel, "C"), b(k.query, "Q")}
        .join(QLatin1Char(' '));
}

// The function keys are shortcuts of actions, which Qt delivers only in the active window, so
// showing alone would not be enough for the cases that press them.
void showAndActivate(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

} // namespace

class TestWorkWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test does not run a slot ending in _data as a case. The cases that run once per engine
    // forward their own _data slot here and pass the row's engine to the Session.
    void engines_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }

    void captionsAreTheWindowsOwn()
    {
        Session s(QStringLiteral("sqlite"));
        TestWindow w;
        const QStringList expected{"F1說明&H", "F2新增&A", "F3修改&M",   "F4作廢&D",    "F6第一筆&F",
                                   "F7上筆&P", "F8下筆&N", "F9最末筆&L", "F10測試列印", "F12離開&0"};
        QStringList got;
        for (int k : {1, 2, 3, 4, 6, 7, 8, 9, 10, 12}) {
            got << w.keyAction(k)->text();
            // The key codes are consecutive, so k = 10 gives Key_F1 + 9, which is F10.
            QCOMPARE(w.keyAction(k)->shortcut(), QKeySequence(Qt::Key_F1 + k - 1));
        }
        QCOMPARE(got, expected);
        QVERIFY(!w.keyAction(5) && !w.keyAction(11));
        QCOMPARE(w.queryButton()->text(), QStringLiteral("查詢(&Q)"));
        QCOMPARE(w.saveButton()->text(), QStringLiteral("存檔(&S)"));
        QCOMPARE(w.cancelButton()->text(), QStringLiteral("取消(&C)"));
        QCOMPARE(w.exitButton()->text(), QStringLiteral(" 離開(&X)"));
        // Tests and screen readers find every control of the base by name (the body is the window's).
        for (QWidget *child : w.findChildren<QWidget *>()) {
            // Inside the body only the push buttons are checked; outside it, labels, line edits
            // and the menu bar need a name as well.
            if (w.body()->isAncestorOf(child) && !qobject_cast<QPushButton *>(child))
                continue;
            if (qobject_cast<QPushButton *>(child) || qobject_cast<QLineEdit *>(child) ||
                qobject_cast<QLabel *>(child) || qobject_cast<QMenuBar *>(child)) {
                QVERIFY2(!child->objectName().isEmpty(), child->metaObject()->className());
                QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
            }
        }
        QCOMPARE(
            RecordNavigator::captions().mid(0, 9),
            (QStringList{"首筆", "上筆", "下筆", "末筆", "新增明細", "刪除", "修改明細", "存檔", "取消"}));
    }

    void keysFollowModeAndPosition_data() { engines_data(); }
    void keysFollowModeAndPosition()
    {
        QFETCH(QString, engine);
        Session s(engine);
        TestWindow w;
        showAndActivate(w);
        QCOMPARE(w.mode(), QStringLiteral("0"));
        QCOMPARE(keyText(keysOf(w)), QStringLiteral("- - - - - - - - Q"));

        // Enter in a condition field runs the query.
        w.codeCondition->setFocus();
        QTest::keyClicks(w.codeCondition, QStringLiteral("A"));
        QTest::keyClick(w.codeCondition, Qt::Key_Return);
        QCOMPARE(w.mode(), QStringLiteral("Q"));
        QCOMPARE(w.resultCount(), 2);
        QCOMPARE(w.name->text(), QStringLiteral("蘋果"));
        // The first of two rows: F6 and F7, which lead backwards, are off, and F8 and F9, which
        // lead forwards, are on. After F9 jumps to the last row the pairs swap.
        QCOMPARE(keyText(keysOf(w)), QStringLiteral("F3 F4 - - F8 F9 - - Q"));

        QTest::keyClick(&w, Qt::Key_F9);
        QCOMPARE(w.currentRow(), 1);
        QCOMPARE(w.name->text(), QStringLiteral("香蕉"));
        QCOMPARE(keyText(keysOf(w)), QStringLiteral("F3 F4 F6 F7 - - - - Q"));
        QTest::keyClick(&w, Qt::Key_F7);
        QCOMPARE(w.currentRow(), 0);
        QCOMPARE(keyText(keysOf(w)), QStringLiteral("F3 F4 - - F8 F9 - - Q"));

        // One row: both ends at once.
        w.codeCondition->setText(QStringLiteral("B"));
        QTest::mouseClick(w.queryButton(), Qt::LeftButton);
        QCOMPARE(w.resultCount(), 1);
        QCOMPARE(keyText(keysOf(w)), QStringLiteral("F3 F4 - - - - - - Q"));

        // Empty result: no navigation, no edit, no void.
        w.codeCondition->setText(QStringLiteral("Z"));
        QTest::keyClick(w.codeCondition, Qt::Key_Return);
        QCOMPARE(w.mode(), QStringLiteral("Q"));
        QCOMPARE(w.resultCount(), 0);
        QCOMPARE(keyText(keysOf(w)), QStringLiteral("- - - - - - - - Q"));
        // The action is disabled on an empty result, so its shortcut must not start an edit.
        QTest::keyClick(&w, Qt::Key_F3);
        QCOMPARE(w.mode(), QStringLiteral("Q"));

        // Adding: save and cancel only; the key field opens.
        QTest::keyClick(&w, Qt::Key_F2);
        QCOMPARE(w.mode(), QStringLiteral("A"));
        QCOMPARE(keyText(keysOf(w)), QStringLiteral("- - - - - - S C -"));
        QVERIFY(!w.code->isReadOnly());
        QVERIFY(!w.name->isReadOnly());
        QVERIFY(w.company->isEnabled());
    }

    void statusBarShowsDateUserAndClock()
    {
        Session s(QStringLiteral("sqlite"));
        TestWindow w;
        w.show();
        QCOMPARE(w.datePanel()->text(), QStringLiteral("  西元 2026年12月14日"));
        QCOMPARE(w.userPanel()->text(), QStringLiteral("u1"));
        QCOMPARE(w.clockPanel()->text(), QStringLiteral("  上午 9:0:0"));
        // 9:00:00 plus 4 h 5 min 7 s is 13:05:07, shown as 1:5:7 in the afternoon.
        s.clock.advanceSecs(4 * 3600 + 5 * 60 + 7);
        // The manual clock jumps at once, but the panel catches up only while the event loop runs,
        // so the comparison is repeated for up to three seconds.
        QTRY_COMPARE_WITH_TIMEOUT(w.clockPanel()->text(), QStringLiteral("  下午 1:5:7"), 3000);
    }

    // On the twelve-hour clock both hour 0 and hour 12 read as 12, and only the word in front
    // tells them apart; 23 becomes 11.
    void clockText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight is 12 in the morning") << QTime(0, 5, 3) << "  上午 12:5:3";
        QTest::newRow("noon is 12 in the afternoon") << QTime(12, 30, 0) << "  下午 12:30:0";
        QTest::newRow("no leading zeros") << QTime(9, 7, 8) << "  上午 9:7:8";
        QTest::newRow("evening") << QTime(23, 59, 59) << "  下午 11:59:59";
    }
    void clockText()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(WorkWindowRules::clockText(time), text);
    }

    void companyConditionFixedForListedStoreTypes_data()
    {
        QTest::addColumn<QString>("storeType");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("listed store type") << "3" << true;
        QTest::newRow("other store type") << "2" << false;
    }
    void companyConditionFixedForListedStoreTypes()
    {
        QFETCH(QString, storeType);
        QFETCH(bool, fixed);
        Session s(QStringLiteral("sqlite"));
        // Replaces the "2" set by the Session, and must do so before the window is built for the
        // window to see it.
        SessionContext::current().store_type = storeType;
        TestWindow w;
        showAndActivate(w);
        QCOMPARE(w.company->text(), QStringLiteral("100001"));
        QCOMPARE(w.company->isReadOnly(), fixed);
        QCOMPARE(w.company->property("fixedCompany").toBool(), fixed);
        // With the company not open to change, the cursor starts in the next condition field.
        if (fixed)
            QCOMPARE(QApplication::focusWidget(), w.codeCondition);
    }

    // Another PC holds the lock: the edit is refused while it does and granted once it lets go.
    void editWaitsForAForeignLock_data() { engines_data(); }
    void editWaitsForAForeignLock()
    {
        QFETCH(QString, engine);
        Session s(engine);
        TestWindow w;
        showAndActivate(w);
        w.runQuery();
        QVERIFY(Session::foreignLock(QStringLiteral("A00001"), true));

        // Fresh locks refuse silently; after half a minute the notice comes, and "中斷執行" gives up.
        QStringList panel;
        // Connected only after the query, so the list holds the texts of this attempt alone: the
        // lock message, then an empty text that clears the panel once the user gives up.
        connect(&w.rules(), &WorkWindowRules::statusChanged, [&panel](const QString &t) { panel << t; });
        QTest::keyClick(&w, Qt::Key_F3);
        QCOMPARE(w.mode(), QStringLiteral("Q"));
        QCOMPARE(s.notices.size(), 1);
        QVERIFY(s.notices.first().contains(QStringLiteral("u2")));
        QCOMPARE(panel, (QStringList{"資料已被他人鎖定修改中 !!", ""}));
        QCOMPARE(w.statusPanel()->text(), QString());
        QVERIFY(!w.rules().lockHeld());
        QCOMPARE(s.locksOf(11), 0);
        QVERIFY(w.name->isReadOnly());
        QCOMPARE(keyText(keysOf(w)), QStringLiteral("F3 F4 - - F8 F9 - - Q"));

        // "繼續": the other PC saves meanwhile, and the next try gets the lock.
        s.notices.clear();
        // The other PC's lock is released from within the notice, before the answer 0 goes back.
        // The retry that follows therefore finds the record free, and one notice is enough.
        s.noticeAnswer = [](const QString &) {
            Session::foreignLock(QStringLiteral("A00001"), false);
            return 0;
        };
        QTest::keyClick(&w, Qt::Key_F3);
        QCOMPARE(w.mode(), QStringLiteral("E"));
        QCOMPARE(s.notices.size(), 1);
        QVERIFY(w.rules().lockHeld());
        QCOMPARE(w.rules().lockKey(), QStringLiteral("A00001"));
        QCOMPARE(s.locksOf(11), 1);
        QCOMPARE(s.locksOf(99), 0);
        QVERIFY(!w.name->isReadOnly());
        QVERIFY(w.code->isReadOnly()); // the key stays fixed in an edit
        QCOMPARE(QApplication::focusWidget(), w.name);
        QCOMPARE(keyText(keysOf(w)), QStringLiteral("- - - - - - S C -"));
        // The grid is closed during the edit so that no other row can be chosen while the lock is
        // held for A00001.
        QVERIFY(!w.resultGrid->isEnabled());
    }

    void saveWritesLinesAndHeaderTogether_data() { engines_data(); }
    void saveWritesLinesAndHeaderTogether()
    {
        QFETCH(QString, engine);
        Session s(engine);
        TestWindow w;
        showAndActivate(w);
        w.runQuery();
        QTest::keyClick(&w, Qt::Key_F3);
        QCOMPARE(w.mode(), QStringLiteral("E"));
        w.name->setText(QStringLiteral("青蘋果"));
        w.lineModel.setValue(0, QStringLiteral("txt"), QStringLiteral("改過"));
        const int added = w.lineModel.appendRow({{QStringLiteral("code"), QStringLiteral("A00001")}});
        w.lineModel.setValue(added, QStringLiteral("seq"), 3);
        w.lineModel.setValue(added, QStringLiteral("txt"), QStringLiteral("新行"));
        w.lineModel.removeRows(1, 1);

        // A failing write leaves nothing behind and keeps the edit and its lock.
        w.failPost = true;
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        QCOMPARE(s.prompter.texts.last(), QStringLiteral("測試: 表頭寫入失敗"));
        QCOMPARE(w.mode(), QStringLiteral("E"));
        QCOMPARE(s.locksOf(11), 1);
        QCOMPARE(
            s.central().scalar(QStringLiteral("select count(*) from wwline where code = 'A00001'")).toInt(),
            2);
        QCOMPARE(Db::text(s.central().scalar(QStringLiteral("select txt from wwline where seq = 1"))),
                 QStringLiteral("第一行"));

        w.failPost = false;
        QStringList panel;
        // Connected after the failed attempt, so that only the texts of the successful save are
        // collected.
        connect(&w.rules(), &WorkWindowRules::statusChanged, [&panel](const QString &t) { panel << t; });
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        QCOMPARE(panel, (QStringList{"存檔中...", "存檔成功"}));
        QCOMPARE(w.mode(), QStringLiteral("Q"));
        QCOMPARE(s.locksOf(11), 0);
        QVERIFY(w.name->isReadOnly());
        QCOMPARE(
            Db::text(s.central().scalar(QStringLiteral("select name from wwitem where code = 'A00001'"))),
            QStringLiteral("青蘋果"));
        const auto lines = s.central().records(
            QStringLiteral("select seq, txt from wwline where code = 'A00001' order by seq"));
        QCOMPARE(int(lines.size()), 2);
        QCOMPARE(Db::text(lines[0].value(1)), QStringLiteral("改過"));
        QCOMPARE(Db::text(lines[1].value(1)), QStringLiteral("新行"));
        QCOMPARE(keyText(keysOf(w)), QStringLiteral("F3 F4 - - F8 F9 - - Q"));
        QCOMPARE(w.name->text(), QStringLiteral("青蘋果"));
    }

    void saveOutsideAnEditIsRefused()
    {
        Session s(QStringLiteral("sqlite"));
        TestWindow w;
        w.show();
        // Called directly because the save button is disabled in this mode, which puts the check
        // inside saveRecord() itself to the test.
        w.saveRecord();
        QCOMPARE(s.prompter.texts, QStringList{QStringLiteral("資料不在 新增/修改 狀態下")});
    }

    // A query that fails leaves an empty grid: no status of the earlier result over it, no keys that
    // would act on rows that are gone, and the window stays in its mode.
    void aFailedQueryClearsStatusAndKeys_data() { engines_data(); }
    void aFailedQueryClearsStatusAndKeys()
    {
        QFETCH(QString, engine);
        Session s(engine);
        TestWindow w;
        showAndActivate(w);
        w.runQuery();
        QCOMPARE(keyText(keysOf(w)), QStringLiteral("F3 F4 - - F8 F9 - - Q"));
        // Puts a text on the panel for the failing query to clear; with an empty panel the later
        // comparison would prove nothing.
        w.rules().setStatus(QStringLiteral("存檔成功"));
        // Renaming the table makes the window's next query fail while the connection itself stays
        // usable.
        QVERIFY(s.central().run(QStringLiteral("alter table wwitem rename to wwitem_gone")));
        w.runQuery();
        QCOMPARE(s.prompter.texts.size(), 1);
        QVERIFY(!s.prompter.texts.first().isEmpty());
        QCOMPARE(w.statusPanel()->text(), QString());
        QCOMPARE(w.mode(), QStringLiteral("Q"));
        QCOMPARE(keyText(keysOf(w)), QStringLiteral("- - - - - - - - Q"));
    }

    void cancelDropsTheEditWhole_data() { engines_data(); }
    void cancelDropsTheEditWhole()
    {
        QFETCH(QString, engine);
        Session s(engine);
        TestWindow w;
        showAndActivate(w);
        w.runQuery();
        QTest::keyClick(&w, Qt::Key_F3);
        w.name->setText(QStringLiteral("不要了"));
        w.lineModel.setValue(0, QStringLiteral("txt"), QStringLiteral("不要了"));
        w.lineModel.removeRows(1, 1);
        // Cancel asks nothing and writes nothing: the header text and both lines come back, and
        // the lock is given up.
        QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        QCOMPARE(w.mode(), QStringLiteral("Q"));
        QCOMPARE(w.name->text(), QStringLiteral("蘋果"));
        QCOMPARE(w.lineModel.rowCount(), 2);
        QVERIFY(!w.lineModel.hasChanges());
        QCOMPARE(s.locksOf(11), 0);
        QCOMPARE(w.statusPanel()->text(), QString());
        QVERIFY(s.prompter.texts.isEmpty());
        QCOMPARE(
            Db::text(s.central().scalar(QStringLiteral("select name from wwitem where code = 'A00001'"))),
            QStringLiteral("蘋果"));

        // The lock was taken over meanwhile (it had expired): the release fails and says so.
        QTest::keyClick(&w, Qt::Key_F3);
        QCOMPARE(w.mode(), QStringLiteral("E"));
        // No where clause is needed: the edit just begun holds the only lock row in this fresh
        // database, and this hands it to 99.
        exec(s.central(), QStringLiteral("update sslock set id_no = 99"));
        QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        QCOMPARE(s.prompter.texts, QStringList{QStringLiteral("解除此 Record (記錄) 的鎖定失敗!!")});
        QCOMPARE(w.mode(), QStringLiteral("Q"));
        // The failed release must not take the other PC's lock with it, although the window still
        // leaves the edit.
        QCOMPARE(s.locksOf(99), 1);
    }

    void closeWhileEditing_data() { engines_data(); }
    void closeWhileEditing()
    {
        QFETCH(QString, engine);
        Session s(engine);
        TestWindow w;
        showAndActivate(w);
        w.runQuery();
        QTest::keyClick(&w, Qt::Key_F3);
        w.name->setText(QStringLiteral("改到一半"));

        // The answer is queued before the key is pressed, because the question is asked and
        // answered inside the close itself.
        s.prompter.answerNext(Prompter::No);
        QTest::keyClick(&w, Qt::Key_F12);
        QCOMPARE(s.prompter.texts,
                 QStringList{QStringLiteral("資料尚在編輯中. 是否離開 ?(警告!離開後該筆資料不存檔)")});
        QVERIFY(w.isVisible());
        QCOMPARE(w.mode(), QStringLiteral("E"));
        QVERIFY(w.rules().lockHeld());
        QCOMPARE(s.locksOf(11), 1);
        QCOMPARE(w.name->text(), QStringLiteral("改到一半"));

        s.prompter.answerNext(Prompter::Yes);
        // This time the exit button is used and the answer is Yes: the window goes, its lock is
        // released and the half-done text is not stored.
        QTest::mouseClick(w.exitButton(), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(s.locksOf(11), 0);
        QCOMPARE(
            Db::text(s.central().scalar(QStringLiteral("select name from wwitem where code = 'A00001'"))),
            QStringLiteral("蘋果"));
    }

    void refusedPermissionKeepsDataReadOnly_data() { engines_data(); }
    void refusedPermissionKeepsDataReadOnly()
    {
        QFETCH(QString, engine);
        Session s(engine);
        exec(s.central(), QStringLiteral("insert into ssprog (program_id, ctrl_amd) values ('ww001', 'Y')"));
        exec(s.central(),
             QStringLiteral("insert into ssuprg (user_id, program_id, insert_yn, update_yn, delete_yn) "
                            "values ('u1', 'ww001', 'Y', 'N', 'Y')"));
        TestWindow w(TestWindow::testOptions(true));
        showAndActivate(w);
        QVERIFY(w.rules().dataReadOnly());
        w.runQuery();
        QTest::keyClick(&w, Qt::Key_F3);
        // A missing update right does not block the edit mode itself. The lines and the name field
        // stay read-only in it, so there is nothing the user could change.
        QCOMPARE(w.mode(), QStringLiteral("E"));
        QVERIFY(w.name->isReadOnly());
        QVERIFY(w.lineModel.isReadOnly());
        QTest::mouseClick(w.cancelButton(), Qt::LeftButton);

        // The rights are read when a window is built: this second window is not even shown, yet it
        // already sees the new value.
        exec(s.central(), QStringLiteral("update ssuprg set update_yn = 'Y'"));
        TestWindow allowed(TestWindow::testOptions(true));
        QVERIFY(!allowed.rules().dataReadOnly());
    }

    void openingAgainDropsTheLocalRows()
    {
        Session s(QStringLiteral("sqlite"));
        const Db local(Connections::DBS2);
        {
            TestWindow w;
            w.show();
            // The insert comes after the window has opened, since opening clears the table and
            // would take the row away.
            exec(local, QStringLiteral("insert into ww001t1 (k, n) values ('x', 1)"));
            QCOMPARE(local.scalar(QStringLiteral("select count(*) from ww001t1")).toInt(), 1);
            w.close();
        }
        TestWindow again;
        again.show();
        QVERIFY(s.prompter.texts.isEmpty());
        QCOMPARE(local.scalar(QStringLiteral("select count(*) from ww001t1")).toInt(), 0);
    }

    // Another copy of the program on the same PC: refused while this one holds the table, and the
    // refusal ends it; admitted once this window has closed.
    void secondCopyFindsTheTableInUse()
    {
        Session s(QStringLiteral("sqlite"));
        // Runs this same executable in its second role and returns its exit code with the trimmed
        // output. A code of -1 means that it did not finish within 60 seconds.
        auto second = [] {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--second-copy"), g_root, g_localDb});
            if (!p.waitForFinished(60000))
                return qMakePair(-1, QString());
            return qMakePair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed());
        };
        // Held by pointer so that the window can be destroyed in the middle of the case, before
        // the second copy tries again.
        auto w = std::make_unique<TestWindow>();
        w->show();
        const Db local(Connections::DBS2);
        // A marker row: if the refused copy had cleared the table on its way, the count below
        // would be 0.
        exec(local, QStringLiteral("insert into ww001t1 (k, n) values ('mine', 1)"));

        const auto refused = second();
        QCOMPARE(refused.second, QStringLiteral("相同的暫存檔(ww001t1.db)使用中!"));
        QCOMPARE(refused.first, 1);
        // The refused copy dropped nothing of ours.
        QCOMPARE(local.scalar(QStringLiteral("select count(*) from ww001t1")).toInt(), 1);

        w->close();
        w.reset();
        const auto admitted = second();
        QCOMPARE(admitted.second, QStringLiteral("opened"));
        QCOMPARE(admitted.first, 0);
    }

    void escapeInTheDetailGrid()
    {
        Session s(QStringLiteral("sqlite"));
        TestWindow w;
        showAndActivate(w);
        w.runQuery();
        QTest::keyClick(&w, Qt::Key_F3);
        w.lines->setFocus();

        // A new line left blank goes again.
        QTest::mouseClick(w.navigator->button(RecordNavigator::Insert), Qt::LeftButton);
        QCOMPARE(w.lineModel.rowCount(), 3);
        // Esc undoes an inserted line only while it is blank; the same key further down leaves a
        // changed line alone.
        QTest::keyClick(w.lines, Qt::Key_Escape);
        QCOMPARE(w.lineModel.rowCount(), 2);
        QVERIFY(w.isVisible()); // Esc never closes the window

        // A changed line stays changed, including the text still in the cell editor.
        w.lines->setCurrentIndex(w.lineModel.index(0, w.lineModel.fieldIndex(QStringLiteral("txt"))));
        w.lines->edit(w.lines->currentIndex());
        // The cell editor is a widget of its own that takes the focus from the grid, so a change
        // of focus shows that it is open.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != w.lines);
        QWidget *editor = QApplication::focusWidget();
        QTest::keyClicks(editor, QStringLiteral("X"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_COMPARE(w.lineModel.rowState(0), EditableRowsModel::RowState::Modified);
        QVERIFY(w.lineModel.value(0, QStringLiteral("txt")).toString().contains(QLatin1Char('X')));
        QCOMPARE(w.lineModel.rowCount(), 2);
        QTest::keyClick(w.lines, Qt::Key_Escape);
        QCOMPARE(w.lineModel.rowCount(), 2);
    }

    void navigatorHintsFromTheFile()
    {
        Session s(QStringLiteral("sqlite"));
        // The Windows path is mapped to a file below the scratch root, so the case does not touch
        // a real drive.
        const QString path = WinPath::mapForWriting(QStringLiteral("c:\\ravo\\pub\\proj\\Dbnavi.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("第一筆資料\r\n前一筆資料\r\n下一筆資料\r\n").toUtf8());
        f.close();
        // Built after the file is written, so that the hints are there to be read. The first line
        // belongs to First and the third to Next, while the button captions stay as they are.
        TestWindow w;
        w.show();
        QCOMPARE(w.navigator->button(RecordNavigator::First)->toolTip(), QStringLiteral("第一筆資料"));
        QCOMPARE(w.navigator->button(RecordNavigator::Next)->toolTip(), QStringLiteral("下一筆資料"));
        QCOMPARE(w.navigator->button(RecordNavigator::First)->text(), QStringLiteral("首筆"));
        // The scratch root serves the whole run, so the hints would otherwise show up in later
        // cases too.
        QFile::remove(path);
    }

    void helpOpensForTheProgram()
    {
        Session s(QStringLiteral("sqlite"));
        exec(s.central(),
             QStringLiteral("insert into ssprog (program_id, hlp_desc) values ('ww001', '說明內容')"));
        TestWindow w;
        showAndActivate(w);
        QTest::keyClick(&w, Qt::Key_F1);
        QVERIFY(HelpWindow::current());
        QCOMPARE(HelpWindow::current()->windowTitle(), QStringLiteral("測試視窗 操作說明 "));
        HelpWindow *first = HelpWindow::current();
        // Becomes null when the window is deleted. Comparing addresses would not do, because a new
        // window may be given the address of the old one.
        QPointer<HelpWindow> guard(first);
        w.showHelp();
        QVERIFY(guard.isNull()); // the first one closed before the second opened
        QVERIFY(HelpWindow::current());
    }
};

// The second copy of the program: opens the same window on the same local work database and prints
// what it was told ("opened" when it was let in).
static int secondCopy(int argc, char **argv)
{
    // No Session is built here: only the local work database is opened, as that is where the two
    // copies meet. Exit code 3 means that it could not be opened, apart from the 1 of a refused
    // window.
    QApplication app(argc, argv);
    g_root = QString::fromLocal8Bit(argv[2]);
    WinPath::setRootForProcess(g_root);
    DbUrl local;
    local.kind = DbUrl::Kind::SQLite;
    local.path = QString::fromLocal8Bit(argv[3]);
    DbError e;
    if (!openDbUrl(local, Connections::DBS2, false, &e))
        return 3;
    ScriptedPrompter prompter;
    Prompter::setCurrent(&prompter);
    int rc = 0;
    {
        TestWindow w;
        w.show();
        // Runs once the event loop has started. A window that was let in is still visible then and
        // the copy ends with 0; after a refusal the window is gone and this does nothing, so the
        // refusal's own exit code stands.
        QTimer::singleShot(0, &app, [&w] {
            if (w.isVisible())
                QCoreApplication::exit(0);
        });
        rc = app.exec();
    }
    // The parent compares this line with the expected text, so nothing else should be printed to
    // standard output in this role.
    std::printf("%s\n", qPrintable(prompter.texts.isEmpty() ? QStringLiteral("opened")
                                                            : prompter.texts.join(QLatin1Char('|'))));
    return rc;
}

int main(int argc, char **argv)
{
    // Decided before Qt Test sees the arguments, since it would not know this switch. Four
    // arguments are required because argv[2] and argv[3] are read without a further check.
    if (argc >= 4 && qstrcmp(argv[1], "--second-copy") == 0)
        return secondCopy(argc, argv);
    QApplication app(argc, argv);
    g_root = test::useScratchRoot();
    // Derived from the scratch root, which therefore has to be set first. Both paths are later
    // handed to the second copy.
    g_localDb = QDir(g_root).filePath(QStringLiteral("ravopc.db"));
    TestWorkWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_workwindow.moc"
