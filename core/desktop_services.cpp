/*
 * Resource, version, sound and shell helpers, most of them thin layers over the platform
 * functions. Named resources are looked up under ":/named" in any letter case, and they are read
 * as raw bytes or as text whose line ends all become CRLF. The version text scans the bytes of an
 * executable for its fixed version record and fills a format with the record's four 16-bit parts.
 * Sounds go to an optional listener before playing, and their bytes are cached by path for the
 * whole process.
 */
#include "core/desktop_services.h"

#include "core/errors.h"
#include "core/platform.h"
#include "core/version_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace ordilux {

namespace {

const QString kNamedRoot = QStringLiteral(":/named");

// The stored resource path for a name given in any letter case; empty when there is none.
QString findResourcePath(const QString &name)
{
    // An empty name never matches an entry, so returning here only skips the listing.
    if (name.isEmpty())
        return {};
    // Stored names are capitals: try that first, then any other spelling.
    const QString upper = kNamedRoot + u'/' + name.toUpper();
    if (QFileInfo(upper).isFile())
        return upper;
    // The fallback walks every entry in listing order, so when two names differ only in case, the
    // first one listed wins.
    const QDir root(kNamedRoot);
    const QStringList entries = root.entryList(QDir::Files);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return root.filePath(entry);
    }
    return {};
}

// Loaders and playSound go through this, so a missing name throws ResourceError naming it instead
// of giving an empty result.
QString requireResourcePath(const QString &name)
{
    const QString path = findResourcePath(name);
    if (path.isEmpty())
        throw ResourceError(
            QStringLiteral("La ressource « %1 » est introuvable dans le programme.").arg(name));
    return path;
}

