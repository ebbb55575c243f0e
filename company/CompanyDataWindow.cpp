/*
 * Shows one company's imfcty row in a form and lets its classification codes be changed. A query
 * fills m_result with company numbers only; the row itself is read from the database when showRow
 * is called for a position in that list. The form fields hold the typed values until postEdits
 * hands them to CompanyDataRules, so undoing an edit means reading the row again. m_codes is
 * loaded once in the constructor and serves both the drop-down lists and the name beside the class
 * code.
 */
#include "company/CompanyDataWindow.h"

#include "company/CompanyForm.h"
#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace ravo::company {

namespace {

// The cast assigns only the base part, so the settings shared with the rules come from one place
// and the window adds just its title.
WorkWindow::Options windowOptions()
{
    WorkWindow::Options o;
    static_cast<WorkWindowRules::Options &>(o) = CompanyDataRules::options();
    o.title = CompanyDataRules::Title;
    return o;
}

// One field of the form. col and span count caption-and-field pairs, so each takes two grid
// columns: fcty_name with col 0 and span 3 has its caption in grid column 0 and its field over
// columns 1 to 5, ending level with comp_class, whose col 2 puts its field in column 5.
struct Shown
{
    const char *column;
    const char *caption;
    const char *accessible;
    int width;
    int row, col, span;
};

// Where each column of imfcty stands on the form.
const Shown kShown[] = {
    {"comp_no", "公司編號", "公司編號", 6, 0, 0, 1},  {"comp_class", "公司型別", "公司型別", 1, 0, 2, 1},
    {"class", "大分類", "大分類", 10, 0, 4, 1},       {"fcty_name", "公司名稱", "公司名稱", 30, 1, 0, 3},
    {"fcty_bname", "簡稱", "簡稱", 12, 1, 4, 1},      {"comp_addr", "公司地址", "公司地址", 60, 2, 0, 3},
    {"comp_tel", "電話", "公司電話", 12, 2, 4, 1},    {"ord_addr", "訂貨地址", "訂貨地址", 60, 3, 0, 3},
    {"ord_tel", "電話", "訂貨電話", 12, 3, 4, 1},     {"invi_addr", "發票地址", "發票地址", 60, 4, 0, 3},
    {"invi_tel", "電話", "發票電話", 12, 4, 4, 1},    {"fax_no", "傳真機", "傳真機", 12, 5, 0, 1},
    {"unit_no", "統一編號", "統一編號", 10, 5, 2, 1}, {"comp_type", "主業種", "主業種", 2, 6, 0, 1},
    {"trade_type", "業態別", "業態別", 2, 6, 2, 1},   {"area_code", "商區碼", "商區碼", 2, 7, 0, 1},
    {"circle_code", "商圈碼", "商圈碼", 4, 7, 2, 1},
};

// Called for editable columns only, so what is left after the three tests is circle_code. A
// further editable column needs its own branch here, or it would be offered the circle list.
CodeList listOf(const QString &column)
{
    if (column == QLatin1String("comp_type"))
        return CodeList::CompType;
    if (column == QLatin1String("trade_type"))
        return CodeList::TradeType;
    if (column == QLatin1String("area_code"))
        return CodeList::Area;
    return CodeList::Circle;
}

} // namespace

