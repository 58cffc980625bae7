#include "core/desktop_services.h"

#include "core/errors.h"
#include "core/version_record.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QStringConverter>
#include <QStringDecoder>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace ordilux {

namespace {

const QString kNamedRoot = QStringLiteral(":/named");

// The stored resource path for a name given in any letter case; empty when there is none.
QString findResourcePath(const QString &name)
{
    if (name.isEmpty())
        return {};
    // Stored names are capitals: try that first, then any other spelling.
    const QString upper = kNamedRoot + u'/' + name.toUpper();
    if (QFileInfo(upper).isFile())
        return upper;
    const QDir root(kNamedRoot);
    const QStringList entries = root.entryList(QDir::Files);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return root.filePath(entry);
    }
    return {};
}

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

    for (const uchar *hit = data;; ++hit) {
        hit = std::search(hit, end, searcher);
        if (hit == end)
            return std::nullopt;
        const uchar *value = hit + key.size();
        for (int padding = 0; padding < 4; ++padding, ++value) {
            if (end - value < qint64(sizeof(version::FixedFileInfo)))
                return std::nullopt;
            if (word(value) == version::kSignature && word(value + 4) == version::kStructVersion) {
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

#ifdef Q_OS_LINUX
QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The executable texts of a process: the file its /proc/<pid>/exe link points to, and the first
// word of its command line, which names the program when a loader such as Wine runs it; the short
// command name when neither can be read.
QStringList executableTexts(const QString &pidDir)
{
    QStringList texts;
    QString target = QFile::symLinkTarget(pidDir + QStringLiteral("/exe"));
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    if (!target.isEmpty())
        texts << target;
    const QByteArray cmdline = readProcFile(pidDir + QStringLiteral("/cmdline"));
    const QString first = QString::fromLocal8Bit(cmdline.left(cmdline.indexOf('\0')));
    if (!first.isEmpty() && !texts.contains(first))
        texts << first;
    if (texts.isEmpty()) {
        const QString comm = QString::fromLocal8Bit(readProcFile(pidDir + QStringLiteral("/comm"))).trimmed();
        if (!comm.isEmpty())
            texts << comm;
    }
    for (QString &text : texts)
        text.truncate(260);
    return texts;
}
#endif

// Letter case is ignored for a to z only, as the process list comparison of Windows does.
bool equalsIgnoringAsciiCase(const QString &a, const QString &b)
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

bool executableMatches(const QString &text, const QString &name)
{
    const qsizetype cut = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    return equalsIgnoringAsciiCase(text.mid(cut + 1), name) || equalsIgnoringAsciiCase(text, name);
}

} // namespace

QString specialFolder(SpecialFolder folder)
{
    const auto location = folder == SpecialFolder::Desktop ? QStandardPaths::DesktopLocation
                                                           : QStandardPaths::GenericDataLocation;
    QString path = QStandardPaths::writableLocation(location);
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}

QString versionText(const QString &filePath, const QString &format)
{
    const QString path = filePath.isEmpty() ? QCoreApplication::applicationFilePath() : filePath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::optional<version::FixedFileInfo> record;
    if (const qint64 size = file.size(); size > 0) {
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
        text = QString::fromLatin1(bytes);
    }
    if (text.isEmpty())
        return {};

    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (text.endsWith(u'\n'))
        lines.removeLast();

    QString joined;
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
    const QString path = requireResourcePath(resourceName);
    if (soundListener())
        soundListener()(resourceName);
    auto *app = QCoreApplication::instance();
    if (!app || QMediaDevices::audioOutputs().isEmpty())
        return;

    // One effect per sound, owned by the application and loaded once: switching the source of a
    // single effect while its previous sample still loads leaves the new sound silent.
    static std::map<QString, QPointer<QSoundEffect>> effects;
    QPointer<QSoundEffect> &effect = effects[path];
    if (!effect) {
        effect = new QSoundEffect(app);
        effect->setSource(QUrl(QStringLiteral("qrc") + path));
    }
    for (const auto &[otherPath, other] : effects) {
        if (other)
            other->stop();
    }
    effect->play();
}

int terminateProcessByName(const QString &name)
{
    int result = 0;
#ifdef Q_OS_LINUX
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid <= 0)
            continue;
        const QStringList texts = executableTexts(proc.filePath(entry));
        const bool matches = std::any_of(texts.cbegin(), texts.cend(),
                                         [&](const QString &text) { return executableMatches(text, name); });
        if (!matches)
            continue;
        // SIGKILL, like the unconditional termination the updater is meant to get.
        result = ::kill(pid_t(pid), SIGKILL) == 0 ? 1 : 0;
    }
#else
    Q_UNUSED(name);
#endif
    return result;
}

QString captureFileName(const QDateTime &moment)
{
    return QStringLiteral("Screenshot_") + moment.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
           QStringLiteral(".png");
}

QString captureFolder()
{
    return specialFolder(SpecialFolder::Desktop) + u'/' + productName();
}

void openWithShell(const QString &pathOrUrl)
{
    const QUrl asUrl(pathOrUrl, QUrl::StrictMode);
    // A scheme of one letter is a Windows drive, not a web address.
    const bool isAddress = asUrl.isValid() && asUrl.scheme().size() > 1;
    QDesktopServices::openUrl(isAddress ? asUrl : QUrl::fromLocalFile(pathOrUrl));
}

} // namespace ordilux
