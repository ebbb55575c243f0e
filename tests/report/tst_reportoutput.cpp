/*
 * Drives ReportOutput through printing and previewing and checks the outcome, the numbered PDFs
 * and the messages. init() points the PDF folder setting at a new path and clears the recorded
 * texts, so a test finds just its own files and messages and may change the setting without
 * undoing it. Preview and print dialog are modal and block the call that opens them; the steps for
 * them are armed on timers first and run from the event loop inside that call.
 */
#include "SampleSlip.h"

#include "foundation/Prompter.h"
#include "foundation/QtTranslations.h"
#include "foundation/report/ReportOutput.h"
#include "foundation/report/ReportPreview.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace ravo;

namespace {

// Hidden previews are passed over, so a preview that was built but is not yet shown, or is already
// closed, gives null and the caller keeps polling.
ReportPreview *openPreview()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *p = qobject_cast<ReportPreview *>(w); p && p->isVisible())
            return p;
    }
    return nullptr;
}

// Runs `steps` on the preview once the modal preview is up.
void whenPreviewShows(std::function<void(ReportPreview *)> steps)
{
    // Has to be armed before preview() is called, since that call returns only after the preview
    // is closed.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, steps] {
        if (ReportPreview *p = openPreview()) {
            // Stopped before the steps run: they may open a further modal dialog, whose event loop
            // would let this timer fire again and start the steps a second time.
            timer->stop();
            // A plain delete would destroy the timer while its own timeout signal is still being
            // delivered.
            timer->deleteLater();
            steps(p);
        }
    });
    timer->start();
}

// Searches by object name at any depth below w and gives null when no push button has that name.
QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QLatin1String(name));
}

bool isPdf(const QString &path)
{
    QFile f(path);
    // The size test rejects a file that holds little more than the PDF signature.
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-" && f.size() > 1000;
}

} // namespace

class TestReportOutput : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    ScriptedPrompter m_prompter;
    QString m_folder;

