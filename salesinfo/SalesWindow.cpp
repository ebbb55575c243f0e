/*
 * Builds the frame the sales windows have in common and carries a report run from the button press
 * to the preview or the printer. The constructor creates the reports object, the optional store
 * selection and two empty layouts, which a derived window then fills with the row helpers. A store
 * query passes from the panel through queryStores() to the selection and back into the grids. A
 * run passes through runReport(), which asks the derived window's produce() for rows and layout
 * and hands them to ReportOutput when the result is Ready. Both paths write to the one message
 * field.
 */
#include "salesinfo/SalesWindow.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/dialogs/HelpWindow.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ravo::salesinfo {

namespace {

// An empty help function name falls back to the title, so the help title the constructor builds
// from functionName still names the window.
WorkWindow::Options windowOptions(const SalesWindow::Setup &setup)
{
    WorkWindow::Options o;
    o.programId = setup.programId;
    o.functionName = setup.helpFunction.isEmpty() ? setup.title : setup.helpFunction;
    o.title = setup.title;
    return o;
}

// The accessible name is the caption without the mnemonics V, P and X and without spaces: "列
// 印(&P)" is read as "列印". A caption with another mnemonic letter would keep it in the name.
// Auto-default is off so that Enter in a field of a dialog does not start a run.
QPushButton *runButton(const QString &caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    QString plain = caption;
    plain.remove(QStringLiteral("(&V)")).remove(QStringLiteral("(&P)")).remove(QStringLiteral("(&X)"));
    b->setAccessibleName(plain.remove(QLatin1Char(' ')));
    b->setAutoDefault(false);
    return b;
}

} // namespace

