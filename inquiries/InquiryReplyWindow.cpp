/*
 * Adds a reply mode to the shared pick-up window: F3 locks the current slip and turns its line
 * grid into an editor. Typed cells travel from the grid model to InquiryReplyRules, whose
 * linesChanged signal has the grid refilled from the held lines, so the rules and not the grid own
 * the data. m_filling separates those refills from typing. setReplying() switches buttons, keys
 * and grid behaviour, and has to run after the rules have entered or left the reply, because the
 * buttons follow isReplying(). Closing the window in reply mode asks first and then drops the
 * reply.
 */
#include "inquiries/InquiryReplyWindow.h"

#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "inquiries/InquiryPickupWindow.h"
#include "inquiries/InquiryProfiles.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>

namespace ravo::inquiries {

namespace {

// Grid columns the reply may type into, by caption position in the reply look.
const QHash<int, QString> kEditableColumns{
    {6, QStringLiteral("new_unit_m")}, {7, QStringLiteral("issue_qty")}, {8, QStringLiteral("new_in_amt")}};

// The pricing unit offers its usual units and takes any other text, at most four characters.
class UnitDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("pricingUnitEditor"));
        box->setAccessibleName(QStringLiteral("計價單位"));
        box->setEditable(true);
        box->addItems(InquiryReplyRules::offeredUnits());
        // The same limit as in InquiryReplyRules::editLine(), which cuts the unit to four
        // characters, so what the user sees is what is held.
        box->lineEdit()->setMaxLength(4);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // setCurrentText() on an editable box also shows a unit that is not in the offered list.
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }
};

} // namespace

InquiryReplyWindow::InquiryReplyWindow(QWidget *parent, slips::SlipPickupRules::PrintWindowOpener openPrintWindow)
    : SlipPickupWindow(std::make_unique<slips::SlipPickupRules>(inquiryReplyProfile(),
                                                                Connections::instance().db(Connections::DBS0),
                                                                Prompter::current(), Clock::current()),
                       inquiryReplyLook(), parent, {})
{
    setPrintWindowOpener([this, opener = std::move(openPrintWindow)](const slips::SlipPickupRules::PrintRequest &r) {
        if (opener)
            opener(r);
        else
            openInquiryPrintWindow(this, r);
    });
    // The reply rules keep a reference to the base's pick-up rules. As a member of the derived
    // class m_reply is destroyed before the base part, so that reference does not outlive its
    // object.
    m_reply = std::make_unique<InquiryReplyRules>(pickupRules(), Connections::instance().db(Connections::DBS0),
                                                  Prompter::current());

    // F3 is the reply here, not the base's record edit.
    if (QAction *f3 = keyAction(3)) {
        f3->setVisible(true);
        f3->setText(QStringLiteral("F3修改&M"));
        addAction(f3);
        // The wildcard drops each connection from F3 to this window, so it must come before the
        // connect below or it would remove that one too.
        disconnect(f3, nullptr, this, nullptr);
        connect(f3, &QAction::triggered, this, &InquiryReplyWindow::beginReply);
    }

    m_saveReply = new QPushButton(QStringLiteral("存檔(&S)"), headerPanel());
    m_saveReply->setObjectName(QStringLiteral("replySaveButton"));
    m_saveReply->setAccessibleName(QStringLiteral("存檔"));
    m_cancelReply = new QPushButton(QStringLiteral("取消(&C)"), headerPanel());
    m_cancelReply->setObjectName(QStringLiteral("replyCancelButton"));
    m_cancelReply->setAccessibleName(QStringLiteral("取消"));
    m_postLine = new QPushButton(QStringLiteral("✔"), headerPanel());
    m_postLine->setObjectName(QStringLiteral("postLineButton"));
    m_postLine->setAccessibleName(QStringLiteral("明細存入"));
    m_postLine->setToolTip(QStringLiteral("明細存入"));
    m_cancelLine = new QPushButton(QStringLiteral("✘"), headerPanel());
    m_cancelLine->setObjectName(QStringLiteral("cancelLineButton"));
    m_cancelLine->setAccessibleName(QStringLiteral("明細取消"));
    m_cancelLine->setToolTip(QStringLiteral("明細取消"));
    // All four buttons exist before the first is added: once m_reply is set, updateSlipButtons()
    // reaches for each of them without a null check.
    for (QPushButton *b : {m_postLine, m_cancelLine, m_saveReply, m_cancelReply}) {
        // With auto-default off, a focused button does not become the dialog's default and Enter
        // in the grid does not click it.
        b->setAutoDefault(false);
        addSlipButton(b);
    }
    connect(m_saveReply, &QPushButton::clicked, this, &InquiryReplyWindow::saveReply);
    connect(m_cancelReply, &QPushButton::clicked, this, &InquiryReplyWindow::cancelReply);
    connect(m_postLine, &QPushButton::clicked, m_reply.get(), &InquiryReplyRules::postLine);
    connect(m_cancelLine, &QPushButton::clicked, m_reply.get(), &InquiryReplyRules::cancelLine);

    connect(m_reply.get(), &InquiryReplyRules::linesChanged, this, [this] { showLineRows(); });
    connect(m_reply.get(), &InquiryReplyRules::lineEditing, this, [this](bool editing) {
        workStateField()->setText(editing ? InquiryReplyRules::LineEditingState : QString());
    });
    linesGrid()->setItemDelegateForColumn(6, new UnitDelegate(linesGrid()));
    // The cell's text goes over as typed, and editLine() turns it into a number or null. The cell
    // itself keeps the typed text until the next refill, which shows the held value and the new
    // amount.
    connect(linesModel(), &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (m_filling || !kEditableColumns.contains(item->column()))
            return;
        m_reply->editLine(item->row(), kEditableColumns.value(item->column()), item->text());
    });
    // Moving to another line posts the one left.
    connect(linesGrid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // A move within the same line, say from quantity to price, posts nothing. With no
                // previous row both sides can be -1, and postLine() then returns at once.
                if (current.row() != previous.row() && m_reply->lineInEdit() == previous.row())
                    m_reply->postLine();
            });
    // Brings a new window into the resting state: grid read-only, reply buttons off.
    setReplying(false);
}

