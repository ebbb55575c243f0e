/*
 * Puts a query, edit and print window for suggestion slips on top of WorkWindow. The base class
 * drives the work through the protected overrides for querying, showing a row, inserting, editing,
 * saving and removing, while the slip's rules live in a SuggestionSlipRules object that the window
 * owns. Header fields, the lines grid and the extra buttons are handed out through plain getters,
 * so code outside can read or drive the same widgets that the user sees.
 */
#pragma once

#include "foundation/workwindow/WorkWindow.h"
#include "replenishment/SuggestionSlipRules.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ravo::replenishment {

// "補貨建議單維護" (oe032): finds, creates, changes, voids and prints a supplier's suggestion slips
// and notifies the store of a slip. The session, connections, prompter and clock are the process's.
class SuggestionSlipWindow : public WorkWindow
{
    Q_OBJECT
public:
    using PrintOpener =
        std::function<void(const QString &store, const QString &slipNo, const QString &caption)>;

    // Both arguments may be left out. A given openPrint receives the store, the slip number and a
    // caption, so a caller can put its own print step in place.
    explicit SuggestionSlipWindow(QWidget *parent = nullptr, PrintOpener openPrint = {});
    ~SuggestionSlipWindow() override;

    // The reference points into the object held by m_rules, so it must not be kept longer than the
    // window lives.
    SuggestionSlipRules &slipRules() { return *m_rules; }

    QLineEdit *slipNoCondition() const { return m_qSlipNo; }
    QLineEdit *slipDateCondition() const { return m_qSlipDate; }
    QLineEdit *storeCondition() const { return m_qStore; }
    QLineEdit *vendorCondition() const { return m_qVendor; }
    QCheckBox *turnedBox() const { return m_qTurned; }
    // QHash::value gives a null pointer for a column that has no field here, so a caller must be
    // sure of the column name or test the result.
    QLineEdit *headerField(const QString &column) const { return m_header.value(column); }
    QLineEdit *recipientField() const { return m_recipient; }
    QLineEdit *workStateField() const { return m_workState; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *addLineButton() const { return m_addLine; }
    QPushButton *editLineButton() const { return m_editLine; }
    QPushButton *printSlipButton() const { return m_printSlip; }
    QPushButton *notifyButton() const { return m_notify; }
    QPushButton *toStoreButton() const { return m_toStore; }
    DetailGrid *linesGrid() const { return m_grid; }

public Q_SLOTS:
    void checkedEdit();
    void addLine();
    void editLine();
    void deleteLine();
    void notifyStore();
    void printSlip();

protected:
    bool queryData(DbError *error) override;
    QString lockKeyOf(int row) const override;
    void showRow(int row) override;
    void prepareInsert() override;
    void prepareEdit() override;
    bool checkBeforeSave() override;
    bool postEdits(const Db &db, DbError *error) override;
    void discardEdits() override;
    void editsSaved() override;
    void removeCurrent() override;
    QWidget *firstEditableField() const override;

private:
    void fillHeader();
    void readHeader();
    void lineStates();
    // The grid's column of a line field, and a line's cell in the grid.
    int lineColumn(const QString &field) const;
    QModelIndex lineIndex(int row, const QString &field) const;
    QLineEdit *lineEdit(const char *name, int maxLength, const QString &accessible);
    void openDefaultPrint(const QString &store, const QString &slipNo, const QString &caption);

    std::unique_ptr<SuggestionSlipRules> m_rules;
    PrintOpener m_openPrint;

    // Starting as null keeps a getter that is called before its widget exists from returning a
    // stray pointer.
    QLineEdit *m_qSlipNo = nullptr, *m_qSlipDate = nullptr, *m_qStore = nullptr, *m_qVendor = nullptr;
    QCheckBox *m_qTurned = nullptr;
    QHash<QString, QLineEdit *> m_header;
    QLineEdit *m_recipient = nullptr, *m_workState = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_showLines = nullptr, *m_addLine = nullptr, *m_editLine = nullptr;
    QPushButton *m_printSlip = nullptr, *m_notify = nullptr, *m_toStore = nullptr;
    DetailGrid *m_grid = nullptr;
    VisibleColumnsModel *m_lineColumns = nullptr;
};

} // namespace ravo::replenishment
