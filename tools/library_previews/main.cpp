// Draws the pictures of the library's tiles at build time: every item whose
// preview is a picture (text styles, pairings, stickers) is built from the
// catalogues and drawn by the engine, so a tile always shows what inserting
// its item gives. Writes <out>/library/<item id>.png and the resource list
// <out>/library_previews.qrc, which the build compiles in.
//
//   tovasco_library_previews <out folder>

#include "tools/build_step.h"
#include "features/library/library_items.h"
#include "features/library/library_picture.h"
#include "text/font_engine.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QtConcurrent>
#include <cstdio>

using namespace tovasco;

namespace {

// The pictures and their resource list; an empty string when all went well,
// else what failed.
QString writePictures(const QString& out) {
    QDir dir(out);
    if (!dir.mkpath(QStringLiteral("library"))) return QStringLiteral("cannot create %1/library").arg(out);
    QString entries;
    for (const ui::LibraryItem& item : ui::allLibraryItems()) {
        if (!item.preview || item.preview->kind != QLatin1String("image")) continue;
        const QImage picture = ui::renderLibraryItemPicture(item, ui::libraryPictureSize(item));
        const QString name = QStringLiteral("library/") + item.id + QStringLiteral(".png");
        QSaveFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
            return QStringLiteral("cannot write %1").arg(dir.filePath(name));
        entries += QStringLiteral("    <file alias=\"%1\">%1</file>\n").arg(name);
    }
    QSaveFile qrc(dir.filePath(QStringLiteral("library_previews.qrc")));
    if (!qrc.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the resource list");
    qrc.write(("<RCC>\n  <qresource prefix=\"/\">\n" + entries + "  </qresource>\n</RCC>\n").toUtf8());
    if (!qrc.commit()) return QStringLiteral("cannot write the resource list");
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    return tools::runBuildStep(argc, argv, "tovasco_library_previews", "library previews", writePictures);
}