InquiryReplyWindow::~InquiryReplyWindow() = default;

void InquiryReplyWindow::updateSlipButtons()
{
    SlipPickupWindow::updateSlipButtons();
    // The base may ask for its buttons before the constructor body has created the reply rules.
    if (!m_reply)
        return;
    const bool replying = m_reply->isReplying();
    m_saveReply->setEnabled(replying);
    m_cancelReply->setEnabled(replying);
    m_postLine->setEnabled(replying);
    m_cancelLine->setEnabled(replying);
}

void InquiryReplyWindow::setReplying(bool on)
{
    // Runs first, so that the key and button settings below have the last word over whatever the
    // base does in its own update.
    updateSlipButtons();
    // AllEditTriggers includes a change of the current cell, so moving onto an open cell starts
    // its editor without a double click. Cells are selected singly then, instead of whole rows.
    linesGrid()->setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    linesGrid()->setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    if (on) {
        // Keys 6 to 9 are remembered in slots 0 to 3, F8 in slot 2 for example, before they are
        // disabled. They have to be off during a reply because the held lines belong to the locked
        // slip.
        for (int key = 6; key <= 9; ++key)
            m_navigationStates[size_t(key - 6)] = keyAction(key)->isEnabled();
        for (int key : {3, 6, 7, 8, 9})
            keyAction(key)->setEnabled(false);
        pickUpButton()->setEnabled(false);
    } else {
        // The remembered states are put back only when there are results to move through;
        // otherwise the keys stay as they are.
        if (m_reply && resultCount() > 0) {
            for (int key = 6; key <= 9; ++key)
                keyAction(key)->setEnabled(m_navigationStates[size_t(key - 6)]);
        }
        keyAction(3)->setEnabled(pickupRules().hasCurrent());
        pickUpButton()->setEnabled(pickupRules().hasCurrent());
    }
}

