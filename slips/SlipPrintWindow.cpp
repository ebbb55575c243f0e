/*
 * Turns typed search fields into one print or preview run and closes itself once something has
 * gone out. A run goes through run(): range() reads the fields, the rules object checks them and
 * fills the local work table, writeBack() shows the completed values, and the work rows then go
 * through a layout to the printer or the preview. The checks and database work sit in the rules
 * object, which answers through an outcome value and through signals that move the focus or clear
 * the reprint box. A caller that wants one particular slip calls openFor() before the user starts
 * a run.
 */
#include "slips/SlipPrintWindow.h"

#include "foundation/workwindow/ValueLabel.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/library/ImLib.h"
#include "foundation/report/ReportOutput.h"
#include "slips/SlipLayouts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ravo::slips {

namespace {

// The buddy gets its accessible name from the caption with the padding reduced: "店        碼"
// becomes "店 碼", since simplified() leaves one space of each inner run.
QLabel *caption(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    buddy->setAccessibleName(text.simplified());
    return l;
}

} // namespace

// Static because it runs as an argument of the base constructor, before any member of this window
// exists.
WorkWindow::Options SlipPrintWindow::options(const SlipPrintProfile &profile)
{
    WorkWindow::Options o;
    o.programId = profile.programId;
    o.functionName = profile.functionName;
    o.title = profile.title;
    // The table is described in the dialect of DBS2, the same connection the rules later receive
    // as their local database, so the definition and the statements that use it agree.
    o.localTables = {
        SlipPrintRules::workTable(profile, Connections::instance().db(Connections::DBS2).dialect())};
    return o;
}

