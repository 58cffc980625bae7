#pragma once
// The left column of the monthly page (Panel24): the eight day tiles and the three
// current-batch tiles, with their labels named as the rest of the program knows them.
#include <QFrame>
#include <QWidget>
#include <array>

class QLabel;

namespace ordilux {

// One current-batch tile (NxPanel55, NxPanel128, NxPanel130): the fund's name on top, the
// invoice count as the tile's own caption in large digits, an empty inner panel and the batch
// total at the bottom. Read the count with caption() or the "caption" property.
class BatchTile : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    BatchTile(const QString &objectName, const QString &fundName, const QString &totalName,
              const QString &innerName, QWidget *parent = nullptr);

    QString caption() const;
    void setCaption(const QString &text);

    QLabel *captionLabel() const { return m_caption; }
    QLabel *fundLabel() const { return m_fund; }
    QLabel *totalLabel() const { return m_total; }  // Label9 / Label10 / Label11
    QWidget *innerPanel() const { return m_inner; } // Panel20 / Panel21 / Panel22

Q_SIGNALS:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setHighlighted(bool on);

    QLabel *m_fund = nullptr;
    QLabel *m_caption = nullptr;
    QWidget *m_inner = nullptr;
    QLabel *m_total = nullptr;
    bool m_pressed = false;
};

class DayAndBatchTiles : public QWidget
{
    Q_OBJECT
public:
    explicit DayAndBatchTiles(QWidget *parent = nullptr); // objectName "Panel24"

    static constexpr int dayCount = 8;   // today, today-1, ..., today-7
    static constexpr int batchCount = 3; // CNAS, CASNOS, outside the scheme

    // Day tiles by days back (0 = today): date caption (NxPanel4 ...), invoice count (Label15 ...),
    // day total (Label12 ...) and the "MT ASS : " line (NxPanel15 ...).
    QLabel *dayCaptionLabel(int daysBack) const { return m_days.at(daysBack).caption; }
    QLabel *dayCountLabel(int daysBack) const { return m_days.at(daysBack).count; }
    QLabel *dayTotalLabel(int daysBack) const { return m_days.at(daysBack).total; }
    QLabel *dayInsuredAmountLabel(int daysBack) const { return m_days.at(daysBack).insuredAmount; }

    // The invoice count a tile shows, as shown ("" before the first run): a day tile's by days
    // back, a batch tile's by fund digit ('1', '2', '9'; "" for another digit).
    QString dayCountText(int daysBack) const;
    QString batchCountText(QChar fundDigit) const;

    // Batch tiles left to right: '1' CNAS, '2' CASNOS, '9' HORS-VAELO.
    BatchTile *batchTile(int index) const { return m_batches.at(index); }
    static QChar batchFundDigit(int index);

Q_SIGNALS:
    // A click on a day tile's count (0 = today … 7 = today-7) or on a batch tile (fund digit
    // '1', '2', '9'): each opens its recap.
    void dayTileClicked(int daysBack);
    void batchTileClicked(QChar fundDigit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct DayTile
    {
        QLabel *caption = nullptr;
        QLabel *count = nullptr;
        QLabel *total = nullptr;
        QLabel *insuredAmount = nullptr;
    };
    QFrame *buildDayTile(int daysBack, bool large);

    std::array<DayTile, dayCount> m_days{};
    std::array<BatchTile *, batchCount> m_batches{};
    QLabel *m_pressedCount = nullptr;
};

} // namespace ordilux
