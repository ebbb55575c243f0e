#pragma once

#include "foundation/Db.h"

namespace ravo {

// Keeps the companies apart on a PostgreSQL central database. Every user can compute its own login and
// run SQL with the module role's rights, so the server itself limits the members of that role to the
// rows of their own company (row-level security): slips and lines through the company's store links,
// the links themselves, messages sent or received, the company record and its change request, joint
// purchase and claim slips. The company is the `ssuser.bran_comp` of the session's login.
//
// The owner of the tables (the operator's tool) is not bound by the policies, and neither is any role
// outside the module role (the stores' programs, the operator's own roles): they keep what their grants
// give. SQLite has no row-level security: an embedded database is one trusted company's.
class CompanySeparation
{
public:
    // Creates or repairs the company function and the policies; idempotent. Tables that do not exist
    // yet are left out (a later run picks them up). Does nothing on SQLite.
    static bool install(const Db &central, const QString &moduleRole, DbError *error);

    // The function the policies call once per statement; the company of the session's login, NULL for a
    // login that names no user.
    static const char *const CompanyFunction;
};

} // namespace ravo
