#pragma once
// The observance statement apart from the page that shows it: the strip's choices as its bound
// parameters, and its rows read once for the summary line, the chart and the households.
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace ordilux {

class Query;

// The strip's choices, as the statement's bound parameters take them.
struct AdherenceChoices
{
    int months = 12;
    QString fund;   // empty for every fund, else "CNAS" or "CASNOS"
    QString status; // empty for every status, else "Observant", "Partiel", "Faible" or "Interrompu"
    QString search; // as typed: a part of a DCI name or designation
};

// The observance statement's choices for the workstation's `today`, as bound parameters. The
// search text loses its control characters and its blanks at both ends; the rest is looked for
// as it is.
void setAdherenceChoices(Query &query, const QDate &today, const AdherenceChoices &choices);

// Opens `rows`, the observance statement with its choices bound for `today` (setAdherenceChoices),
// with its speed settings, and adds to each treatment's boxes those of its shorter lines: their
// statement (adherence_short_boxes) runs at the same time on a session of its own, so that the
// two passes over the period's lines take the server's two processors, or after it on the
// working connection when no session could open. An error of either leaves `rows` closed and
// propagates.
void openAdherenceRows(Query &rows, const QDate &today, const AdherenceChoices &choices);
// Adds to the boxes (boites) of each row of `rows` those `shortBoxes` gives for its beneficiary
// and treatment (num_assure, rang_ad, treatment, each matched whole).
void addShortLineBoxes(Query &rows, const Query &shortBoxes);

// The figures of the summary line over the chosen treatments.
struct AdherenceSummary
{
    int treatments = 0;
    int observant = 0;
    int interrupted = 0;
    // The middle rate, or the mean of the two middle ones to the nearest tenth; none without a
    // treatment.
    std::optional<double> medianRate;
};
QString summaryText(const AdherenceSummary &summary);

// One bar of the chart: a molecule, its chronic patients and how many of them are observant.
struct MoleculeShare
{
    QString treatment; // the statement's molecule key
    QString molecule;
    int patients = 0;
    int observant = 0;
};

// The statement's rows read once: the chosen treatments (the grid), every row (the households).
class AdherenceRows
{
public:
    explicit AdherenceRows(const Query &rows);
    const Query &query() const { return m_rows; }
    const std::vector<int> &chosen() const { return m_chosen; }
    AdherenceSummary summary() const;
    // The molecules of the chosen treatments with the most patients (then by name), at most `limit`.
    std::vector<MoleculeShare> moleculeShares(int limit) const;
    // Every row of an insured number, soonest coverage end first (then beneficiary, molecule).
    std::vector<int> household(const QString &insuredNumber) const;

private:
    const Query &m_rows;
    std::vector<int> m_chosen;
};

} // namespace ordilux
