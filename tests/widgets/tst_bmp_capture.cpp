/*
 * Exercises the BMP writer and the capture helpers: pictures are turned into 16-, 24- or 32-bit
 * bitmaps with bitmapWithDepth, serialised by bmpFileBytes, and checked byte by byte against the
 * BMP header layout and then read back by Qt and, where installed, by ImageMagick. The copy and
 * capture tests cover copyRegion with and without a target, captureRegionBmp on a shown window
 * with optional right and bottom edges, and the null or empty results for missing, hidden or
 * minimised windows. Every pixel check relies on the patterned picture, whose channels survive a
 * 5-bit round trip unchanged.
 */
#include "widgets/bmp_encoder.h"
#include "widgets/screen_capture.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

// A picture whose every pixel differs from its neighbours, with colours a 5-bit channel keeps
// exactly (multiples of 8), so a row or a channel out of place shows.
QImage patterned(int width, int height)
{
    // RGB32 matches the format a read-back image is converted to, so the two QImages compare equal
    // pixel for pixel; for example pixel (7,0) is (56,8,168), each a multiple of 8.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 8) % 256, (y * 64 + 8) % 256, ((x + y) * 24) % 256));
    }
    return picture;
}

// BMP header fields are little-endian, so each field is decoded from the given byte offset
// whatever the host's byte order.
quint32 field32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 field16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

class BmpCaptureTest : public QObject {
    Q_OBJECT

private slots:
    void fileLayout_data();
    void fileLayout();
    void rowsRunBottomUp();
    void readByImageMagick_data();
    void readByImageMagick();
    void refusesWhatHasNoPicture();
    void copyRegion_data();
    void copyRegion();
    void regionOfAWindow_data();
    void regionOfAWindow();
    void hiddenOrMinimisedWindowGivesNothing();
};

void BmpCaptureTest::fileLayout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("rowBytes");
    QTest::addColumn<int>("fileSize");
    // Each row is padded to a multiple of 4 bytes: 101 pixels × 2 bytes = 202, padded to 204; 204
    // × 3 rows = 612, plus the 54-byte headers gives 666.
    QTest::newRow("16-bit, padded by two") << 101 << 3 << 16 << 204 << 666;
    QTest::newRow("16-bit 100 wide") << 100 << 50 << 16 << 200 << 54 + 200 * 50;
    // 5 pixels × 3 bytes = 15, padded to 16; two rows give 32 bytes of pixels.
    QTest::newRow("24-bit, padded by one") << 5 << 2 << 24 << 16 << 54 + 32;
    QTest::newRow("24-bit, no padding") << 4 << 1 << 24 << 12 << 54 + 12;
    QTest::newRow("32-bit") << 3 << 2 << 32 << 12 << 54 + 24;
    // One 16-bit pixel is 2 bytes, padded to 4, so the file is 54 + 4 = 58 bytes.
    QTest::newRow("16-bit one pixel") << 1 << 1 << 16 << 4 << 58;
}

// The headers say what the file holds, and the pixels read back through Qt's own BMP reader.
void BmpCaptureTest::fileLayout()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, depth);
    QFETCH(int, rowBytes);
    QFETCH(int, fileSize);
    const QImage picture = patterned(width, height);
    QCOMPARE(bmpRowBytes(width, depth), rowBytes);
    const QByteArray bytes = bmpFileBytes(bitmapWithDepth(picture, depth));
    QCOMPARE(bytes.size(), fileSize);
    // Header offsets checked below: 2 file size, 6 reserved, 10 start of pixels (14-byte file
    // header plus 40-byte info header = 54), 14 info header size, 18 and 22 width and height, 28
    // bits per pixel, 30 compression (0 means none) and 34 the size of the pixel data including
    // row padding.
    QCOMPARE(bytes.left(2), "BM"_ba);
    QCOMPARE(field32(bytes, 2), quint32(fileSize));
    QCOMPARE(field32(bytes, 6), 0u);
    QCOMPARE(field32(bytes, 10), 54u);
    QCOMPARE(field32(bytes, 14), 40u);
    QCOMPARE(field32(bytes, 18), quint32(width));
    QCOMPARE(field32(bytes, 22), quint32(height));
    QCOMPARE(field16(bytes, 28), quint16(depth));
    QCOMPARE(field32(bytes, 30), 0u);
    QCOMPARE(field32(bytes, 34), quint32(rowBytes * height));

    QBuffer buffer;
    buffer.setData(bytes);
    // The format is named so the reader does not have to guess it from the buffer's contents.
    QImageReader reader(&buffer, "bmp");
    const QImage read = reader.read();
    QVERIFY2(!read.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(read.size(), QSize(width, height));
    // Exact equality holds even at 16 bits because every channel of the patterned picture is a
    // multiple of 8 and Qt widens a 5-bit channel by shifting.
    QCOMPARE(read.convertToFormat(QImage::Format_RGB32), picture);
}

