/*
 * Builds the suggestion slip window and passes control between its widgets and the rules object,
 * which holds the slip itself. Typed header values reach the rules when a field is left or through
 * readHeader, and fillHeader brings the rules' values back to the screen; the grid shows the
 * rules' line model directly through a column proxy. The mode kept by the base window decides
 * which buttons and lines are open, and lineStates applies it. A save passes through
 * checkBeforeSave, postEdits and editsSaved in that order: check and prepare, write inside the
 * transaction, then show the slip as written.
 */
#include "replenishment/SuggestionSlipWindow.h"

#include "foundation/workwindow/ValueLabel.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/workwindow/DetailGrid.h"
#include "foundation/workwindow/VisibleColumnsModel.h"
#include "replenishment/SuggestionPrintWindow.h"
#include "replenishment/WindowParts.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ravo::replenishment {

namespace {

// Reads the bytes as Latin-1, so it suits ASCII keys such as column names. Chinese captions must
// go through QStringLiteral or fromUtf8, or each UTF-8 byte would become a character of its own.
QString s(const char *key)
{
    return QString::fromLatin1(key);
}

// Called in the base class initializer, before any member of the window exists, so it relies on
// constants and on the Connections singleton. The names table takes the dialect of DBS2, the same
// connection the rules receive as their local database.
WorkWindow::Options slipOptions()
{
    WorkWindow::Options o;
    o.programId = SuggestionSlipRules::ProgramId;
    // The help title begins with a blank: " 補貨建議單維護 操作說明 ".
    o.functionName = QStringLiteral(" ") + SuggestionSlipRules::Title;
    o.title = SuggestionSlipRules::Title;
    o.lockTable = SuggestionSlipRules::LockTable;
    o.lockRemark = SuggestionSlipRules::Title;
    o.localTables = {
        SuggestionSlipRules::namesTable(Connections::instance().db(Connections::DBS2).dialect())};
    // The same three store types are tested in the constructor, prepareInsert and
    // firstEditableField. A change to this list has to be made there too.
    o.fixedCompanyStoreTypes = {s("3"), s("4"), s("5")};
    return o;
}

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    return captionedButton(parent, caption, name);
}

// Describes one header field. The column is at once the key in m_header, the name asked of the
// rules and the end of the widget's object name.
struct HeaderSpot
{
    const char *column;
    // UTF-8 bytes, to be decoded with fromUtf8 and not with s().
    const char *caption;
    // Counted in characters, not bytes: 12 admits twelve Chinese characters.
    int maxLength;
    WorkWindow::FieldRole role;
};

// The order here is the order on the screen, three fields to a grid row. Entry 3, fcty_bname, goes
// to row 3 / 3 = 1 and starts at column 0; entry 5, slip_date, goes to row 1, columns 4 and 5.
const HeaderSpot kHeader[] = {
    {"bran_comp", "分店碼", 6, WorkWindow::FieldRole::Key},
    {"bran_bname", "店名", 12, WorkWindow::FieldRole::Display},
    {"fcty_no", "供應商編號", 8, WorkWindow::FieldRole::Editable},
    {"fcty_bname", "廠商名稱", 12, WorkWindow::FieldRole::Display},
    {"slip_no", "單據號碼", 12, WorkWindow::FieldRole::Display},
    {"slip_date", "單據日期", 7, WorkWindow::FieldRole::Editable},
    {"req_date", "預定收貨日", 7, WorkWindow::FieldRole::Editable},
    {"buyer", "採購人員", 8, WorkWindow::FieldRole::Display},
    {"cancel_yn", "作廢碼", 1, WorkWindow::FieldRole::Display},
    {"turn_ok", "已轉到訂單檔", 1, WorkWindow::FieldRole::Display},
    {"msg_yn", "發送訊息", 1, WorkWindow::FieldRole::Display},
};

} // namespace

