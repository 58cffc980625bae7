#pragma once
// The settings file config.ini in the settings folder (<local application data>/Ordilux).
// Every call opens the file, reads or writes one key and closes it: nothing is cached.
// Sections and keys are matched without regard to case; values are read trimmed.
#include <QByteArray>
#include <QString>

#include <optional>

namespace ordilux::settings {

QString folderPath(); // <local application data>/Ordilux, no trailing separator
QString filePath();   // folderPath() + "/config.ini"

bool folderExists();
void createFolder(); // with any missing level above it; failures are left to the next write

QString readString(const QString &section, const QString &key, const QString &defaultValue);
// A missing key or a text that is not a decimal integer gives the default.
int readInt(const QString &section, const QString &key, int defaultValue);
// Read as an integer (default 1 or 0); any non-zero integer is true.
bool readBool(const QString &section, const QString &key, bool defaultValue);

// Writes keep every other line of the file as it was and replace the file atomically.
// Failure: SettingsWriteError "Impossible d'écrire dans " + filePath().
void writeString(const QString &section, const QString &key, const QString &value);
void writeInt(const QString &section, const QString &key, int value);
void writeBool(const QString &section, const QString &key, bool value);

// The same on a file's bytes in memory, as the calls above use them between reading and saving.
// A byte-order mark (UTF-8, UTF-16 little or big endian) chooses the encoding; without one the
// bytes are UTF-8. A write keeps every other line byte for byte and writes the new line in the
// file's own encoding and line ends.
std::optional<QString> valueInContent(const QByteArray &content, const QString &section, const QString &key);
QByteArray contentWithValue(const QByteArray &content, const QString &section, const QString &key,
                            const QString &value);

// Marks the file hidden and nothing else; a missing file stays missing, failures are ignored.
void setHiddenOnly();

} // namespace ordilux::settings