SalesWindow::SalesWindow(const Setup &setup, QWidget *parent)
    : WorkWindow(windowOptions(setup), parent), m_setup(setup)
{
    // The reports and the store selection are both built on this central connection.
    const Db central = Connections::instance().db(Connections::DBS0);
    m_reports = std::make_unique<SalesReports>(central, Prompter::current(), Clock::current());

    // Report windows keep only help and their own buttons; the record keys do not apply.
    for (int key : {2, 3, 4, 6, 7, 8, 9}) {
        if (QAction *a = keyAction(key)) {
            a->setVisible(false);
            // Hiding takes the key out of sight; taking the action off the window ends its
            // shortcut here too.
            removeAction(a);
        }
    }
    if (QAction *help = keyAction(1)) {
        // Drops whatever the action already triggers on this window, so that one press of the key
        // does not also run an earlier handler beside the one connected below.
        help->disconnect(this);
        if (setup.helpTopic.isEmpty()) {
            help->setVisible(false);
            removeAction(help);
        } else {
            // The monthly window shares the 28-day window's help page.
            const QString topic = setup.helpTopic;
            const QString title = windowOptions(setup).functionName + QStringLiteral(" 操作說明 ");
            // Topic and title are captured as copies because `setup` is a reference to the
            // caller's object, which may be gone when the key is pressed.
            connect(help, &QAction::triggered, this, [this, topic, title] {
                HelpWindow::closeCurrent();
                HelpWindow::open(topic, title, true, this);
            });
        }
    }
    for (QPushButton *b : {queryButton(), saveButton(), cancelButton(), exitButton()})
        b->hide();

    QWidget *area = body();
    auto *titleLabel = new QLabel(setup.title, area);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAccessibleName(setup.title);
    titleLabel->setStyleSheet(QStringLiteral("QLabel { font-size: 16pt; font-weight: bold; }"));
    const QString mark = QStringLiteral("< ") + setup.programId + QStringLiteral(" >");
    auto *markLabel = new QLabel(mark, area);
    markLabel->setObjectName(QStringLiteral("programMarkLabel"));
    markLabel->setAccessibleName(mark);
    auto *rangeLabel = new QLabel(setup.rangeCaption, area);
    rangeLabel->setObjectName(QStringLiteral("rangeLabel"));
    rangeLabel->setAccessibleName(setup.rangeCaption);

    // Both layouts start empty and get their place in the window below. A derived window adds its
    // rows after this constructor has run, and they appear above the store selection and to the
    // left of the buttons.
    m_fields = new QGridLayout;
    m_options = new QVBoxLayout;
    m_preview = runButton(setup.previewCaption, "previewButton", area);
    m_print = runButton(setup.printCaption, "printButton", area);
    m_close = runButton(setup.closeCaption, "closeButton", area);
    m_message = new QLabel(area);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setAccessibleName(QStringLiteral("訊息"));
    m_message->setMinimumWidth(300);
    auto *messageCaption = new QLabel(setup.messageCaption, area);
    messageCaption->setObjectName(QStringLiteral("messageCaptionLabel"));
    // Runs of spaces that only spread the caption are reduced for the screen reader: " 訊  息"
    // becomes "訊 息".
    messageCaption->setAccessibleName(setup.messageCaption.simplified());

    auto *top = new QHBoxLayout;
    top->addWidget(titleLabel);
    top->addWidget(markLabel);
    top->addStretch();
    auto *box = new QVBoxLayout(area);
    box->addLayout(top);
    box->addWidget(rangeLabel);
    box->addLayout(m_fields);
    // Without a store selection both pointers stay null, and selection() and selectionPanel()
    // return null. The panel keeps a reference to the selection, so the selection is made first
    // and must stay alive while the panel can be clicked.
    if (setup.storeSelection) {
        m_selection = std::make_unique<StoreSelection>(setup.selectionKind, central, Prompter::current());
        m_panel = new StoreSelectionPanel(*m_selection, setup.selectionHeading, area);
        box->addWidget(m_panel, 1);
        connect(m_panel, &StoreSelectionPanel::queryRequested, this, &SalesWindow::queryStores);
    }
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(m_options);
    bottom->addStretch();
    bottom->addWidget(m_preview);
    bottom->addWidget(m_print);
    bottom->addWidget(m_close);
    box->addLayout(bottom);
    auto *messageRow = new QHBoxLayout;
    messageRow->addWidget(messageCaption);
    messageRow->addWidget(m_message, 1);
    box->addLayout(messageRow);

    connect(m_preview, &QPushButton::clicked, this, &SalesWindow::preview);
    connect(m_print, &QPushButton::clicked, this, &SalesWindow::print);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

SalesWindow::~SalesWindow() = default;

void SalesWindow::setMessage(const QString &text)
{
    m_message->setText(text);
}

// Call this after the field exists; it replaces any accessible name the field had. The buddy link
// lets a mnemonic in the caption move the focus to the field.
QLabel *SalesWindow::caption(const QString &text, QWidget *field, const char *name)
{
    auto *l = new QLabel(text, body());
    l->setObjectName(QLatin1String(name));
    l->setAccessibleName(text.simplified());
    l->setBuddy(field);
    field->setAccessibleName(text.simplified());
    return l;
}

QLineEdit *SalesWindow::lineField(const char *name, int maxLength)
{
    auto *e = new QLineEdit(body());
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

QLabel *SalesWindow::nameLabel(const char *name, const QString &accessibleName)
{
    auto *l = new QLabel(body());
    l->setObjectName(QLatin1String(name));
    l->setAccessibleName(accessibleName);
    l->setMinimumWidth(160);
    return l;
}

// The company is copied from the session when the row is built. The name spans columns 2 to 4,
// beside the caption and the field.
void SalesWindow::addCompanyRow(int row)
{
    const SessionContext &session = SessionContext::current();
    QLineEdit *company = lineField("companyField", 6);
    company->setText(session.bran_comp);
    company->setReadOnly(true);
    QLabel *name = nameLabel("companyNameLabel", QStringLiteral("公司名稱"));
    name->setText(session.bran_name);
    m_fields->addWidget(caption(QStringLiteral("公司碼"), company, "companyCaption"), row, 0);
    m_fields->addWidget(company, row, 1);
    m_fields->addWidget(name, row, 2, 1, 3);
}

QLineEdit *SalesWindow::addVendorRow(int row, const QString &text)
{
    QLineEdit *vendor = lineField("vendorField", 8);
    QLabel *name = nameLabel("vendorNameLabel", QStringLiteral("廠商名稱"));
    m_fields->addWidget(caption(text, vendor, "vendorCaption"), row, 0);
    m_fields->addWidget(vendor, row, 1);
    m_fields->addWidget(name, row, 2, 1, 3);
    // The name is looked up once the trimmed text has the full 8 characters, which spares a
    // database read for each key typed. Text set by code goes through here as well, since
    // textChanged also fires for it.
    connect(vendor, &QLineEdit::textChanged, this, [this, vendor, name] {
        const QString v = vendor->text().trimmed();
        if (v.isEmpty())
            name->clear();
        else if (v.size() == 8)
            name->setText(m_reports->vendorName(v));
    });
    return vendor;
}

// The result of the query is not needed here: a refused or failed query has already cleared the
// candidates and the message, so the refresh empties the candidate grid. The selected list is
// kept.
void SalesWindow::queryStores()
{
    if (!m_selection)
        return;
    setMessage(QString());
    m_selection->queryStores(storeCriteria(), SessionContext::current().bran_comp);
    m_panel->refresh();
    setMessage(m_selection->message());
    storesQueried();
}

void SalesWindow::preview()
{
    runReport(false);
}

void SalesWindow::print()
{
    runReport(true);
}

void SalesWindow::runReport(bool toPrinter)
{
    // Only the pressed button is disabled during a run, so this flag is what stops the other one
    // from starting a second run while a prompt or the preview is handling events.
    if (m_running)
        return;
    m_running = true;
    QPushButton *pressed = toPrinter ? m_print : m_preview;
    pressed->setEnabled(false);
    setMessage(SalesReports::BusyText);
    // Painted at once, because the event loop may not get a turn before produce() has finished its
    // reading.
    m_message->repaint();

    Run run = produce();
    // Any other outcome has been told to the user by now and goes straight to the clean-up. The
    // last outcome and PDF then keep their values from the previous output.
    if (run.result.outcome == ReportResult::Outcome::Ready && run.layout && run.result.rows) {
        ReportOutput output(this);
        m_lastOutcome = toPrinter ? output.print(*run.layout, *run.result.rows)
                                  : output.preview(*run.layout, *run.result.rows);
        m_lastPdf = output.lastPdf();
    }
    setMessage(QString());
    pressed->setEnabled(true);
    m_running = false;
}

} // namespace ravo::salesinfo
