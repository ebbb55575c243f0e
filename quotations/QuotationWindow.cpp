/*
 * Runs the quotation screen: query stored items, enter or correct an item, edit its quotation
 * lines, send and print them. Decisions sit in a QuotationRules object; the window copies field
 * text into it, calls it, and repaints when its signals arrive. The constructor creates the rules
 * first, then the three panels, then the signal connections, because the panels read the rules'
 * line model and the refresh code needs the widgets. One map of buttons keyed by plain caption
 * ties the panels to the code that enables them, and the m_showing flag stops field-leave handlers
 * from running inside one another.
 */
#include "quotations/QuotationWindow.h"

#include "foundation/Connections.h"
#include "foundation/SessionContext.h"
#include "quotations/QuotationPrintWindow.h"
#include "salesinfo/CategoryPickers.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QCloseEvent>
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace ravo::quotations {

namespace {

using Focus = QuotationRules::Focus;

// Every Chinese literal has to pass through here, because the text is UTF-8 and QLatin1String
// would turn each byte into a separate character. Column and object names are plain ASCII, so they
// can use QLatin1String.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

WorkWindow::Options windowOptions()
{
    WorkWindow::Options o;
    o.programId = QuotationRules::ProgramId;
    o.functionName = QuotationRules::Title;
    o.title = QuotationRules::Title;
    return o;
}

// The accessible name is the text with runs of blanks collapsed, so a heading padded with spaces
// reads as one short phrase. A label created empty, such as hintBar, falls back to its object name
// until the caller sets something better.
QLabel *label(QWidget *parent, const QString &text, const QString &name, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAccessibleName(text.simplified().isEmpty() ? name : text.simplified());
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// A maxLength of 0 means no limit. It must not reach setMaxLength, which would then accept no text
// at all; modify_time relies on this for its 19-character timestamp.
QLineEdit *edit(QWidget *parent, const QString &name, int maxLength, const QString &accessible)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setAccessibleName(accessible);
    return e;
}

// Serves two purposes in buildLines: it supplies the header captions and it is the list of columns
// left visible. A model field missing here stays hidden in the grid, so adding a pair both names
// and shows a column.
const QList<std::pair<const char *, const char *>> kLineCaptions{
    {"bran_comp", "客戶店碼"},  {"bran_bname", "店別名稱"}, {"fcty_no", "廠商編號"},
    {"cust_item", "商品貨號"},  {"base_ord", "最低訂量"},   {"price", "單價"},
    {"dist", "折扣"},           {"trans_way", "交易方式"},  {"sent_bas", "搭贈基準數"},
    {"sent_qty", "搭贈量"},     {"quot_type", "報價型別"},  {"ctrl_code2", "報價碼"},
    {"rtn_remark", "客戶回應"}, {"rtn_desc", "回應訊息"},   {"hope_price", "建議價格"},
    {"rtn_date", "日期"},
};

// Keyed by line field name and shown in the hint bar when the grid's current cell moves to that
// column while a line is being edited. Columns without an entry leave the previous hint standing.
const QHash<QString, QString> kLineHints{
    {QStringLiteral("fcty_no"), s("請輸入對店家的 廠商編號 ")},
    {QStringLiteral("base_ord"), s("請輸入 最低訂量")},
    {QStringLiteral("price"), s("請輸入 單價")},
    {QStringLiteral("dist"), s("請輸入 折扣率 → ( 0.1 ~ 1.0 )")},
    {QStringLiteral("trans_way"), s("請輸入 交易方式 → P - 買斷  E - 可退  S - 寄售")},
    {QStringLiteral("sent_bas"),
     s("請輸入 搭贈基準數 例如 ：買 24 送 1 → 這 24 就是【搭贈基準數】, 1 則為【搭贈量】")},
    {QStringLiteral("sent_qty"), s("請輸入 搭贈量")},
};

} // namespace

// Order matters here: buildLines hands m_rules->lines() to the grid, so the rules must exist
// before the panels, and syncMode and showItem at the end touch widgets from all of them.
QuotationWindow::QuotationWindow(QWidget *parent) : WorkWindow(windowOptions(), parent)
{
    m_rules = std::make_unique<QuotationRules>(Connections::instance().db(Connections::DBS0),
                                               Prompter::current(), Clock::current());
    // The window has its own buttons; of the key bar only help stays.
    for (int key = 2; key <= 12; ++key) {
        // Hiding an action takes it off the bar, and removing it from the window also detaches its
        // shortcut, so the function key no longer triggers anything through this window.
        if (QAction *a = keyAction(key)) {
            a->setVisible(false);
            removeAction(a);
        }
    }
    for (QPushButton *b : {queryButton(), saveButton(), cancelButton(), exitButton()})
        b->hide();

    QWidget *area = body();
    auto *layout = new QVBoxLayout(area);
    auto *heading = new QHBoxLayout;
    auto *title = label(area, QuotationRules::Title, QStringLiteral("titleLabel"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    heading->addWidget(title);
    heading->addWidget(label(area, QStringLiteral("< oe040 >"), QStringLiteral("programIdLabel")));
    heading->addWidget(label(area, QuotationRules::Version, QStringLiteral("versionLabel")));
    heading->addWidget(label(area, s("使用者帳號"), QStringLiteral("userCaption")));
    heading->addWidget(label(area, SessionContext::current().user_id, QStringLiteral("userLabel")));
    m_titleHint = label(area, s("建議 : 舊單品亦可利用本功能隨時報價"), QStringLiteral("titleHint"));
    heading->addWidget(m_titleHint, 1);
    layout->addLayout(heading);

    buildQuery(area);
    buildItem(area);
    buildLines(area);
    m_hint = label(area, QString(), QStringLiteral("hintBar"));
    m_hint->setAccessibleName(s("提示"));
    layout->addWidget(m_hint);

    // Parented to the window and not to body(), because showEvent disables body() while the panel
    // is open. As a child of body() its own close button would be disabled too.
    m_correctionPanel = new QGroupBox(s("未審核通過單品"), this);
    m_correctionPanel->setObjectName(QStringLiteral("correctionPanel"));
    m_correctionPanel->setAccessibleName(m_correctionPanel->title());
    m_correctionList = new QListWidget(m_correctionPanel);
    m_correctionList->setObjectName(QStringLiteral("correctionList"));
    m_correctionList->setAccessibleName(s("條碼 ↓ 審核碼 ↓"));
    auto *correctionText = label(m_correctionPanel, QString(), QStringLiteral("correctionText"));
    correctionText->setAccessibleName(s("未審核通過單品"));
    auto *close = addButton(m_correctionPanel, s("關閉"), "correctionClose");
    auto *cl = new QVBoxLayout(m_correctionPanel);
    cl->addWidget(
        label(m_correctionPanel, s("條碼 ↓         審核碼 ↓"), QStringLiteral("correctionHeading")));
    cl->addWidget(m_correctionList);
    cl->addWidget(correctionText);
    cl->addWidget(close);
    m_correctionPanel->hide();
    // The body must be enabled before the focus call, since setFocus does nothing on a widget
    // whose parent is disabled.
    connect(close, &QPushButton::clicked, this, [this] {
        m_correctionPanel->hide();
        body()->setEnabled(true);
        m_qBarcode->setFocus();
    });

    // Connected only after the panels are built, as these slots use the fields, buttons and hint
    // label at once. Rules code called from a button handler therefore repaints the window before
    // the handler's next statement, as long as it emits directly.
    connect(m_rules.get(), &QuotationRules::modeChanged, this, &QuotationWindow::syncMode);
    connect(m_rules.get(), &QuotationRules::itemChanged, this, &QuotationWindow::showItem);
    connect(m_rules.get(), &QuotationRules::statusChanged, this, [this](const QString &t) {
        rules().setStatus(t);
        statusPanel()->setText(t);
    });
    connect(m_rules.get(), &QuotationRules::hintChanged, m_hint, &QLabel::setText);
    connect(m_rules.get(), &QuotationRules::focusRequested, this, &QuotationWindow::focusOn);

    // The unverified hint blinks while an item waiting for verification is edited.
    m_blink = new QTimer(this);
    m_blink->setObjectName(QStringLiteral("blinkTimer"));
    m_blink->setInterval(1800);
    // Each tick flips the red label, so with an interval of 1800 ms one full on and off cycle
    // takes 3.6 seconds. It needs a current item with a barcode and an empty verify_ok; as soon as
    // that fails, the next tick hides the label. The title hint changes colour on every tick
    // regardless.
    connect(m_blink, &QTimer::timeout, this, [this] {
        const bool waiting = m_rules->mode() != QLatin1String("0") && m_rules->hasItem() &&
                             !m_rules->itemText(QStringLiteral("item_no")).isEmpty() &&
                             m_rules->itemText(QStringLiteral("verify_ok")).isEmpty();
        m_unverified->setVisible(waiting && !m_unverified->isVisible());
        const bool magenta = m_titleHint->property("magenta").toBool();
        m_titleHint->setProperty("magenta", !magenta);
        m_titleHint->setStyleSheet(magenta ? QString() : QStringLiteral("QLabel { color: magenta; }"));
    });
    // Every 15 seconds a small query goes to DBS0, the connection the rules work on, and its
    // result is dropped. The timer runs from showEvent until an accepted close.
    m_keepAlive = new QTimer(this);
    m_keepAlive->setObjectName(QStringLiteral("keepAliveTimer"));
    m_keepAlive->setInterval(15000);
    connect(m_keepAlive, &QTimer::timeout, this, [] {
        Connections::instance().db(Connections::DBS0).scalar(QStringLiteral("select count(*) from misctl"));
    });
    syncMode();
    showItem();
}

QuotationWindow::~QuotationWindow() = default;

// Registers the button under its caption without ampersands and outer blanks, so "查詢(&Q)" is
// stored as "查詢(Q)". Callers look buttons up by that plain form, so a caption change must be
// repeated in every lookup.
QPushButton *QuotationWindow::addButton(QWidget *parent, const QString &caption, const char *name,
                                        const QString &hint)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    const QString plain = QString(caption).remove(QLatin1Char('&')).trimmed();
    b->setAccessibleName(plain);
    // Without this, buttons in a dialog can become the default button and react to Enter, which
    // the query fields use to start a search.
    b->setAutoDefault(false);
    m_buttons.insert(plain, b);
    // Only buttons with a hint get the event filter; eventFilter shows the text from m_hints when
    // the mouse enters. An empty hint leaves the hint bar as it was.
    if (!hint.isEmpty()) {
        m_hints.insert(b, hint);
        b->installEventFilter(this);
    }
    return b;
}

// Enter in any of the three fields does the same as the query button. All three may stay empty, in
// which case query passes empty strings to the rules.
void QuotationWindow::buildQuery(QWidget *area)
{
    auto *box = new QGroupBox(s("查詢已報價資料"), area);
    box->setObjectName(QStringLiteral("queryPanel"));
    box->setAccessibleName(box->title());
    m_qBarcode = edit(box, QStringLiteral("barcodeQuery"), 13, s("條碼"));
    m_qVendor = edit(box, QStringLiteral("vendorQuery"), 8, s("廠商編號"));
    m_qStore = edit(box, QStringLiteral("storeQuery"), 6, s("客戶店碼"));
    m_choice = new QComboBox(box);
    m_choice->setObjectName(QStringLiteral("choiceBox"));
    m_choice->setAccessibleName(s("查詢已報價資料"));
    // The order of these entries is fixed by query, which maps index 0 to Unapproved, 1 to
    // Approved and anything else to All. Index 2 is preselected, so a first search is not narrowed
    // by approval.
    m_choice->addItems({s("審核未核准品項(不含拒絕登錄單品)"), s("審核核准品項"), s("全部")});
    m_choice->setCurrentIndex(2);
    m_queryButton = addButton(box, s("查詢(&Q)"), "queryPanelButton");
    auto *g = new QGridLayout(box);
    g->addWidget(label(box, s("條碼"), QStringLiteral("barcodeQueryCaption"), m_qBarcode), 0, 0);
    g->addWidget(m_qBarcode, 0, 1);
    g->addWidget(label(box, s("廠商編號"), QStringLiteral("vendorQueryCaption"), m_qVendor), 0, 2);
    g->addWidget(m_qVendor, 0, 3);
    g->addWidget(label(box, s("客戶店碼"), QStringLiteral("storeQueryCaption"), m_qStore), 0, 4);
    g->addWidget(m_qStore, 0, 5);
    g->addWidget(m_choice, 1, 0, 1, 3);
    g->addWidget(label(box, s("< 可不輸入任何條件直接按【查詢鍵】查詢 >"), QStringLiteral("queryNote")), 1, 3,
                 1, 2);
    g->addWidget(m_queryButton, 1, 5);
    for (QLineEdit *e : {m_qBarcode, m_qVendor, m_qStore})
        connect(e, &QLineEdit::returnPressed, this, &QuotationWindow::query);
    connect(m_queryButton, &QPushButton::clicked, this, &QuotationWindow::query);
    area->layout()->addWidget(box);
}

// Creates the item fields from a table, keyed in m_fields by column name, so showItem,
// takeItemFields and syncMode can loop over them. The fields are not bound to the rules: text
// moves down only through takeItemFields and up only through showItem.
void QuotationWindow::buildItem(QWidget *area)
{
    auto *box = new QGroupBox(s("單品資料"), area);
    box->setObjectName(QStringLiteral("itemPanel"));
    box->setAccessibleName(box->title());
    auto *g = new QGridLayout(box);
    struct F
    {
        const char *column;
        const char *caption;
        int max;
    };
    // The position in this list decides the place on the grid, and the number is the longest text
    // accepted, with 0 for no limit. Reordering entries also moves the notes and picker buttons
    // attached to some of them.
    const F fields[] = {
        {"comp_no", "公司碼", 6},      {"item_no", "單品條碼", 13},     {"class", "分類編號", 8},
        {"item_name", "單品名稱", 30}, {"item_nbname", "單品簡稱", 20}, {"item_spec", "規格", 6},
        {"unit_1", "單位", 2},         {"pack_qty1", "每箱數量", 8},    {"ins_date", "新增日期", 7},
        {"mod_date", "修改日期", 7},   {"modify_time", "修改時間", 0},  {"delete_cod", "刪除碼", 1},
        {"join_ok", "引進碼", 1},      {"verify_ok", "審核碼", 1}};
    int r = 0, c = 0;
    for (const F &f : fields) {
        const QString column = QLatin1String(f.column);
        auto *e = edit(box, QStringLiteral("item_") + column, f.max, s(f.caption));
        // Everything starts closed; syncMode opens the entry fields when the mode allows it.
        // Columns outside itemEntryFields, such as dates stamped elsewhere, are never opened by
        // it.
        e->setReadOnly(true);
        m_fields.insert(column, e);
        g->addWidget(label(box, s(f.caption), QStringLiteral("caption_") + column, e), r, c);
        g->addWidget(e, r, c + 1);
        if (column == QLatin1String("comp_no")) {
            m_companyName = label(box, SessionContext::current().bran_name, QStringLiteral("companyName"));
            m_companyName->setAccessibleName(s("公司名稱"));
            g->addWidget(m_companyName, r, c + 2);
        } else if (column == QLatin1String("class")) {
            auto *dots = addButton(box, QStringLiteral("..."), "classPickerButton");
            dots->setToolTip(s("取得小分類編號"));
            dots->setAccessibleName(s("取得小分類編號"));
            auto *quick = addButton(box, s("分類快速查詢"), "quickClassButton");
            auto *h = new QHBoxLayout;
            h->addWidget(dots);
            h->addWidget(quick);
            g->addLayout(h, r, c + 2);
            connect(dots, &QPushButton::clicked, this, &QuotationWindow::pickClass);
            connect(quick, &QPushButton::clicked, this, &QuotationWindow::quickClass);
        } else if (column == QLatin1String("unit_1")) {
            g->addWidget(label(box, s("(最小銷售單位)"), QStringLiteral("unitNote")), r, c + 2);
        } else if (column == QLatin1String("delete_cod")) {
            g->addWidget(label(box, s("D - 刪除"), QStringLiteral("deleteNote")), r, c + 2);
        } else if (column == QLatin1String("join_ok")) {
            g->addWidget(label(box, s("Y-已引進"), QStringLiteral("joinNote")), r, c + 2);
        }
        // Seven fields fill the left half, then the count restarts at row 0 in column 3. The
        // eighth entry, pack_qty1, therefore lands at row 0 with its caption in column 3 and its
        // edit in column 4.
        if (++r == 7) {
            r = 0;
            c = 3;
        }
    }
    m_className = label(box, QString(), QStringLiteral("classNameLabel"));
    m_className->setAccessibleName(s("小分類名稱"));
    g->addWidget(label(box, s("小分類名稱"), QStringLiteral("classNameCaption")), 7, 0);
    g->addWidget(m_className, 7, 1, 1, 2);
    auto *memoButton = addButton(box, s("審核訊息查詢"), "memoButton");
    g->addWidget(memoButton, 7, 3);
    m_unverified = label(box, s("--> 尚未審核成功"), QStringLiteral("unverifiedLabel"));
    m_unverified->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    m_unverified->hide();
    g->addWidget(m_unverified, 7, 4);
    g->addWidget(label(box, s("※提醒:請隨時修正錯誤資料,否則無法報價"), QStringLiteral("correctNote")), 7, 5);
    m_memo = new QPlainTextEdit(box);
    m_memo->setObjectName(QStringLiteral("verifyMemo"));
    m_memo->setAccessibleName(s("審核訊息"));
    m_memo->setReadOnly(true);
    m_memo->hide();
    // Both the memo and its viewport are filtered, because mouse events in a scrolling text widget
    // are delivered to the viewport. A double click on either hides the memo.
    m_memo->installEventFilter(this);
    m_memo->viewport()->installEventFilter(this);
    g->addWidget(m_memo, 8, 3, 1, 3);
    connect(memoButton, &QPushButton::clicked, this, [this] { m_memo->setVisible(!m_memo->isVisible()); });

    m_resultList = new QListWidget(box);
    m_resultList->setObjectName(QStringLiteral("resultList"));
    m_resultList->setAccessibleName(s("單品條碼"));
    m_resultList->setMaximumWidth(160);
    g->addWidget(m_resultList, 0, 6, 9, 1);
    auto *notes1 = label(box,
                         s("※ 注意 : 1. 如中心資料庫尚未有新單品資料 , 請務必先登錄新單品基本資料( 限國際\n"
                           "原印條碼 ) , 登錄成功 ( 即存檔成功 ) 後 , 即可新增一筆總店報價資料。\n"
                           "2. 新單品登錄經審核通過後 , 請記得列印單品資料表(未審核通過前無法列印) \n"
                           "建議您將單品資料表隨同商品提交至客戶處報價。\n"
                           "3. 報價基準請以零售店最小銷售單位報價 ( 例如 : 每包 , 每罐 ...)。   "),
                         QStringLiteral("notesLeft"));
    auto *notes2 = label(box,
                         s("4. 審核碼 = ( Y :登錄成功 ) ; ( N :資料錯誤,請修正 ) ; ( D :資料違規,\n"
                           "無法登錄)。(未通過審核登錄成功,客戶將無法搜尋接收資料)\n"
                           "5. 輸入的分類編號請務必要明確。\n"
                           "6. 報價輸入後請記得將本項單品,利用<報價送出鍵>報價送出(每次\n"
                           "執行只傳送一個單品)。"),
                         QStringLiteral("notesRight"));
    g->addWidget(notes1, 9, 0, 1, 3);
    g->addWidget(notes2, 9, 3, 1, 4);

    auto *buttons = new QHBoxLayout;
    // Each entry holds caption, object name and hover hint. The captions double as lookup keys for
    // the connections below and for syncMode, so text and lookups have to change together.
    const std::tuple<const char *, const char *, const char *> defs[] = {
        {"新增(報價輸入)&A", "addItemButton", "按下【新增】鍵 , 即可登錄 < 新單品資料 >"},
        {"修改&M", "modifyItemButton", "僅能修改--> 新登錄的 < 單品資料 >"},
        {"刪除&D", "deleteItemButton", "使用【刪除】功能並不會真正刪除該筆資料,只是註記而已!"},
        {"第一筆&F", "firstButton", ""},
        {"上筆&P", "priorButton", ""},
        {"下筆&N", "nextButton", ""},
        {"最末筆&L", "lastButton", ""},
        {"登錄(&L)", "registerButton", "輸入完新單品後,按【登錄】鍵即可完成存檔。"},
        {"更正(&L)", "correctButton", "在修改完單品後,按【更正】鍵即可完成存檔。"},
        {"取消(&C)", "cancelItemButton", ""},
        {"離開(&X)", "exitItemButton", ""},
    };
    for (const auto &[caption, name, hint] : defs)
        buttons->addWidget(addButton(box, s(caption), name, s(hint)));
    g->addLayout(buttons, 10, 0, 1, 7);
    area->layout()->addWidget(box);
    box->installEventFilter(this);

    // Focus moves after startNew, so that if the rules have switched to mode "A" by then, the
    // barcode field is already writable and its FocusIn event brings up the entry hint.
    connect(button(s("新增(報價輸入)A")), &QPushButton::clicked, this, [this] {
        m_rules->startNew();
        m_fields.value(QStringLiteral("item_no"))->setFocus();
    });
    connect(button(s("修改M")), &QPushButton::clicked, this, [this] { m_rules->beginModify(); });
    connect(button(s("刪除D")), &QPushButton::clicked, this, [this] { m_rules->removeItem(); });
    // The four navigation buttons pass a plain index into the result list and leave the range to
    // syncMode, which disables them at the ends. With five results the last button calls
    // moveTo(4).
    connect(button(s("第一筆F")), &QPushButton::clicked, this, [this] { m_rules->moveTo(0); });
    connect(button(s("上筆P")), &QPushButton::clicked, this,
            [this] { m_rules->moveTo(m_rules->currentIndex() - 1); });
    connect(button(s("下筆N")), &QPushButton::clicked, this,
            [this] { m_rules->moveTo(m_rules->currentIndex() + 1); });
    connect(button(s("最末筆L")), &QPushButton::clicked, this,
            [this] { m_rules->moveTo(int(m_rules->result().size()) - 1); });
    // New and corrected items share one save path; the mode decides which button is enabled. The
    // fields must be copied first, or the rules would save the values they held before the last
    // typing.
    for (const QString &save : {s("登錄(L)"), s("更正(L)")})
        connect(button(save), &QPushButton::clicked, this, [this] {
            takeItemFields();
            m_rules->saveItem();
        });
    connect(button(s("取消(C)")), &QPushButton::clicked, this, [this] { m_rules->cancel(); });
    // The exit button of the lines panel reduces to the same plain caption. This lookup has to run
    // before buildLines registers that second button, otherwise the connection would go to the
    // wrong one.
    connect(button(s("離開(X)")), &QPushButton::clicked, this, &QWidget::close);

    QLineEdit *barcode = m_fields.value(QStringLiteral("item_no"));
    connect(barcode, &QLineEdit::editingFinished, this, &QuotationWindow::leaveBarcode);
    barcode->installEventFilter(this);
    connect(m_fields.value(QStringLiteral("class")), &QLineEdit::editingFinished, this,
            &QuotationWindow::leaveClass);
    // editingFinished can also fire when a read-only field loses focus, so the check keeps mere
    // browsing from triggering the name rules. The copy comes first because nameLeft takes no
    // argument and can only see what the rules already hold.
    connect(m_fields.value(QStringLiteral("item_name")), &QLineEdit::editingFinished, this, [this] {
        if (m_showing || m_fields.value(QStringLiteral("item_name"))->isReadOnly())
            return;
        takeItemFields();
        m_rules->nameLeft();
    });
    connect(m_fields.value(QStringLiteral("pack_qty1")), &QLineEdit::editingFinished, this, [this] {
        if (m_showing || m_fields.value(QStringLiteral("pack_qty1"))->isReadOnly())
            return;
        takeItemFields();
        m_rules->packQtyLeft();
    });
}

// The grid works straight on the rules' line model, so cell edits need no copying back. Captions
// are set before the model is attached, and column visibility is applied at each model reset,
// since a reset may bring a different set of columns.
void QuotationWindow::buildLines(QWidget *area)
{
    m_linesPanel = new QGroupBox(s("報價明細"), area);
    m_linesPanel->setObjectName(QStringLiteral("quotationPanel"));
    m_linesPanel->setAccessibleName(m_linesPanel->title());
    m_grid = new QTableView(m_linesPanel);
    m_grid->setObjectName(QStringLiteral("linesGrid"));
    m_grid->setAccessibleName(s("報價明細"));
    QHash<QString, QString> captions;
    for (const auto &[field, caption] : kLineCaptions)
        captions.insert(QLatin1String(field), s(caption));
    m_rules->lines()->setHeaderCaptions(captions);
    m_grid->setModel(m_rules->lines());
    m_grid->installEventFilter(this);
    connect(m_rules->lines(), &QAbstractItemModel::modelReset, this, [this] {
        // Only the grid's own columns show; the keys and stamps travel hidden.
        const QStringList fields = m_rules->lines()->fieldNames();
        for (int c = 0; c < fields.size(); ++c) {
            bool shown = false;
            for (const auto &[field, caption] : kLineCaptions)
                shown = shown || fields.at(c) == QLatin1String(field);
            m_grid->setColumnHidden(c, !shown);
        }
    });
    // Fires when a cell editor closes, including when Esc discards the input, and reports the
    // grid's current cell to the rules. m_showing is held during the call, so an editor closed as
    // a side effect of lineFieldLeft does not start a second round.
    connect(m_grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        const QModelIndex at = m_grid->currentIndex();
        if (!at.isValid() || m_showing)
            return;
        m_showing = true;
        m_rules->lineFieldLeft(at.row(), m_rules->lines()->fieldNames().value(at.column()));
        m_showing = false;
    });
    // Hints appear only while a line is open, that is when the line mode is not "Q". The store
    // code column has no entry in kLineHints; its reminder about Esc shows only while the item
    // itself is in mode "A".
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                if (!now.isValid())
                    return;
                const QString field = m_rules->lines()->fieldNames().value(now.column());
                if (m_rules->lineMode() != QLatin1String("Q")) {
                    if (field == QLatin1String("bran_comp") && m_rules->mode() == QLatin1String("A"))
                        m_hint->setText(s("當明細輸入完後 , 請按【ESC】鍵離開明細輸入狀態 "));
                    else if (kLineHints.contains(field))
                        m_hint->setText(kLineHints.value(field));
                }
                Q_UNUSED(before);
            });

    auto *notes =
        label(m_linesPanel,
              s("※ 白色欄位 : 必須輸入 ; 黃色欄位 : 不可輸入    ※ 新增 / 修改 時 , 請用【Tab】鍵來移動欄位 "),
              QStringLiteral("linesNote"));
    auto *codes =
        label(m_linesPanel, s("※ 報價送出碼 --> R -上傳中 ;  S - 已報價送出"), QStringLiteral("sendNote"));
    auto *buttons = new QHBoxLayout;
    const std::tuple<const char *, const char *, const char *> defs[] = {
        {"新增報價明細", "addLineButton", ""},
        {"修改報價明細", "editLineButton", ""},
        {"刪除報價明細", "deleteLineButton", ""},
        {"存檔(&S)", "saveLinesButton", ""},
        {"取消(&Z)", "cancelLinesButton", ""},
        {"報價送出(僅傳一筆)", "sendButton", "把報價明細資料批次上傳至店家"},
        {"資料列印", "printButton", ""},
        {" 離開(&X)", "exitButton2", ""},
    };
    for (const auto &[caption, name, hint] : defs)
        buttons->addWidget(addButton(m_linesPanel, s(caption), name, s(hint)));
    auto *v = new QVBoxLayout(m_linesPanel);
    v->addWidget(m_grid);
    v->addWidget(notes);
    v->addWidget(codes);
    v->addLayout(buttons);
    area->layout()->addWidget(m_linesPanel);

    connect(button(s("新增報價明細")), &QPushButton::clicked, this, [this] { m_rules->addLine(); });
    connect(button(s("修改報價明細")), &QPushButton::clicked, this,
            [this] { m_rules->editLine(currentLine()); });
    connect(button(s("刪除報價明細")), &QPushButton::clicked, this,
            [this] { m_rules->deleteLine(currentLine()); });
    // Item fields are copied too, because this button is also enabled while an item in mode "A" or
    // "E" has been taken over. Once taken over the fields are read-only, and takeItemFields then
    // skips them.
    connect(button(s("存檔(S)")), &QPushButton::clicked, this, [this] {
        takeItemFields();
        m_rules->saveLines();
    });
    connect(button(s("取消(Z)")), &QPushButton::clicked, this, [this] { m_rules->cancelLines(); });
    connect(button(s("報價送出(僅傳一筆)")), &QPushButton::clicked, this,
            [this] { m_rules->send(currentLine()); });
    connect(button(s("資料列印")), &QPushButton::clicked, this, &QuotationWindow::printQuotation);
    // By now the caption belongs to the button just added in this panel, so both exit buttons end
    // up closing the window and pass through closeEvent.
    connect(button(s("離開(X)")), &QPushButton::clicked, this, &QWidget::close);
}

