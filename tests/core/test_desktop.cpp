// The small desktop services: folders, the program's version, stored resources, sounds, the
// capture name and picture, process termination by name and the top-level window look-up.
#include "core/desktop_services.h"
#include "core/errors.h"
#include "core/platform_x11.h"
#include "core/version_record.h"
#include "ui/widget_services.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMediaDevices>
#include <QPalette>
#include <QProcess>
#include <QRegularExpression>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>
#include <ostream>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Prints a QString in quotes as UTF-8, so failed comparisons on QStrings show readable text.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using namespace ordilux;

// ---- Folders and names ---------------------------------------------------------------------------

TEST(SpecialFolders, LocalAppDataAndDesktopWithoutTrailingSeparator)
{
    // The test environment must set XDG_DATA_HOME; the local application data folder is expected
    // to be that folder.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(dataHome.isEmpty());
    // Both sides go through absolutePath, so a trailing separator or a relative form does not make
    // them differ.
    EXPECT_EQ(QDir(specialFolder(SpecialFolder::LocalAppData)).absolutePath(), QDir(dataHome).absolutePath());
    const QString desktop = specialFolder(SpecialFolder::Desktop);
    EXPECT_FALSE(desktop.isEmpty());
    // No trailing separator, so appending a name with its own slash below gives exactly one
    // separator.
    EXPECT_FALSE(desktop.endsWith(u'/'));
    EXPECT_EQ(captureFolder(), desktop + QStringLiteral("/Ordilux"));
}

// One capture moment and the file name expected for it.
struct CaptureNameCase
{
    QDateTime moment;
    const char *expected;
};

class CaptureName : public ::testing::TestWithParam<CaptureNameCase>
{
};

// The cases cover a morning hour, an evening hour written as 21 rather than 09, and midnight
// written as 000000.
TEST_P(CaptureName, UsesTwentyFourHourClock)
{
    EXPECT_EQ(captureFileName(GetParam().moment), QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureName,
                         ::testing::Values(CaptureNameCase{QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)),
                                                           "Screenshot_2024-03-05-090703.png"},
                                           CaptureNameCase{QDateTime(QDate(2024, 3, 5), QTime(21, 7, 3)),
                                                           "Screenshot_2024-03-05-210703.png"},
                                           CaptureNameCase{QDateTime(QDate(2023, 12, 31), QTime(0, 0, 0)),
                                                           "Screenshot_2023-12-31-000000.png"}));

// ---- Version text -------------------------------------------------------------------------------

// A version block as a Windows program stores it: header, UTF-16 key, padding, fixed information.
// Built at run time from its parts, so that the test program itself holds no second block.
QByteArray versionBlock(std::uint32_t signature, std::uint32_t structVersion, std::uint32_t ms,
                        std::uint32_t ls, const QByteArray &padding = QByteArray(2, '\0'))
{
    // The key ends with its null character, so it is written with its terminator as UTF-16.
    const QString key = QString::fromLatin1("VS_VERSION_INFO") + QChar(0);
    QByteArray block = QByteArray::fromHex("5c003400"
                                           "0000");
    // Each character is written as two bytes, low byte first.
    for (const QChar c : key)
        block.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    // Two zero bytes by default; a test passes a non-zero padding to check that such a block is
    // rejected.
    block += padding;
    // Thirteen 32-bit words: the four parameters first, then fixed values, each written low byte
    // first.
    for (const std::uint32_t word :
         {signature, structVersion, ms, ls, 0x00090009u, 0x00090009u, 0x3Fu, 0u, 4u, 1u, 0u, 0u, 0u}) {
        for (int shift = 0; shift < 32; shift += 8)
            block.append(char((word >> shift) & 0xFF));
    }
    return block;
}

// Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function returning a value; a
// failed open is recorded and the path is still returned.
QString writeTempFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(VersionText, RunningProgramCarriesProjectVersion)
{
    const QString format = QStringLiteral("%d.%d.%d.%d");
    // An empty path stands for the running program, so both calls must give the version the test
    // program is built with.
    EXPECT_EQ(versionText(QString(), format), QStringLiteral("1.2.0.8"));
    EXPECT_EQ(versionText(QCoreApplication::applicationFilePath(), format), QStringLiteral("1.2.0.8"));
    // Each %d takes the next of the four numbers and %% gives a literal percent sign.
    EXPECT_EQ(versionText(QString(), QStringLiteral("v%d-%d (%d/%d) 100%%")),
              QStringLiteral("v1-2 (0/8) 100%"));
}

