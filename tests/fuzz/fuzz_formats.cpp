// Number and date patterns: input = pattern NUL decimal text NUL 8 bytes of a double.
// Nothing may hang or overflow, and a double formats exactly as its shortest decimal text does.
#include "core/formats.h"
#include "tests/fuzz/fuzz_input.h"

#include <charconv>
#include <cmath>
#include <cstring>

using namespace ordilux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QLocale french(QLocale::French, QLocale::France);
    const QList<QByteArray> parts = fuzz::fields(data, size, 3);
    const QString pattern = QString::fromUtf8(parts.at(0)).left(256);
    const QString decimal = QString::fromUtf8(parts.at(1));

    formats::formatDecimalText(pattern, decimal, french);

    double value = 0;
    std::memcpy(&value, parts.at(2).leftJustified(sizeof value, '\0').constData(), sizeof value);
    const QString fromDouble = formats::formatFloat(pattern, value, french);
    if (std::isfinite(value)) {
        char buffer[64];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
        const QString shortest = QString::fromLatin1(buffer, end - buffer);
        fuzz::require(formats::formatDecimalText(pattern, shortest, french) == fromDouble,
                      "a double formats as its shortest decimal text", pattern + u'|' + shortest);
    }
    formats::shortestDecimal(value, french);

    const QDateTime moment(QDate(2026, 12, 13), QTime(21, 7, 9, 45));
    formats::formatDateTime(pattern, moment, french);
    return 0;
}
