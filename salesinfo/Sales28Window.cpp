/*
 * Builds the 28-day sales form and serves as the base for a variant with another setup and report
 * name. Head store, area and vendor number form the criteria for the store query; the stores then
 * picked and the sort order go into the report. storesQueried() keeps the head store and area for
 * the heading, and produce() adds the period from the result. Area entries and the user's own
 * store are filled in on first show, not in the constructor.
 */
#include "salesinfo/Sales28Window.h"

#include "foundation/SessionContext.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ravo::salesinfo {

namespace {

SalesWindow::Setup sales28Setup()
{
    SalesWindow::Setup s;
    s.programId = QStringLiteral("oe033");
    s.title = QStringLiteral("28天銷售資料查詢");
    s.helpTopic = QStringLiteral("oe033");
    s.rangeCaption = QStringLiteral("請輸入執行範圍");
    s.messageCaption = QStringLiteral("訊息 :");
    s.previewCaption = QStringLiteral(" 瀏   灠 (&V)");
    s.printCaption = QStringLiteral(" 列   印 (&P)");
    s.closeCaption = QStringLiteral(" 離   開 (&X)");
    s.selectionKind = StoreSelection::Kind::SalesGranted;
    s.selectionHeading = QStringLiteral("選出要瀏覽之店碼、廠商編號");
    return s;
}

} // namespace

Sales28Window::Sales28Window(QWidget *parent)
    : Sales28Window(sales28Setup(), QStringLiteral("28天銷售資料查詢"), parent)
{}

// Shared by both forms. It takes grid rows 0 to 2, so a derived window has to place its own fields
// from row 3 on.
Sales28Window::Sales28Window(const Setup &setup, const QString &reportName, QWidget *parent)
    : SalesWindow(setup, parent)
{
    m_headStore = lineField("headStoreField", 6);
    m_headStoreName = nameLabel("headStoreNameLabel", QStringLiteral("總店名稱"));
    m_headStoreName->setMinimumWidth(120);
    auto *note = new QLabel(QStringLiteral("(查詢的總店範圍,空白代表全部)"), body());
    note->setObjectName(QStringLiteral("headStoreNoteLabel"));
    note->setAccessibleName(note->text());
    m_area = new QComboBox(body());
    m_area->setObjectName(QStringLiteral("areaBox"));
    // The blank first entry stands for no area: storeCriteria() then passes an empty area code.
    m_area->addItem(QString());
    fields()->addWidget(caption(QStringLiteral("總店店碼"), m_headStore, "headStoreCaption"), 0, 0);
    fields()->addWidget(m_headStore, 0, 1);
    fields()->addWidget(m_headStoreName, 0, 2);
    fields()->addWidget(note, 0, 3, 1, 2);
    fields()->addWidget(caption(QStringLiteral("客戶商區"), m_area, "areaCaption"), 1, 0);
    fields()->addWidget(m_area, 1, 1, 1, 2);
    m_vendor = addVendorRow(2);

    auto *reportBox = new QGroupBox(QStringLiteral("報表格式選擇"), body());
    reportBox->setObjectName(QStringLiteral("reportChoiceBox"));
    reportBox->setAccessibleName(reportBox->title());
    auto *reportChoice = new QRadioButton(reportName, reportBox);
    reportChoice->setObjectName(QStringLiteral("reportChoice"));
    reportChoice->setAccessibleName(reportName);
    reportChoice->setChecked(true);
    (new QVBoxLayout(reportBox))->addWidget(reportChoice);
    // Radio buttons exclude one another within the same parent, so the sort buttons need a box of
    // their own; in the report box, checking one would uncheck the report choice.
    auto *sortBox = new QGroupBox(QStringLiteral("列印排序"), body());
    sortBox->setObjectName(QStringLiteral("sortBox"));
    sortBox->setAccessibleName(sortBox->title());
    m_byItem = new QRadioButton(QStringLiteral("1.依條碼排序"), sortBox);
    m_byItem->setObjectName(QStringLiteral("sortByItem"));
    m_byItem->setAccessibleName(m_byItem->text());
    m_byItem->setChecked(true);
    m_byStore = new QRadioButton(QStringLiteral("2.依店碼排序"), sortBox);
    m_byStore->setObjectName(QStringLiteral("sortByStore"));
    m_byStore->setAccessibleName(m_byStore->text());
    auto *sortLayout = new QVBoxLayout(sortBox);
    sortLayout->addWidget(m_byItem);
    sortLayout->addWidget(m_byStore);
    auto *stockNote = new QLabel(QStringLiteral("(本庫存量僅供參考,實際仍以店家庫存為準)"), body());
    stockNote->setObjectName(QStringLiteral("stockNoteLabel"));
    stockNote->setAccessibleName(stockNote->text());
    options()->addWidget(reportBox);
    options()->addWidget(sortBox);
    options()->addWidget(stockNote);

    // The name is looked up at exactly six characters and emptied at any other length, so it
    // cannot belong to an earlier code.
    connect(m_headStore, &QLineEdit::textChanged, this, [this] {
        const QString code = m_headStore->text().trimmed();
        m_headStoreName->setText(code.size() == 6 ? reports().storeShortName(code) : QString());
    });
}

// A window can be shown many times, for instance after being hidden. The flag limits the
// preparation to the first time; without it the area entries would be added again on each show.
void Sales28Window::showEvent(QShowEvent *event)
{
    SalesWindow::showEvent(event);
    if (m_prepared)
        return;
    m_prepared = true;
    m_area->addItems(reports().areaEntries());
    // A store's own users look at their own group only.
    const SessionContext &session = SessionContext::current();
    if (QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}.contains(
            session.store_type)) {
        // The order matters: setting the code triggers the name lookup connected in the
        // constructor, and the session's own name then replaces what that lookup put in the label.
        m_headStore->setText(session.bran_comp);
        m_headStoreName->setText(session.bran_name);
        // Read-only stops typing but not setText(), and storeCriteria() still reads the code, so
        // the query stays within the user's own group.
        m_headStore->setReadOnly(true);
    }
}

StoreCriteria Sales28Window::storeCriteria() const
{
    StoreCriteria c;
    // The code is the first two characters of the entry, so the entries must keep beginning with
    // it.
    c.areaCode = m_area->currentText().left(2);
    c.headStore = m_headStore->text().trimmed();
    c.vendor = m_vendor->text().trimmed();
    return c;
}

// Copies the criteria as they stand at this call. Fields edited afterwards do not change the
// heading, which goes on describing the query the store list came from.
void Sales28Window::storesQueried()
{
    m_heading.area = m_area->currentText();
    m_heading.headStore = m_headStore->text().trimmed();
    m_heading.headStoreName = m_headStoreName->text();
}

SalesReports::Sort Sales28Window::sort() const
{
    return m_byStore->isChecked() ? SalesReports::Sort::ByStore : SalesReports::Sort::ByItem;
}

SalesWindow::Run Sales28Window::produce()
{
    Run run;
    run.result = reports().sales28(selection()->selected(), sort());
    // A refusal puts the cursor in the head store field, where the criteria begin. Other outcomes
    // leave the focus alone.
    if (run.result.outcome == ReportResult::Outcome::Refused)
        m_headStore->setFocus();
    if (run.result.outcome != ReportResult::Outcome::Ready)
        return run;
    // Works on a copy, so the period of one run does not stay behind in the stored heading.
    SalesHeading h = m_heading;
    h.startDate = run.result.startDate;
    h.endDate = run.result.endDate;
    run.layout = SalesLayouts::sales28(h);
    return run;
}

} // namespace ravo::salesinfo
