/*
 * Writes a QImage as the bytes of an uncompressed Windows BMP file, and converts pictures to the
 * depths it writes. depthOf picks 16, 24 or 32 bits from the picture's format, and bmpRowBytes
 * gives each row's padded length. bmpFileBytes fills both headers through put16/put32 in
 * little-endian order, then copies the pixels row by row from a 32-bit copy, so a caller picks the
 * depth with bitmapWithDepth before encoding.
 */
#include "widgets/bmp_encoder.h"

#include <QtEndian>
#include <limits>

namespace cxycg {

namespace {

constexpr int fileHeaderSize = 14;
constexpr int infoHeaderSize = 40;
constexpr int pixelDataOffset = fileHeaderSize + infoHeaderSize;
// 72 dots per inch, in dots per metre, as most programs write it.
constexpr qint32 dotsPerMetre = 2835;

// Only RGB555 and RGB888 keep their own depth; every other format, including ones with fewer bits
// per pixel, is written as 32.
int depthOf(const QImage &picture)
{
    switch (picture.format()) {
    case QImage::Format_RGB555:
        return 16;
    case QImage::Format_RGB888:
        return 24;
    default:
        return 32;
    }
}

void put16(char *at, quint16 value)
{
    qToLittleEndian(value, at);
}

void put32(char *at, quint32 value)
{
    qToLittleEndian(value, at);
}

} // namespace

qint64 bmpRowBytes(int width, int bitsPerPixel)
{
    if (width <= 0 || (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return 0;
    const qint64 bits = qint64(width) * bitsPerPixel;
    // Rounds the bits up to whole 32-bit words. Width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3
    // words, 12 bytes; at 16 bits, 48 bits give 2 words, 8 bytes.
    return (bits + 31) / 32 * 4;
}

QImage bitmapWithDepth(const QImage &picture, int bitsPerPixel)
{
    if (picture.isNull())
        return {};
    switch (bitsPerPixel) {
    case 0:
        return picture.convertToFormat(depthOf(picture) == 16   ? QImage::Format_RGB555
                                       : depthOf(picture) == 24 ? QImage::Format_RGB888
                                                                : QImage::Format_RGB32);
    case 16:
        return picture.convertToFormat(QImage::Format_RGB555);
    case 24:
        return picture.convertToFormat(QImage::Format_RGB888);
    case 32:
        return picture.convertToFormat(QImage::Format_RGB32);
    default:
        return {};
    }
}

QByteArray bmpFileBytes(const QImage &picture)
{
    if (picture.isNull())
        return {};
    const int depth = depthOf(picture);
    const int width = picture.width();
    const int height = picture.height();
    const qint64 rowBytes = bmpRowBytes(width, depth);
    const qint64 imageBytes = rowBytes * height;
    // The limit keeps the whole file size, pixels plus the 54 header bytes, within the signed
    // 32-bit size fields of the headers.
    if (rowBytes == 0 || imageBytes > qint64(std::numeric_limits<qint32>::max()) - pixelDataOffset)
        return {};

    // The pixels are read back as 8-bit colours whatever the picture holds, so the bytes depend
    // on the colours alone, never on how Qt lays a format out in memory.
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    // Zero-filled, so the reserved header fields, the row padding and the unused fourth byte of
    // each 32-bit pixel all stay 0.
    QByteArray bytes(pixelDataOffset + imageBytes, '\0');
    char *data = bytes.data();
    data[0] = 'B';
    data[1] = 'M';
    put32(data + 2, quint32(bytes.size()));
    put32(data + 10, pixelDataOffset);
    put32(data + 14, infoHeaderSize);
    put32(data + 18, quint32(width));
    // A positive height: the rows run bottom-up.
    put32(data + 22, quint32(height));
    put16(data + 26, 1); // planes
    put16(data + 28, quint16(depth));
    put32(data + 30, 0); // no compression: BI_RGB, 16 bits meaning 5-5-5
    put32(data + 34, quint32(imageBytes));
    put32(data + 38, dotsPerMetre);
    put32(data + 42, dotsPerMetre);

    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        // Picture row y lands at file row height - 1 - y, so the picture's top row is the last one
        // in the file.
        char *row = data + pixelDataOffset + qint64(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const QRgb colour = line[x];
            switch (depth) {
            case 16:
                // Keeps each channel's top five bits: red in bits 10-14, green in 5-9, blue in
                // 0-4, bit 15 clear. The colour (255, 128, 0) gives 31 << 10 | 16 << 5 = 0x7E00.
                put16(row + x * 2, quint16(((qRed(colour) >> 3) << 10) |
                                           ((qGreen(colour) >> 3) << 5) | (qBlue(colour) >> 3)));
                break;
            case 24:
                row[x * 3] = char(qBlue(colour));
                row[x * 3 + 1] = char(qGreen(colour));
                row[x * 3 + 2] = char(qRed(colour));
                break;
            default:
                row[x * 4] = char(qBlue(colour));
                row[x * 4 + 1] = char(qGreen(colour));
                row[x * 4 + 2] = char(qRed(colour));
                break;
            }
        }
    }
    return bytes;
}

} // namespace cxycg
