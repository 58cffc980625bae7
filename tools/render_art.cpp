// Renders the drawings of resources/art/ into the PNG pictures of resources/pictures/ at the
// sizes the windows show them, keeping their transparency:
//   ordilux_render_art resources/art resources/pictures
// and, for the desktop entry of the package, one square icon of a drawing at one size:
//   ordilux_render_art --icon resources/art/about.svg ordilux.png 48
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

bool render(const QString &svgPath, const QString &pngPath, int width, int height)
{
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: not a valid drawing\n", qPrintable(svgPath));
        return false;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        renderer.render(&painter, QRectF(0, 0, width, height));
    }
    const QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (!out.save(pngPath, "PNG")) {
        std::fprintf(stderr, "%s: cannot be written\n", qPrintable(pngPath));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--icon") {
        const int size = QByteArray(argv[4]).toInt();
        if (size <= 0)
            return 2;
        return render(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), size, size) ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: ordilux_render_art ART_DIR PICTURES_DIR | --icon SVG PNG SIZE\n");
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
        if (!render(artDir + u'/' + name + QStringLiteral(".svg"),
                    pictureDir + u'/' + name + QStringLiteral(".png"), p.width, p.height))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