bool InquiryReplyWindow::queryData(DbError *error)
{
    const bool ok = SlipPickupWindow::queryData(error);
    // Set after the base has run its query, since the current slip is known only then.
    keyAction(3)->setEnabled(pickupRules().hasCurrent());
    if (pickupRules().resultCount() > 0)
        passwordField()->setFocus();
    return ok;
}

void InquiryReplyWindow::showRow(int row)
{
    SlipPickupWindow::showRow(row);
    // The reply check keeps F3 off when a row is shown during a reply. It uses m_reply unchecked,
    // so this override needs the constructor to have finished.
    keyAction(3)->setEnabled(pickupRules().hasCurrent() && !m_reply->isReplying());
    passwordField()->setFocus();
}

void InquiryReplyWindow::showLineRows()
{
    // Outside a reply the base fills the grid from the pick-up rules; the flag still keeps its
    // cell changes from being taken as typing.
    if (!m_reply || !m_reply->isReplying()) {
        m_filling = true;
        SlipPickupWindow::showLineRows();
        m_filling = false;
        return;
    }
    // In reply mode the grid shows the held lines, the three reply columns open for typing.
    m_filling = true;
    QStandardItemModel *model = linesModel();
    const QList<QVariantMap> lines = m_reply->lines();
    // Read before the rows go, because removing them loses the current index.
    const int keepRow = linesGrid()->currentIndex().row();
    // Removing rows leaves the column headings in place, which clearing the model would not.
    model->removeRows(0, model->rowCount());
    const QList<slips::PickupLineColumn> columns = inquiryReplyLook().lineColumns;
    for (const QVariantMap &line : lines) {
        QList<QStandardItem *> items;
        for (int c = 0; c < columns.size(); ++c) {
            QVariant v = line.value(columns[c].field);
            if (!columns[c].fallback.isEmpty() && Db::text(v).isEmpty())
                v = line.value(columns[c].fallback);
            QString text = Db::text(v);
            // Twelve significant digits hide binary residue and drop trailing zeros: 0.1 + 0.2
            // shows as 0.3, and 12.0 as 12.
            if (v.metaType().id() == QMetaType::Double)
                text = QString::number(v.toDouble(), 'g', 12);
            auto *item = new QStandardItem(text);
            item->setEditable(kEditableColumns.contains(c));
            if (kEditableColumns.contains(c))
                item->setBackground(Qt::white);
            if (columns[c].number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        model->appendRow(items);
    }
    // Returns to the row the user was on, at the pricing unit. The rules emit linesChanged only
    // with no line in edit, so this move does not post anything.
    if (keepRow >= 0 && keepRow < model->rowCount())
        linesGrid()->setCurrentIndex(model->index(keepRow, 6));
    m_filling = false;
}

void InquiryReplyWindow::beginReply()
{
    if (!pickupRules().hasCurrent() || m_reply->isReplying())
        return;
    // On success the grid has already been refilled with the held lines when begin() returns,
    // through linesChanged. On refusal nothing in the window has changed.
    if (!m_reply->begin())
        return;
    setReplying(true);
    linesGrid()->setFocus();
    if (linesModel()->rowCount() > 0)
        linesGrid()->setCurrentIndex(linesModel()->index(0, 6));
}

void InquiryReplyWindow::saveReply()
{
    // A refused or failed save leaves the window in reply mode, with the typed lines still in the
    // grid.
    if (!m_reply->save())
        return;
    setReplying(false);
}

void InquiryReplyWindow::cancelReply()
{
    m_reply->cancel();
    setReplying(false);
}

bool InquiryReplyWindow::mayLeave()
{
    if (!m_reply->isReplying())
        return true;
    if (!Prompter::current().confirm(InquiryReplyRules::LeaveWhileEditingText))
        return false;
    // Cancelling here releases the lock at once. It also makes a second call pass without a
    // question, as when closing the dialog leads on to reject().
    m_reply->cancel();
    return true;
}

void InquiryReplyWindow::reject()
{
    if (mayLeave())
        SlipPickupWindow::reject();
}

void InquiryReplyWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event is what keeps the window open after a no; returning alone would let it
    // close.
    if (!mayLeave()) {
        event->ignore();
        return;
    }
    SlipPickupWindow::closeEvent(event);
}

} // namespace ravo::inquiries
