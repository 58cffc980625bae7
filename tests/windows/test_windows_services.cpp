// The Windows forms of the desktop services, run under Wine: folders from the known-folders API,
// config.ini in every encoding a Windows editor writes and kept hidden across writes, files saved
// under names with accents and blanks, the program's version resource, the updater's window and
// end, a file opened by the shell and a sound played from memory.
#include "core/desktop_services.h"
#include "core/file_saving.h"
#include "core/platform.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <gtest/gtest.h>

#include <windows.h>

namespace settings = ordilux::settings;
using namespace ordilux;

namespace {

bool hasHiddenAttribute(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray utf16le(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings::createFolder();
        QFile::remove(settings::filePath());
    }
    void TearDown() override
    {
        SetFileAttributesW(QDir::toNativeSeparators(settings::filePath()).toStdWString().c_str(),
                           FILE_ATTRIBUTE_NORMAL);
        QFile::remove(settings::filePath());
    }
};

} // namespace

TEST(Folders, ComeFromTheUsersKnownFolders)
{
    const QString local = specialFolder(SpecialFolder::LocalAppData);
    const QString desktop = specialFolder(SpecialFolder::Desktop);
    EXPECT_TRUE(local.endsWith(QStringLiteral("/AppData/Local"), Qt::CaseInsensitive)) << local.toStdString();
    EXPECT_TRUE(desktop.endsWith(QStringLiteral("/Desktop"), Qt::CaseInsensitive)) << desktop.toStdString();
    EXPECT_FALSE(local.contains(u'\\'));
    // Both under the account's own profile, whatever its name (accents and blanks included).
    const QString profile = QDir::fromNativeSeparators(QString::fromLocal8Bit(qgetenv("USERPROFILE")));
    EXPECT_TRUE(local.startsWith(profile, Qt::CaseInsensitive)) << local.toStdString();
    EXPECT_EQ(settings::folderPath(), local + QStringLiteral("/Ordilux"));
    EXPECT_EQ(captureFolder(), desktop + QStringLiteral("/Ordilux"));
}

struct EncodedFile
{
    const char *name;
    QByteArray bytes;
};

TEST_F(SettingsFile, ReadsEveryEncodingAndLineEndAWindowsEditorWrites)
{
    const QString text = QStringLiteral("[VAELO_OFFICINE]\r\nSERVER=Poste-Élodie\r\nPORT=5433\r\n");
    const EncodedFile files[] = {
        {"UTF-8 without mark, CR LF", text.toUtf8()},
        {"UTF-8 with mark, CR LF", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 little endian, CR LF", utf16le(text)},
        {"UTF-8, LF only", QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8()},
    };
    for (const EncodedFile &file : files) {
        SCOPED_TRACE(file.name);
        writeBytes(settings::filePath(), file.bytes);
        EXPECT_EQ(settings::readString(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("SERVER"), QString()),
                  QStringLiteral("Poste-Élodie"));
        EXPECT_EQ(settings::readInt(QStringLiteral("vaelo_officine"), QStringLiteral("port"), 0), 5433);
    }
}

TEST_F(SettingsFile, AWriteKeepsTheFilesEncodingItsOtherLinesAndItsHiddenAttribute)
{
    writeBytes(settings::filePath(),
               utf16le(QStringLiteral("; Pharmacie Élodie\r\n[VAELO_OFFICINE]\r\nSERVER=A\r\n")));
    settings::setHiddenOnly();
    ASSERT_TRUE(hasHiddenAttribute(settings::filePath()));

    settings::writeString(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("SERVER"),
                          QStringLiteral("Réserve"));
    settings::writeInt(QStringLiteral("RENOUVELLEMENTS"), QStringLiteral("JOURS"), 15);

    // Written beside and renamed over: the new file is marked hidden again.
    EXPECT_TRUE(hasHiddenAttribute(settings::filePath()));
    const QByteArray bytes = readBytes(settings::filePath());
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    QStringDecoder decode(QStringConverter::Utf16LE);
    const QString text = decode(bytes.mid(2));
    EXPECT_EQ(text, QStringLiteral("; Pharmacie Élodie\r\n[VAELO_OFFICINE]\r\nSERVER=Réserve\r\n"
                                   "[RENOUVELLEMENTS]\r\nJOURS=15\r\n"));
}

TEST_F(SettingsFile, AFileNeverMarkedHiddenStaysVisible)
{
    settings::writeString(QStringLiteral("DASHBOARD"), QStringLiteral("FIRST"), QStringLiteral("0"));
    EXPECT_FALSE(hasHiddenAttribute(settings::filePath()));
    EXPECT_EQ(readBytes(settings::filePath()), QByteArray("[DASHBOARD]\r\nFIRST=0\r\n"));
}

TEST(FileSaving, SavesUnderNamesWithAccentsAndBlanksAndKeepsTheOldFileOnFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/Récap de l'officine");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/RECAP_Échéance 12-2026.pdf");
    ASSERT_FALSE(saveFile(path, QByteArray("first")));
    ASSERT_FALSE(saveFile(path, QByteArray("second")));
    EXPECT_EQ(readBytes(path), QByteArray("second"));

    // A file another program holds open without sharing (a PDF reader, say) cannot be replaced:
    // the save fails and the earlier file stays whole.
    const HANDLE held = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ, 0,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(saveFile(path, QByteArray("third")).has_value());
    CloseHandle(held);
    EXPECT_EQ(readBytes(path), QByteArray("second"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << "no temporary file left beside it";
}

// libpq opens its password file and root certificate by narrow names: the name given must reach
// the file whatever the account's letters, in the ANSI code page or else as the short 8.3 form.
TEST(NarrowFileNames, ReachTheFileWhateverTheLettersOfItsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folders[] = {QStringLiteral("Pharmacie"), QStringLiteral("Élodie Hadj"),
                               QStringLiteral("Ωμέγα Ήλιος"), QStringLiteral("Zoë Ødegård")};
    for (const QString &name : folders) {
        const QString folder = dir.path() + u'/' + name;
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/pgpass.conf");
        writeBytes(path, QByteArray("*:*:*:pharm:secret\r\n"));
        const QByteArray narrow = platform::narrowFileName(path);
        std::FILE *file = std::fopen(narrow.constData(), "rb");
        EXPECT_NE(file, nullptr) << name.toStdString() << " given as " << narrow.toStdString();
        if (file)
            std::fclose(file);
    }
    EXPECT_EQ(platform::narrowFileName(QString()), QByteArray());
}

TEST(Version, IsReadFromTheProgramsVersionResource)
{
    EXPECT_EQ(versionText(QString(), QStringLiteral("%d.%d.%d.%d")), QStringLiteral("1.2.0.8"));
    EXPECT_EQ(versionText(QStringLiteral("C:/no/such/program.exe"), QStringLiteral("%d.%d.%d.%d")),
              QString());
}

TEST(Updater, EveryProcessOfItsNameIsEndedAndOthersAreLeft)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString updater = dir.path() + QStringLiteral("/ordilux_updater.exe");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), updater));
    QProcess first;
    QProcess second;
    first.start(updater, {QStringLiteral("--sleep")});
    second.start(updater, {QStringLiteral("--sleep")});
    ASSERT_TRUE(first.waitForStarted(20000));
    ASSERT_TRUE(second.waitForStarted(20000));

    EXPECT_EQ(terminateProcessByName(QStringLiteral("no_such_program.exe")), 0);
    EXPECT_NE(terminateProcessByName(QStringLiteral("ORDILUX_UPDATER.EXE")), 0);
    EXPECT_TRUE(first.waitForFinished(20000));
    EXPECT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(terminateProcessByName(QStringLiteral("ordilux_updater.exe")), 0) << "none left";
}