// value(0) gives an empty code when the profile marks no types, where at(0) would be out of range.
// openFor() or setSlipCode() can replace the code later.
SlipPrintWindow::SlipPrintWindow(const SlipPrintProfile &profile, QWidget *parent)
    : WorkWindow(options(profile), parent), m_slipCode(profile.markedTypes.value(0))
{
    // The rules must exist before the fields are connected below, because the lookup slots call
    // into them as soon as a text changes.
    m_rules = std::make_unique<SlipPrintRules>(profile, Connections::instance().db(Connections::DBS0),
                                               Connections::instance().db(Connections::DBS2),
                                               Prompter::current(), Clock::current());
    // The window has only its three buttons and help; the record keys of other windows do not apply.
    for (int key : {2, 3, 4, 6, 7, 8, 9}) {
        // A key may have no action, hence the null check. The action is hidden and also taken off
        // the window, so neither a visible entry nor its shortcut is left.
        if (QAction *a = keyAction(key)) {
            a->setVisible(false);
            removeAction(a);
        }
    }
    for (QPushButton *b : {queryButton(), saveButton(), cancelButton(), exitButton()})
        b->hide();

    QWidget *area = body();
    m_store = addField("storeField", 6);
    m_storeName = new ValueLabel(QStringLiteral("店名"), area);
    m_storeName->setObjectName(QStringLiteral("storeNameLabel"));
    m_slipFrom = addField("slipNoFromField", 12);
    m_slipTo = addField("slipNoToField", 12);
    m_vendorFrom = addField("vendorFromField", 8);
    m_vendorTo = addField("vendorToField", 8);
    m_vendorFromName = new ValueLabel(QStringLiteral("廠商名稱 起"), area);
    m_vendorFromName->setObjectName(QStringLiteral("vendorFromNameLabel"));
    m_vendorToName = new ValueLabel(QStringLiteral("廠商名稱 迄"), area);
    m_vendorToName->setObjectName(QStringLiteral("vendorToNameLabel"));
    m_dateFrom = addField("dateFromField", 7);
    m_dateTo = addField("dateToField", 7);
    m_reprint = new QCheckBox(QStringLiteral("重印"), area);
    m_reprint->setObjectName(QStringLiteral("reprintBox"));
    m_reprint->setAccessibleName(QStringLiteral("重印"));
    m_paper = new QComboBox(area);
    m_paper->setObjectName(QStringLiteral("paperBox"));
    for (Paper p : {Paper::A4, Paper::A5, Paper::MidCut})
        m_paper->addItem(paperName(p), int(p));
    // The enum value is stored as item data, so the default is found by paper and not by position
    // in the list; range() casts the same data back to Paper.
    m_paper->setCurrentIndex(m_paper->findData(int(profile.defaultPaper)));

    m_preview = new QPushButton(QStringLiteral(" 瀏    灠 (&V)"), area);
    m_preview->setObjectName(QStringLiteral("previewButton"));
    m_preview->setAccessibleName(QStringLiteral("瀏灠"));
    m_print = new QPushButton(QStringLiteral(" 列    印 (&P)"), area);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_print->setAccessibleName(QStringLiteral("列印"));
    m_close = new QPushButton(QStringLiteral(" 離    開 (&X)"), area);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setAccessibleName(QStringLiteral("離開"));
    // In a dialog, Enter in a line edit clicks an auto-default button, so finishing a field could
    // start a preview or close the window.
    for (QPushButton *b : {m_preview, m_print, m_close})
        b->setAutoDefault(false);
    m_message = new ValueLabel(QStringLiteral("訊息"), area);
    m_message->setObjectName(QStringLiteral("messageLabel"));

    auto *grid = new QGridLayout;
    auto tilde = [area] {
        auto *l = new QLabel(QStringLiteral("~"), area);
        l->setObjectName(QStringLiteral("rangeTilde"));
        return l;
    };
    grid->addWidget(caption(area, QStringLiteral("店        碼"), m_store), 0, 0);
    grid->addWidget(m_store, 0, 1);
    grid->addWidget(m_storeName, 0, 2, 1, 3);
    grid->addWidget(caption(area, QStringLiteral("單據號碼"), m_slipFrom), 1, 0);
    grid->addWidget(m_slipFrom, 1, 1);
    grid->addWidget(tilde(), 1, 2);
    grid->addWidget(m_slipTo, 1, 3);
    // A "to" field has just a tilde in front of it and no caption with a buddy, so its accessible
    // name is set by hand, here and for the vendor and date below.
    m_slipTo->setAccessibleName(QStringLiteral("單據號碼 迄"));
    grid->addWidget(caption(area, QStringLiteral("廠商編號"), m_vendorFrom), 2, 0);
    grid->addWidget(m_vendorFrom, 2, 1);
    grid->addWidget(tilde(), 2, 2);
    grid->addWidget(m_vendorTo, 2, 3);
    m_vendorTo->setAccessibleName(QStringLiteral("廠商編號 迄"));
    grid->addWidget(m_vendorFromName, 3, 1);
    grid->addWidget(m_vendorToName, 3, 3);
    grid->addWidget(caption(area, QStringLiteral("單據日期"), m_dateFrom), 4, 0);
    grid->addWidget(m_dateFrom, 4, 1);
    grid->addWidget(tilde(), 4, 2);
    grid->addWidget(m_dateTo, 4, 3);
    m_dateTo->setAccessibleName(QStringLiteral("單據日期 迄"));
    auto *dateHint = new QLabel(QStringLiteral("( 例 : 0911231 , 須為 7 位數 )"), area);
    dateHint->setObjectName(QStringLiteral("dateHintLabel"));
    dateHint->setAccessibleName(dateHint->text());
    grid->addWidget(dateHint, 4, 4);
    grid->addWidget(m_reprint, 5, 1);
    grid->addWidget(caption(area, QStringLiteral("選擇列印紙張"), m_paper), 6, 0);
    grid->addWidget(m_paper, 6, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_preview);
    buttons->addWidget(m_print);
    buttons->addWidget(m_close);
    buttons->addStretch();
    auto *box = new QVBoxLayout(area);
    box->addLayout(grid);
    box->addLayout(buttons);
    box->addWidget(m_message);

    connect(m_preview, &QPushButton::clicked, this, &SlipPrintWindow::preview);
    connect(m_print, &QPushButton::clicked, this, &SlipPrintWindow::print);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // textChanged also fires for setText(), unlike textEdited, so the names follow the values that
    // openFor() and writeBack() put in and not just typing.
    connect(m_store, &QLineEdit::textChanged, this, &SlipPrintWindow::lookUpStore);
    connect(m_vendorFrom, &QLineEdit::textChanged, this,
            [this] { lookUpVendor(m_vendorFrom, m_vendorFromName, true); });
    connect(m_vendorTo, &QLineEdit::textChanged, this,
            [this] { lookUpVendor(m_vendorTo, m_vendorToName, false); });
    // Dates are normalized when the user leaves the field or presses Enter, so a half-typed date
    // is not rewritten under the cursor. setText() does not raise editingFinished, so the handler
    // does not call itself, and dates set by code skip this step.
    for (QLineEdit *date : {m_dateFrom, m_dateTo})
        connect(date, &QLineEdit::editingFinished, this,
                [date] { date->setText(ImLib::normalizeRocDate(date->text().trimmed())); });
    // Both signals can arrive while prepare() is still running inside run(), so the focus and the
    // reprint box change before run() looks at the outcome.
    connect(m_rules.get(), &SlipPrintRules::focusRequested, this, &SlipPrintWindow::focusField);
    connect(m_rules.get(), &SlipPrintRules::reprintCleared, this, [this] { m_reprint->setChecked(false); });
}

