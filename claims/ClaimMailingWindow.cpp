/*
 * Puts the claim slip mailing dialog on screen and turns clicks and keys into calls on a
 * ClaimMailingRules object, which holds the parcel, the addresses and the state. One row at the
 * bottom of the parcel grid may still be in typing; it lives in the grid model alone until
 * postOpenRow() hands it to the rules. The rules answer through signals, and showParcel() and
 * showState() redraw the grid and enable the buttons from what the rules then hold. The normal
 * path is start, post rows, finish, possibly choose an address, type the shown code, send, and
 * confirm the addresses. The address choice, the address confirmation and the mail enquiry are
 * panels inside the same window, hidden until needed.
 */
#include "claims/ClaimMailingWindow.h"

#include "claims/AuthCode.h"
#include "claims/ClaimMailingRules.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/dialogs/HelpWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace ravo::claims {

namespace {

// The order is shared by the kMaxLength table, the header labels and the rows built in
// showParcel(), so a new column must be added to all of them at the same position.
enum Column { Store, Vendor, SlipNo, AuthCodeColumn, ColumnCount };
// Longest text kept per column. The grid's cell editors set no limit of their own, so
// postOpenRow() cuts each cell with these values: ten characters typed as a store code become the
// first six.
const int kMaxLength[ColumnCount] = {6, 8, 13, 8};

// The accessible name is fixed to the caption here; a label whose text changes later has to have
// it set again, as the status label does.
QLabel *text(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->setAccessibleName(caption.trimmed());
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // The '&' marks the shortcut key and would be read aloud, so "確定寄出(&Y)" is announced as
    // "確定寄出(Y)".
    QString spoken = caption.trimmed();
    spoken.remove(QLatin1Char('&'));
    b->setAccessibleName(spoken);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one
    // of them while the user is in a field. Enter is handled by keyPressEvent() instead.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *edit(QWidget *parent, const char *name, const QString &caption, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAccessibleName(caption);
    e->setMaxLength(maxLength);
    return e;
}

// The defaults suit a read-only list with whole-row selection. The parcel grid changes the
// selection behaviour and the edit triggers after creation.
QTableView *grid(QWidget *parent, const char *name, const QString &caption, QStandardItemModel *model)
{
    auto *g = new QTableView(parent);
    g->setObjectName(QLatin1String(name));
    g->setAccessibleName(caption);
    g->setModel(model);
    g->verticalHeader()->hide();
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return g;
}

// Makes a cell that can't be edited. The parcel grid reacts to every edit trigger, so this missing
// flag is what locks posted rows, while the row in typing is built from plain QStandardItem
// objects and stays editable.
QStandardItem *shown(const QString &value)
{
    auto *item = new QStandardItem(value);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

ClaimMailingWindow::ClaimMailingWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("claimMailingWindow"));
    setWindowTitle(ClaimMailingRules::Title);
    setAccessibleName(ClaimMailingRules::Title);
    QString problem;
    const QByteArray key = AuthCode::installationKey(&problem);
    // Built even when the key is empty, because the connections and button handlers below all need
    // an object to talk to. The rules must exist before the first connect to them further down.
    m_rules = std::make_unique<ClaimMailingRules>(Connections::instance().db(Connections::DBS0),
                                                  Prompter::current(), Clock::current(), key);

    // --- Heading --------------------------------------------------------------------------------
    const QString user = QStringLiteral("使用者 ") + SessionContext::current().user_id;
    auto *userLabel = text(this, "userIdLabel", user);
    m_help = button(this, "helpButton", QStringLiteral("說明"));
    connect(m_help, &QPushButton::clicked, this, [this] {
        HelpWindow::open(ClaimMailingRules::ProgramId, ClaimMailingRules::HelpTitle, true, this);
    });
    auto *heading = text(this, "headingLabel", QStringLiteral("<< 網路請款單郵寄包裹 >>"));
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    heading->setFont(big);
    auto *line = text(this, "headingNote", QStringLiteral("請把各店的請款單都輸入在本包裹中,以便統一寄出!"));
    m_group = edit(this, "groupCodeField", QStringLiteral("總店碼"), 6);
    m_group->setReadOnly(true);
    auto *groupLabel = text(this, "groupCodeLabel", QStringLiteral("總店碼"));
    groupLabel->setBuddy(m_group);
    auto *top = new QHBoxLayout;
    top->addWidget(heading, 1);
    top->addWidget(groupLabel);
    top->addWidget(m_group);
    top->addWidget(userLabel);
    top->addWidget(m_help);