TEST(Updater, NoWindowOfAnotherTitleCounts)
{
    EXPECT_FALSE(topLevelWindowExists(QStringLiteral("Ordilux® - Updater")));
}

// The updater's window is looked for by its exact title among the top-level windows, shown or not.
TEST(Updater, ItsWindowIsFoundByItsTitleWhileItExists)
{
    const QString title = QStringLiteral("Ordilux® - Updater");
    const HWND window = CreateWindowExW(0, L"STATIC", title.toStdWString().c_str(), WS_OVERLAPPEDWINDOW, 0, 0,
                                        200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr) << "no window could be made (is there a display?)";
    EXPECT_TRUE(topLevelWindowExists(title));
    EXPECT_FALSE(topLevelWindowExists(QStringLiteral("Ordilux® - Updater (2)")));
    EXPECT_FALSE(topLevelWindowExists(QStringLiteral("Ordilux® - Update")));
    ShowWindow(window, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(topLevelWindowExists(title));
    DestroyWindow(window);
    EXPECT_FALSE(topLevelWindowExists(title));
}

// "Open" goes to the shell as Explorer's double click does: a command file in a folder whose name
// has accents and blanks runs, and writes its mark beside itself.
TEST(Shell, OpensAFileUnderAFolderNamedWithAccentsAndBlanks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/Récapitulatifs été 2026");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString command = folder + QStringLiteral("/marque.cmd");
    writeBytes(command, QByteArray("@echo ouvert>\"%~dp0ouvert.txt\"\r\n"));
    const QString mark = folder + QStringLiteral("/ouvert.txt");
    platform::openWithDesktop(command, false);
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(mark) && waited.elapsed() < 30000)
        QThread::msleep(100);
    ASSERT_TRUE(QFileInfo::exists(mark)) << "the shell did not run " << command.toStdString();
    QThread::msleep(200); // the command may still be writing
    EXPECT_TRUE(readBytes(mark).startsWith("ouvert"));
}

// The sounds are played from memory, asynchronously: a short wave, a new one over it, and none at
// all; none of them may block or bring the program down (a machine may have no audio). The waves
// are the program's own resources: PlaySound trusts a wave's chunk sizes, as it has no length.
TEST(Sound, AWavePlaysFromMemoryWithoutBlocking)
{
    static QByteArray wave;
    if (wave.isEmpty()) {
        const quint32 rate = 8000, samples = 800;
        // Little-endian fields of `bytes` bytes.
        const auto le = [](quint32 v, int bytes) {
            QByteArray field;
            for (int i = 0; i < bytes; ++i)
                field.append(char((v >> (8 * i)) & 0xFF));
            return field;
        };
        const auto le32 = [&le](quint32 v) { return le(v, 4); };
        const auto le16 = [&le](quint16 v) { return le(v, 2); };
        wave = "RIFF" + le32(36 + samples) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) + le32(rate) +
               le16(1) + le16(8) + "data" + le32(samples);
        for (quint32 i = 0; i < samples; ++i)
            wave.append(char((i / 8) % 2 ? 0xC0 : 0x40));
    }
    QElapsedTimer took;
    took.start();
    platform::playWave(QStringLiteral("bip"), wave);
    platform::playWave(QStringLiteral("rien"), QByteArray());
    EXPECT_LT(took.elapsed(), 5000) << "played asynchronously";
    QThread::msleep(300);
    platform::playWave(QStringLiteral("bip"), wave);
    QThread::msleep(200);
    SUCCEED();
}
