/*
 * Sends a report to a preview window, a printer or a PDF file and tells the caller how it ended.
 * Direct prints and the preview share one routine, which first looks for a PDF folder and turns to
 * a printer only when none is set. Both ways draw through ReportRenderer, with a busy indicator
 * whose callback also carries the user's cancel back to it. For a print queue the newest job id is
 * read before drawing and compared afterwards, so a refused job is reported as failed.
 */
#include "foundation/report/ReportOutput.h"

#include "foundation/Prompter.h"
#include "foundation/report/PrintSystem.h"
#include "foundation/report/ReportLayout.h"
#include "foundation/report/ReportPreview.h"
#include "foundation/report/ReportRenderer.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QRegularExpression>

namespace ravo {

namespace {

const QString BusyText = QStringLiteral("執行中請稍後 . . . .");

// Wait cursor at once, a progress bar only when the run is still going after a second, so short
// prints do not flash a dialog.
class Busy
{
public:
    // Shows the wait cursor from construction until finish() or destruction, whichever comes
    // first.
    explicit Busy(QWidget *parent) : m_parent(parent)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_clock.start();
    }
    ~Busy() { finish(); }

    void finish()
    {
        // finish() runs again from the destructor after an explicit call. Without this guard the
        // second run would take away an override cursor set by somebody else.
        if (m_finished)
            return;
        m_finished = true;
        delete m_dialog.data();
        QApplication::restoreOverrideCursor();
    }

    ReportRenderer::Progress progress()
    {
        // The callback holds a pointer to this object, so the Busy must outlive the rendering it
        // is passed to.
        return [this](int done, int pages) { return step(done, pages); };
    }

private:
    bool step(int done, int pages)
    {
        // The dialog can only appear when the renderer reports progress, so a single step that
        // takes long delays it past the second.
        if (!m_dialog && m_clock.elapsed() >= 1000) {
            m_dialog = new QProgressDialog(BusyText, QStringLiteral("取消"), 0, pages, m_parent);
            m_dialog->setObjectName(QStringLiteral("reportProgressDialog"));
            m_dialog->setAccessibleName(BusyText);
            m_dialog->setWindowModality(Qt::WindowModal);
            m_dialog->setMinimumDuration(0);
            m_dialog->show();
        }
        // Without a dialog there is nothing to cancel with, so the run goes on.
        if (!m_dialog)
            return true;
        // The maximum is set again on each step because the page total passed in may differ from
        // the one the dialog was created with.
        m_dialog->setMaximum(pages);
        m_dialog->setValue(done); // a modal progress dialog keeps the event loop turning here
        return !m_dialog->wasCanceled();
    }

    QWidget *m_parent;
    QElapsedTimer m_clock;
    QPointer<QProgressDialog> m_dialog;
    bool m_finished = false;
};

QString fileSafe(const QString &name)
{
    QString out = name;
    // Each character outside the listed ones becomes an underscore, path separators included, so
    // the name cannot point into another folder. "A/B 1" gives "A_B_1".
    out.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    // Leading dots are dropped so the file is not hidden; a name made only of dots ends up empty
    // and becomes "report".
    out.remove(QRegularExpression(QStringLiteral("^[.]+")));
    return out.isEmpty() ? QStringLiteral("report") : out;
}

} // namespace

QString ReportOutput::pdfFolder()
{
    QString folder = Settings::instance().value(QStringLiteral("print/pdf_folder")).trimmed();
    // Only a leading "~/" is expanded: mid(1) keeps the slash, so "~/out" becomes the home path
    // plus "/out".
    if (folder.startsWith(QLatin1String("~/")))
        folder = QDir::homePath() + folder.mid(1);
    return folder;
}

QString ReportOutput::claimNumberedPdf(const QString &folder, const QString &name, QString *error)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder);
        return QString();
    }
    const QString base = fileSafe(name);
    const QRegularExpression numbered(
        QStringLiteral("^%1-(\\d+)\\.pdf$").arg(QRegularExpression::escape(base)));
    int next = 1;
    // Numbering continues after the highest number found and does not fill gaps: with 0001 and
    // 0007 present the next is 0008. Names that match the wildcard but have no plain number before
    // the extension are skipped.
    for (const QString &entry : dir.entryList({base + QStringLiteral("-*.pdf")}, QDir::Files)) {
        const auto m = numbered.match(entry);
        if (m.hasMatch())
            next = qMax(next, m.captured(1).toInt() + 1);
    }
    for (int attempt = 0; attempt < 1000; ++attempt, ++next) {
        // Four digits is the minimum width, so 9999 is followed by 10000.
        const QString path =
            dir.filePath(QStringLiteral("%1-%2.pdf").arg(base).arg(next, 4, 10, QLatin1Char('0')));
        QFile file(path);
        // NewOnly makes the open fail when the file exists, so checking and claiming are one step.
        // The empty file stays behind as the claim when `file` closes.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // If the open failed and the file is not there, the cause is something other than a taken
        // number, such as missing write permission, and trying further numbers would not help.
        if (!file.exists()) {
            if (error)
                *error = file.errorString();
            return QString();
        }
    }
    if (error)
        *error = QStringLiteral("no free file name in %1").arg(folder);
    return QString();
}

