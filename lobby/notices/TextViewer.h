#pragma once

#include <QDialog>

#include <optional>

class QPlainTextEdit;

namespace ravo::lobby {

// A text file in a read-only memo with "離開&X".
class TextViewer : public QDialog
{
    Q_OBJECT
public:
    TextViewer(const QString &title, const QString &text, QWidget *parent = nullptr);

    // The file's text: UTF-8, or Big5 when the bytes are not valid UTF-8 (files written on the old
    // PCs); nothing when the file cannot be read.
    static std::optional<QString> readText(const QString &path);
    // Shows the file modally; false, and nothing shown, when it does not exist. `path` may be one of
    // the programs' Windows paths ("c:\ravo\pub\proj\...").
    static bool showFile(const QString &path, QWidget *parent = nullptr);

    QString text() const;

private:
    QPlainTextEdit *m_memo = nullptr;
};

} // namespace ravo::lobby
