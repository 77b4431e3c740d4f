#pragma once
// The point editor of a path layer: an overlay over the workspace that draws
// the layer's points and handles in the layer's own space (rotation, scale
// and flips about its pivot) and lets them be dragged, turned between corner
// and curve, and deleted. A drag is one undo step.

#include "document/history.h"
#include "document/ui_state.h"
#include "features/stage/gesture_guard.h"
#include "features/stage/path_point_logic.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace tovasco::ui {

class PathPointEditor : public QWidget {
    Q_OBJECT
public:
    // Covers its parent (the workspace) and follows its size; edits the path
    // layer of that id in the active frame.
    PathPointEditor(model::ProjectStore& project, model::EditorUiStore& ui, QString layerId, QWidget* parent);
    ~PathPointEditor() override;

    const QString& layerId() const { return layerId_; }
    // The layer's contours in canvas coordinates (none when it is gone).
    Contours contours() const;
    LayerSpace space() const;
    const std::optional<PointTarget>& selection() const { return selected_; }
    bool dragging() const { return drag_.has_value(); }
    // The screen position of a point's anchor or handle.
    std::optional<QPointF> screenPosition(PointTarget target) const;
    // Ends a drag without its effect.
    void cancelDrag();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    model::LayerPtr layer() const;
    bool keyPressed(int key);
    void stopEditing();

    model::ProjectStore& project_;
    model::EditorUiStore& ui_;
    QString layerId_;
    std::optional<PointTarget> selected_;
    struct Drag {
        PointTarget target;
        QPointF pressClient;
        Contours start;
        LayerSpace space;
        std::unique_ptr<GestureGuard> guard;  // once the pointer has moved
    };
    std::optional<Drag> drag_;
    std::vector<base::Connection> connections_;
};

}  // namespace tovasco::ui
