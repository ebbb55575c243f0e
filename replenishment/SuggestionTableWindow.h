#pragma once

#include "foundation/workwindow/WorkWindow.h"
#include "replenishment/SuggestionTableRules.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ravo {
class DetailGrid;
class EditableRowsModel;
} // namespace ravo

namespace ravo::replenishment {

// "補貨建議表" (oe030): computes for one store the quantities of the supplier's items the store should
// be sent, lets the user key the quantities proposed and saves them as a suggestion slip. The session,
// connections, prompter and clock are the process's.
class SuggestionTableWindow : public WorkWindow
{
    Q_OBJECT
public:
    // Opens the suggestion slip printing window with a store code, a slip number (may be empty) and
    // this window's caption; by default the printing window is shown modally over this one.
    using PrintOpener =
        std::function<void(const QString &store, const QString &slipNo, const QString &caption)>;

    explicit SuggestionTableWindow(QWidget *parent = nullptr, PrintOpener openPrint = {});
    ~SuggestionTableWindow() override;

    SuggestionTableRules &tableRules() { return *m_rules; }

    QLineEdit *storeField() const { return m_store; }
    QLineEdit *vendorField() const { return m_vendor; }
    QLineEdit *readyDaysField() const { return m_readyDays; }
    QLineEdit *itemFromField() const { return m_itemFrom; }
    QLineEdit *itemToField() const { return m_itemTo; }
    QLineEdit *classFromField() const { return m_classFrom; }
    QLineEdit *classToField() const { return m_classTo; }
    QLabel *storeNameLabel() const { return m_storeName; }
    QLabel *vendorNameLabel() const { return m_vendorName; }
    QLineEdit *orderCycleField() const { return m_orderCycle; }
    QLabel *windowLabel() const { return m_window; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *generateButton() const { return m_generate; }
    QPushButton *entryButton() const { return m_entry; }
    QPushButton *saveSlipButton() const { return m_saveSlip; }
    QPushButton *printSlipButton() const { return m_printSlip; }
    DetailGrid *grid() const { return m_grid; }
    EditableRowsModel *rowsModel() const { return m_model; }

public Q_SLOTS:
    void generate();
    void beginEntry();
    void saveSlip();
    void printSlip();

protected:
    bool queryData(DbError *) override { return true; }
    QString lockKeyOf(int) const override { return QString(); }
    bool postEdits(const Db &, DbError *) override { return true; }
    void showEvent(QShowEvent *event) override;

private:
    void storeChanged();
    void vendorChanged();
    void loadRows();
    void writeQuantity(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void openDefaultPrint(const QString &store, const QString &slipNo, const QString &caption);
    QLineEdit *field(const char *name, int maxLength, const QString &accessible);

    std::unique_ptr<SuggestionTableRules> m_rules;
    PrintOpener m_openPrint;
    bool m_busy = false;

    QLineEdit *m_company = nullptr, *m_companyName = nullptr;
    QLineEdit *m_store = nullptr, *m_vendor = nullptr, *m_safety = nullptr, *m_orderCycle = nullptr;
    QLineEdit *m_itemFrom = nullptr, *m_itemTo = nullptr, *m_classFrom = nullptr, *m_classTo = nullptr;
    QLineEdit *m_weeks = nullptr, *m_readyDays = nullptr;
    QLabel *m_storeName = nullptr, *m_vendorName = nullptr, *m_window = nullptr, *m_message = nullptr;
    QPushButton *m_generate = nullptr, *m_entry = nullptr, *m_saveSlip = nullptr, *m_printSlip = nullptr,
                *m_close = nullptr;
    DetailGrid *m_grid = nullptr;
    EditableRowsModel *m_model = nullptr;
};

} // namespace ravo::replenishment
