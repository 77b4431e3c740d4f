#pragma once
// The editor's three in-memory clipboards (layers, a layer's style, a layer's
// animations), which inspector sections apply to each layer kind, and the
// confirmation asked before ungrouping groups that carry animations.

#include "base/signal.h"
#include "document/records.h"

#include <optional>
#include <vector>

namespace tovasco::model {

struct LayerClipboard {
    LayerList layers;
    int pasteCount = 0;
};

void copySelection();
void cutSelection();
void pasteClipboard();
void pasteLayers(const LayerList& layers, double offset);
bool hasClipboard();
void duplicateSelection();
void clearLayerClipboard();
const std::optional<LayerClipboard>& layerClipboard();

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
void copyStyle();
bool hasCopiedStyle();
void pasteStyle();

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
UngroupPromptStore& ungroupPromptStore();

struct UngroupPromptText {
    QString title;
    QString text;
};
UngroupPromptText ungroupPromptText(size_t groupCount);

void requestUngroup(const std::vector<QString>& groupIds);
void ungroupSelection();
void confirmUngroup();  // "Ungroup"
void keepGroup();       // "Keep group"

}  // namespace tovasco::model
