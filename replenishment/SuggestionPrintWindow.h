#pragma once

#include "foundation/report/ReportOutput.h"
#include "foundation/workwindow/WorkWindow.h"
#include "replenishment/SuggestionPrintRules.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace ravo::replenishment {

// "補貨建議單列印" (oe031): prints the suggestion slips whose store and number match the typed
// patterns on layout oe031a, with preview, and a format sample. The suggestion table and the slip
// maintenance open it with their slip filled in and their own caption.
class SuggestionPrintWindow : public WorkWindow
{
    Q_OBJECT
public:
    explicit SuggestionPrintWindow(QWidget *parent = nullptr);
    ~SuggestionPrintWindow() override;

    SuggestionPrintRules &printRules() { return *m_rules; }

    // Fills the store code and slip number and takes over the caller's caption.
    void openFor(const QString &store, const QString &slipNo, const QString &caption);

    QLineEdit *storeField() const { return m_store; }
    QLineEdit *slipNoField() const { return m_slipNo; }
    QLabel *storeNameLabel() const { return m_storeName; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *sampleButton() const { return m_sample; }
    QLabel *messageLabel() const { return m_message; }
    QLabel *ownClockPanel() const { return m_ownClock; }
    ReportOutcome lastOutcome() const { return m_lastOutcome; }
    QString lastPdf() const { return m_lastPdf; }

public Q_SLOTS:
    void preview();
    void print() override;
    void printSample();

protected:
    bool queryData(DbError *) override { return true; }
    QString lockKeyOf(int) const override { return QString(); }
    bool postEdits(const Db &, DbError *) override { return true; }
    void showEvent(QShowEvent *event) override;

private:
    void run(bool toPrinter);
    void output(bool toPrinter);
    void tick();

    std::unique_ptr<SuggestionPrintRules> m_rules;
    bool m_running = false;
    ReportOutcome m_lastOutcome = ReportOutcome::Cancelled;
    QString m_lastPdf;

    QLineEdit *m_store = nullptr, *m_slipNo = nullptr;
    QLabel *m_storeName = nullptr, *m_message = nullptr, *m_ownClock = nullptr;
    QPushButton *m_preview = nullptr, *m_print = nullptr, *m_close = nullptr, *m_sample = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace ravo::replenishment