    // --- Parcel -----------------------------------------------------------------------------------
    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("店碼"), QStringLiteral("供應商編號"),
                                        QStringLiteral("請款單號碼"), QStringLiteral("認證碼")});
    m_grid = grid(this, "parcelGrid", QStringLiteral("請款單包裹"), m_model);
    // Single cells are selected here so that the cursor can move from column to column while a row
    // is typed.
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Lets eventFilter() see Esc before the grid does.
    m_grid->installEventFilter(this);
    m_grid->setEnabled(false);

    auto *navigator = new QHBoxLayout;
    // The position in this list is the button's index in m_navigator, and the connections below
    // address the buttons by that number. Inserting or moving a caption means renumbering them.
    const std::pair<const char *, QString> captions[] = {
        {"firstRowButton", QStringLiteral("首筆")},      {"priorRowButton", QStringLiteral("上筆")},
        {"nextRowButton", QStringLiteral("下筆")},       {"lastRowButton", QStringLiteral("末筆")},
        {"addRowButton", QStringLiteral("新增")},        {"deleteRowButton", QStringLiteral("明細刪除")},
        {"editRowButton", QStringLiteral("修改")},       {"postRowButton", QStringLiteral("明細存檔")},
        {"cancelRowButton", QStringLiteral("明細取消")}, {"refreshButton", QStringLiteral("重整")},
    };
    for (const auto &[name, caption] : captions) {
        QPushButton *b = button(this, name, caption);
        navigator->addWidget(b);
        m_navigator << b;
    }
    // Moves the cursor to a row and keeps its column. Targets outside the grid are pulled back:
    // with three rows, going up from row 0 asks for -1 and stays on 0, and going down from row 2
    // asks for 3 and stays on 2. Without a current cell the column is -1 and becomes 0.
    auto moveTo = [this](int row) {
        // With no rows the upper bound would be -1, below the lower bound 0, and std::clamp is
        // undefined for such a range.
        if (m_model->rowCount() == 0)
            return;
        row = std::clamp(row, 0, m_model->rowCount() - 1);
        m_grid->setCurrentIndex(m_model->index(row, std::max(0, m_grid->currentIndex().column())));
    };
    connect(m_navigator[0], &QPushButton::clicked, this, [moveTo] { moveTo(0); });
    connect(m_navigator[1], &QPushButton::clicked, this,
            [this, moveTo] { moveTo(m_grid->currentIndex().row() - 1); });
    connect(m_navigator[2], &QPushButton::clicked, this,
            [this, moveTo] { moveTo(m_grid->currentIndex().row() + 1); });
    connect(m_navigator[3], &QPushButton::clicked, this, [this, moveTo] { moveTo(m_model->rowCount() - 1); });
    // The row in typing has to be posted or dropped before a new one is opened, since the window
    // tracks a single open row. A refused row keeps the cursor and no new row appears.
    connect(m_navigator[4], &QPushButton::clicked, this, [this] {
        if (postOpenRow())
            appendOpenRow();
    });
    connect(m_navigator[5], &QPushButton::clicked, this, [this] {
        const int row = m_grid->currentIndex().row();
        if (row < 0)
            return;
        // Grid rows 0 to size-1 match the parcel by index, and the open row follows them. With
        // three posted slips, index 3 is the open row, which the rules don't know, so it is
        // removed from the model here.
        if (row >= m_rules->parcel().size()) {
            m_model->removeRow(row);
            m_openRow = false;
        } else
            m_rules->removeRow(row);
    });
    connect(m_navigator[6], &QPushButton::clicked, this, [this] {
        if (hasOpenRow())
            m_grid->edit(m_grid->currentIndex());
    });
    connect(m_navigator[7], &QPushButton::clicked, this, &ClaimMailingWindow::postOpenRow);
    // Throws the open row away without posting it. It is the last row by construction, so no
    // lookup by cursor is needed.
    connect(m_navigator[8], &QPushButton::clicked, this, [this] {
        if (hasOpenRow()) {
            m_model->removeRow(m_model->rowCount() - 1);
            m_openRow = false;
        }
    });
    connect(m_navigator[9], &QPushButton::clicked, this, &ClaimMailingWindow::showParcel);

    // --- Steps ------------------------------------------------------------------------------------
    m_start = button(this, "startButton", QStringLiteral("開始新增請款單明細"));
    m_finish = button(this, "finishButton", QStringLiteral("輸入完畢確認"));
    auto *finishNote = text(this, "finishNote", QStringLiteral("完成後請按 [輸入完畢確認]"));
    auto *hintPanel = new QGroupBox(QStringLiteral(" 確認碼 提示"), this);
    hintPanel->setObjectName(QStringLiteral("codeHintPanel"));
    hintPanel->setAccessibleName(QStringLiteral("確認碼 提示"));
    m_codeHint = text(hintPanel, "codeHint", QStringLiteral("確認碼 提示"));
    // Created with a caption so that the label gets an accessible name, then emptied until
    // showCode() fills it.
    m_codeHint->clear();
    QFont codeFont = m_codeHint->font();
    codeFont.setPointSizeF(codeFont.pointSizeF() * 2);
    codeFont.setBold(true);
    m_codeHint->setFont(codeFont);
    (new QHBoxLayout(hintPanel))->addWidget(m_codeHint);
    auto *entryLabel = text(this, "confirmationLabel", QStringLiteral("步驟二 請輸入確認碼提示文字"));
    m_entry = edit(this, "confirmationEntry", QStringLiteral("步驟二 請輸入確認碼提示文字"), 6);
    entryLabel->setBuddy(m_entry);
    m_send = button(this, "sendButton", QStringLiteral("確定寄出(&Y)"));
    m_cancel = button(this, "cancelButton", QStringLiteral("取消重新輸入"));
    auto *cancelNote = text(this, "cancelNote", QStringLiteral("將您輸入的請款資料全部清除(含認證碼)-->"));
    m_exit = button(this, "exitButton", QStringLiteral("離開(&X)"));
    m_enquiry = button(this, "enquiryButton", QStringLiteral("郵件調閱查詢"));
    m_send->setEnabled(false);
    connect(m_start, &QPushButton::clicked, this, &ClaimMailingWindow::start);
    connect(m_finish, &QPushButton::clicked, this, &ClaimMailingWindow::finish);
    connect(m_send, &QPushButton::clicked, this, &ClaimMailingWindow::send);
    connect(m_cancel, &QPushButton::clicked, this, &ClaimMailingWindow::cancelParcel);
    connect(m_exit, &QPushButton::clicked, this, &ClaimMailingWindow::reject);

    auto *steps = new QGridLayout;
    steps->addWidget(m_start, 0, 0);
    steps->addWidget(finishNote, 0, 1);
    steps->addWidget(m_finish, 0, 2);
    steps->addWidget(hintPanel, 1, 0);
    steps->addWidget(entryLabel, 1, 1);
    steps->addWidget(m_entry, 1, 2);
    steps->addWidget(m_send, 1, 3);
    steps->addWidget(cancelNote, 2, 1);
    steps->addWidget(m_cancel, 2, 2);
    steps->addWidget(m_enquiry, 2, 3);
    steps->addWidget(m_exit, 0, 3);

    // --- Address choice ---------------------------------------------------------------------------
    m_choicePanel = new QGroupBox(QStringLiteral("收款地址"), this);
    m_choicePanel->setObjectName(QStringLiteral("addressChoicePanel"));
    m_choicePanel->setAccessibleName(QStringLiteral("收款地址"));
    m_choices = new QListWidget(m_choicePanel);
    m_choices->setObjectName(QStringLiteral("addressChoices"));
    m_choices->setAccessibleName(QStringLiteral("收款地址"));
    auto *choiceNote = text(m_choicePanel, "addressChoiceNote",
                            QStringLiteral("您必須在上述的地址中,選擇其中一個為主要的收款地址!"));
    auto *choose = button(m_choicePanel, "chooseAddressButton", QStringLiteral("確認"));
    auto *leaveChoice = button(m_choicePanel, "leaveChoiceButton", QStringLiteral("離開"));
    auto *choiceLayout = new QVBoxLayout(m_choicePanel);
    choiceLayout->addWidget(m_choices);
    choiceLayout->addWidget(choiceNote);
    auto *choiceButtons = new QHBoxLayout;
    choiceButtons->addWidget(choose);
    choiceButtons->addWidget(leaveChoice);
    choiceLayout->addLayout(choiceButtons);
    m_choicePanel->hide();
    // The list index goes to the rules unchanged, so the list must keep the order of addresses(),
    // as finish() fills it. The rules run the finishing step again with the chosen address, and a
    // code can come straight out of that call.
    connect(choose, &QPushButton::clicked, this, [this] {
        const int row = m_choices->currentRow();
        if (row < 0)
            return;
        m_choicePanel->hide();
        if (m_rules->chooseAddress(row) == ClaimMailingRules::Finish::CodeShown)
            showCode();
    });
    connect(leaveChoice, &QPushButton::clicked, m_choicePanel, &QWidget::hide);

    // --- Address confirmation ---------------------------------------------------------------------
    m_confirmPanel = new QGroupBox(QStringLiteral("您的收款地址如下 :"), this);
    m_confirmPanel->setObjectName(QStringLiteral("addressConfirmPanel"));
    m_confirmPanel->setAccessibleName(QStringLiteral("您的收款地址如下 :"));
    m_confirmModel = new QStandardItemModel(0, 3, this);
    m_confirmModel->setHorizontalHeaderLabels(
        {QStringLiteral("店碼"), QStringLiteral("廠商編號"), QStringLiteral("收款地址")});
    m_confirmGrid = grid(m_confirmPanel, "addressConfirmGrid", QStringLiteral("收款地址"), m_confirmModel);
    auto *confirmNote =
        text(m_confirmPanel, "addressConfirmNote",
             QStringLiteral("若以上收款地址有問題,請立即與店家連絡來修改校正,避免造成郵寄時的錯誤!!"));
    auto *confirmLeave = button(m_confirmPanel, "confirmLeaveButton", QStringLiteral("確認離開"));
    auto *confirmLayout = new QVBoxLayout(m_confirmPanel);
    confirmLayout->addWidget(m_confirmGrid);
    confirmLayout->addWidget(confirmNote);
    confirmLayout->addWidget(confirmLeave);
    m_confirmPanel->hide();
    // The panel stays open when the rules report failure, so the user can press the button again.
    // While the state is Sent, reject() refuses to close the window, which makes this step the way
    // out after mailing.
    connect(confirmLeave, &QPushButton::clicked, this, [this] {
        if (m_rules->confirmAddresses())
            m_confirmPanel->hide();
    });

    // --- Mail enquiry -----------------------------------------------------------------------------
    m_enquiryPanel = new QGroupBox(QStringLiteral("郵件調閱查詢"), this);
    m_enquiryPanel->setObjectName(QStringLiteral("enquiryPanel"));
    m_enquiryPanel->setAccessibleName(QStringLiteral("郵件調閱查詢"));
    m_qStore = edit(m_enquiryPanel, "enquiryStore", QStringLiteral("店碼"), 6);
    m_qVendor = edit(m_enquiryPanel, "enquiryVendor", QStringLiteral("廠商編號"), 8);
    m_qSlip = edit(m_enquiryPanel, "enquirySlipNo", QStringLiteral("請款單號碼"), 13);
    m_qDate = edit(m_enquiryPanel, "enquiryDate", QStringLiteral("請款日期"), 7);
    m_qPeriod = edit(m_enquiryPanel, "enquiryPeriod", QStringLiteral("月帳"), 5);
    m_qUnconfirmed = new QCheckBox(QStringLiteral("未收件確認"), m_enquiryPanel);
    m_qUnconfirmed->setObjectName(QStringLiteral("enquiryUnconfirmed"));
    m_qUnconfirmed->setAccessibleName(QStringLiteral("未收件確認"));
    auto *enquire = button(m_enquiryPanel, "enquiryQueryButton", QStringLiteral("查詢(&Q)"));
    auto *closeEnquiry = button(m_enquiryPanel, "enquiryCloseButton", QStringLiteral("關閉"));
    m_enquiryCount = text(m_enquiryPanel, "enquiryCount", QStringLiteral("筆數"));
    m_enquiryCount->clear();
    // The nine headings follow the order in which enquire() appends its cells.
    m_enquiryModel = new QStandardItemModel(0, 9, this);
    m_enquiryModel->setHorizontalHeaderLabels(
        {QStringLiteral("月帳"), QStringLiteral("店碼"), QStringLiteral("廠商編號"),
         QStringLiteral("單據日期"), QStringLiteral("單據編號"), QStringLiteral("郵寄時間"),
         QStringLiteral("郵寄批號"), QStringLiteral("收件確認"), QStringLiteral("收件時間")});
    m_enquiryGrid = grid(m_enquiryPanel, "enquiryGrid", QStringLiteral("郵件調閱"), m_enquiryModel);
    auto *conditions = new QHBoxLayout;
    // Each label takes its caption and name from its field, so the field "enquiryStore" gets a
    // label "enquiryStoreLabel". The order of the list is the order on screen.
    for (QLineEdit *e : {m_qStore, m_qVendor, m_qSlip, m_qDate, m_qPeriod}) {
        QLabel *l = text(m_enquiryPanel, "", e->accessibleName());
        l->setObjectName(e->objectName() + QStringLiteral("Label"));
        l->setBuddy(e);
        conditions->addWidget(l);
        conditions->addWidget(e);
    }
    conditions->addWidget(m_qUnconfirmed);
    conditions->addWidget(enquire);
    conditions->addWidget(closeEnquiry);
    auto *enquiryLayout = new QVBoxLayout(m_enquiryPanel);
    enquiryLayout->addLayout(conditions);
    enquiryLayout->addWidget(m_enquiryGrid);
    enquiryLayout->addWidget(m_enquiryCount);
    m_enquiryPanel->hide();
    connect(m_enquiry, &QPushButton::clicked, m_enquiryPanel, &QWidget::show);
    connect(enquire, &QPushButton::clicked, this, &ClaimMailingWindow::enquire);
    connect(closeEnquiry, &QPushButton::clicked, m_enquiryPanel, &QWidget::hide);

    m_status = text(this, "statusLabel", QStringLiteral("狀態"));
    m_status->clear();
    // A fixed accessible name would hide the changing text from a screen reader, so the message is
    // repeated in it.
    connect(m_rules.get(), &ClaimMailingRules::statusChanged, this, [this](const QString &t) {
        m_status->setText(t);
        m_status->setAccessibleName(QStringLiteral("狀態 ") + t);
    });
    // These signals arrive as direct calls within the same thread, so showParcel() and showState()
    // can run while a call such as postRow() is still in progress. The methods below must have
    // their own flags and rows in order before calling the rules.
    connect(m_rules.get(), &ClaimMailingRules::parcelChanged, this, &ClaimMailingWindow::showParcel);
    connect(m_rules.get(), &ClaimMailingRules::stateChanged, this, &ClaimMailingWindow::showState);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addWidget(m_grid, 1);
    layout->addLayout(navigator);
    layout->addLayout(steps);
    layout->addWidget(m_choicePanel);
    layout->addWidget(m_confirmPanel);
    layout->addWidget(m_enquiryPanel, 1);
    layout->addWidget(m_status);
    resize(900, 640);

    if (key.isEmpty()) {
        Prompter::current().warn(QStringLiteral("認證碼金鑰檔無法建立! ") + problem);
        m_start->setEnabled(false);
    }
    showState();
}

