#pragma once

#include <QAbstractTableModel>

namespace ravo::claims {

class ClaimSlipRules;

// The lines of the claim slip shown, as the grid shows them. Typing goes to the rules, which take it
// or refuse it with their message; a refused cell reports cellRefused so the view keeps the cursor
// there.
class ClaimLinesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Seq,
        Code,
        Number,
        Date,
        InAmount,
        OutAmount,
        Reductions,
        Additions,
        ApSum,
        Paid,
        Rounding,
        Approved,
        ColumnCount
    };

    explicit ClaimLinesModel(ClaimSlipRules &rules, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void refresh();

Q_SIGNALS:
    void cellRefused(const QModelIndex &index);

private:
    ClaimSlipRules &m_rules;
};

} // namespace ravo::claims
