/*
 * Finds companies in imfcty, reads a company's row and loads the code lists. find yields only
 * numbers, which the caller passes to company for the full row. Conditions are bound as
 * parameters, and database errors are reported through the error argument, not through the
 * returned value.
 */
#include "company/CompanyLookup.h"

#include <QSqlField>

namespace ravo::company {

CompanyLookup::CompanyLookup(const Db &db) : m_db(db) {}

CompanyLookup::Found CompanyLookup::find(const QString &compNo, const QString &shortName,
                                         DbError *error) const
{
    Found found;
    const QString company = compNo.trimmed();
    const QString name = shortName.trimmed();
    if (company.isEmpty() && name.isEmpty()) {
        found.refusal = AskForRange;
        return found;
    }
    QString sql = QStringLiteral("select comp_no from imfcty where 1=1");
    Params params;
    // A "*" counts as a condition for the blank test above but adds nothing to the statement: "*"
    // with the name "A%" searches by fcty_bname alone. Other values go to "like", so the user's
    // own "%" works as a wildcard.
    if (!company.isEmpty() && company != QLatin1String("*")) {
        sql += QStringLiteral(" and comp_no like :comp_no");
        params.insert(QStringLiteral("comp_no"), company);
    }
    if (!name.isEmpty()) {
        sql += QStringLiteral(" and fcty_bname like :fcty_bname");
        params.insert(QStringLiteral("fcty_bname"), name);
    }
    sql += QStringLiteral(" order by comp_no ");
    for (const QSqlRecord &r : m_db.records(sql, params, error, "CompanyLookup::find"))
        found.companies << Db::text(r.value(0));
    return found;
}

QVariantMap CompanyLookup::values(const QSqlRecord &record)
{
    QVariantMap out;
    for (int i = 0; i < record.count(); ++i) {
        const QVariant v = record.value(i);
        const QString name = record.fieldName(i).toLower();
        // Strings and nulls go through Db::text; numbers and dates keep their type. The lower-case
        // key lets callers look up a column however the driver spells it.
        if (v.metaType().id() == QMetaType::QString || v.isNull())
            out.insert(name, Db::text(v));
        else
            out.insert(name, v);
    }
    return out;
}

std::optional<QVariantMap> CompanyLookup::company(const QString &compNo, DbError *error) const
{
    const auto rows =
        m_db.records(QStringLiteral("select * from imfcty where comp_no = :comp_no"),
                     {{QStringLiteral("comp_no"), compNo.trimmed()}}, error, "CompanyLookup::company");
    // Empty after an error as well as for an unknown number; only the error argument tells them
    // apart.
    if (rows.empty())
        return std::nullopt;
    return values(rows.front());
}

std::vector<CodeEntry> CompanyLookup::codes(CodeList list, DbError *error) const
{
    std::vector<CodeEntry> out;
    QString sql;
    Params params;
    if (list == CodeList::Class) {
        sql = QStringLiteral("select compare_no, compare_name from sacomp where compare_code = '03'"
                             " order by compare_no");
    } else {
        // Indexed by the CodeList value, so the order must match the enum: Area is 2 and gives
        // "6". Class, with value 4, lies past the end and is handled in the branch above.
        static const char *types[] = {"1", "5", "6", "7"};
        sql = QStringLiteral("select code_no, code_desc from imcode where code_type = :code_type"
                             " order by code_no");
        params.insert(QStringLiteral("code_type"), QString::fromLatin1(types[int(list)]));
    }
    for (const QSqlRecord &r : m_db.records(sql, params, error, "CompanyLookup::codes"))
        out.push_back({Db::text(r.value(0)), Db::text(r.value(1))});
    return out;
}

// Gives an empty text for a blank or unknown code; the first entry wins if a code occurs twice.
QString CompanyLookup::textOf(const std::vector<CodeEntry> &entries, const QString &code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return QString();
    for (const CodeEntry &e : entries) {
        if (e.code == c)
            return e.text;
    }
    return QString();
}

QString CompanyLookup::countText(int count)
{
    return QStringLiteral("計選出: ") + QString::number(count) + QStringLiteral(" 筆 ");
}

} // namespace ravo::company
