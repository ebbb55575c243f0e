#pragma once

#include "foundation/Db.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace ravo::replenishment {

// What one generation is asked for: the store, the vendor number the store knows the supplier by,
// the optional item and category ranges (empty "to" values already filled), the stocking days, the
// safety factor and the sales window.
struct SuggestionRequest
{
    QString store;
    QString vendor;
    QString itemFrom, itemTo;
    QString classFrom, classTo;
    double readyDays = 0;
    double safety = 1;
    int windowDays = 28;
    QString startDate, endDate; // the sales window, ROC dates
    QString cutoff;             // items changed before this ROC date are passed over silently
};

// One suggested item, with what the work row takes from the store's terms and item master.
struct Suggestion
{
    QString item_no;
    QString fcty_item;
    QString item_class;
    QString item_nbname, item_name, item_spec, unit_1;
    double pack_qty1 = 0;
    double pric = 0;
    double cost = 0; // saitfc.cost, the work row's in_amt
    double dist = 0;
    double gross = 0;
    double sale_qty = 0; // the period's sales, 0 without a sales row
    double way_qty = 0;
    double sug_qty = 0;
    double avg_sale_qty = 0;
};

struct GenerationResult
{
    std::vector<Suggestion> rows;
    // The skip texts in the order the item pass meets them.
    QStringList messages;
};

// The suggestion of one item, computed for a whole store and vendor at once: one statement reads
// every item of the pass together with its sales, bundle usage, bundle sales, stock balance and the
// facts the skip rules need, two more read the category coefficients; the item rules then run in
// memory in item order. No statement runs per item, however many items the vendor has.
class SuggestionGenerator
{
public:
    explicit SuggestionGenerator(const Db &central);

    bool generate(const SuggestionRequest &request, GenerationResult *result, DbError *error) const;
    // The item pass for a whole store and vendor without ranges, as generate() sends it.
    static QString itemPassSql();

    // M × round(F × R × A × K / M + 0.499999), halves away from zero.
    static double suggestedQuantity(double safety, double readyDays, double dailyAverage, double coefficient,
                                    double multiple);
    static double roundHalfAway(double value, int decimals);

    // "[" + item + "] 不是庫存碼不處理" and the other skip texts of the item pass.
    static QString notStockText(const QString &item);
    static QString zeroText(const QString &item);
    static QString noBalanceText(const QString &store, const QString &item);
    static QString noMultipleText(const QString &item);
    static inline const QString BundleRestText = QStringLiteral("扣除組合品餘量=0");

private:
    struct Coefficients
    {
        QHash<QString, double> byClass; // categories with a sacvac row
        double fallback = 1;            // the mean of all coefficients, for categories without one
    };
    bool readCoefficients(Coefficients *out, DbError *error) const;

    Db m_central;
};

} // namespace ravo::replenishment
