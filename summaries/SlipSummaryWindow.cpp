/*
 * Builds the window in which slips are listed, picked and printed as a quantity summary, and
 * passes the query, the moves and the deletions on to SlipSummary, which holds the slip lists. The
 * grids are plain copies of those lists: after a change both are refilled, and a grid row number
 * serves as the index into the list behind it. A query that passes the date checks also stores the
 * report heading, so later edits in the fields do not alter what the report says. Preview and
 * print share one path, which sums the selected slips, builds print rows and a layout, and gives
 * both to ReportOutput.
 */
#include "summaries/SlipSummaryWindow.h"

#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace ravo::summaries {

namespace {

// A free function because its result is an argument of the WorkWindow constructor, which runs
// before the members of this window exist.
WorkWindow::Options windowOptions(const SummarySetup &setup)
{
    WorkWindow::Options o;
    o.programId = setup.programId;
    o.functionName = setup.title;
    o.title = setup.title;
    o.f1Caption = QStringLiteral("F1 說明&H");
    return o;
}

// Turns a caption into an accessible name. The bracketed mnemonic has to go first: once a bare "&"
// is stripped, "(&V)" would be left as "(V)". With all three steps " 瀏   灠 (&V)" becomes "瀏灠".
QString spoken(const QString &caption)
{
    QString s = caption;
    s.remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(QLatin1Char('&'));
    return s.remove(QLatin1Char(' '));
}

QPushButton *button(const QString &caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(spoken(caption));
    b->setAutoDefault(false);
    return b;
}

// Besides linking the mnemonic, a buddy receives the label's text as its accessible name, so a
// field that needs another name must be given it after its label is made.
QLabel *label(const QString &text, const char *name, QWidget *parent, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAccessibleName(text.simplified());
    if (buddy) {
        l->setBuddy(buddy);
        buddy->setAccessibleName(text.simplified());
    }
    return l;
}

QLineEdit *lineField(const char *name, int maxLength, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

// Creates an empty, read-only grid whose clicks mark whole rows. The three headings must stay in
// the order in which fillGrid writes the cells: store code, store name, slip number.
QTableWidget *slipGrid(const char *name, const QString &accessibleName, const QString &numberCaption,
                       QWidget *parent)
{
    auto *g = new QTableWidget(0, 3, parent);
    g->setObjectName(QLatin1String(name));
    g->setAccessibleName(accessibleName);
    g->setHorizontalHeaderLabels({QStringLiteral("店碼"), QStringLiteral("店名"), numberCaption});
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setMinimumWidth(300);
    return g;
}

// Puts slip r of the list into row r, the correspondence markedRows and the delete button depend
// on; sorting the grid by itself would break it. setItem takes ownership of the new cell and
// deletes the one it replaces.
void fillGrid(QTableWidget *grid, const QList<SummarySlip> &slips)
{
    // Marks belong to row positions, so without this an old mark would end up on whichever slip
    // now fills that row.
    grid->clearSelection();
    grid->setRowCount(int(slips.size()));
    for (int r = 0; r < slips.size(); ++r) {
        const SummarySlip &s = slips.at(r);
        int c = 0;
        for (const QString &v : {s.bran_comp, s.bran_bname, s.slip_no})
            grid->setItem(r, c++, new QTableWidgetItem(v));
    }
}

} // namespace

SlipSummaryWindow::SlipSummaryWindow(const SummarySetup &setup, QWidget *parent)
    : WorkWindow(windowOptions(setup), parent)
{
    // Created before the widgets because the handlers connected below call it. The prompter
    // current at this moment is the one kept for the life of the window.
    m_summary = std::make_unique<SlipSummary>(setup, Connections::instance().db(Connections::DBS0),
                                              Prompter::current());
    // A report window keeps only help and its own buttons; the record keys do not apply.
    for (int key : {2, 3, 4, 6, 7, 8, 9}) {
        // The base may have no action for a key, hence the null check. Keys 1 and 5 are not in the
        // list and stay as the base class set them up.
        if (QAction *a = keyAction(key)) {
            a->setVisible(false);
            removeAction(a);
        }
    }
    // The base window's buttons are only hidden, not deleted, so its accessors still return valid
    // pointers.
    for (QPushButton *b : {queryButton(), saveButton(), cancelButton(), exitButton()})
        b->hide();

    QWidget *area = body();
    auto *title = label(setup.title, "titleLabel", area);
    title->setStyleSheet(QStringLiteral("QLabel { font-size: 16pt; font-weight: bold; }"));
    auto *mark =
        label(QStringLiteral("< ") + setup.programId + QStringLiteral(" >"), "programMarkLabel", area);
    auto *range = label(QStringLiteral("請輸入執行範圍"), "rangeLabel", area);

    m_headStore = lineField("headStoreField", 6, area);
    m_headStoreName = label(QString(), "headStoreNameLabel", area);
    m_headStoreName->setAccessibleName(QStringLiteral("總店名稱"));
    m_headStoreName->setMinimumWidth(140);
    m_area = new QComboBox(area);
    m_area->setObjectName(QStringLiteral("areaBox"));
    // The blank first entry means no area: its text is empty, so listSlips passes an empty area
    // code and the query is not narrowed.
    m_area->addItem(QString());
    m_vendor = lineField("vendorField", 8, area);
    m_vendorName = label(QString(), "vendorNameLabel", area);
    m_vendorName->setAccessibleName(QStringLiteral("廠商名稱"));
    m_vendorName->setMinimumWidth(140);
    m_dateFrom = lineField("dateFromField", 7, area);
    m_dateTo = lineField("dateToField", 7, area);

    auto *fields = new QGridLayout;
    fields->addWidget(label(QStringLiteral("總店店碼"), "headStoreCaption", area, m_headStore), 0, 0);
    fields->addWidget(m_headStore, 0, 1);
    fields->addWidget(m_headStoreName, 0, 2);
    fields->addWidget(label(QStringLiteral("(查詢的總店範圍,空白代表全部)"), "headStoreNoteLabel", area), 0,
                      3, 1, 3);
    fields->addWidget(label(QStringLiteral("客戶商區"), "areaCaption", area, m_area), 1, 0);
    fields->addWidget(m_area, 1, 1, 1, 2);
    fields->addWidget(label(QStringLiteral("廠商編號"), "vendorCaption", area, m_vendor), 2, 0);
    fields->addWidget(m_vendor, 2, 1);
    fields->addWidget(m_vendorName, 2, 2);
    fields->addWidget(label(QStringLiteral("單據日期"), "dateCaption", area, m_dateFrom), 3, 0);
    fields->addWidget(m_dateFrom, 3, 1);
    fields->addWidget(label(QStringLiteral("～"), "dateToCaption", area, m_dateTo), 3, 2, Qt::AlignCenter);
    // Must follow the creation of the "～" label, which has just made that sign the accessible name
    // of this field.
    m_dateTo->setAccessibleName(QStringLiteral("單據日期 迄"));
    fields->addWidget(m_dateTo, 3, 3);
    fields->addWidget(label(setup.dateExample, "dateHintLabel", area), 3, 4);

    const QString numberCaption = setup.slipCaption + QStringLiteral("號碼");
    m_list = button(setup.slipCaption + QStringLiteral("清冊查詢(&Q)"), "slipListButton", area);
    m_select = button(QStringLiteral("選出 →"), "selectButton", area);
    m_back = button(QStringLiteral("← 移回"), "moveBackButton", area);
    m_removeOne = button(QStringLiteral("單筆刪除"), "removeOneButton", area);
    m_removeAll = button(QStringLiteral("全部刪除"), "removeAllButton", area);
    m_candidates = slipGrid("candidateGrid", setup.slipCaption + QStringLiteral("清冊"), numberCaption, area);
    m_selected = slipGrid("selectedGrid", setup.selectedHeading, numberCaption, area);

    // The hint reads down between the grids, one character a line.
    QStringList hint;
    for (const char *c : {"→", "請", "點", "到", "所", "要", "的", "單", "號", "再", "按", "選", "出", "鈕"})
        hint << QString::fromUtf8(c);
    auto *hintLabel = label(hint.join(QLatin1Char('\n')), "selectHintLabel", area);
    // Replaces the name set by label(), where simplified() turned the line breaks into blanks, so
    // that the hint is read as one sentence.
    hintLabel->setAccessibleName(hint.join(QString()));
    hintLabel->setAlignment(Qt::AlignCenter);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_select);
    middle->addWidget(m_back);
    middle->addWidget(hintLabel);
    middle->addStretch();
    auto *grids = new QGridLayout;
    grids->addWidget(m_list, 0, 0, Qt::AlignLeft);
    grids->addWidget(label(setup.selectedHeading, "selectedHeadingLabel", area), 0, 2);
    // The candidate grid spans two rows, level with the selected grid and the row of delete
    // buttons beneath it.
    grids->addWidget(m_candidates, 1, 0, 2, 1);
    grids->addLayout(middle, 1, 1, 2, 1);
    grids->addWidget(m_selected, 1, 2);
    auto *removeRow = new QHBoxLayout;
    removeRow->addWidget(m_removeOne);
    removeRow->addWidget(m_removeAll);
    removeRow->addStretch();
    grids->addLayout(removeRow, 2, 2);