TEST(VersionText, ReadsFileVersionWordsOfAnyFile)
{
    QTemporaryDir dir;
    const QString format = QStringLiteral("%d.%d.%d.%d");
    // 1001 bytes, an odd count, so the block that follows starts at an odd offset in the file.
    const QByteArray padding(1001, 'x');

    // The file version, not the product version; halves in the order major, minor, release, build.
    const QString versioned =
        writeTempFile(dir, QStringLiteral("tool.exe"),
                      padding + versionBlock(0xFEEF04BD, 0x00010000, 0x0003FFFF, 0x00050006));
    // Read from the words 0x0003FFFF and 0x00050006: the high and low halves of the first give 3
    // and 65535, those of the second 5 and 6.
    EXPECT_EQ(versionText(versioned, format), QStringLiteral("3.65535.5.6"));
    // A key not followed by a block is passed over.
    const QString second = writeTempFile(dir, QStringLiteral("second.exe"),
                                         versionBlock(0, 0, 0, 0) + padding +
                                             versionBlock(0xFEEF04BD, 0x00010000, 0x00070000, 0x00000001));
    EXPECT_EQ(versionText(second, format), QStringLiteral("7.0.0.1"));

    // Files that must give no version: no block at all, another structure version, non-zero
    // padding, a block cut to 60 bytes and an empty file.
    const QString bare = writeTempFile(dir, QStringLiteral("bare.exe"), padding);
    const QString otherStructure = writeTempFile(
        dir, QStringLiteral("sig.exe"), padding + versionBlock(0xFEEF04BD, 0x12345678, 0x00030004, 0));
    const QString dirtyPadding =
        writeTempFile(dir, QStringLiteral("pad.exe"),
                      versionBlock(0xFEEF04BD, 0x00010000, 0x00030004, 0, QByteArray("\0x", 2)));
    const QString truncated =
        writeTempFile(dir, QStringLiteral("cut.exe"),
                      versionBlock(0xFEEF04BD, 0x00010000, 0x00030004, 0x00050006).left(60));
    const QString empty = writeTempFile(dir, QStringLiteral("empty.exe"), QByteArray());
    // A missing file and /bin/sh, a real executable without such a block, also give an empty
    // string rather than an error.
    for (const QString &path : {bare, otherStructure, dirtyPadding, truncated, empty,
                                dir.filePath(QStringLiteral("missing.exe")), QStringLiteral("/bin/sh")})
        EXPECT_EQ(versionText(path, format), QString()) << path.toStdString();
}

// ---- Stored resources ---------------------------------------------------------------------------

struct TextCase
{
    // Case name, used as the test's name and in failure output.
    const char *name;
    // Raw resource bytes, possibly starting with a byte-order mark.
    QByteArray bytes;
    const char *expected; // UTF-8
};

// Prints only the case name, since the bytes may hold zeros and marks.
void PrintTo(const TextCase &c, std::ostream *out)
{
    *out << c.name;
}

class ResourceText : public ::testing::TestWithParam<TextCase>
{
};

// resourceTextFromBytes decodes the bytes and makes every line end with CR LF.
TEST_P(ResourceText, EveryLineEndsWithCrLf)
{
    EXPECT_EQ(resourceTextFromBytes(GetParam().bytes), QString::fromUtf8(GetParam().expected));
}

