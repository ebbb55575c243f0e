/*
 * Fits the shared pick-up window to orders: the constructor hands the base its rules object,
 * captions and columns, then adds the export button and the way to open the printing window. A
 * click on the button passes the typed password to the rules, which do the checks and tell the
 * user the outcome.
 */
#include "orders/OrderWindow.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "orders/OrderProfiles.h"
#include "slips/SlipPrintWindow.h"

#include <QLineEdit>
#include <QPushButton>

namespace ravo::orders {

namespace {

slips::PickupWindowLook orderLook()
{
    slips::PickupWindowLook look;
    look.programIdText = QStringLiteral("oe021");
    look.pickUpCaption = QStringLiteral("取單列印");
    look.exitCaption = QStringLiteral("離開(&X)");
    look.gotDateCaption = QStringLiteral("取單 日期");
    // Makes a column with the last flag set and no fallback field. Its partner t leaves the flag
    // clear and takes an optional fallback, as "品 名" does with item_bname behind item_nbname.
    // Captions are decoded as UTF-8 because they hold Chinese text.
    const auto n = [](const char *caption, const char *field) {
        return slips::PickupLineColumn{QString::fromUtf8(caption), QString::fromLatin1(field), {}, true};
    };
    const auto t = [](const char *caption, const char *field, const char *fallback = "") {
        return slips::PickupLineColumn{QString::fromUtf8(caption), QString::fromLatin1(field),
                                       QString::fromLatin1(fallback), false};
    };
    look.lineColumns = {n("項", "slip_seq"),       t("合贈項", "sent_yn"),   t("單品條碼", "item_no"),
                        t("品 名", "item_nbname", "item_bname"),             t("規格", "item_spec"),
                        t("單位", "unit_1"),         n("訂購量", "sug_qty"),   n("搭贈量", "sent_qty"),
                        n("進價", "in_amt"),         n("折扣", "dist"),        n("折價", "down_price"),
                        n("小計", "sub_amt")};
    look.stretchColumn = QStringLiteral("品 名");
    return look;
}

} // namespace

// The rules made here must be an OrderPickupRules, since pickupRules() casts to that type without
// a check.
OrderWindow::OrderWindow(QWidget *parent, OrderPickupRules::PrintWindowOpener openPrintWindow)
    : SlipPickupWindow(std::make_unique<OrderPickupRules>(Connections::instance().db(Connections::DBS0),
                                                          Prompter::current(), Clock::current()),
                       orderLook(), parent, {})
{
    setObjectName(QStringLiteral("orderWindow"));
    m_export = new QPushButton(QStringLiteral("轉到交換檔"), headerPanel());
    m_export->setObjectName(QStringLiteral("exportButton"));
    addSlipButton(m_export);
    connect(m_export, &QPushButton::clicked, this, &OrderWindow::exportExchangeFile);
    setPrintWindowOpener([this, opener = std::move(openPrintWindow)](const slips::SlipPickupRules::PrintRequest &r) {
        if (opener) {
            opener(r);
            return;
        }
        // exec() returns only when the printing window closes, so a local object lives long
        // enough.
        slips::SlipPrintWindow window(orderPrintProfile(), this);
        window.openFor(r, windowTitle());
        window.exec();
    });
}

OrderConditions OrderWindow::conditions() const
{
    OrderConditions c;
    // Copies the whole shared part, slipCode included, so the order default set by the constructor
    // gives way to what the window holds.
    static_cast<slips::SlipConditions &>(c) = SlipPickupWindow::conditions();
    return c;
}

void OrderWindow::exportExchangeFile()
{
    pickupRules().exportExchangeFile(password()->text());
}

} // namespace ravo::orders
