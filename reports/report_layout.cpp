/*
 * Reads a JSON layout description into a ReportLayout. Lengths become millimetres, colour and
 * alignment words become BoxStyle values, and each band's items become LayoutBoxes. A Reader
 * carries the layout's name for error texts and a table of declared colours. readColours must run
 * before any band is read, because style() resolves colour names through that table. Each box gets
 * a new style appended to layout.styles and keeps that style's index. A malformed or unknown value
 * throws an AppError from fail instead of falling back to a default.
 */
#include "reports/report_layout.h"

#include "core/desktop_services.h"
#include "core/errors.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace ordilux::report {

namespace {

// 25.4 mm per inch over 96 pixels per inch is about 0.2646 mm per pixel, so "38px" reads as about
// 10.05 mm.
constexpr double millimetresPerPixel = 25.4 / 96.0; // sizes in pixels are at 96 dots per inch

class Reader
{
public:
    explicit Reader(QString name) : m_name(std::move(name)) {}

    // Being [[noreturn]] lets the value-returning helpers end on fail without a return statement.
    [[noreturn]] void fail(const QString &what) const
    {
        throw AppError(QStringLiteral("La mise en page « %1 » est invalide : %2.").arg(m_name, what));
    }

    // A length in millimetres: a number, or a text "<n>px" in pixels at 96 dots per inch.
    double length(const QJsonObject &object, const QString &key, std::optional<double> fallback = {}) const
    {
        const QJsonValue value = object.value(key);
        // A plain JSON number is already in millimetres.
        if (value.isDouble())
            return value.toDouble();
        if (value.isString()) {
            QString text = value.toString().trimmed();
            if (text.endsWith(QLatin1String("px"))) {
                bool ok = false;
                // chopped(2) drops the "px", and the inner trim allows spaces: " 12 px " gives 12
                // pixels, that is 3.175 mm.
                const double pixels = text.chopped(2).trimmed().toDouble(&ok);
                if (ok)
                    return pixels * millimetresPerPixel;
            }
            // A text that is not a readable pixel count fails even when a fallback is given,
            // because the fallback only stands in for an absent key.
            fail(QStringLiteral("longueur « %1 » illisible pour « %2 »").arg(text, key));
        }
        // A key that is present but null, boolean or of another type falls through to the
        // "missing" error.
        if (value.isUndefined() && fallback)
            return *fallback;
        fail(QStringLiteral("« %1 » manque").arg(key));
    }

    QColor colour(const QString &text) const
    {
        // A name declared in the layout's "colours" table is checked before any direct colour
        // text.
        if (const auto it = m_colours.constFind(text); it != m_colours.constEnd())
            return *it;
        const QColor direct = QColor::fromString(text);
        // Direct colours are accepted only in '#' form, so an undeclared name such as "red" fails
        // even though QColor could read it.
        if (text.startsWith(u'#') && direct.isValid())
            return direct;
        fail(QStringLiteral("couleur inconnue « %1 »").arg(text));
    }

    void readColours(const QJsonObject &colours)
    {
        for (auto it = colours.begin(); it != colours.end(); ++it) {
            // Declared colours may use any form QColor::fromString reads. A non-string entry gives
            // an empty text, which is invalid and fails.
            const QColor colour = QColor::fromString(it.value().toString());
            if (!colour.isValid())
                fail(QStringLiteral("couleur « %1 » illisible").arg(it.key()));
            m_colours.insert(it.key(), colour);
        }
    }

