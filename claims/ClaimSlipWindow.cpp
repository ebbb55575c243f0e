/*
 * Puts a claim slip on screen and passes what the user types on to ClaimSlipRules, which holds the
 * header, lines, totals and mode and decides what is accepted. Control runs in a loop: a key,
 * button or left field calls a rule, the rule changes its state and emits a signal, and the
 * connected slot (showHeader, showTotals, syncMode, rebuildResult, focusOn) reads the new state
 * back into the widgets. Printing takes the same path through ClaimPrintRules, which works on the
 * same rules object. The constructor has a fixed order: rules first, then the widgets, then the
 * signal connections, because the slots use the widgets without testing them. The progress query
 * uses the same window with the entry actions switched off.
 */
#include "claims/ClaimSlipWindow.h"

#include "claims/ClaimLinesModel.h"
#include "claims/ClaimPrintRules.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/dialogs/HelpWindow.h"
#include "foundation/library/ImLib.h"
#include "foundation/report/ReportOutput.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace ravo::claims {

namespace {

using Focus = ClaimSlipRules::Focus;

// Builds the options the base class needs before the constructor body runs, hence a free function
// and not a member. The print work table is named from the DBS2 dialect and the user id, so two
// users do not share one.
WorkWindow::Options slipOptions(bool progressQuery)
{
    WorkWindow::Options o;
    // Help goes by oe025 in both modes; the progress query only relabels the window.
    o.programId = ClaimSlipRules::ProgramId;
    o.functionName = progressQuery ? ClaimSlipRules::QueryTitle : ClaimSlipRules::Title;
    o.title = progressQuery ? ClaimSlipRules::QueryTitle : ClaimSlipRules::Title;
    o.localTables = {ClaimPrintRules::workTable(Connections::instance().db(Connections::DBS2).dialect(),
                                                SessionContext::current().user_id)};
    return o;
}

// A maxLength of 0 leaves Qt's own limit in place; the store name and the totals use that, since
// the program fills them and nobody types there. The object name is the handle by which a widget
// can be found from outside this class.
QLineEdit *lineEdit(QWidget *parent, const QString &objectName, int maxLength, const QString &accessible)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(objectName);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setAccessibleName(accessible);
    return e;
}

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // The mnemonic mark is taken out for screen readers, so "查詢(&Q)" is announced as "查詢(Q)".
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')).trimmed());
    // Keeps Return in a line edit from also pressing a button if the window is shown as a dialog;
    // Return in the query strip has its own meaning.
    b->setAutoDefault(false);
    return b;
}

QLabel *label(QWidget *parent, const QString &text, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setAccessibleName(text.trimmed());
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// The terms offered for selection, in days. The combo box puts an empty entry before them, so "0"
// days and "no term given" stay two different choices. A slip may carry a term that is not listed
// here; showHeader then adds it.
const QStringList kPayDays{
    QStringLiteral("0"),   QStringLiteral("1"),   QStringLiteral("7"),   QStringLiteral("10"),
    QStringLiteral("15"),  QStringLiteral("30"),  QStringLiteral("45"),  QStringLiteral("60"),
    QStringLiteral("75"),  QStringLiteral("90"),  QStringLiteral("120"), QStringLiteral("150"),
    QStringLiteral("180"), QStringLiteral("210"), QStringLiteral("240"), QStringLiteral("270"),
    QStringLiteral("300"), QStringLiteral("330"), QStringLiteral("365")};

} // namespace

// The order of the steps matters. The print rules hold a reference to the claim rules, so those
// are created first; the base's handlers are removed before the window's own are connected; the
// area gets its layout before the build functions add to it; and the rule signals are connected
// last, when every widget their slots touch exists.
ClaimSlipWindow::ClaimSlipWindow(bool progressQuery, QWidget *parent)
    : WorkWindow(slipOptions(progressQuery), parent), m_progressQuery(progressQuery)
{
    m_rules = std::make_unique<ClaimSlipRules>(Connections::instance().db(Connections::DBS0),
                                               Prompter::current(), Clock::current(), progressQuery);
    m_result = new QStandardItemModel(0, 1, this);
    setResult(m_result);
    // The slip data comes through the claim rules and DBS0, while the user's work table lies on
    // DBS2. The callback keeps widgets out of the print rules: they hand over a layout and a
    // source, and the window opens the printer or the preview with itself as parent.
    m_print = std::make_unique<ClaimPrintRules>(
        *m_rules, Connections::instance().db(Connections::DBS0), Connections::instance().db(Connections::DBS2),
        ClaimPrintRules::workTableName(SessionContext::current().user_id), Prompter::current(),
        [this](const ReportLayout &layout, const ReportSource &source, bool toPrinter) {
            ReportOutput output(this);
            return toPrinter ? output.print(layout, source) : output.preview(layout, source);
        });
    connect(m_print.get(), &ClaimPrintRules::statusChanged, this, [this](const QString &text) {
        rules().setStatus(text);
        statusPanel()->setAccessibleName(QStringLiteral("狀態 ") + text);
        // Paints at once instead of waiting for the event loop. A print run occupies the thread,
        // so with a plain update() its progress texts would not show until it had ended.
        statusPanel()->repaint();
    });

    // The keys and buttons run the claim rules instead of the base's own steps.
    keyAction(2)->setText(QStringLiteral("F2請款輸入&A"));
    // The null receiver and slot drop every handler of the action's triggered signal, the base's
    // included. This has to come before the connects below, or it would remove those as well; left
    // out, one key press would run both the base's step and the claim rule.
    for (int key : {2, 3, 4})
        disconnect(keyAction(key), &QAction::triggered, nullptr, nullptr);
    connect(keyAction(2), &QAction::triggered, this, &ClaimSlipWindow::startNew);
    connect(keyAction(3), &QAction::triggered, this, &ClaimSlipWindow::beginEdit);
    connect(keyAction(4), &QAction::triggered, this, &ClaimSlipWindow::voidSlip);
    // The same exchange for the two buttons: clear all click handlers first, then connect the
    // window's own.
    disconnect(saveButton(), &QPushButton::clicked, nullptr, nullptr);
    disconnect(cancelButton(), &QPushButton::clicked, nullptr, nullptr);
    connect(saveButton(), &QPushButton::clicked, this, &ClaimSlipWindow::save);
    connect(cancelButton(), &QPushButton::clicked, this, &ClaimSlipWindow::cancel);
    // The query strip has its own query button next to its conditions, so the base's would be a
    // second one for the same job.
    queryButton()->hide();
    // The actions are hidden and also taken off the window. As a second barrier startNew,
    // beginEdit, voidSlip and save return at once in this mode, so a new entry path should carry
    // the same test.
    if (progressQuery) {
        for (int key : {2, 3, 4}) {
            keyAction(key)->setVisible(false);
            removeAction(keyAction(key));
        }
        saveButton()->hide();
        cancelButton()->hide();
    }

    QWidget *area = body();
    // Must exist before the build functions run: each adds its part through area->layout(), and
    // buildPanels casts that layout back to QVBoxLayout.
    auto *layout = new QVBoxLayout(area);
    auto *heading = new QHBoxLayout;
    auto *title = new QLabel(progressQuery ? ClaimSlipRules::QueryTitle : ClaimSlipRules::Title, area);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setAccessibleName(title->text());
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    const QString id = QLatin1Char('<') +
                       (progressQuery ? ClaimSlipRules::QueryProgramId : ClaimSlipRules::ProgramId) +
                       QLatin1Char('>');
    auto *programLabel = new QLabel(id, area);
    programLabel->setObjectName(QStringLiteral("programIdLabel"));
    programLabel->setAccessibleName(id);
    heading->addWidget(title, 1);
    heading->addWidget(programLabel);
    layout->addLayout(heading);

    // The strip comes before the header because buildHeader stores pointers to the strip's fields
    // as double-click targets. The calls also fix the order from top to bottom in the window.
    buildQueryStrip(area);
    buildHeader(area);
    buildLines(area);
    buildTotals(area);
    buildPanels(area);

    // rules() is the base class's rule object and m_rules the claim's. The status text is passed
    // from the second to the first so that the base's status panel shows it.
    connect(m_rules.get(), &ClaimSlipRules::statusChanged, this, [this](const QString &text) {
        rules().setStatus(text);
        statusPanel()->setAccessibleName(QStringLiteral("狀態 ") + text);
    });
    connect(m_rules.get(), &ClaimSlipRules::modeChanged, this, &ClaimSlipWindow::syncMode);
    connect(m_rules.get(), &ClaimSlipRules::headerChanged, this, &ClaimSlipWindow::showHeader);
    connect(m_rules.get(), &ClaimSlipRules::linesChanged, this, &ClaimSlipWindow::showTotals);
    connect(m_rules.get(), &ClaimSlipRules::resultChanged, this, &ClaimSlipWindow::rebuildResult);
    connect(m_rules.get(), &ClaimSlipRules::focusRequested, this, &ClaimSlipWindow::focusOn);
    // Puts the number of a slip without a header into the query field, which is where repair()
    // reads it; the user then only has to press the repair button.
    connect(m_rules.get(), &ClaimSlipRules::repairSuggested, this,
            [this](const QString &slipNo) { m_qSlipNo->setText(slipNo); });
    // The signals were connected only now, so nothing has filled the widgets yet. These two calls
    // show the empty header and the starting totals.
    showHeader();
    showTotals();
}

