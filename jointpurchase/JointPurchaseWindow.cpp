/*
 * Runs the sign-off screen for joint-purchase delivery suggestion slips, leaving database work and
 * slip rules to JointPurchaseRules and editing, locking and key handling to the WorkWindow base. A
 * query fills m_headers, whose order matches the result grid row for row; selecting a row re-reads
 * that slip into m_header, and its lines go into m_lines. Editing reloads the slip and unlocks the
 * widgets, which m_fields maps by column name, so the same keys serve display, collection and
 * saving. Sign-off and withdrawal work on a copy of the header, and m_header takes the copy over
 * after the write succeeds. Closing the window sends the notices for the slips signed meanwhile.
 */
#include "jointpurchase/JointPurchaseWindow.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace ravo::jointpurchase {

namespace {

// Meant for ASCII names such as columns, object names and codes. Chinese captions must go through
// QStringLiteral or QString::fromUtf8, because Latin-1 conversion would turn each UTF-8 byte into
// a separate character.
QString s(const char *latin)
{
    return QString::fromLatin1(latin);
}

// Built twice: once for the base class before any member exists, and again in the constructor body
// to test the session's store type against fixedCompanyStoreTypes. It must therefore stay free of
// side effects and give the same answer both times.
WorkWindow::Options windowOptions()
{
    WorkWindow::Options o;
    // Assigns just the inherited rules part through a base reference; the fields that belong to
    // the window options keep their defaults and are filled in below.
    static_cast<WorkWindowRules::Options &>(o) = JointPurchaseRules::options();
    o.title = JointPurchaseRules::Title;
    o.localTables = JointPurchaseRules::localTables();
    o.fixedCompanyStoreTypes = {s("3"), s("4"), s("5")};
    return o;
}

// A supplier (store type "0") finds its slips with Enter; the query button stays off for it.
class KeepDisabled : public QObject
{
public:
    using QObject::QObject;

protected:
    // EnabledChange arrives after the state has changed, so an enabling call from anywhere is
    // undone here. The inner setEnabled(false) raises a second EnabledChange, which finds the
    // widget disabled and ends the recursion. The event itself is passed on as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isEnabled())
                w->setEnabled(false);
        }
        return QObject::eventFilter(watched, event);
    }
};

// A maxLength of 0 or less keeps Qt's default limit; the totals and the work state field use this
// because their text has no fixed column width.
QLineEdit *lineEdit(QWidget *parent, const QString &name, const QString &accessible, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QLabel *label(QWidget *parent, const QString &text, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text, parent);
    // The new label is already a child of parent when the count is taken, so the first one becomes
    // "label1". The count includes labels nested in child panels but starts again for each parent,
    // so the order of creation decides the names and the same name can occur in two panels.
    l->setObjectName(QStringLiteral("label%1").arg(parent->findChildren<QLabel *>().size()));
    l->setAccessibleName(text.simplified());
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// Text form of a database value for a field or grid cell. Null and invalid values become empty.
// Doubles are rounded to three decimals and lose trailing zeros, then a bare point: 12.5 goes
// "12.500" to "12.5", and 30 goes "30.000" to "30". The loop stops once the point is gone, so the
// zero of "30" survives.
QString shown(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.metaType().id() == QMetaType::Double) {
        QString t = QString::number(v.toDouble(), 'f', 3);
        while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
            t.chop(1);
        return t;
    }
    return v.toString().trimmed();
}

// One slip column with its widget. The column name is the key in the slip map and in m_fields and,
// with "Field" added, the object name. The width is a maximum number of characters, with 0 for no
// limit, and editable selects the field role given to the base class.
struct HeaderField
{
    const char *column;
    const char *caption;
    int width;
    bool editable;
};

// The order here is the order on screen, three fields to a grid row, so inserting an entry shifts
// those after it. The strings are UTF-8 and are converted with fromUtf8 when the widgets are
// built.
const HeaderField kHeader[] = {
    {"req_date", "預定收貨日", 7, true},
    {"app_yymm", "帳期", 5, true},
    {"pay_day", "票期", 3, true},
    {"bran_comp", "店碼", 6, false},
    {"slip_no", "單據號碼", 12, false},
    {"slip_date", "單據日期", 7, false},
    {"fcty_no", "供應商編號", 8, false},
    {"fcty_sign", "廠商簽認", 8, false},
    {"turn_ok", "已轉訂購單", 1, false},
    {"cancel_yn", "作廢碼", 1, false},
    {"dlv_comp_no", "配送商公司碼", 6, false},
    {"dlv_fcty_no", "配送商廠編", 8, false},
};

// Left to right this is the totals row under the lines. Leaving an editable entry starts a
// recalculation, and recomputeTotals writes the whole table back, so a column that computeTotals
// changes must be listed here to become visible.
const HeaderField kTotals[] = {
    {"nde_amt", "合計", 0, false},     {"de_pct", "扣%", 0, true},        {"de_amt", "折價(-)", 0, false},
    {"allow_amt", "扣款(-)", 0, true}, {"cut_amt", "扣款2(-)", 0, true},  {"com_price", "補價(+)", 0, true},
    {"tax_amt", "稅額(+)", 0, true},   {"total_amt", "總金額", 0, false},
};

} // namespace

