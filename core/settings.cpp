#include "core/settings.h"

#include "core/desktop_services.h"
#include "core/errors.h"
#include "core/file_saving.h"
#include "core/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>
#include <vector>

namespace ordilux::settings {

namespace {

// How the file is written. Without a byte-order mark the bytes are taken as UTF-8 (every value
// the program writes is ASCII) and other lines are given back byte for byte, whatever their own
// encoding. With a mark (what a Windows editor writes when saving as "Unicode" or "UTF-8"), the
// file is read in that encoding and every new line is written in it too.
enum class Encoding
{
    Plain,
    Utf8,
    Utf16LE,
    Utf16BE
};

struct Codec
{
    Encoding encoding = Encoding::Plain;

    int unitSize() const { return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE ? 2 : 1; }

    // The code unit at byte offset i (a multiple of unitSize()).
    char16_t unitAt(const QByteArray &bytes, qsizetype i) const
    {
        const auto byte = [&](qsizetype k) { return char16_t(uchar(bytes.at(k))); };
        switch (encoding) {
        case Encoding::Utf16LE:
            return char16_t(byte(i) | (byte(i + 1) << 8));
        case Encoding::Utf16BE:
            return char16_t((byte(i) << 8) | byte(i + 1));
        case Encoding::Plain:
        case Encoding::Utf8:
            break;
        }
        return byte(i);
    }

    QString decode(const QByteArray &bytes) const
    {
        switch (encoding) {
        case Encoding::Utf16LE:
            return QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless)(bytes);
        case Encoding::Utf16BE:
            return QStringDecoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless)(bytes);
        case Encoding::Plain:
        case Encoding::Utf8:
            break;
        }
        return QString::fromUtf8(bytes);
    }

    QByteArray encode(const QString &text) const
    {
        switch (encoding) {
        case Encoding::Utf16LE:
            return QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless)(text);
        case Encoding::Utf16BE:
            return QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless)(text);
        case Encoding::Plain:
        case Encoding::Utf8:
            break;
        }
        return text.toUtf8();
    }
};

// One line of the file as stored: its bytes and its own line end (CR LF, LF or none for a last
// line without one), both in the file's encoding. Lines are kept as bytes so that a write gives
// every other line back exactly as it was.
struct Line
{
    QByteArray text;
    QByteArray end;
};

struct Content
{
    Codec codec;
    QByteArray byteOrderMark; // kept as found, written back first
    std::vector<Line> lines;
    QByteArray lineEnd; // for new lines: the one the file already uses, CR LF for a new file
};

Content splitContent(const QByteArray &bytes)
{
    Content content;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        content.codec.encoding = Encoding::Utf8;
        content.byteOrderMark = bytes.left(3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        content.codec.encoding = Encoding::Utf16LE;
        content.byteOrderMark = bytes.left(2);
    } else if (bytes.startsWith("\xFE\xFF")) {
        content.codec.encoding = Encoding::Utf16BE;
        content.byteOrderMark = bytes.left(2);
    }
    const Codec &codec = content.codec;
    const QByteArray crlf = codec.encode(QStringLiteral("\r\n"));
    const QByteArray lf = codec.encode(QStringLiteral("\n"));
    const qsizetype unit = codec.unitSize();
    // A last odd byte of a UTF-16 file is half a character: it is neither read nor written back,
    // for a line added after it would be read one byte out of step.
    const qsizetype size = bytes.size() - (bytes.size() - content.byteOrderMark.size()) % unit;

    qsizetype start = content.byteOrderMark.size();
    qsizetype lineStart = start;
    for (qsizetype i = start; i + unit <= size; i += unit) {
        if (codec.unitAt(bytes, i) != u'\n')
            continue;
        const bool withCr = i - unit >= lineStart && codec.unitAt(bytes, i - unit) == u'\r';
        const qsizetype textEnd = withCr ? i - unit : i;
        content.lines.push_back({bytes.mid(lineStart, textEnd - lineStart), withCr ? crlf : lf});
        if (content.lineEnd.isEmpty())
            content.lineEnd = content.lines.back().end;
        lineStart = i + unit;
    }
    if (lineStart < size)
        content.lines.push_back({bytes.mid(lineStart, size - lineStart), {}});
    if (content.lineEnd.isEmpty())
        content.lineEnd = crlf;
    return content;
}

QByteArray joinContent(const Content &content)
{
    QByteArray out = content.byteOrderMark;
    for (const Line &line : content.lines)
        out += line.text + line.end;
    return out;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

enum class LineKind
{
    Other,
    Section,
    Key
};

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    QString name;  // section or key name, trimmed
    QString value; // key value, trimmed
    bool blank = false;
};

ParsedLine parse(const Codec &codec, const Line &line)
{
    const QString text = codec.decode(line.text).trimmed();
    if (text.isEmpty())
        return {LineKind::Other, {}, {}, true};
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        return {LineKind::Section, text.mid(1, close < 0 ? -1 : close - 1).trimmed(), {}, false};
    }
    if (text.startsWith(u';'))
        return {};
    const qsizetype equals = text.indexOf(u'=');
    if (equals <= 0)
        return {};
    return {LineKind::Key, text.left(equals).trimmed(), text.mid(equals + 1).trimmed(), false};
}

