#pragma once
// The pen: an overlay over the workspace that places path points where the
// person clicks (a drag makes a smooth point) and adds the path as a new
// layer when it is closed or finished.

#include "document/history.h"
#include "document/ui_state.h"
#include "features/stage/pen_tool_logic.h"

#include <QWidget>

#include <vector>

namespace tovasco::ui {

class PenToolOverlay : public QWidget {
    Q_OBJECT
public:
    // Covers its parent (the workspace) and follows its size.
    PenToolOverlay(model::ProjectStore& project, model::EditorUiStore& ui, QWidget* parent);
    ~PenToolOverlay() override;

    const PenState& state() const { return state_; }
    QString hint() const { return penHint(state_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPointF toCanvas(QPointF client) const;
    double zoom() const;
    void finish(bool closed);
    // The points changed: drawn again, the hint updated.
    void changed();
    bool keyPressed(int key);
    void updateCursor(QPointF client);

    model::ProjectStore& project_;
    model::EditorUiStore& ui_;
    PenState state_;
    std::vector<base::Connection> connections_;
};

}  // namespace tovasco::ui