// Builds the widgets by hand and registers them with the base class as conditions, data fields and
// result grid. The three connections are handed to the rules in the order central, company, local,
// which must match the JointPurchaseRules constructor since all three have the same type.
JointPurchaseWindow::JointPurchaseWindow(QWidget *parent)
    : WorkWindow(windowOptions(), parent),
      m_rules(Connections::instance().db(Connections::DBS0), Connections::instance().db(Connections::DBS),
              Connections::instance().db(Connections::DBS2))
{
    const SessionContext &session = SessionContext::current();
    // F4 voids without a place on the key bar; F2 is not offered (lines cannot be entered here).
    if (auto *bar = findChild<QMenuBar *>(QStringLiteral("functionKeyBar"))) {
        bar->removeAction(keyAction(4));
        bar->removeAction(keyAction(2));
    }
    removeAction(keyAction(2));
    keyAction(2)->setVisible(false);
    // The base class's own handler has to go first; otherwise F3 would start the edit without the
    // refusals that beginSlipEdit checks, and both handlers would run.
    disconnect(keyAction(3), &QAction::triggered, this, nullptr);
    connect(keyAction(3), &QAction::triggered, this, [this] { beginSlipEdit(); });
    if (session.store_type == QLatin1String("0")) {
        keyAction(3)->setVisible(false);
        queryButton()->installEventFilter(new KeepDisabled(this));
        queryButton()->setEnabled(false);
    }
    // Saving and abandoning an edit run through the sign-off and withdrawal buttons here, so the
    // base class's generic pair is not shown.
    saveButton()->hide();
    cancelButton()->hide();

    QWidget *area = body();
    auto *title = label(area, JointPurchaseRules::Title);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    m_workState = lineEdit(area, s("workStateField"), QStringLiteral("工作狀態"), 0);
    m_workState->setReadOnly(true);
    auto *strip = new QHBoxLayout;
    strip->addWidget(title, 1);
    strip->addWidget(label(area, QStringLiteral("< oe628 >")));
    strip->addWidget(m_workState);

    auto *query = new QGroupBox(QStringLiteral("查詢條件"), area);
    query->setObjectName(s("queryPanel"));
    query->setAccessibleName(QStringLiteral("查詢條件"));
    auto *ql = new QHBoxLayout(query);
    const std::tuple<const char *, const char *, int> conditions[] = {{"bran_comp", "店碼", 6},
                                                                      {"fcty_no", "供應商編號", 8},
                                                                      {"slip_no", "單據號碼", 12},
                                                                      {"slip_date", "單據日期", 7}};
    for (const auto &[column, caption, width] : conditions) {
        QLineEdit *e = lineEdit(query, s(column) + s("Condition"), QString::fromUtf8(caption), width);
        m_conditions.insert(s(column), e);
        ql->addWidget(label(query, QString::fromUtf8(caption), e));
        ql->addWidget(e);
    }
    // Only the stores' own types get their code as the fixed store condition; a supplier looks
    // through all its stores.
    if (windowOptions().fixedCompanyStoreTypes.contains(session.store_type))
        setCompanyField(m_conditions.value(s("bran_comp")), m_conditions.value(s("fcty_no")));
    else
        addConditionField(m_conditions.value(s("bran_comp")));
    for (const char *c : {"fcty_no", "slip_no", "slip_date"})
        addConditionField(m_conditions.value(s(c)));
    m_turned = new QCheckBox(QStringLiteral("已轉檔"), query);
    m_turned->setObjectName(s("turnedBox"));
    m_turned->setAccessibleName(QStringLiteral("已轉檔"));
    m_signed = new QCheckBox(QStringLiteral("已簽認"), query);
    m_signed->setObjectName(s("signedBox"));
    m_signed->setAccessibleName(QStringLiteral("已簽認"));
    ql->addWidget(m_turned);
    ql->addWidget(m_signed);
    // A slip turned into an order counts as signed, so ticking the first box ticks the second, and
    // the handler below clears the first when the second is cleared. Turned without signed can
    // thus not be selected. Each handler reacts to one direction of change, so the two do not
    // chase each other.
    connect(m_turned, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_signed->setChecked(true);
    });
    connect(m_signed, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            m_turned->setChecked(false);
    });

    m_resultGrid = new QTableView(area);
    m_resultGrid->setObjectName(s("resultGrid"));
    m_resultGrid->setAccessibleName(QStringLiteral("查詢結果"));
    m_resultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_resultGrid->verticalHeader()->hide();
    m_resultGrid->setMaximumHeight(140);
    m_result = new QStandardItemModel(0, 5, this);
    m_result->setHorizontalHeaderLabels({QStringLiteral("店碼"), QStringLiteral("單據號碼"),
                                         QStringLiteral("單據日期"), QStringLiteral("供應商編號"),
                                         QStringLiteral("廠商簽認")});
    setResult(m_result, m_resultGrid);

    auto *headerBox = new QGroupBox(area);
    headerBox->setObjectName(s("headerPanel"));
    headerBox->setAccessibleName(QStringLiteral("表頭"));
    auto *hg = new QGridLayout(headerBox);
    int i = 0;
    // Each field takes two grid columns, label then editor. Entry 4, for example, lands in row 4 /
    // 3 = 1 with its label in column (4 % 3) * 2 = 2 and its editor in column 3.
    for (const HeaderField &h : kHeader) {
        QLineEdit *e = lineEdit(headerBox, s(h.column) + s("Field"), QString::fromUtf8(h.caption), h.width);
        m_fields.insert(s(h.column), e);
        hg->addWidget(label(headerBox, QString::fromUtf8(h.caption), e), i / 3, (i % 3) * 2);
        hg->addWidget(e, i / 3, (i % 3) * 2 + 1);
        addDataField(e, h.editable ? FieldRole::Editable : FieldRole::Display);
        ++i;
    }
    // First free grid row after the fields, rounded up: twelve entries give (12 + 2) / 3 = 4,
    // below rows 0 to 3. The combo boxes and name labels are placed relative to it, so the header
    // table can grow without moving them by hand.
    const int row = (i + 2) / 3;
    m_payCode = new QComboBox(headerBox);
    m_payCode->setObjectName(s("payCodeList"));
    m_payCode->setAccessibleName(QStringLiteral("付款方式"));
    for (const char *c : {"M", "C", "O"})
        m_payCode->addItem(s(c), s(c));
    m_invoice = new QComboBox(headerBox);
    m_invoice->setObjectName(s("invoiceTypeList"));
    m_invoice->setAccessibleName(QStringLiteral("發票類別"));
    // The blank entry must stay first: showHeader falls back to index 0 when the slip has no type
    // or one that is not listed.
    m_invoice->addItem(QString(), QString());
    m_invoice->addItem(QStringLiteral("二聯式"), s("1"));
    m_invoice->addItem(QStringLiteral("三聯式"), s("2"));
    m_invoice->addItem(QStringLiteral("收據"), s("3"));
    m_department = new QComboBox(headerBox);
    m_department->setObjectName(s("departmentList"));
    m_department->setAccessibleName(QStringLiteral("廠商營運部門"));
    hg->addWidget(label(headerBox, QStringLiteral("付款方式"), m_payCode), row, 0);
    hg->addWidget(m_payCode, row, 1);
    hg->addWidget(label(headerBox, QStringLiteral("發票類別"), m_invoice), row, 2);
    hg->addWidget(m_invoice, row, 3);
    hg->addWidget(label(headerBox, QStringLiteral("(收據 : 免開發票)")), row, 4);
    hg->addWidget(label(headerBox, QStringLiteral("廠商營運部門"), m_department), row + 1, 0);
    hg->addWidget(m_department, row + 1, 1);
    hg->addWidget(label(headerBox, QStringLiteral("(例:09610)")), row + 1, 2);
    m_delivery = new QPushButton(QStringLiteral("..."), headerBox);
    m_delivery->setObjectName(s("deliveryButton"));
    m_delivery->setAccessibleName(QStringLiteral("配送商"));
    m_delivery->setAutoDefault(false);
    hg->addWidget(m_delivery, row + 1, 3);
    for (QComboBox *c : {m_payCode, m_invoice, m_department})
        addDataField(c, FieldRole::Editable);
    m_storeName = label(headerBox, QString());
    m_storeName->setAccessibleName(QStringLiteral("店名"));
    m_vendorName = label(headerBox, QString());
    m_vendorName->setAccessibleName(QStringLiteral("供應商名稱"));
    m_deliveryName = label(headerBox, QString());
    m_deliveryName->setAccessibleName(QStringLiteral("配送商名稱"));
    hg->addWidget(m_storeName, row + 2, 0, 1, 2);
    hg->addWidget(m_vendorName, row + 2, 2, 1, 2);
    hg->addWidget(m_deliveryName, row + 2, 4, 1, 2);

    m_linesGrid = new QTableView(area);
    m_linesGrid->setObjectName(s("linesGrid"));
    m_linesGrid->setAccessibleName(QStringLiteral("明細"));
    m_linesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_linesGrid->verticalHeader()->hide();
    m_lineModel = new QStandardItemModel(0, 13, this);
    m_lineModel->setHorizontalHeaderLabels(
        {QStringLiteral("項次"), QStringLiteral("單品條碼"), QStringLiteral("品   名"),
         QStringLiteral("規格"), QStringLiteral("單位"), QStringLiteral("採購量"), QStringLiteral("搭贈量"),
         QStringLiteral("進價"), QStringLiteral("折扣"), QStringLiteral("折價"), QStringLiteral("小計"),
         QStringLiteral("單價"), QStringLiteral("需求單號")});
    m_linesGrid->setModel(m_lineModel);

    auto *totals = new QHBoxLayout;
    for (const HeaderField &h : kTotals) {
        QLineEdit *e = lineEdit(area, s(h.column) + s("Field"), QString::fromUtf8(h.caption), 0);
        e->setAlignment(Qt::AlignRight);
        m_fields.insert(s(h.column), e);
        totals->addWidget(label(area, QString::fromUtf8(h.caption), e));
        totals->addWidget(e);
        addDataField(e, h.editable ? FieldRole::Editable : FieldRole::Display);
        // editingFinished comes with Enter or loss of focus, not with each keystroke, so
        // half-typed amounts are not calculated. Filling the field from code does not raise it.
        if (h.editable)
            connect(e, &QLineEdit::editingFinished, this, &JointPurchaseWindow::recomputeTotals);
    }

    auto button = [area](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, area);
        b->setObjectName(s(name));
        b->setAccessibleName(caption);
        b->setAutoDefault(false);
        return b;
    };
    m_signOff = button(QStringLiteral("廠商簽認"), "signOffButton");
    m_withdraw = button(QStringLiteral("取消簽認"), "withdrawButton");
    m_showLines = button(QStringLiteral("顯示明細"), "showLinesButton");
    m_deleteLines = button(QStringLiteral("刪除明細"), "deleteLinesButton");
    m_keepLines = new QCheckBox(QStringLiteral("保持顯示明細"), area);
    m_keepLines->setObjectName(s("keepLinesBox"));
    m_keepLines->setAccessibleName(QStringLiteral("保持顯示明細"));
    auto *buttons = new QHBoxLayout;
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_signOff, m_withdraw, m_showLines, m_deleteLines, m_keepLines})
        buttons->addWidget(w);
    buttons->addStretch();
    m_message = label(area, QString());
    m_message->setObjectName(s("messagePanel"));
    m_message->setAccessibleName(QStringLiteral("訊息"));
    auto *messageRow = new QHBoxLayout;
    messageRow->addWidget(label(area, QStringLiteral("訊息 :")));
    messageRow->addWidget(m_message, 1);

    auto *layout = new QVBoxLayout(area);
    layout->addLayout(strip);
    layout->addWidget(query);
    layout->addWidget(m_resultGrid);
    layout->addWidget(headerBox);
    layout->addLayout(buttons);
    layout->addWidget(m_linesGrid, 1);
    layout->addLayout(totals);
    layout->addLayout(messageRow);

    connect(m_signOff, &QPushButton::clicked, this, &JointPurchaseWindow::signOff);
    connect(m_withdraw, &QPushButton::clicked, this, &JointPurchaseWindow::withdrawSignOff);
    connect(m_showLines, &QPushButton::clicked, this, &JointPurchaseWindow::showLines);
    connect(m_deleteLines, &QPushButton::clicked, this, &JointPurchaseWindow::deleteLines);
    connect(m_delivery, &QPushButton::clicked, this, &JointPurchaseWindow::chooseDeliveryCompany);
    connect(&rules(), &WorkWindowRules::statusChanged, m_workState, &QLineEdit::setText);
    // The captured pointer refers to a string literal, which outlives the window, so capturing it
    // by value is enough for the later call.
    for (const char *date : {"req_date"})
        connect(m_fields.value(s(date)), &QLineEdit::editingFinished, this, [this, date] {
            QLineEdit *e = m_fields.value(s(date));
            e->setText(ImLib::normalizeRocDate(e->text().trimmed()));
        });
    // The result is dropped on purpose, since leavePeriod is declared to have shown its message
    // already. Outside an edit the field merely displays the stored period and is not checked.
    connect(m_fields.value(s("app_yymm")), &QLineEdit::editingFinished, this, [this] {
        if (rules().isEditing())
            m_rules.leavePeriod(m_fields.value(s("app_yymm"))->text());
    });
    // activated is raised by the user's choice and not by setCurrentIndex, so refilling the list
    // in showHeader or prepareEdit does not overwrite the pay days. leaveDepartment works on a
    // temporary header, from which just the pay days are copied back to the screen.
    connect(m_department, &QComboBox::activated, this, [this] {
        QVariantMap h = editedHeader();
        const QString refusal = JointPurchaseRules::leaveDepartment(h, m_departments, m_vendor);
        if (!refusal.isEmpty())
            Prompter::current().warn(refusal);
        else
            m_fields.value(s("pay_day"))->setText(shown(h.value(s("pay_day"))));
    });
    // Stays off until queryData has found at least one slip.
    m_signOff->setEnabled(false);
    m_fields.value(s("req_date"))->installEventFilter(this);
    m_linesGrid->installEventFilter(this);
}

