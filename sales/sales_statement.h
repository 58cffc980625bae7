#pragma once
// The sales statements apart from the page that shows them: the periods and their days, the
// choices as bound parameters, the session settings they run with, and the texts of their figures.
#include "data/session_setting.h"

#include <QDate>
#include <QString>

namespace ordilux {

// What the sales statements set for themselves, speed only: no just-in-time compilation, and
// room to sort a year's lines in memory.
inline constexpr SettingValue salesSpeedSettings[] = {{"jit", "off"}, {"work_mem", "128MB"}};

class Query;

// The period choices, in the order of the list.
enum class SalesPeriod
{
    CurrentMonth,     // "Mois en cours": the 1st of this month to today
    PreviousMonth,    // "Mois précédent": the whole previous calendar month
    SinceJanuary,     // "Depuis le 1er janvier"
    LastTwelveMonths, // "12 derniers mois": the same day a year ago, included, to today
    Range             // "Du … au …": both days included
};

enum class SalesGrouping
{
    Medicine, // NUM_ENR
    Molecule  // CODE_DCI, the medicine itself when it has none
};

struct SalesRange
{
    QDate first;
    QDate last;
    bool operator==(const SalesRange &) const = default;
};

// The days a period covers on `today`; `from` and `to` serve the range only.
SalesRange salesPeriodRange(SalesPeriod period, const QDate &today, const QDate &from = {},
                            const QDate &to = {});
// Why a range cannot be asked for (first day after the last, more than five years), or nothing.
QString salesRangeError(const SalesRange &range);

// The statements' choices, as bound parameters. `fundDigit` is empty for every fund, else "1"
// (CNAS) or "2" (CASNOS); `product` is a row's product key (column `produit`).
void setSalesChoices(Query &query, const SalesRange &range, const QString &fundDigit, SalesGrouping grouping,
                     const QString &search);
void setBrandChoices(Query &query, const SalesRange &range, const QString &fundDigit, const QString &product);

// Opens a sales or brand statement with the session settings that keep it fast; an error leaves
// the query closed and propagates.
void openSalesQuery(Query &query);

// The period's figures that every row of the sales statement carries, amounts in cents.
struct SalesTotals
{
    qint64 products = 0;
    qint64 classA = 0;
    qint64 boxes = 0;
    qint64 lineCents = 0;
    qint64 surchargeCents = 0;
    qint64 turnoverCents = 0;
};
SalesTotals salesTotals(const Query &sales);
// "Montant des lignes X + majorations Y = C.A Z", with the gap between the lines and their
// invoices as "écart" when they do not add up.
QString reconciliationText(const SalesTotals &totals);
// "N produit(s) - Montant X - N boîte(s) - Classe A : N produit(s)".
QString salesFiguresText(const SalesTotals &totals);
// The summary line: those figures, then the reconciliation.
QString salesSummaryText(const SalesTotals &totals);
// The brand panel's summary: the share of boxes at the lowest PPA, once for each dosage and form
// of the molecule ("Part au PPA le plus bas : 13,04 % (850 MG COMPRIME) – 100,00 % (1000 MG
// COMPRIME)"); empty without a brand.
QString lowestPriceShareText(const Query &brands);

} // namespace ordilux