// Defaulted here, where ClaimSlipRules and ClaimPrintRules are complete types, which
// std::unique_ptr needs to delete them.
ClaimSlipWindow::~ClaimSlipWindow() = default;

// Builds the conditions that queryData reads. Return in one of the five fields does the same as
// the query button. The length limits stop typing early; what a condition means is left to the
// rules.
void ClaimSlipWindow::buildQueryStrip(QWidget *area)
{
    auto *box = new QGroupBox(QStringLiteral("查詢條件"), area);
    box->setObjectName(QStringLiteral("queryPanel"));
    box->setAccessibleName(QStringLiteral("查詢條件"));
    m_qSlipNo = lineEdit(box, QStringLiteral("slipNoCondition"), 13, QStringLiteral("請款單號碼"));
    m_qSlipDate = lineEdit(box, QStringLiteral("slipDateCondition"), 7, QStringLiteral("請款日期"));
    m_qStore = lineEdit(box, QStringLiteral("storeCondition"), 6, QStringLiteral("店碼"));
    m_qVendor = lineEdit(box, QStringLiteral("vendorCondition"), 8, QStringLiteral("廠商編號"));
    m_qPurchase = lineEdit(box, QStringLiteral("purchaseCondition"), 13, QStringLiteral("進貨單號"));
    m_unaudited = new QCheckBox(QStringLiteral("未審核"), box);
    m_unconfirmed = new QCheckBox(QStringLiteral("未收件確認"), box);
    m_unprinted = new QCheckBox(QStringLiteral("未列印單"), box);
    for (auto [b, name] : {std::pair{m_unaudited, "unauditedBox"}, std::pair{m_unconfirmed, "unconfirmedBox"},
                           std::pair{m_unprinted, "unprintedBox"}}) {
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(b->text());
    }
    m_queryButton = button(box, QStringLiteral("查詢(&Q)"), "queryPanelButton");
    m_linkTest = button(box, QStringLiteral("測試連結客戶資料"), "linkTestButton");
    m_count = label(box, QString());
    m_count->setObjectName(QStringLiteral("countLabel"));
    m_count->setAccessibleName(QStringLiteral("計選出"));
    auto *note = label(box, QStringLiteral("←用請款單號查詢時,免輸入其他條件"));
    note->setObjectName(QStringLiteral("slipNoNote"));
    auto *g = new QGridLayout(box);
    g->addWidget(label(box, QStringLiteral("請款單號碼"), m_qSlipNo), 0, 0);
    g->addWidget(m_qSlipNo, 0, 1);
    g->addWidget(note, 0, 2, 1, 2);
    g->addWidget(label(box, QStringLiteral("請款日期"), m_qSlipDate), 0, 4);
    g->addWidget(m_qSlipDate, 0, 5);
    g->addWidget(m_count, 0, 6);
    g->addWidget(label(box, QStringLiteral("店碼"), m_qStore), 1, 0);
    g->addWidget(m_qStore, 1, 1);
    g->addWidget(label(box, QStringLiteral("廠商編號"), m_qVendor), 1, 2);
    g->addWidget(m_qVendor, 1, 3);
    g->addWidget(label(box, QStringLiteral("進貨單號"), m_qPurchase), 1, 4);
    g->addWidget(m_qPurchase, 1, 5);
    g->addWidget(m_queryButton, 1, 6);
    g->addWidget(m_unaudited, 2, 0);
    g->addWidget(m_unconfirmed, 2, 1);
    g->addWidget(m_unprinted, 2, 2);
    g->addWidget(m_linkTest, 2, 6);
    for (QLineEdit *e : {m_qSlipNo, m_qSlipDate, m_qStore, m_qVendor, m_qPurchase})
        connect(e, &QLineEdit::returnPressed, this, &ClaimSlipWindow::query);
    connect(m_queryButton, &QPushButton::clicked, this, &ClaimSlipWindow::query);
    connect(m_linkTest, &QPushButton::clicked, this, &ClaimSlipWindow::linkTest);
    // textEdited fires for typing but not for setText or clear, so clearing a field here does not
    // call this again. At exactly 6 characters the rules test the beginning of the number against
    // the store condition, and a refusal empties the field. At exactly 12 the vendor, slip number
    // and date conditions are dropped, while the store stays. Deleting from 7 characters back to 6
    // runs the first test again.
    connect(m_qPurchase, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.size() == 6 && !m_rules->checkPurchaseNoTyped(text, m_qStore->text().trimmed())) {
            m_qPurchase->clear();
            return;
        }
        // A whole purchase slip number finds its claim slips by itself.
        if (text.size() == 12) {
            m_qVendor->clear();
            m_qSlipNo->clear();
            m_qSlipDate->clear();
        }
    });
    area->layout()->addWidget(box);
}

