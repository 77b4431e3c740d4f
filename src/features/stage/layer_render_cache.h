#pragma once
// The render list of the frame being edited, rebuilt only for the top-level
// layers whose records changed (pointer comparison) or whose inputs did (the
// time, the hidden layers, the pictures and fonts). Layers that show video
// follow the video frames and are built every time.

#include "render/render_list.h"

#include <QSet>
#include <map>
#include <vector>

namespace tovasco::ui {

class LayerRenderCache {
public:
    // `inputsVersion` changes whenever pictures or fonts changed.
    std::vector<engine::RenderNode> build(const model::Frame& frame, const engine::RenderOptions& options,
                                          int inputsVersion);
    // How many layers were built (not taken from the cache) so far.
    int builtLayers() const { return built_; }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        model::LayerPtr layer;
        double timeMs = 0;
        int version = 0;
        int budget = 0;
        QSet<QString> hidden;
        std::vector<engine::RenderNode> nodes;
        int count = 0;
    };
    std::map<QString, Entry> entries_;
    int built_ = 0;
};

// Whether the layer or one of its children shows a video.
bool layerShowsVideo(const model::Layer& layer);

}  // namespace tovasco::ui