// The order of the steps matters: the rules come first because the grid's model belongs to them,
// the widgets next, then the connections that capture them, and lineStates last because it touches
// both buttons and lines.
SuggestionSlipWindow::SuggestionSlipWindow(QWidget *parent, PrintOpener openPrint)
    : WorkWindow(slipOptions(), parent), m_openPrint(std::move(openPrint))
{
    // The rules keep the prompter and the clock as references, so both objects must outlive this
    // window.
    m_rules = std::make_unique<SuggestionSlipRules>(Connections::instance().db(Connections::DBS0),
                                                    Connections::instance().db(Connections::DBS2),
                                                    Prompter::current(), Clock::current());
    // An opener passed in by the caller takes the place of the built-in print window. The default
    // captures this, which holds because the window itself stores the function.
    if (!m_openPrint)
        m_openPrint = [this](const QString &store, const QString &slipNo, const QString &c) {
            openDefaultPrint(store, slipNo, c);
        };
    // F3 checks the slip before it asks for the lock.
    disconnect(keyAction(3), &QAction::triggered, this, nullptr);
    // The disconnect drops every connection from this action to the window, so checkedEdit has to
    // call editRecord itself once the slip may be edited.
    connect(keyAction(3), &QAction::triggered, this, &SuggestionSlipWindow::checkedEdit);
    if (SessionContext::current().store_type == QLatin1String("0")) {
        // A vendor's session: no menu entries for F2-F4 and no query button, the keys themselves work.
        if (auto *bar = findChild<QMenuBar *>(QStringLiteral("functionKeyBar"))) {
            // Removing an action from the bar does not delete it, so keyAction(3) and the
            // connection made above remain valid.
            for (int key : {2, 3, 4})
                bar->removeAction(keyAction(key));
        }
        queryButton()->hide();
    }

    QWidget *area = body();
    auto *query = new QGroupBox(QStringLiteral("查 詢 條 件"), area);
    query->setObjectName(QStringLiteral("queryPanel"));
    query->setAccessibleName(QStringLiteral("查 詢 條 件"));
    m_qSlipNo = lineEdit("slipNoCondition", 12, QStringLiteral("單據號碼"));
    m_qSlipDate = lineEdit("slipDateCondition", 7, QStringLiteral("單據日期"));
    m_qStore = lineEdit("storeCondition", 6, QStringLiteral("分店碼"));
    m_qVendor = lineEdit("vendorCondition", 8, QStringLiteral("供應商編號"));
    m_qTurned = new QCheckBox(QStringLiteral("已轉檔"), query);
    m_qTurned->setObjectName(QStringLiteral("turnedBox"));
    m_qTurned->setAccessibleName(QStringLiteral("已轉檔"));
    auto *qGrid = new QGridLayout(query);
    const QList<QPair<QString, QLineEdit *>> conditions{{QStringLiteral("單據號碼"), m_qSlipNo},
                                                        {QStringLiteral("單據日期"), m_qSlipDate},
                                                        {QStringLiteral("分店碼"), m_qStore},
                                                        {QStringLiteral("供應商編號"), m_qVendor}};
    for (int i = 0; i < conditions.size(); ++i) {
        auto *l = new QLabel(conditions[i].first, query);
        l->setObjectName(QStringLiteral("conditionCaption%1").arg(i));
        l->setAccessibleName(conditions[i].first);
        l->setBuddy(conditions[i].second);
        // lineEdit created these as children of the body; from here the group box owns them.
        conditions[i].second->setParent(query);
        qGrid->addWidget(l, 0, i * 2);
        qGrid->addWidget(conditions[i].second, 0, i * 2 + 1);
        // The store condition is left out of the loop because it is registered once below, either
        // as the company field or as an ordinary condition.
        if (conditions[i].second != m_qStore)
            addConditionField(conditions[i].second);
    }
    // Only a store's own session has its code in the store condition; a supplier types the store.
    const QString type = SessionContext::current().store_type;
    if (type == QLatin1String("3") || type == QLatin1String("4") || type == QLatin1String("5"))
        setCompanyField(m_qStore, m_qVendor);
    else
        addConditionField(m_qStore);
    // Four pairs of caption and field fill columns 0 to 7, so the box takes column 8. A fifth
    // condition would need that place.
    qGrid->addWidget(m_qTurned, 0, 8);

    auto *head = new QGridLayout;
    int i = 0;
    for (const HeaderSpot &h : kHeader) {
        const QString caption = QString::fromUtf8(h.caption);
        QLineEdit *e = lineEdit(h.column, h.maxLength, caption);
        e->setObjectName(QStringLiteral("header_") + s(h.column));
        // Later code takes fields from this map by column name and uses the pointer without a null
        // test, so every column named there must have an entry in kHeader.
        m_header.insert(s(h.column), e);
        auto *l = new QLabel(caption, area);
        l->setObjectName(QStringLiteral("caption_") + s(h.column));
        l->setAccessibleName(caption);
        l->setBuddy(e);
        head->addWidget(l, i / 3, (i % 3) * 2);
        head->addWidget(e, i / 3, (i % 3) * 2 + 1);
        addDataField(e, h.role);
        ++i;
    }
    auto *msgHint = new QLabel(QStringLiteral("Y : 已發送"), area);
    msgHint->setObjectName(QStringLiteral("msgHint"));
    msgHint->setAccessibleName(msgHint->text());
    // After eleven fields i is 11, which gives row 11 / 3 = 3 and column 2 * 2 + 2 = 6. That is
    // the row of msg_yn, the field the hint explains.
    head->addWidget(msgHint, i / 3, (i % 3) * 2 + 2);

    m_showLines = button(area, QStringLiteral("顯示明細"), "showLinesButton");
    m_addLine = button(area, QStringLiteral("新增明細"), "addLineButton");
    m_editLine = button(area, QStringLiteral("修改明細"), "editLineButton");
    m_printSlip = button(area, QStringLiteral("補貨單列印"), "printSlipButton");
    m_notify = button(area, QStringLiteral("發送訊息"), "notifyButton");
    m_toStore = button(area, QStringLiteral("至店家"), "toStoreButton");
    m_recipient = lineEdit("recipientField", 8, QStringLiteral("接收訊息者"));
    m_workState = lineEdit("workStateField", 40, QStringLiteral("工作狀態"));
    m_workState->setReadOnly(true);
    m_workState->setFocusPolicy(Qt::NoFocus);
    m_message = new ValueLabel(QStringLiteral("訊息"), area);
    m_message->setObjectName(QStringLiteral("messageLabel"));

    m_grid = new DetailGrid(area);
    m_grid->setObjectName(QStringLiteral("linesGrid"));
    m_grid->setAccessibleName(QStringLiteral("明細"));
    // The model is a member of the rules object, so the pointer captured by the lambdas below is
    // good as long as m_rules lives.
    SlipLinesModel *lines = m_rules->lines();
    // The lines hold every column of the slip's detail; the grid, and assistive tools through it,
    // see only these.
    const QList<VisibleColumnsModel::Column> shown{{s("slip_seq"), QStringLiteral("項次")},
                                                   {s("item_no"), QStringLiteral("單品條碼")},
                                                   {s("show_name"), QStringLiteral("品名")},
                                                   {s("item_spec"), QStringLiteral("規格")},
                                                   {s("unit_1"), QStringLiteral("單位")},
                                                   {s("pack_qty1"), QStringLiteral("箱包裝量")},
                                                   {s("sug_qty"), QStringLiteral("補貨建議量")},
                                                   {s("sent_qty"), QStringLiteral("贈送量")}};
    // Row numbers of the grid are handed to the rules without mapping. The proxy must therefore
    // keep the row order of its source; sorting or filtering here would make posting, reverting
    // and deleting hit other lines.
    m_lineColumns = new VisibleColumnsModel(shown, m_grid);
    m_lineColumns->setSourceModel(lines);
    m_grid->setModel(m_lineColumns);
    // The column list is captured by value because this runs again on model resets, long after the
    // constructor's local variable is gone.
    auto arrangeColumns = [this, shown] {
        // 品名 is looked up, so its column comes last in the model but third on the screen.
        QHeaderView *header = m_grid->horizontalHeader();
        for (int i = 0; i < shown.size(); ++i) {
            const int logical = lineColumn(shown.at(i).field);
            // Sections are placed from left to right, and each one comes from its place or further
            // right, so those already placed stay put. When 品名 moves from position 7 to 2, the
            // columns that stood at 2 to 6 shift right by one.
            if (logical >= 0)
                header->moveSection(header->visualIndex(logical), i);
        }
        const int itemNo = lineColumn(s("item_no"));
        if (itemNo >= 0)
            m_grid->setColumnWidth(itemNo, 130);
    };
    arrangeColumns();
    // A reset makes earlier column numbers invalid, so the columns are looked up and arranged
    // anew.
    connect(m_lineColumns, &QAbstractItemModel::modelReset, this, arrangeColumns);
    // Leaving the barcode checks it, as posting the line will.
    connect(lines, &QAbstractItemModel::dataChanged, this,
            [this, lines](const QModelIndex &tl, const QModelIndex &) {
                if (tl.column() == lines->fieldIndex(s("item_no")) && rules().isEditing())
                    m_rules->checkLineItem(tl.row());
            });
    auto *deleteAction = new QAction(QStringLiteral("刪除明細"), m_grid);
    deleteAction->setObjectName(QStringLiteral("deleteLineAction"));
    deleteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The shortcut works while the grid itself has the focus, so Ctrl+Delete in a header field
    // does not remove a line.
    deleteAction->setShortcutContext(Qt::WidgetShortcut);
    m_grid->addAction(deleteAction);
    connect(deleteAction, &QAction::triggered, this, &SuggestionSlipWindow::deleteLine);
    connect(m_grid, &DetailGrid::lineCancelled, this, [this] { lineStates(); });

    auto *nav = new QHBoxLayout;
    const QList<QPair<QString, const char *>> moves{
        {QStringLiteral("首筆"), "firstLineButton"}, {QStringLiteral("上筆"), "previousLineButton"},
        {QStringLiteral("下筆"), "nextLineButton"},  {QStringLiteral("末筆"), "lastLineButton"},
        {QStringLiteral("存檔"), "postLineButton"},  {QStringLiteral("取消"), "cancelLineButton"}};
    for (int k = 0; k < moves.size(); ++k) {
        QPushButton *b = button(area, moves[k].first, moves[k].second);
        nav->addWidget(b);
        // Buttons 0 to 3 move, 4 posts and 5 reverts the line. With five rows and the last one
        // current (4), next gives qMin(4, 5) = 4 and stays. With no current line (-1), previous
        // and next both give row 0.
        connect(b, &QPushButton::clicked, this, [this, k, lines] {
            const int rows = m_lineColumns->rowCount();
            const int at = m_grid->currentIndex().row();
            const int col = qMax(0, m_grid->currentIndex().column());
            if (k < 4) {
                if (rows == 0)
                    return;
                const int to = k == 0   ? 0
                               : k == 1 ? qMax(0, at - 1)
                               : k == 2 ? qMin(rows - 1, at + 1)
                                        : rows - 1;
                m_grid->setCurrentIndex(m_lineColumns->index(to, col));
            } else if (k == 4) {
                // The grid goes first so that its part is done before the rules check the line.
                // The row was read beforehand, so the check concerns the line the user was on even
                // if the current cell changes.
                m_grid->postLine();
                if (at >= 0 && rules().isEditing())
                    m_rules->postLine(at);
            } else if (at >= 0 && rules().isEditing()) {
                lines->revertRow(at);
            }
        });
    }
    nav->addStretch();

    auto *lineButtons = new QHBoxLayout;
    for (QPushButton *b : {m_showLines, m_addLine, m_editLine})
        lineButtons->addWidget(b);
    lineButtons->addStretch();
    auto *side = new QHBoxLayout;
    side->addWidget(m_printSlip);
    auto *recipientCaption = new QLabel(QStringLiteral("接收訊息者"), area);
    recipientCaption->setObjectName(QStringLiteral("recipientCaption"));
    recipientCaption->setAccessibleName(recipientCaption->text());
    recipientCaption->setBuddy(m_recipient);
    side->addWidget(recipientCaption);
    side->addWidget(m_recipient);
    side->addWidget(m_notify);
    side->addWidget(m_toStore);
    side->addStretch();
    auto *state = new QHBoxLayout;
    state->addWidget(m_workState);
    state->addWidget(m_message, 1);

    auto *box = new QVBoxLayout(area);
    box->addWidget(query);
    box->addLayout(head);
    box->addLayout(lineButtons);
    box->addWidget(m_grid, 1);
    box->addLayout(nav);
    box->addLayout(side);
    box->addLayout(state);

    connect(m_showLines, &QPushButton::clicked, this, [this] { showRow(currentRow()); });
    connect(m_addLine, &QPushButton::clicked, this, &SuggestionSlipWindow::addLine);
    connect(m_editLine, &QPushButton::clicked, this, &SuggestionSlipWindow::editLine);
    connect(m_printSlip, &QPushButton::clicked, this, &SuggestionSlipWindow::printSlip);
    connect(m_notify, &QPushButton::clicked, this, &SuggestionSlipWindow::notifyStore);
    connect(m_toStore, &QPushButton::clicked, this, &SuggestionSlipWindow::notifyStore);
    connect(m_rules.get(), &SuggestionSlipRules::workStateChanged, m_workState, &QLineEdit::setText);
    connect(m_rules.get(), &SuggestionSlipRules::messageChanged, m_message, &QLabel::setText);
    // The slip rules and the base window's rules write to the same field, so it shows whichever
    // text came last.
    connect(&rules(), &WorkWindowRules::statusChanged, m_workState, &QLineEdit::setText);
    // Ties the buttons and the lines to the mode, so code that changes the mode need not call
    // lineStates itself.
    connect(&rules(), &WorkWindowRules::modeChanged, this, [this] { lineStates(); });

    QLineEdit *store = m_header.value(s("bran_comp"));
    // textChanged also fires when the program sets the text, hence the test for editing. The
    // recipient is filled at the sixth character, the full length of a code: A00001 gives
    // u1A00001, which just fits the eight characters of the recipient field. A later change of the
    // code replaces a recipient typed by hand.
    connect(store, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (rules().isEditing() && text.trimmed().size() == 6)
            m_recipient->setText(SuggestionSlipRules::defaultRecipient(text.trimmed()));
    });
    // Runs on Enter or when the field loses the focus. The code enters the rules' header after it
    // passes the check; an empty or refused one leaves that header as it was. The read-only test
    // skips sessions whose store is fixed.
    connect(store, &QLineEdit::editingFinished, this, [this, store] {
        if (!rules().isEditing() || store->isReadOnly())
            return;
        const QString code = store->text().trimmed();
        if (!code.isEmpty() && m_rules->checkStore(code)) {
            m_rules->setHeaderValue(s("bran_comp"), code);
            m_header.value(s("bran_bname"))->setText(m_rules->headerText(s("bran_bname")));
        }
    });
    QLineEdit *vendor = m_header.value(s("fcty_no"));
    // The store is taken from the field on the screen, not from the rules' header, so the vendor
    // is checked against what the user sees.
    connect(vendor, &QLineEdit::editingFinished, this, [this, store, vendor] {
        if (!rules().isEditing() || vendor->isReadOnly())
            return;
        const QString code = vendor->text().trimmed();
        if (!code.isEmpty() && m_rules->checkVendor(store->text().trimmed(), code)) {
            m_rules->setHeaderValue(s("fcty_no"), code);
            m_header.value(s("fcty_bname"))->setText(m_rules->headerText(s("fcty_bname")));
        }
    });
    for (const char *date : {"slip_date", "req_date"}) {
        QLineEdit *e = m_header.value(s(date));
        // setText does not emit editingFinished, so rewriting the date here does not start the
        // handler again.
        connect(e, &QLineEdit::editingFinished, this,
                [e] { e->setText(ImLib::normalizeRocDate(e->text().trimmed())); });
    }
    // Sets the starting state, since these buttons have not yet received a modeChanged signal.
    lineStates();
}