    auto *forms = new QGroupBox(QStringLiteral("報表格式選擇"), area);
    forms->setObjectName(QStringLiteral("reportFormBox"));
    forms->setAccessibleName(forms->title());
    // The choices share the group box as parent, which makes Qt treat them as mutually exclusive
    // without a button group.
    auto radio = [forms](const QString &text, const char *name) {
        auto *r = new QRadioButton(text, forms);
        r->setObjectName(QLatin1String(name));
        r->setAccessibleName(text);
        return r;
    };
    m_byItem = radio(QStringLiteral("單品別數量總表"), "byItemChoice");
    m_byDate = radio(QStringLiteral("日期別單品項總表"), "byDateChoice");
    m_bySlip = radio(QStringLiteral("單號別數量總表"), "bySlipChoice");
    // One choice is set from the start, and exclusive radio buttons cannot be clicked off, so a
    // form is chosen whenever a report is run.
    m_byItem->setChecked(true);
    auto *formLayout = new QVBoxLayout(forms);
    for (QRadioButton *r : {m_byItem, m_byDate, m_bySlip})
        formLayout->addWidget(r);

    m_preview = button(QStringLiteral(" 瀏   灠 (&V)"), "previewButton", area);
    m_print = button(QStringLiteral(" 列   印 (&P)"), "printButton", area);
    m_close = button(QStringLiteral(" 離   開 (&X)"), "closeButton", area);
    m_message = label(QString(), "messageLabel", area);
    m_message->setAccessibleName(QStringLiteral("訊息"));
    m_message->setMinimumWidth(300);

