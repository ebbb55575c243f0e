#pragma once

#include "foundation/dialogs/HelpText.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QFrame;

namespace ravo {

// A program's help text from the program table, non-modal and one at a time: opening another closes
// and frees the first. An operator with the help editor code may change the text.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    // Opens the help of `programId` under `title` (closing any open help window first).
    // `showExtraButtons` false hides "操作說明" and "店家自訂規則" (the shells' notice texts).
    static HelpWindow *open(const QString &programId, const QString &title, bool showExtraButtons = true,
                            QWidget *parent = nullptr);
    // The help window that is open, or nullptr.
    static HelpWindow *current();
    static void closeCurrent();

    ~HelpWindow() override;

    QString shownText() const;
    HelpText::Column shownColumn() const { return m_column; }
    bool isEditing() const;

    // The steps behind the context menu and buttons, for keyboard users and tests.
    void showColumn(HelpText::Column column);
    void requestEdit();                            // "修改(&E)" in the context menu: the code panel
    bool confirmOperatorCode(const QString &code); // "確認(&Y)"
    void startEditing();                           // "修改(&E)" button
    bool saveText();                               // "存檔(&S)"

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    HelpWindow(const QString &programId, const QString &title, bool showExtraButtons, QWidget *parent);

    HelpText m_help;
    HelpText::Column m_column = HelpText::Instructions;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_instructions = nullptr;
    QPushButton *m_storeRules = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_save = nullptr;
    QFrame *m_codePanel = nullptr;
    QLineEdit *m_code = nullptr;

    static QPointer<HelpWindow> s_current;
};

} // namespace ravo