// Builds the header fields, registers their roles with the base and installs the event filter.
// Fields in m_fields are keyed by header column name: showHeader fills them by that key, and
// leaveHeaderField recognises them by looking the same key up again.
void ClaimSlipWindow::buildHeader(QWidget *area)
{
    auto *box = new QGroupBox(area);
    box->setObjectName(QStringLiteral("headerPanel"));
    box->setAccessibleName(QStringLiteral("請款單"));
    // The column name does two jobs: it is the key into the rules' header and the stem of the
    // object name, so "vh_no" gives a widget named "vh_noField". A misspelt column would show up
    // as a field that stays empty.
    auto field = [&](const char *column, int maxLength, const QString &caption) {
        QLineEdit *e = lineEdit(box, QLatin1String(column) + QStringLiteral("Field"), maxLength, caption);
        m_fields.insert(QLatin1String(column), e);
        return e;
    };
    QLineEdit *vendor = field("fcty_no", 8, QStringLiteral("廠商編號"));
    QLineEdit *slipNo = field("slip_no", 13, QStringLiteral("請款單號"));
    QLineEdit *store = field("bran_comp", 6, QStringLiteral("店碼"));
    // Kept out of m_fields because its text comes from storeShortName() and not from a header
    // column.
    m_storeName = lineEdit(box, QStringLiteral("storeNameField"), 0, QStringLiteral("店名"));
    m_storeName->setReadOnly(true);
    QLineEdit *slipDate = field("slip_date", 7, QStringLiteral("請款日期"));
    QLineEdit *voucher = field("vh_no", 7, QStringLiteral("傳票號碼"));
    QLineEdit *payDate = field("pay_date", 7, QStringLiteral("領款日期"));
    QLineEdit *seller = field("seller", 8, QStringLiteral("受款者"));
    QLineEdit *address = field("addr", 50, QStringLiteral("地址"));
    QLineEdit *cut = field("cut", 1, QStringLiteral("已審核"));
    QLineEdit *period = field("app_yymm", 5, QStringLiteral("請款帳期"));
    QLineEdit *printed = field("ctrl_code2", 1, QStringLiteral("已列印"));
    QLineEdit *received = field("ctrl_code1", 1, QStringLiteral("收件確認"));
    QLineEdit *receivedAt = field("list_time2", 19, QStringLiteral("收件時間"));
    QLineEdit *payCode = field("pay_code", 1, QStringLiteral("付款方式"));
    payCode->setToolTip(QStringLiteral("M:月結  C:即付  O:其他"));
    m_payDays = new QComboBox(box);
    m_payDays->setObjectName(QStringLiteral("payDaysBox"));
    m_payDays->setAccessibleName(QStringLiteral("票期"));
    // The empty entry has to be at index 0, since showHeader falls back to index 0 when the slip
    // has no term.
    m_payDays->addItem(QString());
    m_payDays->addItems(kPayDays);
    // Not registered with addDataField, because the password is also needed outside entry:
    // beginEdit, voidSlip and printing depend on it while the slip is only being shown.
    m_password = lineEdit(box, QStringLiteral("claimPasswordField"), 8, QStringLiteral("請款密碼"));
    m_password->setEchoMode(QLineEdit::Password);
    m_message = label(box, QString());
    m_message->setObjectName(QStringLiteral("messageArea"));
    m_message->setAccessibleName(QStringLiteral("訊息"));
    m_auditLegend = label(box, QStringLiteral("Y      - 已審核\n空白 - 未審核"));
    m_auditLegend->setObjectName(QStringLiteral("auditLegend"));
    m_receiptLegend = label(box, QStringLiteral("Y-已收到"));
    m_receiptLegend->setObjectName(QStringLiteral("receiptLegend"));

    auto *g = new QGridLayout(box);
    int r = 0;
    g->addWidget(label(box, QStringLiteral("廠商編號"), vendor), r, 0);
    g->addWidget(vendor, r, 1);
    g->addWidget(label(box, QStringLiteral("請款單號"), slipNo), r, 2);
    g->addWidget(slipNo, r, 3);
    g->addWidget(label(box, QStringLiteral("店碼"), store), r, 4);
    g->addWidget(store, r, 5);
    g->addWidget(m_storeName, r, 6);
    ++r;
    g->addWidget(label(box, QStringLiteral("請款日期"), slipDate), r, 0);
    g->addWidget(slipDate, r, 1);
    g->addWidget(label(box, QStringLiteral("傳票號碼"), voucher), r, 2);
    g->addWidget(voucher, r, 3);
    g->addWidget(label(box, QStringLiteral("領款日期"), payDate), r, 4);
    g->addWidget(payDate, r, 5);
    ++r;
    g->addWidget(label(box, QStringLiteral("受款者"), seller), r, 0);
    g->addWidget(seller, r, 1);
    g->addWidget(label(box, QStringLiteral("地址"), address), r, 2);
    g->addWidget(address, r, 3, 1, 4);
    ++r;
    g->addWidget(label(box, QStringLiteral("已審核"), cut), r, 0);
    g->addWidget(cut, r, 1);
    g->addWidget(m_auditLegend, r, 2);
    g->addWidget(label(box, QStringLiteral("請款帳期"), period), r, 3);
    g->addWidget(period, r, 4);
    g->addWidget(label(box, QStringLiteral("(月帳)")), r, 5);
    ++r;
    g->addWidget(label(box, QStringLiteral("已列印"), printed), r, 0);
    g->addWidget(printed, r, 1);
    g->addWidget(label(box, QStringLiteral("收件確認"), received), r, 2);
    g->addWidget(received, r, 3);
    g->addWidget(m_receiptLegend, r, 4);
    g->addWidget(label(box, QStringLiteral("收件時間"), receivedAt), r, 5);
    g->addWidget(receivedAt, r, 6);
    ++r;
    g->addWidget(label(box, QStringLiteral("票期"), m_payDays), r, 0);
    g->addWidget(m_payDays, r, 1);
    g->addWidget(label(box, QStringLiteral("天")), r, 2);
    g->addWidget(label(box, QStringLiteral("付款方式"), payCode), r, 3);
    g->addWidget(payCode, r, 4);
    g->addWidget(label(box, QStringLiteral("請款密碼"), m_password), r, 5);
    g->addWidget(m_password, r, 6);
    ++r;
    g->addWidget(label(box, QStringLiteral("訊息"), m_message), r, 0);
    g->addWidget(m_message, r, 1, 1, 6);

    // Typed on a new slip only; the voucher and the payment method in an edit as well.
    for (QLineEdit *e : {store, vendor, period})
        addDataField(e, FieldRole::Key);
    addDataField(m_payDays, FieldRole::Key);
    for (QLineEdit *e : {voucher, payCode})
        addDataField(e, FieldRole::Editable);
    for (QLineEdit *e : {slipNo, slipDate, payDate, seller, address, cut, printed, received, receivedAt})
        addDataField(e, FieldRole::Display);

    // These are the fields whose leaving has a consequence; eventFilter turns their focus-out into
    // leaveHeaderField. A field added here also needs its own branch there.
    for (QLineEdit *e : {store, vendor, period, voucher, payCode, m_password})
        e->installEventFilter(this);
    // Keeps the rules' copy current with each keystroke, so an action started by a key while the
    // cursor is still in the field sees the whole password.
    connect(m_password, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_rules->setTypedPassword(text); });
    // Selecting an entry from showHeader fires this signal too. Without the m_showingHeader test,
    // merely displaying a slip would write the term back into the header as if the user had chosen
    // it. The empty entry is stored as a null value and "30" as the number 30.
    connect(m_payDays, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (!m_showingHeader && m_rules->isEditing())
            m_rules->setHeaderValue(QStringLiteral("pay_day"),
                                    text.isEmpty() ? QVariant() : QVariant(text.toInt()));
    });
    // Double-clicking the store, slip number or vendor of the header copies it into the query strip.
    for (auto [e, target] :
         {std::pair{store, m_qStore}, std::pair{slipNo, m_qSlipNo}, std::pair{vendor, m_qVendor}}) {
        // Store and vendor already have this filter from the loop above. Qt moves a filter that is
        // installed twice instead of calling it twice, so one event is still handled once.
        e->installEventFilter(this);
        // Stored as QObject* because eventFilter reads it back with value<QObject *>(), and the
        // type held in the variant has to match.
        e->setProperty("queryTwin", QVariant::fromValue(static_cast<QObject *>(target)));
    }
    area->layout()->addWidget(box);
}

