#pragma once

#include <QByteArray>
#include <QImage>

// Windows BMP files of our own writing: Qt's writer knows 24 and 32 bits only, and the pictures
// the program saves are 16-bit (5-5-5), a third of the size. Pure functions, no window needed.
namespace cxycg {

// The bytes one row of pixels takes in a BMP file, padded to a multiple of four; 0 for a depth
// that is not 16, 24 or 32 or a width of 0 or less.
qint64 bmpRowBytes(int width, int bitsPerPixel);

// The picture converted to the depth (16: 5-5-5, 24, 32; 0 keeps a picture already in one of
// them and makes any other 32-bit); a null picture for another depth or a null picture.
QImage bitmapWithDepth(const QImage &picture, int bitsPerPixel);

// The bytes of a BMP file of the picture in its depth (16, 24 or 32 bits; a picture of any other
// format is written as 32 bits): the 14-byte file header, a 40-byte BITMAPINFOHEADER without
// compression, then the rows bottom-up, each padded to four bytes. Empty for a null picture or
// one too large for the format's 32-bit sizes.
QByteArray bmpFileBytes(const QImage &picture);

} // namespace cxycg
