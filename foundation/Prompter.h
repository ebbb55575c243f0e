#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace ravo {

// Every modal message box of the programs goes through here, so that the rules classes can be driven
// by tests that script the answers and read the texts.
class Prompter
{
public:
    enum Answer { Ok = 0x1, Yes = 0x2, No = 0x4, Cancel = 0x8 };
    enum Kind { Information, Warning, Error, Question };

    virtual ~Prompter() = default;
    // Shows `text` with the given buttons (an OR of Answer values) and returns the answer chosen.
    virtual Answer show(const QString &text, int buttons = Ok, Kind kind = Information,
                        const QString &title = QString()) = 0;

    void inform(const QString &text, const QString &title = QString()) { show(text, Ok, Information, title); }
    void warn(const QString &text, const QString &title = QString()) { show(text, Ok, Warning, title); }
    bool confirm(const QString &text, const QString &title = QString())
    {
        return show(text, Yes | No, Question, title) == Yes;
    }

    static Prompter &current();
    // Installs `prompter` for the process (nullptr restores the message-box prompter); not owned.
    static void setCurrent(Prompter *prompter);

    // The title a box carries when its caller gives none: the program's `system_title` once the
    // start-up has set it, before that the program's own title set by its main().
    static QString defaultTitle();
    static void setProgramTitle(const QString &title);
};

// QMessageBox on the active window.
class WidgetPrompter : public Prompter
{
public:
    Answer show(const QString &text, int buttons, Kind kind, const QString &title) override;
};

// For tests: answers from a queue (Ok/Yes when it runs dry) and every text shown, in order.
class ScriptedPrompter : public Prompter
{
public:
    Answer show(const QString &text, int buttons, Kind kind, const QString &title) override;
    void answerNext(Answer a) { m_answers << a; }
    QStringList texts;
    QStringList titles;

private:
    QList<Answer> m_answers;
};

} // namespace ravo
