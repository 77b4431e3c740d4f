#pragma once
// Carrying a design to another canvas size: "keep" leaves layers at their
// size around the centre, "scale" scales the whole design to fit, "smart"
// scales sizes but keeps layers near an edge on that edge.

#include "document/history.h"
#include "document/records.h"

namespace tovasco::model {

inline constexpr double anchorZone = 0.15;
inline constexpr double fullCoverage = 0.95;

double clampCanvasSide(double value);

struct CanvasSize {
    double width = 0;
    double height = 0;
    std::optional<QString> presetId;
};

// One undo step.
void resizeCanvas(ProjectStore& store, const CanvasSize& size, const QString& mode);

// The project with another canvas size (pure); the same pointer when nothing changes.
ProjectPtr resizedProject(const ProjectPtr& project, const CanvasSize& size, const QString& mode);

LayerList relayoutLayers(const LayerList& layers, const Canvas& oldCanvas, const Canvas& newCanvas,
                         const QString& mode);
void refreshLayerMetrics(LayerList& layers);
void scaleLayerProperties(Layer& layer, double f);
void scaleAnimationBlocks(std::vector<AnimationBlock>& blocks, double f);

}  // namespace tovasco::model
