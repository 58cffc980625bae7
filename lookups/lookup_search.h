#pragma once
// The search texts of the two look-ups, built from what the user typed. Nothing typed ever
// becomes part of a statement: the results below travel as bound parameters.
#include <QString>
#include <optional>

namespace ordilux::lookup {

// The text as the search reads it: control characters (a pasted NUL, tabs, line breaks) become
// blanks, so that nothing typed is cut short or hidden on its way to the server. Every function
// below applies it first.
QString cleanedSearchText(const QString &typed);

// Fewer than 3 characters once the blanks at both ends are cut: no search.
bool isTooShort(const QString &typed);

// The insured look-up's pattern: the typed text followed by "%" when the cut text begins with a
// decimal digit (a number prefix), else "%" + the typed text in capitals + "%". The typed text
// keeps its blanks. A number typed as the grid shows it, "number-rank", loses the dash, since the
// number searched is the number directly followed by the rank. Nothing when too short.
std::optional<QString> insuredPattern(const QString &typed);

// The traceability look-up's match: the operator with its parameter, and the parameter's value.
struct MedicineSearch
{
    QString match;   // "@@ to_tsquery(:A)" or "ILIKE :A"
    QString pattern; // the value of A
};

// Part words: "%" + the cut text with every blank replaced by "%" + "%" ("%" and "_" typed stay
// wildcards). Whole words: the typed words joined by "&". Words are separated by blanks and by the
// characters of the full-text query syntax (& | ! ( ) : < > * ' and the backslash), which never
// reach the server; every other character stays inside its word, as the server's own parser
// keeps "B/16" or "2.4" whole. So no typed text can break the full-text query. Nothing when too
// short.
std::optional<MedicineSearch> medicineSearch(const QString &typed, bool wholeWords);

} // namespace ordilux::lookup
