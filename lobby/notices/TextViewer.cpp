/*
 * Shows a text file in a modal read-only window. showFile() maps the path, reads and decodes the
 * bytes, and blocks until the window is left; a file that cannot be opened gives no window.
 */
#include "lobby/notices/TextViewer.h"

#include "foundation/workwindow/WindowPlacement.h"

#include "platform/WinPath.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace ravo::lobby {

namespace {

// "c:\ravo\a.txt" has a letter, a colon and more behind them, so it is mapped; "/tmp/a.txt" is
// used unchanged, and so is a bare "c:".
QString localPath(const QString &path)
{
    // "c:\..." and "c:/..." name files under the programs' root; anything else is a local path.
    const bool windows = path.size() > 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
    return windows ? WinPath::map(path) : path;
}

} // namespace

TextViewer::TextViewer(const QString &title, const QString &text, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("textViewer"));
    WindowPlacement::manage(this, objectName());
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("textMemo"));
    m_memo->setAccessibleName(title);
    m_memo->setReadOnly(true);
    m_memo->setPlainText(text);

    auto *leave = new QPushButton(QStringLiteral("離開&X"), this);
    leave->setObjectName(QStringLiteral("leaveButton"));
    leave->setAccessibleName(QStringLiteral("離開"));
    connect(leave, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(leave);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_memo, 1);
    layout->addLayout(buttons);
    resize(640, 480);
}

// UTF-8 is tried first because its strict byte patterns expose other encodings: Big5 writes 中 as
// A4 A4, and A4 cannot start a UTF-8 character. An empty file gives an empty text, not nullopt.
std::optional<QString> TextViewer::readText(const QString &path)
{
    QFile file(localPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Qt may have no Big5 decoder on a given platform; the UTF-8 result, with replacement
    // characters for the bad bytes, is then returned.
    QStringDecoder big5("Big5");
    if (!big5.isValid())
        return text;
    return QString(big5.decode(bytes));
}

bool TextViewer::showFile(const QString &path, QWidget *parent)
{
    const auto text = readText(path);
    if (!text)
        return false;
    TextViewer viewer(QFileInfo(localPath(path)).completeBaseName(), *text, parent);
    viewer.exec();
    return true;
}

QString TextViewer::text() const
{
    return m_memo->toPlainText();
}

} // namespace ravo::lobby
