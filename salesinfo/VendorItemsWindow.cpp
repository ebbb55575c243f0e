/*
 * Builds the criteria form for the supplier item list and turns its fields into a run. The base
 * window gets its identity and selection kind from the setup, asks storeCriteria() for the store
 * query and produce() for the report. The data work and its messages lie in VendorItems; a layout
 * is added only when rows are ready.
 */
#include "salesinfo/VendorItemsWindow.h"

#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ravo::salesinfo {

namespace {

SalesWindow::Setup vendorItemsSetup()
{
    SalesWindow::Setup s;
    s.programId = QStringLiteral("oe042");
    s.title = QStringLiteral("客戶廠商單品基本資料查詢");
    s.selectionKind = StoreSelection::Kind::ItemData;
    return s;
}

} // namespace

VendorItemsWindow::VendorItemsWindow(QWidget *parent) : SalesWindow(vendorItemsSetup(), parent)
{
    // VendorItems keeps a reference to this prompter, which must therefore outlive the window.
    m_items =
        std::make_unique<VendorItems>(Connections::instance().db(Connections::DBS0), Prompter::current());
    // Grid rows are numbered by hand: vendor 0, company 1, categories 2, stores 3. A new row has
    // to shift the later ones.
    m_vendor = addVendorRow(0);
    addCompanyRow(1);
    m_classFrom = lineField("classFromField", 8);
    m_classTo = lineField("classToField", 8);
    fields()->addWidget(caption(QStringLiteral("分類編號 起"), m_classFrom, "classCaption"), 2, 0);
    fields()->addWidget(m_classFrom, 2, 1);
    auto *to = new QLabel(QStringLiteral("~   迄 "), body());
    to->setObjectName(QStringLiteral("classToCaption"));
    to->setAccessibleName(QStringLiteral("~ 迄"));
    to->setBuddy(m_classTo);
    // The visible caption between the fields is only "~ 迄", so the second field needs a full name
    // of its own for screen readers.
    m_classTo->setAccessibleName(QStringLiteral("分類編號 迄"));
    fields()->addWidget(to, 2, 2);
    fields()->addWidget(m_classTo, 2, 3);
    auto *storeCaption = new QLabel(QStringLiteral("店別碼"), body());
    storeCaption->setObjectName(QStringLiteral("storeCaption"));
    storeCaption->setAccessibleName(storeCaption->text());
    fields()->addWidget(storeCaption, 3, 0);

    auto *sortBox = new QGroupBox(QStringLiteral("排序"), body());
    sortBox->setObjectName(QStringLiteral("sortBox"));
    sortBox->setAccessibleName(sortBox->title());
    // Radio buttons under one parent exclude each other, so one is always checked and produce()
    // needs to ask only the category button.
    m_byItem = new QRadioButton(QStringLiteral("1 - 條碼"), sortBox);
    m_byItem->setObjectName(QStringLiteral("sortByItem"));
    m_byItem->setAccessibleName(m_byItem->text());
    m_byItem->setChecked(true);
    m_byCategory = new QRadioButton(QStringLiteral("2 - 分類編號"), sortBox);
    m_byCategory->setObjectName(QStringLiteral("sortByCategory"));
    m_byCategory->setAccessibleName(m_byCategory->text());
    auto *sorts = new QHBoxLayout(sortBox);
    sorts->addWidget(m_byItem);
    sorts->addWidget(m_byCategory);
    options()->addWidget(sortBox);

    // Read once for the session's company; later runs reuse it.
    m_firstVendor = reports().firstVendor(SessionContext::current().bran_comp);
}

VendorItemsWindow::~VendorItemsWindow() = default;

// Only the vendor narrows the store query; the other criteria keep their defaults.
StoreCriteria VendorItemsWindow::storeCriteria() const
{
    StoreCriteria c;
    c.vendor = m_vendor->text().trimmed();
    return c;
}

SalesWindow::Run VendorItemsWindow::produce()
{
    Run run;
    // The category texts go in as typed, since run() trims them and fills an empty upper limit.
    run.result =
        m_items->run(selection()->selected(), m_classFrom->text(), m_classTo->text(),
                     m_byCategory->isChecked() ? VendorItems::Sort::ByCategory : VendorItems::Sort::ByItem);
    if (run.result.outcome != ReportResult::Outcome::Ready)
        return run;
    SalesHeading h;
    // The heading names the company's first vendor number, whichever one was typed.
    h.vendor = m_firstVendor;
    h.companyName = SessionContext::current().bran_name;
    run.layout = SalesLayouts::vendorItems(h);
    return run;
}

} // namespace ravo::salesinfo
