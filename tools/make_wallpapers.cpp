// Draws the wallpapers shipped with the program: quiet landscapes (sky gradient, sun or moon,
// layered hills) in 18 colour moods. Run once; its JPEGs are committed under
// resources/wallpapers/.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cmath>

namespace {

// The four colours one wallpaper is drawn from: the sky gradient's two ends, the colour the hills
// move towards, and the sun disc with its glow.
struct Mood {
    QColor skyTop;
    QColor skyBottom;
    QColor hills;
    QColor sun;
};

QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// A filled hill shape: the outline starts at the bottom-left corner, follows a wavy line sampled
// every 8 px and comes back down at the bottom-right. The three sines' weights add up to 1, so the
// crest stays within base ± amplitude.
QPainterPath ridge(QRandomGenerator &random, int width, int height, double base, double amplitude)
{
    QPainterPath path(QPointF(0, height));
    // Two draws from the shared generator per ridge, so the order of calls decides every later
    // shape.
    const double phase = random.bounded(6.28);
    const double frequency = 1.5 + random.bounded(2.0);
    for (int x = 0; x <= width; x += 8) {
        const double t = double(x) / width;
        const double y = base - amplitude * (0.6 * std::sin(t * frequency * 3.14159 + phase) +
                                             0.3 * std::sin(t * frequency * 7.3 + phase * 2) +
                                             0.1 * std::sin(t * 23.0 + phase));
        path.lineTo(x, y);
    }
    path.lineTo(width, height);
    path.closeSubpath();
    return path;
}

// Paints in order the sky, the glow, the sun, then four hill layers, each layer covering the ones
// before it where they overlap.
QImage wallpaper(const Mood &mood, int index)
{
    const int width = 1280;
    const int height = 800;
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, mood.skyTop);
    sky.setColorAt(1, mood.skyBottom);
    painter.fillRect(image.rect(), sky);

    // Seeded from the index alone, so running the tool again draws the same picture for each mood;
    // index 1 gives seed 7936.
    QRandomGenerator random(quint32(index * 7919 + 17));
    // The sun lands in the middle 60% across and between 18% and 38% of the height down.
    const QPointF sunCentre(width * (0.2 + random.bounded(0.6)),
                            height * (0.18 + random.bounded(0.2)));
    QRadialGradient glow(sunCentre, 260);
    QColor halo = mood.sun;
    halo.setAlpha(90);
    glow.setColorAt(0, halo);
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(image.rect(), glow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mood.sun);
    painter.drawEllipse(sunCentre, 38, 38);

