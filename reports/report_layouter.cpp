/*
 * Turns a ReportLayout and its data rows into a PreparedReport of boxes placed on pages. First,
 * every box text is compiled into pieces such as literals, fields, variables, counters, sums and
 * page numbers, and this step records which fields the groups must sum. Next, the rows are split
 * into groups on runs of equal grouping values, with those sums accumulated. Bands are then placed
 * top to bottom, with a page break whenever a band would reach into the page footer. Page footers
 * are written last, once the page count is known.
 */
#include "reports/report_layouter.h"

#include "core/errors.h"
#include "core/formats.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace ordilux::report {

namespace {

// One piece of a box text once its bracketed values are resolved to what they stand for.
struct Piece
{
    enum Kind
    {
        Literal,
        Field,
        Variable,
        Line,
        Count,
        Sum,
        Page,
        Pages
    };
    Piece(Kind kind, QString text = {}) : kind(kind), text(std::move(text)) {}
    Kind kind;
    QString text; // the literal, or the variable's value
    int field = -1;
    // Several Sum pieces over the same field share one slot.
    int sum = -1; // slot in the group's sums
};

struct CompiledBox
{
    // Points into the layout's band, so the layout must outlive the compiled boxes.
    const LayoutBox *box = nullptr;
    std::vector<Piece> pieces;
};

struct Group
{
    int first = 0;
    // Groups hold index ranges of consecutive rows, so first..last covers last − first + 1 rows.
    int last = 0; // inclusive
    std::vector<double> sums;
};

QString variableValue(const QString &expression)
{
    // A value in single quotes is unquoted, with doubled quotes undone: 'l''an' gives l'an. Any
    // other value is kept as given, untrimmed.
    const QString trimmed = expression.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(u'\'') && trimmed.endsWith(u'\''))
        return trimmed.mid(1, trimmed.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return expression;
}

class Compiler
{
public:
    Compiler(const ReportLayout &layout, const ReportData &data, const Variables &variables)
        : m_layout(layout), m_data(data)
    {
        // Keys are lowercased so that value() can look variables up regardless of case.
        for (auto it = variables.begin(); it != variables.end(); ++it)
            m_variables.insert(it.key().toLower(), variableValue(it.value()));
    }

    // pageValuesAllowed is true only for the page footer, the one band placed after the page count
    // is known.
    std::vector<CompiledBox> band(const Band &band, bool pageValuesAllowed)
    {
        std::vector<CompiledBox> boxes;
        for (const LayoutBox &box : band.boxes)
            boxes.push_back({&box, pieces(box.text, pageValuesAllowed)});
        return boxes;
    }

    int fieldIndex(const QString &name) const
    {
        // The lookup ignores case and takes the first matching field.
        const int index = m_data.fieldIndex(name);
        if (index < 0)
            fail(QStringLiteral("le champ « %1 » n'existe pas").arg(name));
        return index;
    }

    const std::vector<int> &sumFields() const { return m_sumFields; }

    [[noreturn]] void fail(const QString &what) const
    {
        throw AppError(
            QStringLiteral("L'état « %1 » ne peut pas être préparé : %2.").arg(m_layout.name, what));
    }

private:
    std::vector<Piece> pieces(const QString &text, bool pageValuesAllowed)
    {
        std::vector<Piece> result;
        qsizetype at = 0;
        // Example: "Total [Sum(AMT)] €" gives Literal "Total ", Sum, Literal " €". A ']' without a
        // '[' stays literal text.
        while (at < text.size()) {
            const qsizetype open = text.indexOf(u'[', at);
            if (open < 0) {
                result.push_back({Piece::Literal, text.mid(at)});
                break;
            }
            const qsizetype close = text.indexOf(u']', open);
            if (close < 0)
                fail(QStringLiteral("crochet non fermé dans « %1 »").arg(text));
            if (open > at)
                result.push_back({Piece::Literal, text.mid(at, open - at)});
            result.push_back(value(text.mid(open + 1, close - open - 1).trimmed(), pageValuesAllowed));
            at = close + 1;
        }
        return result;
    }