    auto *top = new QHBoxLayout;
    top->addWidget(title);
    top->addWidget(mark);
    top->addStretch();
    auto *bottom = new QHBoxLayout;
    auto *notes = new QVBoxLayout;
    notes->addWidget(forms);
    notes->addWidget(label(QStringLiteral("(註：本表只含已取單的項目)"), "pickedUpNoteLabel", area));
    bottom->addLayout(notes);
    bottom->addStretch();
    bottom->addWidget(m_preview, 0, Qt::AlignBottom);
    bottom->addWidget(m_print, 0, Qt::AlignBottom);
    bottom->addWidget(m_close, 0, Qt::AlignBottom);
    auto *messageRow = new QHBoxLayout;
    messageRow->addWidget(label(QStringLiteral("訊息 :"), "messageCaptionLabel", area));
    messageRow->addWidget(m_message, 1);
    auto *box = new QVBoxLayout(area);
    box->addLayout(top);
    box->addWidget(range);
    box->addLayout(fields);
    box->addLayout(grids, 1);
    box->addLayout(bottom);
    box->addLayout(messageRow);

    connect(m_headStore, &QLineEdit::textChanged, this, [this] {
        const QString code = m_headStore->text().trimmed();
        // textChanged fires on every keystroke and on setText, so the look-up waits for a complete
        // code of 6 characters. At any other length the name is blanked, and no name of an earlier
        // code remains beside a half-typed one.
        m_headStoreName->setText(code.size() == 6 ? m_summary->storeShortName(code) : QString());
    });
    connect(m_vendor, &QLineEdit::textChanged, this, [this] {
        const QString v = m_vendor->text().trimmed();
        // Same scheme with 8 characters. The head store goes along because it can decide which
        // vendor master is searched.
        m_vendorName->setText(v.size() == 8 ? m_summary->vendorName(v, m_headStore->text().trimmed())
                                            : QString());
    });
    // Return in any of the four fields does the same as the query button.
    for (QLineEdit *e : {m_headStore, m_vendor, m_dateFrom, m_dateTo})
        connect(e, &QLineEdit::returnPressed, this, &SlipSummaryWindow::listSlips);
    connect(m_list, &QPushButton::clicked, this, &SlipSummaryWindow::listSlips);
    connect(m_select, &QPushButton::clicked, this, [this] {
        // Redraws only if something moved, since a refill would clear the marks in both grids for
        // nothing.
        if (m_summary->select(markedRows(m_candidates)) > 0)
            refreshGrids();
    });
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_summary->moveBack(markedRows(m_selected)) > 0)
            refreshGrids();
    });
    connect(m_removeOne, &QPushButton::clicked, this, [this] {
        // Works on the current row, not on the marked ones: with rows 2 to 5 marked, one click
        // removes a single slip. currentRow() is -1 when no cell is current, a value
        // removeSelected has to cope with.
        m_summary->removeSelected(m_selected->currentRow());
        refreshGrids();
    });
    connect(m_removeAll, &QPushButton::clicked, this, [this] {
        m_summary->removeAll();
        refreshGrids();
    });
    connect(m_preview, &QPushButton::clicked, this, &SlipSummaryWindow::preview);
    connect(m_print, &QPushButton::clicked, this, &SlipSummaryWindow::print);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

