#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;

namespace ravo {

class ReportLayout;
class ReportOutput;
class ReportRenderer;
class ReportSource;

// The preview window: one page at a time, drawn when it is shown (never the whole report held),
// with page navigation, zoom and a print button.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(const ReportLayout &layout, const ReportSource &source, ReportOutput &output,
                  QWidget *parent = nullptr);
    ~ReportPreview() override;

    int currentPage() const { return m_page; }
    int pageCount() const;
    int zoomPercent() const { return m_zoom; }
    bool printedFromPreview() const { return m_printed; }

public Q_SLOTS:
    void showPage(int page);
    void setZoomPercent(int percent);
    void printReport();

Q_SIGNALS:
    void pageShown(int page);
    void printed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    const ReportLayout &m_layout;
    const ReportSource &m_source;
    ReportOutput &m_output;
    std::unique_ptr<ReportRenderer> m_renderer;
    int m_page = 1;
    int m_zoom = 100;
    bool m_printed = false;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QPushButton *m_first = nullptr, *m_previous = nullptr, *m_next = nullptr, *m_last = nullptr;
    QPushButton *m_zoomIn = nullptr, *m_zoomOut = nullptr, *m_print = nullptr, *m_close = nullptr;
};

} // namespace ravo
