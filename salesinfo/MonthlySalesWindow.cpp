/*
 * Reuses the 28-day window for a single month: the base supplies the store criteria, sort choice
 * and heading, and this class adds a month field and its own report call. produce() sends the
 * picked stores, month and sort order together, and leaves the layout unset unless the result is
 * ready.
 */
#include "salesinfo/MonthlySalesWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace ravo::salesinfo {

namespace {

SalesWindow::Setup monthlySetup()
{
    SalesWindow::Setup s;
    s.programId = QStringLiteral("oe037");
    s.title = QStringLiteral("月份銷售資料查詢");
    // The monthly window has always opened the 28-day window's help.
    s.helpTopic = QStringLiteral("oe033");
    s.helpFunction = QStringLiteral("28天銷售資料查詢");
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

MonthlySalesWindow::MonthlySalesWindow(QWidget *parent)
    : Sales28Window(monthlySetup(), QStringLiteral("月份銷售資料查詢"), parent)
{
    m_month = lineField("monthField", 5);
    // Only a starting value; produce() reads the field again on each run, so another month can be
    // typed in the same form, such as 09409 for September of ROC year 94.
    m_month->setText(reports().latestMonth());
    auto *note = new QLabel(QStringLiteral("--> 預設月份為上一個月 ( EX : 09409 )"), body());
    note->setObjectName(QStringLiteral("monthNoteLabel"));
    note->setAccessibleName(note->text());
    fields()->addWidget(caption(QStringLiteral("月份別"), m_month, "monthCaption"), 3, 0);
    fields()->addWidget(m_month, 3, 1);
    fields()->addWidget(note, 3, 2, 1, 3);
}

SalesWindow::Run MonthlySalesWindow::produce()
{
    Run run;
    run.result = reports().monthly(selection()->selected(), m_month->text().trimmed(), sort());
    if (run.result.outcome != ReportResult::Outcome::Ready)
        return run;
    // The base heading holds the store criteria, while the period comes from the result, so the
    // printed dates are those the report worked out for the month.
    SalesHeading h = heading();
    h.startDate = run.result.startDate;
    h.endDate = run.result.endDate;
    run.layout = SalesLayouts::monthly(h);
    return run;
}

} // namespace ravo::salesinfo
