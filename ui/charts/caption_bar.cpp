/*
 * Builds a fixed-height framed strip filled with a light blue ground, laid out as one horizontal
 * row. The row holds a bold plain-text label plus any widgets added before or after it. chartBlock
 * stacks such a bar over a chart in a margin-free column.
 */
#include "ui/charts/caption_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ordilux::charts {

CaptionBar::CaptionBar(const QString &caption, QWidget *parent) : QFrame(parent)
{
    setFixedHeight(24);
    // Without auto-fill the palette's Window colour would not be painted behind the row.
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, QColor(0xDD, 0xEB, 0xF7));
    setPalette(ground);
    setFrameShape(QFrame::StyledPanel);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(2, 0, 2, 0);
    m_row->setSpacing(4);
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setTextFormat(Qt::PlainText);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    // Stretch 1 lets the label take the row's spare width, so trailing widgets sit at the right
    // end.
    m_row->addWidget(m_caption, 1);
}

QString CaptionBar::caption() const
{
    return m_caption->text();
}

void CaptionBar::setCaption(const QString &text)
{
    m_caption->setText(text);
}

void CaptionBar::addLeading(QWidget *widget)
{
    // Each call inserts at position 0, so several leading widgets end up in the reverse of the
    // order they were added.
    m_row->insertWidget(0, widget);
}

void CaptionBar::addTrailing(QWidget *widget)
{
    m_row->addWidget(widget);
}

QWidget *chartBlock(CaptionBar *bar, QWidget *chart, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(chart, 1);
    return block;
}

} // namespace ordilux::charts
