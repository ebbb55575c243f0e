#pragma once

#include "company/CompanyLookup.h"
#include "company/RegistrationChangeRules.h"
#include "foundation/report/ReportOutput.h"
#include "foundation/workwindow/WorkWindow.h"

#include <QHash>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace ravo::company {

// The window of "公司註冊資料異動申請" (oe103), opened by the supplier platform's menu and by the
// portal: the current registration values read-only, an entry field for the requested value of each,
// the store links that should take the new data over, and the application form.
class RegistrationChangeWindow : public WorkWindow
{
    Q_OBJECT
public:
    explicit RegistrationChangeWindow(QWidget *parent = nullptr);

    RegistrationChangeRules &changeRules() { return m_rules; }

    QLineEdit *companyCondition() const { return m_company; }
    QLineEdit *nameCondition() const { return m_name; }
    // The read-only field of the current value of `column`, and the entry field of its requested value.
    QLineEdit *currentField(const QString &column) const { return m_current.value(column); }
    QLineEdit *requestedField(const QString &column) const { return m_requested.value(column); }
    QLineEdit *reviewField(const QString &column) const { return m_review.value(column); }
    QTableView *linkGrid() const;
    QStandardItemModel *linkModel() const { return m_links; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *linkPostButton() const { return m_linkPost; }
    QPushButton *linkCancelButton() const { return m_linkCancel; }

    // Sets the "Y/N" value of a grid row as typing it and posting the row would.
    void setLinkValue(int row, const QString &value);

public Q_SLOTS:
    void printApplication();
    void selectAllLinks();

protected:
    bool queryData(DbError *error) override;
    QString lockKeyOf(int row) const override;
    void showRow(int row) override;
    void prepareEdit() override;
    bool checkBeforeSave() override;
    bool postEdits(const Db &db, DbError *error) override;
    void editsSaved() override;
    void discardEdits() override;
    QWidget *firstEditableField() const override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QVariantMap requestedValues() const;
    void showRequest(const std::optional<QVariantMap> &request, bool forEdit);
    void loadLinks();
    void linkChanged(int row);
    void focusFirstLink();
    std::vector<SyncLink> shownLinks() const;
    void runPrint(bool direct);

    CompanyLookup m_lookup;
    RegistrationChangeRules m_rules;
    std::vector<CodeEntry> m_codes[5];
    std::optional<QVariantMap> m_companyRow;
    QString m_requestCompany; // comp_no of the request whose links the grid shows
    QStandardItemModel *m_result = nullptr;
    QLineEdit *m_company = nullptr, *m_name = nullptr;
    QHash<QString, QLineEdit *> m_current;
    QHash<QString, QLineEdit *> m_requested;
    QHash<QString, QLineEdit *> m_review;
    QHash<QString, QLabel *> m_currentText;
    QStandardItemModel *m_links = nullptr;
    QTableView *m_linkGrid = nullptr;
    QPushButton *m_selectAll = nullptr, *m_print = nullptr, *m_linkPost = nullptr, *m_linkCancel = nullptr;
    bool m_loadingLinks = false;
    bool m_queried = false;
};

} // namespace ravo::company