SuggestionSlipWindow::~SuggestionSlipWindow() = default;

// The length limit applies to setText as well as to typing, so a longer value from the rules is
// shown cut. Display fields can bear this because readHeader does not read them back.
QLineEdit *SuggestionSlipWindow::lineEdit(const char *name, int maxLength, const QString &accessible)
{
    auto *e = new QLineEdit(body());
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    e->setAccessibleName(accessible);
    return e;
}

// Gives the column's number in the proxy, or -1 when the field is not shown. Numbers found here do
// not fit the source model.
int SuggestionSlipWindow::lineColumn(const QString &field) const
{
    for (int c = 0; c < m_lineColumns->columnCount(); ++c) {
        if (m_lineColumns->fieldOf(c) == field)
            return c;
    }
    return -1;
}

QModelIndex SuggestionSlipWindow::lineIndex(int row, const QString &field) const
{
    return m_lineColumns->index(row, lineColumn(field));
}

// Line entry and the actions on a finished slip exclude each other: while editing, lines are open
// and printing and notifying are closed, because the slip on the screen is not yet the stored one.
// The result depends on the mode alone, so the method may be called at any time.
void SuggestionSlipWindow::lineStates()
{
    const bool editing = rules().isEditing();
    m_addLine->setEnabled(editing);
    m_editLine->setEnabled(editing);
    m_rules->lines()->setReadOnly(!editing);
    m_notify->setEnabled(!editing);
    m_toStore->setEnabled(!editing);
    m_printSlip->setEnabled(!editing);
}

