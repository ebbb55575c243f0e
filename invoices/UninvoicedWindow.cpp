/*
 * Builds the enquiry screen for uninvoiced deliveries and connects it to the list object that runs
 * the query. The constructor lays out the condition strip, the grid, the navigator and the
 * read-only record fields, then loads the vendor number that later queries depend on. A search
 * passes the two patterns and the chosen sort to the list, and only a successful one replaces the
 * rows, which are held both as grid items and as full column maps. Row n of the grid and entry n
 * of those maps are the same record, and showRow relies on that to fill the fields.
 */
#include "invoices/UninvoicedWindow.h"

#include "foundation/Connections.h"
#include "foundation/SessionContext.h"
#include "foundation/dialogs/HelpWindow.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace ravo::invoices {

namespace {

// A free function, because the base class needs the options before any member of the window
// exists.
WorkWindow::Options windowOptions()
{
    WorkWindow::Options o;
    o.programId = QStringLiteral("oe038");
    o.functionName = QStringLiteral("未附發票進貨明細表");
    o.title = QStringLiteral("未附發票進貨明細表");
    o.f1Caption = QStringLiteral("F1 說明&H");
    return o;
}

// Ties a database column to its caption, so the tables below drive both the layout and the lookup
// of values.
struct Field
{
    // Lower case, to match the keys of the maps that UninvoicedList::rows returns.
    const char *column;
    const char *caption;
};

// The list's columns, left to right.
const Field kListColumns[] = {
    {"slip_no", "進貨單號"},        {"fcty_no", "廠商編號"},
    {"inv_no", "發票號碼"},         {"inv_amt", "總計金額"},
    {"share_amt", "分配金額"},      {"inv_date", "發票日期"},
    {"tax_code", "稅別"},           {"tax_no", "來源統編"},
    {"recv_bran_comp", "收受店碼"}, {"inv_title", "發票買受人抬頭"},
    {"inv_close_yn", "結案碼"},
};

// The record area, in reading order.
const Field kRecordFields[] = {
    {"bran_comp", "店碼"},          {"slip_no", "進貨單號"},
    {"fcty_no", "廠商編號"},        {"invi_type", "發票類別"},
    {"inv_no", "發票號碼"},         {"inv_date", "發票日期"},
    {"inv_net_amt", "銷售額合計"},  {"inv_tax_amt", "營業稅"},
    {"inv_amt", "總計金額"},        {"tax_code", "稅別"},
    {"tax_no", "來源統編"},         {"tax_title", "原開立發票公司"},
    {"recv_bran_comp", "收受店碼"}, {"inv_title", "發票買受人抬頭"},
    {"inv_close_yn", "結案碼"},     {"remark", "備註"},
    {"cancel_yn", "作廢碼"},
};

// The name's ending decides: inv_net_amt is an amount, inv_no is not. It governs both the number
// format and the right alignment, so a new amount column with another ending would be shown as
// plain text.
bool isAmount(const QString &column)
{
    return column.endsWith(QLatin1String("_amt"));
}

QString shown(const QVariantMap &row, const QString &column)
{
    const QVariant v = row.value(column);
    if (!isAmount(column))
        return Db::text(v);
    if (v.isNull())
        return QString();
    const double d = v.toDouble();
    // Whole amounts lose their decimals and others get two: 1234 shows as "1234", 1234.5 as
    // "1234.50".
    return QString::number(d, 'f', d == std::floor(d) ? 0 : 2);
}

// The captions are Chinese, so they must be decoded as UTF-8; the Latin-1 conversion used for
// column names would garble them.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// With a buddy given, the input field takes the label's text as its accessible name too, so the
// field has to be created before its label.
QLabel *label(const QString &text, const QString &name, QWidget *parent, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAccessibleName(text.simplified());
    if (buddy) {
        l->setBuddy(buddy);
        buddy->setAccessibleName(text.simplified());
    }
    return l;
}

QPushButton *button(const QString &caption, const QString &name, const QString &spoken, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(spoken);
    // Keeps Enter from pressing the button by itself inside a dialog; the condition fields start
    // the search through their own returnPressed signal.
    b->setAutoDefault(false);
    return b;
}

} // namespace