// Gives the row the line buttons act on. With no current cell it falls back to the first row, and
// to -1 when there are no lines, so callers hand -1 on to the rules in that case.
int QuotationWindow::currentLine() const
{
    const QModelIndex at = m_grid->currentIndex();
    if (at.isValid())
        return at.row();
    return m_rules->lines()->rowCount() > 0 ? 0 : -1;
}

// Runs at each show, not just the first, so the list of items to correct is read again every time.
// The timers start here and not in the constructor, which keeps a window that was built but not
// shown from querying the database.
void QuotationWindow::showEvent(QShowEvent *event)
{
    WorkWindow::showEvent(event);
    m_qBarcode->setFocus();
    m_blink->start();
    m_keepAlive->start();
    const auto pending = m_rules->itemsToCorrect();
    // A correction panel already on screen is left as it is. Otherwise the list is rebuilt from
    // scratch, the panel is placed a quarter in from the top left, for example at 300, 200 in a
    // window of 1200 by 800, and the body is locked until it is closed.
    if (!pending.isEmpty() && !m_correctionPanel->isVisible()) {
        m_correctionList->clear();
        for (const auto &[item, code] : pending)
            m_correctionList->addItem(item + QStringLiteral("         ") + code);
        m_correctionPanel->findChild<QLabel *>(QStringLiteral("correctionText"))
            ->setText(s("您有未審核通過單品共 ") + QString::number(pending.size()) +
                      s(" 筆,請將單品查詢出來後修改。"));
        m_correctionPanel->adjustSize();
        m_correctionPanel->move(width() / 4, height() / 4);
        m_correctionPanel->show();
        m_correctionPanel->raise();
        body()->setEnabled(false);
    }
}