// Overwrites every header field, so typed text not yet handed to the rules is lost. While editing,
// setting a six-character store also refills the recipient through textChanged, which is why
// callers that want it empty clear it afterwards.
void SuggestionSlipWindow::fillHeader()
{
    for (auto it = m_header.cbegin(); it != m_header.cend(); ++it)
        it.value()->setText(m_rules->headerText(it.key()));
}

// Takes over just the four columns a user can type. The others, such as slip number and names,
// belong to the rules and must not be overwritten with the text on the screen.
void SuggestionSlipWindow::readHeader()
{
    for (const char *column : {"bran_comp", "fcty_no", "slip_date", "req_date"})
        m_rules->setHeaderValue(s(column), m_header.value(s(column))->text().trimmed());
}

// Returns true even after a refusal and leaves the error parameter untouched, since the user has
// already been told. In that case setResult is not called.
bool SuggestionSlipWindow::queryData(DbError *)
{
    SuggestionSlipRules::Conditions c;
    c.slipNo = m_qSlipNo->text().trimmed();
    c.slipDate = m_qSlipDate->text().trimmed();
    c.store = m_qStore->text().trimmed();
    c.vendor = m_qVendor->text().trimmed();
    c.turned = m_qTurned->isChecked();
    // True means the query ran, not that it found rows. The date completed in c is written back so
    // that the field shows what was searched.
    if (m_rules->query(c)) {
        m_qSlipDate->setText(c.slipDate);
        setResult(m_rules->result());
    }
    // Refusals and database errors have been told by the rules.
    return true;
}

