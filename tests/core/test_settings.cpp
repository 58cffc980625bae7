// The settings file: where it lives, how keys are found and read, what a write leaves of the
// rest of the file, and what a failed write reports.
#include "core/errors.h"
#include "core/settings.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace settings = ordilux::settings;
namespace test = ordilux::test;

// Defined in the global namespace next to QString, so googletest uses it to print a QString in a
// failed check as quoted text rather than as raw bytes.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Removes the whole settings folder, so a test starts with no folder and no file. Every write test
// must therefore create the folder or write a file itself.
void removeSettingsFolder()
{
    QDir(settings::folderPath()).removeRecursively();
}

class Settings : public ::testing::Test
{
protected:
    // Cleaning both before and after means a test that stops halfway still leaves nothing behind
    // for the next one.
    void SetUp() override { removeSettingsFolder(); }
    void TearDown() override { removeSettingsFolder(); }
};

// The folder is the generic data location plus "/Ordilux", and the file sits inside it. Creating
// the folder must not create the file.
TEST_F(Settings, FolderAndFileAreUnderLocalApplicationData)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(settings::folderPath(), dataHome + QStringLiteral("/Ordilux"));
    EXPECT_EQ(settings::filePath(), dataHome + QStringLiteral("/Ordilux/config.ini"));

    EXPECT_FALSE(settings::folderExists());
    settings::createFolder();
    EXPECT_TRUE(settings::folderExists());
    EXPECT_FALSE(QFile::exists(settings::filePath())) << "the file only comes with the first write";
}

// A new Linux account may not have its data folder (~/.local/share) yet; without it the first
// settings could never be written.
TEST_F(Settings, FolderIsCreatedWhenTheDataFolderItselfIsMissing)
{
    // The variable is saved first so that Restore can put it back when the test ends, whichever
    // way it ends.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // The new data home is parent + "/share", so two levels of folders are missing before the
    // settings folder itself.
    const QString parent = QString::fromLocal8Bit(dataHome) + QStringLiteral("/not-yet");
    struct Restore
    {
        QByteArray dataHome;
        QString parent;
        // The created folders are removed before the variable is restored, so that the path still
        // points at them while they are removed.
        ~Restore()
        {
            QDir(parent).removeRecursively();
            qputenv("XDG_DATA_HOME", dataHome);
        }
    } restore{dataHome, parent};
    // On Linux, QStandardPaths takes the generic data location from XDG_DATA_HOME, so from here on
    // folderPath() lies under a folder that does not exist yet.
    qputenv("XDG_DATA_HOME", (parent + QStringLiteral("/share")).toLocal8Bit());

    // createFolder must make every missing level. The write and read that follow show the folder
    // is really usable.
    settings::createFolder();
    EXPECT_TRUE(settings::folderExists());
    settings::writeBool(QStringLiteral("DASHBOARD"), QStringLiteral("FIRST"), false);
    EXPECT_FALSE(settings::readBool(QStringLiteral("DASHBOARD"), QStringLiteral("FIRST"), true));
}

// ---- Reading: one table, every case a file content and one read --------------------------------

enum class Read
{
    // Selects the read function a case calls. Every result is turned into text, so one expected
    // column serves all three kinds.
    String,
    Int,
    Bool
};

struct ReadCase
{
    const char *name;
    // With nullopt no file is written, and the fixture has already removed the folder, so the read
    // meets neither file nor folder.
    std::optional<QByteArray> file; // nullopt: no settings file at all
    Read read;
    const char *section;
    const char *key;
    // For example, "5432" for Int is parsed to 5432 before the call, and "1" for Bool means true.
    const char *defaultValue; // for Int the decimal text, for Bool "1" or "0"
    const char *expected;     // the same way
};

// Lets googletest show a failing case by its name instead of dumping the byte array.
void PrintTo(const ReadCase &c, std::ostream *out)
{
    *out << c.name;
}

