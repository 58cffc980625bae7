#pragma once
// The on-screen preview of a prepared report: the pages one under the other at the width of the
// view, on a grey ground, scrolled by the wheel and the scroll bar. It paints only the pages in
// sight, through the report painter; no outline, thumbnails or search.
#include "reports/report_layouter.h"

#include <QAbstractScrollArea>
#include <memory>

class QWheelEvent;

namespace ordilux::report {

class ReportPreview : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit ReportPreview(QWidget *parent = nullptr);

    // Shows these pages from the top, dropping the earlier ones; nullptr shows nothing.
    void setReport(std::shared_ptr<const PreparedReport> report);
    const PreparedReport *report() const { return m_report.get(); }

    // A wheel turn that reached some other widget, applied to this view.
    void scrollByWheel(QWheelEvent *event);

    // The page at the top of the view (0-based), -1 without pages.
    int firstVisiblePage() const;
    // Pixels per millimetre of paper at the current width.
    double scale() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateScrollBars();
    double pageHeightPixels() const;

    std::shared_ptr<const PreparedReport> m_report;
};

} // namespace ordilux::report
