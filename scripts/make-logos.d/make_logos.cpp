// Draws the format logos (the format's caption on a coloured plate, 96 × 55,
// BMP as the default settings name them) and the application icon.
//   make_logos <output folder>

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// One plate per format: the file name written into the output folder, the caption as UTF-8, and a
// colour as a name QColor parses, such as "#e07b00".
struct Logo
{
    const char* file;
    const char* caption;
    const char* colour;
};

// clang-format off
constexpr Logo kLogos[] = {
    {"autoscout.bmp",     "AutoScout",      "#e07b00"},
    {"motoso.bmp",        "Motoso",         "#1f5fa8"},
    {"xautoteile.bmp",    "3x-Autoteile",   "#2e7d32"},
    {"renet.bmp",         "Renet",          "#6a1b9a"},
    {"ebay.bmp",          "EBay",           "#c62828"},
    {"zedor.bmp",         "Zedor",          "#00838f"},
    {"autoteileplus.bmp", "Autoteile Plus", "#455a64"},
    {"teilehaber.bmp",    "Teilehaber",     "#8d6e63"},
    {"atm.bmp",           "ATM",            "#283593"},
};
// clang-format on

bool drawLogo(const Logo& logo, const QString& folder)
{
    QImage image(96, 55, QImage::Format_RGB32);
    // RGB32 has no alpha, so this white fill is what shows in the 2-pixel margin around the
    // rounded plate.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(QLatin1String(logo.colour)));
    p.drawRoundedRect(QRectF(2, 2, 92, 51), 7, 7);
    // A translucent white outline 3 pixels inside the plate's edge.
    p.setPen(QPen(QColor(255, 255, 255, 140), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 5, 86, 45), 5, 5);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    const QString caption = QString::fromUtf8(logo.caption);
    // The largest size at which the caption fits on the plate, on one or two lines.
    const QRect box(8, 7, 80, 41);
    // Tries pixel sizes from 15 down to 6 and stops at the first that fits; if none fits, the loop
    // ends with the font left at 6 and the caption is drawn at that size anyway.
    for (int size = 15; size >= 6; --size) {
        font.setPixelSize(size);
        // With word wrap the measured rect is the space the wrapped, centred text takes inside
        // box; contains checks that it fits both in width and in height.
        const QRect needed = QFontMetrics(font).boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, caption);
        if (box.contains(needed)) {
            break;
        }
    }
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, caption);
    p.end();
    // folder already ends in '/', so plain concatenation gives the path; false when the BMP cannot
    // be written.
    return image.save(folder + QLatin1String(logo.file), "BMP");
}

bool drawIcon(const QString& folder)
{
    // ARGB, so the corners outside the rounded square stay transparent.
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0xa8));
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 40, 40);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(170);
    p.setFont(font);
    p.setPen(Qt::white);
    // The text box ends at x 208, which pushes the "P" to the left and leaves the lower right
    // corner for the arrow.
    p.drawText(QRect(8, 0, 200, 256), Qt::AlignCenter, QStringLiteral("P"));
    // An arrow out of the box: the export.
    QPen arrow(QColor(0xff, 0xb3, 0x00), 20, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(arrow);
    p.drawLine(QPointF(140, 210), QPointF(215, 135));
    // The head is a right angle whose corner (215, 135) is where the diagonal line ends.
    p.drawPolyline(QPolygonF({QPointF(170, 135), QPointF(215, 135), QPointF(215, 180)}));
    p.end();
    return image.save(folder + QStringLiteral("portelo.png"), "PNG");
}

} // namespace

int main(int argc, char* argv[])
{
    // Set before QGuiApplication is constructed, so the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    // Made absolute and given a trailing '/', which drawLogo and drawIcon rely on when they append
    // file names.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    QDir().mkpath(folder);
    bool ok = drawIcon(folder);
    for (const Logo& logo : kLogos) {
        // drawLogo comes before && ok, so every logo is still drawn after an earlier failure; the
        // exit code is 1 if any image failed.
        ok = drawLogo(logo, folder) && ok;
    }
    return ok ? 0 : 1;
}