// Lone CR and lone LF each become CR LF; a last line gains one; "\r\r\n" gives two line ends;
// without a mark the bytes are read as Latin-1; UTF-8 and UTF-16 marks choose the decoding and are
// dropped. Empty input or a mark alone gives an empty text, with no CR LF added.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceText,
    ::testing::Values(TextCase{"empty", QByteArray(), ""},
                      TextCase{"no_final_line_end", "SELECT 1", "SELECT 1\r\n"},
                      TextCase{"crlf_kept", "a\r\nb\r\n", "a\r\nb\r\n"},
                      TextCase{"mixed_line_ends", "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
                      TextCase{"blank_lines_kept", "a\n\n\nb\n", "a\r\n\r\n\r\nb\r\n"},
                      TextCase{"only_a_line_end", "\n", "\r\n"},
                      TextCase{"cr_before_crlf", "a\r\r\nb", "a\r\n\r\nb\r\n"},
                      TextCase{"latin1_without_mark", "caf\xE9", "caf\xC3\xA9\r\n"},
                      TextCase{"utf8_mark",
                               "\xEF\xBB\xBF"
                               "caf\xC3\xA9\n",
                               "caf\xC3\xA9\r\n"},
                      TextCase{"utf16le_mark",
                               QByteArray("\xFF\xFE"
                                          "a\0\n\0\xE9\0",
                                          8),
                               "a\r\n\xC3\xA9\r\n"},
                      TextCase{"utf16be_mark", QByteArray("\xFE\xFF\0a\0\r\0b", 8), "a\r\nb\r\n"},
                      TextCase{"only_a_mark", "\xEF\xBB\xBF", ""}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

// The lookup ignores case: three spellings of one name give the same bytes.
TEST(Resources, FoundWithoutRegardToCase)
{
    const QByteArray stored = loadResourceBytes(QStringLiteral("SOUND_07"));
    // A sound must be larger than the 44 bytes of a bare WAV header.
    ASSERT_GT(stored.size(), 44);
    EXPECT_EQ(loadResourceBytes(QStringLiteral("sound_07")), stored);
    EXPECT_EQ(loadResourceBytes(QStringLiteral("Sound_07")), stored);
    // Starts with the PNG signature.
    EXPECT_TRUE(loadResourceBytes(QStringLiteral("splash_png")).startsWith("\x89PNG"));
}

TEST(Resources, StoredTemplatesEndEveryLineWithCrLf)
{
    // Lists the stored resources and keeps those whose names start with REQ or COND; with none the
    // test is skipped.
    const QStringList stored = QDir(QStringLiteral(":/named")).entryList(QDir::Files);
    const QStringList templates = stored.filter(QRegularExpression(QStringLiteral("^(REQ|COND)")));
    if (templates.isEmpty())
        GTEST_SKIP() << "no query template stored yet";
    for (const QString &name : templates) {
        // Loaded by the lower-case name, which relies on the case-insensitive lookup.
        const QString text = loadResourceText(name.toLower());
        EXPECT_TRUE(text.endsWith(QLatin1String("\r\n"))) << name.toStdString();
        // Matches a CR not followed by LF or an LF not preceded by CR, i.e. any line end that is
        // not CR LF.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\r(?!\n)|(?<!\r)\n"))))
            << name.toStdString();
    }
}

TEST(Resources, TemplateWithoutFinalLineBreakGainsCrLf)
{
    // ORDILUX_SOURCE_DIR is pasted onto the literal, so the file is read from the source tree, not
    // from the resources.
    QFile source(QStringLiteral(ORDILUX_SOURCE_DIR "/resources/text/cond1.sql"));
    if (!source.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "cond1 is not stored yet";
    const QByteArray raw = source.readAll();
    // The source file must lack a final newline, otherwise this test would not show that CR LF is
    // added.
    ASSERT_FALSE(raw.endsWith('\n'));
    // The stored text is the file read as Latin-1 with CR LF appended.
    EXPECT_EQ(loadResourceText(QStringLiteral("cond1")), QString::fromLatin1(raw) + QStringLiteral("\r\n"));
}

TEST(Resources, MissingOneIsAnErrorNamingIt)
{
    // The unary plus turns each captureless lambda into a function pointer, so all three share one
    // type in the list.
    for (const auto &load : {+[] { loadResourceBytes(QStringLiteral("req999")); },
                             +[] { (void)loadResourceText(QStringLiteral("req999")); },
                             +[] { playSound(QStringLiteral("req999")); }}) {
        try {
            load();
            // Reached only if load() returned; each loader must throw ResourceError whose message
            // names the resource.
            ADD_FAILURE() << "no error for a missing resource";
        } catch (const ResourceError &error) {
            EXPECT_TRUE(error.message().contains(QLatin1String("req999"))) << error.message().toStdString();
        }
    }
    // An empty name is an error too.
    EXPECT_THROW(loadResourceBytes(QString()), ResourceError);
}

TEST(Sounds, StoredAsPcmWavWithTheirLengths)
{
    struct Sound
    {
        const char *name;
        int milliseconds;
    };
    // Lengths in milliseconds; each is checked against the sample count of its data chunk.
    for (const Sound &s : {Sound{"sound_07", 1300}, Sound{"sound_10", 650}, Sound{"sound_11", 490}}) {
        const QByteArray wav = loadResourceBytes(QString::fromLatin1(s.name));
        ASSERT_GE(wav.size(), 44) << s.name;
        // Reads little-endian 16-bit and 32-bit numbers at byte offsets of the WAV header.
        auto u16 = [&](int at) { return quint16(quint8(wav[at]) | quint8(wav[at + 1]) << 8); };
        auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
        EXPECT_EQ(wav.mid(0, 4), "RIFF");
        EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(u16(20), 1) << "PCM";
        EXPECT_EQ(u16(22), 2) << "stereo";
        EXPECT_EQ(u32(24), 44100u);
        EXPECT_EQ(u16(34), 16) << "bits";
        EXPECT_EQ(wav.mid(36, 4), "data");
        // The data chunk fills the rest of the file after the 44-byte header.
        EXPECT_EQ(u32(40), quint32(wav.size() - 44));
        // Stereo at 16 bits takes 4 bytes per frame. For sound_07: 44100 × 1300 / 1000 = 57330
        // frames, i.e. 229320 data bytes; sound_11 gives 21609 frames after integer division.
        EXPECT_EQ(u32(40) / 4, quint32(44100 * s.milliseconds / 1000)) << s.name;
    }
}

TEST(Sounds, PlayingReturnsAtOnceWithOrWithoutAudioDevice)
{
    // Without an audio device nothing is heard and nothing fails; with one, the second sound
    // replaces the first.
    EXPECT_NO_THROW(playSound(QStringLiteral("sound_07")));
    // A pause so the first sound has started when the second call comes.
    QThread::msleep(100);
    EXPECT_NO_THROW(playSound(QStringLiteral("SOUND_11")));
}

// Runs the event loop until the condition holds or the time is up; true when it holds.
template <class Condition> bool waitFor(Condition condition, int milliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return condition();
}

TEST(Sounds, SecondSoundStopsTheFirst)
{
    // Without an audio output no sound can be seen playing, so the test is skipped.
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "no audio device";
    // Looks for a QSoundEffect among the application object's children whose source ends with the
    // name, ignoring case; null when none is found.
    auto effectOf = [](const char *name) -> QSoundEffect * {
        for (QSoundEffect *effect : qApp->findChildren<QSoundEffect *>()) {
            if (effect->source().toString().endsWith(QLatin1String(name), Qt::CaseInsensitive))
                return effect;
        }
        return nullptr;
    };
    auto playing = [&](const char *name) {
        QSoundEffect *effect = effectOf(name);
        // Counts as playing only when the effect is both playing and Ready.
        return effect && effect->isPlaying() && effect->status() == QSoundEffect::Ready;
    };

    playSound(QStringLiteral("sound_07"));
    ASSERT_TRUE(waitFor([&] { return playing("sound_07"); })) << "sound_07 never started";
    // A condition that never holds turns waitFor into a 100 ms pause that keeps processing events.
    waitFor([] { return false; }, 100);
    ASSERT_TRUE(playing("sound_07"));

    // Started without the event loop in between, as a handler does.
    playSound(QStringLiteral("sound_11"));
    // Checked right after the call, with no events processed, so the first sound must already be
    // stopped.
    EXPECT_FALSE(playing("sound_07"));
    EXPECT_TRUE(waitFor([&] { return playing("sound_11"); })) << "sound_11 never started";
    // sound_11 lasts about 490 ms, well within waitFor's 5 s, and must stop by itself.
    EXPECT_TRUE(waitFor([&] { return !playing("sound_11"); })) << "sound_11 plays to its end";
    EXPECT_FALSE(playing("sound_07")) << "the stopped sound does not come back";

    // A sound started again while it plays starts over.
    playSound(QStringLiteral("sound_10"));
    // The same sound in another case, started twice in a row, must end up playing.
    playSound(QStringLiteral("SOUND_10"));
    EXPECT_TRUE(waitFor([&] { return playing("sound_10"); }));
}

// ---- Control picture ----------------------------------------------------------------------------

TEST(ControlPicture, WritesPngOfControlSizeReplacingOldFile)
{
    QTemporaryDir dir;
    QWidget control;
    control.resize(123, 45);
    // A filled background of a known colour, so one pixel of the saved picture shows whether the
    // control was drawn.
    control.setAutoFillBackground(true);
    QPalette palette = control.palette();
    palette.setColor(QPalette::Window, QColor(0, 128, 255));
    control.setPalette(palette);

    // A file already exists with bytes that are no picture; saving must replace it.
    const QString path =
        writeTempFile(dir, QStringLiteral("capture.png"), QByteArray("old content, not a picture"));
    saveControlPicture(&control, path);

    QImage image;
    ASSERT_TRUE(image.load(path, "PNG"));
    EXPECT_EQ(image.size(), QSize(123, 45));
    // (60, 20) lies inside the 123 × 45 control.
    EXPECT_EQ(image.pixelColor(60, 20), QColor(0, 128, 255));

    // Any extension the user chose: the content is PNG all the same.
    const QString other = dir.filePath(QStringLiteral("capture.jpg"));
    // A .jpg name still gets PNG content, checked by the PNG signature.
    saveControlPicture(&control, other);
    QFile written(other);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(8).startsWith("\x89PNG"));
}

TEST(ControlPicture, WriteErrorNamesTheFileAndWhyInFrench)
{
    QTemporaryDir dir;
    QWidget control;
    control.resize(10, 10);
    // The folder does not exist, so the write must fail.
    const QString path = dir.filePath(QStringLiteral("no such folder/capture.png"));
    try {
        saveControlPicture(&control, path);
        FAIL() << "the write should have failed";
    } catch (const AppError &error) {
        // The message names the file and then its folder, both with native separators, on two
        // lines joined by CR LF.
        EXPECT_EQ(
            error.message(),
            QStringLiteral("Impossible d'enregistrer le fichier « %1 ».\r\nLe dossier « %2 » n'existe pas.")
                .arg(QDir::toNativeSeparators(path),
                     QDir::toNativeSeparators(dir.filePath(QStringLiteral("no such folder")))));
    }
    // The failed write leaves no file behind.
    EXPECT_FALSE(QFile::exists(path));
}

// ---- Process termination ------------------------------------------------------------------------

class ProcessTermination : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A copy of /bin/sleep under a lower-case .exe name, so the name match can be tested
        // against a process that is really running.
        program = dir.filePath(QStringLiteral("ordilux_updater.exe"));
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
        // Sleeps 60 seconds, so the process is still alive for the whole test; TearDown kills it
        // if a test did not end it.
        updater.start(program, {QStringLiteral("60")});
        ASSERT_TRUE(updater.waitForStarted());
    }
    void TearDown() override
    {
        if (updater.state() != QProcess::NotRunning) {
            updater.kill();
            updater.waitForFinished();
        }
    }

    QTemporaryDir dir;
    QString program;
    QProcess updater;
};

