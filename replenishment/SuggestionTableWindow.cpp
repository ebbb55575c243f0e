/*
 * Lets the user generate suggestions, key in quantities, save them as a slip and print it. The
 * window passes its field texts to SuggestionTableRules and shows the rows that the rules leave in
 * the local work table. A complete store code fills in a vendor number, which in turn brings the
 * vendor's name, order cycle and ready days. Generating rows enables entry and saving; entry
 * unlocks the quantity column, and each change there is written straight to the work table that
 * save reads. One busy flag keeps generating and saving from overlapping.
 */
#include "replenishment/SuggestionTableWindow.h"

#include "replenishment/WindowParts.h"

#include "foundation/workwindow/ValueLabel.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/workwindow/DetailGrid.h"
#include "foundation/workwindow/EditableRowsModel.h"
#include "replenishment/SuggestionPrintWindow.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ravo::replenishment {

namespace {

QString s(const char *key)
{
    return QString::fromLatin1(key);
}

// Runs as an argument of the base class constructor, before this window's own members exist, so it
// may use nothing but statics and the shared connections.
WorkWindow::Options tableOptions()
{
    WorkWindow::Options o;
    o.programId = SuggestionTableRules::ProgramId;
    o.functionName = SuggestionTableRules::Title;
    o.title = SuggestionTableRules::Title;
    // The dialect has to come from DBS2, because that is the connection the rules use for the work
    // table.
    o.localTables = {
        SuggestionTableRules::workTable(Connections::instance().db(Connections::DBS2).dialect())};
    return o;
}

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    return captionedButton(parent, caption, name);
}