// The row is ignored: the key belongs to the slip the rules hold, so that slip must be the one
// shown when the lock is requested.
QString SuggestionSlipWindow::lockKeyOf(int) const
{
    return m_rules->currentLockKey();
}

void SuggestionSlipWindow::showRow(int row)
{
    m_rules->show(row);
    fillHeader();
    // Keeps the recipient of one slip from carrying over to the next. Left empty, it lets notify
    // choose the recipient itself.
    m_recipient->clear();
}

// The rules make the new header first, and then the fields are filled from it. The recipient is
// set last, after the clearing, for sessions of a single store, whose code is known from the
// start.
void SuggestionSlipWindow::prepareInsert()
{
    m_rules->beginNew(mode());
    fillHeader();
    m_recipient->clear();
    const QString type = SessionContext::current().store_type;
    if (type == QLatin1String("3") || type == QLatin1String("4") || type == QLatin1String("5"))
        m_recipient->setText(SuggestionSlipRules::defaultRecipient(SessionContext::current().bran_comp));
}

// The slip to edit is already in the rules and on the screen, so nothing is loaded here.
void SuggestionSlipWindow::prepareEdit()
{
    lineStates();
}

// Besides choosing the field it prepares it, although it is const: in edit mode it moves the grid
// to the suggested quantity of the current line, or of the first when none is current; in add mode
// it locks the store code for store sessions and goes on to the vendor.
QWidget *SuggestionSlipWindow::firstEditableField() const
{
    if (mode() == WorkWindowRules::ModeEdit) {
        SlipLinesModel *lines = m_rules->lines();
        const int row = qMax(0, m_grid->currentIndex().row());
        if (lines->rowCount() > 0)
            m_grid->setCurrentIndex(lineIndex(row, s("sug_qty")));
        return m_grid;
    }
    QLineEdit *store = m_header.value(s("bran_comp"));
    const QString type = SessionContext::current().store_type;
    if (type == QLatin1String("3") || type == QLatin1String("4") || type == QLatin1String("5")) {
        store->setReadOnly(true);
        return m_header.value(s("fcty_no"));
    }
    return store;
}

