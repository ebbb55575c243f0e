#include "foundation/credentials/CompanySeparation.h"

#include <QRegularExpression>

namespace ravo {

const char *const CompanySeparation::CompanyFunction = "ravo_login_company";

namespace {

bool fail(DbError *error, const QString &text)
{
    if (error)
        *error = DbError{text, QString(), QString(), QStringLiteral("CompanySeparation")};
    return false;
}

// What one kind of statement of the module role's members may touch in one table. An update without
// its own check must leave the row where `using` finds it.
struct Rule
{
    const char *command; // select, insert, update, delete
    QString using_;
    QString check;
};

struct Protected
{
    const char *table;
    QList<Rule> rules;
};

// The session company, computed once per statement: the (select ...) form makes it an init plan.
const QString kCompany = QStringLiteral("(select public.ravo_login_company())");

// A store link of the session company from the row's store to one of its vendor numbers. The links are
// an uncorrelated sub-select: read once per statement into a hash, not once per row.
QString linkOf(const QString &table, const QStringList &vendorColumns)
{
    QStringList any;
    for (const QString &column : vendorColumns)
        any << QStringLiteral("(%1.bran_comp, %1.%2) in (select l.bran_comp, l.fcty_no from public.fctycomp l"
                              " where l.comp_no = %3)")
                   .arg(table, column, kCompany);
    return QLatin1Char('(') + any.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QString linkOf(const QString &table)
{
    return linkOf(table, {QStringLiteral("fcty_no")});
}

// A header the session may see (the header table's own policies decide), by the given key columns.
QString headerSeen(const QString &lines, const QString &headers, const QStringList &key)
{
    QStringList on;
    for (const QString &c : key)
        on << QStringLiteral("h.%1 = %2.%1").arg(c, lines);
    return QStringLiteral("exists (select 1 from public.%1 h where %2)").arg(headers, on.join(QStringLiteral(" and ")));
}

QList<Rule> readWrite(const QString &rows, bool insert, bool update, bool remove)
{
    QList<Rule> out{{"select", rows, {}}};
    if (insert)
        out.append({"insert", {}, rows});
    if (update)
        out.append({"update", rows, rows});
    if (remove)
        out.append({"delete", rows, {}});
    return out;
}

// What the windows do, table by table; nothing more is allowed.
QList<Protected> protectedTables()
{
    const QString ownCompany = QStringLiteral("comp_no = %1").arg(kCompany);
    // A distributor checks the pick-up password of the ordering vendor's link of a joint-purchase
    // slip it distributes (the lines show only with that one), so it reads that link too.
    // The joint-purchase window's delivery chooser lists the links of the delivery companies the
    // operator registered for the company (aldlvm).
    const QString linksSeen =
        ownCompany + QStringLiteral(" or public.ravo_distributed_link(fctycomp.bran_comp, fctycomp.fcty_no)"
                                    " or comp_no in (select c.dlv_comp_no from public.aldlvm c"
                                    " where c.supp_comp_no = %1)")
                         .arg(kCompany);
    const QString orderSlips =
        linkOf(QStringLiteral("epuslpm"), {QStringLiteral("fcty_no"), QStringLiteral("dlv_fcty_no")});
    const QString orderLines =
        linkOf(QStringLiteral("epuslip")) + QStringLiteral(" or ") +
        headerSeen(QStringLiteral("epuslip"), QStringLiteral("epuslpm"),
                   {QStringLiteral("bran_comp"), QStringLiteral("slip_code"), QStringLiteral("slip_id")});
    const QString jointSlips =
        linkOf(QStringLiteral("alslpm"), {QStringLiteral("fcty_no"), QStringLiteral("dlv_fcty_no")});
    const QString jointLines = linkOf(QStringLiteral("alslip")) + QStringLiteral(" or ") +
                               headerSeen(QStringLiteral("alslip"), QStringLiteral("alslpm"),
                                          {QStringLiteral("bran_comp"), QStringLiteral("slip_id")});
    // The claim window tells a receipt of another vendor number at a linked store from one never
    // posted, so the receipts of the stores the company is linked to are readable.
    const QString receipts =
        QStringLiteral("apsale.bran_comp in (select l.bran_comp from public.fctycomp l where l.comp_no = %1)")
            .arg(kCompany);
    const QString received =
        QStringLiteral("recv_bran_comp = %1").arg(kCompany);
    const QString sentOrReceived =
        QStringLiteral("(recv_bran_comp = %1 or issue_bran_comp = %1)").arg(kCompany);
    const QString mailOfMessage = QStringLiteral(
        "exists (select 1 from public.msg m where m.src_msg_key = mailmsg.src_msg_key)");

    return {
        // The links: the company reads its own, changes their passwords and address flag.
        {"fctycomp", {{"select", linksSeen, {}}, {"update", ownCompany, {}}}},
        {"epuslpm", readWrite(orderSlips, true, true, false)},
        {"epuslip", readWrite(orderLines, true, true, true)},
        {"alslpm", readWrite(jointSlips, false, true, false)},
        {"alslip", readWrite(jointLines, false, true, false)},
        {"apsale", {{"select", receipts, {}}, {"update", linkOf(QStringLiteral("apsale")), {}}}},
        {"apmast_t", readWrite(linkOf(QStringLiteral("apmast_t")), true, true, false)},
        {"apdet1_t", readWrite(linkOf(QStringLiteral("apdet1_t")), true, true, true)},
        {"apdet1", readWrite(linkOf(QStringLiteral("apdet1")), false, false, false)},
        {"apcutm", readWrite(linkOf(QStringLiteral("apcutm")), false, false, false)},
        {"ivmast", readWrite(linkOf(QStringLiteral("ivmast")), false, false, false)},
        // Messages: what the company received or sent; it sends only under its own name (or files a
        // platform receipt for itself), and removes only notices addressed to it.
        {"msg",
         {{"select", sentOrReceived, {}},
          // The claim mailing files its receipt in the company's own mailbox under the platform's
          // name ("100000"): a message the company can only address to itself.
          {"insert", {}, QStringLiteral("(issue_bran_comp = %1 or (issue_bran_comp = '100000' and recv_bran_comp = %1))").arg(kCompany)},
          {"update", sentOrReceived, sentOrReceived},
          {"delete", received, {}}}},
        {"mailmsg", readWrite(mailOfMessage, true, false, false)},
        {"imfcty", readWrite(ownCompany, false, true, false)},
        {"imfcty_ask", readWrite(ownCompany, true, true, false)},
    };
}

QString policySql(const QString &table, const Rule &rule, const QString &role)
{
    const QString command = QString::fromLatin1(rule.command);
    QString sql = QStringLiteral("create policy ravo_company_%1 on public.%2 as permissive for %1 to %3")
                      .arg(command, table, role);
    if (!rule.using_.isEmpty())
        sql += QStringLiteral(" using (%1)").arg(rule.using_);
    const QString check = rule.check.isEmpty() && command == QLatin1String("update") ? rule.using_ : rule.check;
    if (!check.isEmpty())
        sql += QStringLiteral(" with check (%1)").arg(check);
    return sql;
}

} // namespace

bool CompanySeparation::install(const Db &central, const QString &moduleRole, DbError *error)
{
    if (!central.dialect().isPostgreSQL())
        return true;
    static const QRegularExpression roleName(QStringLiteral("^[A-Za-z0-9_]{1,63}$"));
    if (!roleName.match(moduleRole).hasMatch())
        return fail(error, QStringLiteral("setting login/module_user is not a usable role name"));
    const QString role = QLatin1Char('"') + moduleRole + QLatin1Char('"');

    // Neither can be led to an object a caller planted: pinned search path, schema-qualified names.
    // The company function reads ssuser as its owner, so it needs no right of the caller.
    QStringList statements{
        QStringLiteral("create or replace function public.%1() returns text"
                       " language sql stable security definer"
                       " set search_path = pg_catalog, pg_temp"
                       " as $fn$ select u.bran_comp::text from public.ssuser u"
                       " where u.user_id = session_user::text $fn$")
            .arg(QLatin1String(CompanyFunction)),
        // Whether a link is the ordering vendor's of a slip that the session company distributes. As
        // definer it reads the tables whole, which the policies of fctycomp could not do themselves.
        QStringLiteral("create or replace function public.ravo_distributed_link(p_bran_comp text, p_fcty_no text)"
                       " returns boolean language sql stable security definer"
                       " set search_path = pg_catalog, pg_temp"
                       " as $fn$ select exists (select 1 from public.epuslpm s join public.fctycomp d"
                       " on d.bran_comp = s.bran_comp and d.fcty_no = s.dlv_fcty_no"
                       " where s.bran_comp = p_bran_comp and s.fcty_no = p_fcty_no and s.dlv_fcty_no > ''"
                       " and d.comp_no = public.%1()) $fn$")
            .arg(QLatin1String(CompanyFunction)),
        // Whether the statement runs for a role outside the platform users (the policies then let
        // everything through that the grants allow).
        QStringLiteral("create or replace function public.ravo_outside_platform() returns boolean"
                       " language sql stable"
                       " set search_path = pg_catalog, pg_temp"
                       " as $fn$ select not pg_catalog.pg_has_role(current_user, '%1', 'MEMBER') $fn$")
            .arg(moduleRole),
    };
    for (const Protected &p : protectedTables()) {
        const QString table = QString::fromLatin1(p.table);
        if (!central.tableExists(table))
            continue;
        // Policies are dropped and made again, so a run repairs whatever was changed by hand.
        const auto existing = central.records(
            QStringLiteral("select policyname from pg_catalog.pg_policies where schemaname = 'public'"
                           " and tablename = :t and policyname like 'ravo\\_%'"),
            {{QStringLiteral("t"), table}}, error, "policies");
        if (error && *error)
            return false;
        for (const QSqlRecord &r : existing)
            statements << QStringLiteral("drop policy %1 on public.%2").arg(Db::text(r.value(0)), table);
        statements << QStringLiteral("alter table public.%1 enable row level security").arg(table)
                   << QStringLiteral("create policy ravo_other_roles on public.%1 as permissive for all to public"
                                     " using ((select public.ravo_outside_platform()))"
                                     " with check ((select public.ravo_outside_platform()))")
                          .arg(table);
        for (const Rule &rule : p.rules)
            statements << policySql(table, rule, role);
    }
    for (const QString &sql : std::as_const(statements))
        if (!central.run(sql, {}, error, "company separation"))
            return false;
    return true;
}

} // namespace ravo