    // The order of checks decides clashes: Line, Count, Page and Pages win over a field or
    // variable of that name, then Sum(...), then declared variables. Anything else must be an
    // existing field, or the compile fails.
    Piece value(const QString &name, bool pageValuesAllowed)
    {
        static const QRegularExpression sumPattern(QStringLiteral("^sum\\(\\s*(\\w+)\\s*\\)$"),
                                                   QRegularExpression::CaseInsensitiveOption);
        const QString key = name.toLower();
        if (key == QLatin1String("line"))
            return {Piece::Line};
        if (key == QLatin1String("count"))
            return {Piece::Count};
        if (key == QLatin1String("page") || key == QLatin1String("pages")) {
            if (!pageValuesAllowed)
                fail(QStringLiteral("[%1] n'a de sens qu'en pied de page").arg(name));
            return {key == QLatin1String("page") ? Piece::Page : Piece::Pages};
        }
        if (const auto match = sumPattern.match(name); match.hasMatch()) {
            Piece piece{Piece::Sum};
            piece.field = fieldIndex(match.captured(1));
            // Each summed field gets one slot in order of first use: Sum(A) gets slot 0, Sum(B)
            // slot 1, and a second Sum(A) reuses 0.
            const auto found = std::find(m_sumFields.begin(), m_sumFields.end(), piece.field);
            piece.sum = int(found - m_sumFields.begin());
            if (found == m_sumFields.end())
                m_sumFields.push_back(piece.field);
            return piece;
        }
        if (m_layout.variables.contains(name, Qt::CaseInsensitive))
            return {Piece::Variable, m_variables.value(key)};
        Piece piece{Piece::Field};
        piece.field = fieldIndex(name);
        return piece;
    }

    const ReportLayout &m_layout;
    const ReportData &m_data;
    QHash<QString, QString> m_variables;
    std::vector<int> m_sumFields;
};

// What the bracketed values of a band refer to where it is placed.
struct Context
{
    // A row of −1 makes Field pieces print nothing. A null group does the same for Count and Sum.
    int row;            // the row whose fields print; -1 for none
    int line;           // [Line]
    const Group *group; // [Count], [Sum(...)]; nullptr for none
    int page;
    int pages;
};

double number(const QVariant &value)
{
    // Null values add nothing to a sum instead of failing the conversion.
    return value.isNull() ? 0.0 : value.toDouble();
}

} // namespace

