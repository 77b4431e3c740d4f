#pragma once
// The animation panel's rules without widgets: the preset previews' sample
// designs and timing, the presets and properties a layer (or several) is
// offered, the gallery's sections for a category or a search, the custom
// property groups, and the footers under the "Add animation" popover.

#include "animation/presets.h"
#include "document/records.h"

#include <QString>
#include <vector>

namespace tovasco::ui::animation {

// ---------------------------------------------------------------- previews

inline constexpr double previewDesignSide = 200;  // the miniature design, 200 × 200
inline constexpr int previewBoxSide = 40;         // the tile's picture, in px
inline constexpr double previewScale = previewBoxSide / previewDesignSide;
inline constexpr double previewLeadInMs = 200;  // still at 0 before each pass
inline constexpr double previewHoldMs = 600;    // still at the end after each pass
inline constexpr double previewLoopMs = 2400;   // pass of a preset that repeats forever
inline constexpr int previewPictureSide = 160;  // the sample photo's own size
inline const QString previewSampleColor = QStringLiteral("#84cc16");
inline const QString previewPhotoId = QStringLiteral("preset-preview-photo");

// The pass length of a preview: 2400 ms when any block repeats forever, else
// the latest block end (a letter split adding twice its stagger), at least 1 ms.
double previewPassMs(const std::vector<model::AnimationBlock>& blocks);
// One lead-in, pass and hold.
double previewCycleMs(double passMs);
// The time drawn `elapsedMs` after the preview started playing.
double previewTimeMs(double elapsedMs, double passMs);
// The one still drawn when the desktop asks for reduced motion: the middle of the pass.
double previewStillMs(double passMs);

enum class PreviewSample { Text, Glass, Shape, Photo };
QString previewSampleName(PreviewSample sample);

// The rectangle a preset must apply to for the shape sample.
const model::Layer& previewShapeLayer();
PreviewSample previewSampleKind(const model::AnimationPreset& preset);

// The sample design of a preset: the frame "Preview" holding the glass
// backdrop (glass only) and the sample layer with the preset's blocks from 0.
struct PresetPreviewDesign {
    PreviewSample sample = PreviewSample::Photo;
    model::FramePtr frame;
    double passMs = 1;
};
PresetPreviewDesign presetPreviewDesign(const model::AnimationPreset& preset);

// ---------------------------------------------------------------- what is offered

// Shown presets of the catalogue that apply to the layer.
std::vector<const model::AnimationPreset*> offeredPresets(const model::Layer& layer);
// Properties the layer can animate, in registry order.
std::vector<QString> offeredProperties(const model::Layer& layer);
// Presets that apply to every layer, and properties every layer can animate.
std::vector<const model::AnimationPreset*> offeredPresets(const std::vector<model::LayerPtr>& layers);
std::vector<QString> offeredProperties(const std::vector<model::LayerPtr>& layers);

// Property groups in their order that hold offered properties.
struct PropertyGroupOffer {
    QString group;
    std::vector<QString> properties;
    bool operator==(const PropertyGroupOffer&) const = default;
};
std::vector<PropertyGroupOffer> propertyGroupOffers(const std::vector<QString>& properties);

// "Add " + the preset's display label; "Add " + the property's label.
QString addPresetName(const model::AnimationPreset& preset);
QString addPropertyName(const QString& propertyId);

// ---------------------------------------------------------------- gallery

struct GallerySection {
    QString title;  // the group's or category's label
    QString name;   // the grid's accessible name
    std::vector<const model::AnimationPreset*> presets;
};

struct GalleryView {
    bool searching = false;
    // Without a search: the categories with a shown preset, the chosen one
    // (the wanted one, else the first offered) and its hint.
    std::vector<QString> categories;
    QString category;
    QString hint;
    std::vector<GallerySection> sections;
    bool noMatch = false;  // searching and nothing matched
};

inline const QString defaultGalleryCategory = QStringLiteral("in");

// Hidden presets are never shown; a blank query shows the category view.
GalleryView presetGalleryView(const std::vector<const model::AnimationPreset*>& presets, const QString& category,
                              const QString& query);
// All shown presets of the catalogue.
std::vector<const model::AnimationPreset*> allShownPresets();

// ---------------------------------------------------------------- footers and stagger

inline constexpr double staggerDelayMin = 0;
inline constexpr double staggerDelayMax = 5000;
inline constexpr double staggerDelayStep = 10;
inline constexpr double staggerDelayDefault = 100;
inline const QString staggerOrderDefault = QStringLiteral("layers");

struct StaggerOrderChoice {
    QString value;
    QString label;
};
const std::vector<StaggerOrderChoice>& staggerOrderChoices();

// A typed delay kept inside 0 … 5000 ms on the 10 ms step.
double clampStaggerDelay(double ms);

// "Starts at the playhead (1.25s). Out presets end with the frame."
QString playheadFooter(double playheadMs);
// "Starts at the playhead (1.25s), 250 ms apart."
QString staggerFooter(double playheadMs, double delayMs);

}  // namespace tovasco::ui::animation
