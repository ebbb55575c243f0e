/*
 * Queries uploaded sales quantities for the picked stores over a barcode range and a date range,
 * as a detail list or a summary. The constructor builds the form and presets both dates to today;
 * storeCriteria() gives the vendor number for the store query. produce() gathers the fields into
 * one range, runs it for the selected stores and picks the layout that goes with the chosen report
 * form.
 */
#include "salesinfo/RealTimeSalesWindow.h"

#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ravo::salesinfo {

namespace {

SalesWindow::Setup realTimeSetup()
{
    SalesWindow::Setup s;
    s.programId = QStringLiteral("oe039");
    s.title = QStringLiteral("即時銷售量查詢");
    s.helpTopic = QStringLiteral("oe039");
    s.messageCaption = QStringLiteral("  訊        息");
    s.selectionKind = StoreSelection::Kind::VendorLinks;
    return s;
}

// The sign alone says little to a screen reader, so the accessible name adds the word for "to".
QLabel *tilde(QWidget *parent)
{
    auto *l = new QLabel(QStringLiteral("~"), parent);
    l->setObjectName(QStringLiteral("tildeLabel"));
    l->setAccessibleName(QStringLiteral("~ 至"));
    return l;
}

} // namespace

RealTimeSalesWindow::RealTimeSalesWindow(QWidget *parent) : SalesWindow(realTimeSetup(), parent)
{
    addCompanyRow(0);
    m_vendor = addVendorRow(1);
    m_itemFrom = lineField("itemFromField", 15);
    m_itemTo = lineField("itemToField", 15);
    m_dateFrom = lineField("dateFromField", 7);
    m_dateTo = lineField("dateToField", 7);
    fields()->addWidget(caption(QStringLiteral("單品條碼 起"), m_itemFrom, "itemCaption"), 2, 0);
    fields()->addWidget(m_itemFrom, 2, 1);
    fields()->addWidget(tilde(body()), 2, 2);
    fields()->addWidget(m_itemTo, 2, 3);
    m_itemTo->setAccessibleName(QStringLiteral("單品條碼 迄"));
    fields()->addWidget(caption(QStringLiteral("銷售日期"), m_dateFrom, "dateCaption"), 3, 0);
    fields()->addWidget(m_dateFrom, 3, 1);
    fields()->addWidget(tilde(body()), 3, 2);
    fields()->addWidget(m_dateTo, 3, 3);
    m_dateTo->setAccessibleName(QStringLiteral("銷售日期 迄"));
    auto *hint = new QLabel(QStringLiteral("(Ex:0960623)"), body());
    hint->setObjectName(QStringLiteral("dateHintLabel"));
    hint->setAccessibleName(hint->text());
    fields()->addWidget(hint, 3, 4);

    auto *reportBox = new QGroupBox(QStringLiteral("報表格式選擇"), body());
    reportBox->setObjectName(QStringLiteral("reportChoiceBox"));
    reportBox->setAccessibleName(reportBox->title());
    m_detail = new QRadioButton(QStringLiteral("銷售量明細"), reportBox);
    m_detail->setObjectName(QStringLiteral("detailChoice"));
    m_detail->setAccessibleName(m_detail->text());
    m_detail->setChecked(true);
    m_summary = new QRadioButton(QStringLiteral("銷售量彙總"), reportBox);
    m_summary->setObjectName(QStringLiteral("summaryChoice"));
    m_summary->setAccessibleName(m_summary->text());
    auto *choices = new QVBoxLayout(reportBox);
    choices->addWidget(m_detail);
    choices->addWidget(m_summary);
    auto *note = new QLabel(QStringLiteral("※ 若要瀏覽--即時銷售量,必須經過店家授權才能查看。"), body());
    note->setObjectName(QStringLiteral("grantNoteLabel"));
    note->setAccessibleName(note->text());
    options()->addWidget(reportBox);
    options()->addWidget(note);

    // Dates are in the ROC calendar, whose year plus 1911 is the Gregorian one: 0960623 is 23 June
    // 2007. With both ends preset, an untouched form covers just today.
    const QString today = reports().todayRoc();
    m_dateFrom->setText(today);
    m_dateTo->setText(today);
    // Each date is rewritten in normalized form when its field is left. setText() does not emit
    // editingFinished, so the handler does not call itself. The lambda copies the pointer, as the
    // loop variable is gone by the time it runs.
    for (QLineEdit *date : {m_dateFrom, m_dateTo})
        connect(date, &QLineEdit::editingFinished, this,
                [date] { date->setText(ImLib::normalizeRocDate(date->text().trimmed())); });
    // This vendor number is for the heading; the one typed in the form narrows the store query.
    m_firstVendor = reports().firstVendor(SessionContext::current().bran_comp);
}

// Only the vendor number bears on which stores are offered. The barcode and date ranges apply
// later, in produce().
StoreCriteria RealTimeSalesWindow::storeCriteria() const
{
    StoreCriteria c;
    c.vendor = m_vendor->text().trimmed();
    return c;
}

SalesWindow::Run RealTimeSalesWindow::produce()
{
    SalesReports::RealTimeRange range;
    range.itemFrom = m_itemFrom->text().trimmed();
    range.itemTo = m_itemTo->text().trimmed();
    range.dateFrom = m_dateFrom->text().trimmed();
    range.dateTo = m_dateTo->text().trimmed();
    range.summary = m_summary->isChecked();
    Run run;
    run.result = reports().realTime(selection()->selected(), range);
    // The end barcode goes back to its field whatever the outcome, so the form shows the range as
    // realTime() left it.
    m_itemTo->setText(range.itemTo);
    if (run.result.outcome != ReportResult::Outcome::Ready)
        return run;
    SalesHeading h;
    h.vendor = m_firstVendor;
    h.companyName = SessionContext::current().bran_name;
    // The layout follows the flag that went into the query rather than the button, so rows and
    // layout belong to the same report form.
    run.layout = range.summary ? SalesLayouts::realTimeSummary(h) : SalesLayouts::realTimeDetail(h);
    return run;
}

} // namespace ravo::salesinfo
