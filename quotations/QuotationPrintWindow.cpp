/*
 * Builds the window where the user types a print range, picks a paper and starts a preview or a
 * printout. The constructor lays out the widgets and keeps the eight range fields in a hash under
 * names such as "store1" and "date2", which the other methods use to reach them. Both buttons lead
 * into run, which gathers the fields, lets the rules object prepare the work table, writes the
 * completed range back to the screen and hands rows and layout to the report output. Window and
 * rules object use the same local database, DBS2.
 */
#include "quotations/QuotationPrintWindow.h"

#include "foundation/Connections.h"
#include "foundation/Prompter.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ravo::quotations {

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A free function because the base class needs these options before any member of the window
// exists. The work table is described in the dialect of DBS2, the database the rules object later
// receives as its local one.
WorkWindow::Options printOptions()
{
    WorkWindow::Options o;
    o.programId = QuotationPrintRules::ProgramId;
    o.functionName = QuotationPrintRules::Title;
    o.title = QuotationPrintRules::Title;
    o.localTables = {QuotationPrintRules::workTable(Connections::instance().db(Connections::DBS2).dialect())};
    return o;
}

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(caption.simplified());
    // An auto-default button in a QDialog would be pressed by Enter while the user is still typing
    // in a field.
    b->setAutoDefault(false);
    return b;
}

QLabel *label(QWidget *parent, const QString &text, const QString &name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAccessibleName(text.simplified());
    return l;
}

} // namespace

QuotationPrintWindow::QuotationPrintWindow(QWidget *parent) : WorkWindow(printOptions(), parent)
{
    m_rules = std::make_unique<QuotationPrintRules>(Connections::instance().db(Connections::DBS0),
                                                    Connections::instance().db(Connections::DBS2),
                                                    Prompter::current());
    // The base window's actions for keys 2 to 12 and its four standard buttons have no use here.
    // keyAction can return null, hence the test.
    for (int key = 2; key <= 12; ++key) {
        if (QAction *a = keyAction(key)) {
            a->setVisible(false);
            removeAction(a);
        }
    }
    for (QPushButton *b : {queryButton(), saveButton(), cancelButton(), exitButton()})
        b->hide();

    QWidget *area = body();
    auto *v = new QVBoxLayout(area);
    auto *heading = new QHBoxLayout;
    heading->addWidget(label(area, QuotationPrintRules::Title, QStringLiteral("titleLabel")), 1);
    heading->addWidget(label(area, QStringLiteral("< oe041 >"), QStringLiteral("programIdLabel")));
    v->addLayout(heading);

    auto *box = new QGroupBox(s("請輸入列印範圍"), area);
    box->setObjectName(QStringLiteral("rangePanel"));
    box->setAccessibleName(box->title());
    auto *g = new QGridLayout(box);
    m_company = new QLineEdit(box);
    m_company->setObjectName(QStringLiteral("companyField"));
    m_company->setAccessibleName(s("公司碼"));
    m_company->setReadOnly(true);
    m_companyName = label(box, QString(), QStringLiteral("companyNameLabel"));
    m_companyName->setAccessibleName(s("公司名稱"));
    g->addWidget(label(box, s("公司碼"), QStringLiteral("companyCaption")), 0, 0);
    g->addWidget(m_company, 0, 1);
    g->addWidget(m_companyName, 0, 2, 1, 2);
    // Name stem, caption and greatest length of each range. The stem plus 1 or 2 is both the hash
    // key and the start of the object name, so "store" gives "store1" and "store1Field"; the focus
    // handler, openFor and run look fields up by these keys.
    const std::tuple<const char *, const char *, int> ranges[] = {{"store", "客戶店碼  起", 6},
                                                                  {"item", "單品條碼  起", 13},
                                                                  {"class", "分類編號  起", 8},
                                                                  {"date", "建檔日期  起", 7}};
    int r = 1;
    for (const auto &[name, caption, max] : ranges) {
        const QString n = QLatin1String(name);
        for (int end = 1; end <= 2; ++end) {
            auto *e = new QLineEdit(box);
            e->setObjectName(n + QString::number(end) + QStringLiteral("Field"));
            e->setMaxLength(max);
            // The "to" field borrows the caption: "客戶店碼  起" is simplified to a single blank, loses
            // its last character and gets "迄", giving "客戶店碼 迄".
            e->setAccessibleName(end == 1 ? s(caption).simplified()
                                          : s(caption).simplified().chopped(1) + s("迄"));
            m_range.insert(n + QString::number(end), e);
        }
        g->addWidget(label(box, s(caption), n + QStringLiteral("Caption")), r, 0);
        g->addWidget(m_range.value(n + QLatin1Char('1')), r, 1);
        g->addWidget(label(box, s(" ~ 迄"), n + QStringLiteral("ToCaption")), r, 2);
        g->addWidget(m_range.value(n + QLatin1Char('2')), r, 3);
        ++r;
    }
    m_verify = new QComboBox(box);
    m_verify->setObjectName(QStringLiteral("verifyBox"));
    m_verify->setAccessibleName(s("審核碼"));
    // The blank entry is first and so is selected at the start, which passes an empty verify.
    m_verify->addItems({QString(), QStringLiteral("Y"), QStringLiteral("N")});
    g->addWidget(label(box, s("審核碼"), QStringLiteral("verifyCaption")), r, 0);
    g->addWidget(m_verify, r, 1);
    v->addWidget(box);

    auto *paper = new QGroupBox(s("選擇列印紙張"), area);
    paper->setObjectName(QStringLiteral("paperPanel"));
    paper->setAccessibleName(paper->title());
    // Neither paper is preselected, so run passes Paper::None until the user chooses one.
    m_a4 = new QRadioButton(s("1 - A4 紙張"), paper);
    m_a4->setObjectName(QStringLiteral("a4Choice"));
    m_continuous = new QRadioButton(s("2 - 單張小張連續報表紙"), paper);
    m_continuous->setObjectName(QStringLiteral("continuousChoice"));
    for (QRadioButton *b : {m_a4, m_continuous})
        b->setAccessibleName(b->text());
    auto *ph = new QHBoxLayout(paper);
    ph->addWidget(m_a4);
    ph->addWidget(m_continuous);
    v->addWidget(paper);

    auto *mh = new QHBoxLayout;
    mh->addWidget(label(area, s(" 訊  息"), QStringLiteral("messageCaption")));
    m_message = label(area, QString(), QStringLiteral("messageField"));
    m_message->setAccessibleName(s("訊息"));
    mh->addWidget(m_message, 1);
    v->addLayout(mh);
    auto *bh = new QHBoxLayout;
    m_preview = button(area, s("瀏   灠"), "previewButton");
    m_print = button(area, s("列  印"), "printButton");
    m_close = button(area, s("離  開"), "closeButton");
    bh->addWidget(m_preview);
    bh->addWidget(m_print);
    bh->addWidget(m_close);
    v->addLayout(bh);

    connect(m_preview, &QPushButton::clicked, this, &QuotationPrintWindow::preview);
    connect(m_print, &QPushButton::clicked, this, &QuotationPrintWindow::print);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_rules.get(), &QuotationPrintRules::focusRequested, this, [this](QuotationPrintRules::Field f) {
        m_range
            .value(f == QuotationPrintRules::Field::DateFrom ? QStringLiteral("date1")
                                                             : QStringLiteral("date2"))
            ->setFocus();
    });
}