    BoxStyle style(const QJsonObject &box) const
    {
        BoxStyle style;
        // The defaults match BoxStyle's own: 8 points, not bold, clipped.
        style.pointSize = box.value(QLatin1String("size")).toDouble(8);
        style.bold = box.value(QLatin1String("bold")).toBool(false);
        const QString fit = box.value(QLatin1String("fit")).toString(QStringLiteral("clip"));
        if (fit != QLatin1String("clip") && fit != QLatin1String("shrink"))
            fail(QStringLiteral("ajustement inconnu « %1 »").arg(fit));
        style.shrinkToFit = fit == QLatin1String("shrink");
        // Clipping and shrinking are exclusive here: exactly one of them is set for every box.
        style.clip = !style.shrinkToFit;
        if (box.contains(QLatin1String("colour")))
            style.textColour = colour(box.value(QLatin1String("colour")).toString());
        if (box.contains(QLatin1String("fill")))
            style.fill = colour(box.value(QLatin1String("fill")).toString());

        static const QHash<QString, Qt::Alignment> horizontal = {{QStringLiteral("left"), Qt::AlignLeft},
                                                                 {QStringLiteral("center"), Qt::AlignHCenter},
                                                                 {QStringLiteral("right"), Qt::AlignRight}};
        static const QHash<QString, Qt::Alignment> vertical = {{QStringLiteral("top"), Qt::AlignTop},
                                                               {QStringLiteral("center"), Qt::AlignVCenter},
                                                               {QStringLiteral("bottom"), Qt::AlignBottom}};
        // When align and valign are both absent, the result is left and vertically centred, the
        // same as BoxStyle's default.
        const QString align = box.value(QLatin1String("align")).toString(QStringLiteral("left"));
        const QString valign = box.value(QLatin1String("valign")).toString(QStringLiteral("center"));
        if (!horizontal.contains(align) || !vertical.contains(valign))
            fail(QStringLiteral("alignement inconnu « %1 / %2 »").arg(align, valign));
        style.alignment = horizontal.value(align) | vertical.value(valign);

        static const QHash<QString, FrameSide> sides = {{QStringLiteral("left"), FrameLeft},
                                                        {QStringLiteral("top"), FrameTop},
                                                        {QStringLiteral("right"), FrameRight},
                                                        {QStringLiteral("bottom"), FrameBottom}};
        // "frame" is a space-separated list: "left bottom" gives FrameLeft | FrameBottom = 9.
        // Naming a side twice changes nothing, because the bits are ORed.
        const QStringList frame =
            box.value(QLatin1String("frame")).toString().split(u' ', Qt::SkipEmptyParts);
        for (const QString &side : frame) {
            if (!sides.contains(side))
                fail(QStringLiteral("côté de cadre inconnu « %1 »").arg(side));
            style.frameSides |= sides.value(side);
        }
        if (box.contains(QLatin1String("frameColour")))
            style.frameColour = colour(box.value(QLatin1String("frameColour")).toString());
        // The current frameWidth (0.2 mm) is the fallback, so a box without "frameWidth" keeps the
        // default.
        style.frameWidth = length(box, QStringLiteral("frameWidth"), style.frameWidth);
        return style;
    }

    ValueFormat format(const QJsonObject &box) const
    {
        const QString text = box.value(QLatin1String("format")).toString();
        // An absent or empty "format" means Natural.
        if (text.isEmpty())
            return ValueFormat::Natural;
        // Only this exact string selects Amount, with no other printf-like patterns.
        if (text == QLatin1String("%2.2n"))
            return ValueFormat::Amount;
        if (text == QLatin1String("plain"))
            return ValueFormat::Plain;
        fail(QStringLiteral("format inconnu « %1 »").arg(text));
    }

    Band band(const QJsonObject &root, const QString &key, ReportLayout &layout) const
    {
        Band band;
        const QJsonValue value = root.value(key);
        // An absent band comes back with height 0 and no boxes, which marks it as absent for the
        // layouter.
        if (value.isUndefined())
            return band;
        if (!value.isObject())
            fail(QStringLiteral("bande « %1 » illisible").arg(key));
        const QJsonObject object = value.toObject();
        // A band that is present must state its height, since no fallback is passed.
        band.height = length(object, QStringLiteral("height"));
        // A band without "items" reads as an empty array and holds no boxes.
        for (const QJsonValue &item : object.value(QLatin1String("items")).toArray()) {
            if (!item.isObject())
                fail(QStringLiteral("élément illisible dans la bande « %1 »").arg(key));
            const QJsonObject box = item.toObject();
            LayoutBox placed;
            // All four edges are required. left and width are measured from the left margin, top
            // from the band's top.
            placed.rect = QRectF(length(box, QStringLiteral("left")), length(box, QStringLiteral("top")),
                                 length(box, QStringLiteral("width")), length(box, QStringLiteral("height")));
            placed.text = box.value(QLatin1String("text")).toString();
            placed.format = format(box);
            // One style per box, even when two boxes look identical.
            layout.styles.push_back(style(box));
            placed.style = int(layout.styles.size()) - 1;
            band.boxes.push_back(std::move(placed));
        }
        return band;
    }

private:
    QString m_name;
    QHash<QString, QColor> m_colours;
};

} // namespace

