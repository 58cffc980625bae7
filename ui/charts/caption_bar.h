#pragma once
// The caption bar above a chart: a caption in bold on a light ground, with room for a control at
// its left end (a period selector) and one at its right end (a button). Read the caption with
// caption() or the "caption" property.
#include <QFrame>
#include <QString>

class QLabel;
class QHBoxLayout;

namespace ordilux::charts {

class CaptionBar : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit CaptionBar(const QString &caption, QWidget *parent = nullptr);

    QString caption() const;
    void setCaption(const QString &text);
    void addLeading(QWidget *widget);
    void addTrailing(QWidget *widget);

private:
    QHBoxLayout *m_row = nullptr;
    QLabel *m_caption = nullptr;
};

// A caption bar over a chart, in one block that the page lays out.
QWidget *chartBlock(CaptionBar *bar, QWidget *chart, QWidget *parent = nullptr);

} // namespace ordilux::charts
