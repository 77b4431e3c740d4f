#pragma once
// Placing imported pictures and videos on the canvas of the active frame.

#include "document/history.h"
#include "document/records.h"
#include "document/ui_state.h"
#include "media/media_import.h"

#include <functional>
#include <optional>

namespace tovasco::engine {

// An image layer for the asset (at most 60 % of the canvas each way, never
// enlarged, centred), or centred on `point`; added on top of the active frame
// as one undo step and selected.
model::LayerPtr insertImageLayer(model::ProjectStore& store, model::EditorUiStore& ui, const ImageAsset& asset,
                                 std::optional<model::Point> point = std::nullopt);
model::LayerPtr insertImageLayerById(model::ProjectStore& store, model::EditorUiStore& ui, const AssetStore& assets,
                                     const QString& assetId, std::optional<model::Point> point = std::nullopt);

// An image layer takes the asset's picture, keeping its width and vertical
// centre; its height follows the picture's proportions.
void replaceLayerImage(model::ProjectStore& store, const model::EditorUiStore& ui, const QString& layerId,
                       const ImageAsset& asset);

// Fills a shape or text layer with the picture (fit "cover").
void setLayerImageFill(model::ProjectStore& store, const model::EditorUiStore& ui, const AssetStore& assets,
                       const QString& layerId, const QString& assetId);

// Adds a video layer for the asset at `point` (or centred); `offerMatchLength`
// asks to offer matching the frame's length to the video.
using VideoLayerAdder =
    std::function<void(const VideoAsset& asset, std::optional<model::Point> point, bool offerMatchLength)>;

// Places the pictures of an import (24 px apart diagonally from `point`) and
// its videos after them; its sounds and fonts need no layer.
void placeImportOnCanvas(model::ProjectStore& store, model::EditorUiStore& ui, const MediaImportResult& result,
                         std::optional<model::Point> point = std::nullopt, const VideoLayerAdder& addVideoLayer = {});

// Imports the files, then places them as placeImportOnCanvas does.
MediaImportResult importFilesToCanvas(model::ProjectStore& store, model::EditorUiStore& ui, AssetStore& assets,
                                      const std::vector<MediaFile>& files,
                                      std::optional<model::Point> point = std::nullopt,
                                      const VideoLayerAdder& addVideoLayer = {});

// One error message per sentence, titled "Couldn't import a file".
using ErrorToast = std::function<void(const QString& title, const QString& description)>;
void reportImportErrors(const MediaImportResult& result, const ErrorToast& toast);

}  // namespace tovasco::engine