class SettingsRead : public Settings, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(SettingsRead, GivesValueOrDefault)
{
    const ReadCase &c = GetParam();
    // A case with no file must not call writeConfigFile, because even an empty file differs from
    // no file.
    if (c.file)
        test::writeConfigFile(*c.file);
    const QString section = QString::fromLatin1(c.section);
    const QString key = QString::fromLatin1(c.key);
    // Read as UTF-8 so that expected values with accents, such as "PHARMACIE-\xC3\x89TOILE",
    // compare as the same QString.
    const QString defaultValue = QString::fromUtf8(c.defaultValue);
    QString actual;
    switch (c.read) {
    case Read::String:
        actual = settings::readString(section, key, defaultValue);
        break;
    case Read::Int:
        // The Int result goes back to decimal text. For example, PORT=5433 gives 5433 and then
        // "5433", while PORT=54x2 falls back to the default 5432.
        actual = QString::number(settings::readInt(section, key, defaultValue.toInt()));
        break;
    case Read::Bool:
        // The Bool result becomes "1" or "0". The first_negative case shows that FIRST=-1 reads as
        // true even when the default is false.
        actual = settings::readBool(section, key, defaultValue == u"1") ? QStringLiteral("1")
                                                                        : QStringLiteral("0");
        break;
    }
    EXPECT_EQ(actual, QString::fromUtf8(c.expected));
}

// Uses CR LF line ends, as a Windows editor writes them, and is shared by the server, port and
// missing_key cases.
const QByteArray kServerFile = "[VAELO_OFFICINE]\r\nSERVER=SRV-PHARMA\r\nPORT=5433\r\n";

// A file as a Windows editor saves it as "Unicode": UTF-16 with its byte-order mark.
QByteArray utf16(const QString &text, QStringConverter::Encoding encoding = QStringConverter::Utf16LE)
{
    // WriteBom puts the byte-order mark first. For Utf16LE that is FF FE, followed by each
    // character as two bytes, low byte first.
    return QStringEncoder(encoding, QStringConverter::Flag::WriteBom)(text);
}

