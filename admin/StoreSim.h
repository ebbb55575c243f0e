#pragma once

#include "foundation/Db.h"

#include <QString>
#include <QStringList>

namespace ravo::admin {

struct StoreSimOptions
{
    QString store;
    QString vendor;
    int orders = 1;
    int returns = 0;
    int inquiries = 0;
    // Source slips released for claiming: purchase, return, deduction and supplement slips in turn,
    // each purchase slip with its invoice record (every third one still without invoice, "未開").
    int released = 0;
};

struct StoreSimResult
{
    QStringList slipNumbers;
    QStringList releasedNumbers;
};

// Writes new slips with lines and their msg notices, and released source slips with their invoice
// records, exactly as a store's program would. Caller owns the transaction.
bool simulateStore(const Db &central, const StoreSimOptions &options, StoreSimResult *result, DbError *error);

namespace storesim {

// The next serial number of an id type (ssidno), counted up inside the caller's transaction; the row
// is created when missing. 0 with `error` set when the counter cannot move.
qint64 nextId(const Db &db, const QString &idType, DbError *error);

// The next document number lead + 6 digits of a (ctrl_code, lead_code) counter (sactrl), counted up
// the same way. Empty with `error` set when the counter is exhausted or cannot move.
QString nextSlipNo(const Db &db, const QString &ctrlCode, const QString &leadCode, DbError *error);

} // namespace storesim

} // namespace ravo::admin
