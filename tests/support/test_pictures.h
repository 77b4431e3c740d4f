#pragma once
// Small pictures for tests, as the bytes of an image file.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace tovasco::test_support {

inline QByteArray pictureBytes(int width, int height, QColor color = Qt::red, const char* format = "PNG") {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace tovasco::test_support
