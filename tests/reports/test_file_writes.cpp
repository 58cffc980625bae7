// Every file the program writes (a CSV export, a recap PDF, a screen capture, the settings file)
// on a full disk, small and large: the write is refused, the earlier file stays whole, no
// temporary file is left, and the box says in French what could not be written, where and why.
// The full disk is a small memory file system filled to the last block where the test may mount
// one; elsewhere a file-size limit of zero makes the system refuse the same writes.
#include "core/errors.h"
#include "core/file_saving.h"
#include "core/settings.h"
#include "reports/pdf_export.h"
#include "reports/report_layout.h"
#include "reports/report_layouter.h"
#include "ui/csv_export.h"
#include "ui/widget_services.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace ordilux {
namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A payload of about `size` bytes that does not compress.
QString noise(qsizetype size)
{
    QString text;
    text.reserve(size);
    QRandomGenerator random(22);
    while (text.size() < size)
        text += QChar(u'A' + char16_t(random.bounded(26)));
    return text;
}

// One page per `boxes` texts of noise.
report::PreparedReport reportOf(int pages, int boxes)
{
    report::PreparedReport prepared;
    prepared.name = QStringLiteral("report2");
    prepared.pageSizeMm = QSizeF(297, 210);
    prepared.styles.push_back(report::BoxStyle{});
    for (int page = 0; page < pages; ++page) {
        report::PreparedPage placed;
        for (int box = 0; box < boxes; ++box)
            placed.boxes.push_back({QRectF(10, 10 + box * 4.5, 270, 4), noise(90), 0});
        prepared.pages.push_back(placed);
    }
    return prepared;
}

// A control whose picture is a PNG of about `side` squared times three bytes.
std::unique_ptr<QLabel> controlOf(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    auto label = std::make_unique<QLabel>();
    label->setPixmap(QPixmap::fromImage(image));
    label->setContentsMargins(0, 0, 0, 0);
    label->resize(side, side);
    return label;
}

enum class Size
{
    Small, // a few dozen bytes: the whole write waits in the file's buffer until committed
    Large  // some hundred kilobytes: the system refuses it while it is written
};

struct Writer
{
    const char *name;
    const char *fileName; // in the folder written into
    std::function<void(const QString &path, Size size)> write;
};

// The settings file lives in <data home>/Ordilux: the writer points the data home there.
void writeSetting(const QString &path, Size size)
{
    QDir folder = QFileInfo(path).absoluteDir();
    folder.cdUp();
    qputenv("XDG_DATA_HOME", folder.path().toLocal8Bit());
    settings::writeString(QStringLiteral("DASHBOARD"), QStringLiteral("NOTE"),
                          size == Size::Small ? QStringLiteral("1") : noise(300000));
}

const Writer writers[] = {
    {"CSV export", "chart.csv",
     [](const QString &path, Size size) {
         const QList<QVariantList> rows =
             size == Size::Small ? QList<QVariantList>{QVariantList{QStringLiteral("01/2026"), 12.5}}
                                 : QList<QVariantList>(5000, QVariantList{noise(60), 1234.5});
         csv::writeFile(path, csv::document({QStringLiteral("Mois"), QStringLiteral("C.A")}, rows));
     }},
    {"recap PDF", "BORD_EN_COURS_CNAS.pdf",
     [](const QString &path, Size size) {
         const report::PdfProperties properties{QStringLiteral("Récap"), QStringLiteral("Ordilux® Extra"),
                                                QStringLiteral("Ordilux® Extra"),
                                                QStringLiteral("Ordilux® Extra"), report::engineName()};
         report::exportPdf(size == Size::Small ? reportOf(1, 1) : reportOf(60, 40), properties, path);
     }},
    {"screen capture", "Screenshot_2026-03-02-091500.png",
     [](const QString &path, Size size) {
         const std::unique_ptr<QLabel> control = controlOf(size == Size::Small ? 2 : 300);
         saveControlPicture(control.get(), path);
     }},
    {"settings file", "Ordilux/config.ini", writeSetting},
};

const QByteArray earlierBytes = "earlier file, to be kept whole\r\n[DASHBOARD]\r\nFIRST=0\r\n";

// A folder on a full disk: a memory file system of 1 MiB filled to its last block where mounting
// is allowed (the superuser), otherwise an ordinary folder on which, while a write is made, the
// process may not make any file grow (a file-size limit of zero, which binds the superuser too).
class FullDisk
{
public:
    explicit FullDisk(const QString &folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            "size=1m,mode=0700") == 0;
        std::signal(SIGXFSZ, SIG_IGN); // the limit's signal would end the test program
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isFileSystem() const { return m_mounted; }

