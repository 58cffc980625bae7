/*
 * An on-screen view that stacks the report's pages vertically, each scaled so that its width fills
 * the viewport less a gap on each side. Scale, page height, scroll range and the page in view all
 * follow from the viewport width and the scroll value. setReport and resizeEvent recompute the
 * range, and a resize keeps the same relative position. paintEvent draws only the pages from the
 * first one in view down to the bottom edge, each as a white sheet with a shadow, through
 * paintPage.
 */
#include "reports/report_preview.h"

#include "reports/report_painter.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace ordilux::report {

namespace {

constexpr int gap = 12; // pixels around and between the pages
const QColor ground(128, 128, 128);

} // namespace

ReportPreview::ReportPreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("frxPreview1"));
    // A horizontal bar is never needed, because every page is scaled to the viewport's width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, ground);
    viewport()->setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);
}

void ReportPreview::setReport(std::shared_ptr<const PreparedReport> report)
{
    m_report = std::move(report);
    // The range is recomputed for the new pages before the value is set to the top.
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void ReportPreview::scrollByWheel(QWheelEvent *event)
{
    // The scroll bar handles the wheel turn itself, moving by its own steps.
    QApplication::sendEvent(verticalScrollBar(), event);
}

double ReportPreview::scale() const
{
    if (!m_report || m_report->pageSizeMm.width() <= 0)
        return 1.0;
    // For example, an 824-pixel viewport leaves 800 pixels; over a 297 mm wide page that is about
    // 2.69 pixels per millimetre. The lower bound of 1 keeps the scale positive in a viewport
    // narrower than the gaps.
    return std::max(1, viewport()->width() - 2 * gap) / m_report->pageSizeMm.width();
}

double ReportPreview::pageHeightPixels() const
{
    return m_report ? m_report->pageSizeMm.height() * scale() : 0.0;
}

int ReportPreview::firstVisiblePage() const
{
    if (!m_report || m_report->pages.empty())
        return -1;
    const double stride = pageHeightPixels() + gap;
    // Each page takes its height plus one gap. With a 577.7-pixel stride and a scroll value of
    // 1200, (1200 − 12) / 577.7 ≈ 2.06 gives page 2; a value inside the top gap gives −1, which is
    // clamped to 0.
    const int page = int(std::floor((verticalScrollBar()->value() - gap) / stride));
    return std::clamp(page, 0, m_report->pageCount() - 1);
}

void ReportPreview::updateScrollBars()
{
    QScrollBar *bar = verticalScrollBar();
    if (!m_report || m_report->pages.empty()) {
        bar->setRange(0, 0);
        return;
    }
    // The stack's total height is one gap above each page plus one below the last: 3 pages of
    // 565.7 pixels give 12 + 3 × 577.7 = 1745.1, rounded up to 1746.
    const double total = gap + m_report->pageCount() * (pageHeightPixels() + gap);
    bar->setRange(0, std::max(0, int(std::ceil(total)) - viewport()->height()));
    bar->setPageStep(viewport()->height());
    // One arrow step moves a twentieth of a page, and never less than 20 pixels.
    bar->setSingleStep(std::max(20, int(pageHeightPixels() / 20)));
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    // Keep the same place of the document in view when the width changes the scale.
    const double before = verticalScrollBar()->maximum() > 0
                              ? double(verticalScrollBar()->value()) / verticalScrollBar()->maximum()
                              : 0.0;
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    verticalScrollBar()->setValue(int(std::lround(before * verticalScrollBar()->maximum())));
}

void ReportPreview::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), ground);
    if (!m_report || m_report->pages.empty())
        return;
    const double pageScale = scale();
    const double pageWidth = m_report->pageSizeMm.width() * pageScale;
    const double pageHeight = pageHeightPixels();
    const double stride = pageHeight + gap;
    const int offset = verticalScrollBar()->value();
    // Only the lower bound is clamped here; the loop stops at the last page anyway.
    const int first = std::max(0, int(std::floor((offset - gap) / stride)));
    painter.setRenderHint(QPainter::Antialiasing);
    for (int page = first; page < m_report->pageCount(); ++page) {
        const double top = gap + page * stride - offset;
        // A page whose top is below the viewport is out of sight, and so are all the pages after
        // it.
        if (top > viewport()->height())
            break;
        const QRectF paper(gap, top, pageWidth, pageHeight);
        // A darker copy, offset 3 pixels down and right, forms the sheet's shadow.
        painter.fillRect(paper.translated(3, 3), QColor(90, 90, 90));
        painter.fillRect(paper, Qt::white);
        painter.save();
        painter.translate(paper.topLeft());
        // Moving to the sheet's corner and scaling by pixels per millimetre gives paintPage the
        // millimetre units it expects.
        painter.scale(pageScale, pageScale);
        paintPage(painter, *m_report, page);
        painter.restore();
    }
}

} // namespace ordilux::report