bool ReportOutput::writePdf(const ReportLayout &layout, const ReportSource &source, const QString &path,
                            QString *error)
{
    ReportRenderer renderer(layout, source);
    Busy busy(m_parent);
    return renderer.writePdf(path, error, busy.progress());
}

ReportOutcome ReportOutput::print(const ReportLayout &layout, const ReportSource &source)
{
    return printOnce(layout, source, false, m_parent);
}

ReportOutcome ReportOutput::printOnce(const ReportLayout &layout, const ReportSource &source, bool askPrinter,
                                      QWidget *parent)
{
    // Cleared first, so after a failed, cancelled or printer run lastPdf() does not return the
    // file of an earlier print.
    m_lastPdf.clear();
    ReportRenderer renderer(layout, source);
    const QString folder = pdfFolder();
    // A set folder wins even when askPrinter is true, so no printer dialog opens in that case.
    if (!folder.isEmpty()) {
        QString error;
        const QString path = claimNumberedPdf(folder, layout.name(), &error);
        if (path.isEmpty()) {
            Prompter::current().warn(QStringLiteral("列印失敗! ") + error);
            return ReportOutcome::Failed;
        }
        Busy busy(parent);
        if (!renderer.writePdf(path, &error, busy.progress())) {
            // Ends the wait cursor and progress dialog before a warning can be shown.
            busy.finish();
            // The claimed file is removed so that no empty or half-written PDF remains in the
            // folder.
            QFile::remove(path);
            // The renderer tells a cancel from a failure by this exact text; a cancel gets no
            // warning.
            if (error == QLatin1String("cancelled"))
                return ReportOutcome::Cancelled;
            Prompter::current().warn(QStringLiteral("列印失敗! ") + error);
            return ReportOutcome::Failed;
        }
        m_lastPdf = path;
        return ReportOutcome::PrintedDirectly;
    }

    QPrinter printer(QPrinter::HighResolution);
    if (askPrinter) {
        QPrintDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("printDialog"));
        if (dialog.exec() != QDialog::Accepted)
            return ReportOutcome::Cancelled;
    } else {
        // Falls back to the first printer listed when the system has no default one.
        QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
            if (all.isEmpty()) {
                Prompter::current().warn(QStringLiteral("沒有可用的印表機, 無法列印!"));
                return ReportOutcome::Failed;
            }
            info = all.first();
        }
        printer.setPrinterName(info.printerName());
    }
    printer.setDocName(layout.documentTitle());
    printer.setFullPage(true);
    // With printer paper the sheet size already set on the printer is kept and only the margins go
    // to zero; otherwise the layout brings its own page.
    if (layout.page().usesPrinterPaper())
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    else
        printer.setPageLayout(layout.page().pageLayout());

    // A print to a spooler queue counts only once the spooler took the job: Qt reports a refused
    // job as printed.
    const bool spooled =
        printer.outputFormat() == QPrinter::NativeFormat && PrintSystem::knows(printer.printerName());
    // Must be read before rendering, since jobAccepted() looks for a job newer than this id. The 0
    // for output that is not spooled is never compared.
    const int lastJob = spooled ? PrintSystem::newestJobId(printer.printerName()) : 0;

    Busy busy(parent);
    const bool done = renderer.render(printer, busy.progress());
    busy.finish();
    // Checked before `done`, so a printer error is reported as a failure and not taken for a
    // cancel by the user.
    if (printer.printerState() == QPrinter::Error) {
        Prompter::current().warn(QStringLiteral("列印失敗! ") + printer.printerName());
        return ReportOutcome::Failed;
    }
    if (!done) {
        printer.abort();
        return ReportOutcome::Cancelled;
    }
    QString why;
    // `spooled` is tested first, so print-to-file output and printers unknown to the print system
    // are not asked about a job.
    if (spooled && !PrintSystem::jobAccepted(printer.printerName(), lastJob, &why)) {
        qWarning().noquote() << "print job refused on" << printer.printerName() << ":" << why;
        Prompter::current().warn(QStringLiteral("列印失敗! ") + printer.printerName());
        return ReportOutcome::Failed;
    }
    return ReportOutcome::PrintedDirectly;
}

ReportOutcome ReportOutput::preview(const ReportLayout &layout, const ReportSource &source)
{
    // The preview gets this object so that its print button can go through printOnce() and share
    // m_lastPdf.
    ReportPreview preview(layout, source, *this, m_parent);
    preview.exec();
    // exec() returns when the window closes; the result depends on whether something was printed
    // from it, not on how it was closed.
    return preview.printedFromPreview() ? ReportOutcome::PrintedFromPreview : ReportOutcome::PreviewedOnly;
}

} // namespace ravo
