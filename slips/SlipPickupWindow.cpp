/*
 * Lays out the pick-up window and ties it to SlipPickupRules, which holds the state and takes the
 * decisions; the widgets gather input and show what the rules report. A search goes from query()
 * through the base class's runQuery() and queryData() to the rules, and the answers come back as
 * signals that redraw header, lines, pending stores, message and work state. Header and totals
 * fields register themselves by column name in m_headerFields, so a single loop fills them. The
 * constructor must build the header panel before it connects the buttons that panel creates. What
 * differs between the windows comes in through the profile and the look.
 */
#include "slips/SlipPickupWindow.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/workwindow/ValueLabel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace ravo::slips {

namespace {

QString s(const char *key)
{
    return QString::fromLatin1(key);
}

// A free function, because it runs while the base class is being constructed, when no member of
// the window exists yet.
WorkWindow::Options pickupOptions(const PickupProfile &profile)
{
    WorkWindow::Options o;
    o.programId = profile.programId;
    o.functionName = profile.title;
    o.title = profile.title;
    return o;
}

// Besides linking the label to its field, this names the field for screen readers with the
// caption's text. simplified() trims the ends and shortens runs of blanks to one, so the single
// blanks in "工 作 狀 態" stay. A caller wanting another name sets it after this call.
QLabel *caption(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    buddy->setAccessibleName(text.simplified());
    return l;
}

QString shown(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    const int type = v.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        QString t = QString::number(v.toDouble(), 'f', 3);
        // The test for the point protects whole numbers: "100.000" shrinks to "100." and then to
        // "100", where the loop stops because no point is left. Without it the zeros of 100 would
        // go too.
        while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
            t.chop(1);
        return t;
    }
    return Db::text(v);
}

// Selection is one whole row at a time, since a row stands for one record. The row height follows
// the font plus 6 pixels, so larger fonts are not cut off.
QTableView *readOnlyGrid(QWidget *parent, const char *name, const QString &accessible)
{
    auto *g = new QTableView(parent);
    g->setObjectName(QLatin1String(name));
    g->setAccessibleName(accessible);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    return g;
}

// Columns of the result grid; the query reads whole headers, the grid shows what finds a slip again.
const QList<VisibleColumnsModel::Column> kResultColumns{
    {s("bran_comp"), QStringLiteral("店碼")},         {s("bran_bname"), QStringLiteral("店名")},
    {s("slip_no"), QStringLiteral("單據號碼")},       {s("slip_date"), QStringLiteral("單據日期")},
    {s("fcty_no"), QStringLiteral("供應商編號")},     {s("print_ok"), QStringLiteral("是否已列印")},
    {s("get_date"), QStringLiteral("取單日期")}};

} // namespace

