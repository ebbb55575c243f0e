/*
 * Supplies the captions, switches and grid columns with which two inquiry windows run over one
 * shared pick-up window, and builds the first of those windows. Both looks start from the same
 * common settings and then add their own program text and line columns. A print request goes to
 * the opener given at construction or, without one, to the inquiry print window, which blocks its
 * caller until it is closed.
 */
#include "inquiries/InquiryPickupWindow.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "inquiries/InquiryProfiles.h"
#include "slips/SlipPrintWindow.h"

namespace ravo::inquiries {

namespace {

// `fallback` names a second field for lines whose first one is empty: 品名 shows item_nbname, or
// item_bname when that has no text.
slips::PickupLineColumn text(const char *caption, const char *field, const char *fallback = "")
{
    return {QString::fromUtf8(caption), QString::fromLatin1(field), QString::fromLatin1(fallback), false};
}

slips::PickupLineColumn number(const char *caption, const char *field)
{
    return {QString::fromUtf8(caption), QString::fromLatin1(field), {}, true};
}

slips::PickupWindowLook commonLook()
{
    slips::PickupWindowLook look;
    look.userCaption = QStringLiteral("使用者帳號");
    look.exitCaption = QStringLiteral(" 離開(&X)");
    look.gotDateCaption = QStringLiteral("取單日期");
    // Inquiries are matched through their own vendor number only: the box is there, but off.
    look.distributorEnabled = false;
    look.distributorFields = false;
    look.departmentName = true;
    // This is a caption, not a field name: both looks have a column headed 品名, and renaming it
    // there means renaming it here.
    look.stretchColumn = QStringLiteral("品名");
    return look;
}

} // namespace

slips::PickupWindowLook inquiryPickupLook()
{
    slips::PickupWindowLook look = commonLook();
    look.programIdText = QStringLiteral("< oe060 >");
    look.pickUpCaption = QStringLiteral("詢價單_取單列印");
    look.lineColumns = {number("項", "slip_seq"),
                        text("合贈項", "sent_yn"),
                        text("單品條碼", "item_no"),
                        text("品名", "item_nbname", "item_bname"),
                        text("規格", "item_spec_2"),
                        text("單位", "unit_m"),
                        number("訂購量", "sug_qty"),
                        number("搭贈量", "sent_qty"),
                        number("最新進價", "new_in_amt"),
                        number("折扣率", "dist"),
                        number("小計", "sub_amt")};
    return look;
}

slips::PickupWindowLook inquiryReplyLook()
{
    slips::PickupWindowLook look = commonLook();
    look.programIdText = QStringLiteral("< oe065 >");
    look.pickUpCaption = QStringLiteral("出貨單列印");
    look.pendingList = false;
    look.pickedUpTicked = true;
    // The order is a contract with the reply window, which opens positions 6, 7 and 8, counted
    // from 0, for typing: new_unit_m, issue_qty and new_in_amt. A column inserted before them
    // shifts those positions.
    look.lineColumns = {number("項次", "slip_seq"),
                        text("單品條碼", "item_no"),
                        text("品名", "item_nbname", "item_bname"),
                        text("規格", "item_spec_2"),
                        text("計量單位", "unit_m"),
                        number("訂購量", "sug_qty"),
                        text("計價單位", "new_unit_m"),
                        number("出貨量", "issue_qty"),
                        number("最新進價", "new_in_amt"),
                        number("小計金額", "sub_amt")};
    return look;
}

void openInquiryPrintWindow(QWidget *parent, const slips::SlipPickupRules::PrintRequest &request)
{
    // The window lives on the stack and is gone once exec() returns, so the request has to be
    // handed over before the modal loop starts.
    slips::SlipPrintWindow window(inquiryPrintProfile(), parent);
    window.openFor(request, parent ? parent->windowTitle() : QString());
    window.exec();
}

InquiryPickupWindow::InquiryPickupWindow(QWidget *parent, slips::SlipPickupRules::PrintWindowOpener openPrintWindow)
    : SlipPickupWindow(std::make_unique<slips::SlipPickupRules>(inquiryPickupProfile(),
                                                                Connections::instance().db(Connections::DBS0),
                                                                Prompter::current(), Clock::current()),
                       inquiryPickupLook(), parent, {})
{
    // The choice is made at each print, not here: an empty opener falls through to the real print
    // window, with this window as its parent.
    setPrintWindowOpener([this, opener = std::move(openPrintWindow)](const slips::SlipPickupRules::PrintRequest &r) {
        if (opener)
            opener(r);
        else
            openInquiryPrintWindow(this, r);
    });
}

} // namespace ravo::inquiries
