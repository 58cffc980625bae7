// Client-side filter expressions: any text either parses or is refused with the program's own
// error; a parsed filter evaluates every row, and NOT ( ... ) around it gives the opposite answer.
#include "core/errors.h"
#include "data/filter.h"
#include "tests/fuzz/fuzz_input.h"

#include <array>
#include <optional>

using namespace ordilux;

namespace {

// Three rows of three columns: a NULL, a number and a text holding a quote.
const std::array<std::array<FilterCell, 3>, 3> kRows = {{
    {{{true, false, u""}, {false, true, u"12.5"}, {false, false, u"abc'd"}}},
    {{{false, false, u"1"}, {false, true, u"-3"}, {false, false, u"%_"}}},
    {{{false, true, u"0"}, {false, false, u""}, {false, false, u"12"}}},
}};

std::optional<FilterExpression> parse(const QString &text)
{
    try {
        return FilterExpression(text);
    } catch (const AppError &error) {
        fuzz::require(error.message().startsWith(QStringLiteral("Expression de filtre")),
                      "a refused filter says so in French", error.message());
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<FilterExpression> filter = parse(text);
    if (!filter || filter->isEmpty())
        return 0;

    std::vector<int> columnIndexes;
    for (qsizetype i = 0; i < filter->columns().size(); ++i)
        columnIndexes.push_back(int(i % 3));

    const std::optional<FilterExpression> negated =
        parse(QStringLiteral("NOT (") + text + QStringLiteral(")"));
    for (const auto &row : kRows) {
        const auto cell = [&](int column) { return row.at(size_t(column)); };
        const bool matches = filter->matches(columnIndexes, cell);
        if (negated)
            fuzz::require(negated->matches(columnIndexes, cell) == !matches, "NOT inverts the answer", text);
    }
    return 0;
}
