/*
 * Turns imported pictures and videos into canvas layers and swaps the picture of layers that
 * already exist. An import is read into the asset store first and then placed: pictures in their
 * order, videos after them, each a step further along one diagonal when a point is given. Videos
 * go through the caller's adder when there is one, otherwise they become plain video layers. The
 * edits of existing layers go by layer id and leave unsuitable layer types as they are.
 */
#include "media/canvas_placement.h"

#include "base/numbers.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"

namespace tovasco::engine {

namespace {

model::ImageAssetInfo infoOf(const QString& id, const QString& name, double width, double height) {
    return {id, name, width, height};
}

// Puts the layer's centre on the point, so a layer 100 wide placed at x = 300 gets x = 250.
// Without a point the position given by the layer's factory stays.
model::Layer placedAt(model::Layer layer, std::optional<model::Point> point) {
    if (point) {
        layer.x = base::roundHalfUp(point->x - layer.width / 2);
        layer.y = base::roundHalfUp(point->y - layer.height / 2);
    }
    return layer;
}

// Without the video command of the editor: a plain video layer, one step.
void addPlainVideoLayer(model::ProjectStore& store, model::EditorUiStore& ui, const VideoAsset& asset,
                        std::optional<model::Point> point, bool) {
    const auto& canvas = store.project()->canvas;
    model::addLayer(
        store, ui,
        placedAt(model::createVideoLayer(canvas, infoOf(asset.id, asset.name, asset.width, asset.height)), point));
}

}  // namespace

model::LayerPtr insertImageLayer(model::ProjectStore& store, model::EditorUiStore& ui, const ImageAsset& asset,
                                 std::optional<model::Point> point) {
    const auto& canvas = store.project()->canvas;
    return model::addLayer(
        store, ui,
        placedAt(model::createImageLayer(canvas, infoOf(asset.id, asset.name, asset.width, asset.height)), point));
}

model::LayerPtr insertImageLayerById(model::ProjectStore& store, model::EditorUiStore& ui, const AssetStore& assets,
                                     const QString& assetId, std::optional<model::Point> point) {
    const ImageAssetPtr asset = assets.getImageAsset(assetId);
    return asset ? insertImageLayer(store, ui, *asset, point) : nullptr;
}

void replaceLayerImage(model::ProjectStore& store, const model::EditorUiStore& ui, const QString& layerId,
                       const ImageAsset& asset) {
    // The height below divides by the asset's width, and a picture without a size has no
    // proportions to follow.
    if (asset.width <= 0 || asset.height <= 0) return;
    model::updateLayers(store, ui, {layerId}, [&](model::Layer& l) {
        if (l.type != model::LayerType::Image) return;
        // A layer 300 wide that takes a 600 x 400 picture becomes 200 high. The floor of 1 keeps a
        // very wide, flat picture from rounding to no height.
        const double height = std::max(1.0, base::roundHalfUp(l.width * asset.height / asset.width));
        // Needs the old height, so it must come before the next assignment: y = 100 with height
        // 300 has its centre at 250, and a new height of 200 gives y = 150.
        l.y = base::roundToHundredths(l.y + l.height / 2 - height / 2);
        l.height = height;
        l.assetId = asset.id;
        l.name = asset.name;
    });
}

void setLayerImageFill(model::ProjectStore& store, const model::EditorUiStore& ui, const AssetStore& assets,
                       const QString& layerId, const QString& assetId) {
    if (!assets.getImageAsset(assetId)) return;
    model::updateLayers(store, ui, {layerId}, [&](model::Layer& l) {
        using T = model::LayerType;
        if (l.type == T::Image || l.type == T::Video || l.type == T::Line || l.type == T::Icon || l.type == T::Group)
            return;
        // Starts from a fresh fill, so nothing of the earlier one, such as its colour, is carried
        // over.
        model::Fill fill;
        fill.type = model::FillType::Image;
        fill.assetId = assetId;
        fill.fit = "cover";
        l.fill = fill;
    });
}

MediaImportResult importFilesToCanvas(model::ProjectStore& store, model::EditorUiStore& ui, AssetStore& assets,
                                      const std::vector<MediaFile>& files, std::optional<model::Point> point,
                                      const VideoLayerAdder& addVideoLayer) {
    MediaImportResult result = importFiles(files, assets);
    placeImportOnCanvas(store, ui, result, point, addVideoLayer);
    return result;
}

void placeImportOnCanvas(model::ProjectStore& store, model::EditorUiStore& ui, const MediaImportResult& result,
                         std::optional<model::Point> point, const VideoLayerAdder& addVideoLayer) {
    // Item i is shifted by 24 * i both ways: from (100, 50) the third item is centred on (148,
    // 98). Without a point the items get no shift.
    auto step = [&](size_t i) -> std::optional<model::Point> {
        if (!point) return std::nullopt;
        return model::Point{point->x + 24.0 * i, point->y + 24.0 * i};
    };
    for (size_t i = 0; i < result.added.size(); ++i) insertImageLayer(store, ui, *result.added[i], step(i));
    const VideoLayerAdder plain = [&](const VideoAsset& asset, std::optional<model::Point> at, bool offer) {
        addPlainVideoLayer(store, ui, asset, at, offer);
    };
    const VideoLayerAdder& add = addVideoLayer ? addVideoLayer : plain;
    // The videos continue the count of the pictures, so the two kinds don't land on the same spot.
    // Matching the frame's length is offered for a lone video, as several would compete for it.
    for (size_t j = 0; j < result.video.size(); ++j)
        add(*result.video[j], step(result.added.size() + j), result.video.size() == 1);
}

void reportImportErrors(const MediaImportResult& result, const ErrorToast& toast) {
    if (!toast) return;
    for (const QString& sentence : result.errors) toast(QStringLiteral("Couldn't import a file"), sentence);
}

}  // namespace tovasco::engine