// Defined where ClaimMailingRules is a complete type, which unique_ptr needs in order to delete
// it.
ClaimMailingWindow::~ClaimMailingWindow() = default;

// Tells whether the last grid row is still being typed. The row count is checked as well, because
// callers go on to use rowCount() - 1 as an index.
bool ClaimMailingWindow::hasOpenRow() const
{
    return m_openRow && m_model->rowCount() > 0;
}

// Adds an empty editable row at the bottom and puts the cursor in its first cell. Does nothing
// when a row is already open, so repeated calls can't stack up blank rows.
void ClaimMailingWindow::appendOpenRow()
{
    if (hasOpenRow())
        return;
    const int row = m_model->rowCount();
    m_model->insertRow(row);
    for (int c = 0; c < ColumnCount; ++c)
        m_model->setItem(row, c, new QStandardItem());
    m_openRow = true;
    m_grid->setCurrentIndex(m_model->index(row, Store));
    m_grid->setFocus();
    // Sending is possible while rows are still being collected, because send() then begins by
    // finishing the parcel.
    m_send->setEnabled(true);
    m_start->setEnabled(false);
}

// Rebuilds the grid from the parcel held by the rules. The open row exists in the model alone, so
// its cells are copied out before the model is emptied and added again at the end, where m_openRow
// expects them.
void ClaimMailingWindow::showParcel()
{
    // The row being typed survives a refresh.
    QStringList open;
    if (hasOpenRow())
        for (int c = 0; c < ColumnCount; ++c)
            open << m_model->index(m_model->rowCount() - 1, c).data().toString();
    const auto &parcel = m_rules->parcel();
    m_model->setRowCount(0);
    // The authentication code is shown in capitals, but the parcel keeps it as it was typed.
    for (const ParcelRow &r : parcel)
        m_model->appendRow(
            {shown(r.bran_comp), shown(r.fcty_no), shown(r.slip_no), shown(r.auth_code.toUpper())});
    if (!open.isEmpty()) {
        QList<QStandardItem *> items;
        for (const QString &v : open)
            items << new QStandardItem(v);
        m_model->appendRow(items);
    }
    m_group->setText(m_rules->groupCode());
}