// Builds the line tools and the grid. ClaimLinesModel works directly on the rules, so the grid
// holds no lines of its own, and the buttons only pass on the current row. That row is -1 while
// the grid has no current cell.
void ClaimSlipWindow::buildLines(QWidget *area)
{
    auto *tools = new QHBoxLayout;
    m_deleteLine = button(area, QStringLiteral("刪除明細"), "deleteLineButton");
    m_addLine = button(area, QStringLiteral("新增明細"), "addLineButton");
    auto *legend = label(area, QStringLiteral("單據別:1-進貨 4-退貨  K-扣款 J-補款"));
    legend->setObjectName(QStringLiteral("codeLegend"));
    tools->addWidget(m_deleteLine);
    tools->addWidget(m_addLine);
    tools->addWidget(legend, 1);
    // The record navigator of the grid: first, prior, next, last, post, cancel.
    const QList<std::pair<QString, const char *>> nav{
        {QStringLiteral("首筆"), "navFirst"}, {QStringLiteral("上筆"), "navPrior"},
        {QStringLiteral("下筆"), "navNext"},  {QStringLiteral("末筆"), "navLast"},
        {QStringLiteral("存檔"), "navPost"},  {QStringLiteral("取消"), "navCancel"}};
    QList<QPushButton *> navButtons;
    for (const auto &[caption, name] : nav) {
        QPushButton *b = button(area, caption, name);
        tools->addWidget(b);
        navButtons << b;
    }
    auto *limit = label(area, QStringLiteral("※本單明細輸入最多進貨單49項"));
    limit->setObjectName(QStringLiteral("limitNote"));
    tools->addWidget(limit);

    m_grid = new QTableView(area);
    m_grid->setObjectName(QStringLiteral("linesGrid"));
    m_grid->setAccessibleName(QStringLiteral("請款明細"));
    m_lines = new ClaimLinesModel(*m_rules, this);
    // Must precede the selectionModel() connection further down: setModel gives the view a new
    // selection model, and a connection made earlier would not hear of row changes.
    m_grid->setModel(m_lines);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A single click only moves the cursor. Editing starts on a double click, the edit key or
    // simply by typing, which suits entry by keyboard.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->installEventFilter(this);
    // The refusal arrives while the view is still closing the editor and moving on. Going back at
    // once would be undone by that move, so the cursor is set on the next turn of the event loop.
    connect(m_lines, &ClaimLinesModel::cellRefused, this, [this](const QModelIndex &index) {
        QTimer::singleShot(0, this, [this, index] {
            m_grid->setCurrentIndex(index);
            m_grid->setFocus();
        });
    });
    connect(m_addLine, &QPushButton::clicked, this, &ClaimSlipWindow::appendLine);
    connect(m_deleteLine, &QPushButton::clicked, this, &ClaimSlipWindow::deleteLine);
    // Clamps the target row, so the callers need not check the ends. With 3 lines, "next" on row 2
    // asks for 3 and stays on 2; "prior" on row 0 asks for -1 and stays on 0. An empty grid is
    // left alone, because the upper bound would then be -1.
    auto move = [this](int row) {
        if (m_lines->rowCount() > 0)
            m_grid->setCurrentIndex(
                m_lines->index(qBound(0, row, m_lines->rowCount() - 1), ClaimLinesModel::Code));
    };
    connect(navButtons[0], &QPushButton::clicked, this, [move] { move(0); });
    connect(navButtons[1], &QPushButton::clicked, this,
            [this, move] { move(m_grid->currentIndex().row() - 1); });
    connect(navButtons[2], &QPushButton::clicked, this,
            [this, move] { move(m_grid->currentIndex().row() + 1); });
    connect(navButtons[3], &QPushButton::clicked, this, [this, move] { move(m_lines->rowCount() - 1); });
    connect(navButtons[4], &QPushButton::clicked, this,
            [this] { m_rules->postLine(m_grid->currentIndex().row()); });
    connect(navButtons[5], &QPushButton::clicked, this,
            [this] { m_rules->escapeLine(m_grid->currentIndex().row()); });
    // Leaving a line posts it; a refused line keeps the cursor.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Nothing to post when the slip is only being viewed, when there was no row
                // before, or when the cursor moved sideways within one row.
                if (!m_rules->isEditing() || !previous.isValid() || previous.row() == current.row())
                    return;
                // The tests run from left to right and the row count must stay first: after a
                // deletion the previous row may be gone, and QList::at needs an existing index. A
                // line already posted is not posted again, and one without a number may be left as
                // it is. Only if postLine refuses does the cursor go back, delayed so that the
                // view can finish its own move.
                if (previous.row() < m_lines->rowCount() && !m_rules->lines().at(previous.row()).posted &&
                    !m_rules->lines().at(previous.row()).in_out_no.isEmpty() &&
                    !m_rules->postLine(previous.row()))
                    QTimer::singleShot(0, this, [this, previous] { m_grid->setCurrentIndex(previous); });
            });
    area->layout()->addItem(tools);
    area->layout()->addWidget(m_grid);
}