// Replaces the "%d" placeholders of the format, in order, by the numbers; "%%" gives "%".
QString formatNumbers(const QString &format, std::initializer_list<unsigned> numbers)
{
    QString out;
    auto next = numbers.begin();
    // For example, "%d.%d" with {7, 8, 9} gives "7.8" and ignores the extra numbers. A %d with no
    // number left gives nothing, and a lone trailing % or an unknown directive such as %x is
    // copied as it is.
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'%' && i + 1 < format.size()) {
            const QChar directive = format.at(i + 1);
            if (directive == u'd') {
                out += next != numbers.end() ? QString::number(*next++) : QString();
                ++i;
                continue;
            }
            if (directive == u'%') {
                out += u'%';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Looks for the version block in the file's bytes: the UTF-16 key "VS_VERSION_INFO", zero padding
// to a 32-bit boundary, then the fixed file information with its signature and structure
// version. The key is built here at run time, so that this code never finds itself.
std::optional<version::FixedFileInfo> findVersionRecord(const uchar *data, qint64 size)
{
    QByteArray key;
    for (const char c : version::kKey)
        key.append(c).append('\0'); // the terminating zero included
    const uchar *end = data + size;
    const std::boyer_moore_horspool_searcher searcher(key.cbegin(), key.cend());
    auto word = [](const uchar *p) { return qFromLittleEndian<std::uint32_t>(p); };

    // After a hit with no valid record behind it, the loop's increment resumes the search one byte
    // past that hit.
    for (const uchar *hit = data;; ++hit) {
        hit = std::search(hit, end, searcher);
        if (hit == end)
            return std::nullopt;
        const uchar *value = hit + key.size();
        // Up to four positions after the key are tried for the zero padding. A non-zero byte ends
        // the tries for this hit.
        for (int padding = 0; padding < 4; ++padding, ++value) {
            // Every later hit lies nearer the end, so a record that cannot fit here ends the whole
            // search.
            if (end - value < qint64(sizeof(version::FixedFileInfo)))
                return std::nullopt;
            if (word(value) == version::kSignature && word(value + 4) == version::kStructVersion) {
                // Only the two checked words and the two version words are filled; the other
                // fields stay zero.
                version::FixedFileInfo record{};
                record.signature = word(value);
                record.structVersion = word(value + 4);
                record.fileVersionMS = word(value + 8);
                record.fileVersionLS = word(value + 12);
                return record;
            }
            if (*value != 0)
                break;
        }
    }
}

} // namespace

// Letter case is ignored for a to z only, as the process list comparison of Windows does.
static bool equalsIgnoringAsciiCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

bool platform::executableMatches(const QString &text, const QString &name)
{
    // With no separator the cut is -1 and mid(0) is the whole text. So both "C:\App\ORDILUX.EXE"
    // and "ordilux.exe" match the name "ordilux.exe".
    const qsizetype cut = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    return equalsIgnoringAsciiCase(text.mid(cut + 1), name) || equalsIgnoringAsciiCase(text, name);
}

QString specialFolder(SpecialFolder folder)
{
    // Any folder other than Desktop gives the local application data folder.
    return folder == SpecialFolder::Desktop ? platform::desktopFolder() : platform::localAppDataFolder();
}

QString versionText(const QString &filePath, const QString &format)
{
    // An empty path means the running program's own file.
    const QString path = filePath.isEmpty() ? QCoreApplication::applicationFilePath() : filePath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::optional<version::FixedFileInfo> record;
    if (const qint64 size = file.size(); size > 0) {
        // Mapping avoids a copy of the whole file. When it fails, the bytes are read into memory
        // instead.
        if (const uchar *mapped = file.map(0, size)) {
            record = findVersionRecord(mapped, size);
            file.unmap(const_cast<uchar *>(mapped));
        } else {
            const QByteArray bytes = file.readAll();
            record = findVersionRecord(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
        }
    }
    if (!record)
        return {};
    return formatNumbers(format, {record->fileVersionMS >> 16, record->fileVersionMS & 0xFFFF,
                                  record->fileVersionLS >> 16, record->fileVersionLS & 0xFFFF});
}

QByteArray loadResourceBytes(const QString &name)
{
    QFile file(requireResourcePath(name));
    if (!file.open(QIODevice::ReadOnly))
        throw ResourceError(QStringLiteral("La ressource « %1 » ne peut pas être lue.").arg(name));
    return file.readAll();
}

QString resourceTextFromBytes(const QByteArray &bytes)
{
    QString text;
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        // A byte-order mark chooses the encoding; the decoder drops the mark itself.
        QStringDecoder decode(*encoding);
        text = decode(bytes);
    } else {
        // Without a byte-order mark, each byte is taken as one Latin-1 character.
        text = QString::fromLatin1(bytes);
    }
    // Empty text stays empty instead of becoming a lone CRLF.
    if (text.isEmpty())
        return {};

    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // Dropping the empty piece after a final newline avoids an extra blank line. For example,
    // "a\rb\n" becomes "a\r\nb\r\n", and "a" becomes "a\r\n".
    if (text.endsWith(u'\n'))
        lines.removeLast();

    QString joined;
    // Each line gains one character, the CR, over the LF-joined text.
    joined.reserve(text.size() + lines.size());
    for (const QString &line : std::as_const(lines)) {
        joined += line;
        joined += QLatin1String("\r\n");
    }
    return joined;
}

QString loadResourceText(const QString &name)
{
    return resourceTextFromBytes(loadResourceBytes(name));
}

namespace {

std::function<void(const QString &)> &soundListener()
{
    static std::function<void(const QString &)> listener;
    return listener;
}

} // namespace

void setSoundListener(std::function<void(const QString &resourceName)> listener)
{
    soundListener() = std::move(listener);
}

void playSound(const QString &resourceName)
{
    // The path is resolved first, so an unknown name throws before the listener hears it. The
    // listener is still told when there is no application instance, even though nothing plays
    // then.
    const QString path = requireResourcePath(resourceName);
    if (soundListener())
        soundListener()(resourceName);
    if (!QCoreApplication::instance())
        return;
    static std::map<QString, QByteArray> waves; // kept: a sound plays from its bytes
    QByteArray &bytes = waves[path];
    // A failed read leaves the bytes empty, so the file is tried again on the next play. The empty
    // bytes are still handed to playWave.
    if (bytes.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    platform::playWave(path, bytes);
}

int terminateProcessByName(const QString &name)
{
    return platform::terminateProcessByName(name);
}

bool topLevelWindowExists(const QString &title)
{
    return platform::topLevelWindowExists(title);
}

QString captureFileName(const QDateTime &moment)
{
    // The time part is 24-hour, with no separators.
    return QStringLiteral("Screenshot_") + moment.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
           QStringLiteral(".png");
}

QString captureFolder()
{
    // Captures go in a folder named after the product, inside the desktop folder.
    return specialFolder(SpecialFolder::Desktop) + u'/' + productName();
}

void openWithShell(const QString &pathOrUrl)
{
    const QUrl asUrl(pathOrUrl, QUrl::StrictMode);
    // A scheme of one letter is a Windows drive, not a web address.
    const bool isAddress = asUrl.isValid() && asUrl.scheme().size() > 1;
    platform::openWithDesktop(pathOrUrl, isAddress);
}

} // namespace ordilux
