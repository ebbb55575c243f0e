/*
 * Extends the library fixture with a second, owner-level connection beside the portal's own, so a
 * test can plant rows and check results independently of the login under test. The constructor
 * opens the owner connection, reopens DBS0 and DBS under the company's login, and inserts the
 * supplier link and the log row. Tests then add messages or slips through the helpers, run portal
 * code, and read the outcome back with the query methods. The helpers go through the named owner
 * connection, which stays open until the destructor closes it.
 */
#pragma once

#include "tests/library/LibraryFixture.h"

namespace ravo::test {

// The session of user "u1" of company "100001" with its portal session log row (id 11) on DBS0,
// and helpers for the message and slip rows the portal's timers read. The portal's connections work
// under the company's own login; the owner's connection sets the rows up and checks them.
struct NoticeFixture : LibraryFixture
{
    static inline const QString User = QStringLiteral("u1");
    static inline const QString Company = QStringLiteral("100001");
    static inline const QString OwnerConnection = QStringLiteral("fixture-owner");
    // The company's link at the store whose order slips the notices name.
    static inline const QString Vendor = QStringLiteral("10000101");

    NoticeFixture(const QString &engine, const QString &tag) : LibraryFixture(engine, tag)
    {
        openOrFail(centralUrl, OwnerConnection);
        const DbUrl userUrl = userLogin(centralUrl, Company);
        // Both names are closed first so that reopening binds them to the company's login; code
        // that looks a connection up by name then runs with that login's rights.
        for (const QString &name : {Connections::DBS0, Connections::DBS}) {
            Connections::instance().close(name);
            openOrFail(userUrl, name);
        }
        SessionContext &ctx = SessionContext::current();
        ctx.log_db = Connections::DBS0;
        ctx.msg_sec = 20;
        // This row ties Vendor to Company. Slips from addSlip carry the same fcty_no, so they can
        // be traced back to company 100001.
        exec(owner(), QStringLiteral("insert into fctycomp (bran_comp, fcty_no, comp_no) values ('200001', :v, :c)"),
             {{QStringLiteral("v"), Vendor}, {QStringLiteral("c"), Company}});
        exec(owner(),
             QStringLiteral("insert into ssulog (id_no, user_id, bran_comp, prog_id, start_time, check_in) "
                            "values (11, 'u1', '100001', 'lobby', :t, 'Y')"),
             {{QStringLiteral("t"), clock.serverNow()}});
    }

    // With the defaults, a message is of type A, addressed to u1 of company 100001 and created
    // now. Flags that are left unset are null strings and end up as NULL columns.
    struct Msg
    {
        QString type = QStringLiteral("A");
        QString key;
        QString desc;
        QString comp = Company;
        QVariant user = User; // a null QVariant writes NULL
        int minutesAgo = 0;
        QString readOk, recvCode, deleteCode, cancelYn;
    };

    void addMsg(const Msg &m)
    {
        // Keeps null and empty apart: a default QString() is bound as a typed NULL, while an
        // assigned "" is stored as an empty string.
        auto nullable = [](const QString &s) {
            return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
        };
        // The creation time counts back from the PC clock, not the server clock used for the log
        // row: minutesAgo = 5 gives addSecs(-300).
        exec(owner(),
             QStringLiteral("insert into msg (msg_type, msg_key, recv_bran_comp, recv_user_id, create_time, "
                            "msg_desc, msg_memo, read_ok, recv_code, delete_code, cancel_yn) values (:type, "
                            ":key, :comp, :user, :t, :desc, :memo, :read, :recv, :del, :cancel)"),
             {{QStringLiteral("type"), m.type},
              {QStringLiteral("key"), m.key},
              {QStringLiteral("comp"), m.comp},
              {QStringLiteral("user"), m.user.isNull() ? QVariant(QMetaType(QMetaType::QString)) : m.user},
              {QStringLiteral("t"), clock.pcNow().addSecs(-60 * m.minutesAgo)},
              {QStringLiteral("desc"), m.desc},
              {QStringLiteral("memo"), m.desc + QStringLiteral(" 內容")},
              {QStringLiteral("read"), nullable(m.readOk)},
              {QStringLiteral("recv"), nullable(m.recvCode)},
              {QStringLiteral("del"), nullable(m.deleteCode)},
              {QStringLiteral("cancel"), nullable(m.cancelYn)}});
    }

    // An order slip of store 200001; a null get_date writes NULL.
    void addSlip(int id, const QString &slipNo, const QString &printOk, const QString &closeYn,
                 const QVariant &getDate)
    {
        exec(
            owner(),
            QStringLiteral("insert into epuslpm (bran_comp, slip_code, slip_id, slip_no, print_ok, close_yn, "
                           "get_date, fcty_no) values ('200001', 'P', :id, :no, :print, :close, :get, :v)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("v"), Vendor},
             {QStringLiteral("no"), slipNo},
             {QStringLiteral("print"), printOk},
             {QStringLiteral("close"), closeYn},
             {QStringLiteral("get"), getDate.isNull() ? QVariant(QMetaType(QMetaType::QString)) : getDate}});
    }

    int msgCount(const QString &where = QStringLiteral("1 = 1"), const Params &p = {}) const
    {
        // The condition is pasted into the SQL as text, so values belong in p as named parameters.
        // The default 1 = 1 counts the whole table.
        return owner().scalar(QStringLiteral("select count(*) from msg where ") + where, p).toInt();
    }

    QSqlRecord msgRow(const QString &type, const QString &key, const QString &comp = Company) const
    {
        // The query has no ordering, so a test should keep type, key and company unique. No match
        // gives an empty record rather than a failure.
        const auto rows = owner().records(
            QStringLiteral("select * from msg where msg_type = :t and msg_key = :k and recv_bran_comp = :c"),
            {{QStringLiteral("t"), type}, {QStringLiteral("k"), key}, {QStringLiteral("c"), comp}});
        return rows.empty() ? QSqlRecord() : rows.front();
    }

    // Runs before the base class's destructor, so the owner connection is gone by the time the
    // library fixture is torn down.
    ~NoticeFixture() { Connections::instance().close(OwnerConnection); }

    Db owner() const { return Db(OwnerConnection); }

    QSqlRecord logRow() const
    {
        // Id 11 is the row the constructor inserted; each call queries again, so changes made by
        // portal code show up.
        const auto rows = owner().records(QStringLiteral("select * from ssulog where id_no = 11"));
        return rows.empty() ? QSqlRecord() : rows.front();
    }
};

} // namespace ravo::test
