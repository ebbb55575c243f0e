/*
 * Shows sales and stock of a supplier's items for the stores picked in the shared selection.
 * storeCriteria() supplies the typed vendor number for the store query, and produce() reports on
 * the stores picked, adding a layout only when the result is ready.
 */
#include "salesinfo/ItemStockWindow.h"

#include "foundation/SessionContext.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ravo::salesinfo {

namespace {

SalesWindow::Setup itemStockSetup()
{
    SalesWindow::Setup s;
    s.programId = QStringLiteral("oe035");
    s.title = QStringLiteral("廠商單品-銷售、庫存一覽表");
    s.helpTopic = QStringLiteral("oe035");
    s.selectionKind = StoreSelection::Kind::AnyLink;
    return s;
}

} // namespace

ItemStockWindow::ItemStockWindow(QWidget *parent) : SalesWindow(itemStockSetup(), parent)
{
    addCompanyRow(0);
    m_vendor = addVendorRow(1);
    auto *note =
        new QLabel(QStringLiteral("※ 若要瀏覽--銷售量、庫存量等資料,必須經過店家授權才能查看。"), body());
    note->setObjectName(QStringLiteral("grantNoteLabel"));
    note->setAccessibleName(note->text());
    options()->addWidget(note);
    // Looked up once for the signed-in company and printed in the heading. The number typed in the
    // vendor field goes into the store criteria instead, so the two can differ.
    m_firstVendor = reports().firstVendor(SessionContext::current().bran_comp);
}

StoreCriteria ItemStockWindow::storeCriteria() const
{
    StoreCriteria c;
    c.vendor = m_vendor->text().trimmed();
    return c;
}

SalesWindow::Run ItemStockWindow::produce()
{
    Run run;
    run.result = reports().itemStock(selection()->selected());
    if (run.result.outcome != ReportResult::Outcome::Ready)
        return run;
    SalesHeading h;
    h.vendor = m_firstVendor;
    h.companyName = SessionContext::current().bran_name;
    run.layout = SalesLayouts::itemStock(h);
    return run;
}

} // namespace ravo::salesinfo
