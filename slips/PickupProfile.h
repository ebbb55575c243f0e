#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace ravo::slips {

// What one kind of document changes in the shared pick-up procedure (query through the company's
// links, pending stores, lines behind the pick-up password, printing and confirmation under the lock):
// the document types, what counts as open, the checks before a pick-up and the texts.
struct PickupProfile
{
    QString programId;
    QString title;
    QStringList slipCodes;         // the types the window picks up; the first is the default
    QHash<QString, QString> names; // name shown for each type
    // close_yn "N" counts as open as empty and NULL do.
    bool closedNIsOpen = true;
    // An order the store has received against a closed receipt takes the receipt's date and stops.
    QString receiptCheckedType;
    // Picking up a slip of these types waits for the open return slips of the same store and vendor.
    QStringList returnsFirstTypes;
    // The refusal: lead + count + "張[退貨單]未取" + line break + tail.
    QString returnsFirstLead;
    QString returnsFirstTail;
    QString lockRemark;
    // A distributor of a joint purchase may find and pick up slips through its own link.
    bool distributors = true;

    QString nameOf(const QString &slipCode) const { return names.value(slipCode); }
    QString returnsFirstText(int openReturns) const;
};

} // namespace ravo::slips
