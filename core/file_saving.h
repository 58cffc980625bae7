#pragma once
// Every file the program writes (exports, pictures, PDF files, the settings file) is written the
// same way: into a temporary file beside it, renamed over the earlier file only once every byte
// has reached the disk. A failure at any step leaves the earlier file whole and no temporary
// file behind, and the user is told in French what could not be written, where and why.
#include <QByteArray>
#include <QString>

#include <optional>

namespace ordilux {

// Why a file could not be written.
enum class FileProblem
{
    MissingFolder,    // the folder it goes into does not exist
    NoRight,          // the folder or the earlier file may not be written
    DiskFull,         // no room left on the disk
    FolderOfThatName, // a folder already bears the file's name
    Other             // the system refused the write for another reason
};

// Writes the bytes to path as described above; nothing when the file was written, otherwise why
// it was not.
std::optional<FileProblem> saveFile(const QString &path, const QByteArray &bytes);

// "Impossible d'enregistrer le fichier « <path> »." and, on the next line, the reason.
QString fileProblemMessage(const QString &path, FileProblem problem);

// saveFile(); a failure throws AppError with fileProblemMessage().
void saveFileOrThrow(const QString &path, const QByteArray &bytes);

// Creates the folder and every missing level above it, each new level readable and writable by
// its owner only. Existing levels are left as they are; a failure is left to the write that
// follows, which reports it.
void createOwnerOnlyFolder(const QString &path);

} // namespace ordilux
