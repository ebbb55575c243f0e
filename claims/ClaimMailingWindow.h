/*
 * A dialog class that holds its widgets next to one rules object, which it owns. The public slots
 * are the steps a user or a caller can trigger, and the getters hand out the buttons, grids,
 * panels and models those steps work with. What the getters return stays the window's and must not
 * be kept beyond its life. A row still being typed stands in the grid alone, marked by m_openRow,
 * until postOpenRow moves it on.
 */
#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace ravo::claims {

class ClaimMailingRules;

// "請款單網路批次郵寄" (oe028): the parcel grid, the confirmation code, sending, the address choice and
// confirmation panels and the mail enquiry. The claim program opens it modally from its menu.
class ClaimMailingWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ClaimMailingWindow(QWidget *parent = nullptr);
    // Declared here and defined elsewhere because ClaimMailingRules is only forward declared: the
    // unique_ptr needs the complete type to delete it.
    ~ClaimMailingWindow() override;

    // Dereferences the pointer without a test, so m_rules has to be set for as long as callers can
    // reach the window.
    ClaimMailingRules &rules() { return *m_rules; }
    QTableView *parcelGrid() const { return m_grid; }
    QStandardItemModel *parcelModel() const { return m_model; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *finishButton() const { return m_finish; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *enquiryButton() const { return m_enquiry; }
    QLineEdit *confirmationEntry() const { return m_entry; }
    QLabel *codeHint() const { return m_codeHint; }
    QGroupBox *addressChoicePanel() const { return m_choicePanel; }
    QGroupBox *addressConfirmPanel() const { return m_confirmPanel; }
    QGroupBox *enquiryPanel() const { return m_enquiryPanel; }
    QTableView *enquiryGrid() const { return m_enquiryGrid; }
    QLabel *statusLabel() const { return m_status; }

public Q_SLOTS:
    void start();
    // 明細存檔: posts the row being typed; true when there is none left open.
    bool postOpenRow();
    void finish();
    void send();
    void cancelParcel();
    void enquire();
    // QDialog sends both Escape and the closing of the window through reject, so this one override
    // meets both.
    void reject() override;

protected:
    // Sees events only of objects on which this window was installed as filter; returning true
    // keeps the event from its target.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showParcel();
    void showState();
    void appendOpenRow();
    bool hasOpenRow() const;
    void showCode();

    std::unique_ptr<ClaimMailingRules> m_rules;
    QLineEdit *m_group = nullptr;
    QTableView *m_grid = nullptr;
    // While a row is open the model is one row ahead of the parcel: three posted rows and one
    // being typed make four.
    QStandardItemModel *m_model = nullptr;
    QList<QPushButton *> m_navigator;
    QPushButton *m_start = nullptr, *m_finish = nullptr, *m_send = nullptr, *m_cancel = nullptr;
    QPushButton *m_exit = nullptr, *m_enquiry = nullptr, *m_help = nullptr;
    QLabel *m_codeHint = nullptr;
    QLineEdit *m_entry = nullptr;
    QLabel *m_status = nullptr;
    bool m_openRow = false; // the last grid row is being typed, not yet in the parcel

    QGroupBox *m_choicePanel = nullptr;
    QListWidget *m_choices = nullptr;
    QGroupBox *m_confirmPanel = nullptr;
    QTableView *m_confirmGrid = nullptr;
    QStandardItemModel *m_confirmModel = nullptr;

    QGroupBox *m_enquiryPanel = nullptr;
    QLineEdit *m_qStore = nullptr, *m_qVendor = nullptr, *m_qSlip = nullptr, *m_qDate = nullptr,
              *m_qPeriod = nullptr;
    QCheckBox *m_qUnconfirmed = nullptr;
    QTableView *m_enquiryGrid = nullptr;
    QStandardItemModel *m_enquiryModel = nullptr;
    QLabel *m_enquiryCount = nullptr;
};

} // namespace ravo::claims
