#include "core/platform.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace ordilux::platform {

bool isHiddenFile(const QString &)
{
    return false;
}

void setHiddenFile(const QString &path)
{
    // No hidden attribute here, and a leading dot would change the file's name: the file keeps
    // its name and only loses a read-only state, as clearing the other attributes does on Windows.
    QFile file(path);
    if (file.exists())
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

bool othersMayReadFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    return bool(info.permissions() & others);
}

bool isPrivateFolder(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return false;
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return status.st_uid == ::geteuid() && !(status.st_mode & (S_IWGRP | S_IWOTH));
}

} // namespace ordilux::platform
