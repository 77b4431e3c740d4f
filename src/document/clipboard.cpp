/*
 * Keeps copied layers and a copied style in process-wide slots and pastes them through the
 * document store. Pasted layers are clones and become the new selection. A style is read by
 * styleOf and written by applyCopiedStyle, which asks for the target's inspector sections to
 * decide what it can take. Ungrouping looks for animations on the groups themselves and, if it
 * finds one, parks the ids in the prompt store until the answer comes.
 */
#include "document/clipboard.h"

#include "document/arrange.h"
#include "document/edit.h"
#include "document/history.h"
#include "document/json_io.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"

#include <QStringList>
#include <algorithm>

namespace tovasco::model {

namespace {

// A static inside a function is built on first use, so code that runs during start-up can't reach
// the slot before it exists.
std::optional<LayerClipboard>& clipboardSlot() {
    static std::optional<LayerClipboard> slot;
    return slot;
}

std::optional<CopiedStyle>& styleSlot() {
    static std::optional<CopiedStyle> slot;
    return slot;
}

bool isShapeKind(LayerType t) {
    return t == LayerType::Rect || t == LayerType::Ellipse || t == LayerType::Polygon || t == LayerType::Star ||
           t == LayerType::Path;
}

bool hasSection(const InspectorSections& s, const char* name) {
    return std::find(s.sections.begin(), s.sections.end(), QString::fromLatin1(name)) != s.sections.end();
}

std::vector<QString> idsOf(const std::vector<LayerPtr>& layers) {
    std::vector<QString> ids;
    for (const auto& l : layers) ids.push_back(l->id);
    return ids;
}

}  // namespace

// ---------------------------------------------------------------- layers

const std::optional<LayerClipboard>& layerClipboard() { return clipboardSlot(); }

void copySelection(const ProjectStore& store, const EditorUiStore& ui) {
    auto selected = getSelectedLayers(store, ui);
    if (selected.empty()) return;
    // Keeps pointers to const layers, not clones. Edits build new layers, so the clipboard still
    // holds the state at the time of copying, even after a cut. The zero restarts the paste
    // offset.
    clipboardSlot() = LayerClipboard{LayerList(selected.begin(), selected.end()), 0};
    layersCopied().emit(clipboardSlot()->layers);
}

// Fills the slot without emitting layersCopied, unlike copySelection. An empty list is ignored and
// leaves the earlier clipboard in place.
void setLayerClipboard(LayerList layers) {
    if (layers.empty()) return;
    clipboardSlot() = LayerClipboard{std::move(layers), 0};
}

base::Signal<const LayerList&>& layersCopied() {
    static base::Signal<const LayerList&> signal;
    return signal;
}

QString layersClipboardJson(const LayerList& layers) {
    Json a = Json::array();
    for (const LayerPtr& l : layers) a.push_back(toJson(*l));
    return jsonTextQ(a);
}

QString layersClipboardText(const LayerList& layers) {
    QStringList lines;
    for (const LayerPtr& l : layers) lines << (l->type == LayerType::Text ? l->text : l->name);
    return lines.join(u'\n');
}

std::optional<LayerList> layersFromClipboardJson(const QString& text) {
    Json parsed;
    try {
        parsed = parseJson(text.toStdString());
    } catch (const std::exception&) {
        // The text can be anything, so a parse error only means that it holds no layers.
        return std::nullopt;
    }
    if (!parsed.is_array() || parsed.empty()) return std::nullopt;
    LayerList layers;
    for (const Json& item : parsed) {
        // All or nothing: a single item that is not an object with a type rejects the whole text,
        // so a part of the list is not returned.
        if (!item.is_object() || !item.contains("type")) return std::nullopt;
        layers.push_back(layerFromJson(item));
    }
    return layers;
}

void cutSelection(ProjectStore& store, EditorUiStore& ui) {
    // Must come before the deletion, which removes the layers it reads.
    copySelection(store, ui);
    deleteSelection(store, ui);
}

void pasteClipboard(ProjectStore& store, EditorUiStore& ui) {
    auto& clip = clipboardSlot();
    if (!clip || clip->layers.empty()) return;
    // Counted up before use, so the first paste is already 24 off the original, the second 48 and
    // the third 72. Copying again starts over at 24.
    ++clip->pasteCount;
    pasteLayers(store, ui, clip->layers, 24.0 * clip->pasteCount);
}

void pasteLayers(ProjectStore& store, EditorUiStore& ui, const LayerList& layers, double offset) {
    if (layers.empty()) return;
    LayerList copies;
    // Cloned once, before the apply, so the layers inserted and the ids selected at the end belong
    // together.
    for (const LayerPtr& l : layers) copies.push_back(std::make_shared<const Layer>(cloneLayerAt(*l, offset)));
    const auto entered = ui.state().enteredGroupId;
    store.apply([&](Project& p) {
        FramePtr frame = findFrameOrFirst(p, ui.state().activeFrameId);
        if (!frame) return;
        updateFrameById(p, frame->id, [&](Frame& f) {
            // The entered group may not be in this frame or may no longer be a group; the copies
            // then go to the end of the frame's own list.
            LayerPtr g = entered ? findLayer(f.layers, *entered) : nullptr;
            if (g && g->isGroup()) {
                f.layers = updateLayerById(f.layers, g->id, [&](Layer& x) {
                    x.children.insert(x.children.end(), copies.begin(), copies.end());
                });
            } else {
                f.layers.insert(f.layers.end(), copies.begin(), copies.end());
            }
        });
    });
    selectLayers(ui, idsOf(copies));
}

bool hasClipboard() { return clipboardSlot() && !clipboardSlot()->layers.empty(); }

void clearLayerClipboard() { clipboardSlot().reset(); }

namespace {

// Puts a clone right after each layer whose id is listed, at any depth, and collects the clones'
// ids in made. A list in which nothing changed is returned as it came, with the same pointers,
// which is how the level above sees that its group needs no update.
LayerList insertCopiesAbove(const LayerList& list, const std::vector<QString>& ids, std::vector<QString>& made) {
    LayerList out;
    bool changed = false;
    for (const LayerPtr& l : list) {
        LayerPtr current = l;
        if (l->isGroup()) {
            LayerList kids = insertCopiesAbove(l->children, ids, made);
            if (kids != l->children) current = update(l, [&](Layer& g) { g.children = std::move(kids); });
        }
        out.push_back(current);
        changed = changed || current != l;
        if (std::find(ids.begin(), ids.end(), l->id) != ids.end()) {
            // Clones l, not current. If group G and its child A are both listed, G ends up with A
            // and its copy, while the copy of G is made from the original with A alone.
            auto copy = std::make_shared<const Layer>(cloneLayerAt(*l, 24));
            made.push_back(copy->id);
            out.push_back(copy);
            changed = true;
        }
    }
    return changed ? out : list;
}

}  // namespace

void duplicateSelection(ProjectStore& store, EditorUiStore& ui) {
    auto selected = getSelectedLayers(store, ui);
    if (selected.empty()) return;
    const auto ids = idsOf(selected);
    std::vector<QString> made;
    store.apply([&](Project& p) {
        // Starts empty on each run of this function, so made can only hold ids of the clones
        // inserted last.
        made.clear();
        FramePtr frame = findFrameOrFirst(p, ui.state().activeFrameId);
        if (!frame) return;
        updateFrameById(p, frame->id, [&](Frame& f) { f.layers = insertCopiesAbove(f.layers, ids, made); });
    });
    selectLayers(ui, made);
}

// ---------------------------------------------------------------- style

CopiedStyle styleOf(const Layer& l) {
    CopiedStyle s;
    s.opacity = l.opacity;
    s.fill = l.fill;
    s.stroke = l.stroke;
    s.shadow = l.shadow;
    s.blendMode = l.blendMode;
    s.backdropBlur = l.backdropBlur;
    s.glassTint = l.glassTint;
    s.extraFills = l.extraFills;
    s.extraStrokes = l.extraStrokes;
    s.extraShadows = l.extraShadows;
    // These parts are set only for the types that own them, which lets applyCopiedStyle tell a
    // missing part from a zero value.
    switch (l.type) {
        case LayerType::Rect:
        case LayerType::Image:
        case LayerType::Video: s.radius = CopiedStyle::Radius{l.cornerRadius, l.corners}; break;
        case LayerType::Text: s.text = CopiedStyle::Text{l.font, l.align}; break;
        case LayerType::Line: s.line = CopiedStyle::Line{l.startHead, l.endHead, l.dashed}; break;
        case LayerType::Icon:
            s.iconStrokeWidth = l.iconStrokeWidth;
            // An icon without a style counts as outline, so its style can turn a filled icon back
            // to outline.
            s.iconStyle = l.iconStyle.value_or("outline");
            break;
        default: break;
    }
    return s;
}

// Writes the style part by part, as far as the target's type takes it. Radius, text, line and icon
// parts missing from the style leave the target alone, but missing extras, blend mode or backdrop
// blur clear what it had where its type takes them. An empty iconHasStyle counts as a yes.
void applyCopiedStyle(Layer& t, const CopiedStyle& s,
                      const std::function<bool(const QString&, const QString&)>& iconHasStyle) {
    const InspectorSections sections = layerInspectorSections(t);
    if (hasSection(sections, "layer")) {
        t.opacity = s.opacity;
        // Normal is stored as no value, so a missing mode and an explicit normal give the same
        // layer.
        if (s.blendMode && *s.blendMode != QLatin1String("normal")) t.blendMode = s.blendMode;
        else t.blendMode.reset();
    }
    // Icons list no fill section but still take the copied fill.
    if (hasSection(sections, "fill") || t.type == LayerType::Icon) t.fill = s.fill;
    if (hasSection(sections, "stroke")) t.stroke = s.stroke;
    if (isShapeKind(t.type)) {
        t.extraFills = s.extraFills && !s.extraFills->empty() ? s.extraFills : std::nullopt;
        t.extraStrokes = s.extraStrokes && !s.extraStrokes->empty() ? s.extraStrokes : std::nullopt;
        t.extraShadows = s.extraShadows && !s.extraShadows->empty() ? s.extraShadows : std::nullopt;
    }
    if (hasSection(sections, "effects")) {
        t.shadow = s.shadow;
        const bool glassKind = t.type != LayerType::Text && t.type != LayerType::Line && t.type != LayerType::Icon &&
                               !t.isGroup();
        // Blur and tint go together: if the blur is missing or zero, or the type can't have it,
        // both are cleared, so no tint stays behind without its blur.
        if (s.backdropBlur && *s.backdropBlur != 0 && glassKind) {
            t.backdropBlur = s.backdropBlur;
            t.glassTint = s.glassTint;
        } else {
            t.backdropBlur.reset();
            t.glassTint.reset();
        }
    }
    if (s.radius && (t.type == LayerType::Rect || t.type == LayerType::Image || t.type == LayerType::Video)) {
        t.cornerRadius = s.radius->cornerRadius;
        t.corners = s.radius->corners;
    }
    if (s.text && t.type == LayerType::Text) {
        t.font = s.text->font;
        t.align = s.text->align;
    }
    if (s.line && t.type == LayerType::Line) {
        t.startHead = s.line->startHead;
        t.endHead = s.line->endHead;
        t.dashed = s.line->dashed;
    }
    if (t.type == LayerType::Icon) {
        if (s.iconStrokeWidth) t.iconStrokeWidth = *s.iconStrokeWidth;
        // An icon that doesn't come in the copied style keeps its own; the stroke width above is
        // taken regardless.
        if (s.iconStyle && (!iconHasStyle || iconHasStyle(t.iconName, *s.iconStyle))) {
            if (*s.iconStyle == QLatin1String("fill")) t.iconStyle = QStringLiteral("fill");
            else t.iconStyle.reset();
        }
    }
}

void copyStyle(const ProjectStore& store, const EditorUiStore& ui) {
    auto selected = getSelectedLayers(store, ui);
    if (selected.empty()) return;
    // With several layers selected, the first one supplies the style.
    styleSlot() = styleOf(*selected.front());
}

bool hasCopiedStyle() { return styleSlot().has_value(); }

void pasteStyle(ProjectStore& store, const EditorUiStore& ui) {
    if (!styleSlot()) return;
    auto selected = getSelectedLayers(store, ui);
    if (selected.empty()) return;
    const CopiedStyle style = *styleSlot();
    updateLayers(store, ui, idsOf(selected), [&](Layer& l) { applyCopiedStyle(l, style); });
}

// ---------------------------------------------------------------- inspector sections

InspectorSections layerInspectorSections(const Layer& l) {
    // The section names are also rules for pasting: applyCopiedStyle looks them up by their text,
    // so renaming or dropping one here changes which parts of a style a layer accepts.
    InspectorSections s;
    const LayerType t = l.type;
    s.layout = {"x", "y", "width"};
    const bool noHeight = t == LayerType::Text || t == LayerType::Line || t == LayerType::Icon || t == LayerType::Group;
    if (!noHeight) s.layout.push_back("height");
    s.layout.push_back("rotation");
    if (t == LayerType::Group) s.layout.push_back("proportions");
    if (t == LayerType::Rect || t == LayerType::Image || t == LayerType::Video) {
        s.layout.push_back("cornerRadius");
        s.layout.push_back("proportions");
    }
    switch (t) {
        case LayerType::Text: s.own = "Text"; break;
        case LayerType::Line: s.own = "Line"; break;
        case LayerType::Icon: s.own = "Icon"; break;
        case LayerType::Image: s.own = "Image"; break;
        case LayerType::Video: s.own = "Video"; break;
        case LayerType::Polygon: s.own = "Polygon"; break;
        case LayerType::Star: s.own = "Star"; break;
        case LayerType::Group: s.own = "Group"; break;
        // Rect, for one, leaves own unset, and the own section is then left out below.
        default: break;
    }
    s.sections.push_back("layout");
    if (s.own) s.sections.push_back("own");
    s.sections.push_back("layer");
    const bool noFill = t == LayerType::Line || t == LayerType::Icon || t == LayerType::Image ||
                        t == LayerType::Video || t == LayerType::Group;
    if (!noFill) s.sections.push_back("fill");
    if (t != LayerType::Line && t != LayerType::Icon && t != LayerType::Group) s.sections.push_back("stroke");
    if (t != LayerType::Group) s.sections.push_back("effects");
    return s;
}

std::vector<QString> commonInspectorSections(const std::vector<LayerPtr>& layers) {
    if (layers.empty()) return {};
    std::vector<QString> out;
    // A common section must be in the first layer's list, so checking that list is enough, and its
    // order is kept. Text and Icon share layout, own, layer and effects; own stays although it
    // covers different settings for each.
    for (const QString& section : layerInspectorSections(*layers.front()).sections) {
        const bool everywhere = std::all_of(layers.begin(), layers.end(), [&](const LayerPtr& l) {
            const auto s = layerInspectorSections(*l).sections;
            return std::find(s.begin(), s.end(), section) != s.end();
        });
        if (everywhere) out.push_back(section);
    }
    return out;
}

// ---------------------------------------------------------------- ungroup prompt

void UngroupPromptStore::open(std::vector<QString> ids) {
    groupIds_ = std::move(ids);
    changed.emit();
}

void UngroupPromptStore::close() {
    // An empty list means no prompt is open, so closing twice emits changed only once.
    if (groupIds_.empty()) return;
    groupIds_.clear();
    changed.emit();
}

UngroupPromptText ungroupPromptText(size_t groupCount) {
    // Starts with a space because it is appended to a full sentence.
    const QString tail = " Ungrouping removes them; the layers inside keep theirs. You can undo this.";
    if (groupCount > 1)
        return {"Ungroup and remove group animations?", "Some of these groups have their own animations." + tail};
    return {"Ungroup and remove its animations?", "This group has its own animations." + tail};
}

// Ungroups at once if none of the groups is animated; otherwise the layers stay as they are until
// confirmUngroup. Ids that are not groups in the active frame are dropped first, and if none is
// left nothing happens.
void requestUngroup(ProjectStore& store, EditorUiStore& ui, UngroupPromptStore& prompt,
                    const std::vector<QString>& groupIds) {
    FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return;
    std::vector<QString> groups;
    bool animated = false;
    for (const QString& id : groupIds) {
        LayerPtr l = findLayer(frame->layers, id);
        if (!l || !l->isGroup()) continue;
        groups.push_back(id);
        // Looks only at the group's own animations, since those of the layers inside survive the
        // ungrouping.
        animated = animated || !l->animations.empty();
    }
    if (groups.empty()) return;
    // One animated group holds back the whole list: of three groups with one animated, all three
    // wait for the answer.
    if (animated) prompt.open(groups);
    else ungroupLayers(store, ui, groups);
}

void ungroupSelection(ProjectStore& store, EditorUiStore& ui, UngroupPromptStore& prompt) {
    std::vector<QString> ids;
    for (const LayerPtr& l : getSelectedLayers(store, ui))
        if (l->isGroup()) ids.push_back(l->id);
    requestUngroup(store, ui, prompt, ids);
}

void confirmUngroup(ProjectStore& store, EditorUiStore& ui, UngroupPromptStore& prompt) {
    // Has to be a copy taken before close(), which empties the list in the store.
    const auto ids = prompt.groupIds();
    prompt.close();
    if (!ids.empty()) ungroupLayers(store, ui, ids);
}

// Declining only drops the waiting ids; no layer and no undo step is touched.
void keepGroup(UngroupPromptStore& prompt) { prompt.close(); }

}  // namespace tovasco::model