void QuotationWindow::closeEvent(QCloseEvent *event)
{
    // The rules can refuse the close. The event is then ignored and the timers keep running,
    // because the window stays in use; they stop only once the close goes ahead.
    if (!m_rules->closeRequested()) {
        event->ignore();
        return;
    }
    m_blink->stop();
    m_keepAlive->stop();
    WorkWindow::closeEvent(event);
}

// Handles hover hints, the barcode entry hint, hiding the memo and Esc in the grid. Only the last
// two return true and swallow the event; the hint branches fall through so the widgets still get
// their normal handling.
bool QuotationWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        if (m_hints.contains(watched))
            m_hint->setText(m_hints.value(watched));
        else if (watched == m_grid || watched->objectName() == QLatin1String("itemPanel"))
            m_hint->clear();
    } else if (event->type() == QEvent::FocusIn && watched == m_fields.value(QStringLiteral("item_no")) &&
               m_rules->mode() == QLatin1String("A")) {
        m_hint->setText(s("在 < 新增/修改 > 的狀態下 , 可以利用 Tab 鍵 的移動來輸入資料。 "));
    } else if (event->type() == QEvent::MouseButtonDblClick &&
               (watched == m_memo || watched == m_memo->viewport())) {
        m_memo->hide();
        return true;
    } else if (event->type() == QEvent::KeyPress && watched == m_grid &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Esc leaves the line: a blank new line goes, an edited one is posted.
        const int row = currentLine();
        // The blank test looks at the store code alone: a new line without it is cancelled even if
        // other cells are filled. In line mode "Q" neither branch applies and Esc only moves the
        // focus to the barcode query.
        if (m_rules->lineMode() == QLatin1String("A") && row >= 0 &&
            m_rules->lines()->value(row, QStringLiteral("bran_comp")).toString().trimmed().isEmpty())
            m_rules->cancelLines();
        else if (m_rules->lineMode() != QLatin1String("Q"))
            m_rules->postLine(row);
        m_qBarcode->setFocus();
        return true;
    }
    return WorkWindow::eventFilter(watched, event);
}