// Builds the amount fields, the action buttons and the notes. The names in the list are the keys
// showTotals uses, so a renamed entry must be changed in both places.
void ClaimSlipWindow::buildTotals(QWidget *area)
{
    auto *box = new QGroupBox(area);
    box->setObjectName(QStringLiteral("totalsPanel"));
    box->setAccessibleName(QStringLiteral("合計"));
    auto *g = new QGridLayout(box);
    const QList<std::pair<const char *, QString>> totals{
        {"in", QStringLiteral("進貨金額")},           {"out", QStringLiteral("退貨金額")},
        {"dist", QStringLiteral("減款小計")},         {"add", QStringLiteral("加款小計")},
        {"apSum", QStringLiteral("請款小計")},        {"paid", QStringLiteral("核付小計")},
        {"rounding", QStringLiteral("扣零頭")},       {"approved", QStringLiteral("核付小計")},
        {"supplement", QStringLiteral("+ 補價小計")}, {"deduction", QStringLiteral("- 折讓及扣款小計")},
        {"net", QStringLiteral("= 實付淨額")},        {"mail", QStringLiteral("網路寄單傳送時間")}};
    int i = 0;
    for (const auto &[name, caption] : totals) {
        QLineEdit *e = lineEdit(box, QLatin1String(name) + QStringLiteral("Total"), 0, caption);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        m_totals.insert(QLatin1String(name), e);
        // The first seven amounts form the upper block, the rest the lower one, each with its
        // caption above the field. For example "rounding" has i = 6 and gets column 12 with its
        // caption in grid row 0; "approved" has i = 7 and gets column 0 with its caption in grid
        // row 2 and its field in row 3.
        const int row = i < 7 ? 0 : 1;
        const int column = (i < 7 ? i : i - 7) * 2;
        g->addWidget(label(box, caption, e), row * 2, column);
        g->addWidget(e, row * 2 + 1, column);
        ++i;
    }
    m_detailsButton = button(box, QStringLiteral("扣(補)款明細查詢"), "detailsButton");
    m_notesButton = button(box, QStringLiteral("請款須知"), "notesButton");
    m_tipsButton = button(box, QStringLiteral("使用技巧"), "tipsButton");
    m_trial = button(box, QStringLiteral("合計金額試算"), "trialButton");
    m_repair = button(box, QStringLiteral("檔案修復"), "repairButton");
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_detailsButton, m_notesButton, m_tipsButton, m_trial, m_repair})
        buttons->addWidget(b);
    m_browse = button(box, QStringLiteral("瀏覽(&F)"), "browseButton");
    m_printButton = button(box, QStringLiteral("列印(&P)"), "printButton");
    m_storePrint = button(box, QStringLiteral("列印(&P)"), "storePaymentPrintButton");
    // Two buttons carry the same caption, so this name is what tells a screen reader user that the
    // second one prints the store's payment slip.
    m_storePrint->setAccessibleName(QStringLiteral("店家付款單 列印"));
    for (QPushButton *b : {m_browse, m_printButton, m_storePrint})
        buttons->addWidget(b);
    connect(m_browse, &QPushButton::clicked, this, [this] { printSlip(ClaimPrintRules::Mode::Preview); });
    connect(m_printButton, &QPushButton::clicked, this, [this] { printSlip(ClaimPrintRules::Mode::Print); });
    connect(m_storePrint, &QPushButton::clicked, this,
            [this] { printSlip(ClaimPrintRules::Mode::StorePayment); });
    // Fourteen columns are the seven pairs of the amounts above. With more amounts in a block,
    // this span and that of the notes have to grow too.
    g->addLayout(buttons, 4, 0, 1, 14);
    m_notes = label(box, QStringLiteral("1. 白色欄位 : 必須輸入 ; 黃色欄位 : 不用輸入。\n"
                                        "2. 除非必要否則每家店每月請款以一張為限。\n"
                                        "3. 折讓及扣款項目請詳見明細表。"));
    m_notes->setObjectName(QStringLiteral("notesLabel"));
    m_notes->hide();
    g->addWidget(m_notes, 5, 0, 1, 14);
    connect(m_notesButton, &QPushButton::clicked, this,
            [this] { m_notes->setVisible(!m_notes->isVisible()); });
    // The help opens under the entry program's id and title in the progress query as well, in line
    // with slipOptions.
    connect(m_tipsButton, &QPushButton::clicked, this, [this] {
        HelpWindow::closeCurrent();
        HelpWindow::open(ClaimSlipRules::ProgramId, ClaimSlipRules::Title + QStringLiteral(" 使用技巧 "),
                         false, this);
    });
    connect(m_trial, &QPushButton::clicked, this, &ClaimSlipWindow::trialTotal);
    connect(m_detailsButton, &QPushButton::clicked, this, &ClaimSlipWindow::toggleDetails);
    connect(m_repair, &QPushButton::clicked, this, &ClaimSlipWindow::repair);
    // The repair writes a header to the database, which has no place in a window meant for looking
    // things up.
    m_repair->setVisible(!m_progressQuery);
    area->layout()->addWidget(box);
}

