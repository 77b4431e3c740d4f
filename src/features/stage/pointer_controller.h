#pragma once
// Presses, drags, double-clicks and modifier keys on the stage become
// selection changes and document commands: click and Shift-click selection,
// moving the selection with snapping, marquee selection, committing what the
// transformer did, entering groups and asking for the on-canvas editors.
// Each gesture is one transaction under a guard.

#include "document/history.h"
#include "document/ui_state.h"
#include "features/stage/gesture_guard.h"
#include "features/stage/stage_controller.h"

#include <QPointF>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tovasco::ui {

struct PointerDependencies {
    model::ProjectStore* project = nullptr;
    model::EditorUiStore* ui = nullptr;
    // The playback clock runs over the whole project: no gesture starts.
    std::function<bool()> projectPlaying;
    // Double-click requests of the on-canvas editors.
    std::function<void(const QString& layerId)> editText;   // default: start editing the text
    std::function<void(const QString& layerId)> crop;       // image and video layers
    std::function<void(const QString& layerId)> editPath;   // default: the path becomes the edited one
};

class PointerController {
public:
    PointerController(StageController& stage, PointerDependencies dependencies);
    // Detaches: a running gesture ends without commit, the pivot handle is
    // released and disabled.
    ~PointerController();
    PointerController(const PointerController&) = delete;
    PointerController& operator=(const PointerController&) = delete;

    // Client coordinates of the stage element.
    void pointerDown(QPointF client, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void pointerMove(QPointF client, Qt::KeyboardModifiers modifiers);
    void pointerUp(QPointF client, Qt::KeyboardModifiers modifiers);
    // The pointer went away without a release (lost grab): no commit.
    void pointerCancel();
    // True when the key was consumed (Escape during a gesture).
    bool keyDown(int key, Qt::KeyboardModifiers modifiers);
    void keyUp(int key, Qt::KeyboardModifiers modifiers);
    // The window lost the focus.
    void blur();
    void doubleClick(QPointF client, Qt::KeyboardModifiers modifiers = {});

    bool gestureActive() const { return gesture_.has_value() || stage_.dragging(); }
    // The running move's delta in canvas px.
    QPointF moveDelta() const { return delta_; }

private:
    enum class Kind { Move, Marquee };
    struct Gesture {
        Kind kind = Kind::Move;
        QPointF start;
        QPointF startClient;
        bool moved = false;
        std::vector<QString> layers;
        std::vector<QPointF> nodeStarts;
        std::optional<model::Rect> startBounds;
        bool additive = false;
        std::vector<QString> initialSelection;
        std::vector<QString> selectionAtPress;
        std::unique_ptr<GestureGuard> guard;
    };
    void startMove(QPointF canvas, QPointF client);
    void startMarquee(QPointF canvas, QPointF client, bool additive);
    void moveTo(QPointF client, Qt::KeyboardModifiers modifiers);
    void end(bool commit);
    void placeNodes(QPointF delta);
    void transformStarted();
    void transformEnded();
    void transformCancelled();
    bool playing() const { return deps_.projectPlaying && deps_.projectPlaying(); }
    model::FramePtr activeFrame() const;

    StageController& stage_;
    PointerDependencies deps_;
    std::optional<Gesture> gesture_;
    QPointF delta_;
    std::map<QString, NodePlacement> transformStarts_;
    std::unique_ptr<GestureGuard> transformGuard_;
};

}  // namespace tovasco::ui
