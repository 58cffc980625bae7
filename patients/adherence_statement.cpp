/*
 * Binds the observance statement's choices, opens its rows together with a second statement giving
 * the boxes of shorter lines, and adds those boxes into each row's boites column. AdherenceRows
 * then keeps the indices of the rows flagged as chosen and derives from them the summary line's
 * figures, the chart's molecule bars and one insured number's rows ordered by coverage end.
 * AdherenceRows holds a reference to the Query, not a copy, so the Query must outlive it.
 */
#include "patients/adherence_statement.h"

#include "data/connection.h"
#include "data/query.h"
#include "data/statement_pool.h"
#include "pages/speed_settings.h"

#include <QLocale>
#include <QMap>
#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace ordilux {

namespace {

// "1 234" with the user's thousands separator; "84,6" with its decimal separator.
QString numberText(int n)
{
    return QLocale().toString(n);
}
QString percent(double value)
{
    return QLocale().toString(value, 'f', 1);
}

} // namespace

// Every parameter goes as text: the day as yyyy-MM-dd and the months as a decimal number, so 12
// months binds "12".
void setAdherenceChoices(Query &query, const QDate &today, const AdherenceChoices &choices)
{
    query.setParam(QStringLiteral("TODAY"), today.toString(Qt::ISODate));
    query.setParam(QStringLiteral("MONTHS"), QString::number(choices.months));
    query.setParam(QStringLiteral("FUND"), choices.fund);
    query.setParam(QStringLiteral("STATUS"), choices.status);
    query.setParam(QStringLiteral("SEARCH"), withControlsAsBlanks(choices.search).trimmed());
}

// Works in two passes. The first pass sums the short lines' boxes per triple, so several short
// rows for the same treatment add up. The second pass adds each sum to the matching row. A row
// with no match keeps its own count.
void addShortLineBoxes(Query &rows, const Query &shortBoxes)
{
    // By beneficiary's treatment: insured number, rank and molecule key, compared as a triple.
    std::map<std::tuple<QString, QString, QString>, qint64> extra;
    {
        const int insured = shortBoxes.columnIndex(QStringLiteral("num_assure"));
        const int rank = shortBoxes.columnIndex(QStringLiteral("rang_ad"));
        const int treatment = shortBoxes.columnIndex(QStringLiteral("treatment"));
        const int boxes = shortBoxes.columnIndex(QStringLiteral("boites"));
        // Duplicated triples are not an error: their boxes accumulate in the same map entry.
        for (int row = 0; row < shortBoxes.rowCount(); ++row)
            extra[{shortBoxes.rawText(row, insured), shortBoxes.rawText(row, rank),
                   shortBoxes.rawText(row, treatment)}] += shortBoxes.rawText(row, boxes).toLongLong();
    }
    const int insured = rows.columnIndex(QStringLiteral("num_assure"));
    const int rank = rows.columnIndex(QStringLiteral("rang_ad"));
    const int treatment = rows.columnIndex(QStringLiteral("treatment"));
    const int boxes = rows.columnIndex(QStringLiteral("boites"));
    std::vector<QByteArray> completed;
    completed.reserve(size_t(rows.rowCount()));
    for (int row = 0; row < rows.rowCount(); ++row) {
        // toLongLong yields 0 for empty or non-numeric text, so such a row starts from zero boxes.
        qint64 total = rows.rawText(row, boxes).toLongLong();
        // With no short lines at all, the lookup is skipped and every row keeps its own count.
        if (!extra.empty()) {
            const auto found = extra.find(
                {rows.rawText(row, insured), rows.rawText(row, rank), rows.rawText(row, treatment)});
            if (found != extra.end())
                total += found->second;
        }
        // One value is pushed per row, in row order, so the new column lines up with the rows it
        // replaces.
        completed.push_back(QByteArray::number(total));
    }
    rows.replaceColumn(QStringLiteral("boites"), std::move(completed));
}

// The main rows are opened before the short lines, and the two are combined only after the block
// has closed, once any pool made here has been destroyed.
void openAdherenceRows(Query &rows, const QDate &today, const AdherenceChoices &choices)
{
    Connection &connection = rows.connection();
    if (!connection.isOpen())
        connection.open(); // before the pool's session, which then takes only what it leaves
    Query shortBoxes(connection);
    shortBoxes.loadTemplate(QStringLiteral("adherence_short_boxes"));
    setAdherenceChoices(shortBoxes, today, choices);
    {
        // The pool's one session takes the shorter lines while the working connection runs the
        // treatments; the pool is gone (its session closed) before the rows are put together.
        // A pool already attached (a refresh run's) stays so: both then go its way.
        std::optional<StatementPool> beside;
        // A pool is made only when the connection has none. Otherwise the one already attached
        // carries both statements.
        if (!connection.statementPool())
            beside.emplace(connection, std::vector<SentStatement>{shortBoxes.statementToSend()}, 2,
                           StatementPool::Progress{}, dispensingSpeedSettings);
        openWithSpeedSettings(rows, dispensingSpeedSettings);
        try {
            openWithSpeedSettings(shortBoxes, dispensingSpeedSettings);
        } catch (...) {
            rows.close();
            throw;
        }
    }
    addShortLineBoxes(rows, shortBoxes);
}

