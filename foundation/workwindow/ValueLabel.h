#pragma once

#include <QLabel>

namespace ravo {

// A label whose text changes while the window is open: a message bar, a status panel, a clock. A
// screen reader hears its caption and its current text ("訊息 計選出: 2 筆"), however the text was set;
// a fixed accessible name would hide every message behind the caption.
class ValueLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ValueLabel(const QString &caption, QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    // What assistive tools read: the caption, then the current text when there is one.
    QString spokenText() const;

private:
    QString m_caption;
};

} // namespace ravo
