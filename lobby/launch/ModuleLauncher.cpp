/*
 * Starts the programs behind the portal's buttons, from a fixed table that gives each one its
 * file, form and options. launch() takes a hold that makes further clicks do nothing, then start()
 * checks the login and the password, finds the program, builds its arguments and runs it. The hold
 * is the state "S": a failed start releases it through fail(), and after a successful one the
 * caller must keep calling expire() until the time is up.
 */
#include "lobby/launch/ModuleLauncher.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/credentials/ModuleArguments.h"
#include "platform/ConfigFile.h"
#include "platform/ProcessLauncher.h"
#include "platform/Settings.h"
#include "platform/WinPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ravo::lobby {

namespace {
const QString kProgramDir = QStringLiteral("c:\\ravo\\pub\\proj\\");
const QString kChkCtl = QStringLiteral("c:\\chk.ctl");
const QString kExe = QStringLiteral(".exe");
// Only checked when expire() is called, so the real hold is longer: with calls at 3 s and 6 s
// after the launch, the first finds 3000 ms and keeps it, the second finds 6000 ms and ends it.
constexpr qint64 kLaunchHoldMs = 5000;

QString fileNameOnly(const QString &file)
{
    return QFileInfo(file).fileName();
}
} // namespace

const QList<ModuleLauncher::Button> &ModuleLauncher::buttons()
{
    using F = Form;
    // Built once and never changed, so pointers into it stay valid while the program runs.
    // Captions serve as look-up keys, blanks included, and must be unique. The first two entries
    // share one program file and differ in the form and in the line written to chk.ctl.
    static const QList<Button> table{
        {QStringLiteral("sordesk"), QStringLiteral("配銷通路平台"), QStringLiteral("sordeskx.exe"), F::Main,
         QStringLiteral("0"), true},
        {QStringLiteral("channelInfo"), QStringLiteral("通路即時資訊"), QStringLiteral("sordeskx.exe"),
         F::Main2, QStringLiteral("1"), true},
        {QStringLiteral("billdesk"),
         QStringLiteral("應收帳請款作業"),
         QStringLiteral("billdeskx.exe"),
         F::Main,
         {},
         true},
        {QStringLiteral("masterdesk"),
         QStringLiteral("基本資料管理"),
         QStringLiteral("masterdeskx.exe"),
         F::Main,
         {},
         false},
        {QStringLiteral("tradedesk"),
         QStringLiteral("進 出 貨 管理"),
         QStringLiteral("tradedeskx.exe"),
         F::Main,
         {},
         false},
        {QStringLiteral("recvdesk"),
         QStringLiteral("應收帳款管理"),
         QStringLiteral("recvdeskx.exe"),
         F::Main,
         {},
         false},
        {QStringLiteral("paydesk"),
         QStringLiteral("應付帳款管理"),
         QStringLiteral("paydeskx.exe"),
         F::Main,
         {},
         false},
        {QStringLiteral("countdesk"),
         QStringLiteral("盤點管理系統"),
         QStringLiteral("countdeskx.exe"),
         F::Main,
         {},
         false},
        {QStringLiteral("guarddesk"),
         QStringLiteral("系統安全管理"),
         QStringLiteral("guarddeskx.exe"),
         F::Main,
         {},
         false},
        {QStringLiteral("salesdesk"),
         QStringLiteral("銷  售  分  析"),
         QStringLiteral("salesdeskx.exe"),
         F::Main,
         {},
         false},
        {QStringLiteral("closedesk"),
         QStringLiteral("月結帳作業"),
         QStringLiteral("closedeskx.exe"),
         F::Main,
         {},
         false},
    };
    return table;
}

const ModuleLauncher::Button *ModuleLauncher::buttonByCaption(const QString &caption)
{
    for (const Button &b : buttons()) {
        if (b.caption == caption)
            return &b;
    }
    return nullptr;
}

QString ModuleLauncher::programDirectory()
{
    // start() passes this folder to the program even when the program itself was found in the
    // install folder.
    return WinPath::map(kProgramDir);
}

QString ModuleLauncher::resolveProgram(const QString &programFile)
{
    // Tries the name as given, then without ".exe": "billdeskx.exe" is looked for first, then
    // "billdeskx". A name without that ending is returned mapped but unchecked, so the caller must
    // test that the file exists.
    const bool exe = programFile.endsWith(kExe, Qt::CaseInsensitive);
    const QString bare = exe ? programFile.chopped(kExe.size()) : programFile;
    const QString mapped = WinPath::map(kProgramDir + programFile);
    if (QFileInfo::exists(mapped) || !exe)
        return mapped;
    const QString mappedBare = WinPath::map(kProgramDir + bare);
    // Takes the full name because the table stores its files with ".exe"; the shortened name would
    // match no entry.
    if (QFileInfo::exists(mappedBare) || !isOwnModule(programFile))
        return mappedBare;
    // Our own programs also live where they were installed, normally beside the portal.
    QString folder = Settings::instance().value(QStringLiteral("paths/module_folder")).trimmed();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    const QString installed = QDir(folder).filePath(bare);
    // When the install folder has no such file either, the path in the program directory is
    // returned, and start() reports the failure.
    return QFileInfo(installed).isFile() ? installed : mappedBare;
}