void QuotationWindow::query()
{
    const QuotationRules::Choice choice = m_choice->currentIndex() == 0   ? QuotationRules::Choice::Unapproved
                                          : m_choice->currentIndex() == 1 ? QuotationRules::Choice::Approved
                                                                          : QuotationRules::Choice::All;
    m_rules->query(m_qBarcode->text().trimmed(), m_qVendor->text().trimmed(), m_qStore->text().trimmed(),
                   choice);
}

// Copies typed text into the rules, and has to run before any rules call that judges or saves the
// item. Outside modes "A" and "E" it does nothing, and read-only fields are skipped, so a barcode
// under correction cannot be overwritten.
void QuotationWindow::takeItemFields()
{
    if (m_rules->mode() != QLatin1String("A") && m_rules->mode() != QLatin1String("E"))
        return;
    for (const QString &f : QuotationRules::itemEntryFields()) {
        QLineEdit *e = m_fields.value(f);
        if (e && !e->isReadOnly())
            m_rules->setItemValue(f, e->text());
    }
}

// Acts only on a non-empty barcode of a new item. m_showing is set around the rules call because a
// prompt or focus change inside it could make the field finish editing again and repeat the check.
void QuotationWindow::leaveBarcode()
{
    QLineEdit *barcode = m_fields.value(QStringLiteral("item_no"));
    if (m_showing || barcode->isReadOnly() || m_rules->mode() != QLatin1String("A") ||
        barcode->text().trimmed().isEmpty())
        return;
    m_showing = true;
    takeItemFields();
    m_rules->barcodeLeft(barcode->text());
    m_showing = false;
}