// The first row of the file is the picture's bottom row, and a 16-bit pixel is 0RRRRRGGGGGBBBBB.
void BmpCaptureTest::rowsRunBottomUp()
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    picture.setPixel(0, 1, qRgb(0, 0, 255));
    picture.setPixel(1, 1, qRgb(0, 255, 0));
    picture.setPixel(2, 1, qRgb(255, 255, 255));
    const QByteArray bytes = bmpFileBytes(bitmapWithDepth(picture, 16));
    // Three 16-bit pixels take 6 bytes, padded to 8 per row; two rows make 16 bytes after the
    // 54-byte headers.
    QCOMPARE(bytes.size(), 54 + 2 * 8);
    QCOMPARE(field16(bytes, 54), quint16(0x001f)); // bottom left: blue
    QCOMPARE(field16(bytes, 56), quint16(0x03e0)); // green
    QCOMPARE(field16(bytes, 58), quint16(0x7fff)); // white
    QCOMPARE(field16(bytes, 60), quint16(0x0000)); // padding
    // The second file row begins at 54 + 8 = 62; red is 31 shifted into bits 10 to 14, which is
    // 0x7c00.
    QCOMPARE(field16(bytes, 62), quint16(0x7c00)); // top left: red
}

void BmpCaptureTest::readByImageMagick_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("16") << 16;
    QTest::newRow("24") << 24;
    QTest::newRow("32") << 32;
}

// Another reader than Qt's agrees on the size and the pixels.
void BmpCaptureTest::readByImageMagick()
{
    QFETCH(int, depth);
    // findExecutable searches PATH, so the test is skipped rather than failed where identify is
    // absent.
    const QString identify = QStandardPaths::findExecutable(u"identify"_s);
    if (identify.isEmpty())
        QSKIP("ImageMagick's identify is not installed");
    QTemporaryDir directory;
    const QString file = directory.filePath(u"picture.bmp"_s);
    const QImage picture = patterned(101, 3);
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bmpFileBytes(bitmapWithDepth(picture, depth)));
    out.close();

    QProcess process;
    // The size, then the colour of two pixels away from the corners.
    process.start(identify, {u"-format"_s, u"%w %h %[pixel:p{7,0}] %[pixel:p{100,2}]"_s, file});
    // Waits up to 30 seconds; a timeout or a non-zero exit fails the row.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    // The output is four space-separated fields: width, height and the two pixel colours.
    const QStringList answer = QString::fromUtf8(process.readAllStandardOutput()).split(u' ');
    QCOMPARE(answer.size(), 4);
    QCOMPARE(answer.at(0), u"101"_s);
    QCOMPARE(answer.at(1), u"3"_s);
    // ImageMagick widens a 5-bit channel to 8 bits by scaling (7 -> 57), Qt by shifting (7 -> 56):
    // the 5 bits must agree.
    const int keptBits = depth == 16 ? 5 : 8;
    // Drops the bits the file cannot hold: pixel (7,0) is (56,8,168), which at 16 bits shifts by 3
    // to (7,1,21).
    const auto channels = [keptBits](QRgb colour) {
        const int shift = 8 - keptBits;
        return QList<int>{qRed(colour) >> shift, qGreen(colour) >> shift, qBlue(colour) >> shift};
    };
    const auto read = [&](const QString &text) {
        // "srgb(r,g,b)", or a colour's name (black, white) where it has one.
        const QStringList parts = QString(text).remove(u"srgb("_s).remove(u')').split(u',');
        // Three comma-separated parts mean an srgb triple; anything else is parsed as a colour
        // name.
        const QRgb colour =
            parts.size() == 3 ? qRgb(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt())
                              : QColor::fromString(text).rgb();
        // Reverses the scaling by 31/255 and rounds: 57 × 31 / 255 ≈ 6.93 rounds to 7, matching
        // the shifted value from Qt's side.
        if (keptBits == 5) // back from ImageMagick's scaling to the 5 bits the file holds
            return QList<int>{qRound(qRed(colour) * 31 / 255.0),
                              qRound(qGreen(colour) * 31 / 255.0),
                              qRound(qBlue(colour) * 31 / 255.0)};
        return QList<int>{qRed(colour), qGreen(colour), qBlue(colour)};
    };
    QCOMPARE(read(answer.at(2)), channels(picture.pixel(7, 0)));
    QCOMPARE(read(answer.at(3)), channels(picture.pixel(100, 2)));
}

void BmpCaptureTest::refusesWhatHasNoPicture()
{
    // A null picture, an unsupported depth such as 8 and a zero width all give empty or zero
    // results, and the capture helpers give null pictures for a null window.
    QVERIFY(bmpFileBytes(QImage()).isEmpty());
    QVERIFY(bitmapWithDepth(patterned(2, 2), 8).isNull());
    QCOMPARE(bmpRowBytes(10, 8), 0);
    QCOMPARE(bmpRowBytes(0, 16), 0);
    QVERIFY(captureWindow(nullptr).isNull());
    QVERIFY(captureScreen(nullptr, 16).isNull());
}

