#pragma once

#include "foundation/report/ReportOutput.h"
#include "foundation/workwindow/WorkWindow.h"
#include "salesinfo/SalesLayouts.h"
#include "salesinfo/SalesReports.h"
#include "salesinfo/StoreSelectionPanel.h"

#include <memory>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ravo::salesinfo {

// What every sales window shares: the title with its program mark, the field area, the optional store
// selection, the message field and the preview, print and close buttons with the run around them. A
// window adds its own fields and says how one run reads its rows and which layout prints them.
class SalesWindow : public WorkWindow
{
    Q_OBJECT
public:
    struct Setup
    {
        QString programId;    // "oe033"
        QString title;        // "28天銷售資料查詢"
        QString helpTopic;    // empty: no help key
        QString helpFunction; // the help title's function name
        QString rangeCaption = QStringLiteral("請輸入列印範圍");
        QString messageCaption = QStringLiteral(" 訊  息");
        QString previewCaption = QStringLiteral("瀏   灠");
        QString printCaption = QStringLiteral("列  印");
        QString closeCaption = QStringLiteral("離  開");
        // The store selection, when the window has one, and its heading.
        bool storeSelection = true;
        StoreSelection::Kind selectionKind = StoreSelection::Kind::SalesGranted;
        QString selectionHeading = QStringLiteral("選出要瀏覽之店碼");
    };

    explicit SalesWindow(const Setup &setup, QWidget *parent = nullptr);
    ~SalesWindow() override;

    StoreSelection *selection() const { return m_selection.get(); }
    StoreSelectionPanel *selectionPanel() const { return m_panel; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *messageLabel() const { return m_message; }

    ReportOutcome lastOutcome() const { return m_lastOutcome; }
    QString lastPdf() const { return m_lastPdf; }

public Q_SLOTS:
    void preview();
    void print() override;

protected:
    // One run: the rows (or a refusal already told) and the layout that prints them.
    struct Run
    {
        ReportResult result;
        std::unique_ptr<ReportLayout> layout;
    };
    virtual Run produce() = 0;
    // The store list query with the window's criteria.
    virtual StoreCriteria storeCriteria() const { return {}; }
    // Called after a store list query (the 28-day window remembers its heading then).
    virtual void storesQueried() {}

    QGridLayout *fields() const { return m_fields; }
    QVBoxLayout *options() const { return m_options; }
    SalesReports &reports() { return *m_reports; }
    void setMessage(const QString &text);

    // A caption beside a field; the field takes the caption's text as its accessible name.
    QLabel *caption(const QString &text, QWidget *field, const char *name);
    QLineEdit *lineField(const char *name, int maxLength);
    QLabel *nameLabel(const char *name, const QString &accessibleName);
    // The session company, read-only: 公司碼 with its name.
    void addCompanyRow(int row);
    // A vendor number field that shows the vendor's name as typed.
    QLineEdit *addVendorRow(int row, const QString &text = QStringLiteral("廠商編號"));

    bool queryData(DbError *) override { return true; }
    QString lockKeyOf(int) const override { return QString(); }
    bool postEdits(const Db &, DbError *) override { return true; }

private:
    void runReport(bool toPrinter);
    void queryStores();

    Setup m_setup;
    std::unique_ptr<SalesReports> m_reports;
    std::unique_ptr<StoreSelection> m_selection;
    StoreSelectionPanel *m_panel = nullptr;
    QGridLayout *m_fields = nullptr;
    QVBoxLayout *m_options = nullptr;
    QPushButton *m_preview = nullptr, *m_print = nullptr, *m_close = nullptr;
    QLabel *m_message = nullptr;
    bool m_running = false;
    ReportOutcome m_lastOutcome = ReportOutcome::Cancelled;
    QString m_lastPdf;
};

} // namespace ravo::salesinfo
