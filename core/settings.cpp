#include "core/settings.h"

#include "core/desktop_services.h"
#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ordilux::settings {

namespace {

// One line of the file as stored: its bytes and its own line end ("\r\n", "\n" or none for a
// last line without one). Lines are kept as bytes so that a write gives every other line back
// exactly as it was, whatever its encoding.
struct Line
{
    QByteArray text;
    QByteArray end;
};

std::vector<Line> splitLines(const QByteArray &bytes)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        if (newline < 0) {
            lines.push_back({bytes.mid(start), {}});
            break;
        }
        const bool crlf = newline > start && bytes.at(newline - 1) == '\r';
        const qsizetype textEnd = crlf ? newline - 1 : newline;
        lines.push_back({bytes.mid(start, textEnd - start), crlf ? QByteArray("\r\n") : QByteArray("\n")});
        start = newline + 1;
    }
    return lines;
}

QString decodedTrimmed(const Line &line, bool firstLine)
{
    QByteArray text = line.text;
    if (firstLine && text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    return QString::fromUtf8(text).trimmed();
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
};

ParsedLine parse(const Line &line, bool firstLine)
{
    const QString text = decodedTrimmed(line, firstLine);
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        return {LineKind::Section, text.mid(1, close < 0 ? -1 : close - 1).trimmed(), {}};
    }
    if (text.startsWith(u';'))
        return {};
    const qsizetype equals = text.indexOf(u'=');
    if (equals <= 0)
        return {};
    return {LineKind::Key, text.left(equals).trimmed(), text.mid(equals + 1).trimmed()};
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

Location locate(const std::vector<Line> &lines, const QString &section, const QString &key)
{
    Location where;
    bool inSection = false;
    bool inFirstOccurrence = false;
    for (int i = 0; i < int(lines.size()); ++i) {
        const ParsedLine line = parse(lines[size_t(i)], i == 0);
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
        if (inFirstOccurrence && !decodedTrimmed(lines[size_t(i)], i == 0).isEmpty())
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

std::optional<QString> readValue(const QString &section, const QString &key)
{
    const std::optional<QByteArray> bytes = readFile();
    if (!bytes)
        return std::nullopt;
    const Location where = locate(splitLines(*bytes), section, key);
    if (where.keyLine < 0)
        return std::nullopt;
    return where.value;
}

[[noreturn]] void failWrite()
{
    throw SettingsWriteError(QStringLiteral("Impossible d'écrire dans ") +
                             QDir::toNativeSeparators(filePath()));
}

// The line end the file already uses; CR LF for a new file, as the program writes on Windows.
QByteArray lineEndOf(const QByteArray &bytes)
{
    const qsizetype newline = bytes.indexOf('\n');
    if (newline < 0 || (newline > 0 && bytes.at(newline - 1) == '\r'))
        return "\r\n";
    return "\n";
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

    // A line break inside a value would add lines of its own to the file.
    QString oneLine = value;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');

    const QByteArray end = lineEndOf(bytes);
    std::vector<Line> lines = splitLines(bytes);
    const Location where = locate(lines, section, key);
    if (where.keyLine >= 0) {
        lines[size_t(where.keyLine)].text = (where.keyName + u'=' + oneLine).toUtf8();
    } else {
        const Line keyLine{(key + u'=' + oneLine).toUtf8(), end};
        if (where.sectionLine >= 0) {
            Line &before = lines[size_t(where.lastSectionLine)];
            if (before.end.isEmpty())
                before.end = end;
            lines.insert(lines.begin() + where.lastSectionLine + 1, keyLine);
        } else {
            if (!lines.empty() && lines.back().end.isEmpty())
                lines.back().end = end;
            lines.push_back({(u'[' + section + u']').toUtf8(), end});
            lines.push_back(keyLine);
        }
    }

    QByteArray out;
    out.reserve(bytes.size() + 64);
    for (const Line &line : lines)
        out += line.text + line.end;

#ifdef Q_OS_WIN
    const std::wstring nativePath = QDir::toNativeSeparators(path).toStdWString();
    const DWORD attributes = GetFileAttributesW(nativePath.c_str());
#endif
    // Written beside and renamed over the old file, so that a crash or a full disk never leaves a
    // truncated settings file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        failWrite();
#ifdef Q_OS_WIN
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN))
        SetFileAttributesW(nativePath.c_str(), FILE_ATTRIBUTE_HIDDEN);
#endif
}

} // namespace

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
    return readValue(section, key).value_or(defaultValue);
}

int readInt(const QString &section, const QString &key, int defaultValue)
{
    const std::optional<QString> text = readValue(section, key);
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
    const QString path = filePath();
#ifdef Q_OS_WIN
    SetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str(), FILE_ATTRIBUTE_HIDDEN);
#else
    // No hidden attribute here, and a leading dot would change the file's name: the file keeps
    // its name and only loses a read-only state, as clearing the other attributes does on Windows.
    QFile file(path);
    if (file.exists())
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
#endif
}

} // namespace ordilux::settings
