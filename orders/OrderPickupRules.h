#pragma once

#include "orders/OrderQuery.h"
#include "slips/SlipPickupRules.h"

namespace ravo::orders {

// The order window's rules: the shared pick-up procedure for orders and return slips, and the
// export of one slip to the exchange file.
class OrderPickupRules : public slips::SlipPickupRules
{
public:
    static inline const QString NothingToExportText = QStringLiteral("無資料可處理!");
    // Where the exchange files go, as the message names it.
    static inline const QString ExchangeDir = QStringLiteral("c:\\ravo\\ravopc\\");

    OrderPickupRules(const Db &central, Prompter &prompter, Clock &clock, QObject *parent = nullptr);

    // 轉到交換檔; `writtenPath` gets the file written.
    bool exportExchangeFile(const QString &typedPassword, QString *writtenPath = nullptr);
};

} // namespace ravo::orders