// Derives every enabled flag from the state of the rules. Idle allows start; Collecting allows the
// grid, the row buttons, finish and send; CodeShown allows finish and send; Sent allows none of
// these. The state is read from the rules rather than from the signal's argument, so the
// constructor can call this too.
void ClaimMailingWindow::showState()
{
    const auto state = m_rules->state();
    const bool collecting = state == ClaimMailingRules::State::Collecting;
    m_grid->setEnabled(collecting);
    for (QPushButton *b : std::as_const(m_navigator))
        b->setEnabled(collecting);
    m_start->setEnabled(state == ClaimMailingRules::State::Idle);
    m_finish->setEnabled(collecting || state == ClaimMailingRules::State::CodeShown);
    m_send->setEnabled(state != ClaimMailingRules::State::Idle && state != ClaimMailingRules::State::Sent);
    // Leaving CodeShown wipes the hint, so showCode() has to come after the state change, not
    // before it.
    if (state != ClaimMailingRules::State::CodeShown)
        m_codeHint->clear();
}

// The rules start first, then the grid is redrawn from their parcel, and the blank row comes last
// so that it lands below any posted rows.
void ClaimMailingWindow::start()
{
    m_rules->start();
    showParcel();
    appendOpenRow();
}

// Hands the open row to the rules. True means nothing is left in typing: there was no open row, it
// had no slip number and was dropped, or it was accepted. False means it was refused and is open
// again, and callers then stop what they were about to do.
bool ClaimMailingWindow::postOpenRow()
{
    if (!hasOpenRow())
        return true;
    const int row = m_model->rowCount() - 1;
    // Commits a cell still in its editor.
    m_grid->setCurrentIndex(m_model->index(row, m_grid->currentIndex().column()));
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c)
        cells << m_model->index(row, c).data().toString().left(kMaxLength[c]);
    // The row leaves the grid and the flag is cleared before the rules are called. A successful
    // post triggers showParcel() during the call, and with the row still open it would be carried
    // over and appear twice, once posted and once in typing.
    m_model->removeRow(row);
    m_openRow = false;
    // A new row without a claim slip number is dropped rather than refused.
    if (cells.at(SlipNo).trimmed().isEmpty())
        return true;
    // A posted row comes back through parcelChanged as a row of the parcel; a refused one is put
    // back as it was typed.
    if (m_rules->postRow(ParcelRow{cells.at(Store), cells.at(Vendor), cells.at(SlipNo),
                                   cells.at(AuthCodeColumn), QString()}))
        return true;
    // Plain items keep the refused row editable, and the cursor goes back to the store code so
    // that the user can correct it from the start.
    QList<QStandardItem *> items;
    for (const QString &v : std::as_const(cells))
        items << new QStandardItem(v);
    m_model->appendRow(items);
    m_openRow = true;
    m_grid->setCurrentIndex(m_model->index(m_model->rowCount() - 1, Store));
    return false;
}