    // Takes every block left.
    void fill()
    {
        if (!m_mounted)
            return;
        QFile filler(m_folder + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }

    // Runs the write as on a full disk.
    void write(const std::function<void()> &write) const
    {
        if (m_mounted) {
            write();
            return;
        }
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit none = saved;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
        try {
            write();
        } catch (...) {
            setrlimit(RLIMIT_FSIZE, &saved);
            throw;
        }
        setrlimit(RLIMIT_FSIZE, &saved);
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

TEST(FileWrites, OnAFullDiskEveryWriterKeepsTheEarlierFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString folder = dir.filePath(QStringLiteral("full"));
    FullDisk disk(folder);
    for (const Writer &writer : writers) {
        const QString path = folder + u'/' + QLatin1String(writer.fileName);
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeRaw(path, earlierBytes);
    }
    disk.fill();

    for (const Writer &writer : writers)
        for (const Size size : {Size::Small, Size::Large}) {
            SCOPED_TRACE(std::string(writer.name) + (size == Size::Small ? ", small" : ", large"));
            const QString path = folder + u'/' + QLatin1String(writer.fileName);
            const QStringList before = entries(QFileInfo(path).absolutePath());
            QString message;
            disk.write([&] {
                try {
                    writer.write(path, size);
                } catch (const AppError &error) {
                    message = error.message();
                }
            });
            const QString native = QDir::toNativeSeparators(path);
            if (QLatin1String(writer.fileName).endsWith(QLatin1String(".ini")))
                EXPECT_EQ(message, QStringLiteral("Impossible d'écrire dans ") + native);
            else
                EXPECT_EQ(message,
                          QStringLiteral("Impossible d'enregistrer le fichier « %1 ».\r\n%2")
                              .arg(native, disk.isFileSystem()
                                               ? QStringLiteral("Le disque est plein.")
                                               : QStringLiteral("L'écriture sur le disque a échoué.")));
            EXPECT_EQ(readAll(path), earlierBytes);
            EXPECT_EQ(entries(QFileInfo(path).absolutePath()), before);
        }
    qputenv("XDG_DATA_HOME", dataHome);
}

TEST(FileWrites, WithRoomTheSameWritesReplaceTheEarlierFile)
{
    QTemporaryDir dir;
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    int folder = 0;
    for (const Writer &writer : writers)
        for (const Size size : {Size::Small, Size::Large}) {
            SCOPED_TRACE(writer.name);
            const QString path =
                dir.filePath(QString::number(++folder) + u'/' + QLatin1String(writer.fileName));
            QDir().mkpath(QFileInfo(path).absolutePath());
            writeRaw(path, earlierBytes);
            writer.write(path, size);
            const QByteArray written = readAll(path);
            EXPECT_NE(written, earlierBytes);
            EXPECT_GT(written.size(), size == Size::Small ? 20 : 100000);
            EXPECT_EQ(entries(QFileInfo(path).absolutePath()), QStringList{QFileInfo(path).fileName()});
        }
    qputenv("XDG_DATA_HOME", dataHome);
}

// The writers whose failure the general error box shows, each with a payload of a few bytes.
const struct
{
    const char *name;
    std::function<void(const QString &path)> write;
} boxWriters[] = {
    {"CSV export",
     [](const QString &path) {
         csv::writeFile(path, csv::document({QStringLiteral("A")}, QList<QVariantList>{QVariantList{1}}));
     }},
    {"recap PDF", [](const QString &path) { report::writeFileAtomically(path, QByteArray(64, 'p')); }},
    {"screen capture",
     [](const QString &path) {
         QLabel control(QStringLiteral("capture"));
         control.resize(40, 20);
         saveControlPicture(&control, path);
     }},
};

const char *const noRightReason =
    "Vous n'avez pas le droit d'écrire dans le dossier « %1 » ou d'y remplacer ce fichier.";

struct Place
{
    const char *why;
    std::function<QString(const QString &folder)> target; // the file to write, the place prepared
    // The reason line, "%1" standing for the folder the file goes into.
    const char *reason;
};

TEST(FileWrites, AFileThatCannotBeWrittenIsNamedWithItsFolderAndTheReasonInFrench)
{
    const bool superuser = geteuid() == 0;
    const Place places[] = {
        {"missing folder",
         [](const QString &folder) -> QString { return folder + QStringLiteral("/Absent/chart.csv"); },
         "Le dossier « %1 » n'existe pas."},
        {"a folder of that name",
         [](const QString &folder) -> QString {
             QDir().mkpath(folder + QStringLiteral("/chart.csv"));
             return folder + QStringLiteral("/chart.csv");
         },
         "Un dossier porte déjà ce nom."},
        {"no right to write",
         [superuser](const QString &folder) -> QString {
             // The superuser writes anywhere: a folder nobody may create files in is one of /proc.
             if (superuser)
                 return QStringLiteral("/proc/self/chart.csv");
             QDir().mkpath(folder + QStringLiteral("/ReadOnly"));
             QFile::setPermissions(folder + QStringLiteral("/ReadOnly"),
                                   QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             return folder + QStringLiteral("/ReadOnly/chart.csv");
         },
         noRightReason},
    };
    for (const Place &place : places)
        for (const auto &writer : boxWriters) {
            SCOPED_TRACE(std::string(writer.name) + ", " + place.why);
            QTemporaryDir dir;
            const QString path = place.target(dir.path());
            QString message;
            try {
                writer.write(path);
            } catch (const AppError &error) {
                message = error.message();
            }
            const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
            QString reason = QString::fromUtf8(place.reason);
            if (reason.contains(QLatin1String("%1")))
                reason = reason.arg(folder);
            EXPECT_EQ(message, QStringLiteral("Impossible d'enregistrer le fichier « %1 ».\r\n")
                                       .arg(QDir::toNativeSeparators(path)) +
                                   reason);
            QFile::setPermissions(QFileInfo(path).absolutePath(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
}

// A folder on a read-only disk of 1 MiB holding an earlier file, with room left or filled to its
// last block: the superuser mounts one. Others get a folder they may not write into.
class ReadOnlyDisk
{
public:
    ReadOnlyDisk(const QString &folder, const QString &earlierFile, bool full) : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray where = QFile::encodeName(folder);
        if (geteuid() != 0) {
            writeRaw(earlierFile, earlierBytes);
            m_usable = QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            return;
        }
        m_mounted =
            ::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") == 0;
        if (!m_mounted)
            return;
        writeRaw(earlierFile, earlierBytes);
        if (full) {
            QFile filler(folder + QStringLiteral("/filler"));
            if (filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                const QByteArray block(4096, 'x');
                while (filler.write(block) == block.size()) {
                }
            }
        }
        m_usable = ::mount("tmpfs", where.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                           nullptr) == 0;
    }
    ~ReadOnlyDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        else
            QFile::setPermissions(m_folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ReadOnlyDisk(const ReadOnlyDisk &) = delete;
    ReadOnlyDisk &operator=(const ReadOnlyDisk &) = delete;

    bool isUsable() const { return m_usable; }

private:
    QString m_folder;
    bool m_mounted = false;
    bool m_usable = false;
};

TEST(FileWrites, AReadOnlyFolderGivesTheRightsReasonWhateverTheRoomLeft)
{
    for (const bool full : {false, true})
        for (const auto &writer : boxWriters) {
            SCOPED_TRACE(std::string(writer.name) + (full ? ", no room left" : ", room left"));
            QTemporaryDir dir;
            const QString folder = dir.filePath(QStringLiteral("readonly"));
            const QString path = folder + QStringLiteral("/earlier.out");
            const ReadOnlyDisk disk(folder, path, full);
            if (!disk.isUsable())
                GTEST_SKIP() << "no read-only disk to be had here";
            QString message;
            try {
                writer.write(path);
            } catch (const AppError &error) {
                message = error.message();
            }
            EXPECT_EQ(message, QStringLiteral("Impossible d'enregistrer le fichier « %1 ».\r\n")
                                       .arg(QDir::toNativeSeparators(path)) +
                                   QString::fromUtf8(noRightReason).arg(QDir::toNativeSeparators(folder)));
            EXPECT_EQ(readAll(path), earlierBytes);
        }
}

TEST(FileWrites, MissingFoldersAreMadeForTheirOwnerAlone)
{
    QTemporaryDir dir;
    const QString desktop = dir.filePath(QStringLiteral("home/Desktop"));
    createOwnerOnlyFolder(desktop);
    for (const QString &level : {dir.filePath(QStringLiteral("home")), desktop}) {
        const QFileInfo info(level);
        EXPECT_TRUE(info.isDir()) << level.toStdString();
        EXPECT_EQ(info.permissions() &
                      (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                  QFileDevice::Permissions());
    }
    // An existing folder keeps its rights.
    QFile::setPermissions(desktop, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    createOwnerOnlyFolder(desktop);
    EXPECT_TRUE(QFileInfo(desktop).permissions() & QFileDevice::ReadGroup);
}

} // namespace
} // namespace ordilux
