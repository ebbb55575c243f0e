/*
 * Stores a company's request to change its registration data, marks which of its store links take
 * the new data over, and prepares the printed application. Saving compares the requested values
 * with the current ones, derives two flags, and updates the request row or inserts it when there
 * is none. A saved change to a reviewed field sets m_reviewChange, which later decides whether the
 * exit step offers to print. For printing, applicationRow builds one row of current and requested
 * values and fillWorkTable writes it to the local work table. The field lists supply the column
 * names of the SQL, so they tie the comparison, the saving and the table layout together.
 */
#include "company/RegistrationChangeRules.h"

#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"

namespace ravo::company {

namespace {

// For plain ASCII names of columns and flags. Chinese text must use QStringLiteral, because
// fromLatin1 would turn its bytes into wrong characters.
QString s(const char *latin)
{
    return QString::fromLatin1(latin);
}

// A missing column gives an empty string, so callers need not tell absent from blank. Trimming
// keeps padding from counting as a difference.
QString valueOf(const QVariantMap &map, const QString &column)
{
    return map.value(column).toString().trimmed();
}

// Compares trimmed text and stops at the first difference. With fax_no now "123", a request of
// "123 " is no change, "124" is one, and an empty request is none.
bool changed(const QVariantMap &current, const QVariantMap &requested, const QStringList &fields)
{
    for (const QString &f : fields) {
        const QString asked = valueOf(requested, f);
        // A value left empty never asks for a change, even of a field that holds something now.
        if (!asked.isEmpty() && asked != valueOf(current, f))
            return true;
    }
    return false;
}

} // namespace

const QStringList &RegistrationChangeRules::reviewedFields()
{
    static const QStringList fields{s("fcty_name"), s("comp_addr"),  s("comp_type"), s("fcty_bname"),
                                    s("unit_no"),   s("trade_type"), s("fax_no"),    s("comp_tel")};
    return fields;
}

const QStringList &RegistrationChangeRules::freeFields()
{
    static const QStringList fields{s("ord_addr"), s("invi_addr"), s("area_code"),
                                    s("ord_tel"),  s("invi_tel"),  s("circle_code")};
    return fields;
}

// These names go straight into the SQL text in save, so they must remain fixed column names of
// imfcty_ask and never come from input. The values are bound as parameters instead.
const QStringList &RegistrationChangeRules::requestFields()
{
    static const QStringList fields = reviewedFields() + freeFields() + QStringList{s("class")};
    return fields;
}

// The lock is taken on imfcty, although save writes imfcty_ask. The data connection depends on the
// net_selector of the session at the time of the call.
WorkWindowRules::Options RegistrationChangeRules::options()
{
    WorkWindowRules::Options o;
    o.programId = ProgramId;
    o.functionName = Title;
    o.lockTable = QStringLiteral("imfcty");
    o.lockRemark = Title;
    o.centralLock = true;
    o.dataConnection = requestConnection(SessionContext::current().net_selector);
    o.permissionControlled = true;
    return o;
}

QString RegistrationChangeRules::requestConnection(const QString &netSelector)
{
    return netSelector == QLatin1String("1") ? Connections::DBSP : Connections::DBS0;
}

// Must name the same columns as the create statement in workTable, and applicationRow must supply
// a value for each. The order is free, because fillWorkTable names the columns in its insert.
QStringList RegistrationChangeRules::workTableColumns()
{
    return {s("comp_no"),          s("comp_class"),        s("comp_class_name"),   s("class"),
            s("comp_type"),        s("comp_type_name"),    s("trade_type"),        s("trade_type_name"),
            s("fcty_name"),        s("fcty_bname"),        s("comp_addr"),         s("unit_no"),
            s("comp_class_1"),     s("comp_class_name_1"), s("class_1"),           s("comp_type_1"),
            s("comp_type_name_1"), s("trade_type_1"),      s("trade_type_name_1"), s("fcty_name_1"),
            s("fcty_bname_1"),     s("comp_addr_1"),       s("unit_no_1"),         s("fax_no"),
            s("comp_tel"),         s("fax_no_1"),          s("comp_tel_1")};
}

// The table name is also written out in this statement and in fillWorkTable, so a new name has to
// be changed there as well as in WorkTable.
LocalTable RegistrationChangeRules::workTable()
{
    return {
        WorkTable,
        QStringLiteral(
            "create table oe103t1 (comp_no varchar(6), comp_class varchar(1), comp_class_name varchar(20),"
            " class varchar(10), comp_type varchar(2), comp_type_name varchar(20), trade_type varchar(2),"
            " trade_type_name varchar(20), fcty_name varchar(30), fcty_bname varchar(12),"
            " comp_addr varchar(60), unit_no varchar(10), comp_class_1 varchar(1),"
            " comp_class_name_1 varchar(20), class_1 varchar(10), comp_type_1 varchar(2),"
            " comp_type_name_1 varchar(20), trade_type_1 varchar(2), trade_type_name_1 varchar(20),"
            " fcty_name_1 varchar(30), fcty_bname_1 varchar(12), comp_addr_1 varchar(60),"
            " unit_no_1 varchar(10), fax_no varchar(12), comp_tel varchar(12), fax_no_1 varchar(12),"
            " comp_tel_1 varchar(12))"),
        false};
}

RegistrationChangeRules::RegistrationChangeRules(const Db &db) : m_db(db) {}

// No row and a failed query both end in nullopt; a caller that must tell them apart has to pass
// error and look at it.
std::optional<QVariantMap> RegistrationChangeRules::request(const QString &compNo, DbError *error) const
{
    const auto rows = m_db.records(QStringLiteral("select * from imfcty_ask where comp_no = :comp_no"),
                                   {{QStringLiteral("comp_no"), compNo.trimmed()}}, error,
                                   "RegistrationChangeRules::request");
    if (rows.empty())
        return std::nullopt;
    return CompanyLookup::values(rows.front());
}

// The sort order gives the grid a stable sequence of stores, and of vendors within a store.
std::vector<SyncLink> RegistrationChangeRules::links(const QString &compNo, DbError *error) const
{
    std::vector<SyncLink> out;
    for (const QSqlRecord &r : m_db.records(
             QStringLiteral("select bran_comp, fcty_no, same_addr_yn from fctycomp"
                            " where comp_no = :comp_no order by bran_comp, fcty_no"),
             {{QStringLiteral("comp_no"), compNo.trimmed()}}, error, "RegistrationChangeRules::links"))
        out.push_back({Db::text(r.value(0)), Db::text(r.value(1)), Db::text(r.value(2))});
    return out;
}

// An empty number passes without a question, since an empty value asks for no change. A number
// that fails the check is not blocked: the user may still choose to save it.
bool RegistrationChangeRules::confirmBusinessNumber(const QVariantMap &requested) const
{
    const QString number = valueOf(requested, s("unit_no"));
    if (number.isEmpty())
        return true;
    const UniformNoCheck check = ImLib::checkUniformNo(number);
    if (check.valid)
        return true;
    return Prompter::current().confirm(QStringLiteral("警告：") + check.message +
                                       QStringLiteral("! 是否存檔?"));
}

// The two flags are independent. A request with a new comp_tel and a new ord_tel sets both, one
// with only a new ord_tel sets type2_upd alone, and one with only a new class sets neither but is
// still saved.
RegistrationChangeRules::Flags RegistrationChangeRules::flagsFor(const QVariantMap &current,
                                                                 const QVariantMap &requested)
{
    Flags f;
    if (changed(current, requested, reviewedFields()))
        f.type1_upd = s("Y");
    if (changed(current, requested, freeFields()))
        f.type2_upd = s("Y");
    return f;
}

bool RegistrationChangeRules::save(const QString &compNo, const QVariantMap &current,
                                   const QVariantMap &requested, DbError *error)
{
    // Reset first, so a save that fails leaves no pending review change behind.
    m_reviewChange = false;
    const Flags flags = flagsFor(current, requested);
    // One parameter set serves both the update and the insert below, so the two statements must
    // use the same placeholder names.
    Params params{{s("comp_no"), compNo.trimmed()},
                  {s("type1_upd"), flags.type1_upd},
                  {s("type2_upd"), flags.type2_upd},
                  {s("modify_time"), ImLib::instance().serverNow()}};
    // Every request field is written, empty ones included, so a value from an earlier request is
    // blanked when the new request leaves it out.
    for (const QString &f : requestFields())
        params.insert(f, valueOf(requested, f));

    // The column names come from the fixed lists above.
    QStringList assignments;
    // The single argument replaces both places of %1, giving for example "fax_no = :fax_no".
    for (const QString &f : requestFields())
        assignments << QStringLiteral("%1 = :%1").arg(f);
    const QString update =
        QStringLiteral(
            "update imfcty_ask set %1, type1_upd = :type1_upd, type2_upd = :type2_upd,"
            " verify_ok = '', start_using = '', modify_time = :modify_time where comp_no = :comp_no")
            .arg(assignments.join(QStringLiteral(", ")));
    const int rows = m_db.affected(update, params, error, "RegistrationChangeRules::save");
    if (rows < 0)
        return false;
    // A negative count is a failure, while zero means the company has no request row yet, so its
    // first request is inserted here.
    if (rows == 0) {
        const QString columns = requestFields().join(QStringLiteral(", "));
        // The leading colon belongs to the first name and the separator brings the others, giving
        // ":fcty_name, :comp_addr" and so on.
        const QString values = QLatin1Char(':') + requestFields().join(QStringLiteral(", :"));
        const QString insert =
            QStringLiteral(
                "insert into imfcty_ask (comp_no, %1, type1_upd, type2_upd, verify_ok, start_using,"
                " modify_time) values (:comp_no, %2, :type1_upd, :type2_upd, '', '', :modify_time)")
                .arg(columns, values);
        if (!m_db.run(insert, params, error, "RegistrationChangeRules::save"))
            return false;
    }
    // Reached only after a successful write. The flag is set before the caller commits, so it does
    // not prove that the transaction went through.
    m_reviewChange = flags.type1_upd == QLatin1String("Y");
    return true;
}

// Returns the stored text so that the caller can show what the table now holds: "y" comes back as
// "Y". Another letter, such as "x", is stored unchanged and is caught later by checkLinks.
std::optional<QString> RegistrationChangeRules::postLink(const QString &compNo, const QString &store,
                                                         const QString &vendor, const QString &value,
                                                         DbError *error)
{
    if (store.trimmed().isEmpty() || vendor.trimmed().isEmpty())
        return std::nullopt;
    QString stored = value.trimmed();
    if (stored == QLatin1String("y") || stored == QLatin1String("n"))
        stored = stored.toUpper();
    const int rows = m_db.affected(
        QStringLiteral("update fctycomp set same_addr_yn = :same_addr_yn where bran_comp = :bran_comp"
                       " and fcty_no = :fcty_no and comp_no = :comp_no"),
        {{s("same_addr_yn"), stored.left(1)},
         {s("bran_comp"), store.trimmed()},
         {s("fcty_no"), vendor.trimmed()},
         {s("comp_no"), compNo.trimmed()}},
        error, "RegistrationChangeRules::postLink");
    // Anything but exactly one changed row counts as refused, which covers a failed statement as
    // well as a link that does not belong to this company.
    if (rows != 1)
        return std::nullopt;
    return stored.left(1);
}

// The statement does not look at the present value, so links at "N" or "K" are set to "Y" too.
bool RegistrationChangeRules::selectAllLinks(const QString &compNo, DbError *error)
{
    return m_db.run(QStringLiteral("update fctycomp set same_addr_yn = 'Y' where comp_no = :comp_no"),
                    {{s("comp_no"), compNo.trimmed()}}, error, "RegistrationChangeRules::selectAllLinks");
}

// Invalid marks are dealt with before the question about choosing. Links marked "Y" and blank give
// one invalid mark, so the user is warned and stays. Links marked "N" and "K" are valid but none
// is chosen, so the question appears, and Yes means staying to choose. With no links there is
// nothing to decide.
RegistrationChangeRules::ExitCheck
RegistrationChangeRules::checkLinks(const std::vector<SyncLink> &links) const
{
    if (links.empty())
        return ExitCheck::Close;
    int chosen = 0, invalid = 0;
    for (const SyncLink &l : links) {
        const QString v = l.same_addr_yn.trimmed();
        if (v == QLatin1String("Y"))
            ++chosen;
        else if (v != QLatin1String("N") && v != QLatin1String("K"))
            ++invalid;
    }
    if (invalid > 0) {
        Prompter::current().warn(InvalidLinks);
        return ExitCheck::Stay;
    }
    if (chosen == 0 && Prompter::current().confirm(NoLinkChosen))
        return ExitCheck::Stay;
    return ExitCheck::Close;
}

// The user is asked only while a review change is pending. Saying Yes sets the print flag but
// leaves the pending flag alone; applicationPrinted clears that one.
bool RegistrationChangeRules::askPrintAtExit()
{
    if (!m_reviewChange || !Prompter::current().confirm(PrintAtExit))
        return false;
    m_printAtExit = true;
    return true;
}

// An unknown or empty code gives an empty name, so a blank requested class prints as blank.
QString RegistrationChangeRules::companyClassName(const QString &code)
{
    const QString c = code.trimmed();
    if (c == QLatin1String("1"))
        return QStringLiteral("工廠");
    if (c == QLatin1String("2"))
        return QStringLiteral("批發");
    if (c == QLatin1String("3"))
        return QStringLiteral("經銷");
    return QString();
}

QVariantMap RegistrationChangeRules::applicationRow(const QVariantMap &current,
                                                    const std::optional<QVariantMap> &requested,
                                                    const std::vector<CodeEntry> &compTypes,
                                                    const std::vector<CodeEntry> &tradeTypes)
{
    QVariantMap row;
    row.insert(s("comp_no"), valueOf(current, s("comp_no")));
    // Each field fills two columns, for example fax_no with the current value and fax_no_1 with
    // the requested one. Without a request row the "_1" columns are empty.
    for (const char *f : {"comp_class", "class", "comp_type", "trade_type", "fcty_name", "fcty_bname",
                          "comp_addr", "unit_no", "fax_no", "comp_tel"}) {
        const QString field = s(f);
        row.insert(field, valueOf(current, field));
        row.insert(field + s("_1"), requested ? valueOf(*requested, field) : QString());
    }
    // The names are looked up from the codes already placed in the row, so these lines must come
    // after the loop.
    row.insert(s("comp_class_name"), companyClassName(row.value(s("comp_class")).toString()));
    row.insert(s("comp_class_name_1"), companyClassName(row.value(s("comp_class_1")).toString()));
    row.insert(s("comp_type_name"), CompanyLookup::textOf(compTypes, row.value(s("comp_type")).toString()));
    row.insert(s("comp_type_name_1"),
               CompanyLookup::textOf(compTypes, row.value(s("comp_type_1")).toString()));
    row.insert(s("trade_type_name"),
               CompanyLookup::textOf(tradeTypes, row.value(s("trade_type")).toString()));
    row.insert(s("trade_type_name_1"),
               CompanyLookup::textOf(tradeTypes, row.value(s("trade_type_1")).toString()));
    return row;
}

// The delete comes first so that the table holds just the latest application. If it fails, nothing
// is inserted; if the insert fails, the old row has already been deleted.
bool RegistrationChangeRules::fillWorkTable(const Db &local, const QVariantMap &row, DbError *error)
{
    if (!local.run(QStringLiteral("delete from oe103t1"), {}, error,
                   "RegistrationChangeRules::fillWorkTable"))
        return false;
    const QStringList columns = workTableColumns();
    Params params;
    for (const QString &c : columns)
        params.insert(c, row.value(c).toString());
    // Both lists are joined from the same columns, so each name lines up with its own placeholder,
    // and the values are bound rather than written into the text.
    return local.run(QStringLiteral("insert into oe103t1 (%1) values (:%2)")
                         .arg(columns.join(QStringLiteral(", ")), columns.join(QStringLiteral(", :"))),
                     params, error, "RegistrationChangeRules::fillWorkTable");
}

} // namespace ravo::company