// A label whose text changes: a screen reader hears its caption and its current text.
QLabel *valueLabel(QWidget *parent, const QString &spokenCaption, const char *name)
{
    auto *l = new ValueLabel(spokenCaption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QLabel *caption(QWidget *parent, const QString &text, const char *name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    // simplified() folds runs of blanks, which some captions use for spacing on screen, into
    // single ones, so the spoken name is free of them.
    l->setAccessibleName(text.simplified());
    return l;
}

// item_no has to stay in this list even if it is not wanted on screen: writeQuantity reads it from
// the row as the key for the update.
const char *const kGridFields = "bran_comp, item_no, item_bname, sug_qty, act_qty, avg_sale_qty";

} // namespace

SuggestionTableWindow::SuggestionTableWindow(QWidget *parent, PrintOpener openPrint)
    : WorkWindow(tableOptions(), parent), m_openPrint(std::move(openPrint))
{
    // DBS0 is passed as the central database and DBS2 as the local one. The order matters, since
    // both have the same type and the compiler would accept them swapped.
    m_rules = std::make_unique<SuggestionTableRules>(Connections::instance().db(Connections::DBS0),
                                                     Connections::instance().db(Connections::DBS2),
                                                     Prompter::current(), Clock::current());
    // Without an opener from the caller, the window shows its own print dialog. The lambda
    // captures this and is stored in a member, so it is gone when the window is.
    if (!m_openPrint)
        m_openPrint = [this](const QString &store, const QString &slipNo, const QString &c) {
            openDefaultPrint(store, slipNo, c);
        };
    // The window works through its own buttons; only help remains of the function keys.
    for (int key : {2, 3, 4, 6, 7, 8, 9}) {
        if (QAction *a = keyAction(key)) {
            a->setVisible(false);
            removeAction(a);
        }
    }
    for (QPushButton *b : {queryButton(), saveButton(), cancelButton(), exitButton()})
        b->hide();

    QWidget *area = body();
    const SessionContext &session = SessionContext::current();
    m_company = field("companyField", 6, QStringLiteral("供應商公司碼"));
    m_company->setText(session.bran_comp);
    m_company->setReadOnly(true);
    m_companyName = field("companyNameField", 30, QStringLiteral("公司名稱"));
    m_companyName->setText(session.bran_name);
    m_companyName->setReadOnly(true);
    m_store = field("storeField", 6, QStringLiteral("客戶店碼"));
    m_storeName = valueLabel(area, QStringLiteral("店名"), "storeNameLabel");
    m_vendor = field("vendorField", 8, QStringLiteral("店廠商編號"));
    m_vendorName = valueLabel(area, QStringLiteral("廠商名稱"), "vendorNameLabel");
    m_vendorName->setAccessibleName(QStringLiteral("廠商名稱"));
    m_safety = field("safetyField", 3, QStringLiteral("採購量安全係數"));
    // The factor is fixed at 1 and cannot be typed over, which satisfies the range check in the
    // rules.
    m_safety->setText(QStringLiteral("1"));
    m_safety->setReadOnly(true);
    m_orderCycle = field("orderCycleField", 5, QStringLiteral("採購週期"));
    m_orderCycle->setReadOnly(true);
    m_itemFrom = field("itemFromField", 13, QStringLiteral("單品條碼 起"));
    m_itemTo = field("itemToField", 13, QStringLiteral("單品條碼 迄"));
    m_classFrom = field("classFromField", 8, QStringLiteral("分類編號 起"));
    m_classTo = field("classToField", 8, QStringLiteral("分類編號 迄"));
    m_weeks = field("weeksField", 2, QStringLiteral("採用銷售 週數"));
    // For display only: the length of the sales window comes from the constant, and this field is
    // not read back.
    m_weeks->setText(QString::number(SuggestionTableRules::SalesWeeks));
    m_weeks->setReadOnly(true);
    m_window = valueLabel(area, QStringLiteral("銷售期間"), "salesWindowLabel");
    m_readyDays = field("readyDaysField", 5, QStringLiteral("備貨天數"));

    m_generate = button(area, QStringLiteral(" 產   生 (&V)"), "generateButton");
    m_entry = button(area, QStringLiteral("輸入補貨量"), "entryButton");
    m_saveSlip = button(area, QStringLiteral("存   檔 (&S)"), "saveSlipButton");
    m_printSlip = button(area, QStringLiteral("列   印 (&P)"), "printSlipButton");
    m_close = button(area, QStringLiteral(" 離   開 (&X)"), "closeButton");
    // Entry and saving stay off until a generation has delivered rows. Printing stays on, as it
    // can open without a slip number.
    m_entry->setEnabled(false);
    m_saveSlip->setEnabled(false);

    m_model = new EditableRowsModel(this);
    m_model->setObjectName(QStringLiteral("suggestionRows"));
    m_model->setHeaderCaptions({{s("bran_comp"), QStringLiteral("店碼")},
                                {s("item_no"), QStringLiteral("條碼")},
                                {s("item_bname"), QStringLiteral("品名")},
                                {s("sug_qty"), QStringLiteral("建議補貨量")},
                                {s("act_qty"), QStringLiteral("補貨量")},
                                {s("avg_sale_qty"), QStringLiteral("日平均銷售量")}});
    m_grid = new DetailGrid(area);
    m_grid->setObjectName(QStringLiteral("suggestionGrid"));
    m_grid->setAccessibleName(SuggestionTableRules::Title);
    m_grid->setModel(m_model);
    m_model->setReadOnly(true);
    // Connecting to the model and not to the buttons means that each changed quantity is stored at
    // once, without a separate step before saving.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &SuggestionTableWindow::writeQuantity);

    auto *nav = new QHBoxLayout;
    const QList<QPair<QString, const char *>> moves{{QStringLiteral("首筆"), "firstLineButton"},
                                                    {QStringLiteral("上筆"), "previousLineButton"},
                                                    {QStringLiteral("下筆"), "nextLineButton"},
                                                    {QStringLiteral("末筆"), "lastLineButton"}};
    for (int i = 0; i < moves.size(); ++i) {
        QPushButton *b = button(area, moves[i].first, moves[i].second);
        nav->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i] {
            const int rows = m_model->rowCount();
            if (rows == 0)
                return;
            const int at = m_grid->currentIndex().row();
            // Without a current line at is -1: back gives max(0, -2) = 0 and forward min(rows - 1,
            // 0) = 0, so both land on the first line. On the last of five lines, forward gives
            // min(4, 5) = 4 and stays there.
            const int to = i == 0 ? 0 : i == 1 ? qMax(0, at - 1) : i == 2 ? qMin(rows - 1, at + 1) : rows - 1;
            // The column is kept while moving. It is -1 when nothing is current and is raised to
            // 0, because an index with a negative column would be invalid.
            m_grid->setCurrentIndex(m_model->index(to, qMax(0, m_grid->currentIndex().column())));
        });
    }
    nav->addStretch();

    m_message = valueLabel(area, QStringLiteral("訊息"), "messageLabel");
    auto *remark = caption(area, SuggestionTableRules::Remark, "remarkLabel");

    auto *form = new QGridLayout;
    int row = 0;
    // row is captured by reference, so each call places its pair in the line that the latest ++row
    // has reached. The caption takes column col and the widget col + 1; span widens the widget
    // alone.
    auto put = [&](const QString &text, const char *name, QWidget *w, int col, int span = 1) {
        QLabel *l = caption(area, text, name);
        l->setBuddy(w);
        form->addWidget(l, row, col);
        form->addWidget(w, row, col + 1, 1, span);
    };
    put(QStringLiteral("供應商公司碼"), "companyCaption", m_company, 0);
    put(QStringLiteral("公司名稱"), "companyNameCaption", m_companyName, 2, 2);
    ++row;
    put(QStringLiteral("客戶店碼"), "storeCaption", m_store, 0);
    form->addWidget(m_storeName, row, 2, 1, 2);
    ++row;
    put(QStringLiteral("店廠商編號"), "vendorCaption", m_vendor, 0);
    form->addWidget(m_vendorName, row, 2, 1, 2);
    ++row;
    put(QStringLiteral("採購量安全係數"), "safetyCaption", m_safety, 0);
    put(QStringLiteral("採購週期"), "orderCycleCaption", m_orderCycle, 2);
    ++row;
    put(QStringLiteral("單品條碼 起"), "itemFromCaption", m_itemFrom, 0);
    put(QStringLiteral("~ 迄"), "itemToCaption", m_itemTo, 2);
    ++row;
    put(QStringLiteral("分類編號 起"), "classFromCaption", m_classFrom, 0);
    put(QStringLiteral("~ 迄"), "classToCaption", m_classTo, 2);
    ++row;
    put(QStringLiteral("採用銷售 週數"), "weeksCaption", m_weeks, 0);
    form->addWidget(m_window, row, 2, 1, 2);
    ++row;
    put(QStringLiteral("備貨天數"), "readyDaysCaption", m_readyDays, 0);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_generate, m_entry, m_saveSlip, m_printSlip, m_close})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *message = new QHBoxLayout;
    message->addWidget(caption(area, QStringLiteral("訊息"), "messageCaption"));
    message->addWidget(m_message, 1);

    auto *box = new QVBoxLayout(area);
    box->addLayout(form);
    box->addWidget(remark);
    box->addLayout(buttons);
    box->addWidget(m_grid, 1);
    box->addLayout(nav);
    box->addLayout(message);

    connect(m_generate, &QPushButton::clicked, this, &SuggestionTableWindow::generate);
    connect(m_entry, &QPushButton::clicked, this, &SuggestionTableWindow::beginEntry);
    connect(m_saveSlip, &QPushButton::clicked, this, &SuggestionTableWindow::saveSlip);
    connect(m_printSlip, &QPushButton::clicked, this, &SuggestionTableWindow::printSlip);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_store, &QLineEdit::textChanged, this, &SuggestionTableWindow::storeChanged);
    // textChanged also fires when setText changes the text, unlike textEdited. That is needed
    // here: storeChanged fills in the vendor number from code, and the vendor's data must follow.
    connect(m_vendor, &QLineEdit::textChanged, this, &SuggestionTableWindow::vendorChanged);
    connect(m_rules.get(), &SuggestionTableRules::messageChanged, this,
            [this](const QString &text) { m_message->setText(text); });
    connect(m_rules.get(), &SuggestionTableRules::focusRequested, this,
            [this](SuggestionTableRules::Field f) {
                if (f == SuggestionTableRules::Field::Store) {
                    // The rules ask for this field when the store is empty, so a name left beside
                    // it would belong to no code.
                    m_storeName->clear();
                    m_store->setFocus();
                } else {
                    m_vendor->setFocus();
                }
            });
}

