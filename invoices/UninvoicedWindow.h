#pragma once

#include "foundation/workwindow/WorkWindow.h"
#include "invoices/UninvoicedList.h"

#include <QHash>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;

namespace ravo::invoices {

// 未附發票進貨明細表 (oe038): the query strip, the list of uninvoiced records with its navigator, and
// the current record in read-only fields. Offered by both client programs.
class UninvoicedWindow : public WorkWindow
{
    Q_OBJECT
public:
    explicit UninvoicedWindow(QWidget *parent = nullptr);

    UninvoicedList &list() { return m_list; }
    QLineEdit *storeCondition() const { return m_store; }
    QLineEdit *slipCondition() const { return m_slip; }
    QRadioButton *sortChoice(UninvoicedList::Sort sort) const { return m_sorts.at(int(sort)); }
    QPushButton *findButton() const { return m_find; }
    QPushButton *leaveButton() const { return m_leave; }
    QTableView *grid() const { return m_grid; }
    QStandardItemModel *model() const { return m_model; }
    QPushButton *navigatorButton(int index) const { return m_navigator.at(index); }
    // The record field showing `column` of the current row.
    QLineEdit *recordField(const QString &column) const { return m_record.value(column); }

public Q_SLOTS:
    void find();

protected:
    bool queryData(DbError *) override { return true; }
    QString lockKeyOf(int) const override { return QString(); }
    bool postEdits(const Db &, DbError *) override { return true; }
    void showRow(int row) override;

private:
    UninvoicedList::Sort chosenSort() const;

    UninvoicedList m_list;
    QLineEdit *m_store = nullptr, *m_slip = nullptr;
    QList<QRadioButton *> m_sorts;
    QPushButton *m_find = nullptr, *m_leave = nullptr;
    QTableView *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QList<QPushButton *> m_navigator;
    QHash<QString, QLineEdit *> m_record;
    std::vector<QVariantMap> m_shown;
};

} // namespace ravo::invoices