private Q_SLOTS:
    void initTestCase() { Prompter::setCurrent(&m_prompter); }
    // The prompter is a member of this test object, so the global pointer is taken back before the
    // object goes away.
    void cleanupTestCase() { Prompter::setCurrent(nullptr); }
    void init()
    {
        // The counter survives from test to test, so the folder path is new each time and PDF
        // numbering starts again at 0001. The folder itself is not created here.
        static int n = 0;
        m_folder = m_dir.filePath(QStringLiteral("printer%1").arg(++n));
        Settings::instance().set(QStringLiteral("print/pdf_folder"), m_folder);
        m_prompter.texts.clear();
    }

    void directPrintWritesNumberedPdfs()
    {
        ReportLayout layout(QStringLiteral("oe062b"));
        sample::build(layout);
        const RowsSource source = sample::rows({25}, 20);
        ReportOutput output;
        QCOMPARE(output.print(layout, source), ReportOutcome::PrintedDirectly);
        QCOMPARE(output.lastPdf(), QDir(m_folder).filePath(QStringLiteral("oe062b-0001.pdf")));
        QVERIFY(isPdf(output.lastPdf()));
        // A second print of the same layout must take the next number and not overwrite the first
        // file.
        QCOMPARE(output.print(layout, source), ReportOutcome::PrintedDirectly);
        QCOMPARE(output.lastPdf(), QDir(m_folder).filePath(QStringLiteral("oe062b-0002.pdf")));
        QVERIFY(m_prompter.texts.isEmpty());
    }

    void numbersSkipFilesAlreadyThere()
    {
        QDir().mkpath(m_folder);
        // Opening for writing is enough to leave an empty file behind. The next number follows the
        // highest one present, 7 to 8, even though 1 to 6 are free; the 0042 file belongs to the
        // longer name oe022x and must not count.
        QFile(QDir(m_folder).filePath(QStringLiteral("oe022-0007.pdf"))).open(QIODevice::WriteOnly);
        QFile(QDir(m_folder).filePath(QStringLiteral("oe022x-0042.pdf"))).open(QIODevice::WriteOnly);
        QCOMPARE(ReportOutput::claimNumberedPdf(m_folder, QStringLiteral("oe022")),
                 QDir(m_folder).filePath(QStringLiteral("oe022-0008.pdf")));
        // A name is never allowed to leave the folder.
        QCOMPARE(QFileInfo(ReportOutput::claimNumberedPdf(m_folder, QStringLiteral("../up"))).absolutePath(),
                 QFileInfo(m_folder).absoluteFilePath());
    }

    void previewClosedWithoutPrintingIsPreviewedOnly()
    {
        ReportLayout layout(QStringLiteral("oe062b"));
        sample::build(layout);
        // At 20 lines a page the first slip takes two pages and the second one, which makes the
        // three pages the label counts.
        const RowsSource source = sample::rows({25, 3}, 20);
        QStringList seen;
        whenPreviewShows([&seen](ReportPreview *p) {
            auto *label = p->findChild<QLabel *>(QStringLiteral("pageLabel"));
            seen << label->text();
            QVERIFY(!button(p, "previousPageButton")->isEnabled());
            QTest::mouseClick(button(p, "nextPageButton"), Qt::LeftButton);
            seen << label->text();
            QTest::mouseClick(button(p, "lastPageButton"), Qt::LeftButton);
            seen << label->text();
            QVERIFY(!button(p, "nextPageButton")->isEnabled());
            // The size is taken by value before the click, because zooming replaces the pixmap in
            // the label.
            const QSize before = p->findChild<QLabel *>(QStringLiteral("pageView"))->pixmap().size();
            QTest::mouseClick(button(p, "zoomInButton"), Qt::LeftButton);
            QVERIFY(p->findChild<QLabel *>(QStringLiteral("pageView"))->pixmap().width() > before.width());
            QTest::mouseClick(button(p, "closeButton"), Qt::LeftButton);
        });
        ReportOutput output;
        QCOMPARE(output.preview(layout, source), ReportOutcome::PreviewedOnly);
        QCOMPARE(seen, (QStringList{"第 1 頁 / 共 3 頁", "第 2 頁 / 共 3 頁", "第 3 頁 / 共 3 頁"}));
        // Looking through the pages and zooming must not write a PDF.
        QVERIFY(QDir(m_folder).entryList(QDir::Files).isEmpty());
    }

    void printFromThePreviewIsReported()
    {
        ReportLayout layout(QStringLiteral("oe062b"));
        sample::build(layout);
        const RowsSource source = sample::rows({3}, 20);
        whenPreviewShows([](ReportPreview *p) {
            // A PDF folder is set, so the button prints straight into it and the click returns
            // without a dialog to answer.
            QTest::mouseClick(button(p, "printButton"), Qt::LeftButton);
            QVERIFY(p->printedFromPreview());
            QVERIFY(p->isVisible()); // the preview stays open after printing
            QTest::keyClick(p, Qt::Key_Escape);
        });
        ReportOutput output;
        QCOMPARE(output.preview(layout, source), ReportOutcome::PrintedFromPreview);
        QVERIFY(isPdf(QDir(m_folder).filePath(QStringLiteral("oe062b-0001.pdf"))));
    }

    void printingIntoAFolderThatCannotBeMadeFails()
    {
        // A plain file stands where a parent folder would be needed, so creating the folder fails
        // whatever rights the test runs with.
        QFile blocker(m_dir.filePath(QStringLiteral("afile")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Settings::instance().set(QStringLiteral("print/pdf_folder"),
                                 blocker.fileName() + QStringLiteral("/sub"));
        ReportLayout layout(QStringLiteral("x"));
        layout.detail(10);
        const RowsSource source({QStringLiteral("x")}, {{1}});
        ReportOutput output;
        QCOMPARE(output.print(layout, source), ReportOutcome::Failed);
        QCOMPARE(m_prompter.texts.size(), 1);
        QVERIFY(m_prompter.texts.first().startsWith(QStringLiteral("列印失敗!")));
    }

    void noPrinterAndNoFolderFails()
    {
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this machine has a printer");
        // An empty setting turns the PDF folder off, which leaves a real printer as the only way
        // to print.
        Settings::instance().set(QStringLiteral("print/pdf_folder"), QString());
        ReportLayout layout(QStringLiteral("x"));
        layout.detail(10);
        const RowsSource source({QStringLiteral("x")}, {{1}});
        ReportOutput output;
        QCOMPARE(output.print(layout, source), ReportOutcome::Failed);
        QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("沒有可用的印表機, 無法列印!")});
    }

    // A run still going after a second shows the busy text with a progress bar; cancelling it leaves
    // nothing in the folder and is not a print.
    void longRunShowsProgressAndCanBeCancelled()
    {
        ReportLayout layout(QStringLiteral("slow"));
        layout.detail(300).computed(QRectF(0, 0, 50, 10), [](const ReportContext &c) {
            // 60 rows at 60 ms make at least 3.6 seconds, well past the second after which the
            // progress dialog appears.
            QThread::msleep(60);
            return QString::number(c.row());
        });
        const RowsSource source = sample::rows({60}, 20);
        QString busyText;
        // The timer lives in the test's own thread, so it can fire only while print() lets events
        // through; without that the run could be neither seen nor cancelled.
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible()) {
                    busyText = d->labelText();
                    d->cancel();
                }
            }
        });
        poll.start();
        ReportOutput output;
        QCOMPARE(output.print(layout, source), ReportOutcome::Cancelled);
        QCOMPARE(busyText, QStringLiteral("執行中請稍後 . . . ."));
        QVERIFY(QDir(m_folder).entryList(QDir::Files).isEmpty());
        QVERIFY(m_prompter.texts.isEmpty());
    }

    // Qt's own print dialog, opened from the preview's print button, speaks Traditional Chinese once
    // the programs installed Qt's translations. Kept last: the translations stay installed. With
    // RAVO_SCREENSHOT_DIR set the dialog is saved there as a picture.
    void thePreviewsPrintDialogSpeaksChinese()
    {
        QVERIFY2(QtTranslations::install(qApp, QStringLiteral("zh_TW")),
                 "Qt's zh_TW translations (qt6-translations-l10n) are missing");
        // Without a PDF folder the preview's print button opens the print dialog instead of
        // writing a file.
        Settings::instance().set(QStringLiteral("print/pdf_folder"), QString());
        ReportLayout layout(QStringLiteral("oe062b"));
        sample::build(layout);
        const RowsSource source = sample::rows({3}, 20);
        QString title;
        QStringList captions;
        // A second timer is needed because the click on the print button blocks until the print
        // dialog is closed; the steps start it just before that click.
        QTimer dialogWatch;
        dialogWatch.setInterval(50);
        connect(&dialogWatch, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QPrintDialog *>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                dialogWatch.stop();
                title = dialog->windowTitle();
                for (const QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
                    captions << b->text();
                for (const QLabel *l : dialog->findChildren<QLabel *>())
                    captions << l->text();
                const QString dir = QString::fromLocal8Bit(qgetenv("RAVO_SCREENSHOT_DIR"));
                if (!dir.isEmpty())
                    dialog->grab().save(QDir(dir).filePath(QStringLiteral("print-dialog-zh_TW.png")));
                // Rejecting the dialog ends the click without a print, so the outcome stays
                // PreviewedOnly once Escape closes the preview.
                dialog->reject();
            }
        });
        whenPreviewShows([&](ReportPreview *p) {
            dialogWatch.start();
            QTest::mouseClick(button(p, "printButton"), Qt::LeftButton);
            QTest::keyClick(p, Qt::Key_Escape);
        });
        ReportOutput output;
        QCOMPARE(output.preview(layout, source), ReportOutcome::PreviewedOnly);
        qInfo() << title << captions;
        QCOMPARE(title, QStringLiteral("列印"));
        QVERIFY2(captions.contains(QStringLiteral("取消")), qPrintable(captions.join(QLatin1Char('|'))));
        QVERIFY(m_prompter.texts.isEmpty());
    }
};

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