// Watches two widgets for focus during an edit. Entering the receiving date shows the date hint
// and fills in open pay days; entering the lines warns about a missing department when the vendor
// requires one. The warning does not hold the focus back, as the event goes on to the base class
// either way.
bool JointPurchaseWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && rules().isEditing()) {
        if (watched == m_fields.value(s("req_date"))) {
            m_message->setText(QStringLiteral("請輸入民國年的日期型態"));
            // Pay days still open take the department's, else the vendor's default.
            QLineEdit *payDay = m_fields.value(s("pay_day"));
            // A pay day field that already holds text, even "0", is left alone. With a vendor
            // default of 30, a selected department with 45 gives 45, while a department with 0
            // leaves the 30.
            if (payDay->text().trimmed().isEmpty()) {
                const QString dept = m_department->currentData().toString();
                double days = m_vendor.payDays;
                for (const Department &d : m_departments)
                    if (d.dept_no == dept && d.payDays > 0)
                        days = d.payDays;
                payDay->setText(shown(days));
            }
        } else if (watched == m_linesGrid && m_vendor.check_pu_dept == QLatin1String("Y")) {
            const QString dept = m_department->currentData().toString().trimmed();
            if (dept.isEmpty() || dept == QLatin1String("00"))
                Prompter::current().warn(
                    QStringLiteral("請輸入 廠商營運部門!(該廠商主檔已被設定強制部門檢查)"));
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// Returns false for a database error alone. A refused query, for instance one without conditions,
// has been dealt with by showing its message and counts as done, as does an empty result.
bool JointPurchaseWindow::queryData(DbError *error)
{
    SlipConditions c;
    c.store = m_conditions.value(s("bran_comp"))->text();
    c.vendor = m_conditions.value(s("fcty_no"))->text();
    c.slipNo = m_conditions.value(s("slip_no"))->text();
    c.slipDate = m_conditions.value(s("slip_date"))->text();
    c.turned = m_turned->isChecked();
    c.signedOff = m_signed->isChecked();
    JointPurchaseRules::Found found = m_rules.find(c, SessionContext::current().bran_comp, error);
    if (error && error->isError())
        return false;
    // find receives the conditions by value, so c still holds the date as typed; the box is
    // brought to the normalised form separately.
    m_conditions.value(s("slip_date"))->setText(ImLib::normalizeRocDate(c.slipDate.trimmed()));
    m_result->removeRows(0, m_result->rowCount());
    // m_headers and the grid rows must change together, because lockKeyOf and showRow use the
    // grid's row number as an index into m_headers.
    m_headers = std::move(found.headers);
    if (!found.refusal.isEmpty()) {
        Prompter::current().warn(found.refusal);
        m_signOff->setEnabled(false);
        return true;
    }
    for (const QVariantMap &h : m_headers) {
        QList<QStandardItem *> row;
        for (const char *col : {"bran_comp", "slip_no", "slip_date", "fcty_no", "fcty_sign"})
            row << new QStandardItem(h.value(s(col)).toString());
        m_result->appendRow(row);
    }
    m_message->setText(QStringLiteral("計選出: ") + QString::number(m_headers.size()) +
                       QStringLiteral(" 筆 "));
    if (m_headers.empty())
        Prompter::current().inform(JointPurchaseRules::NothingFound);
    m_signOff->setEnabled(!m_headers.empty());
    return true;
}

// Uses the same key function as voiding, so an edit and a void of one slip compete for the same
// lock. A row outside the list, such as -1, gives an empty key.
QString JointPurchaseWindow::lockKeyOf(int row) const
{
    return row >= 0 && row < int(m_headers.size()) ? JointPurchaseRules::lockKey(m_headers[size_t(row)])
                                                   : QString();
}

// Reads the slip again by store and slip id instead of showing the copy from the query, which may
// have aged. An invalid row or a failed read leaves m_header empty, and showHeader then blanks the
// fields.
void JointPurchaseWindow::showRow(int row)
{
    m_header.reset();
    m_lines.clear();
    if (row >= 0 && row < int(m_headers.size())) {
        DbError error;
        const QVariantMap &h = m_headers[size_t(row)];
        m_header = m_rules.header(h.value(s("bran_comp")).toString(), h.value(s("slip_id")).toInt(), &error);
        if (error)
            Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    }
    showHeader(m_header.value_or(QVariantMap{}));
    if (m_keepLines->isChecked())
        showLines();
    else
        m_lineModel->removeRows(0, m_lineModel->rowCount());
}

// Keys missing from the map give empty fields, so an empty map clears the panel, and the name
// lookup is skipped for it. A code unknown to a combo box gives -1 from findData, which qMax turns
// into the first entry: "M" for the payment code and blank for the invoice type.
void JointPurchaseWindow::showHeader(const QVariantMap &header)
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        it.value()->setText(shown(header.value(it.key())));
    m_payCode->setCurrentIndex(
        qMax(0, m_payCode->findData(header.value(s("pay_code")).toString().trimmed())));
    m_invoice->setCurrentIndex(
        qMax(0, m_invoice->findData(header.value(s("invi_type")).toString().trimmed())));
    // Outside an edit the list holds just the slip's own department code. The choices are loaded
    // in prepareEdit, which therefore has to fill the list after calling this method.
    m_department->clear();
    const QString dept = header.value(s("fcty_dept_no")).toString().trimmed();
    m_department->addItem(dept, dept);
    JointPurchaseRules::Names names;
    if (!header.isEmpty())
        names = m_rules.names(header);
    m_storeName->setText(names.store);
    m_vendorName->setText(names.vendor);
    m_deliveryName->setText(names.delivery);
}

// Does nothing without a current slip. Otherwise it replaces m_lines, which the totals and the
// sign-off also use, so the lines matter beyond their display.
void JointPurchaseWindow::showLines()
{
    if (!m_header)
        return;
    DbError error;
    m_lines = m_rules.lines(m_header->value(s("bran_comp")).toString(), m_header->value(s("slip_id")).toInt(),
                            &error);
    if (error)
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    showLineRows();
}

// The cells must follow the thirteen header labels set in the constructor: eleven columns straight
// from the line, then the calculated unit price, then the source slip number. The model takes
// ownership of the items.
void JointPurchaseWindow::showLineRows()
{
    m_lineModel->removeRows(0, m_lineModel->rowCount());
    for (const QVariantMap &l : m_lines) {
        QList<QStandardItem *> row;
        for (const char *col : {"slip_seq", "item_no", "item_nbname", "item_spec", "unit_1", "sug_qty",
                                "sent_qty", "in_amt", "dist", "down_price", "sub_amt"})
            row << new QStandardItem(shown(l.value(s(col))));
        row << new QStandardItem(JointPurchaseRules::unitPriceText(l));
        row << new QStandardItem(shown(l.value(s("src_slip_no"))));
        m_lineModel->appendRow(row);
    }
}

// Removes nothing: lines cannot be deleted from an existing slip here, so the button just explains
// why, with a different text when the grid is empty.
void JointPurchaseWindow::deleteLines()
{
    Prompter::current().inform(m_lineModel->rowCount() == 0 ? QStringLiteral("無資料可刪除")
                                                            : QStringLiteral("新增單據狀態下 才可刪除明細"));
}

// Shared by F3 and the sign-off button. An edit already under way counts as success, so signing
// off keeps the values entered so far. editRecord's outcome is read from the mode afterwards, and
// callers must stop when this returns false.
bool JointPurchaseWindow::beginSlipEdit()
{
    if (rules().isEditing())
        return true;
    const QString refusal = JointPurchaseRules::editRefusal(m_header);
    if (!refusal.isEmpty()) {
        Prompter::current().warn(refusal);
        return false;
    }
    editRecord();
    return rules().mode() == WorkWindowRules::ModeEdit;
}

// Reloads the slip so that the edit starts from the stored state, then fetches the lines, the
// vendor settings and the departments that the focus and department handlers rely on. If the slip
// can no longer be read, m_header stays empty and the rest is skipped.
void JointPurchaseWindow::prepareEdit()
{
    if (!m_header)
        return;
    DbError error;
    m_header = m_rules.header(m_header->value(s("bran_comp")).toString(),
                              m_header->value(s("slip_id")).toInt(), &error);
    if (!m_header) {
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
        return;
    }
    showHeader(*m_header);
    showLines();
    const QString store = m_header->value(s("bran_comp")).toString();
    const QString vendor = m_header->value(s("fcty_no")).toString();
    m_vendor = m_rules.vendorSettings(vendor);
    m_departments = m_rules.departments(store, vendor);
    m_department->clear();
    m_department->addItem(QString(), QString());
    for (const Department &d : m_departments)
        m_department->addItem(d.dept_no + QLatin1Char(' ') + d.dept_name, d.dept_no);
    // A code not among the vendor's departments selects the blank entry at index 0, so
    // editedHeader then delivers an empty department until the user picks one.
    const int current = m_department->findData(m_header->value(s("fcty_dept_no")).toString().trimmed());
    m_department->setCurrentIndex(qMax(0, current));
    // Comes last because it reads both the filled fields and m_lines.
    recomputeTotals();
}

// Starts from the loaded slip so that columns without a widget, such as slip_id, are carried
// along, then overlays what is on screen. Field values arrive as trimmed strings, even for
// amounts, so users of the map must convert them. m_header itself is not touched, which lets a
// failed save fall back on it.
QVariantMap JointPurchaseWindow::editedHeader() const
{
    QVariantMap h = m_header.value_or(QVariantMap{});
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const QString t = it.value()->text().trimmed();
        h.insert(it.key(), t);
    }
    h.insert(s("pay_code"), m_payCode->currentData().toString());
    h.insert(s("invi_type"), m_invoice->currentData().toString());
    h.insert(s("fcty_dept_no"), m_department->currentData().toString());
    return h;
}

