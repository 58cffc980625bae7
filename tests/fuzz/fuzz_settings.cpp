// The settings file, read and written in memory as the program does between opening and saving
// it. Whatever the file holds (any encoding, line ends, broken lines): a key written reads back
// as written, writing it again changes nothing, and every other key keeps its value.
#include "core/settings.h"
#include "tests/fuzz/fuzz_input.h"

#include <array>
#include <optional>

using namespace ordilux;

namespace {

// One place in the settings file to look up: a section name and a key name, both Latin-1.
struct Probe
{
    const char *section;
    const char *key;
};

constexpr std::array<Probe, 6> kProbes = {{{"VAELO_OFFICINE", "SERVER"},
                                           {"VAELO_OFFICINE", "PORT"},
                                           {"VAELO_OFFICINE", "SSLMODE"},
                                           {"DASHBOARD", "FIRST"},
                                           {"PARAMETRES", "PASSWORD"},
                                           {"vaelo_officine", "server"}}};

QString name(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

std::optional<QString> valueOf(const QByteArray &content, const Probe &probe)
{
    return settings::valueInContent(content, name(probe.section), name(probe.key));
}

QString shown(const std::optional<QString> &value)
{
    // Quotes a present value so that an empty value and a missing key, shown as (none), look
    // different in the failure message.
    return value ? u'"' + *value + u'"' : QStringLiteral("(none)");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // Everything after the first byte is the settings file's content, in whatever encoding or line
    // ends the fuzzer made.
    const QByteArray content(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // The first byte picks the key and its value: byte 7 gives 7 % 5 = 2, SSLMODE, written as
    // VALEUR-7.
    const Probe &written = kProbes.at(data[0] % (kProbes.size() - 1));
    const QString value = QStringLiteral("VALEUR-%1").arg(data[0]);

    // Every probe's value before the write, to compare with after it.
    std::array<std::optional<QString>, kProbes.size()> before;
    for (size_t i = 0; i < kProbes.size(); ++i)
        before[i] = valueOf(content, kProbes[i]);

    const QByteArray after =
        settings::contentWithValue(content, name(written.section), name(written.key), value);
    fuzz::require(valueOf(after, written) == value, "a written key reads back",
                  shown(valueOf(after, written)));
    for (size_t i = 0; i < kProbes.size(); ++i) {
        // Compared without case, so the lower-case probe counts as the key written and is not
        // required to keep its old value.
        const bool same =
            QString::compare(name(kProbes[i].section), name(written.section), Qt::CaseInsensitive) == 0 &&
            QString::compare(name(kProbes[i].key), name(written.key), Qt::CaseInsensitive) == 0;
        if (!same)
            fuzz::require(valueOf(after, kProbes[i]) == before[i], "other keys keep their values",
                          name(kProbes[i].key) + u':' + shown(before[i]) + QStringLiteral(" -> ") +
                              shown(valueOf(after, kProbes[i])));
    }
    // Writing the value already there must give back the very same bytes.
    fuzz::require(settings::contentWithValue(after, name(written.section), name(written.key), value) == after,
                  "writing the same value again changes nothing");
    return 0;
}
