// The resource-text decoder: any bytes give a text whose lines all end with CR LF, the last too,
// and decoding that text again (as UTF-8 with a byte-order mark) changes nothing.
#include "core/desktop_services.h"
#include "tests/fuzz/fuzz_input.h"

using namespace ordilux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = resourceTextFromBytes(bytes);
    if (text.isEmpty())
        return 0;
    fuzz::require(text.endsWith(QLatin1String("\r\n")), "the last line ends with CR LF");
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r')
            fuzz::require(i + 1 < text.size() && text.at(i + 1) == u'\n', "a CR is always followed by LF");
        if (text.at(i) == u'\n')
            fuzz::require(i > 0 && text.at(i - 1) == u'\r', "an LF always follows a CR");
    }
    const QString again = resourceTextFromBytes(QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    // A text that began with its own byte-order mark character loses it the second time; bytes
    // that were no text in their encoding (replacement characters, lone surrogates) need not
    // come back the same.
    if (!text.startsWith(QChar(0xFEFF)) && text.isValidUtf16() && !text.contains(QChar::ReplacementCharacter))
        fuzz::require(again == text, "decoding is stable", text.left(200));
    return 0;
}