// The class name is refreshed before classLeft, so the label already matches the typed code if the
// rules prompt or move the focus. Unlike the barcode handler it also runs on an empty code.
void QuotationWindow::leaveClass()
{
    QLineEdit *cls = m_fields.value(QStringLiteral("class"));
    if (m_showing || cls->isReadOnly())
        return;
    m_showing = true;
    takeItemFields();
    m_className->setText(m_rules->className(cls->text().trimmed()));
    m_rules->classLeft();
    m_showing = false;
}

void QuotationWindow::pickClass()
{
    // A dismissed picker returns no value and leaves the field alone. Setting text from code does
    // not emit editingFinished, so leaveClass is not triggered and the copy to the rules and the
    // name lookup are done here by hand.
    if (const auto code = salesinfo::CategoryCodePicker::pick(Connections::instance().db(Connections::DBS),
                                                              s("分類編號說明查詢"), this)) {
        m_fields.value(QStringLiteral("class"))->setText(*code);
        takeItemFields();
        m_className->setText(m_rules->className(*code));
    }
    m_fields.value(QStringLiteral("item_name"))->setFocus();
}

// Same steps as pickClass with the other picker; both read from the DBS connection, while the
// rules work on DBS0. Focus goes on to the item name whether or not a code was chosen.
void QuotationWindow::quickClass()
{
    if (const auto code = salesinfo::QuickCategoryPicker::pick(Connections::instance().db(Connections::DBS),
                                                               s("分類快速查詢"), this)) {
        m_fields.value(QStringLiteral("class"))->setText(*code);
        takeItemFields();
        m_className->setText(m_rules->className(*code));
    }
    m_fields.value(QStringLiteral("item_name"))->setFocus();
}

