#pragma once
// What differs between Linux and Windows, one concern per file: core/platform_<system>_<concern>.cpp,
// chosen by the build for its target. The rest of the program calls the services of
// desktop_services.h and settings.h, which rest on these.
#include <QByteArray>
#include <QString>

namespace ordilux::platform {

// folders: the per-user local application-data folder and the Desktop, without trailing separator.
QString localAppDataFolder();
QString desktopFolder();

// files
// Whether the file carries the hidden attribute (never on Linux, which has none).
bool isHiddenFile(const QString &path);
// Marks the file hidden and clears its other attributes (read-only among them); on Linux, where
// a leading dot would change its name, it only loses a read-only state.
void setHiddenFile(const QString &path);
// Whether people other than this user may read or write the file (libpq then ignores a password
// file on Linux; Windows does not check, so never there).
bool othersMayReadFile(const QString &path);
// Whether nobody but this user can put a file into the folder.
bool isPrivateFolder(const QString &path);

// processes: the updater's termination.
// True when a top-level window with exactly this title exists on the desktop; false where the
// platform gives no way to tell.
bool topLevelWindowExists(const QString &title);
// Ends every process whose executable file name (or whole path) is `name`, letters a-z in any
// case; non-zero when the last termination done succeeded, zero when none.
int terminateProcessByName(const QString &name);
// The rule both systems share: the executable's file name, or the whole text, equals the name with
// letters a-z in any case (as the process list of Windows compares them).
bool executableMatches(const QString &executable, const QString &name);

// sound: plays a WAV resource (its path in the resources and its bytes) asynchronously; a new
// sound stops the one playing; a machine without audio plays nothing.
void playWave(const QString &resourcePath, const QByteArray &bytes);

// shell: opens a local file or a web address with the desktop's default program.
void openWithDesktop(const QString &pathOrUrl, bool isAddress);

// instance: the local server name of the single-instance channel, and leave to the first copy the
// right to come to the front (the copy the user just started holds it).
QString localServerName(const QString &privateFolder, const QString &key);
void allowFirstCopyToComeForward();

} // namespace ordilux::platform
