/*
 * Finds one vendor's invoice records that still carry the placeholder invoice number, counts them,
 * and keeps the listed rows in memory for a window to read. loadVendor has to run before query,
 * because the vendor number it stores is bound into each statement. A query builds one where
 * clause and one set of parameters, counts with them, and fetches the ordered rows with the same
 * pair unless the count is zero. Refusals and database errors are shown to the user here, so a
 * caller needs just the outcome.
 */
#include "invoices/UninvoicedList.h"

#include <QSqlField>

namespace ravo::invoices {

// The prompter is held by reference and must outlive this object.
UninvoicedList::UninvoicedList(const Db &central, Prompter &prompter) : m_db(central), m_prompter(prompter) {}

// The position of a caption is its Sort value, so this list, the enum and the orders array in
// query have to change together.
QStringList UninvoicedList::sortCaptions()
{
    return {QStringLiteral("廠商編號"), QStringLiteral("進貨單號"), QStringLiteral("發票號碼"),
            QStringLiteral("發票日期"), QStringLiteral("來源統編"), QStringLiteral("收受店碼")};
}

QString UninvoicedList::foundText(int count)
{
    return QStringLiteral("共找到 ") + QString::number(count) + QStringLiteral(" 筆 !");
}

QString UninvoicedList::loadVendor(const QString &company, DbError *error)
{
    m_vendor =
        Db::text(m_db.scalar(QStringLiteral("select min(fcty_no) from fctycomp where comp_no = :comp_no"),
                             {{QStringLiteral("comp_no"), company}}, error, "first vendor number"));
    return m_vendor;
}

QString UninvoicedList::conditions(const QString &storePattern, const QString &slipPattern,
                                   Params *params) const
{
    // The vendor number travels as a value like the typed patterns, never inside the statement.
    QString sql = QStringLiteral(" where inv_no = :not_issued"
                                 " and (invi_type = '1' or invi_type = '2')"
                                 " and fcty_no = :fcty_no");
    params->insert(QStringLiteral("not_issued"), NotIssued);
    params->insert(QStringLiteral("fcty_no"), m_vendor);
    if (!storePattern.isEmpty()) {
        sql += QStringLiteral(" and ") +
               m_db.dialect().like(QStringLiteral("bran_comp"), QStringLiteral("bran_comp"));
        params->insert(QStringLiteral("bran_comp"), storePattern);
    }
    if (!slipPattern.isEmpty()) {
        sql += QStringLiteral(" and ") +
               m_db.dialect().like(QStringLiteral("slip_no"), QStringLiteral("slip_no"));
        params->insert(QStringLiteral("slip_no"), slipPattern);
    }
    // In SQL a null compared with 'Y' is not true, so records with a null flag need their own test
    // to stay in the list.
    sql += QStringLiteral(" and (cancel_yn <> 'Y' or cancel_yn is null)");
    return sql;
}

UninvoicedList::Outcome UninvoicedList::query(const QString &storePattern, const QString &slipPattern,
                                              Sort sort)
{
    if (storePattern.isEmpty() && slipPattern.isEmpty()) {
        m_prompter.warn(NeedConditionText);
        return Outcome::NeedCondition;
    }
    Params params;
    const QString where = conditions(storePattern, slipPattern, &params);
    DbError error;
    const int found = m_db.scalar(QStringLiteral("select count(*) as cnt from ivmast") + where, params,
                                  &error, "uninvoiced count")
                          .toInt();
    if (error) {
        m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
        return Outcome::Failed;
    }
    if (found == 0) {
        m_prompter.warn(NothingFoundText);
        return Outcome::NothingFound;
    }
    // Indexed by the Sort value: InvoiceDate is 3 and picks inv_date.
    static const char *const orders[] = {"fcty_no",  "slip_no", "inv_no",
                                         "inv_date", "tax_no",  "recv_bran_comp"};
    // The record key last, so that equal sort values always list in the same order.
    const QString orderBy = QStringLiteral(" order by %1, bran_comp, inv_no, slip_code, slip_no")
                                .arg(QLatin1String(orders[int(sort)]));
    const std::vector<QSqlRecord> records = m_db.records(
        QStringLiteral("select * from ivmast") + where + orderBy, params, &error, "uninvoiced list");
    if (error) {
        m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
        return Outcome::Failed;
    }
    // Reached only after both statements succeeded, so each earlier return leaves the previous
    // list in place.
    m_rows.clear();
    for (const QSqlRecord &r : records) {
        QVariantMap row;
        // Lower-case keys let callers look a column up whatever case the driver reports.
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i).toLower(), r.value(i));
        m_rows.push_back(row);
    }
    return Outcome::Found;
}

} // namespace ravo::invoices
