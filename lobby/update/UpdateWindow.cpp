/*
 * Builds the update dialog in code and turns the results of ProgramUpdate into enabled and
 * disabled controls. The user first connects, which unlocks the entry list; a click on an entry
 * then unlocks the download button, and a download locks it again. The window holds a reference to
 * the ProgramUpdate it is given, so that object must outlive it.
 */
#include "lobby/update/UpdateWindow.h"

#include "foundation/workwindow/ValueLabel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ravo::lobby {

namespace {

const QString kConnect = QStringLiteral("連    線");
const QString kDisconnect = QStringLiteral("斷    線");

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(caption.simplified());
    return b;
}

} // namespace

UpdateWindow::UpdateWindow(const QString &caption, ProgramUpdate &update, QWidget *parent)
    : QDialog(parent), m_update(update)
{
    setObjectName(QStringLiteral("updateWindow"));
    setWindowTitle(caption);
    setAccessibleName(caption.isEmpty() ? QStringLiteral("版本更新") : caption);
    auto *v = new QVBoxLayout(this);

    m_list = new QGroupBox(QStringLiteral("更新系統目錄"), this);
    m_list->setObjectName(QStringLiteral("updateEntries"));
    m_list->setAccessibleName(QStringLiteral("更新系統目錄"));
    auto *grid = new QGridLayout(m_list);
    m_entries = new QButtonGroup(this);
    const auto &entries = ProgramUpdate::entries();
    for (int i = 0; i < entries.size(); ++i) {
        auto *radio = new QRadioButton(entries.at(i).caption, m_list);
        radio->setObjectName(QStringLiteral("updateEntry%1").arg(i + 1));
        radio->setAccessibleName(entries.at(i).caption.simplified());
        // The button id is the zero-based index into entries(); choose() and download() rely on
        // that, while the object names count from 1. For i = 9 the button is "updateEntry10",
        // placed in row 1, column 1.
        m_entries->addButton(radio, i);
        // Two columns of eight, in the order of the list.
        grid->addWidget(radio, i % 8, i / 8);
    }
    m_list->setEnabled(false);
    v->addWidget(m_list);

    auto *h = new QHBoxLayout;
    m_connect = button(this, "updateConnectButton", kConnect);
    m_download = button(this, "updateDownloadButton", QStringLiteral("下    載"));
    m_download->setEnabled(false);
    auto *leave = button(this, "updateLeaveButton", QStringLiteral("離   開"));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("updateCode"));
    m_code->setAccessibleName(QStringLiteral("連線密碼"));
    m_code->setEchoMode(QLineEdit::Password);
    m_code->setReadOnly(true);
    m_code->setText(ProgramUpdate::windowCode());
    auto *codeLabel = new QLabel(QStringLiteral("連線密碼"), this);
    codeLabel->setObjectName(QStringLiteral("updateCodeLabel"));
    codeLabel->setBuddy(m_code);
    for (QWidget *w :
         {static_cast<QWidget *>(m_connect), static_cast<QWidget *>(m_download),
          static_cast<QWidget *>(leave), static_cast<QWidget *>(codeLabel), static_cast<QWidget *>(m_code)})
        h->addWidget(w);
    v->addLayout(h);
    m_status = new ValueLabel(QStringLiteral("狀態"), this);
    m_status->setObjectName(QStringLiteral("updateStatus"));
    v->addWidget(m_status);

    // Installed once m_status exists, because the handler writes straight to that label.
    m_update.setStatusHandler([this](const QString &text) { m_status->setText(text); });
    connect(m_connect, &QPushButton::clicked, this, &UpdateWindow::toggleConnection);
    connect(m_download, &QPushButton::clicked, this, &UpdateWindow::download);
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);
    // idClicked reports clicks, not programmatic check changes, so choose() has to go through
    // click() to unlock the download.
    connect(m_entries, &QButtonGroup::idClicked, this, [this](int) { m_download->setEnabled(true); });
}

QString UpdateWindow::statusText() const
{
    return m_status->text();
}

void UpdateWindow::choose(int index)
{
    // An index without a button is ignored. Before a connection the list is disabled, and click()
    // on a disabled button does nothing.
    if (QAbstractButton *b = m_entries->button(index))
        b->click();
}

void UpdateWindow::toggleConnection()
{
    switch (m_update.toggleConnection(m_code->text())) {
    case ProgramUpdate::Connection::WrongCode:
        m_code->setFocus();
        return;
    case ProgramUpdate::Connection::Connected:
        m_list->setEnabled(true);
        m_connect->setText(kDisconnect);
        m_connect->setAccessibleName(kDisconnect.simplified());
        return;
    case ProgramUpdate::Connection::Disconnected:
        m_list->setEnabled(false);
        // The radio button stays checked, so after reconnecting a fresh click on an entry is
        // needed to unlock the download.
        m_download->setEnabled(false);
        m_connect->setText(kConnect);
        m_connect->setAccessibleName(kConnect.simplified());
        return;
    // The caption of the connect button stays as it was, unlike in the two cases above.
    case ProgramUpdate::Connection::Failed:
        m_list->setEnabled(false);
        m_download->setEnabled(false);
        return;
    }
}

void UpdateWindow::download()
{
    const ProgramUpdate::Download result = m_update.download(m_entries->checkedId());
    // Locked whatever the result, so another download needs another click on an entry.
    m_download->setEnabled(false);
    if (result == ProgramUpdate::Download::PortalReplaced) {
        // Emitted before accept(), so directly connected slots run before the dialog closes.
        Q_EMIT portalReplaced();
        accept();
    }
}

} // namespace ravo::lobby
