#pragma once
// Commands that change a layer's animation blocks: adding one property's
// block or a preset (on one layer or many, with a stagger), moving and
// stretching blocks and preset groups, duplicating, deleting, a group's
// settings and easing, text split, and endless gradient loops. Commands act on
// the active frame's layers as one undoable step each; the pure forms below
// them take the layer and the frame length.

#include "animation/preset_instantiate.h"
#include "animation/presets.h"
#include "document/history.h"
#include "document/records.h"
#include "document/ui_state.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tovasco::model {

inline constexpr double newPropertyBlockMs = 600;
inline constexpr double shortestEditedBlockMs = 50;
inline constexpr double shortestGroupSpanMs = 50;
inline constexpr double defaultLayerStaggerMs = 100;

// ---------------------------------------------------------------- pure helpers

// End of a block including the delay of its last text unit; a block repeating
// forever ends at the frame's end when a frame length is given.
double presetBlockEndMs(const AnimationBlock& block, const Layer& layer,
                        std::optional<double> frameLengthMs = std::nullopt);
// Where a new block of the property may start without overlapping one.
double placeAfterProperty(const Layer& layer, const QString& propertyId, double startMs, double lengthMs,
                          double frameLengthMs);
AnimationBlock newPropertyBlock(const Layer& layer, const QString& propertyId, double startMs,
                                double lengthMs = newPropertyBlockMs);
// Where a preset applied at `timeMs` starts on the layer.
double presetStartMs(const Layer& layer, const AnimationPreset& preset, double timeMs, double frameLengthMs);
// The preset's length on this layer, split delays included (unbounded for a forever block).
double presetLengthOnLayer(const Layer& layer, const AnimationPreset& preset);

// Order keys of the many-layer commands: "layers", "left-to-right", "top-to-bottom", "random".
std::vector<LayerPtr> orderLayersForStagger(const std::vector<LayerPtr>& layers, const QString& order,
                                            const LayerList& frameLayers);
qint32 layerOrderHash(const QString& id);

std::vector<AnimationBlock> groupBlocks(const Layer& layer, const QString& groupId);

struct PresetGroupSettings {
    const AnimationPreset* preset = nullptr;
    PresetSettings settings;
};
std::optional<PresetGroupSettings> presetGroupSettings(const Layer& layer, const std::vector<AnimationBlock>& blocks);

// A change to a group's settings: the fields set in `settings`, and whether the
// typing cursor is removed.
struct PresetSettingsChange {
    PresetSettings settings;
    bool removeCursor = false;
};

// The layer's block list after each edit (the pure forms of the commands).
std::vector<AnimationBlock> retimedPresetGroup(const Layer& layer, const QString& groupId, double startMs,
                                               double durationMs, double frameLengthMs);
std::vector<AnimationBlock> retimedAnimationItem(const Layer& layer, const QString& itemId, double startMs,
                                                 double endMs, double frameLengthMs);
std::optional<std::vector<AnimationBlock>> updatedPresetGroupSettings(const Layer& layer, const QString& groupId,
                                                                      const PresetSettingsChange& change,
                                                                      double frameLengthMs);
void normalizeAnimationBlock(AnimationBlock& block);

// "spin", "pulse" or "shift", as the layer's gradient fill allows.
std::vector<QString> gradientLoopKinds(const Layer& layer);

// ---------------------------------------------------------------- commands on the active frame

std::optional<AnimationBlock> addPropertyAnimation(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                                                   const QString& propertyId, double timeMs);
std::vector<AnimationBlock> applyPreset(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                                        const QString& presetId, double timeMs);
std::vector<AnimationBlock> addPropertyAnimationToLayers(ProjectStore& store, const EditorUiStore& ui,
                                                         const std::vector<QString>& layerIds,
                                                         const QString& propertyId, double timeMs,
                                                         double staggerMs = defaultLayerStaggerMs,
                                                         const QString& order = QStringLiteral("layers"));
std::vector<AnimationBlock> applyPresetToLayers(ProjectStore& store, const EditorUiStore& ui,
                                                const std::vector<QString>& layerIds, const QString& presetId,
                                                double timeMs, double staggerMs = defaultLayerStaggerMs,
                                                const QString& order = QStringLiteral("layers"));
void retimeAnimationItem(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& itemId,
                         double startMs, double endMs);
void deleteAnimationItem(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& itemId);
// The new group id or block id.
std::optional<QString> duplicateAnimationItem(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                                              const QString& itemId);
void setBlocksTextSplit(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                        const std::vector<QString>& blockIds, const std::optional<TextSplit>& split);
void updatePresetGroupSettings(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                               const QString& groupId, const PresetSettingsChange& change);
void retimePresetGroup(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& groupId,
                       double startMs, double durationMs);
void setPresetGroupEasing(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& groupId,
                          const Easing& easing);
void detachPresetGroup(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& groupId);
void deletePresetGroup(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& groupId);
void updateAnimationBlock(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& blockId,
                          const std::function<void(AnimationBlock&)>& recipe);
void deleteAnimationBlock(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& blockId);
std::optional<AnimationBlock> addGradientLoop(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                                              const QString& kind);

}  // namespace tovasco::model