QuotationPrintWindow::~QuotationPrintWindow() = default;

// An unknown name gives a null pointer.
QLineEdit *QuotationPrintWindow::rangeField(const QString &name) const
{
    return m_range.value(name);
}

// Fills only the "from" ends; an empty "to" is completed by prepare and shown by run.
void QuotationPrintWindow::openFor(const QString &company, const QString &companyName, const QString &item,
                                   const QString &store)
{
    m_company->setText(company);
    m_companyName->setText(companyName);
    m_range.value(QStringLiteral("item1"))->setText(item);
    m_range.value(QStringLiteral("store1"))->setText(store);
}

void QuotationPrintWindow::showEvent(QShowEvent *event)
{
    WorkWindow::showEvent(event);
    m_message->clear();
}

void QuotationPrintWindow::preview()
{
    run(false);
}

void QuotationPrintWindow::print()
{
    run(true);
}

void QuotationPrintWindow::run(bool toPrinter)
{
    // Messages and the preview may run their own event loop, in which the other button is still
    // enabled; the flag stops a second run from refilling the work table under the first.
    if (m_running)
        return;
    m_running = true;
    QPushButton *pressed = toPrinter ? m_print : m_preview;
    pressed->setEnabled(false);
    m_message->setText(s("執行中請稍後 . . . ."));
    // Paints the message at once, because the work below keeps the event loop from doing it.
    m_message->repaint();
    const auto text = [this](const char *name) {
        return m_range.value(QLatin1String(name))->text().trimmed();
    };
    // The values follow the member order of Range; swapping two of the strings would compile
    // without complaint.
    QuotationPrintRules::Range range{m_company->text().trimmed(),
                                     text("store1"),
                                     text("store2"),
                                     text("item1"),
                                     text("item2"),
                                     text("class1"),
                                     text("class2"),
                                     text("date1"),
                                     text("date2"),
                                     m_verify->currentText()};
    const QuotationPrintRules::Paper paper = m_a4->isChecked() ? QuotationPrintRules::Paper::A4
                                             : m_continuous->isChecked()
                                                 ? QuotationPrintRules::Paper::Continuous
                                                 : QuotationPrintRules::Paper::None;
    const auto outcome = m_rules->prepare(paper, range);
    // Done for every outcome, refusals included, so the user sees what prepare made of the range.
    // Store "0101" with an empty "to" comes back as "0101" to "0101".
    for (const auto &[name, value] : {std::pair{"store2", range.storeTo}, std::pair{"item2", range.itemTo},
                                      std::pair{"class2", range.classTo}, std::pair{"date1", range.dateFrom},
                                      std::pair{"date2", range.dateTo}})
        m_range.value(QLatin1String(name))->setText(value);
    if (outcome == QuotationPrintRules::Outcome::Ready) {
        DbError e;
        const auto rows = m_rules->workRows(&e);
        // Reading the rows can fail even after a Ready outcome, so the error is shown here; the
        // last outcome and PDF then keep their earlier values.
        if (e) {
            Prompter::current().show(e.text(), Prompter::Ok, Prompter::Error);
        } else {
            const auto layout = QuotationPrintRules::layout(paper);
            ReportOutput out(this);
            m_lastOutcome = toPrinter ? out.print(*layout, *rows) : out.preview(*layout, *rows);
            m_lastPdf = out.lastPdf();
        }
    }
    // Every path after the guard ends here, so the button and the flag are released whatever the
    // outcome.
    m_message->clear();
    pressed->setEnabled(true);
    m_running = false;
}

} // namespace ravo::quotations