// pickup must not be null: its profile is read for the base class before the pointer is moved into
// m_rules. That order holds because a base class is initialized before the members.
SlipPickupWindow::SlipPickupWindow(std::unique_ptr<SlipPickupRules> pickup, const PickupWindowLook &look,
                                   QWidget *parent, SlipPickupRules::PrintWindowOpener openPrintWindow)
    : WorkWindow(pickupOptions(pickup->profile()), parent), m_rules(std::move(pickup)), m_look(look),
      m_openPrintWindow(std::move(openPrintWindow))
{
    const PickupProfile &profile = m_rules->profile();

    // The window never adds, edits or voids a slip.
    for (int key : {2, 3, 4}) {
        // A key without an action is passed over; the others are both hidden and taken off this
        // window.
        if (QAction *a = keyAction(key)) {
            a->setVisible(false);
            removeAction(a);
        }
    }
    // The query panel brings its own search button, and this window has nothing to save or cancel.
    // The base class's exit button is kept and placed in the side panel below.
    for (QPushButton *b : {queryButton(), saveButton(), cancelButton()})
        b->hide();

    QWidget *area = body();

    // Header strip.
    auto *title = new QLabel(profile.title, area);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setAccessibleName(title->text());
    QFont big = title->font();
    // Scaled from the current font, so a 10 point font gives a 14 point title and the proportion
    // holds under other font settings.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    auto *programId = new QLabel(look.programIdText, area);
    programId->setObjectName(QStringLiteral("programIdLabel"));
    programId->setAccessibleName(programId->text());
    auto *userId = new QLabel(SessionContext::current().user_id, area);
    userId->setObjectName(QStringLiteral("userIdLabel"));
    userId->setAccessibleName(QStringLiteral("使用者 ") + userId->text());
    // Stays null when the look has no caption for the user, which is why the strip tests it before
    // adding it.
    QLabel *userCaption = nullptr;
    if (!look.userCaption.isEmpty()) {
        userCaption = new QLabel(look.userCaption, area);
        userCaption->setObjectName(QStringLiteral("userCaptionLabel"));
        userCaption->setAccessibleName(look.userCaption);
    }
    m_workState = new QLineEdit(area);
    m_workState->setObjectName(QStringLiteral("workStateField"));
    m_workState->setReadOnly(true);
    auto *strip = new QHBoxLayout;
    // The stretch of 1 gives the title the spare width and keeps the other labels together at the
    // right.
    strip->addWidget(title, 1);
    strip->addWidget(programId);
    if (userCaption)
        strip->addWidget(userCaption);
    strip->addWidget(userId);
    strip->addWidget(caption(area, QStringLiteral("工 作 狀 態"), m_workState));
    strip->addWidget(m_workState);

    // Query panel.
    auto *queryPanel = new QGroupBox(QStringLiteral("查 詢 條 件"), area);
    queryPanel->setObjectName(QStringLiteral("queryPanel"));
    // The maximum length stops overlong input while typing. The date field takes seven characters,
    // which leaves room for the completed form of a six-digit date that queryData() writes back.
    auto field = [queryPanel](const char *name, int maxLength) {
        auto *e = new QLineEdit(queryPanel);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    m_slipNo = field("slipNoCondition", 12);
    m_slipDate = field("slipDateCondition", 7);
    m_store = field("storeCondition", 6);
    m_vendor = field("vendorCondition", 8);
    m_password = field("passwordField", 8);
    m_password->setEchoMode(QLineEdit::Password);
    // 42 is the character code of the asterisk, shown in place of each typed character.
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    m_pickedUp = new QCheckBox(QStringLiteral("查已取單"), queryPanel);
    m_pickedUp->setObjectName(QStringLiteral("pickedUpBox"));
    m_pickedUp->setAccessibleName(QStringLiteral("查已取單"));
    m_type = new QComboBox(queryPanel);
    m_type->setObjectName(QStringLiteral("slipTypeBox"));
    // The entry shows the type's name and carries its code as data; conditions(), pickUpAndPrint()
    // and takePendingStore() work with the code, so the names can change freely.
    for (const QString &code : profile.slipCodes)
        m_type->addItem(profile.nameOf(code), code);
    m_distributor = new QCheckBox(QStringLiteral("是否為聯合採購之配送商"), queryPanel);
    m_distributor->setObjectName(QStringLiteral("distributorBox"));
    m_distributor->setAccessibleName(QStringLiteral("是否為聯合採購之配送商"));
    // While disabled the box cannot be ticked by the user, so its state remains the unticked one
    // it starts with.
    m_distributor->setEnabled(look.distributorEnabled);
    m_pickedUp->setChecked(look.pickedUpTicked);
    m_queryButton = new QPushButton(QStringLiteral("查詢(&Q)"), queryPanel);
    m_queryButton->setObjectName(QStringLiteral("queryPanelButton"));
    m_queryButton->setAccessibleName(QStringLiteral("查詢"));
    // Without this, Enter in a field could press the button as a dialog's default in addition to
    // the returnPressed connections below.
    m_queryButton->setAutoDefault(false);
    auto *qgrid = new QGridLayout(queryPanel);
    qgrid->addWidget(caption(queryPanel, QStringLiteral("單據號碼"), m_slipNo), 0, 0);
    qgrid->addWidget(m_slipNo, 0, 1);
    qgrid->addWidget(caption(queryPanel, QStringLiteral("單據日期"), m_slipDate), 0, 2);
    qgrid->addWidget(m_slipDate, 0, 3);
    qgrid->addWidget(caption(queryPanel, QStringLiteral("店碼"), m_store), 0, 4);
    qgrid->addWidget(m_store, 0, 5);
    qgrid->addWidget(caption(queryPanel, QStringLiteral("供應商編號"), m_vendor), 0, 6);
    qgrid->addWidget(m_vendor, 0, 7);
    qgrid->addWidget(m_pickedUp, 1, 0, 1, 2);
    qgrid->addWidget(caption(queryPanel, QStringLiteral("取單密碼"), m_password), 1, 2);
    qgrid->addWidget(m_password, 1, 3);
    qgrid->addWidget(caption(queryPanel, QStringLiteral("單據類別"), m_type), 1, 4);
    qgrid->addWidget(m_type, 1, 5);
    qgrid->addWidget(m_distributor, 1, 6);
    qgrid->addWidget(m_queryButton, 1, 7);
    // Enter starts the search from the four condition fields. The password field is left out,
    // because the password is no search condition.
    for (QLineEdit *e : {m_slipNo, m_slipDate, m_store, m_vendor})
        connect(e, &QLineEdit::returnPressed, this, &SlipPickupWindow::query);
    connect(m_queryButton, &QPushButton::clicked, this, &SlipPickupWindow::query);

    m_resultGrid = readOnlyGrid(area, "resultGrid", QStringLiteral("查詢結果"));
    // Six row heights including the column header: rows of 20 pixels give at most 120. The spare
    // height goes to the lines grid, which has the stretch in the main layout.
    m_resultGrid->setMaximumHeight(m_resultGrid->verticalHeader()->defaultSectionSize() * 6);

    // Slip header, lines and totals.
    auto *headerPanel = new QGroupBox(area);
    headerPanel->setObjectName(QStringLiteral("slipHeaderPanel"));
    m_headerPanel = headerPanel;
    // Creates m_showLines, m_hideLines and m_slipButtonRow, all used further down or by
    // addSlipButton(), so it has to run before the connections.
    buildHeaderPanel(headerPanel);

    m_linesGrid = readOnlyGrid(area, "linesGrid", QStringLiteral("單據明細"));
    // One column for each entry of the look. showLineRows() walks the same list in the same order,
    // which keeps captions and values aligned.
    m_lineModel = new QStandardItemModel(0, int(look.lineColumns.size()), this);
    QStringList lineCaptions;
    for (const PickupLineColumn &c : look.lineColumns)
        lineCaptions << c.caption;
    m_lineModel->setHorizontalHeaderLabels(lineCaptions);
    m_linesGrid->setModel(m_lineModel);
    m_linesGrid->verticalHeader()->hide();
    fitGrid(m_linesGrid, look.stretchColumn);

    auto *totals = new QHBoxLayout;
    const QList<std::pair<QString, const char *>> totalFields{{QStringLiteral("合計"), "nde_amt"},
                                                              {QStringLiteral("扣%"), "de_pct"},
                                                              {QString(), "de_amt"},
                                                              {QStringLiteral("補價"), "com_price"},
                                                              {QStringLiteral("折讓"), "allow_amt"},
                                                              {QStringLiteral("稅額"), "tax_amt"},
                                                              {QStringLiteral("總額"), "total_amt"}};
    for (const auto &[text, column] : totalFields) {
        // display() enters the field in m_headerFields, so showHeader() fills the totals along
        // with the header. The name is built in a temporary string, "de_pct" giving "de_pctField",
        // which lives long enough because display() copies it.
        QLineEdit *e = display(s(column), (std::string(column) + "Field").c_str());
        e->setAlignment(Qt::AlignRight);
        // The amount beside 扣% has no label of its own, so its accessible name is set directly
        // instead of through caption().
        if (!text.isEmpty())
            totals->addWidget(caption(area, text, e));
        else
            e->setAccessibleName(QStringLiteral("扣額"));
        totals->addWidget(e);
    }

    m_message = new ValueLabel(QStringLiteral("訊息"), area);
    m_message->setObjectName(QStringLiteral("messageBar"));
    auto *messageCaption = new QLabel(QStringLiteral("訊息 :"), area);
    messageCaption->setObjectName(QStringLiteral("messageCaption"));
    messageCaption->setBuddy(m_message);
    auto *messageRow = new QHBoxLayout;
    messageRow->addWidget(messageCaption);
    messageRow->addWidget(m_message, 1);

    // Side panel.
    QPushButton *leave = exitButton();
    leave->setText(look.exitCaption);
    leave->setAccessibleName(QStringLiteral("離開"));
    m_pickUp = new QPushButton(look.pickUpCaption, area);
    m_pickUp->setObjectName(QStringLiteral("pickUpButton"));
    m_pickUp->setAccessibleName(look.pickUpCaption);
    m_pendingRefresh = new QPushButton(QStringLiteral("↓待取單店碼"), area);
    m_pendingRefresh->setObjectName(QStringLiteral("pendingStoresButton"));
    m_pendingRefresh->setAccessibleName(QStringLiteral("待取單店碼"));
    for (QPushButton *b : {m_pickUp, m_pendingRefresh})
        b->setAutoDefault(false);
    m_pendingGrid = readOnlyGrid(area, "pendingGrid", QStringLiteral("待取單店碼"));
    m_pendingModel = new QStandardItemModel(0, 2, this);
    m_pendingModel->setHorizontalHeaderLabels({QStringLiteral("店碼"), QStringLiteral("單據別")});
    m_pendingGrid->setModel(m_pendingModel);
    m_pendingGrid->verticalHeader()->hide();
    m_pendingGrid->setMaximumWidth(220);
    fitGrid(m_pendingGrid, QStringLiteral("單據別"));
    auto *side = new QVBoxLayout;
    side->addWidget(leave);
    side->addWidget(m_pickUp);
    side->addWidget(m_pendingRefresh);
    side->addWidget(m_pendingGrid, 1);
    // The button and the grid are created in either case and merely hidden, so the connections and
    // showPendingStores() need no null tests.
    m_pendingRefresh->setVisible(look.pendingList);
    m_pendingGrid->setVisible(look.pendingList);
    // The hidden grid no longer takes up the free height, so a stretch does, which keeps the
    // buttons at the top.
    if (!look.pendingList)
        side->addStretch(1);

    auto *main = new QVBoxLayout;
    main->addLayout(strip);
    main->addWidget(queryPanel);
    main->addWidget(m_resultGrid);
    main->addWidget(headerPanel);
    main->addWidget(m_linesGrid, 1);
    main->addLayout(totals);
    main->addLayout(messageRow);
    auto *outer = new QHBoxLayout(area);
    outer->addLayout(main, 1);
    outer->addLayout(side);

    connect(m_pickUp, &QPushButton::clicked, this, &SlipPickupWindow::pickUpAndPrint);
    connect(m_pendingRefresh, &QPushButton::clicked, this, &SlipPickupWindow::refreshPendingStores);
    // A double click copies the pending store into the conditions; it does not start a search.
    connect(m_pendingGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { takePendingStore(index.row()); });
    connect(m_showLines, &QPushButton::clicked, this, &SlipPickupWindow::showLines);
    connect(m_hideLines, &QPushButton::clicked, this, &SlipPickupWindow::hideLines);

    // The rules call nothing in the window directly: what they change arrives through these
    // signals. Each connection ends by itself when the sender or the receiver is destroyed.
    SlipPickupRules *rules = m_rules.get();
    connect(rules, &SlipPickupRules::headerChanged, this, &SlipPickupWindow::showHeader);
    connect(rules, &SlipPickupRules::linesChanged, this, [this] { showLineRows(); });
    connect(rules, &SlipPickupRules::pendingStoresChanged, this, &SlipPickupWindow::showPendingStores);
    connect(rules, &SlipPickupRules::messageChanged, m_message, &QLabel::setText);
    connect(rules, &SlipPickupRules::workStateChanged, m_workState, &QLineEdit::setText);
    connect(rules, &SlipPickupRules::focusRequested, this, &SlipPickupWindow::focusField);

    setResult(rules->result(), m_resultGrid, kResultColumns);
    m_resultGrid->verticalHeader()->hide();
    fitGrid(m_resultGrid, QStringLiteral("店名"));
    // These buttons act on a found slip. The list is also what addSlipButton() extends, so extra
    // buttons are switched together with them.
    for (QPushButton *b : {m_showLines, m_hideLines, m_pickUp})
        m_slipButtons << b;
    // No query has run yet, so this leaves the buttons disabled until slips are found.
    updateSlipButtons();
    resize(1100, 760);
}

SlipPickupWindow::~SlipPickupWindow() = default;

// The button joins the row of the header panel and the group that is enabled once slips are found.
// The layout gives it the panel as parent, so the panel owns it from then on.
void SlipPickupWindow::addSlipButton(QPushButton *button)
{
    button->setAutoDefault(false);
    if (button->accessibleName().isEmpty())
        button->setAccessibleName(button->text());
    // The last item of the row is the stretch, and the button goes in front of it: with two
    // buttons and the stretch, count() is 3 and the new index is 2.
    m_slipButtonRow->insertWidget(m_slipButtonRow->count() - 1, button);
    m_slipButtons << button;
    updateSlipButtons();
}

// Makes a read-only field and registers it under its column, so showHeader() fills it with no
// further code. A second field for the same column takes the first one's place in the map, and the
// first is then no longer updated.
QLineEdit *SlipPickupWindow::display(const QString &column, const char *objectName, QWidget *parent)
{
    auto *e = new QLineEdit(parent ? parent : body());
    e->setObjectName(QLatin1String(objectName));
    e->setReadOnly(true);
    // Tab skips the field, yet a click still gives it the focus so that its text can be selected
    // and copied.
    e->setFocusPolicy(Qt::ClickFocus);
    m_headerFields.insert(column, e);
    return e;
}

// Gives a null pointer for a column no field was made for, so the caller has to test the result.
QLineEdit *SlipPickupWindow::headerField(const QString &column) const
{
    return m_headerFields.value(column);
}

// Fields are placed in caption and value pairs over eight grid columns, 0 to 7. Names that belong
// to a number before them are placed by hand, because they need another caption or none.
void SlipPickupWindow::buildHeaderPanel(QWidget *panel)
{
    auto *g = new QGridLayout(panel);
    // A pair takes column col for the caption and starts the field at col + 1. With a span of 3,
    // the remark at column 0 covers columns 1 to 3, and the second remark can begin at column 4.
    auto put = [&](int row, int col, const QString &text, const char *column, int span = 1) {
        QLineEdit *e = display(s(column), (std::string(column) + "Field").c_str(), panel);
        g->addWidget(caption(panel, text, e), row, col);
        g->addWidget(e, row, col + 1, 1, span);
        return e;
    };
    put(0, 0, QStringLiteral("店碼"), "bran_comp");
    // The store name stands next to the store code and shares its caption, so it needs an
    // accessible name of its own.
    QLineEdit *storeName = display(s("bran_bname"), "bran_bnameField", panel);
    storeName->setAccessibleName(QStringLiteral("店名"));
    g->addWidget(storeName, 0, 2);
    put(0, 3, QStringLiteral("單據號碼"), "slip_no");
    put(0, 5, QStringLiteral("單據日期"), "slip_date");
    put(1, 0, QStringLiteral("供應商編號"), "fcty_no");
    QLineEdit *vendorName = display(s("fcty_bname"), "fcty_bnameField", panel);
    g->addWidget(caption(panel, QStringLiteral("簡稱"), vendorName), 1, 2);
    g->addWidget(vendorName, 1, 3);
    put(1, 4, QStringLiteral("廠商營運部門"), "fcty_dept_no");
    put(1, 6, QStringLiteral("帳期"), "app_yymm");
    put(2, 0, QStringLiteral("預定收貨日"), "req_date");
    put(2, 2, QStringLiteral("是否已列印"), "print_ok");
    put(2, 4, m_look.gotDateCaption, "get_date");
    put(3, 0, QStringLiteral("備註1"), "remark", 3);
    put(3, 4, QStringLiteral("備註2"), "remark2", 3);
    // Row 4 is used by these two fields alone; without them it stays empty and takes no height, so
    // the rows below keep their numbers.
    if (m_look.distributorFields) {
        put(4, 0, QStringLiteral("配送商公司碼"), "dlv_comp_no");
        put(4, 2, QStringLiteral("配送商廠編"), "dlv_fcty_no");
    }
    if (m_look.departmentName) {
        // The slip's header does not supply this value; showHeader() adds it under "dept_name"
        // from the rules' own lookup.
        QLineEdit *deptName = display(s("dept_name"), "dept_nameField", panel);
        g->addWidget(caption(panel, QStringLiteral("名稱"), deptName), 2, 6);
        g->addWidget(deptName, 2, 7);
        // Must come after caption(), which has just given the field the shorter name from its
        // label.
        deptName->setAccessibleName(QStringLiteral("部門名稱"));
    }

    m_showLines = new QPushButton(QStringLiteral("顯示明細"), panel);
    m_showLines->setObjectName(QStringLiteral("showLinesButton"));
    m_hideLines = new QPushButton(QStringLiteral("不顯示明細"), panel);
    m_hideLines->setObjectName(QStringLiteral("hideLinesButton"));
    auto *buttons = new QHBoxLayout;
    // Kept so that addSlipButton() can add to this row after the panel is finished.
    m_slipButtonRow = buttons;
    for (QPushButton *b : {m_showLines, m_hideLines}) {
        b->setAccessibleName(b->text());
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Has to stay the last item of the row, since addSlipButton() inserts just before it.
    buttons->addStretch();
    g->addLayout(buttons, 5, 0, 1, 8);
    auto *notice = new QLabel(
        QStringLiteral("※聲明：本頁所顯示的進價,折扣等金額欄位,僅供參考,其正確值以客戶端進貨單為主。"),
        panel);
    notice->setObjectName(QStringLiteral("priceNoticeLabel"));
    notice->setAccessibleName(notice->text());
    notice->setStyleSheet(QStringLiteral("color: #b00000;"));
    g->addWidget(notice, 6, 0, 1, 8);
}

// Text is trimmed, so a field holding only blanks counts as empty. The date is passed on as typed;
// the rules complete it.
SlipConditions SlipPickupWindow::conditions() const
{
    SlipConditions c;
    c.slipNo = m_slipNo->text().trimmed();
    c.slipDate = m_slipDate->text().trimmed();
    c.store = m_store->text().trimmed();
    c.vendor = m_vendor->text().trimmed();
    c.pickedUp = m_pickedUp->isChecked();
    c.distributor = m_distributor->isChecked();
    c.slipCode = m_type->currentData().toString();
    return c;
}

void SlipPickupWindow::query()
{
    // Tested here as well as in the rules, so that runQuery() is entered only when there is
    // something to search for.
    SlipConditions c = conditions();
    if (!c.hasAny()) {
        // Refused by the rules with their message; the earlier result stays.
        m_rules->query(c);
        return;
    }
    runQuery();
}

bool SlipPickupWindow::queryData(DbError *)
{
    // The rules change this copy: they may complete the date and replace the slip type. The date
    // is put back into its field afterwards, so the user sees what was searched for.
    SlipConditions c = conditions();
    m_rules->query(c);
    m_slipDate->setText(c.slipDate);
    updateSlipButtons();
    // A failed query has been told already and leaves an empty result.
    return true;
}

// Goes by the number of slips found, not by the current row, so moving through the grid does not
// switch the buttons.
void SlipPickupWindow::updateSlipButtons()
{
    // Until a query has found slips only 查詢 means anything.
    const bool slips = m_rules->resultCount() > 0;
    for (QPushButton *b : std::as_const(m_slipButtons))
        b->setEnabled(slips);
}

// No row gets a key here. The record lock of this window is taken inside
// SlipPickupRules::confirmPickUp(), for the moment of writing, with the key from its own
// lockKey().
QString SlipPickupWindow::lockKeyOf(int) const
{
    return QString();
}

void SlipPickupWindow::showRow(int row)
{
    // The rules have already made row 0 current at the end of a query. Passing the same row again
    // would read the header, and unlocked lines, from the database a second time.
    if (row != m_rules->currentRow())
        m_rules->setCurrentRow(row);
}

void SlipPickupWindow::showEvent(QShowEvent *event)
{
    WorkWindow::showEvent(event);
    // A window can be shown more than once, for example after being hidden; the list is loaded and
    // the focus set on the first time only.
    if (!m_pendingLoaded) {
        // Set before the load, so that a show event arriving while the load displays a message
        // does not start it again.
        m_pendingLoaded = true;
        if (m_look.pendingList)
            m_rules->loadPendingStores();
        m_store->setFocus();
    }
}

// Walks the registered fields and not the header's entries, so a column missing from the header
// blanks its field. An emptied header therefore clears the whole display.
void SlipPickupWindow::showHeader()
{
    QVariantMap header = m_rules->header();
    // Costs one lookup in the database at each header change while a slip is current, so it is
    // done only for windows that show the name.
    if (m_look.departmentName)
        header.insert(s("dept_name"), m_rules->departmentName());
    for (auto it = m_headerFields.cbegin(); it != m_headerFields.cend(); ++it)
        it.value()->setText(shown(header.value(it.key())));
}

// The rows are rebuilt from nothing each time, which also covers the emptied list after
// hideLines() or a new query.
void SlipPickupWindow::showLineRows()
{
    m_lineModel->removeRows(0, m_lineModel->rowCount());
    for (const QVariantMap &line : m_rules->lines()) {
        QList<QStandardItem *> items;
        for (const PickupLineColumn &c : std::as_const(m_look.lineColumns)) {
            QVariant v = line.value(c.field);
            // The fallback column steps in when the main one has no text: if the first is empty
            // and the second holds "box", the cell shows "box". If both are empty, so is the cell.
            if (!c.fallback.isEmpty() && Db::text(v).isEmpty())
                v = line.value(c.fallback);
            auto *item = new QStandardItem(shown(v));
            if (c.number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        // The model takes ownership of the items here and deletes them when the rows are removed.
        m_lineModel->appendRow(items);
    }
}

void SlipPickupWindow::showPendingStores()
{
    m_pendingModel->removeRows(0, m_pendingModel->rowCount());
    for (const auto &p : m_rules->pendingStores()) {
        auto *code = new QStandardItem(p.store);
        auto *type = new QStandardItem(m_rules->profile().nameOf(p.slipCode));
        // The cell shows the type's name, so the code is kept beside it in the item's default data
        // role, where takePendingStore() reads it back.
        type->setData(p.slipCode);
        m_pendingModel->appendRow({code, type});
    }
}

void SlipPickupWindow::focusField(SlipPickupRules::Focus field)
{
    if (field == SlipPickupRules::Focus::Password)
        m_password->setFocus();
    else
        m_store->setFocus();
}

void SlipPickupWindow::showLines()
{
    m_rules->showLines(m_password->text());
}

void SlipPickupWindow::hideLines()
{
    m_rules->hideLines();
}

// The type is taken from the box as it stands now, which may differ from the one last searched
// for; the rules use it for their check on open returns. The returned bool is not needed, as the
// rules have already told the user the outcome.
void SlipPickupWindow::pickUpAndPrint()
{
    m_rules->pickUpAndPrint(m_password->text(), m_distributor->isChecked(), m_type->currentData().toString(),
                            m_openPrintWindow);
}

void SlipPickupWindow::refreshPendingStores()
{
    m_rules->loadPendingStores();
}

// Only fills in the conditions and leaves the start of the search to the user. A row outside the
// list is ignored.
void SlipPickupWindow::takePendingStore(int row)
{
    if (row < 0 || row >= m_pendingModel->rowCount())
        return;
    m_store->setText(m_pendingModel->item(row, 0)->text());
    // findData() gives -1 for a code the box does not offer, and the chosen type then stays as it
    // was.
    const int index = m_type->findData(m_pendingModel->item(row, 1)->data());
    if (index >= 0)
        m_type->setCurrentIndex(index);
}

} // namespace ravo::slips