// The mode is tested first because F3 can be pressed while a slip is being added or edited.
// checkEditable tells the user why a slip is refused, and then no lock is requested.
void SuggestionSlipWindow::checkedEdit()
{
    if (mode() != WorkWindowRules::ModeQuery || !m_rules->checkEditable())
        return;
    editRecord();
}

// The order matters: fields into the rules, codes, changed lines, and prepareSave last, because it
// draws the slip number and copies the header into the lines. A number is thus not drawn for a
// slip that fails an earlier check.
bool SuggestionSlipWindow::checkBeforeSave()
{
    readHeader();
    // The header checks run again: a code typed and saved without leaving its field was never checked.
    const QString store = m_rules->headerText(s("bran_comp"));
    const QString vendor = m_rules->headerText(s("fcty_no"));
    // The store is checked when adding; an edited slip keeps its store.
    if (mode() == WorkWindowRules::ModeAdd && !store.isEmpty() && !m_rules->checkStore(store))
        return false;
    if (!store.isEmpty() && !vendor.isEmpty() && !m_rules->checkVendor(store, vendor))
        return false;
    SlipLinesModel *lines = m_rules->lines();
    // Catches lines that were typed but not posted with the 存檔 button. The first refused line ends
    // the save attempt.
    for (int row : lines->changedRows()) {
        if (!m_rules->postLine(row))
            return false;
    }
    return m_rules->prepareSave();
}

