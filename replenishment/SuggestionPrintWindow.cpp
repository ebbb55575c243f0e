/*
 * Lets the user enter a store and slip pattern and sends the matching suggestion slips, or a
 * format sample, to preview or printer. The buttons lead to run() or printSample(), which have the
 * rules fill the local work table and then call output() to read it back and draw it. A shared
 * running flag keeps those two from overlapping, since both replace the same table. The window
 * also keeps its own clock, driven by a timer that runs while the window is visible.
 */
#include "replenishment/SuggestionPrintWindow.h"

#include "foundation/workwindow/ValueLabel.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ravo::replenishment {

namespace {

// Evaluated while the base class is being constructed, before m_rules exists, so it may use only
// static members of the rules. The work table is described in the dialect of the local connection
// that the rules later write to.
WorkWindow::Options printOptions()
{
    WorkWindow::Options o;
    o.programId = SuggestionPrintRules::ProgramId;
    o.functionName = SuggestionPrintRules::Title;
    o.title = SuggestionPrintRules::Title + QStringLiteral("  < oe031 >");
    o.f1Caption = QStringLiteral("F1 說明&H");
    o.localTables = {
        SuggestionPrintRules::workTable(Connections::instance().db(Connections::DBS2).dialect())};
    return o;
}

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // The accessible name drops the mnemonic mark and the padding, so " 列   印 (&P)" is announced
    // as "列 印 (P)".
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')).simplified());
    // Keeps Enter in a dialog from pressing whichever of these buttons comes first.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Builds the rules before the widgets, because the handlers connected at the end use them. The
// widgets belong to the base window's body area through Qt's parent link.
SuggestionPrintWindow::SuggestionPrintWindow(QWidget *parent) : WorkWindow(printOptions(), parent)
{
    m_rules = std::make_unique<SuggestionPrintRules>(Connections::instance().db(Connections::DBS0),
                                                     Connections::instance().db(Connections::DBS2),
                                                     Prompter::current());
    // Only help and the window's own buttons: the record keys of the other windows do not apply.
    for (int key : {2, 3, 4, 6, 7, 8, 9}) {
        // A key may have no action, hence the test. Hiding alone would leave the action attached;
        // removing it as well takes its shortcut off this window.
        if (QAction *a = keyAction(key)) {
            a->setVisible(false);
            removeAction(a);
        }
    }
    for (QPushButton *b : {queryButton(), saveButton(), cancelButton(), exitButton()})
        b->hide();
    // This window's clock differs from the other windows' (0 and 12 o'clock read "0").
    clockPanel()->hide();

    QWidget *area = body();
    m_store = new QLineEdit(area);
    m_store->setObjectName(QStringLiteral("storeField"));
    // Six characters here and twelve for the slip number match the widths of bran_comp and slip_no
    // in the work table.
    m_store->setMaxLength(6);
    m_store->setAccessibleName(QStringLiteral("店碼"));
    m_storeName = new QLabel(area);
    m_storeName->setObjectName(QStringLiteral("storeNameLabel"));
    m_storeName->setAccessibleName(QStringLiteral("店名"));
    m_storeName->setFocusPolicy(Qt::NoFocus);
    m_slipNo = new QLineEdit(area);
    m_slipNo->setObjectName(QStringLiteral("slipNoField"));
    m_slipNo->setMaxLength(12);
    m_slipNo->setAccessibleName(QStringLiteral("單據號碼"));

    m_preview = button(area, QStringLiteral(" 瀏   灠 (&V)"), "previewButton");
    m_print = button(area, QStringLiteral(" 列   印 (&P)"), "printButton");
    m_close = button(area, QStringLiteral(" 離   開 (&X)"), "closeButton");
    m_sample = button(area, QStringLiteral("&1"), "sampleButton");
    // Overrides the name set by button(), which would be just "1" for this caption.
    m_sample->setAccessibleName(QStringLiteral("A. 補貨建議單列印格式"));
    m_message = new ValueLabel(QStringLiteral("訊息"), area);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_ownClock = new ValueLabel(QStringLiteral("時間"), area);
    m_ownClock->setObjectName(QStringLiteral("printClockPanel"));

    auto *storeCaption = new QLabel(QStringLiteral("店    碼     :"), area);
    storeCaption->setObjectName(QStringLiteral("storeCaption"));
    storeCaption->setBuddy(m_store);
    auto *slipCaption = new QLabel(QStringLiteral("單據號碼 :"), area);
    slipCaption->setObjectName(QStringLiteral("slipNoCaption"));
    slipCaption->setBuddy(m_slipNo);
    auto *messageCaption = new QLabel(QStringLiteral("訊息 :"), area);
    messageCaption->setObjectName(QStringLiteral("messageCaption"));
    auto *sampleCaption = new QLabel(QStringLiteral(" A. 補貨建議單列印格式"), area);
    sampleCaption->setObjectName(QStringLiteral("sampleCaption"));
    sampleCaption->setBuddy(m_sample);
    auto *hint = new QLabel(QStringLiteral("[請使用連續報表紙]"), area);
    hint->setObjectName(QStringLiteral("sampleHint"));
    // Collapses the runs of spaces that line up the captions on screen, so they are not part of
    // the accessible names.
    for (QLabel *l : {storeCaption, slipCaption, messageCaption, sampleCaption, hint})
        l->setAccessibleName(l->text().simplified());

    auto *grid = new QGridLayout;
    grid->addWidget(storeCaption, 0, 0);
    grid->addWidget(m_store, 0, 1);
    grid->addWidget(m_storeName, 0, 2);
    grid->addWidget(slipCaption, 1, 0);
    grid->addWidget(m_slipNo, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_preview);
    buttons->addWidget(m_print);
    buttons->addWidget(m_close);
    buttons->addStretch();
    auto *sample = new QHBoxLayout;
    sample->addWidget(sampleCaption);
    sample->addWidget(m_sample);
    sample->addWidget(hint);
    sample->addStretch();
    auto *message = new QHBoxLayout;
    message->addWidget(messageCaption);
    message->addWidget(m_message, 1);
    message->addWidget(m_ownClock);
    // Installs itself on the area, and the nested layouts added to it become its children, so none
    // of them needs deleting.
    auto *box = new QVBoxLayout(area);
    box->addLayout(grid);
    box->addLayout(buttons);
    box->addLayout(sample);
    box->addLayout(message);

    connect(m_preview, &QPushButton::clicked, this, &SuggestionPrintWindow::preview);
    connect(m_print, &QPushButton::clicked, this, &SuggestionPrintWindow::print);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_sample, &QPushButton::clicked, this, &SuggestionPrintWindow::printSample);
    // textChanged also fires when the text is set from code, so openFor() fills in the store name
    // without further help.
    connect(m_store, &QLineEdit::textChanged, this,
            [this] { m_storeName->setText(m_rules->storeShortName(m_store->text().trimmed())); });
    connect(m_rules.get(), &SuggestionPrintRules::focusRequested, this,
            [this](SuggestionPrintRules::Field f) {
                if (f == SuggestionPrintRules::Field::Store) {
                    m_store->setFocus();
                    m_storeName->clear();
                } else {
                    m_slipNo->setFocus();
                }
            });
    // Only prepared here; showEvent() starts it, so a window that is never shown does not tick.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("printClock"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &SuggestionPrintWindow::tick);
}

