#pragma once

#include "lobby/update/ProgramUpdate.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ravo::lobby {

// The update window of the special PCs: the sixteen entries of "更新系統目錄", "連    線" /
// "斷    線", "下    載", "離   開", the masked "連線密碼" and a status line.
class UpdateWindow : public QDialog
{
    Q_OBJECT
public:
    UpdateWindow(const QString &caption, ProgramUpdate &update, QWidget *parent = nullptr);

    QPushButton *connectButton() const { return m_connect; }
    QPushButton *downloadButton() const { return m_download; }
    QGroupBox *entryList() const { return m_list; }
    QLineEdit *codeField() const { return m_code; }
    QString statusText() const;
    void choose(int index);

Q_SIGNALS:
    // The portal's own package was started: the portal must end.
    void portalReplaced();

private:
    void toggleConnection();
    void download();

    ProgramUpdate &m_update;
    QGroupBox *m_list = nullptr;
    QButtonGroup *m_entries = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_download = nullptr;
    QLineEdit *m_code = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace ravo::lobby
