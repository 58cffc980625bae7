/*
 * Draws prepared pages with any QPainter, whether on screen, on a printer or into a PDF. paintPage
 * scales the painter down a hundredfold, so the millimetre rectangles become hundredths of a
 * millimetre with whole-pixel fonts. It then draws each box in order (fill, frame sides, text) and
 * slips each chart line in at its afterBoxes position. Fonts are built once per size and weight
 * during each call. paintPages sets a margin-free page on a paged device, scales its painter from
 * millimetres to device dots and calls paintPage once per page. resolvedFontFamily chooses an
 * installed face and keeps its answer for each wanted name.
 */
#include "reports/report_painter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

namespace ordilux::report {

namespace {

// The painter works in hundredths of a millimetre inside paintPage(): font sizes are whole
// pixels, and a whole hundredth of a millimetre is fine enough for any of them.
constexpr double unitsPerMillimetre = 100.0;
// One point is 1/72 inch, so 25.4 / 72 ≈ 0.3528 mm.
constexpr double millimetresPerPoint = 25.4 / 72.0;

// The cache key for a page's fonts: styles that share a size and boldness share one QFont.
struct FontKey
{
    double pointSize;
    bool bold;
    bool operator==(const FontKey &other) const = default;
};
size_t qHash(const FontKey &key, size_t seed = 0)
{
    return ::qHash(key.pointSize, seed) ^ ::qHash(key.bold, seed);
}

QFont reportFont(const QString &family, const BoxStyle &style)
{
    QFont font(family);
    // For example, 10 pt gives 10 × 0.3528 × 100 ≈ 352.8, which rounds to a pixel size of 353,
    // that is 3.53 mm in the painter's hundredth-millimetre units.
    font.setPixelSize(qRound(style.pointSize * millimetresPerPoint * unitsPerMillimetre));
    font.setBold(style.bold);
    // The same glyph advances at every scale: what fits on the screen fits on paper.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

// Converts millimetres to the painter's hundredths: an x of 12.5 mm becomes 1250.
QRectF scaled(const QRectF &rect)
{
    return QRectF(rect.x() * unitsPerMillimetre, rect.y() * unitsPerMillimetre,
                  rect.width() * unitsPerMillimetre, rect.height() * unitsPerMillimetre);
}

// Each framed side is a filled strip along the inside edge, for example 0.2 mm wide, or 20 units;
// where two sides meet, their strips overlap in the corner.
void drawFrame(QPainter &painter, const QRectF &rect, const BoxStyle &style)
{
    // Frame lines lie inside the box, as wide as the style says.
    const double width = style.frameWidth * unitsPerMillimetre;
    const QColor colour = style.frameColour;
    if (style.frameSides & FrameLeft)
        painter.fillRect(QRectF(rect.left(), rect.top(), width, rect.height()), colour);
    if (style.frameSides & FrameRight)
        painter.fillRect(QRectF(rect.right() - width, rect.top(), width, rect.height()), colour);
    if (style.frameSides & FrameTop)
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), width), colour);
    if (style.frameSides & FrameBottom)
        painter.fillRect(QRectF(rect.left(), rect.bottom() - width, rect.width(), width), colour);
}

void drawLine(QPainter &painter, const PlacedLine &line, const BoxStyle &style)
{
    // The points are scaled into hundredths here, because the painter is already scaled down.
    QPolygonF points;
    for (const QPointF &point : line.points)
        points << point * unitsPerMillimetre;
    // Saving and restoring keeps the antialiasing, pen and brush from carrying over to the boxes
    // drawn after the line.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style.frameColour, style.frameWidth * unitsPerMillimetre, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points);
    if (line.dot > 0) {
        // The dot value is a diameter: a 1.5 mm dot gives a radius of 75 units.
        const double radius = line.dot * unitsPerMillimetre / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.frameColour);
        for (const QPointF &point : points)
            painter.drawEllipse(point, radius, radius);
    }
    painter.restore();
}

// The French thousands separator is a narrow no-break space that the report faces lack (the
// font machinery then borrows it from another face, which the PDF would embed as well); the
// faces' own no-break space keeps every figure in the one face.
QString withFaceBlanks(const QString &text)
{
    constexpr char16_t narrowBlank = 0x202F;
    // Text without U+202F is returned as it is; otherwise every U+202F becomes U+00A0.
    if (!text.contains(QChar(narrowBlank)))
        return text;
    return QString(text).replace(QChar(narrowBlank), QChar(0x00A0));
}

} // namespace

QString resolvedFontFamily(const QString &wanted)
{
    // This cache lives for the whole process, so the list of installed families is searched only
    // the first time each name is asked for.
    static QHash<QString, QString> resolved;
    if (const auto it = resolved.constFind(wanted); it != resolved.constEnd())
        return *it;
    // Installed families may carry their foundry: "URW Gothic [urw]". The foundry's own
    // OpenType files are preferred to older copies of the same face.
    const QStringList families = QFontDatabase::families();
    // Compares the candidate with each family name up to " [", ignoring case. A "[urw]" variant or
    // an exact plain name is returned at once; otherwise the first other foundry's variant wins,
    // so "URW Gothic [xyz]" seen first still gives way to a later "URW Gothic [urw]".
    auto installed = [&](const QString &candidate) -> QString {
        QString found;
        for (const QString &family : families) {
            const QString base = family.section(QStringLiteral(" ["), 0, 0);
            if (base.compare(candidate, Qt::CaseInsensitive) != 0)
                continue;
            if (family.endsWith(QLatin1String("[urw]")) || family == base)
                return family;
            if (found.isEmpty())
                found = family;
        }
        return found;
    };
    QString chosen;
    // The candidates are tried in order, and the first one installed wins. An empty wanted name is
    // skipped and goes straight to the fallbacks.
    for (const QString &candidate : {wanted, QStringLiteral("URW Gothic"), QStringLiteral("URW Gothic L")}) {
        if (!candidate.isEmpty())
            chosen = installed(candidate);
        if (!chosen.isEmpty())
            break;
    }
    if (chosen.isEmpty())
        chosen = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    // The system-font fallback is cached too, so a missing face does not trigger a new search on
    // every page.
    resolved.insert(wanted, chosen);
    return chosen;
}

