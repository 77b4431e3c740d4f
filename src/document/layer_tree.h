/*
 * Holds the value types and free functions through which layers are measured, found, selected and
 * edited. The geometry, tree and transform functions take their layers as const and give results
 * back by value, so they can be called without touching the project. The commands take the
 * ProjectStore by non-const reference, and those that take the EditorUiStore the same way can
 * change the editor state as well. Commands mostly refer to layers by id, so a caller need not
 * hold on to a layer between two edits.
 */
#pragma once
// Boxes and transforms of layers inside groups, searches through the layer
// tree, the active frame and the selection, and the basic layer commands.

#include "document/edit.h"
#include "document/history.h"
#include "document/ui_state.h"
#include "document/records.h"

#include <array>
#include <optional>
#include <vector>

namespace tovasco::model {

// One scale serves both axes, so uneven stretching cannot be expressed here; TransformResult has a
// factor for each axis instead.
struct LayerTransform {
    Point center;  // the pivot point
    double rotation = 0;
    double scale = 1;
};

struct LayerLocation {
    LayerPtr layer;
    LayerPtr parent;               // null at the top level
    // Borrowed, not owned: it may be followed only while the list it points to is alive, and it is
    // null until set.
    const LayerList* siblings = nullptr;
    size_t index = 0;
    std::vector<LayerPtr> ancestors;  // outermost first
};

struct OutlineRow {
    LayerPtr layer;
    int depth = 0;
    // An optional keeps a row without a parent apart from one whose parent id is an empty string.
    std::optional<QString> parentId;
};

struct TransformResult {
    QString id;
    double centerX = 0;
    double centerY = 0;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;
};

// These fields have no default values, so whoever creates one must fill in all five before any is
// read.
struct BoxFromTransform {
    double x, y, width, height, rotation;
};

// ---- geometry (pure)
Point rotatePoint(Point point, Point centre, double degrees);
std::array<Point, 4> layerCorners(const Layer& layer);
Rect boundsOfPoints(const std::vector<Point>& points);
Rect transformedBounds(const Layer& layer);
// The optional result can say that there is no box at all, which a Rect of zero size could not.
std::optional<Rect> unionBounds(const std::vector<Rect>& rects);
bool rectsIntersect(const Rect& a, const Rect& b);
Rect rectFromPoints(Point p, Point q);
BoxFromTransform boxFromTransform(const Layer& layer, const TransformResult& result, double minSize = 1);
double normalizeAngle(double degrees);

// ---- layer tree (pure)
inline bool isGroup(const Layer& layer) { return layer.type == LayerType::Group; }
std::optional<LayerLocation> findLayerLocation(const LayerList& layers, const QString& id);
LayerPtr findLayer(const LayerList& layers, const QString& id);
std::vector<LayerPtr> flattenLayers(const LayerList& layers);
std::vector<OutlineRow> layerOutlineRows(const LayerList& layers);
// The input list is const, so the shortened tree exists only in the returned list and the caller
// has to store it.
LayerList removeLayers(const LayerList& layers, const std::vector<QString>& ids);
bool isSameOrDescendant(const LayerList& layers, const QString& id, const QString& ancestorId);

// ---- transforms between a group and its parent (pure)
LayerTransform layerTransform(const Layer& layer);
LayerTransform transformToParent(const LayerTransform& transform, const Layer& group);
LayerTransform transformToGroup(const LayerTransform& transform, const Layer& group);
// The ancestors have the same type as LayerLocation::ancestors, which is ordered outermost first.
LayerTransform layerWorldTransform(const Layer& layer, const std::vector<LayerPtr>& ancestors);
LayerTransform worldToLocal(const LayerTransform& transform, const std::vector<LayerPtr>& ancestors);
Layer withTransform(const Layer& layer, const LayerTransform& transform);
Point deltaToParentSpace(const LayerList& layers, const QString& id, double dx, double dy);

// ---- active frame and selection
FramePtr findFrame(const Project& project, const QString& frameId);
FramePtr findFrameOrFirst(const Project& project, const std::optional<QString>& frameId);
FramePtr getActiveFrame(const ProjectStore& store, const EditorUiStore& ui);
LayerPtr findActiveLayer(const ProjectStore& store, const EditorUiStore& ui, const QString& id);
// Returns a reference and not a copy, so the frame passed in has to stay alive while the list is
// in use.
const LayerList& currentLayerList(const EditorUiStore& ui, const Frame& frame);
std::vector<LayerPtr> selectableLayers(const EditorUiStore& ui, const Frame& frame);
void selectLayers(EditorUiStore& ui, const std::vector<QString>& ids);
void toggleLayerSelection(EditorUiStore& ui, const std::vector<QString>& ids);
void clearSelection(EditorUiStore& ui);
void selectAllLayers(const ProjectStore& store, EditorUiStore& ui);
std::vector<LayerPtr> getSelectedLayers(const ProjectStore& store, const EditorUiStore& ui);
void pruneEditorState(const ProjectStore& store, EditorUiStore& ui);

// ---- layer commands (each one undo step unless stated)
void renameProject(ProjectStore& store, const QString& name);
// The recipe receives a layer it may change, and it can even assign a whole new layer to it, as
// convertToPath does.
void updateLayerInActiveFrame(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                              const LayerRecipe& recipe);
void renameLayer(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& name);
void setLayerVisible(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, bool visible);
void setLayerLocked(ProjectStore& store, EditorUiStore& ui, const QString& layerId, bool locked);
void updateLayers(ProjectStore& store, const EditorUiStore& ui, const std::vector<QString>& layerIds,
                  const LayerRecipe& recipe);
void normalizeLayer(Layer& layer, std::optional<double> previousWidth = std::nullopt);
void setLayerPivot(ProjectStore& store, const EditorUiStore& ui, const std::vector<QString>& layerIds, Point pivot);
void resetLayerPivot(ProjectStore& store, const EditorUiStore& ui, const std::vector<QString>& layerIds);
void updateActiveFrame(ProjectStore& store, const EditorUiStore& ui, const FrameRecipe& recipe);
void setActiveFrameDuration(ProjectStore& store, const EditorUiStore& ui, double ms);
QString uniqueLayerName(const Frame& frame, const QString& base);
LayerPtr addLayer(ProjectStore& store, EditorUiStore& ui, Layer layer);

// An empty width, height or rotation differs from a value of 0. The position has no such empty
// state: a caller that only wants a new width must still fill in x and y, or they stay at 0.
struct LayerBox {
    QString id;
    double x = 0;
    double y = 0;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> rotation;
};
void setLayerBoxes(ProjectStore& store, const EditorUiStore& ui, const std::vector<LayerBox>& boxes);
void deleteSelection(ProjectStore& store, EditorUiStore& ui);
Layer cloneLayer(const Layer& layer);
Layer cloneLayerAt(const Layer& layer, double offset);
void applyTransformResults(ProjectStore& store, const EditorUiStore& ui, const std::vector<TransformResult>& results,
                           const LayerList& layers);

// Moves the pivot of one layer without moving its drawing (pure).
void movePivotKeepingDrawing(Layer& layer, Point pivot);

// ---- time helpers for panels
int activeFrameIndex(const ProjectStore& store, const EditorUiStore& ui);

}  // namespace tovasco::model