TEST_F(ProcessTermination, NameInCapitalsEndsLowerCaseProgram)
{
    // The name in capitals still matches the lower-case program; a non-zero result shows a process
    // was ended.
    EXPECT_NE(terminateProcessByName(QStringLiteral("ORDILUX_UPDATER.EXE")), 0);
    EXPECT_TRUE(updater.waitForFinished(10000));
    // CrashExit means the process was ended by a signal; sleeping 60 seconds, it could not have
    // exited by itself.
    EXPECT_EQ(updater.exitStatus(), QProcess::CrashExit) << "ended by a signal, not by itself";
}

TEST_F(ProcessTermination, WholePathMatchesToo)
{
    // The full path of the program matches as well as its bare name.
    EXPECT_NE(terminateProcessByName(program), 0);
    EXPECT_TRUE(updater.waitForFinished(10000));
}

TEST_F(ProcessTermination, PartialNameMatchesNothing)
{
    // Only the whole name matches: no prefix, suffix, extended name, empty name, or the base name
    // of the copied binary.
    for (const char *name : {"updater.exe", "ordilux_updater", "ordilux_updater.exe2", "", "sleep.exe"})
        EXPECT_EQ(terminateProcessByName(QString::fromLatin1(name)), 0) << name;
    // None of those names ended the process.
    EXPECT_EQ(updater.state(), QProcess::Running);
}

