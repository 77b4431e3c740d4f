#pragma once
// What the inspectors compute without widgets: sizes that keep the pivot in
// place, the multi-selection box and its scaling, frosted glass, the new
// entries of the extra lists, blend mode groups, block summaries, and the
// texts of headers, buttons and questions.

#include "document/records.h"

#include <QString>
#include <optional>
#include <vector>

namespace tovasco::ui::properties {

// ---- layout
// The layer with a new width and/or height, the point at its pivot fractions
// kept where it is. Icons take the size on both sides; text sets its width
// and stops fitting it; with `keepProportions` the other side follows the
// ratio the layer had.
model::Layer resizedLayer(const model::Layer& layer, std::optional<double> width, std::optional<double> height,
                          bool keepProportions);
// "Pivot 0% 50%".
QString pivotButtonName(double x, double y);
// The largest corner radius the layer allows: min(width, height) / 2.
double cornerLimit(const model::Layer& layer);
// The corner radius field's value: the largest corner while corners are on.
double shownCornerRadius(const model::Layer& layer);

// ---- multi-selection
// The union of the layers' transformed bounds (zero when empty).
model::Rect selectionBox(const std::vector<model::LayerPtr>& layers);
// The layer scaled about the box's top-left corner by fx, fy.
model::Layer scaledInBox(const model::Layer& layer, const model::Rect& box, double fx, double fy);
QString selectionHeader(size_t count);
inline constexpr char kLockedLayersNote[] = "Locked layers are left unchanged.";
// "Delete layer" / "Delete N layers".
QString deleteButtonName(size_t count);

// ---- frame and camera
// The duration field in seconds to what the frame stores.
double frameDurationMsFromSeconds(double seconds);
// "Resize canvas to W × H?"
QString resizeQuestionTitle(double width, double height);
// The camera move after choosing `preset` (empty: no camera move).
std::optional<model::CameraMove> cameraAfterChoice(const model::Frame& frame, const QString& preset);

// ---- styles
inline constexpr size_t kMaxExtraEntries = 8;
model::Fill newExtraFill();
model::Stroke newExtraStroke(double mainStrokeWidth);
model::Shadow newExtraShadow();
// Rect, ellipse, polygon, star and path: the kinds that show extra lists.
bool showsExtraLists(const model::Layer& layer);
// Rect, ellipse, polygon, star, path, image and video: the kinds with glass.
bool showsGlass(const model::Layer& layer);
void applyFrostedGlass(model::Layer& layer);
// The glass tint after choosing a colour, or a strength in percent.
std::optional<model::GlassTint> tintWithColor(const std::optional<model::GlassTint>& tint, const QString& color);
std::optional<model::GlassTint> tintWithStrength(const std::optional<model::GlassTint>& tint, double percent);

struct BlendModeGroup {
    QString name;  // empty for the first group
    std::vector<std::pair<QString, QString>> modes;  // value, label
};
const std::vector<BlendModeGroup>& blendModeGroups();
QString blendModeLabel(const std::optional<QString>& mode);
// The layer's blend mode after a choice: "normal" stores none.
std::optional<QString> storedBlendMode(const QString& choice);

// ---- animation summaries
// "Move · 0.0–1.2s, Move · 2.0–3.0s": the property's blocks with their ends
// (`blockEndMs`, or start + duration with `plainEnd`).
QString blockSummary(const model::Layer& layer, const QString& property, bool plainEnd, double frameLengthMs);
// The block a click selects: the one covering the playhead, else the first.
std::optional<QString> blockAtPlayhead(const model::Layer& layer, const QString& property, double playheadMs,
                                       bool plainEnd, double frameLengthMs);
// Whether a block of an animated property runs at the playhead with a value
// other than the layer's own.
bool designValueDiffers(const model::Layer& layer, double playheadMs);
inline constexpr char kDesignValueNote[] =
    "The canvas shows this animation at the playhead. You're editing the design value.";

}  // namespace tovasco::ui::properties
