/*
 * Describes inquiry slips to the shared pick-up and printing code as plain data: two pick-up
 * profiles and one print profile. The pick-up profiles come from one builder and differ just in
 * program id, title and lock remark, so a rule changed there reaches both windows. Each profile is
 * built on the first call and handed out by const reference from then on.
 */
#include "inquiries/InquiryProfiles.h"

namespace ravo::inquiries {

using slips::SlipColumn;
using Shows = SlipColumn::Shows;

namespace {

// The program id and lock remark are more than labels: the reply passes both along when it locks a
// slip, so the two programs leave different marks on the same lock table.
slips::PickupProfile pickup(const QString &programId, const QString &title, const QString &lockRemark)
{
    slips::PickupProfile p;
    p.programId = programId;
    p.title = title;
    p.slipCodes = {InquirySlipCode};
    p.names = {{InquirySlipCode, QStringLiteral("詢價單")}};
    // Only an empty or missing close mark is open for an inquiry.
    p.closedNIsOpen = false;
    p.returnsFirstTypes = {InquirySlipCode};
    // Lead and tail are two halves of one message, which tells the user to finish picking up the
    // return slips before the inquiries.
    p.returnsFirstLead = QStringLiteral("您還有");
    p.returnsFirstTail = QStringLiteral("請先將 [退貨單] 取單完畢, 再取詢價單.");
    p.lockRemark = lockRemark;
    // Goes with the common window look, which switches the distributor box and fields off; change
    // the two together.
    p.distributors = false;
    return p;
}

} // namespace

const slips::PickupProfile &inquiryPickupProfile()
{
    // A function-local static waits for the first call, so it does not depend on InquirySlipCode
    // being initialised before it in another translation unit. The returned reference stays valid
    // until the program ends.
    static const slips::PickupProfile profile =
        pickup(QStringLiteral("oe060"), QStringLiteral("客戶詢價單取單、列印"), QStringLiteral("詢價單取單"));
    return profile;
}

const slips::PickupProfile &inquiryReplyProfile()
{
    static const slips::PickupProfile profile =
        pickup(QStringLiteral("oe065"), QStringLiteral("客戶詢價單回報輸入"), QStringLiteral("詢價單回報輸入"));
    return profile;
}

const slips::SlipPrintProfile &inquiryPrintProfile()
{
    static const slips::SlipPrintProfile profile = [] {
        slips::SlipPrintProfile p;
        p.programId = QStringLiteral("oe062");
        p.title = QStringLiteral("客戶詢價單列印");
        p.functionName = QStringLiteral("客戶詢價單列印");
        p.workTable = QStringLiteral("oe062t1");
        p.layoutPrefix = QStringLiteral("oe062");
        p.defaultPaper = slips::Paper::MidCut;
        p.otherTitle = QStringLiteral("客戶詢價單明細表");
        p.otherMidCutName = QStringLiteral("(詢價單)");
        // The store's own vendor record describes the vendor on an inquiry.
        p.vendorMasterCompany.clear();
        // These are the same two columns that the pick-up and reply grids show as 規格 and 單位 or
        // 計量單位.
        p.preferredSpecColumn = QStringLiteral("item_spec_2");
        p.preferredUnitColumn = QStringLiteral("unit_m");
        p.specWidth = 10;
        p.unitWidth = 4;
        // The count is read, but an inquiry print is never refused for its size.
        p.limitsLines = false;
        p.previewPrintMarks = true;
        p.markedTypes = {InquirySlipCode};
        // The price, discount and subtotal columns keep their heading and width but carry no
        // value. The widths add up to 190, so a wider column needs the same amount taken from
        // another to hold that total.
        p.sheetColumns = {
            {QStringLiteral("單品條碼"), 28, Shows::Field, QStringLiteral("item_no")},
            {QStringLiteral("廠商貨號"), 24, Shows::Field, QStringLiteral("fcty_item")},
            {QStringLiteral("品名"), 36, Shows::Field, QStringLiteral("item_bname")},
            {QStringLiteral("規格"), 15, Shows::Field, QStringLiteral("item_spec")},
            {QStringLiteral("箱包\n裝量"), 10, Shows::Quantity, QStringLiteral("pack_qty1")},
            {QStringLiteral("單位"), 9, Shows::Field, QStringLiteral("unit_1")},
            {QStringLiteral("數量"), 12, Shows::Quantity, QStringLiteral("sug_qty")},
            {QStringLiteral("進價"), 12, Shows::Nothing, {}},
            {QStringLiteral("折扣"), 9, Shows::Nothing, {}},
            {QStringLiteral("折價"), 9, Shows::Nothing, {}},
            {QStringLiteral("小計"), 12, Shows::Nothing, {}},
            {QStringLiteral("搭\n贈量"), 7, Shows::Nothing, {}},
            {QStringLiteral("贈\n品"), 7, Shows::GiftMark, {}},
        };
        // The same goods fields as above with their own headings and widths, 233.9 in total. Here
        // the gift mark stands under 贈量, while the full sheet gives it a column apart from 搭贈量.
        p.midCutColumns = {
            {QStringLiteral("單品條碼"), 30, Shows::Field, QStringLiteral("item_no")},
            {QStringLiteral("貨  號"), 24, Shows::Field, QStringLiteral("fcty_item")},
            {QStringLiteral("品  名"), 42, Shows::Field, QStringLiteral("item_bname")},
            {QStringLiteral("規格"), 18, Shows::Field, QStringLiteral("item_spec")},
            {QStringLiteral("箱裝量"), 13, Shows::Quantity, QStringLiteral("pack_qty1")},
            {QStringLiteral("單位"), 11, Shows::Field, QStringLiteral("unit_1")},
            {QStringLiteral("數量"), 14, Shows::Quantity, QStringLiteral("sug_qty")},
            {QStringLiteral("單價"), 16, Shows::Nothing, {}},
            {QStringLiteral("折扣"), 11, Shows::Nothing, {}},
            {QStringLiteral("折價"), 13, Shows::Nothing, {}},
            {QStringLiteral("小計"), 17, Shows::Nothing, {}},
            {QStringLiteral("贈量"), 10, Shows::GiftMark, {}},
            {QStringLiteral("成本"), 14.9, Shows::Nothing, {}},
        };
        p.blankZeroMidCutSum = true;
        return p;
    }();
    return profile;
}

} // namespace ravo::inquiries