SuggestionTableWindow::~SuggestionTableWindow() = default;

// The field becomes a child of body(), so Qt deletes it along with the window and the raw member
// pointers need no clean-up.
QLineEdit *SuggestionTableWindow::field(const char *name, int maxLength, const QString &accessible)
{
    auto *e = new QLineEdit(body());
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    e->setAccessibleName(accessible);
    return e;
}

void SuggestionTableWindow::showEvent(QShowEvent *event)
{
    WorkWindow::showEvent(event);
    // Worked out at each show, so a window opened again on a later day displays the moved dates.
    // The text is for display; the rules compute the window afresh when generating.
    const SuggestionTableRules::SalesWindow w = m_rules->salesWindow();
    m_window->setText(w.start + QStringLiteral(" ─ ") + w.end + QStringLiteral(", 計 ") +
                      QString::number(w.days) + QStringLiteral(" 天"));
    m_store->setFocus();
}

void SuggestionTableWindow::storeChanged()
{
    const QString store = m_store->text().trimmed();
    // This runs on each keystroke, so the database is asked only once the code has its full six
    // characters. Until then the name is cleared, as it would belong to the previous code.
    if (store.size() != 6) {
        m_storeName->clear();
        return;
    }
    const auto name = m_rules->lookUpStore(store);
    if (!name) {
        m_storeName->clear();
        return;
    }
    m_storeName->setText(*name);
    m_vendor->setText(m_rules->defaultVendor(store));
}

