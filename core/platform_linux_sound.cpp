#include "core/platform.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include <map>

namespace ordilux::platform {

void playWave(const QString &resourcePath, const QByteArray &)
{
    auto *app = QCoreApplication::instance();
    if (!app || QMediaDevices::audioOutputs().isEmpty())
        return;

    // One effect per sound, owned by the application and loaded once: switching the source of a
    // single effect while its previous sample still loads leaves the new sound silent.
    static std::map<QString, QPointer<QSoundEffect>> effects;
    QPointer<QSoundEffect> &effect = effects[resourcePath];
    if (!effect) {
        effect = new QSoundEffect(app);
        effect->setSource(QUrl(QStringLiteral("qrc") + resourcePath));
    }
    for (const auto &[otherPath, other] : effects) {
        if (other)
            other->stop();
    }
    effect->play();
}

} // namespace ordilux::platform
