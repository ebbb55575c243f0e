/*
 * Holds the settings of the window that corrects a supplier's classification codes, and writes
 * those codes back to imfcty. One column list decides both which fields the window opens and which
 * columns the update may set. The save judges success by the number of rows changed.
 */
#include "company/CompanyDataRules.h"

#include "foundation/library/ImLib.h"

namespace ravo::company {

const QStringList &CompanyDataRules::editableColumns()
{
    static const QStringList columns{QStringLiteral("comp_type"), QStringLiteral("trade_type"),
                                     QStringLiteral("area_code"), QStringLiteral("circle_code")};
    return columns;
}

WorkWindowRules::Options CompanyDataRules::options()
{
    WorkWindowRules::Options o;
    o.programId = ProgramId;
    o.functionName = Title;
    o.lockTable = QStringLiteral("imfcty");
    o.lockRemark = LockRemark;
    o.centralLock = false;
    o.dataConnection = Connections::DBS0;
    o.permissionControlled = true;
    return o;
}

CompanyDataRules::CompanyDataRules(const Db &db) : m_db(db) {}

bool CompanyDataRules::save(const QString &compNo, const QVariantMap &edits, DbError *error)
{
    // The column names come from the fixed list, never from the caller.
    QString sql = QStringLiteral("update imfcty set mod_date = :mod_date");
    Params params{{QStringLiteral("mod_date"), ImLib::instance().todayRoc()},
                  {QStringLiteral("comp_no"), compNo.trimmed()}};
    for (const QString &column : editableColumns()) {
        if (!edits.contains(column))
            continue;
        // mod_date already opens the set list, so a column can start with a comma: edits holding
        // only area_code give "set mod_date = :mod_date, area_code = :area_code".
        sql += QStringLiteral(", %1 = :%1").arg(column);
        params.insert(column, edits.value(column).toString().trimmed());
    }
    sql += QStringLiteral(" where comp_no = :comp_no");
    const int rows = m_db.affected(sql, params, error, "CompanyDataRules::save");
    if (rows == 1)
        return true;
    // Without a database error the row was simply not matched; a real error keeps its own text.
    if (error && !error->isError())
        error->userMessage = QStringLiteral("找不到資料修改!");
    return false;
}

} // namespace ravo::company