// Between them the cases fix the read rules. Sections and keys match whatever their case and
// blanks. An empty value is a value, not a missing key. Hexadecimal or too large numbers give the
// default. A key counts only inside its own section. Lines starting with ";" are skipped. UTF-8
// and UTF-16 files are both read.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRead,
    ::testing::Values(
        ReadCase{"no_file_server", std::nullopt, Read::String, "VAELO_OFFICINE", "SERVER", "localhost",
                 "localhost"},
        ReadCase{"no_file_port_text", std::nullopt, Read::String, "VAELO_OFFICINE", "PORT", "5432", "5432"},
        ReadCase{"no_file_port", std::nullopt, Read::Int, "VAELO_OFFICINE", "PORT", "5432", "5432"},
        ReadCase{"no_file_first", std::nullopt, Read::Bool, "DASHBOARD", "FIRST", "1", "1"},
        ReadCase{"no_file_password", std::nullopt, Read::String, "PARAMETRES", "PASSWORD", "", ""},
        ReadCase{"server", kServerFile, Read::String, "VAELO_OFFICINE", "SERVER", "localhost", "SRV-PHARMA"},
        ReadCase{"port", kServerFile, Read::Int, "VAELO_OFFICINE", "PORT", "5432", "5433"},
        ReadCase{"missing_key", kServerFile, Read::Int, "DASHBOARD", "FIRST", "1", "1"},
        ReadCase{"blanks_around_value", "[VAELO_OFFICINE]\r\nSERVER=  \tSRV-PHARMA  \r\n", Read::String,
                 "VAELO_OFFICINE", "SERVER", "localhost", "SRV-PHARMA"},
        ReadCase{"blanks_around_key_and_section", "  [ VAELO_OFFICINE ]  \r\n  SERVER  = SRV\r\n",
                 Read::String, "VAELO_OFFICINE", "SERVER", "localhost", "SRV"},
        ReadCase{"lower_case_section_and_key", "[dashboard]\r\nfirst=0\r\n", Read::Bool, "DASHBOARD", "FIRST",
                 "1", "0"},
        ReadCase{"first_two", "[DASHBOARD]\r\nFIRST=2\r\n", Read::Bool, "DASHBOARD", "FIRST", "1", "1"},
        ReadCase{"first_text", "[DASHBOARD]\r\nFIRST=oui\r\n", Read::Bool, "DASHBOARD", "FIRST", "1", "1"},
        ReadCase{"first_empty", "[DASHBOARD]\r\nFIRST=\r\n", Read::Bool, "DASHBOARD", "FIRST", "1", "1"},
        ReadCase{"first_negative", "[DASHBOARD]\r\nFIRST=-1\r\n", Read::Bool, "DASHBOARD", "FIRST", "0", "1"},
        ReadCase{"port_not_integer", "[VAELO_OFFICINE]\r\nPORT=54x2\r\n", Read::Int, "VAELO_OFFICINE", "PORT",
                 "5432", "5432"},
        ReadCase{"port_not_integer_as_text", "[VAELO_OFFICINE]\r\nPORT=54x2\r\n", Read::String,
                 "VAELO_OFFICINE", "PORT", "5432", "54x2"},
        ReadCase{"port_hexadecimal", "[VAELO_OFFICINE]\r\nPORT=0x1538\r\n", Read::Int, "VAELO_OFFICINE",
                 "PORT", "5432", "5432"},
        ReadCase{"port_too_large", "[VAELO_OFFICINE]\r\nPORT=99999999999\r\n", Read::Int, "VAELO_OFFICINE",
                 "PORT", "5432", "5432"},
        ReadCase{"empty_value_is_not_missing", "[PARAMETRES]\r\nPASSWORD=\r\n", Read::String, "PARAMETRES",
                 "PASSWORD", "x", ""},
        ReadCase{"same_key_in_other_section", "[OTHER]\r\nSERVER=WRONG\r\n[VAELO_OFFICINE]\r\nPORT=1\r\n",
                 Read::String, "VAELO_OFFICINE", "SERVER", "localhost", "localhost"},
        ReadCase{"key_before_any_section", "SERVER=WRONG\r\n[VAELO_OFFICINE]\r\n", Read::String,
                 "VAELO_OFFICINE", "SERVER", "localhost", "localhost"},
        ReadCase{"commented_key", "[VAELO_OFFICINE]\r\n;SERVER=OLD\r\nSERVER=NEW\r\n", Read::String,
                 "VAELO_OFFICINE", "SERVER", "localhost", "NEW"},
        ReadCase{"value_holding_equals", "[PARAMETRES]\r\nPASSWORD=YWJjZA==\r\n", Read::String, "PARAMETRES",
                 "PASSWORD", "", "YWJjZA=="},
        ReadCase{"unix_line_ends_and_bom", "\xEF\xBB\xBF[VAELO_OFFICINE]\nSERVER=SRV\n", Read::String,
                 "VAELO_OFFICINE", "SERVER", "localhost", "SRV"},
        ReadCase{"last_line_without_end", "[VAELO_OFFICINE]\r\nSERVER=SRV", Read::String, "VAELO_OFFICINE",
                 "SERVER", "localhost", "SRV"},
        ReadCase{"utf16_little_endian",
                 utf16(QStringLiteral("[VAELO_OFFICINE]\r\nSERVER=PHARMACIE-ÉTOILE\r\n")), Read::String,
                 "VAELO_OFFICINE", "SERVER", "localhost", "PHARMACIE-\xC3\x89TOILE"},
        ReadCase{"utf16_big_endian", utf16(QStringLiteral("[DASHBOARD]\nFIRST=0"), QStringConverter::Utf16BE),
                 Read::Bool, "DASHBOARD", "FIRST", "1", "0"},
        ReadCase{"utf8_value", "[VAELO_OFFICINE]\r\nSERVER=PHARMACIE-\xC3\x89TOILE\r\n", Read::String,
                 "VAELO_OFFICINE", "SERVER", "localhost", "PHARMACIE-\xC3\x89TOILE"}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

// ---- Writing -------------------------------------------------------------------------------------

TEST_F(Settings, FirstWriteCreatesFileWithCrLf)
{
    // The fixture left no folder, and a write without a folder fails, so the folder is created
    // first.
    settings::createFolder();
    settings::writeString(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("SERVER"), QStringLiteral("SRV"));
    // With no file yet, the first write makes one with the section header and key, each line ended
    // by CR LF.
    EXPECT_EQ(test::readConfigFile(), QByteArray("[VAELO_OFFICINE]\r\nSERVER=SRV\r\n"));

    // Read back at once: nothing is cached between calls.
    settings::writeInt(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("PORT"), 5433);
    // A section not yet in the file is added at its end, after the keys already there.
    settings::writeBool(QStringLiteral("DASHBOARD"), QStringLiteral("FIRST"), false);
    EXPECT_EQ(settings::readInt(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("PORT"), 5432), 5433);
    EXPECT_FALSE(settings::readBool(QStringLiteral("DASHBOARD"), QStringLiteral("FIRST"), true));
    // PORT goes into the existing VAELO_OFFICINE section right after SERVER, and DASHBOARD follows
    // as a new section.
    EXPECT_EQ(test::readConfigFile(),
              QByteArray("[VAELO_OFFICINE]\r\nSERVER=SRV\r\nPORT=5433\r\n[DASHBOARD]\r\nFIRST=0\r\n"));
}

TEST_F(Settings, WriteKeepsEveryOtherLineExactly)
{
    // A file edited by hand on Windows: comments, an unknown key, an unknown section, blank
    // lines, lower-case names, a value in another encoding and no line end on the last line.
    test::writeConfigFile("; Ordilux\r\n"
                          "[vaelo_officine]\r\n"
                          "server = OLD-HOST \r\n"
                          "TIMEOUT=30\r\n"
                          "\r\n"
                          "[AUTRE]\r\n"
                          "NOM=Pharmacie \xE9toile\r\n"
                          "\r\n"
                          "[DASHBOARD]\r\n"
                          "FIRST=1");

    // The section is found despite its lower case. The key line is rewritten with the key as the
    // file spells it, and the blanks around "=" and the value are gone.
    settings::writeString(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("SERVER"),
                          QStringLiteral("NEW-HOST"));
    // A new key goes after the last key line of its section (TIMEOUT=30) and before the blank line
    // that separates sections.
    settings::writeInt(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("PORT"), 5433);
    settings::writeBool(QStringLiteral("DASHBOARD"), QStringLiteral("FIRST"), false);
    // The new section is appended after DASHBOARD. Its last line had no line end, so CR LF is
    // added before the header.
    settings::writeString(QStringLiteral("PARAMETRES"), QStringLiteral("PASSWORD"), QStringLiteral("YWJj"));

    // The byte E9 in the AUTRE section is not valid UTF-8, yet it comes back unchanged, as do the
    // comment and the blank lines.
    EXPECT_EQ(test::readConfigFile(), QByteArray("; Ordilux\r\n"
                                                 "[vaelo_officine]\r\n"
                                                 "server=NEW-HOST\r\n"
                                                 "TIMEOUT=30\r\n"
                                                 "PORT=5433\r\n"
                                                 "\r\n"
                                                 "[AUTRE]\r\n"
                                                 "NOM=Pharmacie \xE9toile\r\n"
                                                 "\r\n"
                                                 "[DASHBOARD]\r\n"
                                                 "FIRST=0\r\n"
                                                 "[PARAMETRES]\r\n"
                                                 "PASSWORD=YWJj\r\n"));
}

// ---- Writing one key into a file as it stands: the whole file before and after ---------------------

struct WriteCase
{
    const char *name;
    // Before and after are raw bytes, so the mark, the encoding and the line ends are all compared
    // exactly.
    QByteArray before;
    const char *section;
    const char *key;
    const char *value;
    QByteArray after;
};

// Prints the case name in failure messages instead of the two byte arrays.
void PrintTo(const WriteCase &c, std::ostream *out)
{
    *out << c.name;
}

class SettingsWrite : public Settings, public ::testing::WithParamInterface<WriteCase>
{
};

// Besides the exact bytes, the test reads the key back. The default "-" differs from every value
// written, so a missed key shows.
TEST_P(SettingsWrite, GivesTheFileExpected)
{
    const WriteCase &c = GetParam();
    test::writeConfigFile(c.before);
    settings::writeString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString::fromUtf8(c.value));
    EXPECT_EQ(test::readConfigFile(), c.after);
    EXPECT_EQ(settings::readString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QStringLiteral("-")),
              QString::fromUtf8(c.value));
}

