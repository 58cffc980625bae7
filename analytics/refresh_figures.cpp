/*
 * Rebuilds, from two single-read result sets, the rows each page statement would have returned.
 * InvoiceFigures sorts the invoice rows by their kind column. The "today" row gives the server's
 * year, "batch" rows are kept in order, "people" rows become beneficiary combinations, and every
 * other row is indexed by kind, year, part and fund; BoxFigures indexes its rows the same way. The
 * free functions walk the years counted back from that year, and the parts of each year, and look
 * up each key. They emit the statement's column names and kinds, and pass values through as
 * optional text so that NULLs stay NULL.
 */
#include "analytics/refresh_figures.h"

#include "core/errors.h"

#include <algorithm>

namespace ordilux {

namespace {

using Row = StatementRows::Row;
using Value = std::optional<QString>;

// Column names shared by both result sets.
const QString kindColumn = QStringLiteral("kind");
const QString yearColumn = QStringLiteral("y");
const QString partColumn = QStringLiteral("part");
const QString fundColumn = QStringLiteral("fund");

// Values of the kind column. The constructors set apart "today", "people" and "batch"; the others
// are index keys.
const QString today = QStringLiteral("today");
const QString people = QStringLiteral("people");
const QString batch = QStringLiteral("batch");
const QString day = QStringLiteral("day");
const QString month = QStringLiteral("month");
const QString year = QStringLiteral("year");
const QString cut = QStringLiteral("cut");

// Bit m-1 stands for month m (as in 1 << (m - 1) in monthRows), so these twelve set bits ask for
// the whole year.
constexpr int everyMonth = 0xFFF;

QString periodKind(Period period)
{
    // Any period other than Quarter is taken as a half-year.
    return period == Period::Quarter ? QStringLiteral("quarter") : QStringLiteral("half");
}

// The months of a period: quarter 2 is April to June, half-year 2 July to December.
int monthsOf(Period period, int part)
{
    // A run of three or six bits is shifted into place: half-year 2 is 0x3F << 6, bits 6 to 11,
    // and quarter 1 is 0x7, bits 0 to 2.
    return period == Period::Quarter ? 0x7 << (3 * (part - 1)) : 0x3F << (6 * (part - 1));
}

int partsOf(Period period)
{
    return period == Period::Quarter ? 4 : 2;
}

int wholeOf(const Value &value)
{
    // A NULL gives 0, and so does text that toInt cannot read.
    return value ? value->toInt() : 0;
}

StatementRows::Column text(const char *name)
{
    return {QLatin1String(name), ValueKind::Text};
}
StatementRows::Column integer(const char *name)
{
    return {QLatin1String(name), ValueKind::Integer};
}
StatementRows::Column number(const char *name)
{
    return {QLatin1String(name), ValueKind::Number};
}

// Used for values the rebuilt rows compute themselves (years, months, parts, counts), which are
// never NULL.
Value numberText(qint64 value)
{
    return QString::number(value);
}

// "03/2024", as TO_CHAR(DATE_FACT, 'MM/YYYY') writes it.
Value monthLabel(int year, int month)
{
    return QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year, 4, 10, QLatin1Char('0'));
}

// The years `from` to `to` years back, oldest first.
std::vector<int> yearsBack(int thisYear, int from, int to)
{
    // Counting down from `from` to `to` puts the oldest year first. With from 2 and to 0 in year
    // Y, the result is Y-2, Y-1, Y; a `from` below `to` gives no years.
    std::vector<int> years;
    for (int back = from; back >= to; --back)
        years.push_back(thisYear - back);
    return years;
}

// Gives one row per year and month that has an every-fund "month" row, so a month with no invoice
// is left out. An onlyMonth of 0 keeps all twelve months.
StatementRows monthRows(const InvoiceFigures &figures, const std::vector<int> &years, int onlyMonth)
{
    StatementRows rows{{text("m"), number("annee"), number("mois"), integer("nb_fact"), integer("nb_ass"),
                        number("mt_ppa"), number("mt_maj"), number("mt_global")},
                       {}};
    for (int y : years)
        for (int m = 1; m <= 12; ++m) {
            if (onlyMonth && m != onlyMonth)
                continue;
            const Row *row = figures.row(month, y, m, QString());
            if (!row)
                continue;
            // The beneficiary count asks for a single month's bit: March is 1 << 2, that is 4.
            rows.rows.push_back({monthLabel(y, m), numberText(y), numberText(m),
                                 figures.value(*row, QStringLiteral("invoices")),
                                 numberText(figures.beneficiaries(y, QString(), 1 << (m - 1))),
                                 figures.value(*row, QStringLiteral("ppa")),
                                 figures.value(*row, QStringLiteral("maj")),
                                 figures.value(*row, QStringLiteral("turnover"))});
        }
    return rows;
}

// Walks the months as monthRows does. A key whose boxes are NULL still gives a row, carrying that
// NULL.
StatementRows monthBoxRows(const BoxFigures &figures, const std::vector<int> &years, int onlyMonth)
{
    StatementRows rows{{text("m"), number("annee"), number("mois"), integer("quant")}, {}};
    for (int y : years)
        for (int m = 1; m <= 12; ++m) {
            if (onlyMonth && m != onlyMonth)
                continue;
            if (const Value *boxes = figures.boxes(month, y, m, QString()))
                rows.rows.push_back({monthLabel(y, m), numberText(y), numberText(m), *boxes});
        }
    return rows;
}

} // namespace