UninvoicedWindow::UninvoicedWindow(QWidget *parent)
    : WorkWindow(windowOptions(), parent),
      m_list(Connections::instance().db(Connections::DBS0), Prompter::current())
{
    // A pure enquiry: no record keys, no save; first to last stay for the list.
    for (int key : {2, 3, 4}) {
        // An action may be absent, hence the test. Hiding it and taking it off the window
        // withdraws both the visible entry and its key.
        if (QAction *a = keyAction(key)) {
            a->setVisible(false);
            removeAction(a);
        }
    }
    for (QPushButton *b : {queryButton(), saveButton(), cancelButton(), exitButton()})
        b->hide();
    if (QAction *help = keyAction(1)) {
        // The window shares the help page of the invoice maintenance.
        help->disconnect(this);
        // The connections from this action to the window were dropped just before, so one press
        // runs only this handler. An open help page is closed first, then the new one is opened.
        connect(help, &QAction::triggered, this, [this] {
            HelpWindow::closeCurrent();
            HelpWindow::open(QStringLiteral("ap300b"), QStringLiteral(" 進貨驗收發票維護 操作說明 "), true,
                             this);
        });
    }

    QWidget *area = body();
    const SessionContext &session = SessionContext::current();
    auto *mark = label(QStringLiteral("< oe038 >"), QStringLiteral("programMarkLabel"), area);
    auto *title = label(QStringLiteral("未附發票進貨明細表"), QStringLiteral("titleLabel"), area);
    title->setStyleSheet(QStringLiteral("QLabel { font-size: 16pt; font-weight: bold; }"));
    auto *userCaption = label(QStringLiteral("使用者帳號"), QStringLiteral("userCaptionLabel"), area);
    auto *user = label(session.user_id, QStringLiteral("userLabel"), area);
    // label() has set the bare user number as the accessible name; this adds the caption, so that
    // the number makes sense when read aloud.
    user->setAccessibleName(QStringLiteral("使用者帳號 ") + session.user_id);

    auto *strip = new QGroupBox(QStringLiteral("請輸入查詢條件"), area);
    strip->setObjectName(QStringLiteral("conditionPanel"));
    strip->setAccessibleName(strip->title());
    m_store = new QLineEdit(strip);
    m_store->setObjectName(QStringLiteral("storeCondition"));
    // The limit counts wildcards too, as the typed text is used as a LIKE pattern.
    m_store->setMaxLength(6);
    m_slip = new QLineEdit(strip);
    m_slip->setObjectName(QStringLiteral("slipCondition"));
    m_slip->setMaxLength(12);
    auto *sortBox = new QGroupBox(QStringLiteral("依序排列"), strip);
    sortBox->setObjectName(QStringLiteral("sortBox"));
    sortBox->setAccessibleName(sortBox->title());
    auto *sortLayout = new QGridLayout(sortBox);
    const QStringList sorts = UninvoicedList::sortCaptions();
    // The buttons are added in the order of the captions, so the index of a button is its Sort
    // value. chosenSort and sortChoice both depend on this.
    for (int i = 0; i < sorts.size(); ++i) {
        auto *r = new QRadioButton(sorts.at(i), sortBox);
        r->setObjectName(QStringLiteral("sort%1").arg(i));
        r->setAccessibleName(sorts.at(i));
        // Two columns, filled top to bottom.
        sortLayout->addWidget(r, i % 3, i / 3);
        m_sorts << r;
    }
    // One choice is checked from the start; the buttons share a parent and exclude each other, so
    // one stays checked.
    m_sorts.at(int(UninvoicedList::Sort::SlipNo))->setChecked(true);
    m_find = button(QStringLiteral("查詢"), QStringLiteral("findButton"), QStringLiteral("查詢"), strip);
    m_leave =
        button(QStringLiteral("離開 Ctrl+Z"), QStringLiteral("leaveButton"), QStringLiteral("離開"), strip);
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->addWidget(label(QStringLiteral("店碼"), QStringLiteral("storeCaption"), strip, m_store));
    stripLayout->addWidget(m_store);
    stripLayout->addWidget(label(QStringLiteral("進貨單號"), QStringLiteral("slipCaption"), strip, m_slip));
    stripLayout->addWidget(m_slip);
    stripLayout->addWidget(sortBox);
    stripLayout->addWidget(m_find);
    stripLayout->addWidget(m_leave);
    stripLayout->addStretch();

    m_grid = new QTableView(area);
    m_grid->setObjectName(QStringLiteral("uninvoicedGrid"));
    m_grid->setAccessibleName(QStringLiteral("未附發票進貨明細"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: yellow; }"));
    QStringList captions;
    for (const Field &f : kListColumns)
        captions << u(f.caption);
    m_model = new QStandardItemModel(0, int(captions.size()), this);
    m_model->setHorizontalHeaderLabels(captions);
    // The base window gets the model and the view together, so both must exist by now.
    setResult(m_model, m_grid);

    auto *navigator = new QWidget(area);
    navigator->setObjectName(QStringLiteral("navigator"));
    navigator->setAccessibleName(QStringLiteral("資料瀏覽"));
    auto *navLayout = new QHBoxLayout(navigator);
    navLayout->setContentsMargins(0, 0, 0, 0);
    // The buttons call the base window's own record moves, so this class keeps no current row of
    // its own.
    const QList<std::pair<QString, void (WorkWindow::*)()>> moves{
        {QStringLiteral("首筆"), &WorkWindow::firstRecord},
        {QStringLiteral("上筆"), &WorkWindow::previousRecord},
        {QStringLiteral("下筆"), &WorkWindow::nextRecord},
        {QStringLiteral("末筆"), &WorkWindow::lastRecord}};
    for (int i = 0; i < moves.size(); ++i) {
        QPushButton *b =
            button(moves.at(i).first, QStringLiteral("navigator%1").arg(i), moves.at(i).first, navigator);
        connect(b, &QPushButton::clicked, this, moves.at(i).second);
        navLayout->addWidget(b);
        m_navigator << b;
    }
    navLayout->addStretch();

    auto *record = new QGroupBox(area);
    record->setObjectName(QStringLiteral("recordPanel"));
    record->setAccessibleName(QStringLiteral("發票資料"));
    auto *recordLayout = new QGridLayout(record);
    int i = 0;
    for (const Field &f : kRecordFields) {
        auto *e = new QLineEdit(record);
        const QString column = QLatin1String(f.column);
        e->setObjectName(column + QStringLiteral("Field"));
        e->setReadOnly(true);
        if (isAmount(column))
            e->setAlignment(Qt::AlignRight);
        // Three fields to a row, each taking a caption column and a field column. Field 4 (inv_no)
        // lands in row 1, with its caption in column 2 and its input in column 3.
        recordLayout->addWidget(label(u(f.caption), column + QStringLiteral("Caption"), record, e), i / 3,
                                (i % 3) * 2);
        recordLayout->addWidget(e, i / 3, (i % 3) * 2 + 1);
        // Keyed by column name, which lets showRow fill the fields without knowing their order.
        m_record.insert(column, e);
        ++i;
    }
    auto *legends = new QHBoxLayout;
    legends->addWidget(
        label(QStringLiteral("1:二聯 2:三聯 3:收據"), QStringLiteral("invoiceTypeLegend"), record));
    legends->addWidget(label(QStringLiteral("Y:應稅 N:免稅 "), QStringLiteral("taxLegend"), record));
    legends->addStretch();
    // After the loop i is 17 and the last field sits in row 5, so 17 / 3 + 1 puts the legends in
    // row 6, across all six columns.
    recordLayout->addLayout(legends, i / 3 + 1, 0, 1, 6);

    auto *top = new QHBoxLayout;
    top->addWidget(mark);
    top->addWidget(title);
    top->addStretch();
    top->addWidget(userCaption);
    top->addWidget(user);
    auto *layout = new QVBoxLayout(area);
    layout->addLayout(top);
    layout->addWidget(strip);
    layout->addWidget(m_grid, 1);
    layout->addWidget(navigator);
    layout->addWidget(record);

    for (QLineEdit *e : {m_store, m_slip})
        connect(e, &QLineEdit::returnPressed, this, &UninvoicedWindow::find);
    connect(m_find, &QPushButton::clicked, this, &UninvoicedWindow::find);
    connect(m_leave, &QPushButton::clicked, this, &QWidget::close);
    auto *leaveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    connect(leaveKey, &QShortcut::activated, this, &QWidget::close);

    // Done once, before the user can search, because each query binds this vendor number.
    m_list.loadVendor(session.bran_comp);
    rules().setMode(WorkWindowRules::ModeNone);
    m_store->setFocus();
}

// The fallback matches the default choice made in the constructor and also covers the case that no
// button is checked.
UninvoicedList::Sort UninvoicedWindow::chosenSort() const
{
    for (int i = 0; i < m_sorts.size(); ++i)
        if (m_sorts.at(i)->isChecked())
            return UninvoicedList::Sort(i);
    return UninvoicedList::Sort::SlipNo;
}

void UninvoicedWindow::find()
{
    // Cleared first, so that the count of an earlier search does not stand beside a search that
    // fails or finds nothing.
    rules().setStatus(QString());
    const UninvoicedList::Outcome outcome = m_list.query(m_store->text(), m_slip->text(), chosenSort());
    // The list object has already told the user why. The grid and the record fields keep the
    // earlier result.
    if (outcome != UninvoicedList::Outcome::Found)
        return;
    // Copied at the same moment as the grid is refilled, to keep the maps and the grid rows in
    // step.
    m_shown = m_list.rows();
    m_model->removeRows(0, m_model->rowCount());
    for (const QVariantMap &row : m_shown) {
        QList<QStandardItem *> items;
        for (const Field &f : kListColumns) {
            auto *item = new QStandardItem(shown(row, QLatin1String(f.column)));
            if (isAmount(QLatin1String(f.column)))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        // The model takes ownership of the items and deletes them when the rows are removed by the
        // next search.
        m_model->appendRow(items);
    }
    rules().setMode(WorkWindowRules::ModeQuery);
    set_ReadOnly();
    in_update();
    moveTo(0);
    showRow(0);
    rules().setStatus(UninvoicedList::foundText(m_list.count()));
}

// A row outside the list, such as -1 or row 0 of an empty result, gives an empty map and so clears
// each field instead of leaving the previous record's values.
void UninvoicedWindow::showRow(int row)
{
    const QVariantMap values = row >= 0 && row < int(m_shown.size()) ? m_shown[size_t(row)] : QVariantMap();
    for (auto it = m_record.cbegin(); it != m_record.cend(); ++it)
        it.value()->setText(shown(values, it.key()));
}

} // namespace ravo::invoices
