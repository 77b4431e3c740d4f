/*
 * Turns a file name into a path under one folder in the system's temporary directory, creating
 * that folder first, and saves pictures there as PNG.
 */
#include "support/render_failures.h"

#include <QDir>

namespace tovasco::test_support {

QString renderFailurePath(const QString& fileName) {
    const QString dir = QDir::tempPath() + "/tovasco-render-failures";
    QDir().mkpath(dir);
    return dir + "/" + fileName;
}

QString saveRenderFailure(const QImage& image, const QString& name) {
    const QString path = renderFailurePath(name + ".png");
    image.save(path);
    return path;
}

}  // namespace tovasco::test_support