bool ModuleLauncher::isDefaultPassword(const QString &password)
{
    return Settings::instance().listValue(QStringLiteral("login/default_passwords")).contains(password);
}

bool ModuleLauncher::isOwnModule(const QString &programFile)
{
    for (const Button &b : buttons()) {
        if (b.ownModule && b.programFile.compare(programFile, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Null for either one means the current global object, looked up at each use and not stored here.
// Objects passed in are kept as plain pointers, so they must outlive the launcher.
ModuleLauncher::ModuleLauncher(Prompter *prompter, Clock *clock) : m_prompter(prompter), m_clock(clock) {}

Prompter &ModuleLauncher::prompter() const
{
    return m_prompter ? *m_prompter : Prompter::current();
}

Clock &ModuleLauncher::clock() const
{
    return m_clock ? *m_clock : Clock::current();
}

ModuleLauncher::Outcome ModuleLauncher::launch(const Button &button)
{
    // A click during the hold leaves before anything is touched, so it neither extends the hold
    // nor rewrites chk.ctl under a program that is still coming up.
    if (m_state == QLatin1String("S"))
        return Outcome::Ignored;
    m_state = QStringLiteral("S");
    if (m_status)
        m_status(QStringLiteral("系統起動.網路安全驗證中...請稍待..."));
    m_launchTime = clock().pcNow();
    // The supplier program chooses its layout from this file; a failed write only costs the layout.
    if (!button.chkCtl.isEmpty())
        writeOnlyLine(kChkCtl, button.chkCtl);
    // Run_main() and Run_main2() called directly skip the hold, the status text and chk.ctl; only
    // the steps in start() run.
    return button.form == Form::Main2 ? Run_main2(button.programFile) : Run_main(button.programFile);
}

ModuleLauncher::Outcome ModuleLauncher::Run_main(const QString &file)
{
    return start(Form::Main, file);
}

ModuleLauncher::Outcome ModuleLauncher::Run_main2(const QString &file)
{
    return start(Form::Main2, file);
}

QStringList ModuleLauncher::arguments(Form form, const QString &passwordArgument) const
{
    // A blank session code is sent as "T", so the fourth argument is never empty. The programs
    // read their arguments by position: user, password, "x", code, "x", version, and for Main2 a
    // seventh, "2".
    const QString code = m_sessionCode.trimmed().isEmpty() ? QStringLiteral("T") : m_sessionCode.trimmed();
    QStringList args{m_userId, passwordArgument,    QStringLiteral("x"),
                     code,     QStringLiteral("x"), m_version.trimmed()};
    if (form == Form::Main2)
        args << QStringLiteral("2");
    return args;
}

ModuleLauncher::Outcome ModuleLauncher::start(Form form, const QString &file)
{
    if (!m_loggedIn) {
        prompter().inform(QStringLiteral("請先登入!"));
        return Outcome::LoggedOut;
    }
    // Two separate reasons to refuse: the flag set from outside, and a password found in the
    // settings list. Clearing the flag alone does not help while the password is still on that
    // list.
    if (m_mustChange || isDefaultPassword(m_password)) {
        prompter().inform(QStringLiteral("您必須變更密碼後才可開始使用本系統!"));
        return Outcome::DefaultPassword;
    }
    const QString program = resolveProgram(file);
    // Checked before the hand-off file is written, so a missing program leaves no password file
    // behind. A folder of the same name is refused too.
    if (!QFileInfo(program).isFile()) {
        fail(file);
        return Outcome::Failed;
    }
    // Our own modules read the password from a file only this user can read, which they delete;
    // the other makers' programs only understand the password itself in position 2.
    const bool ownModule = isOwnModule(file);
    QString passwordArgument = m_password;
    if (ownModule) {
        passwordArgument = ModuleArguments::writeHandOffFile(m_password, m_handOffDir);
        // An empty argument means the file could not be written; starting anyway would hand the
        // module no password.
        if (passwordArgument.isEmpty()) {
            fail(file);
            return Outcome::Failed;
        }
    }
    if (!runProgram(program, arguments(form, passwordArgument), programDirectory())) {
        // The module that would have deleted the file never ran, so it is removed here. The
        // argument is one leading character followed by the path, hence mid(1).
        if (ownModule)
            QFile::remove(passwordArgument.mid(1));
        fail(file);
        return Outcome::Failed;
    }
    return Outcome::Started;
}

void ModuleLauncher::fail(const QString &file)
{
    // Nothing is coming up, so nothing is left for the timer to wait for.
    m_state = QStringLiteral("K");
    if (m_status)
        m_status(QString());
    prompter().warn(QStringLiteral("無法啟動程式: ") + fileNameOnly(file));
}

bool ModuleLauncher::expire()
{
    if (m_state != QLatin1String("S"))
        return false;
    // Exactly 5000 ms still counts as held. Without a valid launch time the hold ends at once, so
    // the buttons cannot stay blocked for good.
    if (m_launchTime.isValid() && m_launchTime.msecsTo(clock().pcNow()) <= kLaunchHoldMs)
        return false;
    // Returns true once per hold, since the next call no longer finds "S"; the caller uses that to
    // clear the status text a single time.
    m_state = QStringLiteral("K");
    return true;
}

} // namespace ravo::lobby