SuggestionPrintWindow::~SuggestionPrintWindow() = default;

// Puts the window in its starting state each time it is shown: focus in the store field, no old
// message, and the clock drawn at once instead of a second later.
void SuggestionPrintWindow::showEvent(QShowEvent *event)
{
    WorkWindow::showEvent(event);
    m_store->setFocus();
    m_message->clear();
    tick();
    m_timer->start();
}

// Stops the timer and restarts it only while the window is visible, so a hidden window ends its
// own clock at the next tick and showEvent() brings it back.
void SuggestionPrintWindow::tick()
{
    m_timer->stop();
    m_ownClock->setText(SuggestionPrintRules::clockText(Clock::current().pcNow().time()));
    if (isVisible())
        m_timer->start();
}

// Prefills the fields for a caller but starts no printing. An empty caption leaves the title as it
// is, and texts beyond the fields' length limits are cut by the line edits.
void SuggestionPrintWindow::openFor(const QString &store, const QString &slipNo, const QString &caption)
{
    if (!caption.isEmpty())
        setWindowTitle(caption);
    m_store->setText(store);
    m_slipNo->setText(slipNo);
}

void SuggestionPrintWindow::preview()
{
    run(false);
}

void SuggestionPrintWindow::print()
{
    run(true);
}

// Common path of preview and print; the flag picks the button to disable and the kind of output.
void SuggestionPrintWindow::run(bool toPrinter)
{
    // The same flag guards printSample(). Without it, a second request could empty the work table
    // while the first is still being output.
    if (m_running)
        return;
    m_running = true;
    QPushButton *pressed = toPrinter ? m_print : m_preview;
    pressed->setEnabled(false);
    m_message->setText(SuggestionPrintRules::BusyText);
    // Draws the busy text immediately, because the work that follows would hold up the normal
    // paint event.
    m_message->repaint();
    // The other outcomes need no handling here, as prepare() has already told the user about them.
    if (m_rules->prepare(m_store->text().trimmed(), m_slipNo->text().trimmed()) ==
        SuggestionPrintRules::Outcome::Ready)
        output(toPrinter);
    m_message->clear();
    pressed->setEnabled(true);
    m_running = false;
}

// Uses the same guard and busy text as run(), but needs no input and goes to the preview only.
// Unlike prepare(), prepareSample() shows nothing itself, so its error is reported here.
void SuggestionPrintWindow::printSample()
{
    if (m_running)
        return;
    m_running = true;
    m_sample->setEnabled(false);
    m_message->setText(SuggestionPrintRules::BusyText);
    m_message->repaint();
    DbError e;
    if (m_rules->prepareSample(&e))
        output(false);
    else
        Prompter::current().show(e.text(), Prompter::Ok, Prompter::Error);
    m_sample->setEnabled(true);
    m_message->clear();
    m_running = false;
}

// Expects the work table to be filled. It reads the rows, builds the layout and records the
// outcome and the PDF; when the read fails, both records keep their earlier values.
void SuggestionPrintWindow::output(bool toPrinter)
{
    DbError e;
    const std::unique_ptr<RowsSource> rows = m_rules->workRows(&e);
    // The error has to be tested because workRows() returns a usable pointer in either case;
    // otherwise a failed read would be output as a report without lines.
    if (e) {
        Prompter::current().show(e.text(), Prompter::Ok, Prompter::Error);
        return;
    }
    const auto layout = SuggestionPrintRules::layout();
    ReportOutput out(this);
    m_lastOutcome = toPrinter ? out.print(*layout, *rows) : out.preview(*layout, *rows);
    m_lastPdf = out.lastPdf();
}

} // namespace ravo::replenishment