// Keeps row indices rather than pointers, so the lookups stay correct when the object is copied.
InvoiceFigures::InvoiceFigures(StatementRows rows) : m_rows(std::move(rows))
{
    const std::size_t kindAt = m_rows.column(kindColumn), yearAt = m_rows.column(yearColumn),
                      partAt = m_rows.column(partColumn), fundAt = m_rows.column(fundColumn),
                      countAt = m_rows.column(QStringLiteral("invoices")),
                      cutAt = m_rows.column(QStringLiteral("in_cut"));
    for (std::size_t r = 0; r < m_rows.rows.size(); ++r) {
        const Row &row = m_rows.rows[r];
        // A NULL kind reads as an empty kind and is indexed under it; a NULL year reads as 0.
        const QString kind = row[kindAt].value_or(QString());
        const int y = wholeOf(row[yearAt]);
        // If several "today" rows come, the year of the last one is kept.
        if (kind == today)
            m_thisYear = y;
        else if (kind == batch)
            m_batches.push_back(r);
        else if (kind == people)
            m_combinations.push_back(Combination{y, row[fundAt].value_or(QString()), wholeOf(row[partAt]),
                                                 row[cutAt] == QStringLiteral("t"),
                                                 row[countAt] ? row[countAt]->toLongLong() : 0});
        else
            m_index.emplace(std::tuple{kind, y, wholeOf(row[partAt]), row[fundAt].value_or(QString())}, r);
    }
    // Without a "today" row the year stays 0, and no key counted back from it would match, so the
    // constructor throws.
    if (m_thisYear == 0)
        throw AppError(QStringLiteral("Les chiffres de l'analyse n'indiquent pas l'année en cours."));
}

const Row *InvoiceFigures::row(const QString &kind, int year, int part, const QString &fund) const
{
    const auto found = m_index.find(std::tuple{kind, year, part, fund});
    // The pointer points into m_rows and lasts as long as this object does.
    return found == m_index.end() ? nullptr : &m_rows.rows[found->second];
}

std::vector<const Row *> InvoiceFigures::batches() const
{
    std::vector<const Row *> rows;
    // The rows come in the order the statement returned them; batchRows sorts them.
    for (std::size_t r : m_batches)
        rows.push_back(&m_rows.rows[r]);
    return rows;
}

const Value &InvoiceFigures::value(const Row &row, const QString &column) const
{
    // The column is looked up by name on every call.
    return row.at(m_rows.column(column));
}

qint64 InvoiceFigures::beneficiaries(int year, const QString &fund, int months) const
{
    qint64 count = 0;
    // A combination counts in full once its month mask shares any bit with `months`. For quarter 1
    // (0x7), a mask of 0x5 counts and a mask of 0x8 does not.
    for (const Combination &c : m_combinations)
        if (c.year == year && c.fund == fund && (c.months & months) != 0)
            count += c.beneficiaries;
    return count;
}

qint64 InvoiceFigures::beneficiariesBeforeCut(int year, const QString &fund) const
{
    qint64 count = 0;
    // Only the before-cut flag decides here; the month mask is ignored.
    for (const Combination &c : m_combinations)
        if (c.year == year && c.fund == fund && c.beforeCut)
            count += c.beneficiaries;
    return count;
}

BoxFigures::BoxFigures(const StatementRows &rows)
{
    const std::size_t kindAt = rows.column(kindColumn), yearAt = rows.column(yearColumn),
                      partAt = rows.column(partColumn), fundAt = rows.column(fundColumn),
                      boxesAt = rows.column(QStringLiteral("boxes"));
    // Reads rows as InvoiceFigures does, but stores the boxes value itself and sets apart no kind
    // besides "today". A repeated key keeps its first value.
    for (const Row &row : rows.rows) {
        const QString kind = row[kindAt].value_or(QString());
        if (kind == today)
            m_thisYear = wholeOf(row[yearAt]);
        else
            m_boxes.emplace(
                std::tuple{kind, wholeOf(row[yearAt]), wholeOf(row[partAt]), row[fundAt].value_or(QString())},
                row[boxesAt]);
    }
    if (m_thisYear == 0)
        throw AppError(QStringLiteral("Les chiffres de l'analyse n'indiquent pas l'année en cours."));
}

