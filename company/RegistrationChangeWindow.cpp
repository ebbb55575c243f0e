/*
 * Puts a company's current registration values beside entry fields for requested ones, with a grid
 * of store links and a printed application. The first show runs the query: queryData fills
 * m_result with company numbers, and showRow turns one of them into m_companyRow, the field texts
 * and m_requestCompany, which in turn selects the links to load. Field edits are gathered from
 * m_requested and saved through m_rules in one go, while a link flag is written as soon as its
 * cell changes. m_loadingLinks tells the window's own writes to the grid from those to be stored.
 * Printing reads the data again instead of using the fields.
 */
#include "company/RegistrationChangeWindow.h"

#include "company/CompanyForm.h"
#include "company/RegistrationForm.h"
#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/dialogs/OptionChooser.h"
#include "foundation/library/ImLib.h"
#include "foundation/report/ReportSource.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace ravo::company {

namespace {

WorkWindow::Options windowOptions()
{
    WorkWindow::Options o;
    // Has to come first: the cast assigns the whole base part of the options in one step, which
    // would overwrite any base field set before it.
    static_cast<WorkWindowRules::Options &>(o) = RegistrationChangeRules::options();
    o.title = RegistrationChangeRules::Title;
    o.f3Caption = QStringLiteral("F3異動輸入&M");
    o.localTables = {RegistrationChangeRules::workTable()};
    return o;
}

// The link grid's two-button navigator posts or drops the cell being typed in.
class LinkGrid : public QTableView
{
public:
    using QTableView::QTableView;
    // Needs a subclass because state(), commitData() and closeEditor() are protected in the view.
    // commitData puts the text into the model, whose itemChanged signal then leads to linkChanged
    // and the write to the database.
    void post()
    {
        if (state() != QAbstractItemView::EditingState)
            return;
        // The view offers no getter for its open editor, so the editor is found as the focus
        // widget below the view. That can also be null or the view itself, and both are ruled out
        // here.
        if (QWidget *editor = focusWidget(); editor && editor != this && isAncestorOf(editor)) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    void cancel()
    {
        if (state() != QAbstractItemView::EditingState)
            return;
        if (QWidget *editor = focusWidget(); editor && editor != this && isAncestorOf(editor))
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
};

// One line of the request grid: a current value and the entry field beside it. The texts are UTF-8
// literals, and the order of the arrays below is the order on screen.
struct Row
{
    // Serves as the key in m_current and m_requested, so it must equal the key used in the maps
    // that m_rules and m_lookup return. It is also the stem of the object names, as in
    // fcty_nameCurrent and fcty_nameRequested.
    const char *column;
    const char *caption; // as the screen shows it, "*" included
    // Carries no "*", and differs from the caption where that would be ambiguous: invi_tel shows
    // 電話 but is announced as 發票電話.
    const char *accessible;
    int width;
    int list; // index into the code lists, -1 for none
};

// Above the separator: changes that need the central review.
const Row kReviewed[] = {
    {"fcty_name", "*公司名稱", "公司名稱", 30, -1},
    {"fcty_bname", "*簡稱", "簡稱", 12, -1},
    {"comp_addr", "*公司地址", "公司地址", 60, -1},
    {"comp_tel", "公司電話", "公司電話", 12, -1},
    {"fax_no", "傳真機", "傳真機", 12, -1},
    {"unit_no", "*統一編號", "統一編號", 10, -1},
    {"comp_type", "*主業種", "主業種", 2, int(CodeList::CompType)},
    {"trade_type", "*業態別", "業態別", 2, int(CodeList::TradeType)},
    {"class", "大分類", "大分類", 10, int(CodeList::Class)},
};
// Below it: taken over without review.
const Row kFree[] = {
    {"ord_addr", "訂貨地址", "訂貨地址", 60, -1},
    {"ord_tel", "訂貨電話", "訂貨電話", 12, -1},
    {"invi_addr", "發票地址", "發票地址", 60, -1},
    {"invi_tel", "電話", "發票電話", 12, -1},
    {"area_code", "商區碼", "商區碼", 2, int(CodeList::Area)},
    {"circle_code", "商圈碼", "商圈碼", 4, int(CodeList::Circle)},
};

// The order must match the header labels set in the constructor and the items that loadLinks
// appends, since cells are read back by these numbers.
enum LinkColumn { StoreColumn, VendorColumn, FlagColumn };

} // namespace

// Company data and code lists come from DBS0, while requests use the connection that the session's
// net_selector picks at construction. Widgets are built first and the signals of the buttons,
// links and mode are connected last, so filling the window during construction triggers none of
// those handlers.
RegistrationChangeWindow::RegistrationChangeWindow(QWidget *parent)
    : WorkWindow(windowOptions(), parent), m_lookup(Connections::instance().db(Connections::DBS0)),
      m_rules(Connections::instance().db(
          RegistrationChangeRules::requestConnection(SessionContext::current().net_selector)))
{
    for (int key : {2, 4}) {
        // A key without an action gives null and is skipped. removeAction only detaches the action
        // from this window; the object itself is not deleted.
        if (QAction *a = keyAction(key)) {
            a->setVisible(false);
            removeAction(a);
        }
    }
    // m_codes is indexed by the CodeList value, so the lists must be numbered 0 to 4 to fit the
    // array. It has to be filled before addRow runs, which hands these entries to the pick lists.
    for (int i = 0; i < 5; ++i)
        m_codes[i] = m_lookup.codes(CodeList(i));

    QWidget *area = body();
    area->setStyleSheet(form::ReadOnlyStyle);
    auto *title = form::label(area, RegistrationChangeRules::Title, nullptr, QStringLiteral("titleLabel"));
    QFont big = title->font();
    // Scaled from the label's own font instead of a fixed size: a 10 point font gives a 14 point
    // title.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    auto *programId =
        form::label(area, QStringLiteral("< oe103 >"), nullptr, QStringLiteral("programIdLabel"));

    auto *conditions = new QGroupBox(QStringLiteral("查詢條件"), area);
    conditions->setObjectName(QStringLiteral("queryPanel"));
    conditions->setAccessibleName(QStringLiteral("查詢條件"));
    m_company = form::lineEdit(conditions, QStringLiteral("companyCondition"), QStringLiteral("公司編號"), 6);
    m_name = form::lineEdit(conditions, QStringLiteral("nameCondition"), QStringLiteral("簡稱"), 12);
    // Read-only for the user, yet queryData still takes its search values from these two fields.
    m_company->setReadOnly(true);
    m_name->setReadOnly(true);
    auto *cl = new QHBoxLayout(conditions);
    cl->addWidget(form::label(conditions, QStringLiteral("公司編號"), m_company));
    cl->addWidget(m_company);
    cl->addWidget(form::label(conditions, QStringLiteral("簡稱"), m_name));
    cl->addWidget(m_name);
    cl->addStretch();
    setCompanyField(m_company);
    addConditionField(m_name);

    auto *record = new QGroupBox(area);
    record->setObjectName(QStringLiteral("requestPanel"));
    record->setAccessibleName(QStringLiteral("異動資料"));
    auto *grid = new QGridLayout(record);
    // The guard gets a function and not a value because the mode changes during the window's life;
    // typing is meant for edit mode only.
    auto *guard = new form::TypingGuard(
        this, [this] { return rules().mode() == WorkWindowRules::ModeEdit; },
        RegistrationChangeRules::PressF3First);
    // Next free grid row, shared by the code below and by addRow. It is raised with the last
    // widget of a row, so the order of the calls sets the layout: row 0 is the instruction, 1 the
    // company number, 2 to 10 the reviewed fields, 11 the separator, 12 to 17 the free fields and
    // 18 the review answers.
    int line = 0;
    grid->addWidget(form::label(record, QStringLiteral("※請將要異動的資料輸入到箭頭指向的欄位上"), nullptr,
                                QStringLiteral("instructionLabel")),
                    line++, 0, 1, 6);

    // The company number and class are shown but never requested here.
    QLineEdit *compNo =
        form::lineEdit(record, QStringLiteral("comp_noCurrent"), QStringLiteral("公司編號"), 6);
    QLineEdit *compClass =
        form::lineEdit(record, QStringLiteral("comp_classCurrent"), QStringLiteral("公司型別"), 1);
    // These two go into m_current alone. showRow therefore fills them like the other current
    // values, but requestedValues never hands them to the save.
    m_current.insert(QStringLiteral("comp_no"), compNo);
    m_current.insert(QStringLiteral("comp_class"), compClass);
    grid->addWidget(form::label(record, QStringLiteral("公司編號"), compNo), line, 0);
    grid->addWidget(compNo, line, 1);
    grid->addWidget(form::label(record, QStringLiteral("公司型別"), compClass), line, 2);
    grid->addWidget(compClass, line, 3);
    grid->addWidget(
        form::label(record, QStringLiteral("(1-工廠 2-批發 3-經銷)"), nullptr, QStringLiteral("classHint")),
        line++, 4, 1, 2);
    addDataField(compNo, FieldRole::Display);
    addDataField(compClass, FieldRole::Display);

    // Lays out one Row across the grid: caption in column 0, current value in 1, the meaning of
    // its code in 2, the arrow in 3, the entry field in 4, and a pick list or code text in 5. It
    // captures locals by reference and may be called only within this constructor.
    auto addRow = [&](const Row &r) {
        const QString column = QString::fromLatin1(r.column);
        const QString accessible = QString::fromUtf8(r.accessible);
        QLineEdit *current = form::lineEdit(record, column + QStringLiteral("Current"), accessible, r.width);
        QLineEdit *requested = form::lineEdit(record, column + QStringLiteral("Requested"),
                                              QStringLiteral("異動") + accessible, r.width);
        m_current.insert(column, current);
        m_requested.insert(column, requested);
        grid->addWidget(form::label(record, QString::fromUtf8(r.caption), current), line, 0);
        grid->addWidget(current, line, 1);
        if (r.list >= 0) {
            QLabel *text = form::label(record, QString(), nullptr, column + QStringLiteral("CurrentText"));
            text->setAccessibleName(accessible + QStringLiteral("名稱"));
            // Only columns with a code list get an entry here; showRow looks up the text from the
            // current code.
            m_currentText.insert(column, text);
            grid->addWidget(text, line, 2);
        }
        grid->addWidget(form::label(record, QStringLiteral("→"), requested), line, 3);
        grid->addWidget(requested, line, 4);
        addDataField(current, FieldRole::Display);
        addDataField(requested, FieldRole::Editable);
        guard->watch(requested);
        if (r.list >= 0) {
            // The class is typed as a code; the other codes may also be picked from their list.
            if (column == QLatin1String("class")) {
                QLabel *text =
                    form::label(record, QString(), nullptr, column + QStringLiteral("RequestedText"));
                text->setAccessibleName(QStringLiteral("異動大分類名稱"));
                // textChanged also fires when showRequest sets the field, so the text follows
                // loaded values as well as typed ones. An unlisted code is left to textOf.
                connect(requested, &QLineEdit::textChanged, text, [this, text](const QString &code) {
                    text->setText(CompanyLookup::textOf(m_codes[int(CodeList::Class)], code));
                });
                grid->addWidget(text, line, 5);
            } else {
                // The list works on the entry field passed as its last argument. Only that field
                // is in m_requested, so the save reads the code in the field and not the list's
                // selection.
                QComboBox *list = form::codeList(record, column + QStringLiteral("List"),
                                                 QStringLiteral("異動") + accessible + QStringLiteral("清單"),
                                                 m_codes[r.list], requested);
                grid->addWidget(list, line, 5);
                addDataField(list, FieldRole::Editable);
            }
        }
        ++line;
    };
    for (const Row &r : kReviewed)
        addRow(r);
    auto *separator = new QFrame(record);
    separator->setObjectName(QStringLiteral("reviewSeparator"));
    separator->setAccessibleName(QStringLiteral("分隔線"));
    separator->setFrameShape(QFrame::HLine);
    // The two captions and the line share one grid row, each spanning two of the six columns; only
    // the last call moves on to the next row.
    grid->addWidget(
        form::label(record, QStringLiteral("↑以上異動 需要審核"), nullptr, QStringLiteral("reviewedLabel")),
        line, 0, 1, 2);
    grid->addWidget(separator, line, 2, 1, 2);
    grid->addWidget(
        form::label(record, QStringLiteral("↓以下異動 不需審核"), nullptr, QStringLiteral("freeLabel")),
        line++, 4, 1, 2);
    for (const Row &r : kFree)
        addRow(r);

    // The review answers have a map of their own because they come from the request and not from
    // the company row, and because showRequest blanks them when an edit starts.
    auto *review = new QHBoxLayout;
    for (const auto &[column, caption] :
         {std::pair{"verify_ok", "審核碼"}, std::pair{"start_using", "異動資料啟用"}}) {
        QLineEdit *e = form::lineEdit(record, QString::fromLatin1(column) + QStringLiteral("Field"),
                                      QString::fromUtf8(caption), 1);
        m_review.insert(QString::fromLatin1(column), e);
        addDataField(e, FieldRole::Display);
        review->addWidget(form::label(record, QString::fromUtf8(caption), e));
        review->addWidget(e);
    }
    review->addStretch();
    grid->addLayout(review, line++, 0, 1, 6);

    auto *notice =
        form::label(area, QStringLiteral("注意：統一編號若異動\n將做為下次重新登入時\n之帳號使用。"), nullptr,
                    QStringLiteral("accountNotice"));

    // Store links: independent of F3, each row written when it is posted.
    auto *linkPanel = new QGroupBox(QStringLiteral("需要同步更新的分店"), area);
    linkPanel->setObjectName(QStringLiteral("linkPanel"));
    linkPanel->setAccessibleName(QStringLiteral("需要同步更新的分店"));
    // Must stay a LinkGrid although the member is a plain QTableView pointer: the post and cancel
    // buttons cast it back without a check.
    m_linkGrid = new LinkGrid(linkPanel);
    m_linkGrid->setObjectName(QStringLiteral("linkGrid"));
    m_linkGrid->setAccessibleName(QStringLiteral("需要同步更新的分店"));
    m_linkGrid->verticalHeader()->hide();
    m_links = new QStandardItemModel(0, 3, this);
    m_links->setHorizontalHeaderLabels(
        {QStringLiteral("店碼"), QStringLiteral("廠編"), QStringLiteral("Y/N")});
    m_linkGrid->setModel(m_links);
    m_linkPost = new QPushButton(QStringLiteral("存檔"), linkPanel);
    m_linkPost->setObjectName(QStringLiteral("linkPostButton"));
    m_linkPost->setAccessibleName(QStringLiteral("存檔"));
    m_linkCancel = new QPushButton(QStringLiteral("取消"), linkPanel);
    m_linkCancel->setObjectName(QStringLiteral("linkCancelButton"));
    m_linkCancel->setAccessibleName(QStringLiteral("取消"));
    m_selectAll = new QPushButton(QStringLiteral("全選"), linkPanel);
    m_selectAll->setObjectName(QStringLiteral("selectAllButton"));
    m_selectAll->setAccessibleName(QStringLiteral("全選"));
    // Push buttons in a QDialog are auto-default and can be pressed by Enter in an entry field;
    // this turns that off.
    for (QPushButton *b : {m_linkPost, m_linkCancel, m_selectAll})
        b->setAutoDefault(false);
    auto *lv = new QVBoxLayout(linkPanel);
    lv->addWidget(form::label(linkPanel, QStringLiteral("Y/N:(Y要, N不要, K已更新)"), nullptr,
                              QStringLiteral("linkHint")));
    auto *navigator = new QHBoxLayout;
    navigator->addWidget(m_linkPost);
    navigator->addWidget(m_linkCancel);
    navigator->addStretch();
    navigator->addWidget(m_selectAll);
    lv->addLayout(navigator);
    lv->addWidget(m_linkGrid, 1);

    m_print = new QPushButton(QStringLiteral("列印(&P)"), area);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_print->setAccessibleName(QStringLiteral("列印"));
    m_print->setAutoDefault(false);

    auto *strip = new QHBoxLayout;
    strip->addWidget(title, 1);
    strip->addWidget(programId);
    strip->addWidget(m_print);
    auto *side = new QVBoxLayout;
    side->addWidget(linkPanel, 1);
    side->addWidget(notice);
    auto *middle = new QHBoxLayout;
    middle->addWidget(record, 3);
    middle->addLayout(side, 1);
    auto *layout = new QVBoxLayout(area);
    layout->addLayout(strip);
    layout->addWidget(conditions);
    layout->addLayout(middle, 1);

    // One column holding the company number of each company found. lockKeyOf and showRow read the
    // number back from it by row.
    m_result = new QStandardItemModel(0, 1, this);
    setResult(m_result);

    connect(m_print, &QPushButton::clicked, this, &RegistrationChangeWindow::printApplication);
    connect(m_selectAll, &QPushButton::clicked, this, &RegistrationChangeWindow::selectAllLinks);
    connect(m_linkPost, &QPushButton::clicked, this, [this] { static_cast<LinkGrid *>(m_linkGrid)->post(); });
    connect(m_linkCancel, &QPushButton::clicked, this,
            [this] { static_cast<LinkGrid *>(m_linkGrid)->cancel(); });
    // itemChanged does not tell a typed value from one set by code. Without the m_loadingLinks
    // test, the value that linkChanged writes back would be posted again.
    connect(m_links, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (!m_loadingLinks && item->column() == FlagColumn)
            linkChanged(item->row());
    });
    // Evaluated only when the mode changes. With one company found, F9 is hidden in query mode and
    // comes back in edit mode; with none found it stays visible in query mode too.
    connect(&rules(), &WorkWindowRules::modeChanged, this, [this](const QString &mode) {
        if (QAction *f9 = keyAction(9))
            f9->setVisible(!(mode == WorkWindowRules::ModeQuery && resultCount() > 0));
    });
}

QTableView *RegistrationChangeWindow::linkGrid() const
{
    return m_linkGrid;
}

void RegistrationChangeWindow::showEvent(QShowEvent *event)
{
    WorkWindow::showEvent(event);
    // A show event also arrives when a minimised window is restored, and querying again then would
    // reload the fields. The flag is set before runQuery because a prompt opened by the query runs
    // its own event loop, in which another show event could arrive.
    if (!m_queried) {
        m_queried = true;
        m_rules.setPrintAtExit(false);
        runQuery();
    }
}

// Returns false only for a database error. A refused search and an empty result both count as
// completed queries and leave m_result without rows.
bool RegistrationChangeWindow::queryData(DbError *error)
{
    const CompanyLookup::Found found = m_lookup.find(m_company->text(), m_name->text(), error);
    // Leaving here keeps the earlier rows, since m_result is cleared only after a successful read.
    // A null error pointer is allowed.
    if (error && error->isError())
        return false;
    m_result->removeRows(0, m_result->rowCount());
    // The reason for refusing goes to the status line without a prompt, unlike an empty result,
    // which is announced below.
    if (!found.refusal.isEmpty()) {
        rules().setStatus(found.refusal);
        return true;
    }
    for (const QString &c : found.companies)
        m_result->appendRow(new QStandardItem(c));
    if (found.companies.isEmpty()) {
        rules().setStatus(QString());
        Prompter::current().inform(CompanyLookup::NothingFound);
    } else {
        rules().setStatus(CompanyLookup::countText(int(found.companies.size())));
    }
    return true;
}

QString RegistrationChangeWindow::lockKeyOf(int row) const
{
    // A row without an item, such as -1, gives an empty key.
    return m_result->item(row) ? m_result->item(row)->text().trimmed() : QString();
}

// Loads the company and its request for a result row and refreshes the fields and links. A row
// without an item, such as -1, clears them instead.
void RegistrationChangeWindow::showRow(int row)
{
    // Cleared first, so with no row selected prepareEdit, postEdits and printApplication find no
    // company and stop.
    m_companyRow.reset();
    std::optional<QVariantMap> request;
    DbError error;
    if (row >= 0 && m_result->item(row)) {
        m_companyRow = m_lookup.company(m_result->item(row)->text(), &error);
        // The request is looked up by the comp_no of the company row just read, so it is skipped
        // when that read failed or found nothing.
        if (m_companyRow && !error)
            request = m_rules.request(m_companyRow->value(QStringLiteral("comp_no")).toString(), &error);
        if (error)
            Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    }
    for (auto it = m_current.cbegin(); it != m_current.cend(); ++it)
        it.value()->setText(m_companyRow ? m_companyRow->value(it.key()).toString() : QString());
    // Runs after the loop above because it reads the codes back from the fields just set. Any key
    // not named here falls to the class list, so a new row with a code list needs its own case.
    for (auto it = m_currentText.cbegin(); it != m_currentText.cend(); ++it) {
        const CodeList list = it.key() == QLatin1String("comp_type")     ? CodeList::CompType
                              : it.key() == QLatin1String("trade_type")  ? CodeList::TradeType
                              : it.key() == QLatin1String("area_code")   ? CodeList::Area
                              : it.key() == QLatin1String("circle_code") ? CodeList::Circle
                                                                         : CodeList::Class;
        it.value()->setText(CompanyLookup::textOf(m_codes[int(list)], m_current.value(it.key())->text()));
    }
    // Not for editing, so the stored review answers are shown too.
    showRequest(request, false);
    // Must be set before loadLinks, which reads it. It stays empty when the company has no
    // request, and the grid then has no rows.
    m_requestCompany = request ? request->value(QStringLiteral("comp_no")).toString() : QString();
    loadLinks();
}

// Without a request the fields become empty. With forEdit the requested values are still filled
// in, but the review answers are blanked.
void RegistrationChangeWindow::showRequest(const std::optional<QVariantMap> &request, bool forEdit)
{
    for (auto it = m_requested.cbegin(); it != m_requested.cend(); ++it)
        it.value()->setText(request ? request->value(it.key()).toString() : QString());
    for (auto it = m_review.cbegin(); it != m_review.cend(); ++it)
        it.value()->setText(request && !forEdit ? request->value(it.key()).toString() : QString());
}

void RegistrationChangeWindow::loadLinks()
{
    // Held for the whole rebuild, so that nothing done to the items here is posted as a user's
    // change.
    m_loadingLinks = true;
    m_links->removeRows(0, m_links->rowCount());
    if (!m_requestCompany.isEmpty()) {
        DbError error;
        for (const SyncLink &l : m_rules.links(m_requestCompany, &error)) {
            auto *store = new QStandardItem(l.bran_comp);
            auto *vendor = new QStandardItem(l.fcty_no);
            // Store and vendor identify the link when linkChanged posts it, so they must not be
            // changed in the grid.
            store->setEditable(false);
            vendor->setEditable(false);
            auto *flag = new QStandardItem(l.same_addr_yn);
            // Decided at load time: the cell keeps this setting until the links are loaded again.
            flag->setEditable(!rules().dataReadOnly());
            m_links->appendRow({store, vendor, flag});
        }
        // Checked after the loop, so links returned together with an error are still shown.
        if (error)
            Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    }
    m_loadingLinks = false;
}

// Writes one changed flag to the database and then makes the cell show what was stored, which may
// differ from what was typed.
void RegistrationChangeWindow::linkChanged(int row)
{
    const QString store = m_links->item(row, StoreColumn)->text();
    const QString vendor = m_links->item(row, VendorColumn)->text();
    DbError error;
    const std::optional<QString> stored =
        m_rules.postLink(m_requestCompany, store, vendor, m_links->item(row, FlagColumn)->text(), &error);
    if (error)
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    // Setting the text emits itemChanged again; without the flag this method would call itself
    // through that signal.
    m_loadingLinks = true;
    if (stored)
        m_links->item(row, FlagColumn)->setText(*stored);
    m_loadingLinks = false;
    // No stored value came back, so the typed text cannot be trusted to match the database and the
    // grid is read again.
    if (!stored)
        loadLinks();
}

void RegistrationChangeWindow::setLinkValue(int row, const QString &value)
{
    // m_loadingLinks is left alone here, so the change reaches linkChanged and is posted like a
    // typed one. A row that does not exist is ignored.
    if (QStandardItem *item = m_links->item(row, FlagColumn))
        item->setText(value);
}

void RegistrationChangeWindow::selectAllLinks()
{
    if (m_requestCompany.isEmpty() || m_links->rowCount() == 0)
        return;
    DbError error;
    // The rules change the links in one call. Setting the cells one by one would instead send a
    // separate post for each changed row.
    if (!m_rules.selectAllLinks(m_requestCompany, &error))
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    // Reads the links again after a failure as well, so the grid shows what is stored and not what
    // was asked for.
    loadLinks();
    m_linkGrid->setCurrentIndex(m_links->index(0, FlagColumn));
}

std::vector<SyncLink> RegistrationChangeWindow::shownLinks() const
{
    std::vector<SyncLink> out;
    // The braces fill SyncLink by position, so the order must stay store, vendor, flag.
    for (int r = 0; r < m_links->rowCount(); ++r)
        out.push_back({m_links->item(r, StoreColumn)->text(), m_links->item(r, VendorColumn)->text(),
                       m_links->item(r, FlagColumn)->text()});
    return out;
}

void RegistrationChangeWindow::focusFirstLink()
{
    m_linkGrid->setFocus();
    m_linkGrid->setCurrentIndex(m_links->index(0, FlagColumn));
}

void RegistrationChangeWindow::prepareEdit()
{
    if (!m_companyRow)
        return;
    DbError error;
    // Reads the request again instead of reusing the shown one, so the edit starts from what is
    // stored now. A company without a request starts with empty entry fields.
    const std::optional<QVariantMap> request =
        m_rules.request(m_companyRow->value(QStringLiteral("comp_no")).toString(), &error);
    if (error)
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    // Editing a request clears the central review's answers; they are written with the save.
    showRequest(request, true);
    rules().setStatus(RegistrationChangeRules::EditingStatus);
}

QWidget *RegistrationChangeWindow::firstEditableField() const
{
    return m_requested.value(QStringLiteral("fcty_name"));
}

QVariantMap RegistrationChangeWindow::requestedValues() const
{
    QVariantMap values;
    // Takes each entry field as it stands, unchanged and empty ones included, keyed by column
    // name.
    for (auto it = m_requested.cbegin(); it != m_requested.cend(); ++it)
        values.insert(it.key(), it.value()->text());
    return values;
}

bool RegistrationChangeWindow::checkBeforeSave()
{
    return m_rules.confirmBusinessNumber(requestedValues());
}

// The connection passed in is not used; the save goes through the one m_rules was built with.
// Without a company it returns false and leaves error untouched.
bool RegistrationChangeWindow::postEdits(const Db &, DbError *error)
{
    if (!m_companyRow)
        return false;
    // The current company row goes along with the requested values, so the rules have both sides
    // of the change.
    return m_rules.save(m_companyRow->value(QStringLiteral("comp_no")).toString(), *m_companyRow,
                        requestedValues(), error);
}

void RegistrationChangeWindow::editsSaved()
{
    WorkWindow::editsSaved();
    // Reading the record again must not hide that the save went through.
    rules().setStatus(WorkWindowRules::SavedText);
}

void RegistrationChangeWindow::discardEdits()
{
    // Reads company and request again, which replaces the typed values with the stored ones and
    // brings back the review answers that prepareEdit blanked.
    showRow(currentRow());
}

void RegistrationChangeWindow::printApplication()
{
    if (!m_companyRow)
        return;
    // With the print-at-exit flag up, the form goes straight to the printer without a choice. The
    // flag is dropped first, so the next press of the button asks again.
    if (m_rules.printAtExit()) {
        m_rules.setPrintAtExit(false);
        runPrint(true);
        return;
    }
    // The answer is the position in this list: 0 previews and 1 prints, so the two entries must
    // keep their order. A negative answer means nothing was chosen.
    const int choice = OptionChooser::choose(
        {RegistrationChangeRules::PreviewChoice, RegistrationChangeRules::PrintChoice}, this);
    if (choice < 0)
        return;
    runPrint(choice == 1);
}

// Needs m_companyRow to be set, which printApplication checks before calling.
void RegistrationChangeWindow::runPrint(bool direct)
{
    const QString compNo = m_companyRow->value(QStringLiteral("comp_no")).toString();
    DbError error;
    // Company and request are read again, so the form carries stored values and not text still
    // being edited.
    const std::optional<QVariantMap> current = m_lookup.company(compNo, &error);
    std::optional<QVariantMap> request;
    if (current && !error)
        request = m_rules.request(compNo, &error);
    // A company that is no longer found ends the print without a message; only a database error is
    // shown.
    if (!current || error) {
        if (error)
            Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
        return;
    }
    const QVariantMap row = RegistrationChangeRules::applicationRow(
        *current, request, m_codes[int(CodeList::CompType)], m_codes[int(CodeList::TradeType)]);
    const Db local = Connections::instance().db(Connections::DBS2);
    if (!RegistrationChangeRules::fillWorkTable(local, row, &error)) {
        Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
        return;
    }
    // The form prints what the work table holds.
    const QStringList fields = RegistrationChangeRules::workTableColumns();
    // Values are appended in the order of this field list, so both loops must use the same list
    // for each value to land under its name.
    RowsSource source(fields);
    for (const QSqlRecord &r : local.records(QStringLiteral("select * from oe103t1"), {}, &error)) {
        QVariantList values;
        for (const QString &f : fields)
            values << Db::text(r.value(f));
        source.append(values);
    }
    const ReportLayout layout = registrationForm(ImLib::toRocDate(Clock::current().pcNow()));
    ReportOutput output(this);
    if (direct) {
        // Only a direct print that reached the printer is reported to the rules; a preview, or a
        // print that wentToPrinter denies, is not.
        if (wentToPrinter(output.print(layout, source)))
            m_rules.applicationPrinted();
    } else {
        output.preview(layout, source);
    }
}

void RegistrationChangeWindow::closeEvent(QCloseEvent *event)
{
    // Comes first because it can keep the window open: the event is ignored, the focus moves to
    // the first link, and neither the print question nor the base class is reached.
    if (m_rules.checkLinks(shownLinks()) == RegistrationChangeRules::ExitCheck::Stay) {
        event->ignore();
        focusFirstLink();
        return;
    }
    // Printing has to happen before the base class handles the close, while the window can still
    // serve as parent for the print dialogs.
    if (m_rules.askPrintAtExit())
        printApplication();
    WorkWindow::closeEvent(event);
}

} // namespace ravo::company