SlipPrintWindow::~SlipPrintWindow() = default;

// The field belongs to the body widget. The length limit cuts text set by code as well as typed
// text: a 9-character vendor number would keep its first 8.
QLineEdit *SlipPrintWindow::addField(const char *name, int maxLength)
{
    auto *e = new QLineEdit(body());
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

void SlipPrintWindow::openFor(const SlipPickupRules::PrintRequest &request, const QString &callerCaption)
{
    setWindowTitle(callerCaption);
    m_slipCode = request.slipCode;
    m_today = request.today;
    // The store goes in before the vendor: setting the vendor starts its name lookup at once, and
    // that reads the store field when the profile names no vendor master.
    m_store->setText(request.store);
    m_slipFrom->setText(request.slipNo);
    m_vendorFrom->setText(request.vendor);
    m_dateFrom->setText(request.slipDate);
    m_reprint->setChecked(request.reprint);
    // Exactly this slip: the "to" values are the "from" values and none of them can be changed.
    for (QLineEdit *e : {m_store, m_slipFrom, m_slipTo, m_vendorFrom, m_vendorTo, m_dateFrom, m_dateTo})
        e->setReadOnly(true);
}

// Takes the fields as they stand apart from trimming. Empty "to" values stay empty here and are
// completed by prepare(), which works on this copy and not on the widgets.
PrintRange SlipPrintWindow::range() const
{
    PrintRange r;
    r.store = m_store->text().trimmed();
    r.slipNoFrom = m_slipFrom->text().trimmed();
    r.slipNoTo = m_slipTo->text().trimmed();
    r.vendorFrom = m_vendorFrom->text().trimmed();
    r.vendorTo = m_vendorTo->text().trimmed();
    r.dateFrom = m_dateFrom->text().trimmed();
    r.dateTo = m_dateTo->text().trimmed();
    r.reprint = m_reprint->isChecked();
    r.paper = Paper(m_paper->currentData().toInt());
    r.slipCode = m_slipCode;
    return r;
}

// Copies back just the values prepare() may complete, so the user sees the range that was really
// used. This works on the read-only fields of openFor() too, since read-only blocks typing and not
// setText(). A changed vendor "to" value also refreshes its name.
void SlipPrintWindow::writeBack(const PrintRange &r)
{
    m_dateFrom->setText(r.dateFrom);
    m_dateTo->setText(r.dateTo);
    m_slipTo->setText(r.slipNoTo);
    m_vendorTo->setText(r.vendorTo);
}

void SlipPrintWindow::focusField(SlipPrintRules::Field field)
{
    switch (field) {
    case SlipPrintRules::Field::Store:
        m_store->setFocus();
        break;
    case SlipPrintRules::Field::DateFrom:
        m_dateFrom->setFocus();
        break;
    case SlipPrintRules::Field::DateTo:
        m_dateTo->setFocus();
        break;
    }
}

void SlipPrintWindow::lookUpStore()
{
    const QString store = m_store->text().trimmed();
    // The database is asked when all 6 characters are there; a shorter text clears the name, so no
    // name of an earlier store stays beside a new number.
    m_storeName->setText(store.size() == 6 ? m_rules->storeShortName(store) : QString());
}

void SlipPrintWindow::lookUpVendor(QLineEdit *field, QLabel *name, bool fromVendorMaster)
{
    const QString vendor = field->text().trimmed();
    // Same rule as for the store, with 8 characters: "1234567" clears the label, the eighth
    // character starts the query.
    if (vendor.size() != 8) {
        name->clear();
        return;
    }
    // The "from" name comes from the document's vendor master (the platform's, or the store's own), the
    // "to" name from the store's own.
    const QString master = m_rules->profile().vendorMasterCompany;
    // The master company applies when this is the "from" field and the profile names one. With an
    // empty master, or for the "to" field, the typed store is the company.
    const QString company = fromVendorMaster && !master.isEmpty() ? master : m_store->text().trimmed();
    name->setText(m_rules->vendorShortName(company, vendor));
}

void SlipPrintWindow::preview()
{
    run(false);
}

void SlipPrintWindow::print()
{
    run(true);
}

// The one path behind both buttons; the flag picks the output and the button to disable. Failed
// checks and errors leave the window open with its fields intact for another try.
void SlipPrintWindow::run(bool toPrinter)
{
    // Just the pressed button is disabled, and message boxes or the preview let events through
    // while a run is going on. This flag is what stops the other button from starting a second run
    // on the same work table.
    if (m_running)
        return;
    m_running = true;
    QPushButton *pressed = toPrinter ? m_print : m_preview;
    pressed->setEnabled(false);
    m_message->setText(SlipPrintRules::BusyText);
    // prepare() works on this thread and no paint event is handled until it returns, so the busy
    // text is painted at once.
    m_message->repaint();

    PrintRange r = range();
    const SlipPrintRules::Outcome outcome = m_rules->prepare(r);
    // Done before the outcome is looked at, so completed dates and "to" values also show after a
    // refused or empty run.
    writeBack(r);
    bool close = false;
    if (outcome == SlipPrintRules::Outcome::Ready) {
        DbError error;
        const std::unique_ptr<RowsSource> rows = m_rules->workRows(&error);
        // The error is tested before the rows are used, since the pointer is dereferenced in the
        // other branch.
        if (error) {
            Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
        } else {
            // Paper and reprint come from the range as prepare() left it, not from the widgets
            // again.
            const auto layout = SlipLayouts::build(m_rules->profile(), r.paper, m_slipCode, r.reprint);
            ReportOutput output(this);
            m_lastOutcome = toPrinter ? output.print(*layout, *rows) : output.preview(*layout, *rows);
            m_lastPdf = output.lastPdf();
            // A print straight to the printer counts; one from inside the preview only where the
            // document says so.
            const bool onPaper = m_lastOutcome == ReportOutcome::PrintedDirectly ||
                                 (m_lastOutcome == ReportOutcome::PrintedFromPreview &&
                                  m_rules->profile().previewPrintMarks);
            if (onPaper)
                m_rules->markPrinted(m_today);
            // A preview without printing closes the window too, although it marks nothing; any
            // other outcome, such as a cancel, keeps it open.
            close = m_lastOutcome == ReportOutcome::PrintedDirectly ||
                    m_lastOutcome == ReportOutcome::PreviewedOnly ||
                    m_lastOutcome == ReportOutcome::PrintedFromPreview;
        }
    }
    // Reached on every outcome, so the message, the button and the running flag are reset before
    // the window closes or waits for the next run.
    m_message->clear();
    pressed->setEnabled(true);
    m_running = false;
    if (close) {
        // Set before closing, so code that reacts to the close already reads printedSomething() as
        // true.
        m_done = true;
        // The local variable close hides the member function, so the call needs this->.
        this->close();
    }
}

} // namespace ravo::slips