// Limited to an edit, so that a slip being viewed shows its stored totals and not freshly
// calculated ones. setText does not raise editingFinished, so writing the fields back does not
// call this again.
void JointPurchaseWindow::recomputeTotals()
{
    if (!rules().isEditing())
        return;
    QVariantMap h = editedHeader();
    JointPurchaseRules::computeTotals(h, m_lines);
    for (const HeaderField &f : kTotals)
        m_fields.value(s(f.column))->setText(shown(h.value(s(f.column))));
}

// Common end of a saved sign-off and of a withdrawal, successful or not: the fields are locked
// again and the focus returns to the store condition for the next query.
void JointPurchaseWindow::endEdit(const QString &status)
{
    set_ReadOnly();
    in_update();
    m_workState->setText(status);
    m_conditions.value(s("bran_comp"))->setFocus();
}

// Can be pressed without F3, as it starts the edit itself. The checks and the write use copies, so
// a refusal or a failed save leaves m_header and m_lines as they were. After refusals the method
// returns without cancelling the edit, and the user can correct the entries and press again.
void JointPurchaseWindow::signOff()
{
    if (!beginSlipEdit())
        return;
    // Brings the calculated amounts up to date with the fields and lines before editedHeader
    // collects them, since the header is saved with the totals on screen.
    recomputeTotals();
    QVariantMap header = editedHeader();
    std::vector<QVariantMap> lines = m_lines;
    const QString user = SessionContext::current().user_id;
    m_workState->setText(QStringLiteral("存檔中,請稍後..."));
    m_message->setText(QStringLiteral("開始存檔..."));
    const QStringList refused = m_rules.prepareSignOff(header, lines, user);
    if (!refused.isEmpty()) {
        for (const QString &m : refused)
            Prompter::current().warn(m);
        return;
    }
    m_message->setText(QStringLiteral("儲存主檔資料..."));
    // writeSlip has to use the connection passed in, so that the lines and the header fall into
    // the transaction that save manages. The captured references stay valid because save returns
    // its result before they go out of scope.
    const bool saved = rules().save([&](const Db &db, DbError *error) {
        return JointPurchaseRules::writeSlip(db, header, lines, error);
    });
    if (!saved) {
        Prompter::current().warn(JointPurchaseRules::SaveFailed);
        return;
    }
    DbError error;
    // Runs after the slip is written, so an error here is reported but does not undo the sign-off.
    // The entry made here is what sendNotices works from when the window closes.
    if (!m_rules.listForNotice(header, &error))
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    m_header = header;
    m_lines = lines;
    endEdit(JointPurchaseRules::SignedText);
    showHeader(header);
}