// Shows the code the rules hold at this moment, so it must follow the call that produced it. The
// entry is emptied because text typed for an earlier code is of no use for this one.
void ClaimMailingWindow::showCode()
{
    m_codeHint->setText(m_rules->shownCode());
    m_codeHint->setAccessibleName(QStringLiteral("確認碼 提示 ") + m_rules->shownCode());
    m_entry->clear();
    m_entry->setFocus();
}

// Posts the open row first, so that a slip still in typing is not left out of the parcel; if it is
// refused, finishing doesn't begin. After that the rules decide whether an address must be chosen
// or a code can be shown at once.
void ClaimMailingWindow::finish()
{
    if (!postOpenRow())
        return;
    switch (m_rules->finish()) {
    case ClaimMailingRules::Finish::ChooseAddress:
        m_choices->clear();
        for (const PaymentAddress &a : m_rules->addresses())
            m_choices->addItem(a.bran_comp + QLatin1Char(' ') + a.fcty_no + QLatin1Char(' ') + a.amt_addr);
        // Preselects the first address, so confirming without touching the list picks index 0.
        m_choices->setCurrentRow(0);
        m_choicePanel->show();
        break;
    case ClaimMailingRules::Finish::CodeShown:
        showCode();
        break;
    case ClaimMailingRules::Finish::Refused:
        break;
    }
}