void BmpCaptureTest::copyRegion_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QPoint>("targetAt");
    QTest::addColumn<bool>("intoTarget");
    QTest::newRow("new picture") << QRect(3, 1, 4, 2) << QPoint(0, 0) << false;
    // The 4×2 region is pasted at (2,5) of the 12×8 target, covering columns 2 to 5 and rows 5 to
    // 6.
    QTest::newRow("into a target") << QRect(3, 1, 4, 2) << QPoint(2, 5) << true;
}

void BmpCaptureTest::copyRegion()
{
    QFETCH(QRect, region);
    QFETCH(QPoint, targetAt);
    QFETCH(bool, intoTarget);
    const QImage source = patterned(10, 4);
    QImage target(12, 8, QImage::Format_RGB32);
    target.fill(Qt::white);
    const QImage copy =
        cxycg::copyRegion(source, region.left(), region.top(), region.width(), region.height(),
                          intoTarget ? &target : nullptr, targetAt.x(), targetAt.y());
    // With a target the result has the target's size; without one it is just the region, placed at
    // (0,0).
    QCOMPARE(copy.size(), intoTarget ? target.size() : region.size());
    for (int y = 0; y < region.height(); ++y) {
        for (int x = 0; x < region.width(); ++x) {
            QCOMPARE(copy.pixel(targetAt + QPoint(x, y)),
                     source.pixel(region.topLeft() + QPoint(x, y)));
        }
    }
    if (intoTarget) {
        // The target itself is changed in place and returned, while (0,0) lies outside the pasted
        // area and keeps its white fill.
        QCOMPARE(target, copy);
        QCOMPARE(copy.pixel(0, 0), qRgb(255, 255, 255));
    }
}

void BmpCaptureTest::regionOfAWindow_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<QSize>("size");
    // -1 leaves the edge out.
    QTest::newRow("a part") << 10 << 5 << 110 << 55 << QSize(100, 50);
    // With no right or bottom edge the region runs to the window's edges: 200 − 20 = 180 and 120 −
    // 10 = 110.
    QTest::newRow("edges left out") << 20 << 10 << -1 << -1 << QSize(180, 110);
    // A right or bottom edge before the left or top edge is treated as left out, giving the same
    // 180×110.
    QTest::newRow("edges inverted") << 20 << 10 << 5 << 2 << QSize(180, 110);
}

// A 16-bit picture of part of a window: the size the edges say, the window's own pixels.
void BmpCaptureTest::regionOfAWindow()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, right);
    QFETCH(int, bottom);
    QFETCH(QSize, size);
    QLabel window;
    window.setAutoFillBackground(true);
    // Each channel of #f80800 is a multiple of 8 (248, 8, 0), so it survives 16 bits as (31, 1, 0)
    // and reads back unchanged.
    window.setStyleSheet(u"background: #f80800"_s);
    window.resize(200, 120);
    window.show();
    // Until the window is exposed there is nothing to capture, as the next test shows for a window
    // never shown.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QByteArray bytes =
        captureRegionBmp(&window, left, top, right < 0 ? std::nullopt : std::optional(right),
                         bottom < 0 ? std::nullopt : std::optional(bottom));
    QCOMPARE(field16(bytes, 28), quint16(16));
    // For 180 wide a 16-bit row is 360 bytes, already a multiple of 4, so the file is 54 + 360 ×
    // 110 = 39654 bytes.
    QCOMPARE(qint64(bytes.size()), 54 + bmpRowBytes(size.width(), 16) * size.height());
    const QImage read = QImage::fromData(bytes, "BMP");
    QCOMPARE(read.size(), size);
    QCOMPARE(read.pixel(0, 0), qRgb(0xf8, 0x08, 0x00));
}

void BmpCaptureTest::hiddenOrMinimisedWindowGivesNothing()
{
    QLabel window(u"窗口"_s);
    window.resize(100, 50);
    // Before show() the window has no picture, so nothing is written.
    QVERIFY(captureRegionBmp(&window, 0, 0, std::nullopt, std::nullopt).isEmpty());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The captured picture is in device pixels, so its size is the logical size scaled by the
    // window's device pixel ratio.
    QCOMPARE(captureWindow(&window).size(), QSize(100, 50) * window.devicePixelRatio());
    window.showMinimized();
    // Minimising is carried out by the window system later, so the state is polled until it turns
    // true.
    QTRY_VERIFY(window.isMinimized());
    QVERIFY(captureWindow(&window).isNull());
    QVERIFY(captureRegionBmp(&window, 0, 0, std::nullopt, std::nullopt).isEmpty());
}

QTEST_MAIN(BmpCaptureTest)
#include "tst_bmp_capture.moc"
