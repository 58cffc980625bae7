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

// What the insured look-up searches: the values of its statement's parameters.
struct InsuredSearch
{
    QString pattern; // A: the name text or the number directly followed by the rank
    QString number;  // NUMBER: the insured number of a "number-rank" text; empty otherwise
    QString rank;    // RANK: the rank's beginning and "%", for a "number-rank" text
};

// The typed text followed by "%" when the cut text begins with a decimal digit (a prefix of the
// number and rank), else "%" + the typed text in capitals + "%". The typed text keeps its blanks.
// A number typed as the grid shows it, "number-rank" with a rank of at most two digits, whole or
// cut short ("811610472966-0"), searches that very number and the ranks that begin so, never the
// two glued ("811-6" is not the number 8116...). Nothing when too short.
std::optional<InsuredSearch> insuredSearch(const QString &typed);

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
