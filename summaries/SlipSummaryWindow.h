/*
 * Declares one slip summary window and two thin subclasses that differ only in the SummarySetup
 * they pass to it. The window owns the SlipSummary that does the work, while its widgets belong to
 * their Qt parents and are merely pointed to here. Control enters through the slots: listSlips has
 * to fill the candidates, and slips have to be selected, before preview or print can produce a
 * report.
 */
#pragma once

#include "foundation/report/ReportOutput.h"
#include "foundation/workwindow/WorkWindow.h"
#include "summaries/SlipSummary.h"
#include "summaries/SummaryLayouts.h"

#include <memory>

// Forward declarations are enough, as the header only holds and returns pointers to these widgets.
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace ravo::summaries {

// The slip summary window: range fields, the candidate and selected slip grids, the report form
// choice and the preview and print of the summary. One window, configured for orders or inquiries.
class SlipSummaryWindow : public WorkWindow
{
    Q_OBJECT
public:
    SlipSummaryWindow(const SummarySetup &setup, QWidget *parent = nullptr);
    ~SlipSummaryWindow() override;

    // The reference is valid only as long as the window lives.
    SlipSummary &summary() { return *m_summary; }

    QLineEdit *headStoreField() const { return m_headStore; }
    QLabel *headStoreNameLabel() const { return m_headStoreName; }
    QComboBox *areaBox() const { return m_area; }
    QLineEdit *vendorField() const { return m_vendor; }
    QLabel *vendorNameLabel() const { return m_vendorName; }
    QLineEdit *dateFromField() const { return m_dateFrom; }
    QLineEdit *dateToField() const { return m_dateTo; }
    QPushButton *slipListButton() const { return m_list; }
    QPushButton *selectButton() const { return m_select; }
    QPushButton *moveBackButton() const { return m_back; }
    QPushButton *removeOneButton() const { return m_removeOne; }
    QPushButton *removeAllButton() const { return m_removeAll; }
    QTableWidget *candidateGrid() const { return m_candidates; }
    QTableWidget *selectedGrid() const { return m_selected; }
    QRadioButton *formChoice(SummaryForm form) const;
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *messageLabel() const { return m_message; }

    // Cancelled until a report has reached the output; a run stopped earlier, for instance for
    // lack of a selection, does not reset it.
    ReportOutcome lastOutcome() const { return m_lastOutcome; }
    QString lastPdf() const { return m_lastPdf; }

public Q_SLOTS:
    void listSlips();
    void preview();
    void print() override;

protected:
    void showEvent(QShowEvent *event) override;
    // The window edits no records, so these three overrides satisfy the base class without work:
    // loading and saving report success and leave the error untouched, and the lock key is empty.
    bool queryData(DbError *) override { return true; }
    QString lockKeyOf(int) const override { return QString(); }
    bool postEdits(const Db &, DbError *) override { return true; }

private:
    void runReport(bool toPrinter);
    void refreshGrids();
    QList<int> markedRows(QTableWidget *grid) const;
    SummaryForm chosenForm() const;

    // Created in the constructor body and never replaced, so slots and handlers use it without a
    // null check.
    std::unique_ptr<SlipSummary> m_summary;
    // Written by listSlips and read by runReport; it stays empty until a first query gets past the
    // date checks.
    SummaryHeading m_heading;
    // Set on the first show, so that the one-time loading is not repeated.
    bool m_prepared = false;
    // True while runReport is working; a second call then returns at once.
    bool m_running = false;
    QLineEdit *m_headStore = nullptr, *m_vendor = nullptr, *m_dateFrom = nullptr, *m_dateTo = nullptr;
    QLabel *m_headStoreName = nullptr, *m_vendorName = nullptr, *m_message = nullptr;
    QComboBox *m_area = nullptr;
    QPushButton *m_list = nullptr, *m_select = nullptr, *m_back = nullptr, *m_removeOne = nullptr,
                *m_removeAll = nullptr, *m_preview = nullptr, *m_print = nullptr, *m_close = nullptr;
    QTableWidget *m_candidates = nullptr, *m_selected = nullptr;
    QRadioButton *m_byItem = nullptr, *m_byDate = nullptr, *m_bySlip = nullptr;
    ReportOutcome m_lastOutcome = ReportOutcome::Cancelled;
    QString m_lastPdf;
};

// 客戶訂單相關報表列印 (oe023).
class OrderSummaryWindow : public SlipSummaryWindow
{
    Q_OBJECT
public:
    explicit OrderSummaryWindow(QWidget *parent = nullptr);
};

// 客戶詢價單彙總報表列印 (oe063).
class InquirySummaryWindow : public SlipSummaryWindow
{
    Q_OBJECT
public:
    explicit InquirySummaryWindow(QWidget *parent = nullptr);
};

} // namespace ravo::summaries
