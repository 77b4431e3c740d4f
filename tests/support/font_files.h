#pragma once
// Real font files for tests: Debian's DejaVu fonts (installed by set-up),
// reading and writing them, and a one-font collection made from one.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>

namespace tovasco::test_support {

inline const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A one-font collection ("ttcf") holding the given TrueType font: a 16-byte
// header in front, every table moved along by as much.
inline QByteArray collectionOf(const QByteArray& ttf) {
    QByteArray font = ttf;
    const int tables = qFromBigEndian<quint16>(font.constData() + 4);
    for (int i = 0; i < tables; ++i) {
        char* offset = font.data() + 12 + 16 * i + 8;
        qToBigEndian<quint32>(qFromBigEndian<quint32>(offset) + 16, offset);
    }
    QByteArray header("ttcf\x00\x01\x00\x00", 8);
    char numbers[8];
    qToBigEndian<quint32>(1, numbers);
    qToBigEndian<quint32>(16, numbers + 4);
    header.append(numbers, 8);
    return header + font;
}

}  // namespace tovasco::test_support
