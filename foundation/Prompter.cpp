#include "foundation/Prompter.h"

#include "foundation/SessionContext.h"

#include <QApplication>
#include <QMessageBox>

namespace ravo {

namespace {
Prompter *&installed()
{
    static Prompter *prompter = nullptr;
    return prompter;
}

QString &programTitle()
{
    static QString title;
    return title;
}
} // namespace

Prompter &Prompter::current()
{
    static WidgetPrompter widgets;
    return installed() ? *installed() : widgets;
}

void Prompter::setCurrent(Prompter *prompter)
{
    installed() = prompter;
}

QString Prompter::defaultTitle()
{
    const QString system = SessionContext::current().system_title.trimmed();
    if (!system.isEmpty())
        return system;
    // Never the binary's name: "sordeskx" says nothing to a user and is cut on a short box.
    return programTitle();
}

void Prompter::setProgramTitle(const QString &title)
{
    programTitle() = title.trimmed();
}

Prompter::Answer WidgetPrompter::show(const QString &text, int buttons, Kind kind, const QString &title)
{
    // A timer that ticks while a message is open (its box runs an event loop) must not pile the same
    // message up behind it, as happens while the server is away.
    static QStringList open;
    if ((buttons & ~Ok) == 0 && open.contains(text))
        return Ok;
    open << text;
    struct Shown
    {
        QStringList &list;
        ~Shown() { list.removeLast(); }
    } shown{open};

    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("messageBox"));
    box.setText(text);
    box.setWindowTitle(title.isEmpty() ? defaultTitle() : title);
    switch (kind) {
    case Information: box.setIcon(QMessageBox::Information); break;
    case Warning: box.setIcon(QMessageBox::Warning); break;
    case Error: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    }
    QMessageBox::StandardButtons standard;
    if (buttons & Ok) standard |= QMessageBox::Ok;
    if (buttons & Yes) standard |= QMessageBox::Yes;
    if (buttons & No) standard |= QMessageBox::No;
    if (buttons & Cancel) standard |= QMessageBox::Cancel;
    box.setStandardButtons(standard ? standard : QMessageBox::StandardButtons(QMessageBox::Ok));
    switch (box.exec()) {
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Cancel: return Cancel;
    default: return Ok;
    }
}

Prompter::Answer ScriptedPrompter::show(const QString &text, int buttons, Kind, const QString &title)
{
    texts << text;
    titles << (title.isEmpty() ? defaultTitle() : title);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return (buttons & Yes) ? Yes : Ok;
}

} // namespace ravo
