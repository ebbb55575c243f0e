/*
 * Holds the settings that fit the shared slip code to the order window and the order printout.
 * Each function fills its profile once, on the first call, and returns the same constant object
 * afterwards. Both profiles tell orders, type "P", from return slips, type "4". The query code
 * reads the pick-up profile too, so a change there reaches the statements as well as the window.
 */
#include "orders/OrderProfiles.h"

namespace ravo::orders {

using slips::SlipColumn;
using Shows = SlipColumn::Shows;

const slips::PickupProfile &orderPickupProfile()
{
    static const slips::PickupProfile profile = [] {
        slips::PickupProfile p;
        p.programId = QStringLiteral("oe021");
        p.title = QStringLiteral("客戶訂單查詢/取單(含退貨單)");
        // The same two codes stand in OrderQuery.h as OrderSlipCode and ReturnSlipCode. The copies
        // must agree, or the window's default condition would name a type this profile does not
        // list.
        p.slipCodes = {QStringLiteral("P"), QStringLiteral("4")};
        p.names = {{QStringLiteral("P"), QStringLiteral("訂購單")}, {QStringLiteral("4"), QStringLiteral("退貨單")}};
        p.closedNIsOpen = true;
        p.receiptCheckedType = QStringLiteral("P");
        p.returnsFirstTypes = {QStringLiteral("P")};
        // Lead and tail are the two ends of one message, which tells the user to finish the return
        // slips before taking orders.
        p.returnsFirstLead = QStringLiteral("還有");
        p.returnsFirstTail = QStringLiteral("請先將 [退貨單] 取單完畢, 再取訂單.");
        p.lockRemark = QStringLiteral("取單(v.92.10.30)");
        p.distributors = true;
        return p;
    }();
    return profile;
}

const slips::SlipPrintProfile &orderPrintProfile()
{
    static const slips::SlipPrintProfile profile = [] {
        slips::SlipPrintProfile p;
        p.programId = QStringLiteral("oe022");
        p.title = QStringLiteral("客戶訂單或退貨單明細列印");
        p.functionName = QStringLiteral("客戶訂單列印");
        p.workTable = QStringLiteral("oe022t1");
        p.layoutPrefix = QStringLiteral("oe022");
        p.defaultPaper = slips::Paper::A4;
        p.titles = {{QStringLiteral("P"), QStringLiteral("客戶訂單明細表")}};
        p.otherTitle = QStringLiteral("退貨單明細表");
        p.midCutNames = {{QStringLiteral("P"), QStringLiteral("1 訂購單")}};
        p.otherMidCutName = QStringLiteral("4 退貨單");
        // The platform's own vendor master describes the vendor on printed orders.
        p.vendorMasterCompany = QStringLiteral("100000");
        p.specWidth = 6;
        p.unitWidth = 2;
        p.limitsLines = true;
        p.previewPrintMarks = false;
        p.markedTypes = {QStringLiteral("P")};
        // The second values add up to 190, so widening one column means taking the same amount
        // from another if the total is to stay. Entries with Shows::Nothing carry a caption but no
        // field name.
        p.sheetColumns = {
            {QStringLiteral("單品條碼"), 28, Shows::Field, QStringLiteral("item_no")},
            {QStringLiteral("贈\n品"), 7, Shows::GiftMark, {}},
            {QStringLiteral("廠商貨號"), 24, Shows::Field, QStringLiteral("fcty_item")},
            {QStringLiteral("品名"), 38, Shows::Field, QStringLiteral("item_bname")},
            {QStringLiteral("規格"), 12, Shows::Field, QStringLiteral("item_spec")},
            {QStringLiteral("單位"), 8, Shows::Field, QStringLiteral("unit_1")},
            {QStringLiteral("箱包\n裝量"), 11, Shows::Quantity, QStringLiteral("pack_qty1")},
            {QStringLiteral("數量"), 12, Shows::Quantity, QStringLiteral("sug_qty")},
            {QStringLiteral("進價"), 12, Shows::Nothing, {}},
            {QStringLiteral("折扣"), 9, Shows::Nothing, {}},
            {QStringLiteral("折價"), 10, Shows::Nothing, {}},
            {QStringLiteral("小計"), 12, Shows::Nothing, {}},
            {QStringLiteral("搭\n贈量"), 7, Shows::Quantity, QStringLiteral("sent_qty")},
        };
        // These second values add up to 239.9, the 9.9 at the end keeping the total just below
        // 240. The first column has no caption.
        p.midCutColumns = {
            {QString(), 5, Shows::GiftMark, {}},
            {QStringLiteral("單品條碼"), 29, Shows::Field, QStringLiteral("item_no")},
            {QStringLiteral("貨  號"), 24, Shows::Field, QStringLiteral("fcty_item")},
            {QStringLiteral("品  名"), 40, Shows::Field, QStringLiteral("item_bname")},
            {QStringLiteral("規格"), 12, Shows::Field, QStringLiteral("item_spec")},
            {QStringLiteral("單位"), 9, Shows::Field, QStringLiteral("unit_1")},
            {QStringLiteral("箱裝量"), 13, Shows::Quantity, QStringLiteral("pack_qty1")},
            {QStringLiteral("數量"), 14, Shows::Quantity, QStringLiteral("sug_qty")},
            {QStringLiteral("單價"), 14, Shows::Nothing, {}},
            {QStringLiteral("折扣"), 10, Shows::Nothing, {}},
            {QStringLiteral("折價"), 12, Shows::Nothing, {}},
            {QStringLiteral("小計"), 16, Shows::Nothing, {}},
            {QStringLiteral("贈量"), 12, Shows::Quantity, QStringLiteral("sent_qty")},
            {QStringLiteral("成本"), 10, Shows::Nothing, {}},
            {QStringLiteral("售價"), 10, Shows::Nothing, {}},
            {QStringLiteral("毛利%"), 9.9, Shows::Nothing, {}},
        };
        return p;
    }();
    return profile;
}

} // namespace ravo::orders