void ClaimMailingWindow::send()
{
    if (m_rules->state() == ClaimMailingRules::State::Collecting) {
        // No code shown yet: sending starts with finishing the parcel.
        finish();
        return;
    }
    // The typed text is passed on as it stands. After a timeout the code is displayed again from
    // the rules and the entry is cleared; after a wrong code or a refusal this method leaves both
    // fields alone.
    switch (m_rules->send(m_entry->text())) {
    case ClaimMailingRules::Send::TimedOut:
        showCode();
        break;
    case ClaimMailingRules::Send::Sent: {
        m_entry->clear();
        m_codeHint->clear();
        m_confirmModel->setRowCount(0);
        // Lists just the addresses marked as chosen. This has to happen now, while the rules still
        // hold them, because confirming the addresses clears the parcel.
        for (const PaymentAddress &a : m_rules->addresses())
            if (a.chosen)
                m_confirmModel->appendRow({shown(a.bran_comp), shown(a.fcty_no), shown(a.amt_addr)});
        m_confirmPanel->show();
        break;
    }
    case ClaimMailingRules::Send::Wrong:
    case ClaimMailingRules::Send::Refused:
        break;
    }
}

// After sending, the parcel can't be cancelled: the slips are stamped and the address confirmation
// is still due. In other states the rules ask the user first, and a "no" leaves the grid
// untouched.
void ClaimMailingWindow::cancelParcel()
{
    if (m_rules->state() == ClaimMailingRules::State::Sent)
        return;
    if (m_rules->cancel()) {
        // showParcel() deliberately keeps an open row through a refresh, so a cancelled parcel
        // would leave it behind. The flag and the rows are therefore cleared here as well.
        m_openRow = false;
        m_model->setRowCount(0);
        m_entry->clear();
        m_group->clear();
    }
}

