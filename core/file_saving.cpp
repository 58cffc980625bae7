#include "core/file_saving.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <utility>

namespace ordilux {

namespace {

enum class Step
{
    Open,
    Write
};

// Less room than this left on the disk after a failed write: the disk is full. Room is counted
// in whole blocks, so a few free bytes do not make a file fit.
constexpr qint64 blockRoom = 64 * 1024;

FileProblem diagnose(const QString &path, Step step, QFileDevice::FileError error, qint64 size)
{
    const QFileInfo file(path);
    if (file.isDir())
        return FileProblem::FolderOfThatName;
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return FileProblem::MissingFolder;
    // The rights before the room: a read-only disk has no room left either, yet deleting files
    // would not make the write possible.
    const QStorageInfo storage(folder.absoluteFilePath());
    if (!folder.isWritable() || (file.exists() && !file.isWritable()) ||
        (storage.isValid() && storage.isReadOnly()))
        return FileProblem::NoRight;
    if (error == QFileDevice::ResourceError)
        return FileProblem::DiskFull;
    if (storage.isValid() && storage.isReady() && storage.bytesTotal() > 0 &&
        storage.bytesAvailable() < size + blockRoom)
        return FileProblem::DiskFull;
    // The temporary file could not even be created beside the earlier one.
    if (step == Step::Open)
        return FileProblem::NoRight;
    return FileProblem::Other;
}

} // namespace

std::optional<FileProblem> saveFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return diagnose(path, Step::Open, file.error(), bytes.size());
    // A small write stays in the file's buffer and fails only when flushed; commit() would flush
    // it, lose the failure and rename a short file over the earlier one. So everything is flushed
    // and checked here, and the write is cancelled on any failure.
    const bool written =
        file.write(bytes) == bytes.size() && file.flush() && file.error() == QFileDevice::NoError;
    if (!written) {
        const QFileDevice::FileError error = file.error();
        file.cancelWriting();
        return diagnose(path, Step::Write, error, bytes.size());
    }
    if (!file.commit())
        return diagnose(path, Step::Write, file.error(), bytes.size());
    return std::nullopt;
}

QString fileProblemMessage(const QString &path, FileProblem problem)
{
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    QString reason;
    switch (problem) {
    case FileProblem::MissingFolder:
        reason = QStringLiteral("Le dossier « %1 » n'existe pas.").arg(folder);
        break;
    case FileProblem::NoRight:
        reason = QStringLiteral(
                     "Vous n'avez pas le droit d'écrire dans le dossier « %1 » ou d'y remplacer ce fichier.")
                     .arg(folder);
        break;
    case FileProblem::DiskFull:
        reason = QStringLiteral("Le disque est plein.");
        break;
    case FileProblem::FolderOfThatName:
        reason = QStringLiteral("Un dossier porte déjà ce nom.");
        break;
    case FileProblem::Other:
        reason = QStringLiteral("L'écriture sur le disque a échoué.");
        break;
    }
    return QStringLiteral("Impossible d'enregistrer le fichier « %1 ».\r\n").arg(native) + reason;
}

void saveFileOrThrow(const QString &path, const QByteArray &bytes)
{
    if (const std::optional<FileProblem> problem = saveFile(path, bytes))
        throw AppError(fileProblemMessage(path, *problem));
}

void createOwnerOnlyFolder(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList missing;
    for (QString level = absolute; !QFileInfo::exists(level);) {
        missing.prepend(level);
        const QString parent = QFileInfo(level).absolutePath();
        if (parent == level)
            break;
        level = parent;
    }
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString &level : std::as_const(missing))
        if (!QDir().mkdir(level, ownerOnly))
            return;
}

} // namespace ordilux
