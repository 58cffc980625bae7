#pragma once
// Shared by the fuzz harnesses: the input bytes cut into fields at NUL bytes, and a check that
// stops the run with a message (libFuzzer then saves the input that broke the rule).
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace ordilux::fuzz {

inline QList<QByteArray> fields(const uint8_t *data, size_t size, int count)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QByteArray> parts;
    qsizetype start = 0;
    while (int(parts.size()) < count - 1) {
        const qsizetype nul = bytes.indexOf('\0', start);
        if (nul < 0)
            break;
        parts << bytes.mid(start, nul - start);
        start = nul + 1;
    }
    parts << bytes.mid(start);
    while (int(parts.size()) < count)
        parts << QByteArray();
    return parts;
}

inline void require(bool condition, const char *rule, const QString &detail = QString())
{
    if (condition)
        return;
    std::fprintf(stderr, "broken rule: %s\n%s\n", rule, detail.left(2000).toUtf8().constData());
    std::abort();
}

} // namespace ordilux::fuzz