// Builds two panels that start hidden: showPending opens the import list after a save, and
// toggleDetails opens the deduction query. Both stand side by side at the bottom of the window.
void ClaimSlipWindow::buildPanels(QWidget *area)
{
    m_importPanel = new QGroupBox(QStringLiteral("尚未處理之單據"), area);
    m_importPanel->setObjectName(QStringLiteral("importPanel"));
    m_importPanel->setAccessibleName(QStringLiteral("尚未處理之單據"));
    m_importList = new QListWidget(m_importPanel);
    m_importList->setObjectName(QStringLiteral("importList"));
    m_importList->setAccessibleName(QStringLiteral("單據號碼 單據日期"));
    m_importList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_importSelected = button(m_importPanel, QStringLiteral("匯入 >"), "importSelectedButton");
    m_importAll = button(m_importPanel, QStringLiteral("全部匯入 >>"), "importAllButton");
    m_importCancel = button(m_importPanel, QStringLiteral("放棄"), "importCancelButton");
    auto *note = label(m_importPanel, QStringLiteral("※ 若要多筆選擇 , 請先按住 Ctrl 鍵 , 用滑鼠點選要匯入\n"
                                                     "     的資料 ,  再點 <匯入> 鍵。"));
    auto *il = new QGridLayout(m_importPanel);
    il->addWidget(label(m_importPanel, QStringLiteral("單據號碼    單據日期"), m_importList), 0, 0);
    il->addWidget(m_importList, 1, 0, 3, 1);
    il->addWidget(m_importSelected, 1, 1);
    il->addWidget(m_importAll, 2, 1);
    il->addWidget(m_importCancel, 3, 1);
    il->addWidget(note, 4, 0, 1, 2);
    m_importPanel->hide();
    // Importing hides the panel when it is done, while giving up just hides it. The pending slips
    // then remain in m_pending until showPending replaces them.
    connect(m_importSelected, &QPushButton::clicked, this, &ClaimSlipWindow::importSelected);
    connect(m_importAll, &QPushButton::clicked, this, &ClaimSlipWindow::importAll);
    connect(m_importCancel, &QPushButton::clicked, m_importPanel, &QWidget::hide);

    m_detailsPanel = new QGroupBox(QStringLiteral("扣(補)款明細"), area);
    m_detailsPanel->setObjectName(QStringLiteral("detailsPanel"));
    m_detailsPanel->setAccessibleName(QStringLiteral("扣(補)款明細"));
    m_kindDeduction = new QRadioButton(QStringLiteral("1.扣款"), m_detailsPanel);
    m_kindSupplement = new QRadioButton(QStringLiteral("2.補款"), m_detailsPanel);
    m_kindBoth = new QRadioButton(QStringLiteral("3.全部"), m_detailsPanel);
    for (auto [b, name] :
         {std::pair{m_kindDeduction, "kindDeduction"}, std::pair{m_kindSupplement, "kindSupplement"},
          std::pair{m_kindBoth, "kindBoth"}}) {
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(b->text());
    }
    m_kindBoth->setChecked(true);
    auto *run = button(m_detailsPanel, QStringLiteral("立即查詢"), "detailsQueryButton");
    auto *close = button(m_detailsPanel, QStringLiteral("關閉"), "detailsCloseButton");
    m_detailsGrid = new QTableView(m_detailsPanel);
    m_detailsGrid->setObjectName(QStringLiteral("detailsGrid"));
    m_detailsGrid->setAccessibleName(QStringLiteral("扣(補)款明細"));
    m_detailsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The five columns have to stay in the order in which runDetails builds its items, since the
    // cells are placed by position only.
    m_detailsModel = new QStandardItemModel(0, 5, this);
    m_detailsModel->setHorizontalHeaderLabels({QStringLiteral("店碼"), QStringLiteral("扣(補)款年月"),
                                               QStringLiteral("金額"), QStringLiteral("內容"),
                                               QStringLiteral("扣(補)款別")});
    m_detailsGrid->setModel(m_detailsModel);
    m_detailsSum = label(m_detailsPanel, QString());
    m_detailsSum->setObjectName(QStringLiteral("detailsSum"));
    m_detailsSum->setAccessibleName(QStringLiteral("金額"));
    auto *dl = new QGridLayout(m_detailsPanel);
    dl->addWidget(m_kindDeduction, 0, 0);
    dl->addWidget(m_kindSupplement, 0, 1);
    dl->addWidget(m_kindBoth, 0, 2);
    dl->addWidget(label(m_detailsPanel, QStringLiteral("K :扣款 ; J :補款")), 0, 3);
    dl->addWidget(run, 0, 4);
    dl->addWidget(close, 0, 5);
    dl->addWidget(m_detailsGrid, 1, 0, 1, 6);
    dl->addWidget(m_detailsSum, 2, 0, 1, 6);
    m_detailsPanel->hide();
    connect(run, &QPushButton::clicked, this, &ClaimSlipWindow::runDetails);
    connect(close, &QPushButton::clicked, m_detailsPanel, &QWidget::hide);

    auto *panels = new QHBoxLayout;
    panels->addWidget(m_importPanel);
    panels->addWidget(m_detailsPanel);
    // addLayout belongs to QBoxLayout and not to QLayout, hence the cast. It is valid because the
    // constructor gave the area a QVBoxLayout.
    static_cast<QVBoxLayout *>(area->layout())->addLayout(panels);
}

// --- Showing ---------------------------------------------------------------------------------------

void ClaimSlipWindow::showHeader()
{
    // Marks the changes below as the program's own, so that the pay-day handler does not send them
    // back to the rules. It must be reset before the function ends, or later choices by the user
    // would be ignored.
    m_showingHeader = true;
    const QVariantMap &h = m_rules->header();
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        QString text = Db::text(h.value(it.key()));
        // The audit column is reduced to what the legend explains: "Y" and "K" both appear as Y,
        // every other value as blank. The header itself keeps the original code.
        if (it.key() == QLatin1String("cut"))
            text =
                (text == QLatin1String("Y") || text == QLatin1String("K")) ? QStringLiteral("Y") : QString();
        // setText also resets the field's modified flag, so leaving a field filled here does not
        // count as typing. Text that was typed but not yet handed to the rules is replaced by the
        // header's value.
        it.value()->setText(text);
    }
    // The receipt mark, its time and its legend appear only on a slip that has an auth_num.
    const bool mailed = !Db::text(h.value(QStringLiteral("auth_num"))).isEmpty();
    for (const char *column : {"ctrl_code1", "list_time2"})
        m_fields.value(QLatin1String(column))->setVisible(mailed);
    m_receiptLegend->setVisible(mailed);
    m_storeName->setText(m_rules->storeShortName());
    // A term missing from the list is added instead of being shown as blank: a slip with 20 days
    // gets a new entry "20" at the end, which stays for as long as the window is open.
    const QString payDays = Db::text(h.value(QStringLiteral("pay_day")));
    if (!payDays.isEmpty() && m_payDays->findText(payDays) < 0)
        m_payDays->addItem(payDays);
    m_payDays->setCurrentIndex(qMax(0, m_payDays->findText(payDays)));
    // Set only when it differs, because setText moves the cursor to the end and would disturb
    // someone typing in the middle of the password.
    if (m_password->text() != m_rules->typedPassword())
        m_password->setText(m_rules->typedPassword());
    m_showingHeader = false;
    // The totals depend on the header too: the paid amounts appear only on an audited slip, and
    // the mail time is a header column.
    showTotals();
}

void ClaimSlipWindow::showTotals()
{
    // Plain numbers are formatted here by amountText. The paid and summary amounts arrive as
    // finished text, because they must be able to be empty, which a number could not express.
    const ClaimSlipRules::Totals t = m_rules->totals();
    m_totals.value(QStringLiteral("in"))->setText(ClaimSlipRules::amountText(t.in));
    m_totals.value(QStringLiteral("out"))->setText(ClaimSlipRules::amountText(t.out));
    m_totals.value(QStringLiteral("dist"))->setText(ClaimSlipRules::amountText(t.dist));
    m_totals.value(QStringLiteral("add"))->setText(ClaimSlipRules::amountText(t.add));
    m_totals.value(QStringLiteral("apSum"))->setText(ClaimSlipRules::amountText(t.apSum));
    m_totals.value(QStringLiteral("paid"))->setText(t.paid);
    m_totals.value(QStringLiteral("rounding"))->setText(t.rounding);
    m_totals.value(QStringLiteral("approved"))->setText(t.approved);
    m_totals.value(QStringLiteral("supplement"))->setText(t.supplement);
    m_totals.value(QStringLiteral("deduction"))->setText(t.deduction);
    m_totals.value(QStringLiteral("net"))->setText(t.netPayment);
    m_totals.value(QStringLiteral("mail"))
        ->setText(Db::text(m_rules->header().value(QStringLiteral("mail_time"))));
}

