#pragma once

#include "salesinfo/SalesReports.h"

#include <utility>
#include <vector>

namespace ravo::salesinfo {

// How the stores have registered the supplier's items (oe042): barcode, name, category and the
// supplier's own article number, one line per store item of the selected links.
class VendorItems
{
public:
    enum class Sort { ByItem, ByCategory };

    VendorItems(const Db &central, Prompter &prompter);

    // An empty "to" category takes the "from" category; without a "from" every category prints.
    ReportResult run(const QList<StoreLink> &selected, QString classFrom, QString classTo, Sort sort);

    static Statement statement(const QString &tempTable, const QString &classFrom, const QString &classTo,
                               Sort sort);

private:
    Db m_db;
    Prompter &m_prompter;
};

// The category tree (sacomp kinds "03", "04", "05") for the two category pickers.
class CategoryLookup
{
public:
    static inline const QString NotFoundText = QStringLiteral("對不起,無此資料!!");

    using Entries = std::vector<std::pair<QString, QString>>; // compare_no, compare_name

    explicit CategoryLookup(const Db &central);

    Entries largeCategories(DbError *error = nullptr) const;
    Entries middleCategories(const QString &large, DbError *error = nullptr) const;
    Entries smallCategories(const QString &middle, DbError *error = nullptr) const;
    // Small categories whose name holds `name` (all of them for an empty name).
    Entries searchSmall(const QString &name, DbError *error = nullptr) const;

private:
    Entries read(const QString &sql, const Params &params, DbError *error) const;

    Db m_db;
};

} // namespace ravo::salesinfo