    // Layer bases sit at 0.5, 0.62, 0.74 and 0.86 of the height with amplitudes from 0.12 down to
    // 0.06, so on 800 px the last layer waves 48 px about 688.
    for (int layer = 0; layer < 4; ++layer) {
        const double t = (layer + 1) / 4.0;
        // The colour goes from a 35% hill-tinted sky colour towards the full hill colour as t
        // rises from 0.25 to 1.
        painter.setBrush(mix(mix(mood.skyBottom, mood.hills, 0.35), mood.hills, t));
        painter.drawPath(ridge(random, width, height, height * (0.5 + 0.12 * layer),
                               height * (0.12 - 0.02 * layer)));
    }
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    // Output goes to the directory given as the first argument, else to the current one.
    const QString directory = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const Mood moods[] = {
        {QColor(0x7F, 0xB3, 0xD5), QColor(0xEA, 0xF2, 0xF8), QColor(0x2E, 0x4A, 0x3D),
         QColor(0xFF, 0xF5, 0xD7)},
        {QColor(0xF5, 0xB0, 0x41), QColor(0xFD, 0xEB, 0xD0), QColor(0x6E, 0x2C, 0x00),
         QColor(0xFF, 0xE0, 0x8A)},
        {QColor(0x1B, 0x26, 0x31), QColor(0x5D, 0x6D, 0x7E), QColor(0x0B, 0x11, 0x18),
         QColor(0xF4, 0xF6, 0xF7)},
        {QColor(0xA9, 0xCC, 0xE3), QColor(0xF9, 0xE7, 0x9F), QColor(0x35, 0x5E, 0x3B),
         QColor(0xFF, 0xFF, 0xF0)},
        {QColor(0xD7, 0xBD, 0xE2), QColor(0xFA, 0xDB, 0xD8), QColor(0x4A, 0x23, 0x5A),
         QColor(0xFF, 0xF0, 0xE0)},
        {QColor(0x85, 0xC1, 0xE9), QColor(0xD6, 0xEA, 0xF8), QColor(0x1A, 0x52, 0x76),
         QColor(0xFF, 0xFF, 0xFF)},
        {QColor(0xE5, 0x98, 0x66), QColor(0xF6, 0xDD, 0xCC), QColor(0x4D, 0x2B, 0x1D),
         QColor(0xFF, 0xE4, 0xB5)},
        {QColor(0x73, 0xC6, 0xB6), QColor(0xE8, 0xF8, 0xF5), QColor(0x0E, 0x62, 0x51),
         QColor(0xFF, 0xFD, 0xE7)},
        {QColor(0x2C, 0x3E, 0x50), QColor(0xE6, 0x7E, 0x22), QColor(0x17, 0x20, 0x2A),
         QColor(0xFF, 0xD2, 0x7F)},
        {QColor(0xAE, 0xD6, 0xF1), QColor(0xFE, 0xF9, 0xE7), QColor(0x7D, 0x66, 0x08),
         QColor(0xFF, 0xFF, 0xFF)},
        {QColor(0xBB, 0x8F, 0xCE), QColor(0xF5, 0xEE, 0xF8), QColor(0x2E, 0x40, 0x53),
         QColor(0xFD, 0xF2, 0xE9)},
        {QColor(0x5D, 0xAD, 0xE2), QColor(0xFD, 0xFE, 0xFE), QColor(0x1D, 0x83, 0x48),
         QColor(0xFF, 0xF9, 0xC4)},
        {QColor(0xF1, 0x94, 0x8A), QColor(0xFD, 0xED, 0xEC), QColor(0x64, 0x1E, 0x16),
         QColor(0xFF, 0xF3, 0xE0)},
        {QColor(0x34, 0x49, 0x5E), QColor(0xAA, 0xB7, 0xB8), QColor(0x1C, 0x28, 0x33),
         QColor(0xEA, 0xED, 0xED)},
        {QColor(0x76, 0xD7, 0xC4), QColor(0xFE, 0xF5, 0xE7), QColor(0x11, 0x78, 0x64),
         QColor(0xFF, 0xFF, 0xFF)},
        {QColor(0xF8, 0xC4, 0x71), QColor(0xFE, 0xF9, 0xE7), QColor(0x78, 0x42, 0x12),
         QColor(0xFF, 0xFF, 0xF0)},
        {QColor(0x95, 0xA5, 0xA6), QColor(0xF2, 0xF4, 0xF4), QColor(0x4D, 0x56, 0x56),
         QColor(0xFD, 0xFE, 0xFE)},
        {QColor(0x48, 0xC9, 0xB0), QColor(0xD4, 0xEF, 0xDF), QColor(0x14, 0x5A, 0x32),
         QColor(0xFF, 0xFD, 0xE7)},
    };
    int index = 1;
    for (const Mood &mood : moods) {
        // Names run 01.jpg, 02.jpg and so on, zero-padded to two digits, matching the seed index.
        const QString path =
            QStringLiteral("%1/%2.jpg").arg(directory).arg(index, 2, 10, QLatin1Char('0'));
        // JPEG quality 72; the first file that cannot be written stops the run with exit code 1,
        // leaving the files already saved.
        if (!wallpaper(mood, index).save(path, "JPEG", 72))
            return 1;
        ++index;
    }
    return 0;
}