// Where a key stands in the file. A section may appear more than once: its keys are looked up
// in every occurrence, in file order, and a new key goes to the end of the first occurrence.
struct Location
{
    int sectionLine = -1;     // first header of the section
    int lastSectionLine = -1; // last non-blank line of the first occurrence
    int keyLine = -1;
    QString keyName; // as written in the file
    QString value;
};

Location locate(const Content &content, const QString &section, const QString &key)
{
    Location where;
    bool inSection = false;
    bool inFirstOccurrence = false;
    for (int i = 0; i < int(content.lines.size()); ++i) {
        const ParsedLine line = parse(content.codec, content.lines[size_t(i)]);
        if (line.kind == LineKind::Section) {
            inSection = sameName(line.name, section);
            inFirstOccurrence = inSection && where.sectionLine < 0;
            if (inFirstOccurrence) {
                where.sectionLine = i;
                where.lastSectionLine = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (inFirstOccurrence && !line.blank)
            where.lastSectionLine = i;
        if (line.kind == LineKind::Key && sameName(line.name, key)) {
            where.keyLine = i;
            where.keyName = line.name;
            where.value = line.value;
            return where;
        }
    }
    return where;
}

std::optional<QByteArray> readFile()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

[[noreturn]] void failWrite()
{
    throw SettingsWriteError(QStringLiteral("Impossible d'écrire dans ") +
                             QDir::toNativeSeparators(filePath()));
}

void writeValue(const QString &section, const QString &key, const QString &value)
{
    const QString path = filePath();
    QByteArray bytes;
    if (QFileInfo::exists(path)) {
        // A file that exists but cannot be read is not replaced: its other keys would be lost.
        std::optional<QByteArray> existing = readFile();
        if (!existing)
            failWrite();
        bytes = std::move(*existing);
    }
    const QByteArray out = contentWithValue(bytes, section, key, value);

    const bool wasHidden = platform::isHiddenFile(path);
    // Written beside and renamed over the old file, so that a crash or a full disk never leaves a
    // truncated settings file.
    if (saveFile(path, out))
        failWrite();
    // The new file replaced the old one: it carries no attribute until marked again.
    if (wasHidden)
        platform::setHiddenFile(path);
}

} // namespace

std::optional<QString> valueInContent(const QByteArray &content, const QString &section, const QString &key)
{
    const Location where = locate(splitContent(content), section, key);
    if (where.keyLine < 0)
        return std::nullopt;
    return where.value;
}

QByteArray contentWithValue(const QByteArray &bytes, const QString &section, const QString &key,
                            const QString &value)
{
    // A line break inside a value would add lines of its own to the file.
    QString oneLine = value;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');

    Content content = splitContent(bytes);
    const Codec &codec = content.codec;
    std::vector<Line> &lines = content.lines;
    const QByteArray &end = content.lineEnd;
    const Location where = locate(content, section, key);
    if (where.keyLine >= 0) {
        lines[size_t(where.keyLine)].text = codec.encode(where.keyName + u'=' + oneLine);
    } else {
        const Line keyLine{codec.encode(key + u'=' + oneLine), end};
        if (where.sectionLine >= 0) {
            // The section's last line may be the file's last one, without a line end yet.
            Line &before = lines[size_t(where.lastSectionLine)];
            if (before.end.isEmpty())
                before.end = end;
            lines.insert(lines.begin() + where.lastSectionLine + 1, keyLine);
        } else {
            if (!lines.empty() && lines.back().end.isEmpty())
                lines.back().end = end;
            lines.push_back({codec.encode(u'[' + section + u']'), end});
            lines.push_back(keyLine);
        }
    }
    return joinContent(content);
}

QString folderPath()
{
    return specialFolder(SpecialFolder::LocalAppData) + u'/' + productName();
}

QString filePath()
{
    return folderPath() + QStringLiteral("/config.ini");
}

bool folderExists()
{
    return QFileInfo(folderPath()).isDir();
}

void createFolder()
{
    // The data folder above it is not always there on Linux (a new account has no
    // ~/.local/share yet), so every missing level is made.
    QDir().mkpath(folderPath());
}

QString readString(const QString &section, const QString &key, const QString &defaultValue)
{
    const std::optional<QByteArray> bytes = readFile();
    if (!bytes)
        return defaultValue;
    return valueInContent(*bytes, section, key).value_or(defaultValue);
}

int readInt(const QString &section, const QString &key, int defaultValue)
{
    const std::optional<QByteArray> bytes = readFile();
    const std::optional<QString> text = bytes ? valueInContent(*bytes, section, key) : std::nullopt;
    if (!text)
        return defaultValue;
    bool ok = false;
    const int value = text->toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool readBool(const QString &section, const QString &key, bool defaultValue)
{
    return readInt(section, key, defaultValue ? 1 : 0) != 0;
}

void writeString(const QString &section, const QString &key, const QString &value)
{
    writeValue(section, key, value);
}

void writeInt(const QString &section, const QString &key, int value)
{
    writeValue(section, key, QString::number(value));
}

void writeBool(const QString &section, const QString &key, bool value)
{
    writeValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void setHiddenOnly()
{
    platform::setHiddenFile(filePath());
}

} // namespace ordilux::settings
