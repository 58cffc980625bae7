#pragma once
// The statement preprocessor: turns a stored template and a query's macro values into the
// statement sent to the server, with $1..$n in place of the :Name parameters.
//
// The text is scanned from left to right and only these constructs are processed:
//  - a string literal '...' ('' inside stands for one quote) is copied untouched;
//  - a comment, -- to the end of the line or /* to the next */, is copied untouched: nothing in
//    it is a macro, a block or a parameter;
//  - {IF !Name} ... {FI} keeps its inner text (processed) when the macro Name has a non-empty
//    value, and is removed, markers included, otherwise; blocks do not nest;
//  - !Name and &Name are replaced by the macro's value, the empty text when it has none. The
//    name must start right after the marker with a letter or an underscore and runs over
//    letters, digits and underscores; it is matched without regard to case. So the PostgreSQL
//    operators != !! && &< &> and "a & b" (with a blank) are copied as they stand, while
//    "a&b" written without blanks would read the macro b: write bitwise AND with blanks;
//  - after macro expansion, :Name (same name rule) is a parameter, also when it came in with a
//    macro value; :: (the cast) never starts one. Every occurrence of one name, without regard
//    to case, becomes the same $n.
// Everything else, line breaks included, is copied unchanged.
#include <QHash>
#include <QString>
#include <QStringList>

namespace ordilux {

// Macro values by name; the keys are the names in lower case (see macroKey).
using MacroValues = QHash<QString, QString>;
inline QString macroKey(const QString &name)
{
    return name.toLower();
}

struct ExpandedStatement
{
    QString text;               // with $1..$n in place of the parameters
    QStringList parameterNames; // $1 is parameterNames[0]; each name as first written
};

// Throws AppError for a {IF ...} block without its {FI}.
ExpandedStatement expandStatement(const QString &text, const MacroValues &macros);

} // namespace ordilux