void SuggestionTableWindow::vendorChanged()
{
    const QString vendor = m_vendor->text().trimmed();
    // Vendor numbers have eight characters; a shorter text clears the name and asks nothing.
    if (vendor.size() != 8) {
        m_vendorName->clear();
        return;
    }
    // The store is read from its field at this moment, because the same vendor number can stand
    // for different master rows in different stores.
    const auto v = m_rules->lookUpVendor(m_store->text().trimmed(), vendor);
    if (!v) {
        // The number is refused: it stays for correcting, selected.
        m_vendorName->clear();
        m_vendor->setFocus();
        m_vendor->selectAll();
        return;
    }
    m_vendorName->setText(v->shortName);
    m_orderCycle->setText(QString::number(v->orderCycle));
    // Only a starting value: the user may type over it, and generate reads the field and not the
    // vendor record. A value of 7.0 appears as 7.
    m_readyDays->setText(QString::number(v->readyDays));
}

// Shows the work table as stored and leaves the grid locked. A caller that wants input has to
// unlock the model after this call, as beginEntry does.
void SuggestionTableWindow::loadRows()
{
    DbError e;
    if (!m_model->load(Db(Connections::DBS2),
                       QStringLiteral("select ") + QLatin1String(kGridFields) + QStringLiteral(" from ") +
                           SuggestionTableRules::WorkTableName + QStringLiteral(" order by item_no"),
                       {}, &e))
        Prompter::current().show(e.text(), Prompter::Ok, Prompter::Error);
    m_model->setEditableFields({s("act_qty")});
    m_model->setReadOnly(true);
}

