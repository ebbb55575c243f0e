/*
 * Presents the lines held by ClaimSlipRules as a flat table and passes typed cells back to it. The
 * model keeps no copy: each read goes to the rules, and their linesChanged and modeChanged signals
 * reset the whole table. flags() decides which cells open for typing, and setData() hands the
 * value over and reports a refusal through cellRefused.
 */
#include "claims/ClaimLinesModel.h"

#include "claims/ClaimSlipRules.h"

namespace ravo::claims {

ClaimLinesModel::ClaimLinesModel(ClaimSlipRules &rules, QObject *parent)
    : QAbstractTableModel(parent), m_rules(rules)
{
    connect(&m_rules, &ClaimSlipRules::linesChanged, this, &ClaimLinesModel::refresh);
    connect(&m_rules, &ClaimSlipRules::modeChanged, this, &ClaimLinesModel::refresh);
}

// The rules announce a change only after it has happened, so a full reset is used instead of row
// inserts and removals. Attached views lose their current cell and selection with it.
void ClaimLinesModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int ClaimLinesModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rules.lines().size());
}

int ClaimLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ClaimLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The captions stand in the order of the Column enum; a new column needs its caption at the
    // same position.
    static const QStringList captions{
        QStringLiteral("項次"),     QStringLiteral("單據別"),   QStringLiteral("進退貨單號"),
        QStringLiteral("日期"),     QStringLiteral("進貨金額"), QStringLiteral("退貨金額"),
        QStringLiteral("減款小計"), QStringLiteral("加款小計"), QStringLiteral("請款小計"),
        QStringLiteral("核付金額"), QStringLiteral("扣零頭"),   QStringLiteral("核准")};
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return captions.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Display, edit and accessible roles share one text, so an editor starts with the formatted
// amount.
QVariant ClaimLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rules.lines().size())
        return {};
    const ClaimLine &l = m_rules.lines().at(index.row());
    // This range test relies on the amount columns standing next to each other in the enum, from
    // InAmount to Rounding.
    const bool amount = index.column() >= InAmount && index.column() <= Rounding;
    if (role == Qt::TextAlignmentRole)
        return amount ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole)
        return {};
    // A null amount gives an empty cell, which keeps "no amount" apart from a typed zero.
    auto money = [](const QVariant &v) {
        return v.isValid() && !v.isNull() ? ClaimSlipRules::amountText(v.toDouble()) : QString();
    };
    switch (index.column()) {
    case Seq:
        return l.slip_seq;
    case Code:
        return l.in_out_code;
    case Number:
        return l.in_out_no;
    case Date:
        return l.rec_date;
    case InAmount:
        return money(l.in_amt);
    case OutAmount:
        return money(l.out_amt);
    case Reductions:
        return ClaimSlipRules::amountText(l.dist_amt);
    case Additions:
        return ClaimSlipRules::amountText(l.add_amt);
    case ApSum:
        return l.posted ? ClaimSlipRules::amountText(l.ap_sum) : QString();
    case Paid:
        return ClaimSlipRules::amountText(l.pay_amt);
    case Rounding:
        // Rounding is what the payment leaves off the claim: with ap_sum 1005 and pay_amt 1000 the
        // cell shows 5. Like ApSum it stays empty until the line is posted.
        return l.posted ? ClaimSlipRules::amountText(l.ap_sum - l.pay_amt) : QString();
    case Approved:
        return l.ctrl_code1;
    }
    return {};
}

// Cells open only while the rules are in editing mode. The document code then closes one amount:
// "4" closes the incoming one, "1" the outgoing one, and other codes leave both open.
Qt::ItemFlags ClaimLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !m_rules.isEditing() || index.row() >= m_rules.lines().size())
        return f;
    const QString code = m_rules.lines().at(index.row()).in_out_code;
    bool editable = false;
    switch (index.column()) {
    case Code:
    case Number:
        editable = true;
        break;
    case InAmount:
        editable = code != QLatin1String("4");
        break;
    case OutAmount:
        editable = code != QLatin1String("1");
        break;
    default:
        break;
    }
    return editable ? f | Qt::ItemIsEditable : f;
}

// Only the code and the number can be refused by the rules; amounts are passed on and count as
// taken.
bool ClaimLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_rules.mayEditLine(index.row()))
        return false;
    bool ok = true;
    switch (index.column()) {
    case Code:
        ok = m_rules.leaveCode(index.row(), value.toString());
        break;
    case Number:
        ok = m_rules.leaveNumber(index.row(), value.toString());
        break;
    case InAmount:
        m_rules.setAmount(index.row(), QStringLiteral("in_amt"), value);
        break;
    case OutAmount:
        m_rules.setAmount(index.row(), QStringLiteral("out_amt"), value);
        break;
    default:
        return false;
    }
    // The whole row is announced, also after a refusal, because one entry can change other cells
    // and a refused cell must show what the rules hold.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    if (!ok)
        Q_EMIT cellRefused(index);
    return ok;
}

} // namespace ravo::claims
