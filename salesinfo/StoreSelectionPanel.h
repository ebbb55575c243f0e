#pragma once

#include "salesinfo/StoreSelection.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace ravo::salesinfo {

// The two store grids with their buttons, bound to a StoreSelection: the same controls in every sales
// window. The window supplies the criteria when "店碼清單查詢(&Q)" is pressed.
class StoreSelectionPanel : public QWidget
{
    Q_OBJECT
public:
    StoreSelectionPanel(StoreSelection &selection, const QString &heading, QWidget *parent = nullptr);

    QPushButton *queryButton() const { return m_query; }
    QPushButton *selectButton() const { return m_select; }
    QPushButton *moveBackButton() const { return m_back; }
    QPushButton *removeOneButton() const { return m_removeOne; }
    QPushButton *removeAllButton() const { return m_removeAll; }
    QTableWidget *candidateGrid() const { return m_candidates; }
    QTableWidget *selectedGrid() const { return m_selected; }

    // Shows the lists as the selection holds them.
    void refresh();

Q_SIGNALS:
    void queryRequested();

private:
    QList<int> markedRows(QTableWidget *grid) const;
    void fill(QTableWidget *grid, const QList<StoreLink> &links);

    StoreSelection &m_selection;
    QPushButton *m_query = nullptr;
    QPushButton *m_select = nullptr, *m_back = nullptr, *m_removeOne = nullptr, *m_removeAll = nullptr;
    QTableWidget *m_candidates = nullptr, *m_selected = nullptr;
};

} // namespace ravo::salesinfo