// Unlike the sign-off, this does not start an edit; F3 must have been pressed. Any failure,
// whether a refused check or a failed write, ends the edit and puts the loaded slip back on
// screen.
void JointPurchaseWindow::withdrawSignOff()
{
    if (rules().mode() != WorkWindowRules::ModeEdit) {
        Prompter::current().inform(JointPurchaseRules::PressF3First);
        return;
    }
    QVariantMap header = editedHeader();
    const QStringList refused = m_rules.prepareWithdrawal(header, SessionContext::current().user_id);
    bool saved = false;
    if (refused.isEmpty())
        saved = rules().save([&](const Db &db, DbError *error) {
            // The empty line list means that just the header is written; withdrawing does not
            // alter the lines.
            return JointPurchaseRules::writeSlip(db, header, {}, error);
        });
    if (!saved) {
        // Refusals carry their own messages. The general failure text is kept for the case where
        // the checks passed and the write did not.
        for (const QString &m : refused)
            Prompter::current().warn(m);
        if (refused.isEmpty())
            Prompter::current().warn(JointPurchaseRules::WithdrawFailed);
        rules().cancel([this] { discardEdits(); }, true);
        endEdit(QString());
        m_message->clear();
        return;
    }
    Prompter::current().inform(JointPurchaseRules::Withdrawn);
    m_header = header;
    m_message->clear();
    endEdit(QString());
    showHeader(header);
}