void ClaimSlipWindow::syncMode(const QString &mode)
{
    // Passes the claim mode to the base's rules and then sets the fields: "A" opens them for a new
    // slip, "E" for an edit, and any other mode, such as the starting "0", makes them read-only.
    // in_update follows last, so that it runs with the new mode in place.
    rules().setMode(mode);
    if (mode == QLatin1String("A"))
        set_insert();
    else if (mode == QLatin1String("E"))
        set_edit();
    else
        set_ReadOnly();
    in_update();
    m_count->setText(m_rules->countText());
    // Without a count the label falls back to its general name, so that a screen reader does not
    // meet a nameless element.
    m_count->setAccessibleName(m_rules->countText().isEmpty() ? QStringLiteral("計選出")
                                                              : m_rules->countText());
}

// The model gets only as many empty rows as there are results. The slips themselves stay in the
// rules, and showRow fetches one by its row number, so both sides must have the same count.
void ClaimSlipWindow::rebuildResult()
{
    m_result->setRowCount(m_rules->resultCount());
    in_update();
}

// Translates a focus request of the rules into a widget. For the grid, the current cell is moved
// first if the row exists; with row -1 it stays where it is. A plain Grid request lands in the
// code column, just as CodeColumn does.
void ClaimSlipWindow::focusOn(ClaimSlipRules::Focus focus, int row)
{
    QWidget *target = nullptr;
    switch (focus) {
    case Focus::Store:
        target = m_fields.value(QStringLiteral("bran_comp"));
        break;
    case Focus::Vendor:
        target = m_fields.value(QStringLiteral("fcty_no"));
        break;
    case Focus::QueryStore:
        target = m_qStore;
        break;
    case Focus::QueryVendor:
        target = m_qVendor;
        break;
    case Focus::Period:
        target = m_fields.value(QStringLiteral("app_yymm"));
        break;
    case Focus::PayDays:
        target = m_payDays;
        break;
    case Focus::Password:
        target = m_password;
        break;
    case Focus::Grid:
    case Focus::CodeColumn:
    case Focus::NumberColumn: {
        const int column = focus == Focus::NumberColumn ? ClaimLinesModel::Number : ClaimLinesModel::Code;
        if (row >= 0 && row < m_lines->rowCount())
            m_grid->setCurrentIndex(m_lines->index(row, column));
        target = m_grid;
        break;
    }
    case Focus::None:
        break;
    }
    // Requests often come from within a focus-out, where Qt is still giving the focus to the next
    // widget and would override a direct call. Waiting one turn of the event loop lets the request
    // win. With the target as context, the call is dropped if the widget has been destroyed
    // meanwhile.
    if (target)
        QTimer::singleShot(0, target, [target] { target->setFocus(); });
}

// --- Actions ---------------------------------------------------------------------------------------

void ClaimSlipWindow::query()
{
    // Return in the strip must not load another slip over the one being entered.
    if (m_rules->isEditing())
        return;
    runQuery();
}

// Collects the strip into ClaimConditions and runs the query in the rules. The error parameter is
// unused and the result is true even after a refusal.
bool ClaimSlipWindow::queryData(DbError *)
{
    ClaimConditions c;
    c.slipNo = m_qSlipNo->text().trimmed();
    c.slipDate = m_qSlipDate->text().trimmed();
    c.store = m_qStore->text().trimmed();
    c.vendor = m_qVendor->text().trimmed();
    c.purchaseNo = m_qPurchase->text().trimmed();
    c.unaudited = m_unaudited->isChecked();
    c.unconfirmed = m_unconfirmed->isChecked();
    c.unprinted = m_unprinted->isChecked();
    m_rules->query(c);
    // The rules receive the date as typed; only afterwards does the field show its normalized
    // form.
    m_qSlipDate->setText(ImLib::normalizeRocDate(c.slipDate));
    rebuildResult();
    // Called even if the mode has not changed, because syncMode also puts up the count of the
    // slips found.
    syncMode(m_rules->mode());
    // A refusal has been told by the rules.
    return true;
}

void ClaimSlipWindow::showRow(int row)
{
    // The row already shown is not loaded again, and a negative row means that none is selected.
    if (row >= 0 && row != m_rules->currentRow())
        m_rules->moveTo(row);
}

void ClaimSlipWindow::startNew()
{
    // A second F2 during entry would throw away the slip being typed, so it is ignored.
    if (m_progressQuery || m_rules->isEditing())
        return;
    m_password->clear();
    m_rules->startNew();
}

void ClaimSlipWindow::beginEdit()
{
    if (m_progressQuery)
        return;
    // The rules test the claim password before they allow the edit, so the text in the field is
    // handed over first.
    m_rules->setTypedPassword(m_password->text());
    // The cursor goes to the voucher number, one of the two header fields that stay open in an
    // edit.
    if (m_rules->beginEdit())
        m_fields.value(QStringLiteral("vh_no"))->setFocus();
}

void ClaimSlipWindow::voidSlip()
{
    if (m_progressQuery)
        return;
    m_rules->setTypedPassword(m_password->text());
    m_rules->voidSlip();
}

void ClaimSlipWindow::save()
{
    if (m_progressQuery)
        return;
    // An open cell editor commits its text when it loses the focus. Without this, a number still
    // being typed would be missing from the lines that are saved.
    if (auto *editor = m_grid->indexWidget(m_grid->currentIndex()))
        editor->clearFocus();
    // Takes the focus out of a header field as well, so that its leave check runs before the save
    // and not after it.
    m_grid->setFocus();
    m_rules->setTypedPassword(m_password->text());
    // Handed over in any case, whether or not the focus-out has already done so, because both
    // fields can be changed in an edit as well as on a new slip.
    for (const char *column : {"vh_no", "pay_code"})
        m_rules->setHeaderValue(QLatin1String(column),
                                m_fields.value(QLatin1String(column))->text().trimmed());
    const ClaimSlipRules::SaveOutcome outcome = m_rules->save();
    // The list is filled only when the user agreed to import open slips during the save; the panel
    // then lets them choose.
    if (!outcome.pending.isEmpty())
        showPending(outcome.pending);
}

// Does the same in the rules as cancel() but leaves the import panel as it is.
void ClaimSlipWindow::discardEdits()
{
    m_rules->cancel();
}

void ClaimSlipWindow::printSlip(ClaimPrintRules::Mode mode)
{
    // Recorded before the run, so that the time is that of the click and not of the end of
    // printing.
    SessionContext::current().last_click_time = Clock::current().pcNow();
    if (m_print->run(mode) == ClaimPrintRules::Outcome::WrongPassword)
        focusOn(Focus::Password, -1);
    // Asked apart from the outcome: whenever the run reports a mark, the header is shown again so
    // that the fields agree with it.
    if (m_print->marked())
        showHeader();
}