// The zero case returns first, which also keeps the share below from dividing by zero.
QString summaryText(const AdherenceSummary &summary)
{
    if (summary.treatments == 0)
        return QStringLiteral("Aucun traitement chronique pour ces choix");
    // For example, 5 observant out of 7 treatments gives 71.43, shown as 71,4 under a French
    // locale.
    const double observantShare = 100.0 * summary.observant / summary.treatments;
    // The plural s is added only above one, so a single treatment, or 0 or 1 interrupted, reads in
    // the singular.
    return QStringLiteral("%1 traitement%2 chronique%2 – %3 % observants – %4 interrompu%5 – "
                          "observance médiane : %6 %")
        .arg(numberText(summary.treatments), summary.treatments > 1 ? QStringLiteral("s") : QString(),
             percent(observantShare), numberText(summary.interrupted),
             summary.interrupted > 1 ? QStringLiteral("s") : QString(),
             percent(summary.medianRate.value_or(0)));
}

// Only rows whose choisi is exactly "t" become chosen. The other rows stay reachable through
// query() for the households.
AdherenceRows::AdherenceRows(const Query &rows) : m_rows(rows)
{
    const int chosen = rows.columnIndex(QStringLiteral("choisi"));
    for (int row = 0; row < rows.rowCount(); ++row)
        if (rows.rawText(row, chosen) == QLatin1String("t"))
            m_chosen.push_back(row);
}

// Only the chosen rows are counted. A rate that does not convert to a number counts as 0.
AdherenceSummary AdherenceRows::summary() const
{
    const int rate = m_rows.columnIndex(QStringLiteral("observance"));
    const int status = m_rows.columnIndex(QStringLiteral("statut"));
    AdherenceSummary summary;
    std::vector<qint64> tenths; // whole tenths, so that the middle of two is rounded as written
    for (const int row : m_chosen) {
        ++summary.treatments;
        const QString text = m_rows.rawText(row, status);
        summary.observant += text == QLatin1String("Observant");
        summary.interrupted += text == QLatin1String("Interrompu");
        tenths.push_back(qRound64(m_rows.value(row, rate).toDouble() * 10));
    }
    if (!tenths.empty()) {
        std::sort(tenths.begin(), tenths.end());
        const size_t middle = tenths.size() / 2;
        // Example: rates 84.6 and 85.1 become 846 and 851, and (846 + 851 + 1) / 2 = 849, so the
        // median is 84.9, the half rounded up. With an odd count, the middle tenth is taken
        // unchanged.
        const qint64 median =
            tenths.size() % 2 ? tenths[middle] : (tenths[middle - 1] + tenths[middle] + 1) / 2;
        summary.medianRate = double(median) / 10;
    }
    return summary;
}

// Rows are grouped by the treatment key. Each group takes its molecule name from its last row and
// counts one patient per row.
std::vector<MoleculeShare> AdherenceRows::moleculeShares(int limit) const
{
    const int treatment = m_rows.columnIndex(QStringLiteral("treatment"));
    const int molecule = m_rows.columnIndex(QStringLiteral("molecule"));
    const int status = m_rows.columnIndex(QStringLiteral("statut"));
    QMap<QString, MoleculeShare> byTreatment;
    for (const int row : m_chosen) {
        MoleculeShare &share = byTreatment[m_rows.rawText(row, treatment)];
        share.treatment = m_rows.rawText(row, treatment);
        share.molecule = m_rows.rawText(row, molecule);
        ++share.patients; // a row is one beneficiary's treatment of the molecule
        share.observant += m_rows.rawText(row, status) == QLatin1String("Observant");
    }
    std::vector<MoleculeShare> shares(byTreatment.begin(), byTreatment.end());
    // The groups start in key order, since QMap iterates sorted by key, and the sort is stable.
    // Two keys with equal patient counts and the same molecule name therefore stay in key order.
    std::stable_sort(shares.begin(), shares.end(), [](const MoleculeShare &a, const MoleculeShare &b) {
        return a.patients != b.patients ? a.patients > b.patients : a.molecule < b.molecule;
    });
    // Example: 14 molecules with a limit of 10 keep the 10 with the most patients.
    if (int(shares.size()) > limit)
        shares.resize(size_t(limit));
    return shares;
}

// Scans every row, not just the chosen ones, so a household also shows treatments that the strip's
// choices leave out of the grid. An unknown number gives an empty list.
std::vector<int> AdherenceRows::household(const QString &insuredNumber) const
{
    const int insured = m_rows.columnIndex(QStringLiteral("num_assure"));
    const int end = m_rows.columnIndex(QStringLiteral("fin_couverture"));
    const int beneficiary = m_rows.columnIndex(QStringLiteral("beneficiaire"));
    const int molecule = m_rows.columnIndex(QStringLiteral("molecule"));
    std::vector<int> rows;
    for (int row = 0; row < m_rows.rowCount(); ++row)
        if (m_rows.rawText(row, insured) == insuredNumber)
            rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const QDate da = m_rows.value(a, end).toDate(), db = m_rows.value(b, end).toDate();
        if (da != db)
            return da < db;
        const QString ba = m_rows.rawText(a, beneficiary), bb = m_rows.rawText(b, beneficiary);
        return ba != bb ? ba < bb : m_rows.rawText(a, molecule) < m_rows.rawText(b, molecule);
    });
    return rows;
}

} // namespace ordilux