// Handed to the rules' cancel as the undo step: it redraws from m_header, which still holds the
// slip as last loaded because edits live in the widgets until a save succeeds.
void JointPurchaseWindow::discardEdits()
{
    showHeader(m_header.value_or(QVariantMap{}));
}

// Voids the current slip. The cheap checks on the loaded header come first, then the right, then
// the lock, and the question last, so the user is not asked about something that would be refused
// anyway.
void JointPurchaseWindow::removeCurrent()
{
    if (!m_header) {
        Prompter::current().inform(QStringLiteral("無資料可作廢"));
        return;
    }
    if (m_header->value(s("cancel_yn")).toString().trimmed() == QLatin1String("Y")) {
        Prompter::current().inform(QStringLiteral("此單據已經作廢 , 不可重複執行"));
        return;
    }
    if (m_header->value(s("turn_ok")).toString().trimmed() == QLatin1String("Y")) {
        Prompter::current().inform(QStringLiteral("此單據已經轉檔 , 無法作廢"));
        return;
    }
    // The key is hidden but not open to everybody: it needs the delete right and the slip's lock.
    ImLib &lib = ImLib::instance();
    if (!lib.checkPermission(JointPurchaseRules::ProgramId, s("delete"))) {
        Prompter::current().warn(JointPurchaseRules::NoVoidRight);
        return;
    }
    const QString key = JointPurchaseRules::lockKey(*m_header);
    const WorkWindowRules::Options &o = rules().options();
    // Taken before the question and held while it is open, so no one else who respects the lock
    // can edit the slip meanwhile. From here on every way out must release it: the success branch
    // does so itself, and a declined question or a failed void reaches the unlock at the end.
    if (!lib.lockRecord(o.lockTable, key, o.lockRemark, o.programId, SessionContext::current().user_id)) {
        Prompter::current().warn(WorkWindowRules::LockedText);
        return;
    }
    if (Prompter::current().confirm(JointPurchaseRules::VoidQuestion)) {
        DbError error;
        if (m_rules.voidSlip(*m_header, &error)) {
            lib.unlockRecord(o.lockTable, key);
            // The whole result list is dropped, since it still describes the slip as it was before
            // voiding. Moving to row -1 clears the current record, and a new query is needed to go
            // on.
            m_headers.clear();
            m_result->removeRows(0, m_result->rowCount());
            moveTo(-1);
            rules().setMode(WorkWindowRules::ModeNone);
            in_update();
            Prompter::current().inform(JointPurchaseRules::VoidDone);
            return;
        }
        if (error)
            Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    }
    lib.unlockRecord(o.lockTable, key);
}

