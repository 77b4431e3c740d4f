#pragma once
// The editor's three in-memory clipboards (layers, a layer's style, a layer's
// animations), which inspector sections apply to each layer kind, and the
// confirmation asked before ungrouping groups that carry animations.

#include "base/signal.h"
#include "document/history.h"
#include "document/notices.h"
#include "document/records.h"
#include "document/ui_state.h"

#include <optional>
#include <vector>

namespace tovasco::model {

struct LayerClipboard {
    LayerList layers;
    int pasteCount = 0;
};

void copySelection(const ProjectStore& store, const EditorUiStore& ui);
void cutSelection(ProjectStore& store, EditorUiStore& ui);
void pasteClipboard(ProjectStore& store, EditorUiStore& ui);
void pasteLayers(ProjectStore& store, EditorUiStore& ui, const LayerList& layers, double offset);
bool hasClipboard();
void duplicateSelection(ProjectStore& store, EditorUiStore& ui);
void clearLayerClipboard();
const std::optional<LayerClipboard>& layerClipboard();
// Puts layers (for instance from the system clipboard) into the layer clipboard.
void setLayerClipboard(LayerList layers);
// Emitted after every copy, with the copied layers, so that the system
// clipboard can carry them too.
base::Signal<const LayerList&>& layersCopied();

// The system clipboard payload: a JSON array of layers under our own type,
// and plain text (the texts of text layers, else the layer names).
inline const char* const layerClipboardMimeType = "application/x-tovasco-layers";
QString layersClipboardJson(const LayerList& layers);
QString layersClipboardText(const LayerList& layers);
std::optional<LayerList> layersFromClipboardJson(const QString& text);

struct CopiedStyle {
    double opacity = 1;
    Fill fill;
    Stroke stroke;
    Shadow shadow;
    std::optional<QString> blendMode;
    std::optional<double> backdropBlur;
    std::optional<GlassTint> glassTint;
    std::optional<std::vector<Fill>> extraFills;
    std::optional<std::vector<Stroke>> extraStrokes;
    std::optional<std::vector<Shadow>> extraShadows;
    struct Radius {
        double cornerRadius = 0;
        std::optional<std::array<double, 4>> corners;
    };
    std::optional<Radius> radius;
    struct Text {
        FontSpec font;
        QString align;
    };
    std::optional<Text> text;
    struct Line {
        QString startHead, endHead;
        std::optional<bool> dashed;
    };
    std::optional<Line> line;
    std::optional<double> iconStrokeWidth;
    std::optional<QString> iconStyle;  // "outline" when the icon has none
};

CopiedStyle styleOf(const Layer& layer);
// Applies a copied style to one layer (pure, normalisation included).
// `iconHasStyle` tells whether an icon exists in the other icon set.
void applyCopiedStyle(Layer& target, const CopiedStyle& style,
                      const std::function<bool(const QString& icon, const QString& style)>& iconHasStyle = {});
void copyStyle(const ProjectStore& store, const EditorUiStore& ui);
bool hasCopiedStyle();
void pasteStyle(ProjectStore& store, const EditorUiStore& ui);

struct InspectorSections {
    std::vector<QString> sections;
    std::vector<QString> layout;
    std::optional<QString> own;
};
InspectorSections layerInspectorSections(const Layer& layer);
std::vector<QString> commonInspectorSections(const std::vector<LayerPtr>& layers);

// Groups waiting for the ungroup confirmation; the prompt is open while not empty.
class UngroupPromptStore {
public:
    const std::vector<QString>& groupIds() const { return groupIds_; }
    void open(std::vector<QString> ids);
    void close();
    base::Signal<> changed;

private:
    std::vector<QString> groupIds_;
};

struct UngroupPromptText {
    QString title;
    QString text;
};
UngroupPromptText ungroupPromptText(size_t groupCount);

void requestUngroup(ProjectStore& store, EditorUiStore& ui, UngroupPromptStore& prompt,
                    const std::vector<QString>& groupIds);
void ungroupSelection(ProjectStore& store, EditorUiStore& ui, UngroupPromptStore& prompt);
void confirmUngroup(ProjectStore& store, EditorUiStore& ui, UngroupPromptStore& prompt);  // "Ungroup"
void keepGroup(UngroupPromptStore& prompt);                                               // "Keep group"

}  // namespace tovasco::model

namespace tovasco::model {

struct CopiedAnimations {
    std::vector<AnimationBlock> blocks;
    std::optional<MotionPath> motionPath;
};

// Holds the copied animations; a small store so that menus re-draw when it fills.
class AnimationClipboardStore {
public:
    const std::optional<CopiedAnimations>& clip() const { return clip_; }
    void set(std::optional<CopiedAnimations> clip);
    base::Signal<> changed;

private:
    std::optional<CopiedAnimations> clip_;
};
AnimationClipboardStore& animationClipboardStore();

// A block's group key: its preset group id, or its own id.
QString blockGroupKey(const AnimationBlock& block);

struct AnimationPastePlan {
    std::vector<AnimationBlock> animations;
    std::optional<MotionPath> motionPath;
    int pasted = 0;
    int skipped = 0;
};
AnimationPastePlan planAnimationPaste(const Layer& layer, const CopiedAnimations& clip);

int copyAnimations(const ProjectStore& store, const EditorUiStore& ui, Notices& notices);
struct AnimationPasteResult {
    int layers = 0;
    int pasted = 0;
    int skipped = 0;
};
AnimationPasteResult pasteAnimations(ProjectStore& store, const EditorUiStore& ui, Notices& notices);

}  // namespace tovasco::model
