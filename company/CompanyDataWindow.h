#pragma once

#include "company/CompanyDataRules.h"
#include "company/CompanyLookup.h"
#include "foundation/workwindow/WorkWindow.h"

#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;

namespace ravo::company {

// The window of "公司一般資料修正" (oe101): the company's imfcty row, the four classification codes
// editable after F3 under the record lock.
class CompanyDataWindow : public WorkWindow
{
    Q_OBJECT
public:
    explicit CompanyDataWindow(QWidget *parent = nullptr);

    QLineEdit *companyCondition() const { return m_company; }
    QLineEdit *nameCondition() const { return m_name; }
    // The field showing `column` of imfcty.
    QLineEdit *field(const QString &column) const { return m_fields.value(column); }
    QComboBox *codeList(const QString &column) const { return m_lists.value(column); }
    QLabel *hintLabel() const { return m_hint; }

protected:
    bool queryData(DbError *error) override;
    QString lockKeyOf(int row) const override;
    void showRow(int row) override;
    void prepareEdit() override;
    bool postEdits(const Db &db, DbError *error) override;
    void editsSaved() override;
    void discardEdits() override;

private:
    void showCodeTexts();

    CompanyLookup m_lookup;
    std::vector<CodeEntry> m_codes[5];
    QStandardItemModel *m_result = nullptr;
    QLineEdit *m_company = nullptr, *m_name = nullptr;
    QHash<QString, QLineEdit *> m_fields;
    QHash<QString, QComboBox *> m_lists;
    QLabel *m_classText = nullptr;
    QLabel *m_hint = nullptr;
};

} // namespace ravo::company