const Value *BoxFigures::boxes(const QString &kind, int year, int part, const QString &fund) const
{
    const auto found = m_boxes.find(std::tuple{kind, year, part, fund});
    // nullptr means no row had this key; a pointer to an empty optional means a row whose boxes
    // are NULL.
    return found == m_boxes.end() ? nullptr : &found->second;
}

QString fundCode(Fund fund)
{
    // Fund::All, and any value the switch does not name, falls through to the empty code of the
    // every-fund rows.
    switch (fund) {
    case Fund::Cnas:
        return QStringLiteral("1");
    case Fund::Casnos:
        return QStringLiteral("2");
    case Fund::All:
        break;
    }
    return QStringLiteral("");
}

StatementRows batchRows(const InvoiceFigures &figures)
{
    StatementRows rows{{text("caisse"), integer("nb_fact"), number("mt_ppa"), number("mt_as"),
                        number("mt_maj"), number("mt_global")},
                       {}};
    // Values pass through unchanged, NULLs included; only the column names change.
    for (const Row *row : figures.batches())
        rows.rows.push_back(
            {figures.value(*row, fundColumn), figures.value(*row, QStringLiteral("invoices")),
             figures.value(*row, QStringLiteral("ppa")), figures.value(*row, QStringLiteral("ass")),
             figures.value(*row, QStringLiteral("maj")), figures.value(*row, QStringLiteral("total"))});
    // The statement leaves its rows in the server's order: by digit here, a missing digit last.
    std::stable_sort(rows.rows.begin(), rows.rows.end(), [](const Row &a, const Row &b) {
        // A row goes first only when its fund has a value and the other's fund is NULL or greater
        // as text. Two NULLs compare equal, so the stable sort keeps their statement order.
        return a[0].has_value() && (!b[0].has_value() || *a[0] < *b[0]);
    });
    return rows;
}

