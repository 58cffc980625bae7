/*
 * Turns a stored statement into the text sent to the server in two passes. expandMacros replaces
 * !Name and &Name with macro values, and keeps or drops each {IF !Name}...{FI} block.
 * expandStatement then rewrites each :name parameter to $1, $2 and so on, in order of first
 * appearance. Both passes step over string literals, line comments and block comments through
 * skipUntouched, so markers written inside them stay as they are. Ordinary text is copied in whole
 * runs rather than character by character.
 */
#include "data/preprocessor.h"

#include "core/errors.h"

namespace ordilux {

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetter() || c.isDigit() || c == QLatin1Char('_');
}

// End (one past) of the name starting at `from`.
qsizetype nameEnd(const QString &text, qsizetype from)
{
    qsizetype i = from;
    while (i < text.size() && isNameChar(text[i]))
        ++i;
    return i;
}

// If a string literal or a comment starts at `i`, its end (one past); otherwise -1. An
// unterminated literal or block comment runs to the end of the text; the server then says what
// is wrong with it.
qsizetype skipUntouched(const QString &text, qsizetype i)
{
    const qsizetype n = text.size();
    const QChar c = text[i];
    if (c == QLatin1Char('\'')) {
        qsizetype j = i + 1;
        while (j < n) {
            if (text[j] == QLatin1Char('\'')) {
                if (j + 1 < n && text[j + 1] == QLatin1Char('\''))
                    j += 2;
                else
                    return j + 1;
            } else {
                ++j;
            }
        }
        return n;
    }
    if (i + 1 < n && c == QLatin1Char('-') && text[i + 1] == QLatin1Char('-')) {
        const qsizetype eol = text.indexOf(QLatin1Char('\n'), i + 2);
        return eol < 0 ? n : eol; // the line break itself is ordinary text
    }
    if (i + 1 < n && c == QLatin1Char('/') && text[i + 1] == QLatin1Char('*')) {
        const qsizetype close = text.indexOf(QLatin1String("*/"), i + 2);
        return close < 0 ? n : close + 2;
    }
    return -1;
}

qsizetype skipBlanks(const QString &text, qsizetype i)
{
    // Only spaces and tabs count as blanks, so a line break between {IF and !Name means the text
    // is not an IF marker.
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    return i;
}