void QuotationWindow::printQuotation()
{
    if (!m_rules->mayPrint())
        return;
    // Taken before the print window opens and reused afterwards, so afterPrint refers to the line
    // that was printed even if the grid's current cell has changed meanwhile.
    const int row = currentLine();
    QuotationPrintWindow print(this);
    print.openFor(SessionContext::current().bran_comp, SessionContext::current().bran_name,
                  m_rules->itemText(QStringLiteral("item_no")),
                  m_rules->lines()->value(row, QStringLiteral("bran_comp")).toString().trimmed());
    print.exec();
    m_rules->afterPrint(row);
}

// Repaints the item panel from the rules and finishes with syncMode, since a different item can
// change which buttons apply. The memo is refilled and hidden, so a message opened for one item
// does not stay open over the next.
void QuotationWindow::showItem()
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const QVariant v = m_rules->itemValue(it.key());
        QString text;
        if (it.key() == QLatin1String("modify_time"))
            text = Db::dateTime(v).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        else if (it.key() == QLatin1String("pack_qty1") && !Db::text(v).isEmpty())
            text = QString::number(v.toDouble());
        else
            text = Db::text(v);
        // Unchanged text is not set again, because setText moves the cursor to the end and drops
        // the undo history of a field the user may be typing in.
        if (it.value()->text() != text)
            it.value()->setText(text);
    }
    m_className->setText(m_rules->className(m_rules->itemText(QStringLiteral("class"))));
    m_memo->setPlainText(m_rules->itemText(QStringLiteral("verify_memo")));
    m_memo->hide();
    m_resultList->clear();
    m_resultList->addItems(m_rules->result());
    if (m_rules->currentIndex() >= 0)
        m_resultList->setCurrentRow(m_rules->currentIndex());
    syncMode();
}

