/*
 * Saves a widget's current look as a PNG file.
 */
#include "ui/widget_services.h"

#include "core/errors.h"
#include "core/file_saving.h"

#include <QBuffer>
#include <QPixmap>
#include <QWidget>

namespace ordilux {

void saveControlPicture(QWidget *control, const QString &path)
{
    // A null control throws instead of producing an empty picture.
    if (!control)
        throw AppError(QStringLiteral("Aucun contrôle à enregistrer."));
    const QPixmap picture = control->grab();
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Encoding into memory first means a failed conversion throws before the file is touched.
        if (!picture.save(&buffer, "PNG"))
            throw AppError(QStringLiteral("L'image ne peut pas être convertie en PNG."));
    }
    saveFileOrThrow(path, png);
}

} // namespace ordilux