// ---- Top-level windows --------------------------------------------------------------------------

TEST(TopLevelWindow, NoneWithoutWindowSystem)
{
    // Under the offscreen platform there is no window system, so no title can be found.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_FALSE(topLevelWindowExists(QStringLiteral("Ordilux® - Updater")));
    // The display named here is not one the test starts, and the look-up must return false rather
    // than fail.
    EXPECT_FALSE(platform::topLevelWindowExistsOnDisplay(QByteArrayLiteral(":9876"),
                                                         QStringLiteral("Ordilux® - Updater")));
}

// A private X server for the test; skipped where Xvfb is not installed.
class XServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        // 120 plus the process id modulo 200 spreads parallel test processes over different
        // displays; numbers whose lock file exists are skipped.
        int number = 120 + int(QCoreApplication::applicationPid() % 200);
        while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            ++number;
        name = ":" + QByteArray::number(number);
        // -nolisten tcp keeps the server to local connections.
        server.start(xvfb, {QString::fromLatin1(name), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(server.waitForStarted());
        // Retries for up to 200 × 25 ms, about 5 s, until the new server accepts a connection.
        for (int attempt = 0; attempt < 200 && !display; ++attempt) {
            display = XOpenDisplay(name.constData());
            if (!display)
                QThread::msleep(25);
        }
        ASSERT_NE(display, nullptr) << "Xvfb did not start on " << name.constData();
    }
    void TearDown() override
    {
        // The display is closed before the server is stopped.
        if (display)
            XCloseDisplay(display);
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished();
        }
    }

    // With netName the UTF-8 title goes into _NET_WM_NAME typed UTF8_STRING; otherwise it is
    // stored with XStoreName. The window is mapped and synced so the look-up, on its own
    // connection, already sees it.
    Window createWindow(const QByteArray &utf8Title, bool netName)
    {
        const Window window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 50, 0, 0, 0);
        if (netName) {
            XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                            XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(utf8Title.constData()),
                            int(utf8Title.size()));
        } else {
            XStoreName(display, window, utf8Title.constData());
        }
        XMapWindow(display, window);
        XSync(display, False);
        return window;
    }

    void setClientList(const std::vector<Window> &windows)
    {
        // Format-32 properties are passed to Xlib as an array of longs, so the Window ids are
        // copied into unsigned longs.
        std::vector<unsigned long> ids(windows.begin(), windows.end());
        // Replaces the root window's client list, as a window manager would publish it.
        XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False),
                        XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(ids.data()),
                        int(ids.size()));
        XSync(display, False);
    }

    QProcess server;
    QByteArray name;
    Display *display = nullptr;
};