CompanyDataWindow::CompanyDataWindow(QWidget *parent)
    : WorkWindow(windowOptions(), parent), m_lookup(Connections::instance().db(Connections::DBS0))
{
    // The F2 and F4 actions of the base window are taken off this one; keyAction may return null,
    // hence the test.
    for (int key : {2, 4}) {
        if (QAction *a = keyAction(key)) {
            a->setVisible(false);
            removeAction(a);
        }
    }
    // The index is the CodeList value, so the array size and this bound must follow the enum: 0 is
    // CompType and 4 is Class.
    for (int i = 0; i < 5; ++i)
        m_codes[i] = m_lookup.codes(CodeList(i));

    QWidget *area = body();
    area->setStyleSheet(form::ReadOnlyStyle);
    auto *title = form::label(area, CompanyDataRules::Title, nullptr, QStringLiteral("titleLabel"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    auto *programId =
        form::label(area, QStringLiteral("< oe101 >"), nullptr, QStringLiteral("programIdLabel"));

    auto *conditions = new QGroupBox(QStringLiteral("查詢條件"), area);
    conditions->setObjectName(QStringLiteral("queryPanel"));
    conditions->setAccessibleName(QStringLiteral("查詢條件"));
    m_company = form::lineEdit(conditions, QStringLiteral("companyCondition"), QStringLiteral("公司編號"), 6);
    m_name = form::lineEdit(conditions, QStringLiteral("nameCondition"), QStringLiteral("簡稱"), 12);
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
    record->setObjectName(QStringLiteral("recordPanel"));
    record->setAccessibleName(QStringLiteral("公司資料"));
    auto *grid = new QGridLayout(record);
    // The guard asks for the mode at each key press, so it needs no telling when an edit starts or
    // ends. The window owns it as its parent.
    auto *guard = new form::TypingGuard(
        this, [this] { return rules().isEditing(); }, CompanyDataRules::PressF3First);
    for (const Shown &s : kShown) {
        const QString column = QString::fromLatin1(s.column);
        QLineEdit *e = form::lineEdit(record, column + QStringLiteral("Field"),
                                      QString::fromUtf8(s.accessible), s.width);
        m_fields.insert(column, e);
        grid->addWidget(form::label(record, QString::fromUtf8(s.caption), e), s.row, s.col * 2);
        const bool editable = CompanyDataRules::editableColumns().contains(column);
        if (editable) {
            auto *box = new QHBoxLayout;
            box->addWidget(e);
            // The list and the field follow each other: picking an entry writes its code into the
            // field, and a change of the field's text selects the matching entry, or the blank one
            // for an unknown code. That is why showRow sets only the fields.
            QComboBox *list = form::codeList(record, column + QStringLiteral("List"),
                                             QString::fromUtf8(s.accessible) + QStringLiteral("清單"),
                                             m_codes[int(listOf(column))], e);
            m_lists.insert(column, list);
            box->addWidget(list, 1);
            grid->addLayout(box, s.row, s.col * 2 + 1, 1, s.span * 2 - 1);
            addDataField(e, FieldRole::Editable);
            addDataField(list, FieldRole::Editable);
            guard->watch(e);
        } else {
            grid->addWidget(e, s.row, s.col * 2 + 1, 1, s.span * 2 - 1);
            addDataField(e, FieldRole::Display);
            guard->watch(e);
        }
    }
    m_classText = form::label(record, QString(), nullptr, QStringLiteral("classText"));
    m_classText->setAccessibleName(QStringLiteral("大分類名稱"));
    grid->addWidget(m_classText, 0, 10);
    m_hint =
        form::label(record, QStringLiteral("1:工廠  2:批發  3:經銷"), nullptr, QStringLiteral("classHint"));
    m_hint->hide();
    grid->addWidget(m_hint, 8, 0, 1, 6);

    auto *note = form::label(area, QStringLiteral("說明：黃色欄位無法修改,若有異動需洽本公司核認後再與變更."),
                             nullptr, QStringLiteral("noteLabel"));

    auto *strip = new QHBoxLayout;
    strip->addWidget(title, 1);
    strip->addWidget(programId);
    auto *layout = new QVBoxLayout(area);
    layout->addLayout(strip);
    layout->addWidget(conditions);
    layout->addWidget(record);
    layout->addWidget(note);
    layout->addStretch(1);

    m_result = new QStandardItemModel(0, 1, this);
    setResult(m_result);
    // The hint on company types shows during an edit only, and F9 is hidden while query mode has
    // results to show. Both are decided anew at each mode change.
    connect(&rules(), &WorkWindowRules::modeChanged, this, [this](const QString &mode) {
        m_hint->setVisible(mode == WorkWindowRules::ModeEdit);
        if (QAction *f9 = keyAction(9))
            f9->setVisible(!(mode == WorkWindowRules::ModeQuery && resultCount() > 0));
    });
}

// Returns false for a database error only. A refused query and one that finds nothing both return
// true with an empty list, and tell the user here.
bool CompanyDataWindow::queryData(DbError *error)
{
    SessionContext::current().last_click_time = Clock::current().pcNow();
    const CompanyLookup::Found found = m_lookup.find(m_company->text(), m_name->text(), error);
    if (error && error->isError())
        return false;
    // Cleared after the error test, so a failed query leaves the previous list in place.
    m_result->removeRows(0, m_result->rowCount());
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

QString CompanyDataWindow::lockKeyOf(int row) const
{
    return m_result->item(row) ? m_result->item(row)->text() : QString();
}

// Reads the row afresh and fills the fields by column name. A row outside the list, a company that
// is gone and a failed read all blank every field, so no values of the previous company stay
// behind.
void CompanyDataWindow::showRow(int row)
{
    std::optional<QVariantMap> company;
    if (row >= 0 && m_result->item(row)) {
        DbError error;
        company = m_lookup.company(m_result->item(row)->text(), &error);
        if (error)
            Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    }
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        it.value()->setText(company ? company->value(it.key()).toString() : QString());
    showCodeTexts();
}

// The class has no drop-down list to show its text, so its name is looked up here; a blank or
// unknown code clears the label.
void CompanyDataWindow::showCodeTexts()
{
    m_classText->setText(CompanyLookup::textOf(m_codes[int(CodeList::Class)],
                                               m_fields.value(QStringLiteral("class"))->text()));
}

void CompanyDataWindow::prepareEdit()
{
    rules().setStatus(CompanyDataRules::EditingStatus);
}

// Sends all the editable columns, changed or not. The row is named by the lock key, not by the
// current list position, and the write uses the connection passed in so that it belongs to the
// caller's transaction.
bool CompanyDataWindow::postEdits(const Db &db, DbError *error)
{
    QVariantMap edits;
    for (const QString &column : CompanyDataRules::editableColumns())
        edits.insert(column, m_fields.value(column)->text());
    return CompanyDataRules(db).save(rules().lockKey(), edits, error);
}

void CompanyDataWindow::editsSaved()
{
    WorkWindow::editsSaved();
    // Reading the record again must not hide that the save went through.
    rules().setStatus(WorkWindowRules::SavedText);
}

// The typed values live only in the fields, so reading the current row again is enough to drop
// them.
void CompanyDataWindow::discardEdits()
{
    showRow(currentRow());
}

} // namespace ravo::company
