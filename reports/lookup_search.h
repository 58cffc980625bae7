#pragma once
// The search texts of the two look-ups, built from what the user typed. Nothing typed ever
// becomes part of a statement: the results below travel as bound parameters.
#include <QString>
#include <optional>

namespace ordilux::lookup {

// Fewer than 3 characters once the blanks at both ends are cut: no search.
bool isTooShort(const QString &typed);

// The insured look-up's pattern: the typed text followed by "%" when the cut text begins with a
// decimal digit (a number prefix), else "%" + the typed text in capitals + "%". The typed text
// keeps its blanks. Nothing when too short.
std::optional<QString> insuredPattern(const QString &typed);

// The traceability look-up's match: the operator with its parameter, and the parameter's value.
struct MedicineSearch
{
    QString match;   // "@@ to_tsquery(:A)" or "ILIKE :A"
    QString pattern; // the value of A
};

// Part words: "%" + the cut text with every blank replaced by "%" + "%" ("%" and "_" typed stay
// wildcards). Whole words: the typed words joined by "&", a word being a run of letters and
// digits; every other character only separates words, so no typed text can break the full-text
// query. Nothing when too short.
std::optional<MedicineSearch> medicineSearch(const QString &typed, bool wholeWords);

} // namespace ordilux::lookup