// Offers the delivery companies for the slip's store, with the session company as the supplier.
// The choice goes into the display fields and not into the database; editedHeader picks it up from
// there at the next sign-off.
void JointPurchaseWindow::chooseDeliveryCompany()
{
    if (rules().mode() != WorkWindowRules::ModeEdit || !m_header) {
        Prompter::current().inform(JointPurchaseRules::PressF3First);
        return;
    }
    DbError error;
    const std::vector<DeliveryCompany> companies = m_rules.deliveryCompanies(
        m_header->value(s("bran_comp")).toString(), SessionContext::current().bran_comp, &error);
    if (error) {
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
        return;
    }
    QDialog panel(this);
    panel.setObjectName(s("deliveryPanel"));
    panel.setWindowTitle(QStringLiteral("配送商"));
    panel.setAccessibleName(QStringLiteral("配送商"));
    auto *grid = new QTableView(&panel);
    grid->setObjectName(s("deliveryGrid"));
    grid->setAccessibleName(QStringLiteral("配送商"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *model = new QStandardItemModel(0, 4, &panel);
    model->setHorizontalHeaderLabels({QStringLiteral("配送商公司碼"), QStringLiteral("配送商廠編"),
                                      QStringLiteral("名稱"), QStringLiteral("商區")});
    for (const DeliveryCompany &d : companies)
        model->appendRow({new QStandardItem(d.comp_no), new QStandardItem(d.fcty_no),
                          new QStandardItem(d.name), new QStandardItem(d.area)});
    grid->setModel(model);
    if (model->rowCount() > 0)
        grid->setCurrentIndex(model->index(0, 0));
    auto *pick = new QPushButton(QStringLiteral("選取"), &panel);
    pick->setObjectName(s("pickButton"));
    pick->setAccessibleName(QStringLiteral("選取"));
    auto *close = new QPushButton(QStringLiteral("關閉"), &panel);
    close->setObjectName(s("closeButton"));
    close->setAccessibleName(QStringLiteral("關閉"));
    auto *layout = new QVBoxLayout(&panel);
    layout->addWidget(grid);
    auto *row = new QHBoxLayout;
    row->addWidget(pick);
    row->addWidget(close);
    layout->addLayout(row);
    // Grid rows match companies by index because the model is filled in the same order and is not
    // sorted. With an empty list the current row is -1 and the panel stays open. Capturing by
    // reference is sound here since exec blocks until the panel closes and the connections end
    // with it.
    auto take = [&] {
        const int r = grid->currentIndex().row();
        if (r < 0)
            return;
        m_fields.value(s("dlv_comp_no"))->setText(companies[size_t(r)].comp_no);
        m_fields.value(s("dlv_fcty_no"))->setText(companies[size_t(r)].fcty_no);
        m_deliveryName->setText(companies[size_t(r)].name);
        panel.accept();
    };
    connect(pick, &QPushButton::clicked, &panel, take);
    connect(grid, &QTableView::doubleClicked, &panel, take);
    connect(close, &QPushButton::clicked, &panel, &QDialog::reject);
    panel.exec();
}

// Lets the base class decide first, because a refused close must not send anything. The flag is
// set before sending, so a further close event, during the pauses between notices or after an
// error, does not send them a second time.
void JointPurchaseWindow::closeEvent(QCloseEvent *event)
{
    WorkWindow::closeEvent(event);
    if (!event->isAccepted() || m_noticesSent)
        return;
    m_noticesSent = true;
    const SessionContext &session = SessionContext::current();
    DbError error;
    m_rules.sendNotices(session.user_id, session.bran_comp, &error);
    if (error)
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
}

} // namespace ravo::jointpurchase