SlipSummaryWindow::~SlipSummaryWindow() = default;

// Runs on every show, but the area list and the session defaults are loaded on the first one only.
// Without m_prepared, showing the window again would append the areas a second time and overwrite
// the head store.
void SlipSummaryWindow::showEvent(QShowEvent *event)
{
    WorkWindow::showEvent(event);
    if (m_prepared)
        return;
    m_prepared = true;
    m_area->addItems(m_summary->areaEntries());
    // A store's own users summarise their own group only.
    const SessionContext &session = SessionContext::current();
    if (QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}.contains(
            session.store_type)) {
        // Setting the code triggers the textChanged handler, which writes its own look-up result
        // into the name label. The session's name must therefore be set after the code, or it
        // would be overwritten.
        m_headStore->setText(session.bran_comp);
        m_headStoreName->setText(session.bran_name);
        m_headStore->setReadOnly(true);
    }
    m_headStore->setFocus();
}

QRadioButton *SlipSummaryWindow::formChoice(SummaryForm form) const
{
    switch (form) {
    case SummaryForm::ByItem:
        return m_byItem;
    case SummaryForm::ByDate:
        return m_byDate;
    case SummaryForm::BySlip:
        return m_bySlip;
    }
    // Reached only by a value outside the enumeration; it gives the function a result on every
    // path.
    return m_byItem;
}

SummaryForm SlipSummaryWindow::chosenForm() const
{
    if (m_byDate->isChecked())
        return SummaryForm::ByDate;
    if (m_bySlip->isChecked())
        return SummaryForm::BySlip;
    return SummaryForm::ByItem;
}

// Returns the marked rows in ascending order and without duplicates, which the set provides
// whatever order the user marked them in. With nothing marked the list is empty and the move that
// receives it does nothing.
QList<int> SlipSummaryWindow::markedRows(QTableWidget *grid) const
{
    std::set<int> rows;
    for (const QModelIndex &i : grid->selectionModel()->selectedRows())
        rows.insert(i.row());
    return QList<int>(rows.begin(), rows.end());
}

void SlipSummaryWindow::refreshGrids()
{
    fillGrid(m_candidates, m_summary->candidates());
    fillGrid(m_selected, m_summary->selected());
}