StatementRows dayRows(const InvoiceFigures &figures, int daysBack)
{
    StatementRows rows{
        {integer("nb_fact"), number("mt_ppa"), number("mt_ass"), number("mt_maj"), number("mt_global")}, {}};
    // A day without invoices still gives its one row: no invoice, no sums.
    const Row *row = figures.row(day, 0, daysBack, QString());
    // Day rows are keyed for every fund, with year 0 and the days back as their part.
    if (!row)
        rows.rows.push_back({QStringLiteral("0"), std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    else
        rows.rows.push_back(
            {figures.value(*row, QStringLiteral("invoices")), figures.value(*row, QStringLiteral("ppa")),
             figures.value(*row, QStringLiteral("ass")), figures.value(*row, QStringLiteral("maj")),
             figures.value(*row, QStringLiteral("total"))});
    return rows;
}

StatementRows overviewRows(const InvoiceFigures &figures)
{
    // Covers three years, this one and the two before, as lastThreeYears filters them on the
    // server.
    return monthRows(figures, yearsBack(figures.thisYear(), 2, 0), 0);
}

StatementRows overviewBoxRows(const BoxFigures &figures)
{
    // Covers two years, matching the lastTwoYears condition of the overview's second half.
    return monthBoxRows(figures, yearsBack(figures.thisYear(), 1, 0), 0);
}

StatementRows monthComparisonRows(const InvoiceFigures &figures, int month)
{
    // Covers four years restricted to one month, as lastFourYearsMonth filters them.
    return monthRows(figures, yearsBack(figures.thisYear(), 3, 0), month);
}

StatementRows monthComparisonBoxRows(const BoxFigures &figures, int month)
{
    return monthBoxRows(figures, yearsBack(figures.thisYear(), 3, 0), month);
}

StatementRows periodTotalsRows(const InvoiceFigures &figures, Fund fund, Period period, int yearsBack)
{
    // req120_2 numbers its quarters, req120_9 names its half-years by a text.
    StatementRows rows{{period == Period::Quarter ? number("q") : text("s"), integer("nb_fact"),
                        integer("nb_ass"), number("mt_ppa"), number("mt_ass"), number("mt_maj"),
                        number("mt_global")},
                       {}};
    const int y = figures.thisYear() - yearsBack;
    const QString code = fundCode(fund);
    // A part with no row for this year and fund is skipped, so a year with invoices in only one
    // quarter gives one row.
    for (int part = 1; part <= partsOf(period); ++part)
        if (const Row *row = figures.row(periodKind(period), y, part, code))
            rows.rows.push_back({numberText(part), figures.value(*row, QStringLiteral("invoices")),
                                 numberText(figures.beneficiaries(y, code, monthsOf(period, part))),
                                 figures.value(*row, QStringLiteral("ppa")),
                                 figures.value(*row, QStringLiteral("ass")),
                                 figures.value(*row, QStringLiteral("maj")),
                                 figures.value(*row, QStringLiteral("turnover"))});
    return rows;
}

StatementRows periodBoxRows(const BoxFigures &figures, Fund fund, Period period, int yearsBack)
{
    // req120_4 numbers its quarters as EXTRACT does, req120_10 its half-years as a whole number.
    StatementRows rows{{period == Period::Quarter ? number("q") : integer("s"), integer("quant")}, {}};
    const int y = figures.thisYear() - yearsBack;
    // Parts without a row are skipped, as in periodTotalsRows; the part label is its number as
    // text.
    for (int part = 1; part <= partsOf(period); ++part)
        if (const Value *boxes = figures.boxes(periodKind(period), y, part, fundCode(fund)))
            rows.rows.push_back({numberText(part), *boxes});
    return rows;
}

StatementRows annualTotalsRows(const InvoiceFigures &figures, Fund fund, bool wholeYear)
{
    StatementRows rows{{number("y"), integer("nb_fact"), integer("nb_ass"), number("mt_ppa"),
                        number("mt_ass"), number("mt_maj"), number("mt_global")},
                       {}};
    const QString code = fundCode(fund);
    // "year" rows hold whole years and "cut" rows hold the years up to today's day and month, both
    // with part 0. The beneficiary count follows the same choice: every month's bit, or the
    // before-cut flag.
    for (int y : yearsBack(figures.thisYear(), 2, 0))
        if (const Row *row = figures.row(wholeYear ? year : cut, y, 0, code))
            rows.rows.push_back({numberText(y), figures.value(*row, QStringLiteral("invoices")),
                                 numberText(wholeYear ? figures.beneficiaries(y, code, everyMonth)
                                                      : figures.beneficiariesBeforeCut(y, code)),
                                 figures.value(*row, QStringLiteral("ppa")),
                                 figures.value(*row, QStringLiteral("ass")),
                                 figures.value(*row, QStringLiteral("maj")),
                                 figures.value(*row, QStringLiteral("turnover"))});
    return rows;
}

StatementRows annualBoxRows(const BoxFigures &figures, Fund fund, bool wholeYear)
{
    StatementRows rows{{number("y"), integer("quant")}, {}};
    // Uses the same years and keys as annualTotalsRows.
    for (int y : yearsBack(figures.thisYear(), 2, 0))
        if (const Value *boxes = figures.boxes(wholeYear ? year : cut, y, 0, fundCode(fund)))
            rows.rows.push_back({numberText(y), *boxes});
    return rows;
}

StatementRows annualComparisonRows(const InvoiceFigures &figures, Fund fund, bool wholeYear)
{
    StatementRows rows{{number("y"), number("ca_jour"), number("m_2"), number("taux2"), number("ca_annee"),
                        number("v2"), number("taux1")},
                       {}};
    // A year is compared only when the year before it has invoices under the same condition.
    for (int y : yearsBack(figures.thisYear(), 2, 0)) {
        const Row *row = figures.row(wholeYear ? year : cut, y, 0, fundCode(fund));
        // A NULL year_before also differs from "t", so that year is skipped too.
        if (!row || figures.value(*row, QStringLiteral("year_before")) != QStringLiteral("t"))
            continue;
        rows.rows.push_back({numberText(y), figures.value(*row, QStringLiteral("per_day")),
                             figures.value(*row, QStringLiteral("before_per_day")),
                             figures.value(*row, QStringLiteral("per_day_growth")),
                             figures.value(*row, QStringLiteral("turnover")),
                             figures.value(*row, QStringLiteral("before_turnover")),
                             figures.value(*row, QStringLiteral("growth"))});
    }
    return rows;
}

StatementRows averageInvoiceRows(const InvoiceFigures &figures, Fund fund, bool wholeYear)
{
    StatementRows rows{{number("y"), integer("nb_fact"), number("ca"), number("m_fact")}, {}};
    // The average is passed on as the statement computed it; nothing is divided here.
    for (int y : yearsBack(figures.thisYear(), 2, 0))
        if (const Row *row = figures.row(wholeYear ? year : cut, y, 0, fundCode(fund)))
            rows.rows.push_back({numberText(y), figures.value(*row, QStringLiteral("invoices")),
                                 figures.value(*row, QStringLiteral("turnover")),
                                 figures.value(*row, QStringLiteral("average"))});
    return rows;
}

} // namespace ordilux