void SuggestionTableWindow::generate()
{
    // The rules may stop at a question box in the middle of a run. The flag keeps a second start,
    // or a save, from getting in meanwhile.
    if (m_busy)
        return;
    m_busy = true;
    m_generate->setEnabled(false);
    m_message->setText(SuggestionTableRules::BusyText);
    // repaint draws at once. The generation that follows holds up the event loop, so an ordinary
    // update would not appear until the work was over.
    m_message->repaint();
    SuggestionTableRules::Conditions c;
    c.store = m_store->text().trimmed();
    c.vendor = m_vendor->text().trimmed();
    c.safety = m_safety->text().trimmed();
    c.itemFrom = m_itemFrom->text().trimmed();
    c.itemTo = m_itemTo->text().trimmed();
    c.classFrom = m_classFrom->text().trimmed();
    c.classTo = m_classTo->text().trimmed();
    c.readyDays = m_readyDays->text().trimmed();
    const SuggestionTableRules::Outcome outcome = m_rules->generate(c);
    // The rules replace an empty end of a range with its start; writing both back shows the user
    // which range was really used.
    m_itemTo->setText(c.itemTo);
    m_classTo->setText(c.classTo);
    // Needed after every outcome: the rules empty the work table first, so even a refused run must
    // take the old rows off the screen.
    loadRows();
    const bool rows = outcome == SuggestionTableRules::Outcome::Generated;
    m_entry->setEnabled(rows);
    m_saveSlip->setEnabled(rows);
    // After Generated and Empty the rules have already left the message as it should be. The other
    // outcomes may still show the busy text or a progress text, which is removed here.
    if (outcome != SuggestionTableRules::Outcome::Generated &&
        outcome != SuggestionTableRules::Outcome::Empty)
        m_message->clear();
    m_generate->setEnabled(true);
    m_busy = false;
}

void SuggestionTableWindow::beginEntry()
{
    if (!m_rules->beginEntry())
        return;
    loadRows();
    // Has to follow loadRows, which locks the model again.
    m_model->setReadOnly(false);
    const int column = m_model->fieldIndex(s("act_qty"));
    // With no current line the row is -1, and entry then starts on the first one.
    const int row = qMax(0, m_grid->currentIndex().row());
    m_grid->setCurrentIndex(m_model->index(row, column));
    m_grid->setFocus();
}

void SuggestionTableWindow::writeQuantity(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    const int column = m_model->fieldIndex(s("act_qty"));
    // A change is reported as a block of cells and matters only if the block takes in the quantity
    // column. With act_qty in column 4, a change of columns 2 to 3 is skipped and one of columns 0
    // to 5 is written.
    if (column < topLeft.column() || column > bottomRight.column())
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        DbError e;
        if (!m_rules->setQuantity(m_model->value(row, s("item_no")).toString().trimmed(),
                                  m_model->value(row, s("act_qty")).toDouble(), &e))
            Prompter::current().show(e.text(), Prompter::Ok, Prompter::Error);
    }
}

void SuggestionTableWindow::saveSlip()
{
    if (m_busy)
        return;
    m_busy = true;
    // The callback runs between the two counts in save. A quantity that the grid posts there
    // reaches the work table through dataChanged and writeQuantity, in time for the second count
    // and for the rows read after it.
    const SuggestionTableRules::SaveResult r = m_rules->save([this] { m_grid->postLine(); });
    m_busy = false;
    // After any other outcome the rows and the grid's state stay untouched, so the user can
    // correct the quantities and try again.
    if (r.outcome != SuggestionTableRules::SaveOutcome::Saved)
        return;
    m_model->setReadOnly(true);
    m_entry->setEnabled(false);
    if (!r.printWanted)
        return;
    m_openPrint(m_store->text().trimmed(), r.slipNo, windowTitle());
    // Cleared after the opener has returned, which for the default dialog means after it was
    // closed. The reload then shows the empty table, and with nothing left to store the save
    // button goes off.
    m_rules->clearWork();
    loadRows();
    m_saveSlip->setEnabled(false);
}

void SuggestionTableWindow::printSlip()
{
    // The slip number is passed empty here, in contrast to the call after a save, which names the
    // new slip.
    m_openPrint(m_store->text().trimmed(), QString(), windowTitle());
}

void SuggestionTableWindow::openDefaultPrint(const QString &store, const QString &slipNo, const QString &c)
{
    SuggestionPrintWindow w(this);
    // openFor has to come first, because exec returns only when the dialog has been closed, and w
    // is destroyed right after that.
    w.openFor(store, slipNo, c);
    w.exec();
}

} // namespace ravo::replenishment
