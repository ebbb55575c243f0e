#pragma once

#include "foundation/Db.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace ravo {

// Result of check_ean: the computed check digit, "1" (malformed) / "2" (wrong check digit) / empty,
// and "Y"/"N".
struct EanCheck
{
    QString checkDigit;
    QString errorCode;
    QString errorFlag = QStringLiteral("N");
};

// Result of check_uniform_no: the message is returned for the caller to show, never shown here.
struct UniformNoCheck
{
    bool valid = false;
    QString message;
};

// The lock notice box with its 15-second countdown: 0 when the user chose to continue (retry),
// 1 when the user gave up or the time ran out. The heading reads "逾時通知" for texts that begin with
// "逾時:", otherwise "資料鎖定訊息".
int showTimedNotice(const QString &text);

// Tests and headless callers replace the box (nullptr restores it). The handler gets the text and
// returns 0 or 1 as the box would.
using TimedNoticeHandler = std::function<int(const QString &text)>;
void setTimedNoticeHandler(TimedNoticeHandler handler);

// The process's common library: date handling, permission check, numbering, record locking, server
// time and message composition, the same for every window. Messages go through Prompter::current(),
// time through Clock::current(), values of the session through SessionContext::current(), and the
// connections (DBS0, DBS, DBSP, log_db, DBS2) through Connections::instance().
class ImLib
{
public:
    static ImLib &instance();

    // Many sessions in one process (the load simulator): while one lives, instance() on its thread
    // is a library of that thread's own, so one session's lock refusal never answers another's.
    class ThreadInstance
    {
    public:
        ThreadInstance();
        ~ThreadInstance();
        ThreadInstance(const ThreadInstance &) = delete;
        ThreadInstance &operator=(const ThreadInstance &) = delete;

    private:
        ImLib *m_lib;
        ImLib *m_previous;
    };

    // Start-up: puts the library's defaults into the session context (lock expiry, time limits,
    // max_login_cnt, work_dir, log_db) and creates the local ssulog_lc table when it is missing.
    void initialize();

    // --- Plain routines ---------------------------------------------------------------------------
    // Sleeps n seconds on the current clock, again while fewer than n whole seconds have passed;
    // n < 0 returns at once.
    static void waitSeconds(int n);
    // "11312" -> "11401"; "11305" -> "11306".
    static QString nextYearMonth(const QString &yyymm);
    // Version texts ("v100.07.07") compare byte by byte, as the project table's limits were always
    // compared: "v100.06.27" sorts after "1.0.0" and before "v99".
    static bool versionBefore(const QString &a, const QString &b);
    // A six-character date starting with "9" gets a leading "0"; anything else is returned unchanged.
    static QString normalizeRocDate(const QString &s);
    // YYYMMDD with the year minus 1911 in three digits.
    static QString toRocDate(const QDateTime &dateTime);
    static QString toRocDate(const QDate &date);
    // The calendar date of a YYYMMDD text; invalid for anything that is not a real date.
    static QDate fromRocDate(const QString &rocDate);

    // --- Permission and company ------------------------------------------------------------------
    // action: "insert", "update", "delete", "post", "query" or "print" (anything else is refused
    // with a message). Uses the session's user_id on DBS.
    bool checkPermission(const QString &programId, const QString &action);
    bool sameCompanyGroup(const QString &compA, const QString &compB);

    // --- Time ------------------------------------------------------------------------------------
    QDateTime serverNow();
    QString todayRoc();

    // --- Date checks (each shows its message and returns false / 0 / empty on a bad date) ----------
    bool checkRocDate(const QString &d);
    int daysBetweenRoc(const QString &d1, const QString &d2);
    QString addDaysRoc(const QString &d, int n);
    // today (PC calendar) - backFrom <= d <= today - backTo; backTo may be negative (days ahead).
    bool checkDateWindow(const QString &d, int backFrom, int backTo);
    // mode "1": accounting period messages ("帳期錯誤"); otherwise "年度月份錯誤".
    bool checkPeriodDate(const QString &d, const QString &mode);

    // --- Refresh marks ---------------------------------------------------------------------------
    // True when the caller should refresh table_name now (and records that it was done today).
    bool checkSsupda(const QString &tableName);

    // --- Numbering (atomic across processes) -----------------------------------------------------
    // 0 when the type is empty, exhausted, or the database fails.
    int nextId(const QString &idType);
    // lead_code + 6 digits (4 for "F" with an 8-character lead); "000000"/"0000" on refusal.
    QString nextSlipNo(const QString &ctrlCode, const QString &leadCode);
    // The same on DBSP (DBS0 when net_selector is "2", DBS when "3").
    QString nextSlipNoP(const QString &ctrlCode, const QString &leadCode);

    // The largest number next_id hands out for the type, and the type's description.
    static qint64 idLimit(const QString &idType);
    static QString idTypeDescription(const QString &idType);
    // ctrl_name of a control code; `forP` leaves the codes next_slip_no_p does not name empty.
    static QString slipControlName(const QString &ctrlCode, bool forP = false);

    // --- Record locks ----------------------------------------------------------------------------
    // Locks are owned by the session's log_id. A refusal sets lockRefusalAnswer(): 0 = the caller
    // may retry, 1 = give up.
    bool lockRecord(const QString &tableId, const QString &keyValue, const QString &remark,
                    const QString &progId, const QString &lockUserId);
    bool lockRecordCentral(const QString &tableId, const QString &keyValue, const QString &remark,
                           const QString &progId, const QString &lockUserId);
    bool unlockRecord(const QString &tableId, const QString &keyValue);
    bool unlockRecordCentral(const QString &tableId, const QString &keyValue);
    int lockRefusalAnswer() const { return m_lockRefusalAnswer; }
    void setLockRefusalAnswer(int answer) { m_lockRefusalAnswer = answer; }

    // --- Session log (delegates to SessionLog) ----------------------------------------------------
    int openSessionLog(const QString &progId, const QString &remark, DbError *error = nullptr);
    bool closeSessionLog(int id);
    bool writeLoginInfo();

    // --- Settings and texts ----------------------------------------------------------------------
    void loadTimeControls();
    QString messageText(const QString &prefix, const QString &msgCode);
    QString localIpAddress();

    // --- Code checks -----------------------------------------------------------------------------
    // mode "1": check the last digit; mode "2": only compute the check digit.
    static EanCheck checkEan(const QString &code, const QString &mode);
    static UniformNoCheck checkUniformNo(const QString &no);
    static bool uniformNoChecksum(const QString &no);

private:
    ImLib() = default;
    bool lockOn(const QString &connection, bool central, const QString &tableId, const QString &keyValue,
                const QString &remark, const QString &progId, const QString &lockUserId);
    bool unlockOn(const QString &connection, const QString &tableId, const QString &keyValue);
    QString slipNoOn(const QString &connection, const QString &ctrlCode, const QString &leadCode, bool forP);

    int m_lockRefusalAnswer = 0;
};

} // namespace ravo