void paintPage(QPainter &painter, const PreparedReport &report, int page)
{
    // A page outside 0 to pageCount() - 1 draws nothing.
    if (page < 0 || page >= report.pageCount())
        return;
    painter.save();
    // The caller has made one unit one millimetre; after this scale one unit is one hundredth of a
    // millimetre, so scaled() and reportFont() fit these units.
    painter.scale(1.0 / unitsPerMillimetre, 1.0 / unitsPerMillimetre);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The pen is set only around each drawText call and reset afterwards, so fills and frames
    // never get an outline.
    painter.setPen(Qt::NoPen);

    const QString family = resolvedFontFamily(report.fontFamily);
    QHash<FontKey, QFont> fonts;
    // A size and weight pair not yet seen gets its font built and stored; later boxes of this page
    // reuse it.
    auto fontFor = [&](const BoxStyle &style) -> const QFont & {
        const FontKey key{style.pointSize, style.bold};
        auto it = fonts.find(key);
        if (it == fonts.end())
            it = fonts.insert(key, reportFont(family, style));
        return *it;
    };

    const auto drawBox = [&](const PlacedBox &box) {
        // box.style must be a valid index into report.styles.
        const BoxStyle &style = report.styles[size_t(box.style)];
        const QRectF rect = scaled(box.rect);
        // An invalid fill colour means the box is transparent.
        if (style.fill.isValid())
            painter.fillRect(rect, style.fill);
        if (style.frameSides)
            drawFrame(painter, rect, style);
        if (box.text.isEmpty())
            return;
        const QString text = withFaceBlanks(box.text);
        const QFont &font = fontFor(style);
        painter.setFont(font);
        if (style.shrinkToFit) {
            // Figures are never cut: a number too wide for its column is drawn smaller.
            const double width = QFontMetricsF(font).horizontalAdvance(text);
            // With width > 0 the division below is always defined.
            if (width > rect.width() && width > 0) {
                QFont smaller = font;
                // The pixel size is reduced in proportion: text 1200 units wide in a 1000-unit
                // column at size 300 becomes 300 × 1000 / 1200 = 250, and never less than 1.
                smaller.setPixelSize(std::max(1, int(font.pixelSize() * rect.width() / width)));
                painter.setFont(smaller);
            }
        }
        painter.setPen(style.textColour);
        int flags = int(style.alignment) | Qt::TextSingleLine;
        // Without clipping, text wider than its box runs past the box's edges.
        if (!style.clip)
            flags |= Qt::TextDontClip;
        painter.drawText(rect, flags, text);
        painter.setPen(Qt::NoPen);
    };

    const PreparedPage &placed = report.pages[size_t(page)];
    // This relies on the lines being sorted by afterBoxes. Before box i is drawn, every line with
    // afterBoxes ≤ i is drawn, so a line with afterBoxes 2 falls between boxes 1 and 2.
    std::size_t nextLine = 0;
    const auto drawLinesUpTo = [&](std::size_t boxesDrawn) {
        for (; nextLine < placed.lines.size() && placed.lines[nextLine].afterBoxes <= boxesDrawn; ++nextLine)
            drawLine(painter, placed.lines[nextLine], report.styles[size_t(placed.lines[nextLine].style)]);
    };
    for (std::size_t i = 0; i < placed.boxes.size(); ++i) {
        drawLinesUpTo(i);
        drawBox(placed.boxes[i]);
    }
    // Lines whose afterBoxes is at least the number of boxes are drawn on top of every box.
    drawLinesUpTo(placed.boxes.size());
    painter.restore();
}

void paintPages(QPagedPaintDevice &device, const PreparedReport &report, int first, int last)
{
    // The page layout is set before the painter opens the device, so that the first page already
    // has the report's size.
    device.setPageLayout(
        QPageLayout(report.pageSize, report.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    // For example, with 5 pages, 0 and 0 become 1 and 5, and a last page of 9 becomes 5; if first
    // ends up above last, the loop draws no page.
    if (first <= 0)
        first = 1;
    if (last <= 0 || last > report.pageCount())
        last = report.pageCount();
    QPainter painter(&device);
    // Logical dots per millimetre are used for both axes: 1200 dpi gives about 47.24.
    const double dotsPerMillimetre = device.logicalDpiX() / 25.4;
    painter.scale(dotsPerMillimetre, dotsPerMillimetre);
    for (int page = first; page <= last; ++page) {
        // A new device page is started only between pages, never before the first one.
        if (page > first)
            device.newPage();
        paintPage(painter, report, page - 1);
    }
    painter.end();
}

} // namespace ordilux::report