TEST_F(XServer, FindsWindowByExactTitle)
{
    const QString updaterTitle = QStringLiteral("Ordilux® - Updater");
    // No window exists yet.
    EXPECT_FALSE(platform::topLevelWindowExistsOnDisplay(name, updaterTitle));

    // No window manager: the root window's children are the top-level windows.
    const Window updater = createWindow(updaterTitle.toUtf8(), true);
    const Window other = createWindow("Vaelo Officine", false);
    EXPECT_TRUE(platform::topLevelWindowExistsOnDisplay(name, updaterTitle));
    EXPECT_TRUE(platform::topLevelWindowExistsOnDisplay(name, QStringLiteral("Vaelo Officine")));
    // A prefix of the title is not a match.
    EXPECT_FALSE(platform::topLevelWindowExistsOnDisplay(name, QStringLiteral("Ordilux®")));
    // The match is case-sensitive.
    EXPECT_FALSE(platform::topLevelWindowExistsOnDisplay(name, QStringLiteral("ordilux® - updater")));

    // With a window manager, its client list decides.
    setClientList({other});
    // Once a client list exists, only the windows it lists count, even though the updater window
    // is still a child of the root.
    EXPECT_FALSE(platform::topLevelWindowExistsOnDisplay(name, updaterTitle));
    setClientList({other, updater});
    EXPECT_TRUE(platform::topLevelWindowExistsOnDisplay(name, updaterTitle));

    // The id stays in the client list after the window is destroyed; the look-up must pass over
    // it.
    XDestroyWindow(display, updater);
    XSync(display, False);
    EXPECT_FALSE(platform::topLevelWindowExistsOnDisplay(name, updaterTitle))
        << "a closed window in the list is skipped";
}

} // namespace