QSizeF ReportLayout::pageSizeMm() const
{
    const QSizeF portrait = pageSize.size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

ReportLayout ReportLayout::fromJson(const QByteArray &json, const QString &nameForErrors)
{
    Reader reader(nameForErrors);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A document that parses but is not a JSON object is rejected here too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        reader.fail(QStringLiteral("%1 (position %2)").arg(error.errorString()).arg(error.offset));
    const QJsonObject root = document.object();

    ReportLayout layout;
    // Without a "report" key, the name used in error texts becomes the layout's name.
    layout.name = root.value(QLatin1String("report")).toString(nameForErrors);
    const QJsonObject page = root.value(QLatin1String("page")).toObject();
    const QString size = page.value(QLatin1String("size")).toString(QStringLiteral("A4"));
    // Only A4 is accepted, in any case. pageSize is never assigned here and stays at the struct's
    // A4.
    if (size.compare(QLatin1String("A4"), Qt::CaseInsensitive) != 0)
        reader.fail(QStringLiteral("format de page « %1 » non pris en charge").arg(size));
    const QString orientation = page.value(QLatin1String("orientation")).toString(QStringLiteral("portrait"));
    if (orientation != QLatin1String("landscape") && orientation != QLatin1String("portrait"))
        reader.fail(QStringLiteral("orientation « %1 » inconnue").arg(orientation));
    // An absent orientation reads as portrait, which overrides the struct's landscape default.
    layout.orientation =
        orientation == QLatin1String("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait;
    layout.margin = reader.length(page, QStringLiteral("margin"), 10.0);
    layout.fontFamily = root.value(QLatin1String("font")).toString();

    // This must come before the bands, whose styles look colour names up in this table.
    reader.readColours(root.value(QLatin1String("colours")).toObject());
    for (const QJsonValue &name : root.value(QLatin1String("variables")).toArray())
        layout.variables << name.toString();

    const QJsonObject group = root.value(QLatin1String("group")).toObject();
    layout.groupField = group.value(QLatin1String("field")).toString();
    layout.newPageForEachGroupAfterFirst = group.value(QLatin1String("newPageAfterFirst")).toBool(false);
    // An absent "rowNumbers" restarts numbering in each group.
    const QString numbering = root.value(QLatin1String("rowNumbers")).toString(QStringLiteral("group"));
    if (numbering != QLatin1String("group") && numbering != QLatin1String("document"))
        reader.fail(QStringLiteral("numérotation « %1 » inconnue").arg(numbering));
    layout.numbering =
        numbering == QLatin1String("document") ? RowNumbering::Continuous : RowNumbering::PerGroup;

    // Bands are read in this order, so style indices run from title boxes through to summary
    // boxes.
    layout.title = reader.band(root, QStringLiteral("title"), layout);
    layout.groupHeader = reader.band(root, QStringLiteral("groupHeader"), layout);
    layout.detail = reader.band(root, QStringLiteral("detail"), layout);
    layout.groupFooter = reader.band(root, QStringLiteral("groupFooter"), layout);
    layout.pageFooter = reader.band(root, QStringLiteral("pageFooter"), layout);
    layout.summaryHeader = reader.band(root, QStringLiteral("summaryHeader"), layout);
    layout.summary = reader.band(root, QStringLiteral("summary"), layout);
    // The detail band is the only required band, because a row needs a place to print.
    if (layout.detail.height <= 0)
        reader.fail(QStringLiteral("la bande de détail manque"));
    // For A4 portrait with a margin of 10 and a page footer of 8, 297 − 20 − 8 = 269 mm are
    // available. Title, group header and one detail row must fit together, so that the first page
    // can hold a header with its first row after the title.
    const double available = layout.pageSizeMm().height() - 2 * layout.margin - layout.pageFooter.height;
    if (layout.title.height + layout.groupHeader.height + layout.detail.height > available)
        reader.fail(QStringLiteral("les bandes ne tiennent pas sur une page"));
    return layout;
}

ReportLayout ReportLayout::load(const QString &resourceName)
{
    // The resource name also names the layout in any error text.
    return fromJson(loadResourceBytes(resourceName), resourceName);
}

} // namespace ordilux::report
