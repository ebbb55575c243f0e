/*
 * Builds the SQL text that finds slips for a supplier company, and the parameters of the main
 * query. Two small builders give the shared conditions, the company's links and the test for open
 * slips, and both full statements are put together from them. Nothing is run here: callers get
 * text and bind the values themselves.
 */
#include "slips/SlipQuery.h"

namespace ravo::slips {

// With 3 open returns the middle part reads "3張[退貨單]未取", followed by a line break and the
// profile's closing text.
QString PickupProfile::returnsFirstText(int openReturns) const
{
    return returnsFirstLead + QString::number(openReturns) + QStringLiteral("張[退貨單]未取") +
           QStringLiteral("\n") + returnsFirstTail;
}

// The slip type and the two flags do not count, so a query that sets nothing else is still one
// without conditions.
bool SlipConditions::hasAny() const
{
    return !store.isEmpty() || !vendor.isEmpty() || !slipNo.isEmpty() || !slipDate.isEmpty();
}

namespace slipSql {

QString linkedThrough(const QString &alias, const QString &vendorColumn)
{
    // A pair comparison through EXISTS means the same as "bran_comp + fcty_no in (select bran_comp +
    // fcty_no ...)" and lets the planner walk the company's links and then their slips.
    return QStringLiteral("exists (select 1 from fctycomp lnk where lnk.comp_no = :gBran_comp"
                          " and lnk.bran_comp = %1.bran_comp and lnk.fcty_no = %1.%2)")
        .arg(alias, vendorColumn);
}

// The outer brackets are needed because callers join this with "and", which binds tighter than
// "or". Null has its own test since a comparison with '' is not true for null.
QString openCondition(const PickupProfile &profile, const QString &alias)
{
    return profile.closedNIsOpen
               ? QStringLiteral("(%1.close_yn = '' or %1.close_yn = 'N' or %1.close_yn is null)").arg(alias)
               : QStringLiteral("(%1.close_yn = '' or %1.close_yn is null)").arg(alias);
}

QString select(const SqlDialect &dialect, const PickupProfile &profile, const SlipConditions &c,
               const QString &company, Params *params)
{
    Params p;
    p.insert(QStringLiteral("gBran_comp"), company);
    p.insert(QStringLiteral("slip_code"), c.slipCode);
    QString sql = QStringLiteral("select a.* from epuslpm a where a.slip_code = :slip_code");
    // Both the typed choice and the profile must allow the distributor view; otherwise the link
    // goes through the slip's own vendor. The "> ''" test drops slips whose distributor is empty
    // or null.
    if (c.distributor && profile.distributors)
        sql += QStringLiteral(" and a.dlv_fcty_no > '' and ") +
               linkedThrough(QStringLiteral("a"), QStringLiteral("dlv_fcty_no"));
    else
        sql += QStringLiteral(" and ") + linkedThrough(QStringLiteral("a"), QStringLiteral("fcty_no"));
    // The typed text is the pattern as it stands: without "%" or "_" it matches exactly.
    const QList<QPair<QString, QString>> likes{{QStringLiteral("bran_comp"), c.store},
                                               {QStringLiteral("fcty_no"), c.vendor},
                                               {QStringLiteral("slip_no"), c.slipNo},
                                               {QStringLiteral("slip_date"), c.slipDate}};
    // The column name serves as bind name too and is a constant from this list, so it can stand in
    // the text, while typed values go in as parameters. A vendor of "12%" adds one condition on
    // a.fcty_no and binds "12%" as fcty_no; empty fields add nothing.
    for (const auto &[column, typed] : likes) {
        if (typed.isEmpty())
            continue;
        sql += QStringLiteral(" and ") + dialect.like(QStringLiteral("a.") + column, column);
        p.insert(column, typed);
    }
    // A picked-up slip has a date text, which sorts at or after '0000000'; empty and null dates
    // fail the comparison. The closed flag is tested just for slips still waiting, so picked-up
    // slips appear whether closed or not.
    if (c.pickedUp)
        sql += QStringLiteral(" and a.get_date >= '0000000'");
    else
        sql += QStringLiteral(" and (a.get_date = '' or a.get_date is null) and ") +
               openCondition(profile, QStringLiteral("a"));
    sql += QStringLiteral(" order by a.bran_comp, a.fcty_no, a.slip_id");
    // Replaces whatever the caller's set held. A null pointer gives the text alone.
    if (params)
        *params = p;
    return sql;
}

QString pendingStores(const PickupProfile &profile)
{
    // The types are the profile's own constants, never typed: they stand in the text, so the statement
    // takes the company alone.
    QStringList codes;
    // Codes P and R become 'P', 'R'. Quotes inside a code are removed so that it cannot end its
    // literal early.
    for (const QString &code : profile.slipCodes)
        codes << QLatin1Char('\'') + QString(code).remove(QLatin1Char('\'')) + QLatin1Char('\'');
    return QStringLiteral("select distinct a.bran_comp, a.slip_code from epuslpm a where a.slip_code in (") +
           codes.join(QStringLiteral(", ")) +
           QStringLiteral(") and (a.get_date is null or a.get_date = '') and ") +
           openCondition(profile, QStringLiteral("a")) +
           QStringLiteral(" and (a.print_ok = '' or a.print_ok is null) and ") +
           linkedThrough(QStringLiteral("a"), QStringLiteral("fcty_no")) +
           QStringLiteral(" order by a.bran_comp, a.slip_code");
}

} // namespace slipSql

} // namespace ravo::slips
