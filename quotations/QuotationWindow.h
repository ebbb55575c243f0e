/*
 * Binds the quotation screen to a QuotationRules object that it owns, keeping the widgets itself
 * and handing them out through read-only accessors. Item fields and buttons are found by text key
 * in hashes, so a column name or a caption is the handle callers use. The hooks inherited for
 * querying, locking and posting return fixed answers here, which leaves that work to the window's
 * own slots and its rules object.
 */
#pragma once

#include "foundation/workwindow/WorkWindow.h"
#include "quotations/QuotationRules.h"

#include <QHash>

#include <memory>

// Forward declarations are enough because this header only stores and returns pointers to these
// widgets. Code that calls into one of them must include the widget's own header.
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace ravo::quotations {

// "客戶單品報價輸入" (oe040): the query strip, the supplier item record with its buttons and the
// quotation lines of the item. The rules decide; the window binds.
class QuotationWindow : public WorkWindow
{
    Q_OBJECT
public:
    explicit QuotationWindow(QWidget *parent = nullptr);
    ~QuotationWindow() override;

    // The reference stays valid only as long as the window, which holds the rules in a unique_ptr.
    QuotationRules &quotationRules() { return *m_rules; }

    QLineEdit *barcodeQuery() const { return m_qBarcode; }
    QLineEdit *vendorQuery() const { return m_qVendor; }
    QLineEdit *storeQuery() const { return m_qStore; }
    QComboBox *choiceBox() const { return m_choice; }
    QPushButton *queryPanelButton() const { return m_queryButton; }
    // The field showing `column` of imitem_sup.
    QLineEdit *itemField(const QString &column) const { return m_fields.value(column); }
    QLabel *classNameLabel() const { return m_className; }
    QListWidget *resultList() const { return m_resultList; }
    QGroupBox *quotationPanel() const { return m_linesPanel; }
    QTableView *linesGrid() const { return m_grid; }
    QGroupBox *correctionPanel() const { return m_correctionPanel; }
    QLabel *hintLabel() const { return m_hint; }
    // Buttons by caption without "&" (e.g. "登錄(L)" is "登錄(L)", "新增報價明細").
    QPushButton *button(const QString &caption) const { return m_buttons.value(caption); }

public Q_SLOTS:
    void query();
    void leaveBarcode();
    void leaveClass();
    void pickClass();
    void quickClass();
    void printQuotation();

protected:
    // These three overrides satisfy the base class without doing anything: querying and posting
    // report success without touching the error, and the lock key is a null string for every row
    // number.
    bool queryData(DbError *) override { return true; }
    QString lockKeyOf(int) const override { return QString(); }
    bool postEdits(const Db &, DbError *) override { return true; }
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *addButton(QWidget *parent, const QString &caption, const char *name,
                           const QString &hint = {});
    void buildQuery(QWidget *area);
    void buildItem(QWidget *area);
    void buildLines(QWidget *area);
    void showItem();
    void syncMode();
    void focusOn(QuotationRules::Focus focus, const QString &lineField);
    void takeItemFields();
    int currentLine() const;

    std::unique_ptr<QuotationRules> m_rules;
    QLineEdit *m_qBarcode = nullptr, *m_qVendor = nullptr, *m_qStore = nullptr;
    QComboBox *m_choice = nullptr;
    QPushButton *m_queryButton = nullptr;
    // Keyed by column name. A lookup with an unknown key yields a null pointer, so itemField()
    // results need a check when the column may be absent; button() behaves the same way.
    QHash<QString, QLineEdit *> m_fields;
    QLabel *m_className = nullptr, *m_companyName = nullptr, *m_unverified = nullptr, *m_hint = nullptr,
           *m_titleHint = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QListWidget *m_resultList = nullptr;
    QGroupBox *m_linesPanel = nullptr, *m_correctionPanel = nullptr;
    QListWidget *m_correctionList = nullptr;
    QTableView *m_grid = nullptr;
    QHash<QString, QPushButton *> m_buttons;
    QHash<QObject *, QString> m_hints;
    QTimer *m_blink = nullptr, *m_keepAlive = nullptr;
    bool m_showing = false;
};

} // namespace ravo::quotations