void ClaimSlipWindow::cancel()
{
    m_rules->cancel();
    // The offered slips belonged to the entry just given up.
    m_importPanel->hide();
}

void ClaimSlipWindow::appendLine()
{
    SessionContext::current().last_click_time = Clock::current().pcNow();
    const int row = m_rules->appendLine();
    // A row of -1 means the rules refused the line and have already told the user. Otherwise the
    // new row's code cell becomes current and opens for typing. Moving there leaves the previous
    // row, so the row-change handler posts that line if it is still open.
    if (row >= 0) {
        m_grid->setCurrentIndex(m_lines->index(row, ClaimLinesModel::Code));
        m_grid->setFocus();
        m_grid->edit(m_grid->currentIndex());
    }
}

void ClaimSlipWindow::deleteLine()
{
    m_rules->deleteLine(m_grid->currentIndex().row());
}

void ClaimSlipWindow::showPending(const QList<QVariantMap> &pending)
{
    // List entry i stands for m_pending[i], and importSelected relies on that. The list widget
    // must therefore not be sorted or filtered by itself.
    m_pending = pending;
    m_importList->clear();
    for (const QVariantMap &s : pending)
        m_importList->addItem(Db::text(s.value(QStringLiteral("slip_no"))) + QStringLiteral("    ") +
                              Db::text(s.value(QStringLiteral("slip_date"))));
    m_importPanel->show();
}

void ClaimSlipWindow::importSelected()
{
    QList<QVariantMap> chosen;
    for (int i = 0; i < m_importList->count(); ++i) {
        if (m_importList->item(i)->isSelected())
            chosen << m_pending.value(i);
    }
    // With nothing selected the panel stays open, so the user can still choose.
    if (chosen.isEmpty())
        return;
    m_rules->importPending(chosen);
    m_importPanel->hide();
}

void ClaimSlipWindow::importAll()
{
    m_rules->importPending(m_pending);
    m_importPanel->hide();
}

void ClaimSlipWindow::repair()
{
    // Takes the number from the query strip, where repairSuggested has put it or the user has
    // typed it, and not from the slip on display.
    m_rules->repairHeader(m_qSlipNo->text().trimmed());
}

void ClaimSlipWindow::trialTotal()
{
    // Refreshes the amounts first, so that the trial text and the total fields show the same state
    // of the lines.
    showTotals();
    m_message->setText(m_rules->trialTotalText());
    m_message->setAccessibleName(QStringLiteral("訊息 ") + m_message->text());
}

void ClaimSlipWindow::toggleDetails()
{
    // The button works as a switch. Closing needs no test, but opening first asks the rules
    // whether the slip is audited; if they refuse, the panel stays hidden.
    if (m_detailsPanel->isVisible()) {
        m_detailsPanel->hide();
        return;
    }
    if (m_rules->auditedForDetails())
        m_detailsPanel->show();
}

void ClaimSlipWindow::runDetails()
{
    // Falls through to "3", both kinds, which is also the button checked at the start.
    const QString kind = m_kindDeduction->isChecked()    ? QStringLiteral("1")
                         : m_kindSupplement->isChecked() ? QStringLiteral("2")
                                                         : QStringLiteral("3");
    QString summary;
    const auto rows = m_rules->deductionDetails(kind, &summary);
    // Removes the rows only; clear() would take the column headings away too.
    m_detailsModel->removeRows(0, m_detailsModel->rowCount());
    for (const QSqlRecord &r : rows) {
        QList<QStandardItem *> items;
        items << new QStandardItem(Db::text(r.value(QStringLiteral("bran_comp"))))
              << new QStandardItem(Db::text(r.value(QStringLiteral("cut_ym"))))
              << new QStandardItem(
                     ClaimSlipRules::amountText(r.value(QStringLiteral("total_amt")).toDouble()))
              << new QStandardItem(Db::text(r.value(QStringLiteral("remark"))))
              << new QStandardItem(Db::text(r.value(QStringLiteral("slip_code"))));
        m_detailsModel->appendRow(items);
    }
    m_detailsSum->setText(summary);
    m_detailsSum->setAccessibleName(summary);
}

void ClaimSlipWindow::linkTest()
{
    m_rules->linkTest(m_qStore->text().trimmed(), m_qVendor->text().trimmed());
}

// Sends a changed field to its rule. The results of the leave calls are not used here: when a rule
// wants the cursor back, it asks through focusRequested, which focusOn carries out.
void ClaimSlipWindow::leaveHeaderField(QLineEdit *field)
{
    // Outside entry only the password is of interest, since printing, editing and voiding start
    // from a slip that is being shown.
    if (!m_rules->isEditing() && field != m_password)
        return;
    const QString text = field->text().trimmed();
    if (field == m_fields.value(QStringLiteral("bran_comp")))
        m_rules->leaveStore(text);
    else if (field == m_fields.value(QStringLiteral("fcty_no")))
        m_rules->leaveVendor(text);
    else if (field == m_fields.value(QStringLiteral("app_yymm")))
        m_rules->leavePeriod(text);
    else if (field == m_password) {
        // Passed on as typed, unlike the other fields, so spaces count as part of the password.
        m_rules->setTypedPassword(field->text());
        // The password can only be checked against a store's link, so the check waits until the
        // header has a store. The last branch takes whatever is left: the voucher number by
        // comparison, any other field as the payment method.
        if (m_rules->isEditing() &&
            !m_rules->header().value(QStringLiteral("bran_comp")).toString().isEmpty())
            m_rules->leavePassword();
    } else
        m_rules->setHeaderValue(field == m_fields.value(QStringLiteral("vh_no")) ? QStringLiteral("vh_no")
                                                                                 : QStringLiteral("pay_code"),
                                text);
}

bool ClaimSlipWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Escape on the grid itself ends here in every mode, so the base's filter does not see it;
    // during entry it drops or posts the current line.
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (m_rules->isEditing())
            m_rules->escapeLine(m_grid->currentIndex().row());
        return true;
    }
    if (auto *field = qobject_cast<QLineEdit *>(watched)) {
        // Runs the leave check only for text the user has changed. Tabbing through untouched
        // fields, or through ones filled by showHeader, costs no database access.
        if (event->type() == QEvent::FocusOut && !field->isReadOnly() && field->isModified()) {
            // Reset before the check, because a message shown by the rules can move the focus
            // again, and the same text would then be checked a second time.
            field->setModified(false);
            leaveHeaderField(field);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Fields without a queryTwin property give a null pointer here and are passed over.
            if (auto *twin = qobject_cast<QLineEdit *>(field->property("queryTwin").value<QObject *>()))
                twin->setText(field->text());
        }
    }
    // The field events are only observed, not consumed, so the line edit still handles its own
    // focus change and double click.
    return WorkWindow::eventFilter(watched, event);
}

} // namespace ravo::claims