// Reads the fields, runs the query and shows its result. A rejected date returns early with the
// focus on the field concerned, leaving the grids and the stored heading as they were on screen.
void SlipSummaryWindow::listSlips()
{
    m_message->clear();
    SlipCriteria c;
    c.dateFrom = m_dateFrom->text();
    c.dateTo = m_dateTo->text();
    // The entries start with the area code, so one beginning "01" yields "01", while the blank
    // entry yields an empty string.
    c.areaCode = m_area->currentText().left(2);
    c.headStore = m_headStore->text().trimmed();
    c.vendor = m_vendor->text().trimmed();
    // The criteria go in by reference and can come back changed: an empty end date returns holding
    // the start date. That is why c.dateTo is written back to its field below.
    const SlipSummary::QueryOutcome outcome = m_summary->querySlips(c, SessionContext::current().bran_comp);
    switch (outcome) {
    case SlipSummary::QueryOutcome::NeedDate:
    case SlipSummary::QueryOutcome::BadDateFrom:
        m_dateFrom->setFocus();
        return;
    case SlipSummary::QueryOutcome::BadDateTo:
        m_dateTo->setText(c.dateTo);
        m_dateTo->setFocus();
        return;
    // Failed, Empty and Listed all continue below, so the grids follow the lists even when the
    // query brought nothing.
    default:
        break;
    }
    m_dateTo->setText(c.dateTo);
    refreshGrids();
    m_message->setText(m_summary->message());
    // Kept from the moment of the query, because the report must name the criteria its slips were
    // listed by and not what the fields hold when it is printed.
    m_heading.area = m_area->currentText();
    m_heading.headStore = c.headStore;
    m_heading.headStoreName = m_headStoreName->text();
    m_heading.dateFrom = c.dateFrom;
    m_heading.dateTo = c.dateTo;
}

void SlipSummaryWindow::preview()
{
    runReport(false);
}

void SlipSummaryWindow::print()
{
    runReport(true);
}

// Runs one report from start to finish. There must be no return between setting m_running and the
// last lines, or the button would stay disabled and later reports would be refused.
void SlipSummaryWindow::runReport(bool toPrinter)
{
    // Only the pressed button is disabled, so this flag is what turns away the other one, or a
    // call to the slots, while a report is under way.
    if (m_running)
        return;
    m_running = true;
    QPushButton *pressed = toPrinter ? m_print : m_preview;
    pressed->setEnabled(false);
    m_message->setText(SlipSummary::BusyText);
    // Paints the busy text at once; summarize() blocks the event loop, and an ordinary update
    // would appear only after the work was done.
    m_message->repaint();

    const SummaryForm form = chosenForm();
    SlipSummary::Result result = m_summary->summarize(form);
    // The user has already been told by summarize(), so only the focus is moved here.
    if (result.outcome == SlipSummary::Result::Outcome::NoSelection)
        m_headStore->setFocus();
    if (result.outcome == SlipSummary::Result::Outcome::Ready) {
        // result.rows is dereferenced only for Ready. The print rows are a separate source with
        // the slip-number lines added after the items.
        const std::unique_ptr<RowsSource> rows =
            SummaryLayouts::printRows(m_summary->setup(), *result.rows, result.numberLines);
        const std::unique_ptr<ReportLayout> layout =
            SummaryLayouts::layout(m_summary->setup(), form, m_heading);
        ReportOutput output(this);
        // The outcome and the PDF path are copied into members because output ends with this
        // block. A run that does not get here leaves the values of the previous report in place.
        m_lastOutcome = toPrinter ? output.print(*layout, *rows) : output.preview(*layout, *rows);
        m_lastPdf = output.lastPdf();
    }
    m_message->clear();
    pressed->setEnabled(true);
    m_running = false;
}

OrderSummaryWindow::OrderSummaryWindow(QWidget *parent) : SlipSummaryWindow(SummarySetup::orders(), parent) {}

InquirySummaryWindow::InquirySummaryWindow(QWidget *parent)
    : SlipSummaryWindow(SummarySetup::inquiries(), parent)
{}

} // namespace ravo::summaries