// Sets every button and field from the current state instead of tracking changes, so it can be
// called at any time and repeated freely. Item mode, line mode and takenOver together decide: once
// an item in "A" or "E" is taken over, its own fields and buttons close and the line buttons open.
void QuotationWindow::syncMode()
{
    const QString mode = m_rules->mode();
    const QString lineMode = m_rules->lineMode();
    const bool editing = mode == QLatin1String("A") || mode == QLatin1String("E");
    const bool lineEditing = lineMode != QLatin1String("Q");
    const bool browse = mode == QLatin1String("Q");
    const bool any = !m_rules->result().isEmpty();
    const int index = m_rules->currentIndex();
    // With no results this is -1 and the check for a non-empty list keeps navigation off. With
    // three results and index 0, first and prior are off while next and last are on, since 0 is
    // less than 2.
    const int last = int(m_rules->result().size()) - 1;

    m_queryButton->setEnabled(!editing && !lineEditing);
    button(s("新增(報價輸入)A"))->setEnabled(!editing && !lineEditing);
    button(s("修改M"))->setEnabled(browse && any && !lineEditing);
    button(s("刪除D"))->setEnabled(browse && any && !lineEditing);
    button(s("第一筆F"))->setEnabled(browse && any && index > 0);
    button(s("上筆P"))->setEnabled(browse && any && index > 0);
    button(s("下筆N"))->setEnabled(browse && any && index < last);
    button(s("最末筆L"))->setEnabled(browse && any && index < last);
    button(s("登錄(L)"))->setEnabled(mode == QLatin1String("A") && !m_rules->takenOver());
    button(s("更正(L)"))->setEnabled(mode == QLatin1String("E") && !m_rules->takenOver());
    button(s("取消(C)"))->setEnabled(editing && !m_rules->takenOver());
    // Starting work on a line needs a current item and no line already open. The item must be
    // either just browsed or taken over during entry, so lines cannot be started while the item
    // fields are still being filled in.
    const bool lineButtons =
        (browse || (editing && m_rules->takenOver())) && !lineEditing && m_rules->hasItem();
    for (const QString &b :
         {s("新增報價明細"), s("修改報價明細"), s("刪除報價明細"), s("報價送出(僅傳一筆)")})
        button(b)->setEnabled(lineButtons);
    button(s("資料列印"))->setEnabled(browse && !lineEditing);
    const bool lineSave = lineEditing || (editing && m_rules->takenOver());
    button(s("存檔(S)"))->setEnabled(lineSave);
    button(s("取消(Z)"))->setEnabled(lineSave);
    button(s("審核訊息查詢"))->setEnabled(!m_rules->itemText(QStringLiteral("verify_ok")).isEmpty());

    const bool itemOpen = editing && !m_rules->takenOver();
    for (const QString &f : QuotationRules::itemEntryFields()) {
        QLineEdit *e = m_fields.value(f);
        // The barcode is writable only for a new item; in mode "E" it stays closed while the other
        // entry fields open, so a correction keeps the item it was started on.
        const bool open = itemOpen && (f != QLatin1String("item_no") || mode == QLatin1String("A"));
        e->setReadOnly(!open);
    }
    const QString coloured = editing ? QStringLiteral("QLineEdit { background-color: #ffffc0; }") : QString();
    for (QLineEdit *e : {m_qBarcode, m_qVendor, m_qStore})
        e->setStyleSheet(coloured);
    m_linesPanel->setVisible(m_rules->quotationPanelVisible());
}

