/*
 * Brings the local database to the shape the mailbox works on, driven by lists of SQL text.
 * prepare first adds missing columns to tables that are already there, then creates the lasting
 * tables that are absent, and last drops and recreates the per-run ones. Rows of the lasting
 * tables are kept, while the per-run tables come out empty on each call. The first statement that
 * fails ends the work with false.
 */
#include "mailbox/MailboxTables.h"

#include <QStringList>

namespace ravo::mailbox {

const QString MailboxTables::PickedRecipients = QStringLiteral("引用通訊錄點選清單");

namespace {

// Pairs a table name with its full create statement. The two have to agree, because the existence
// check uses only the name. kPerRun uses the same type, although its tables do not last.
struct Persistent
{
    const char *name;
    const char *create;
};

// The sent backup keys on the mail key: a sending to several picked recipients stamps every copy in
// the same second, which a key on the time alone could not hold.
const Persistent kPersistent[] = {
    {"mailtmp",
     "create table mailtmp (end_time varchar(30), issue_user_id varchar(8), issue_bran_comp varchar(6), "
     "recv_user_id varchar(8), recv_bran_comp varchar(6), msg_desc varchar(60), msg_memo text, "
     "msg_key varchar(20), recv_code varchar(1), recv_time varchar(30), "
     "primary key (issue_user_id, msg_key))"},
    {"comlisttmp",
     "create table comlisttmp (issue_user_id varchar(8), recv_user_id varchar(8), recv_nick varchar(20), "
     "other varchar(30), reg_user varchar(2), accept_yn varchar(2), group_name varchar(20), "
     "owner varchar(8), user_acct varchar(16), primary key (issue_user_id, recv_user_id))"},
    {"txttmp",
     "create table txttmp (end_time varchar(30), issue_user_id varchar(8), issue_bran_comp varchar(6), "
     "recv_user_id varchar(8), recv_bran_comp varchar(6), msg_desc varchar(60), msg_memo text)"},
    {"savetmp", "create table savetmp (user_id varchar(8) primary key, issue_user_id varchar(8), "
                "issue_bran_comp varchar(6), recv_user_id varchar(8), recv_bran_comp varchar(6), "
                "msg_desc varchar(60), msg_memo text)"},
};

// Columns later versions added to tables an older program created.
struct Added
{
    const char *table;
    const char *column;
    const char *type;
};
// A column listed here also has to stand in the create statement above. A table that does not
// exist yet is skipped by the alter loop and gets its columns from that statement alone.
const Added kAdded[] = {
    {"comlisttmp", "user_acct", "varchar(16)"}, {"comlisttmp", "group_name", "varchar(20)"},
    {"comlisttmp", "owner", "varchar(8)"},      {"mailtmp", "recv_code", "varchar(1)"},
    {"mailtmp", "msg_key", "varchar(20)"},      {"mailtmp", "recv_time", "varchar(30)"},
};

const Persistent kPerRun[] = {
    {"outtmp", "create table outtmp (issue_user_id varchar(8), recv_user_id varchar(8))"},
    {"printtmp",
     "create table printtmp (end_time varchar(30), issue_user_id varchar(8), issue_bran_comp varchar(6), "
     "recv_user_id varchar(8), recv_bran_comp varchar(6), msg_desc varchar(60), msg_memo text)"},
    {"temp_in",
     "create table temp_in (issue_user_id varchar(8), recv_user_id varchar(8), recv_nick varchar(20), "
     "other varchar(30), reg_user varchar(2), accept_yn varchar(2), group_name varchar(20), "
     "owner varchar(8), primary key (issue_user_id, recv_user_id))"},
};

} // namespace

// Can be called again after a failure: each step looks at what exists first, so columns and tables
// already added are passed over.
bool MailboxTables::prepare(const Db &local, DbError *error)
{
    for (const Added &a : kAdded) {
        const QString table = QLatin1String(a.table);
        if (!local.tableExists(table))
            continue;
        // Compared without regard to case, so a column reported as USER_ACCT still counts as
        // user_acct and is not added twice.
        if (local.columnsOf(table).contains(QLatin1String(a.column), Qt::CaseInsensitive))
            continue;
        if (!local.run(QStringLiteral("alter table %1 add %2 %3")
                           .arg(table, QLatin1String(a.column), QLatin1String(a.type)),
                       {}, error, "MailboxTables::prepare"))
            return false;
    }
    for (const Persistent &t : kPersistent)
        if (!local.tableExists(QLatin1String(t.name)) &&
            !local.run(QLatin1String(t.create), {}, error, "MailboxTables::prepare"))
            return false;
    // Dropping before creating clears rows left by an earlier run and also picks up a changed
    // column list, so these tables need no entries in kAdded.
    for (const Persistent &t : kPerRun) {
        if (local.tableExists(QLatin1String(t.name)) &&
            !local.run(QStringLiteral("drop table ") + QLatin1String(t.name), {}, error,
                       "MailboxTables::prepare"))
            return false;
        if (!local.run(QLatin1String(t.create), {}, error, "MailboxTables::prepare"))
            return false;
    }
    return true;
}

} // namespace ravo::mailbox
