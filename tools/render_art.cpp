// Renders the drawings of resources/art/ into the PNG pictures of resources/pictures/ at the
// sizes the windows show them, keeping their transparency:
//   ordilux_render_art resources/art resources/pictures
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: ordilux_render_art ART_DIR PICTURES_DIR\n");
        return 2;
    }
    const QString artDir = QString::fromLocal8Bit(argv[1]);
    const QString pictureDir = QString::fromLocal8Bit(argv[2]);

    struct Picture
    {
        const char *name;
        int width;
        int height;
    };
    const Picture pictures[] = {
        {"splash", 400, 240}, {"about", 86, 86}, {"config", 128, 128}, {"logo", 320, 80}};

    int failures = 0;
    for (const Picture &p : pictures) {
        const QString name = QString::fromLatin1(p.name);
        QSvgRenderer renderer(artDir + u'/' + name + QStringLiteral(".svg"));
        if (!renderer.isValid()) {
            std::fprintf(stderr, "%s.svg: not a valid drawing\n", p.name);
            ++failures;
            continue;
        }
        QImage image(p.width, p.height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            renderer.render(&painter, QRectF(0, 0, p.width, p.height));
        }
        const QImage out = image.convertToFormat(QImage::Format_ARGB32);
        if (!out.save(pictureDir + u'/' + name + QStringLiteral(".png"), "PNG")) {
            std::fprintf(stderr, "%s.png: cannot be written\n", p.name);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