// Each test is named after its case; googletest accepts only letters, digits and underscores in
// these names, hence the underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsWrite,
    ::testing::Values(
        // A file edited by hand often ends without a line break: the new key must not be glued to
        // the last value ("SERVER=XPORT=5433").
        WriteCase{"new_key_after_a_last_line_without_end", "[VAELO_OFFICINE]\r\nSERVER=X", "VAELO_OFFICINE",
                  "PORT", "5433", "[VAELO_OFFICINE]\r\nSERVER=X\r\nPORT=5433\r\n"},
        WriteCase{"new_section_after_a_last_line_without_end", "[VAELO_OFFICINE]\nSERVER=X", "DASHBOARD",
                  "FIRST", "0", "[VAELO_OFFICINE]\nSERVER=X\n[DASHBOARD]\nFIRST=0\n"},
        // A file saved as "Unicode" stays UTF-16 with its mark, every other line kept.
        WriteCase{"utf16_new_key", utf16(QStringLiteral("; Élise\r\n[VAELO_OFFICINE]\r\nSERVER=SRV")),
                  "VAELO_OFFICINE", "PORT", "5433",
                  utf16(QStringLiteral("; Élise\r\n[VAELO_OFFICINE]\r\nSERVER=SRV\r\nPORT=5433\r\n"))},
        WriteCase{"utf16_replaced_key", utf16(QStringLiteral("[DASHBOARD]\nFIRST=1\n[X]\nY=\u20AC\n")),
                  "DASHBOARD", "FIRST", "0", utf16(QStringLiteral("[DASHBOARD]\nFIRST=0\n[X]\nY=\u20AC\n"))},
        WriteCase{"utf16_big_endian_new_section",
                  utf16(QStringLiteral("[VAELO_OFFICINE]\r\nSERVER=SRV\r\n"), QStringConverter::Utf16BE),
                  "PARAMETRES", "PASSWORD", "YWJj",
                  utf16(QStringLiteral("[VAELO_OFFICINE]\r\nSERVER=SRV\r\n[PARAMETRES]\r\nPASSWORD=YWJj\r\n"),
                        QStringConverter::Utf16BE)},
        // Half a character at the end of a broken UTF-16 file would put every later line out of step.
        WriteCase{"utf16_odd_last_byte", utf16(QStringLiteral("[DASHBOARD]\r\nFIRST=1")) + 'A',
                  "VAELO_OFFICINE", "PORT", "5433",
                  utf16(QStringLiteral("[DASHBOARD]\r\nFIRST=1\r\n[VAELO_OFFICINE]\r\nPORT=5433\r\n"))},
        WriteCase{"utf8_mark_kept", "\xEF\xBB\xBF[DASHBOARD]\r\nFIRST=1\r\n", "DASHBOARD", "FIRST", "0",
                  "\xEF\xBB\xBF[DASHBOARD]\r\nFIRST=0\r\n"}),
    [](const ::testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

// Line ends follow the file. A file with LF line ends gets LF on the added key and the added
// section too.
TEST_F(Settings, NewLinesFollowUnixLineEnds)
{
    test::writeConfigFile("[VAELO_OFFICINE]\nSERVER=SRV\n");
    settings::writeInt(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("PORT"), 5433);
    settings::writeBool(QStringLiteral("DASHBOARD"), QStringLiteral("FIRST"), false);
    EXPECT_EQ(test::readConfigFile(),
              QByteArray("[VAELO_OFFICINE]\nSERVER=SRV\nPORT=5433\n[DASHBOARD]\nFIRST=0\n"));
}

// Here a value holding CR LF and a section header is written as one key.
TEST_F(Settings, LineBreakInValueCannotAddKeys)
{
    settings::createFolder();
    settings::writeString(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("SERVER"),
                          QStringLiteral("SRV\r\n[PARAMETRES]\r\nPASSWORD=YWJj"));
    // The PASSWORD that the value tried to smuggle in is not found, so the read gives the default
    // "-".
    EXPECT_EQ(
        settings::readString(QStringLiteral("PARAMETRES"), QStringLiteral("PASSWORD"), QStringLiteral("-")),
        QStringLiteral("-"));
    // Only two line feeds are allowed, one for the section header and one for the SERVER line, so
    // the value's own line break never reached the file.
    EXPECT_EQ(test::readConfigFile().count('\n'), 2);
}

TEST_F(Settings, UnwritableFileGivesExactMessageAndKeepsDefaults)
{
    // toNativeSeparators shows the path with backslashes on Windows and with "/" elsewhere, as the
    // message must.
    const QString expected =
        QStringLiteral("Impossible d'écrire dans ") + QDir::toNativeSeparators(settings::filePath());

    // No settings folder (it could not be created at start): writes fail, reads give defaults.
    try {
        settings::writeString(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("SERVER"),
                              QStringLiteral("SRV"));
        // Reached only when the write did not throw.
        FAIL() << "the write should have failed";
    } catch (const ordilux::SettingsWriteError &error) {
        EXPECT_EQ(error.message(), expected);
    }
    // A failed write does not create the folder as a side effect.
    EXPECT_FALSE(settings::folderExists());

    // The file's place is taken by a folder: even an administrator cannot write it.
    ASSERT_TRUE(QDir().mkpath(settings::filePath()));
    try {
        settings::writeBool(QStringLiteral("DASHBOARD"), QStringLiteral("FIRST"), false);
        FAIL() << "the write should have failed";
    } catch (const ordilux::SettingsWriteError &error) {
        EXPECT_EQ(error.message(), expected);
    }
    // Reads treat the folder in the file's place like a missing file and give their defaults.
    EXPECT_TRUE(settings::readBool(QStringLiteral("DASHBOARD"), QStringLiteral("FIRST"), true));
    EXPECT_EQ(settings::readString(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("SERVER"),
                                   QStringLiteral("localhost")),
              QStringLiteral("localhost"));
}

TEST_F(Settings, HiddenOnlyClearsReadOnlyAndLeavesMissingFileMissing)
{
    // With the folder present but no file, setHiddenOnly must not create an empty file.
    settings::createFolder();
    settings::setHiddenOnly();
    EXPECT_FALSE(QFile::exists(settings::filePath()));

    test::writeConfigFile("[DASHBOARD]\r\nFIRST=0\r\n");
    // Leaves only read rights, which is the read-only state setHiddenOnly has to clear.
    QFile::setPermissions(settings::filePath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    settings::setHiddenOnly();
    // The owner may write again. This is the only permission checked.
    EXPECT_TRUE(QFile::permissions(settings::filePath()) & QFileDevice::WriteOwner);
    EXPECT_TRUE(QFile::exists(settings::filePath())) << "the file keeps its name";
    // Changing the rights must leave the content byte for byte as it was.
    EXPECT_EQ(test::readConfigFile(), QByteArray("[DASHBOARD]\r\nFIRST=0\r\n"));
}

} // namespace
