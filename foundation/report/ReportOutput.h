#pragma once

#include <QString>

class QWidget;
class QPagedPaintDevice;

namespace ravo {

class ReportLayout;
class ReportSource;

// How a report went out. Windows differ on which of these count as printed: some mark their slips only
// after a direct print, others also after a print from the preview.
enum class ReportOutcome {
    Failed,             // nothing printed; the user has been told why
    Cancelled,          // the user stopped it
    PreviewedOnly,      // shown and closed without printing
    PrintedDirectly,    // sent straight to the printer (or the PDF folder)
    PrintedFromPreview, // printed with the preview's print button
};

inline bool wentToPrinter(ReportOutcome outcome)
{
    return outcome == ReportOutcome::PrintedDirectly || outcome == ReportOutcome::PrintedFromPreview;
}

// The three ways out for a report: the preview window, a direct print, a PDF file. When the setting
// print/pdf_folder names a folder, that folder stands in for the printer: a print writes the next
// numbered PDF there and counts as printed (users without a printer, tests and checks).
class ReportOutput
{
public:
    explicit ReportOutput(QWidget *parent = nullptr) : m_parent(parent) {}

    ReportOutcome preview(const ReportLayout &layout, const ReportSource &source);
    ReportOutcome print(const ReportLayout &layout, const ReportSource &source);
    bool writePdf(const ReportLayout &layout, const ReportSource &source, const QString &path,
                  QString *error = nullptr);

    // The numbered PDF the last print wrote into the PDF folder (empty after a printer print).
    QString lastPdf() const { return m_lastPdf; }

    // The folder from the setting, "~/" expanded; empty when printing goes to a printer.
    static QString pdfFolder();
    // Claims the next free "<name>-NNNN.pdf" in `folder`, creating the (empty) file so that two
    // programs printing at once never write the same number; empty on failure.
    static QString claimNumberedPdf(const QString &folder, const QString &name, QString *error = nullptr);

private:
    friend class ReportPreview;
    // askPrinter: the preview's print button lets the user pick a printer; a direct print does not.
    ReportOutcome printOnce(const ReportLayout &layout, const ReportSource &source, bool askPrinter,
                            QWidget *parent);

    QWidget *m_parent;
    QString m_lastPdf;
};

} // namespace ravo