void ClaimMailingWindow::enquire()
{
    std::vector<QSqlRecord> rows;
    QString count;
    // The values are matched to the MailEnquiry members by position. Five of them are strings, so
    // a swapped pair would still compile and would search the wrong column.
    const MailEnquiry conditions{m_qStore->text().trimmed(),  m_qVendor->text().trimmed(),
                                 m_qSlip->text().trimmed(),   m_qDate->text().trimmed(),
                                 m_qPeriod->text().trimmed(), m_qUnconfirmed->isChecked()};
    // Old results go first, so that an enquiry that is refused or finds nothing doesn't leave them
    // on screen.
    m_enquiryModel->setRowCount(0);
    m_rules->enquire(conditions, &rows, &count);
    m_enquiryCount->setText(count);
    m_enquiryCount->setAccessibleName(QStringLiteral("筆數 ") + count);
    for (const QSqlRecord &r : rows) {
        // Reads a column by name, which keeps the display independent of the column order in the
        // query.
        auto v = [&r](const char *c) { return Db::text(r.value(QLatin1String(c))); };
        // A slip without a valid mailing time gets a blank cell. A valid one is shown on the
        // 24-hour clock, such as 2024/03/05 14:07:09.
        const QDateTime mailed = Db::dateTime(r.value(QStringLiteral("mail_time")));
        m_enquiryModel->appendRow(
            {shown(v("app_yymm")), shown(v("bran_comp")), shown(v("fcty_no")), shown(v("slip_date")),
             shown(v("slip_no")),
             shown(mailed.isValid() ? mailed.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QString()),
             shown(v("mail_no")), shown(v("ctrl_code1")), shown(v("list_time2"))});
    }
}

