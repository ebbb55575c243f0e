/*
 * Shows a program's help in a separate window, of which one at a time is registered as current,
 * and lets an authorised operator edit it. HelpText does the reading, the storing and the
 * permission check. Editing is unlocked in steps: the context menu opens the code panel, an
 * accepted code reveals the edit and save buttons, and these switch the text to writable and store
 * it. The session's help_open flag is set by the constructor and cleared by the destructor.
 */
#include "foundation/dialogs/HelpWindow.h"

#include "foundation/workwindow/WindowPlacement.h"

#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ravo {

// A QPointer, so it turns null by itself when the window is deleted on closing.
QPointer<HelpWindow> HelpWindow::s_current;

namespace {
QPushButton *makeButton(const QString &caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // The mnemonic mark is dropped from the accessible name: "修改(&E)" is announced as "修改(E)".
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    return b;
}
} // namespace

HelpWindow *HelpWindow::open(const QString &programId, const QString &title, bool showExtraButtons,
                             QWidget *parent)
{
    // Must come before the new window is built. The old window's destructor clears help_open, and
    // done later it would wipe the "Y" the new window has just set.
    closeCurrent();
    auto *w = new HelpWindow(programId, title, showExtraButtons, parent);
    s_current = w;
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

HelpWindow *HelpWindow::current()
{
    return s_current.data();
}

void HelpWindow::closeCurrent()
{
    // Freed at once, not later: the next window must not find the old one still registered.
    delete s_current.data();
    s_current.clear();
}

HelpWindow::HelpWindow(const QString &programId, const QString &title, bool showExtraButtons, QWidget *parent)
    : QWidget(parent, Qt::Window), m_help(programId)
{
    setObjectName(QStringLiteral("helpWindow"));
    WindowPlacement::manage(this, objectName());
    // Closing deletes the window, so it must be created with new, and callers must not keep a
    // plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    SessionContext::current().help_open = QStringLiteral("Y");

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("helpText"));
    m_text->setAccessibleName(title);
    m_text->setReadOnly(true);
    m_text->setContextMenuPolicy(Qt::NoContextMenu); // the window's own menu offers editing

    m_instructions = makeButton(QStringLiteral("操作說明"), "instructionsButton", this);
    m_storeRules = makeButton(QStringLiteral("店家自訂規則"), "storeRulesButton", this);
    m_edit = makeButton(QStringLiteral("修改(&E)"), "editButton", this);
    m_save = makeButton(QStringLiteral("存檔(&S)"), "saveButton", this);
    auto *leave = makeButton(QStringLiteral("離開(&X)"), "closeButton", this);
    m_instructions->setVisible(showExtraButtons);
    m_storeRules->setVisible(showExtraButtons);
    // Hidden also means locked: startEditing and saveText do nothing until confirmOperatorCode
    // shows these two buttons.
    m_edit->hide();
    m_save->hide();
    connect(m_instructions, &QPushButton::clicked, this, [this] { showColumn(HelpText::Instructions); });
    connect(m_storeRules, &QPushButton::clicked, this, [this] { showColumn(HelpText::StoreRules); });
    connect(m_edit, &QPushButton::clicked, this, &HelpWindow::startEditing);
    connect(m_save, &QPushButton::clicked, this, &HelpWindow::saveText);
    connect(leave, &QPushButton::clicked, this, &QWidget::close);

    m_codePanel = new QFrame(this);
    m_codePanel->setObjectName(QStringLiteral("codePanel"));
    auto *codeLabel = new QLabel(QStringLiteral("代碼"), m_codePanel);
    m_code = new QLineEdit(m_codePanel);
    m_code->setObjectName(QStringLiteral("operatorCodeEdit"));
    m_code->setEchoMode(QLineEdit::Password);
    codeLabel->setBuddy(m_code);
    m_code->setAccessibleName(codeLabel->text());
    auto *confirm = makeButton(QStringLiteral("確認(&Y)"), "confirmCodeButton", m_codePanel);
    connect(confirm, &QPushButton::clicked, this, [this] { confirmOperatorCode(m_code->text()); });
    // Enter goes through the button, so both ways run the same check.
    connect(m_code, &QLineEdit::returnPressed, confirm, &QPushButton::click);
    auto *codeLayout = new QHBoxLayout(m_codePanel);
    codeLayout->addWidget(codeLabel);
    codeLayout->addWidget(m_code);
    codeLayout->addWidget(confirm);
    m_codePanel->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_instructions);
    buttons->addWidget(m_storeRules);
    buttons->addStretch();
    buttons->addWidget(m_edit);
    buttons->addWidget(m_save);
    buttons->addWidget(leave);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_codePanel);
    layout->addLayout(buttons);
    resize(640, 480);

    DbError e;
    // A program without a help row also makes load fail, but with no error set; the window then
    // opens empty and without a message.
    if (!m_help.load(&e) && e)
        Prompter::current().show(e.text(), Prompter::Ok, Prompter::Error);
    showColumn(m_help.initialColumn());
}

HelpWindow::~HelpWindow()
{
    // A window that is no longer the registered one leaves the pointer and the flag to the one
    // that is.
    if (s_current == this)
        s_current.clear();
    if (!s_current)
        SessionContext::current().help_open.clear();
}

QString HelpWindow::shownText() const
{
    return m_text->toPlainText();
}

bool HelpWindow::isEditing() const
{
    // The read-only state of the text is the only record of whether editing is on.
    return !m_text->isReadOnly();
}

void HelpWindow::showColumn(HelpText::Column column)
{
    // Remembered because saveText writes to the column shown last.
    m_column = column;
    m_text->setPlainText(m_help.text(column));
}

void HelpWindow::requestEdit()
{
    m_code->clear();
    m_codePanel->show();
    m_code->setFocus();
}

bool HelpWindow::confirmOperatorCode(const QString &code)
{
    // The entry is emptied whether or not the code is right. The button passes a temporary copy of
    // the text, so clearing the field does not change `code`.
    m_code->clear();
    // The panel stays open after a wrong code, ready for another try.
    if (!HelpText::mayEdit(code))
        return false;
    m_codePanel->hide();
    m_edit->show();
    m_save->show();
    return true;
}

void HelpWindow::startEditing()
{
    // isHidden() looks at the button's own state, so an unlocked button counts as unlocked even
    // while the whole window is not on screen.
    if (m_edit->isHidden())
        return;
    m_text->setReadOnly(false);
    m_text->setFocus();
}

bool HelpWindow::saveText()
{
    if (m_save->isHidden())
        return false;
    DbError e;
    // After a failed save the text stays writable and keeps what was typed, so the save can be
    // repeated.
    if (!m_help.save(m_column, m_text->toPlainText(), &e)) {
        Prompter::current().show(e.text(), Prompter::Ok, Prompter::Error);
        return false;
    }
    // Ends the editing but leaves both buttons shown, so further changes in this window need no
    // new code.
    m_text->setReadOnly(true);
    return true;
}

void HelpWindow::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget does not close on Escape as a QDialog does.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpWindow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("helpContextMenu"));
    // Offered to every user; the operator code decides who gets further.
    menu.addAction(QStringLiteral("修改(&E)"), this, &HelpWindow::requestEdit);
    // Blocks until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

} // namespace ravo