bool startsWithAt(const QString &text, qsizetype i, QLatin1String what)
{
    // mid stops at the end of the text, so a shorter remainder compares unequal. The test ignores
    // case, so {if !X} and {fi} count as markers too.
    return QStringView(text).mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// "{IF !Name}" at i: sets the macro name and the end of the marker.
bool matchIf(const QString &text, qsizetype i, QString *name, qsizetype *end)
{
    if (!startsWithAt(text, i, QLatin1String("{IF")))
        return false;
    qsizetype j = skipBlanks(text, i + 3);
    // At least one blank must follow {IF, so "{IF!Where}" is not a marker. Blanks are also allowed
    // before the closing brace. "{IF !Where}" sets the name to Where and the end to just past the
    // brace.
    if (j == i + 3 || j >= text.size() || (text[j] != QLatin1Char('!') && text[j] != QLatin1Char('&')))
        return false;
    ++j;
    if (j >= text.size() || !isNameStart(text[j]))
        return false;
    const qsizetype e = nameEnd(text, j);
    const qsizetype k = skipBlanks(text, e);
    if (k >= text.size() || text[k] != QLatin1Char('}'))
        return false;
    *name = text.mid(j, e - j);
    *end = k + 1;
    return true;
}

QString expandMacros(const QString &text, const MacroValues &macros)
{
    QString out;
    out.reserve(text.size() + 256);
    const qsizetype n = text.size();
    bool inBlock = false;
    bool keep = true;
    QString blockName;
    qsizetype i = 0;
    qsizetype plainStart = 0; // start of the run of ordinary characters not yet copied
    auto flushPlain = [&](qsizetype upTo) {
        if (keep && upTo > plainStart)
            out += QStringView(text).mid(plainStart, upTo - plainStart);
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('-') || c == QLatin1Char('/')) {
            const qsizetype end = skipUntouched(text, i);
            // A quote, dash or slash that starts neither a literal nor a comment gets -1 and falls
            // through to be copied as plain text.
            if (end >= 0) {
                i = end; // copied with the surrounding plain run
                continue;
            }
        } else if (c == QLatin1Char('{')) {
            QString name;
            qsizetype end = 0;
            // Blocks do not nest. An {IF ...} inside a block is plain text, copied only when that
            // block is kept.
            if (!inBlock && matchIf(text, i, &name, &end)) {
                flushPlain(i);
                inBlock = true;
                blockName = name;
                // A block's text, its macros included, is kept only when the named macro's value
                // is not empty.
                keep = !macros.value(macroKey(name)).isEmpty();
                i = plainStart = end;
                continue;
            }
            // {FI} outside a block is ordinary text.
            if (inBlock && startsWithAt(text, i, QLatin1String("{FI}"))) {
                flushPlain(i);
                inBlock = false;
                keep = true;
                i = plainStart = i + 4;
                continue;
            }
        } else if ((c == QLatin1Char('!') || c == QLatin1Char('&')) && i + 1 < n &&
                   isNameStart(text[i + 1])) {
            flushPlain(i);
            const qsizetype end = nameEnd(text, i + 1);
            // Inside a dropped block the name is consumed and nothing is written. A value is
            // inserted as it is and is not scanned for further macros, but the second pass does
            // rewrite any :name parameters it contains.
            if (keep)
                out += macros.value(macroKey(text.mid(i + 1, end - i - 1)));
            i = plainStart = end;
            continue;
        }
        ++i;
    }
    flushPlain(n);
    // An unclosed block is reported only after the whole text has been scanned.
    if (inBlock)
        throw AppError(
            QStringLiteral("Requête mal formée : le bloc {IF !%1} n'est pas fermé par {FI}.").arg(blockName));
    return out;
}

} // namespace

ExpandedStatement expandStatement(const QString &text, const MacroValues &macros)
{
    const QString expanded = expandMacros(text, macros);

    ExpandedStatement result;
    QString &out = result.text;
    out.reserve(expanded.size() + 16);
    QStringList lowerNames;
    const qsizetype n = expanded.size();
    qsizetype i = 0;
    qsizetype plainStart = 0;
    while (i < n) {
        const QChar c = expanded[i];
        // The same skipping as the first pass, so a :name inside a quoted literal or a comment is
        // not a parameter.
        if (c == QLatin1Char('\'') || c == QLatin1Char('-') || c == QLatin1Char('/')) {
            const qsizetype end = skipUntouched(expanded, i);
            if (end >= 0) {
                i = end;
                continue;
            }
        } else if (c == QLatin1Char(':') && i + 1 < n) {
            // "::" is a type cast, as in DATE_FACT::date. It is stepped over whole so that "date"
            // is not taken for a parameter.
            if (expanded[i + 1] == QLatin1Char(':')) {
                i += 2;
                continue;
            }
            if (isNameStart(expanded[i + 1])) {
                out += QStringView(expanded).mid(plainStart, i - plainStart);
                const qsizetype end = nameEnd(expanded, i + 1);
                const QString name = expanded.mid(i + 1, end - i - 1);
                const QString lower = name.toLower();
                // Names are matched without regard to case, and a repeat reuses its first number.
                // ":Id, :ID, :Name" becomes $1, $1, $2 with parameterNames Id and Name, keeping
                // the first spelling of each.
                qsizetype index = lowerNames.indexOf(lower);
                if (index < 0) {
                    index = lowerNames.size();
                    lowerNames << lower;
                    result.parameterNames << name;
                }
                out += QLatin1Char('$') + QString::number(index + 1);
                i = plainStart = end;
                continue;
            }
        }
        ++i;
    }
    // Copies the last run of ordinary text, the whole text when no parameter was found.
    out += QStringView(expanded).mid(plainStart);
    return result;
}

} // namespace ordilux
