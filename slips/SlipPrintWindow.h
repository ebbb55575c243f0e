#pragma once

#include "foundation/report/ReportOutput.h"
#include "foundation/workwindow/WorkWindow.h"
#include "slips/SlipPickupRules.h"
#include "slips/SlipPrintRules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ravo::slips {

// The slip printing window: prints a store's slips of one document type on one of three papers, with
// preview, and marks them printed and picked up after a print on paper, as its profile says (the order
// and return slips "客戶訂單或退貨單明細列印", the inquiries "客戶詢價單列印"). A pick-up window opens it
// for the one slip being picked up; the session, connections, prompter and clock are the process's.
class SlipPrintWindow : public WorkWindow
{
    Q_OBJECT
public:
    explicit SlipPrintWindow(const SlipPrintProfile &profile, QWidget *parent = nullptr);
    ~SlipPrintWindow() override;

    SlipPrintRules &printRules() { return *m_rules; }

    // Pre-fills the range with exactly this slip, fixes it, takes over the caller's caption and the
    // pick-up date a direct print stamps.
    void openFor(const SlipPickupRules::PrintRequest &request, const QString &caption);

    // The range as the fields hold it.
    PrintRange range() const;
    QString slipCode() const { return m_slipCode; }
    // True when a run printed or previewed something (the window then closes).
    bool printedSomething() const { return m_done; }
    // The outcome of the last report that went out.
    ReportOutcome lastOutcome() const { return m_lastOutcome; }
    QString lastPdf() const { return m_lastPdf; }

    QLineEdit *storeField() const { return m_store; }
    QLineEdit *vendorFromField() const { return m_vendorFrom; }
    QLabel *storeNameLabel() const { return m_storeName; }
    QLabel *vendorFromNameLabel() const { return m_vendorFromName; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *printButton() const { return m_print; }
    QCheckBox *reprintBox() const { return m_reprint; }
    QComboBox *paperBox() const { return m_paper; }

public Q_SLOTS:
    void preview();
    void print() override;
    void setSlipCode(const QString &code) { m_slipCode = code; }

protected:
    bool queryData(DbError *) override { return true; }
    QString lockKeyOf(int) const override { return QString(); }
    bool postEdits(const Db &, DbError *) override { return true; }

private:
    void run(bool toPrinter);
    void writeBack(const PrintRange &range);
    void focusField(SlipPrintRules::Field field);
    void lookUpStore();
    void lookUpVendor(QLineEdit *field, QLabel *name, bool fromVendorMaster);
    static WorkWindow::Options options(const SlipPrintProfile &profile);
    QLineEdit *addField(const char *name, int maxLength);

    std::unique_ptr<SlipPrintRules> m_rules;
    QString m_slipCode;
    QString m_today;
    bool m_done = false;
    bool m_running = false;
    ReportOutcome m_lastOutcome = ReportOutcome::Cancelled;
    QString m_lastPdf;

    QLineEdit *m_store = nullptr;
    QLabel *m_storeName = nullptr;
    QLineEdit *m_slipFrom = nullptr, *m_slipTo = nullptr;
    QLineEdit *m_vendorFrom = nullptr, *m_vendorTo = nullptr;
    QLabel *m_vendorFromName = nullptr, *m_vendorToName = nullptr;
    QLineEdit *m_dateFrom = nullptr, *m_dateTo = nullptr;
    QCheckBox *m_reprint = nullptr;
    QComboBox *m_paper = nullptr;
    QPushButton *m_preview = nullptr, *m_print = nullptr, *m_close = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace ravo::slips
