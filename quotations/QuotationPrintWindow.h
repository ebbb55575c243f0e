/*
 * Declares the print window for quotation sheets. Its owner calls openFor to fill in the starting
 * values and then shows it; the preview and print slots share one private method that does the
 * work. The accessors hand out the widgets and the result of the last run, and the widgets stay
 * owned by the window.
 */
#pragma once

#include "foundation/report/ReportOutput.h"
#include "foundation/workwindow/WorkWindow.h"
#include "quotations/QuotationPrintRules.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ravo::quotations {

// "新單品資料報價表" (oe041): the print range of the quotation sheets, the paper and the three buttons.
class QuotationPrintWindow : public WorkWindow
{
    Q_OBJECT
public:
    explicit QuotationPrintWindow(QWidget *parent = nullptr);
    ~QuotationPrintWindow() override;

    // What the quotation entry window hands over before showing this one.
    void openFor(const QString &company, const QString &companyName, const QString &item,
                 const QString &store);

    QLineEdit *rangeField(const QString &name) const; // "store1", "store2", "item1", ... "date2"
    QComboBox *verifyBox() const { return m_verify; }
    QRadioButton *a4Choice() const { return m_a4; }
    QRadioButton *continuousChoice() const { return m_continuous; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *printButton() const { return m_print; }
    QLabel *messageField() const { return m_message; }
    ReportOutcome lastOutcome() const { return m_lastOutcome; }
    QString lastPdf() const { return m_lastPdf; }

public Q_SLOTS:
    void preview();
    void print();

protected:
    // The window edits no data of its own, so the hooks for loading, locking and posting succeed
    // without doing anything.
    bool queryData(DbError *) override { return true; }
    QString lockKeyOf(int) const override { return QString(); }
    bool postEdits(const Db &, DbError *) override { return true; }
    void showEvent(QShowEvent *event) override;

private:
    void run(bool toPrinter);

    std::unique_ptr<QuotationPrintRules> m_rules;
    QLineEdit *m_company = nullptr;
    QLabel *m_companyName = nullptr;
    // Range fields by name, "store1" to "date2"; filled once in the constructor.
    QHash<QString, QLineEdit *> m_range;
    QComboBox *m_verify = nullptr;
    QRadioButton *m_a4 = nullptr, *m_continuous = nullptr;
    QPushButton *m_preview = nullptr, *m_print = nullptr, *m_close = nullptr;
    QLabel *m_message = nullptr;
    // True while run is at work; keeps a second click out.
    bool m_running = false;
    // Starts as Cancelled, and a run that produces no report leaves it unchanged.
    ReportOutcome m_lastOutcome = ReportOutcome::Cancelled;
    QString m_lastPdf;
};

} // namespace ravo::quotations