// The writes must go through the connection passed in, which carries the transaction; the rules'
// own central connection would not be the right one to use here.
bool SuggestionSlipWindow::postEdits(const Db &db, DbError *error)
{
    return m_rules->post(db, error);
}

// The rules drop the edits first; filling the fields before that would show the discarded values
// again.
void SuggestionSlipWindow::discardEdits()
{
    m_rules->discard();
    fillHeader();
}

// Runs after the commit, so answering no below, or a message that fails, does not undo the save.
// The saved slip becomes the whole result, which is why row 0 is the one to move to.
void SuggestionSlipWindow::editsSaved()
{
    m_rules->saved();
    m_rules->showSaved();
    setResult(m_rules->result());
    moveTo(0);
    fillHeader();
    Prompter &prompter = Prompter::current();
    // The question is skipped when msg_yn already holds a value. The header is filled again
    // afterwards so that the screen follows the mark kept by the rules.
    if (m_rules->headerText(s("msg_yn")).isEmpty() && prompter.confirm(SuggestionSlipRules::NotifyNowText)) {
        m_rules->notify(m_recipient->text());
        fillHeader();
    }
    if (prompter.confirm(SuggestionSlipRules::PrintNowText))
        printSlip();
}

void SuggestionSlipWindow::removeCurrent()
{
    // Repeats the query with the conditions still in the fields. When the void is refused or
    // fails, the list stays as it is.
    if (m_rules->voidSlip())
        runQuery();
}

void SuggestionSlipWindow::addLine()
{
    const int row = m_rules->addLine(mode());
    if (row < 0)
        return;
    // The barcode is the first thing a new line needs, and it can be typed only on such a line.
    m_grid->setCurrentIndex(lineIndex(row, s("item_no")));
    m_grid->setFocus();
}

void SuggestionSlipWindow::editLine()
{
    if (!m_rules->canEditLines(mode()))
        return;
    SlipLinesModel *lines = m_rules->lines();
    if (lines->rowCount() == 0)
        return;
    // An existing line does not let its barcode be typed, so the cursor goes to the quantity. With
    // no current line, row -1 becomes 0, the first line.
    m_grid->setCurrentIndex(lineIndex(qMax(0, m_grid->currentIndex().row()), s("sug_qty")));
    m_grid->setFocus();
}

// The mode goes along because renumbering the remaining lines depends on it. Without a current
// line the row passed is -1.
void SuggestionSlipWindow::deleteLine()
{
    m_rules->deleteLine(m_grid->currentIndex().row(), mode());
}

// Serves both the 發送訊息 and the 至店家 button. The test for editing stands here too, so the slot does
// not depend on the buttons being disabled.
void SuggestionSlipWindow::notifyStore()
{
    if (rules().isEditing())
        return;
    if (m_rules->notify(m_recipient->text()))
        fillHeader();
}

void SuggestionSlipWindow::printSlip()
{
    if (!m_rules->checkPrintable())
        return;
    // Store and number come from the rules' header, not from the fields, so the slip printed is
    // the one checkPrintable has just examined.
    m_openPrint(m_rules->headerText(s("bran_comp")), m_rules->headerText(s("slip_no")), windowTitle());
}

// The window is opened for the slip before exec, because exec returns only when the user closes
// it. It lives on the stack and is gone when this method ends.
void SuggestionSlipWindow::openDefaultPrint(const QString &store, const QString &slipNo, const QString &c)
{
    SuggestionPrintWindow w(this);
    w.openFor(store, slipNo, c);
    w.exec();
}

} // namespace ravo::replenishment
