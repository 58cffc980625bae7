#pragma once
// Records what the program asks the desktop to open ("file" addresses) instead of starting a
// viewer, while it exists.
#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace ordilux::test {

class OpenedFiles : public QObject
{
    Q_OBJECT
public:
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList paths;
public Q_SLOTS:
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

} // namespace ordilux::test
