#pragma once
// Pictures (and other files) of failed drawing checks, kept for a look
// after the run in <temp>/tovasco-render-failures/.

#include <QImage>
#include <QString>

namespace tovasco::test_support {

// The path of a file of that name in the failures folder (made when missing).
QString renderFailurePath(const QString& fileName);

// Saves the picture as <name>.png in the failures folder and returns the path.
QString saveRenderFailure(const QImage& image, const QString& name);

}  // namespace tovasco::test_support