// Moves the focus where the rules ask. Item targets are mapped to column names and looked up in
// m_fields.
void QuotationWindow::focusOn(Focus focus, const QString &lineField)
{
    static const QHash<int, const char *> fields{
        {int(Focus::Barcode), "item_no"}, {int(Focus::Class), "class"},
        {int(Focus::Name), "item_name"},  {int(Focus::ShortName), "item_nbname"},
        {int(Focus::Unit), "unit_1"},     {int(Focus::PackQty), "pack_qty1"}};
    switch (focus) {
    case Focus::None:
        return;
    case Focus::BarcodeQuery:
        m_qBarcode->setFocus();
        return;
    case Focus::VendorQuery:
        m_qVendor->setFocus();
        return;
    case Focus::Lines: {
        const int column = m_rules->lines()->fieldIndex(lineField);
        const int row = m_rules->lines()->rowCount() - 1;
        if (row >= 0 && column >= 0) {
            // Keeps the row the user is on and changes just the column; without a current cell it
            // takes the last row. If the grid is empty or the field is not in the model, the
            // current cell stays and only the grid gets the focus.
            const int at = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : row;
            m_grid->setCurrentIndex(m_rules->lines()->index(at, column));
        }
        m_grid->setFocus();
        return;
    }
    default:
        // A target missing from the table gives an empty name, for which m_fields returns null, so
        // the request is ignored.
        if (QLineEdit *e = m_fields.value(QLatin1String(fields.value(int(focus)))))
            e->setFocus();
    }
}

} // namespace ravo::quotations
