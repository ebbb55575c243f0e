// The mailbox window as the user meets it: the registration gate, a full inbox closing compose and the
// sent backup, printing a mail to PDF, and the desktop entry of the personal mail program.

#include "mailbox/MailProgram.h"
#include "mailbox/MailboxWindow.h"
#include "platform/Settings.h"
#include "platform/WinPath.h"
#include "tests/mailbox/MailboxFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace ravo;
using namespace ravo::mailbox;
using test::MailboxFixture;

namespace {

void accepted(MailboxFixture &f, const QString &to, int n, const QString &subject = QStringLiteral("old"))
{
    Transaction tx(f.central());
    for (int i = 0; i < n; ++i)
        MailboxFixture::exec(
            f.central(),
            QStringLiteral("insert into msg (msg_type, msg_key, recv_bran_comp, recv_user_id, end_time, "
                           "msg_desc, issue_user_id, issue_bran_comp, recv_code, src_msg_key) values "
                           "('I', :k, :c, :u, :t, :s, 'u2100002', '100002', 'Y', :src)"),
            {{QStringLiteral("k"), QStringLiteral("F%1").arg(i, 6, 10, QLatin1Char('0'))},
             {QStringLiteral("c"), to.mid(2)},
             {QStringLiteral("u"), to},
             {QStringLiteral("t"), f.clock.pcNow()},
             {QStringLiteral("s"), subject},
             {QStringLiteral("src"), QStringLiteral("IF%1").arg(i, 6, 10, QLatin1Char('0'))}});
    tx.commit();
}

} // namespace

class TestMailboxWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pdf;

private Q_SLOTS:
    void initTestCase() { test::useScratchRoot(); }

    void fullInboxClosesComposeAndBackup_data()
    {
        QTest::addColumn<int>("mails");
        QTest::addColumn<bool>("open");
        QTest::newRow("201 still open") << 201 << true;
        QTest::newRow("211 closed") << 211 << false;
    }
    void fullInboxClosesComposeAndBackup()
    {
        QFETCH(int, mails);
        QFETCH(bool, open);
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("wfull"));
        accepted(f, MailboxFixture::Bob, mails);
        MailboxWindow w(f.central(), f.local(), MailboxFixture::Bob, MailboxFixture::BobComp);
        QVERIFY(w.start());
        w.show();
        QCOMPARE(w.panel(), MailboxWindow::Panel::Inbox);
        QCOMPARE(w.grid(MailboxWindow::Panel::Inbox)->rowCount(), mails);
        QCOMPARE(w.button(QStringLiteral("composeButton"))->isEnabled(), open);
        QCOMPARE(w.button(QStringLiteral("backupButton"))->isEnabled(), open);
        QVERIFY(w.button(QStringLiteral("historyButton"))->isEnabled());
    }

    void registrationGate()
    {
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("wreg"));
        f.addUser(QStringLiteral("u5100005"), QStringLiteral("新"), QStringLiteral("n"), QStringLiteral("g"),
                  QStringLiteral("c"), QString());
        MailboxWindow w(f.central(), f.local(), QStringLiteral("u5100005"), QStringLiteral("100005"));
        QVERIFY(w.start());
        w.show();
        QCOMPARE(w.panel(), MailboxWindow::Panel::Registration);
        QVERIFY(!w.button(QStringLiteral("composeButton"))->isEnabled());
        QVERIFY(w.button(QStringLiteral("registerButton"))->isVisible());
        QTest::mouseClick(w.button(QStringLiteral("registerButton")), Qt::LeftButton);
        QCOMPARE(w.panel(), MailboxWindow::Panel::Terms);
        QTest::mouseClick(w.button(QStringLiteral("agreeButton")), Qt::LeftButton);
        QVERIFY(f.prompter.texts.contains(QStringLiteral("註冊成功")));
        QCOMPARE(w.panel(), MailboxWindow::Panel::Inbox);
        QVERIFY(w.button(QStringLiteral("composeButton"))->isEnabled());
        QVERIFY(!w.button(QStringLiteral("registerButton"))->isVisible());
    }

    void readingMarksReadAndPrints()
    {
        RAVO_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext");
        MailboxFixture f(QStringLiteral("sqlite"), QStringLiteral("wprint"));
        accepted(f, MailboxFixture::Bob, 1, QStringLiteral("對帳通知"));
        MailboxFixture::exec(f.central(), QStringLiteral("insert into mailmsg (src_msg_key, msg_memo) values "
                                                         "('IF000000', '<b>本月</b>對帳單已寄出')"));
        Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdf.path());
        MailboxWindow w(f.central(), f.local(), MailboxFixture::Bob, MailboxFixture::BobComp);
        QVERIFY(w.start());
        w.show();
        w.showReading(MailboxWindow::Panel::Inbox, 0);
        QTest::mouseClick(w.button(QStringLiteral("printButton")), Qt::LeftButton);
        const QStringList pdfs = QDir(m_pdf.path()).entryList({QStringLiteral("*.pdf")});
        QCOMPARE(pdfs.size(), 1);
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {QDir(m_pdf.path()).filePath(pdfs.first()), QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *expected :
             {"寄件者：", "收件者：", "主", "對帳通知", "u2100002", "<b>本月</b>對帳單已寄出"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
        Settings::instance().set(QStringLiteral("print/pdf_folder"), QString());

        QCOMPARE(f.flag(QStringLiteral("F000000"), "read_ok"), QString());
        QTest::mouseClick(w.button(QStringLiteral("closeReadingButton")), Qt::LeftButton);
        QCOMPARE(f.flag(QStringLiteral("F000000"), "read_ok"), QStringLiteral("Y"));
    }

    void desktopEntry()
    {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toLocal8Bit());
        QDir().mkpath(QDir(home.path()).filePath(QStringLiteral("config")));
        QFile dirs(QDir(home.path()).filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
        dirs.close();
        ScriptedPrompter prompter;
        Prompter::setCurrent(&prompter);
        const QString program = WinPath::map(MailProgram::WindowsPath);
        QFile::remove(program);

        // No program: nothing is asked and nothing written.
        QVERIFY(!MailProgram::createDesktopEntry());
        QVERIFY(prompter.texts.isEmpty());
        QCOMPARE(MailProgram::desktopEntryPath(),
                 QDir(home.path()).filePath(QStringLiteral("桌面/postx.desktop")));

        QFile exe(WinPath::mapForWriting(MailProgram::WindowsPath));
        QVERIFY(exe.open(QIODevice::WriteOnly));
        exe.close();
        prompter.answerNext(Prompter::No);
        QVERIFY(!MailProgram::createDesktopEntry());
        QVERIFY(!QFile::exists(MailProgram::desktopEntryPath()));
        QVERIFY(MailProgram::createDesktopEntry());
        QCOMPARE(prompter.texts, (QStringList{QStringLiteral("是否建立捷徑<個人郵件系統>?"),
                                              QStringLiteral("是否建立捷徑<個人郵件系統>?")}));
        QFile entry(MailProgram::desktopEntryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(text.contains(QStringLiteral("Name=個人郵件系統\n")));
        QVERIFY(text.contains(QStringLiteral("Exec=\"") + program + QStringLiteral("\" P\n")));
        // Once there, it is left alone and nothing is asked again.
        QVERIFY(!MailProgram::createDesktopEntry());
        QCOMPARE(prompter.texts.size(), 2);

        QFile::remove(program);
        Prompter::setCurrent(nullptr);
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
};

QTEST_MAIN(TestMailboxWindow)
#include "tst_mailboxwindow.moc"