// QDialog also sends its close event through reject(), so the title bar's close button meets the
// same checks as the exit button. Closing is refused until the addresses of a sent parcel are
// confirmed.
void ClaimMailingWindow::reject()
{
    if (m_rules->state() == ClaimMailingRules::State::Sent) {
        Prompter::current().warn(QStringLiteral("請先將收款地址相關資料做確認離開!"));
        return;
    }
    if (hasOpenRow()) {
        // A blank open row is no loss and closes without a question. Text in a single cell, even a
        // space, is enough to ask.
        bool typed = false;
        for (int c = 0; c < ColumnCount; ++c)
            typed = typed || !m_model->index(m_model->rowCount() - 1, c).data().toString().isEmpty();
        if (typed && !Prompter::current().confirm(
                         QStringLiteral("資料尚在編輯中. 是否離開 ?(警告!離開後該筆資料不存檔)")))
            return;
    }
    QDialog::reject();
}

// Esc on the grid means that typing is done: the open row is posted and the focus moves to the
// finish button. If the row is refused, the focus stays in the grid, where postOpenRow() has put
// the cursor back on it.
bool ClaimMailingWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (postOpenRow())
            m_finish->setFocus();
        // The key is consumed in both cases, so the grid and the dialog don't react to it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Receives the keys that the focused child did not use.
void ClaimMailingWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter moves on like Tab; on the start button it starts the parcel.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (focusWidget() == m_start) {
            start();
            return;
        }
        // With auto-default off, a push button ignores Enter, so the click is made here. click()
        // does nothing on a disabled button.
        if (auto *b = qobject_cast<QPushButton *>(focusWidget())) {
            b->click();
            return;
        }
        focusNextChild();
        return;
    }
    // The base class answers Esc with reject(), so the key must not be passed on to it.
    if (event->key() == Qt::Key_Escape)
        return; // Esc belongs to the grid; the window closes only through 離開(&X)
    QDialog::keyPressEvent(event);
}

} // namespace ravo::claims
