/*
 * Turns the sales page's choices into bound query parameters, checks a period before it is asked
 * for, and turns the figures that the sales and brand statements return into the texts shown
 * beside the grid. A range is first computed by salesPeriodRange from the period choice and today,
 * then checked by salesRangeError; the page runs nothing while that returns a message. Amounts
 * stay whole cents, in qint64, from the server's text to the final sum, so the reconciliation adds
 * up exactly; only amountOfCents turns them into a double, for display.
 */
#include "sales/sales_statement.h"

#include "core/formats.h"
#include "data/query.h"
#include "pages/speed_settings.h"

#include <QLocale>
#include <QStringList>

namespace ordilux {

namespace {

// The message in salesRangeError spells out the same figure in words, so the two change together.
constexpr int longestRangeYears = 5;

// An amount as the server writes it ("-12.5", "1234.56") in cents, exactly.
qint64 centsOf(const QString &text)
{
    // The sign is taken off before parsing so that "-0.50" keeps it: parsed whole, "-0" would give
    // 0 and the cents would come out positive.
    const bool negative = text.startsWith(u'-');
    const QString digits = negative ? text.mid(1) : text;
    const qsizetype point = digits.indexOf(u'.');
    const qint64 whole = (point < 0 ? digits : digits.left(point)).toLongLong();
    // The fraction is padded and then cut to two digits. "-12.5" gives whole 12 and fraction "50",
    // so -1250. "1234.56" gives 123456. "7" gives 700. A third decimal digit is dropped, not
    // rounded.
    const QString fraction = point < 0 ? QString() : (digits.mid(point + 1) + QStringLiteral("00")).left(2);
    const qint64 cents = whole * 100 + fraction.toLongLong();
    return negative ? -cents : cents;
}

QString amountOfCents(qint64 cents)
{
    // Only here do cents become a double, for the locale's amount text; every sum before this is
    // done in qint64.
    return formats::amountText(double(cents) / 100.0, QLocale());
}

} // namespace

SalesRange salesPeriodRange(SalesPeriod period, const QDate &today, const QDate &from, const QDate &to)
{
    const QDate firstOfMonth(today.year(), today.month(), 1);
    switch (period) {
    case SalesPeriod::CurrentMonth:
        return {firstOfMonth, today};
    case SalesPeriod::PreviousMonth:
        // The previous month ends the day before this month's 1st, so the calendar gives its last
        // day, 28 to 31, with no month-length table.
        return {firstOfMonth.addMonths(-1), firstOfMonth.addDays(-1)};
    case SalesPeriod::SinceJanuary:
        return {QDate(today.year(), 1, 1), today};
    case SalesPeriod::LastTwelveMonths:
        // The same day a year ago is included as well as today, so the range holds one day more
        // than a year.
        return {today.addYears(-1), today};
    case SalesPeriod::Range:
        break;
    }
    // Range returns the caller's from and to unchecked; salesRangeError is the one that checks
    // them.
    return {from, to};
}

QString salesRangeError(const SalesRange &range)
{
    // The checks come in this order, so two empty dates give the missing-date message rather than
    // an order or length one.
    if (!range.first.isValid() || !range.last.isValid())
        return QStringLiteral("Saisissez les deux dates de la période.");
    if (range.first > range.last)
        return QStringLiteral("La date de début est postérieure à la date de fin.");
    // A range of exactly five years, day for day, passes; one more day is refused.
    if (range.last > range.first.addYears(longestRangeYears))
        return QStringLiteral("La période ne peut pas dépasser 5 ans.");
    return {};
}

void setSalesChoices(Query &query, const SalesRange &range, const QString &fundDigit, SalesGrouping grouping,
                     const QString &search)
{
    query.setParam(QStringLiteral("FIRST_DAY"), range.first.toString(Qt::ISODate));
    query.setParam(QStringLiteral("LAST_DAY"), range.last.toString(Qt::ISODate));
    query.setParam(QStringLiteral("FUND"), fundDigit);
    query.setParam(QStringLiteral("GROUPING"),
                   grouping == SalesGrouping::Molecule ? QStringLiteral("D") : QStringLiteral("M"));
    query.setParam(QStringLiteral("SEARCH"), withControlsAsBlanks(search).trimmed());
}

void setBrandChoices(Query &query, const SalesRange &range, const QString &fundDigit, const QString &product)
{
    query.setParam(QStringLiteral("FIRST_DAY"), range.first.toString(Qt::ISODate));
    query.setParam(QStringLiteral("LAST_DAY"), range.last.toString(Qt::ISODate));
    query.setParam(QStringLiteral("FUND"), fundDigit);
    query.setParam(QStringLiteral("PRODUCT"), product);
}

// A year's lines are half a million rows to sort: room to do it in memory, and no just-in-time
// compilation, which costs more than it saves here.
void openSalesQuery(Query &query)
{
    openWithSpeedSettings(query, salesSpeedSettings);
}

SalesTotals salesTotals(const Query &sales)
{
    SalesTotals totals;
    // A closed or empty statement gives all-zero totals rather than reading a row that is not
    // there.
    if (!sales.isOpen() || sales.rowCount() == 0)
        return totals;
    const auto text = [&sales](const char *field) {
        // Only row 0 is read, since every row carries the same period figures.
        return sales.rawText(0, sales.columnIndex(QLatin1String(field)));
    };
    totals.products = text("nb_produits").toLongLong();
    totals.classA = text("nb_classe_a").toLongLong();
    totals.boxes = text("boites_total").toLongLong();
    totals.lineCents = centsOf(text("montant_lignes"));
    totals.surchargeCents = centsOf(text("majorations"));
    totals.turnoverCents = centsOf(text("ca"));
    return totals;
}

QString reconciliationText(const SalesTotals &totals)
{
    const qint64 gap = totals.turnoverCents - totals.lineCents - totals.surchargeCents;
    QString text = QStringLiteral("Montant des lignes %1 + majorations %2")
                       .arg(amountOfCents(totals.lineCents), amountOfCents(totals.surchargeCents));
    if (gap != 0)
        text += QStringLiteral(" + écart %1").arg(amountOfCents(gap));
    return text + QStringLiteral(" = C.A %1").arg(amountOfCents(totals.turnoverCents));
}

QString salesFiguresText(const SalesTotals &totals)
{
    const QLocale locale;
    const auto count = [&locale](qint64 value) { return formats::countText(double(value), locale); };
    return QStringLiteral("%1 produit(s) - Montant %2 - %3 boîte(s) - Classe A : %4 produit(s)")
        .arg(count(totals.products), amountOfCents(totals.lineCents), count(totals.boxes),
             count(totals.classA));
}

QString salesSummaryText(const SalesTotals &totals)
{
    return salesFiguresText(totals) + QStringLiteral("     ") + reconciliationText(totals);
}

QString lowestPriceShareText(const Query &brands)
{
    // The statement repeats each group's share on every one of its rows, groups one after the other.
    const int presentation = brands.columnIndex(QStringLiteral("presentation"));
    const int share = brands.columnIndex(QStringLiteral("part_prix_bas"));
    QStringList groups;
    QString previous;
    for (int row = 0; row < brands.rowCount(); ++row) {
        const QString group = brands.rawText(row, presentation);
        // Only a change from the row before starts a new group, which relies on the statement
        // keeping each group's rows together; row 0 always starts one.
        if (row > 0 && group == previous)
            continue;
        previous = group;
        groups << QStringLiteral("%1 % (%2)")
                      .arg(formats::amountText(brands.value(row, share).toDouble(), QLocale()), group);
    }
    // With no rows the result is an empty string, not the bare heading.
    if (groups.isEmpty())
        return {};
    return QStringLiteral("Part au PPA le plus bas : ") + groups.join(QStringLiteral(" – "));
}

} // namespace ordilux
