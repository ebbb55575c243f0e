#include "foundation/schema/Schema.h"

namespace ravo::schema {

const Database &credentials()
{
    static const Database db = [] {
        Database d;
        d.name = QStringLiteral("credentials");
        d.tables = {
            // user_pwd holds at most 8 characters, encoded one for one; dbs_pwd and dbs_user are
            // sized for a database server's password and role name.
            Table{QStringLiteral("twd"),
                  {
                      text("user_id", 8),
                      text("user_pwd", 8),
                      flag("encode_yn"),
                      flag("use_temp_yn"),
                      text("dbs_pwd", 30),
                      text("dbs_user", 30),
                      flag("start_yn"),
                      timestamp("create_time"),
                      timestamp("modify_time"),
                  },
                  {QStringLiteral("user_id")},
                  {}},
            // Failed password checks per user, kept by the server's credential functions: after five
            // the user's checks are refused for a pause that doubles with each further failure.
            Table{QStringLiteral("twd_fail"),
                  {
                      text("user_id", 8),
                      integer("fail_cnt"),
                      timestamp("last_fail_time"),
                      timestamp("block_until"),
                  },
                  {QStringLiteral("user_id")},
                  {}},
            // One row; positions up to the 80th are read, the rest is room for a longer record.
            Table{QStringLiteral("swd"), {text("pwd_ctrl", 120)}, {}, {}},
            // Addresses may be host names, not only dotted IPv4 text.
            Table{QStringLiteral("dbip"),
                  {
                      text("db_name", 20),
                      text("db_ip", 60),
                      text("db_ip2", 60),
                      text("db_ip3", 60),
                      flag("stop_yn"),
                  },
                  {QStringLiteral("db_name")},
                  {}},
        };
        return d;
    }();
    return db;
}

} // namespace ravo::schema
