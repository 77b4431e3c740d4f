#pragma once
// Lottie animation data ("v" 5.7.0) from a project, sampled frame by frame,
// and the compatibility report that says, feature by feature, what the file
// keeps, changes or leaves out.

#include "document/records.h"
#include "features/export/export_engine.h"
#include "render/fills.h"
#include "render/render_list.h"

#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tovasco::engine {

struct LottieFeature {
    const char* key;
    const char* level;  // "exact", "approximated" or "dropped"
    const char* detail;
};

// The 27 features, in the report's reference order.
const std::vector<LottieFeature>& lottieFeatures();
const LottieFeature* lottieFeature(const QString& key);

struct LottieReportItem {
    QString feature;
    QString level;
    QString detail;
    std::vector<QString> layers;  // first-mention order, no repeats
    bool operator==(const LottieReportItem&) const = default;
};

class LottieReportCollector {
public:
    void note(const QString& feature, const std::optional<QString>& name = std::nullopt);
    // Dropped first, then approximated, then exact; first-noted order within a level.
    std::vector<LottieReportItem> list() const;

private:
    std::vector<LottieReportItem> items_;
};

struct LottieExport {
    model::Json animation;
    std::vector<LottieReportItem> report;
};

struct LottieOptions {
    int fps = 30;  // 24, 30 or 60
    // Asset id to picture, as the renderer takes it; empty: no pictures, so
    // picture layers are left out.
    std::function<std::optional<ImageAssetView>(const QString&)> resolveImage;
    // Aborting it stops the build between two sampled moments with
    // ExportCancelledError.
    const ExportSignal* signal = nullptr;
};

void surveyLottieFeatures(const model::Project& project, LottieReportCollector& collector);
std::vector<LottieReportItem> lottieCompatibilityReport(const model::Project& project);
LottieExport buildLottie(const model::Project& project, LottieOptions options = {});

// The picture an image or icon node shows, as a canvas of its size in the
// design (at most 2048 px a side): the crop fitted by the layer's fit and
// clipped to its corners. Nothing for video layers (`layer` is the node's
// layer record), for pictures not decoded and for icons not loaded yet.
std::optional<QImage> rasterizeForLottie(const RenderNode& node, const model::Layer* layer);

// Lottie's number for a blend mode; 0 for "normal" and anything unknown.
int lottieBlendMode(const QString& mode);

// A property from one value per Lottie frame (each value a list of numbers),
// starting at frame `first`: static when all are equal after rounding to 3
// decimals, else linear keyframes without the inner frames of equal runs
// (the last keyframe without easing handles).
model::Json lottieProperty(const std::vector<std::vector<double>>& values, int first, bool scalar);
// Held keyframes at the first frame and wherever the value changes.
model::Json lottieHoldProperty(const std::vector<model::Json>& values, int first);

}  // namespace tovasco::engine