int TableData::fieldIndex(const QString &reportField) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(reportField, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList PreparedReport::pageTexts(int page) const
{
    QStringList texts;
    // Only boxes with text are listed, so grounds and rules are left out.
    for (const PlacedBox &box : pages.at(page).boxes)
        if (!box.text.isEmpty())
            texts << box.text;
    return texts;
}

QString formatValue(const QVariant &value, ValueFormat format, const QLocale &locale)
{
    // A null value prints as an empty text whatever the format.
    if (value.isNull())
        return {};
    const int type = value.metaType().id();
    const bool numeric = type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int ||
                         type == QMetaType::ULongLong || type == QMetaType::UInt || type == QMetaType::Float;
    switch (format) {
    case ValueFormat::Amount:
        return formats::formatFloat(QStringLiteral("#,#0.00"), value.toDouble(), locale);
    case ValueFormat::Plain: {
        const double v = value.toDouble();
        // A whole number below 9e15, within the range where a double holds every integer exactly,
        // prints as plain digits: 1234.0 gives "1234". Fractions go to the shortest decimal form.
        if (v == std::floor(v) && std::abs(v) < 9.0e15)
            return QString::number(qint64(v));
        return formats::shortestDecimal(v, locale);
    }
    case ValueFormat::Natural:
        break;
    }
    // Natural dates print as day/month/year, and a date-time keeps only its date.
    if (type == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (type == QMetaType::QDateTime)
        return value.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
    if (type == QMetaType::Double || type == QMetaType::Float)
        return formats::shortestDecimal(value.toDouble(), locale);
    // Integer types print as QVariant's digits, without grouping.
    if (numeric)
        return value.toString();
    QString text = value.toString();
    // A time stamp sent as text prints as its date, like a date column.
    static const QRegularExpression stamp(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?([+-]\\d{2}(:?\\d{2})?)?$"));
    if (const auto match = stamp.match(text); match.hasMatch())
        return match.captured(3) + u'/' + match.captured(2) + u'/' + match.captured(1);
    return text;
}

namespace {

PreparedReport layOutWith(const ReportLayout &layout, const ReportData &data, const ReportData *summary,
                          const Variables &variables, const QLocale &locale)
{
    Compiler compiler(layout, data, variables);
    // Every band is compiled before the groups are built, because compiling registers the Sum
    // fields that the grouping loop adds up.
    const auto title = compiler.band(layout.title, false);
    const auto header = compiler.band(layout.groupHeader, false);
    const auto detail = compiler.band(layout.detail, false);
    const auto footer = compiler.band(layout.groupFooter, false);
    const auto pageFooter = compiler.band(layout.pageFooter, true);
    // A named group field must exist. Without one, every key is the same null QVariant, so all
    // rows form a single group.
    const int groupField = layout.groupField.isEmpty() ? -1 : compiler.fieldIndex(layout.groupField);

    // Groups: a new one wherever the grouping value differs from the previous row's.
    const int rows = data.rowCount();
    const std::vector<int> &sumFields = compiler.sumFields();
    std::vector<Group> groups;
    QVariant previous;
    for (int row = 0; row < rows; ++row) {
        const QVariant key = groupField >= 0 ? data.value(row, groupField) : QVariant();
        // Groups follow runs, not distinct values: keys A, A, B, A give three groups, so the data
        // must arrive sorted for one group per value.
        if (groups.empty() || key != previous) {
            groups.push_back({row, row, std::vector<double>(sumFields.size(), 0.0)});
            previous = key;
        }
        Group &group = groups.back();
        group.last = row;
        for (size_t i = 0; i < sumFields.size(); ++i)
            group.sums[i] += number(data.value(row, sumFields[i]));
    }

    PreparedReport report;
    report.name = layout.name;
    report.pageSize = layout.pageSize;
    report.orientation = layout.orientation;
    report.pageSizeMm = layout.pageSizeMm();
    report.fontFamily = layout.fontFamily;
    report.styles = layout.styles;

    const double top = layout.margin;
    // Bands stop where the page footer begins.
    const double bottom = report.pageSizeMm.height() - layout.margin - layout.pageFooter.height;
    double y = top;

    auto newPage = [&] {
        report.pages.emplace_back();
        y = top;
    };
    auto text = [&](const CompiledBox &box, const Context &context, const ReportData &source) {
        QString result;
        for (const Piece &piece : box.pieces) {
            switch (piece.kind) {
            case Piece::Literal:
            case Piece::Variable:
                result += piece.text;
                break;
            case Piece::Field:
                // Fields print only when the context has a row, which rules out an empty-data
                // title and the page footer.
                if (context.row >= 0)
                    result += formatValue(source.value(context.row, piece.field), box.box->format, locale);
                break;
            case Piece::Line:
                result += QString::number(context.line);
                break;
            case Piece::Count:
                if (context.group)
                    result += QString::number(context.group->last - context.group->first + 1);
                break;
            case Piece::Sum:
                if (context.group)
                    result += formatValue(context.group->sums[size_t(piece.sum)], box.box->format, locale);
                break;
            case Piece::Page:
                result += QString::number(context.page);
                break;
            case Piece::Pages:
                result += QString::number(context.pages);
                break;
            }
        }
        return result;
    };
    auto placeFrom = [&](const Band &band, const std::vector<CompiledBox> &boxes, const Context &context,
                         const ReportData &source) {
        std::vector<PlacedBox> &placed = report.pages.back().boxes;
        for (const CompiledBox &box : boxes)
            placed.push_back(
                {box.box->rect.translated(layout.margin, y), text(box, context, source), box.box->style});
        y += band.height;
    };
    auto place = [&](const Band &band, const std::vector<CompiledBox> &boxes, const Context &context) {
        placeFrom(band, boxes, context, data);
    };
    constexpr double tolerance = 1e-6;
    // The tolerance keeps floating-point rounding from rejecting a band that fits exactly.
    auto fits = [&](double height) { return y + height <= bottom + tolerance; };

    newPage();
    if (layout.title.height > 0)
        place(layout.title, title, {rows > 0 ? 0 : -1, 0, nullptr, 0, 0});

    int line = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group &group = groups[g];
        if (g > 0 && layout.newPageForEachGroupAfterFirst)
            newPage();
        // A header is never left alone at the bottom of a page.
        if (!fits(layout.groupHeader.height + layout.detail.height) && y > top + tolerance)
            newPage();
        // With continuous numbering, line carries on from the previous group.
        if (layout.numbering == RowNumbering::PerGroup)
            line = 0;
        // The header sees the group's first row and the number before that row: 0 when numbering
        // restarts per group.
        place(layout.groupHeader, header, {group.first, line, &group, 0, 0});
        for (int row = group.first; row <= group.last; ++row) {
            if (!fits(layout.detail.height))
                newPage();
            // The number is incremented before placing, so the first row of a group is 1.
            place(layout.detail, detail, {row, ++line, &group, 0, 0});
        }
        if (!fits(layout.groupFooter.height))
            newPage();
        // The footer sees the last row's fields, and [Line] prints the last number given.
        place(layout.groupFooter, footer, {group.last, line, &group, 0, 0});
    }

    // A summary needs both summary data and a summary band of positive height.
    if (summary && layout.summary.height > 0) {
        // A separate compiler resolves the summary bands' fields against the summary data's
        // columns.
        Compiler summaryCompiler(layout, *summary, variables);
        const auto summaryHeader = summaryCompiler.band(layout.summaryHeader, false);
        const auto summaryRow = summaryCompiler.band(layout.summary, false);
        // The header is never left alone at the bottom of a page either.
        if (!fits(layout.summaryHeader.height + layout.summary.height) && y > top + tolerance)
            newPage();
        // The summary header is placed without a fit check of its own, since the check above kept
        // room for it and one row.
        place(layout.summaryHeader, summaryHeader, {-1, 0, nullptr, 0, 0});
        for (int row = 0; row < summary->rowCount(); ++row) {
            if (!fits(layout.summary.height))
                newPage();
            // Summary rows are numbered from 1. With no group, Count and Sum print nothing here.
            placeFrom(layout.summary, summaryRow, {row, row + 1, nullptr, 0, 0}, *summary);
        }
    }

    const int pages = report.pageCount();
    for (int page = 0; page < pages; ++page) {
        report.pages[size_t(page)].boxes.reserve(report.pages[size_t(page)].boxes.size() + pageFooter.size());
        // Every page footer sits at the same depth, directly under the content area.
        y = report.pageSizeMm.height() - layout.margin - layout.pageFooter.height;
        std::vector<PlacedBox> &placed = report.pages[size_t(page)].boxes;
        for (const CompiledBox &box : pageFooter)
            placed.push_back({box.box->rect.translated(layout.margin, y),
                              text(box, {-1, 0, nullptr, page + 1, pages}, data), box.box->style});
    }
    return report;
}

} // namespace

PreparedReport layOut(const ReportLayout &layout, const ReportData &data, const Variables &variables,
                      const QLocale &locale)
{
    // No summary: only the groups and their bands are placed.
    return layOutWith(layout, data, nullptr, variables, locale);
}

PreparedReport layOut(const ReportLayout &layout, const ReportData &data, const ReportData &summary,
                      const Variables &variables, const QLocale &locale)
{
    return layOutWith(layout, data, &summary, variables, locale);
}

} // namespace ordilux::report
