#pragma once
// The small desktop services the rest of the program calls.
#include "core/product.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace ordilux {

enum class SpecialFolder
{
    LocalAppData,
    Desktop
};
// The folder's path without trailing separator; not checked.
QString specialFolder(SpecialFolder folder);

// The file version of a program file formatted with four integer placeholders ("%d.%d.%d.%d");
// the empty path means the running program. The empty text when the file carries no version.
QString versionText(const QString &filePath, const QString &format);

// A stored resource by name, found without regard to case. Throws ResourceError when missing.
QByteArray loadResourceBytes(const QString &name);
// A stored text resource, its lines re-joined with CR LF after every line, the last included.
QString loadResourceText(const QString &name);
// The text of a resource's bytes: a byte-order mark chooses the encoding, otherwise Latin-1;
// lines end at CR LF, LF or CR and are re-joined with CR LF after every line.
QString resourceTextFromBytes(const QByteArray &bytes);

// Plays a WAV resource asynchronously; a new sound stops the one playing. Throws ResourceError
// when the resource does not exist; a machine without audio device plays nothing.
void playSound(const QString &resourceName);
// Hears the name of every sound started, whether or not the machine can play it (tests record
// which sound a step played); an empty function removes it.
void setSoundListener(std::function<void(const QString &resourceName)> listener);

// Terminates every process whose executable is named `name` (file-name part or whole text,
// case of a-z ignored). Non-zero when the last termination done succeeded, zero when none.
int terminateProcessByName(const QString &name);
// True when a top-level window with exactly this title exists on the desktop; false where the
// platform gives no way to tell (a session without a window system).
bool topLevelWindowExists(const QString &title);

// "Screenshot_yyyy-mm-dd-hhnnss.png" for the given local moment.
QString captureFileName(const QDateTime &moment);
// <desktop>/Ordilux
QString captureFolder();

// Opens a file or a web address with the desktop's default program ("OPEN").
void openWithShell(const QString &pathOrUrl);

} // namespace ordilux
