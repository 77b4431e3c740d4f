/*
 * Turns a library item into a picture by building its layer, sizing a canvas around that layer and
 * having the engine draw a one-frame project. The layer comes first because its own width and
 * height decide the canvas. The size and path helpers give the picture's dimensions and its
 * resource name.
 */
#include "features/library/library_picture.h"

#include "document/factories.h"
#include "render/compositor.h"
#include "render/prepare_render.h"

#include <algorithm>

namespace tovasco::ui {

QSize libraryPictureSize(const LibraryItem& item) {
    if (item.preview && item.preview->aspect == QLatin1String("wide")) return {400, 200};
    return {240, 240};
}

QString libraryPicturePath(const QString& itemId) { return QStringLiteral(":/library/") + itemId + QStringLiteral(".png"); }

QImage renderLibraryItemPicture(const LibraryItem& item, QSize size, double margin,
                                const std::optional<QString>& background) {
    // Built on a roomy canvas first: text styles keep their pixel sizes, so
    // the canvas is then cut to the layer's box in the picture's proportions.
    model::Canvas roomy;
    roomy.width = 2000;
    roomy.height = 2000;
    model::Layer layer = item.build(roomy);
    const double aspect = double(size.width()) / std::max(1, size.height());
    // The part of each side left to the layer: a margin of 0.08 leaves 0.84. The floor of 0.1 is
    // reached at a margin of 0.45 and keeps the divisions below from meeting zero or a negative.
    const double fill = std::max(0.1, 1 - 2 * margin);
    double cw = layer.width / fill, ch = layer.height / fill;
    // Grows one side only, so the layer stays whole: with fill 0.8 a 200 x 100 layer needs 250 x
    // 125, which becomes 250 x 250 for a square picture.
    if (cw / ch > aspect) ch = cw / aspect;
    else cw = ch * aspect;
    layer.x = (cw - layer.width) / 2;
    layer.y = (ch - layer.height) / 2;

    model::Project project = model::createProjectRecord();
    project.canvas.width = cw;
    project.canvas.height = ch;
    project.canvas.presetId.reset();
    model::Frame frame = *project.frames[0];
    frame.background = model::Fill::solid(background.value_or(QStringLiteral("#00000000")));
    frame.layers = {std::make_shared<const model::Layer>(std::move(layer))};
    project.frames = {std::make_shared<const model::Frame>(std::move(frame))};

    engine::prepareProjectForRender(project);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    engine::ProjectCompositor compositor;
    engine::RenderOptions options;
    options.designOnly = true;
    options.transparent = !background.has_value();
    engine::renderProjectImage(compositor, project, 0, image, options);
    return image;
}

}  // namespace tovasco::ui
