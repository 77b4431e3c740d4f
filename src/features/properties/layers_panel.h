#pragma once
// The "Layers" tab of the left panel: the layer tree of the active frame, top
// layer first, with selection (Shift ranges, Ctrl toggles), dragging rows to
// reorder and nest them (with the pointer after 4 px, or with the keyboard:
// Space picks a row up, the arrow keys move it, Space or Enter drops it and
// Escape puts it back), inline renaming, lock and visibility buttons, group
// expand and collapse, and buttons that bring the selection to the front or
// send it to the back.

#include "base/signal.h"
#include "document/layer_tree.h"
#include "features/properties/layers_panel_model.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tovasco::ui::properties {
class InlineRenameField;
}

namespace tovasco::ui {

class Button;
class Editor;
class EmptyState;
class ScrollArea;
class Tooltip;
class TooltipButton;
class LayersPanel;

// The pressable main part of a row: type icon, name (or the rename field) and badges.
class LayerRowMain : public QWidget {
    Q_OBJECT
public:
    explicit LayerRowMain(QWidget* parent = nullptr);

    std::function<void(QMouseEvent*)> onPress, onMove, onRelease, onDoubleClick;
    std::function<bool(QKeyEvent*)> onKey;
    std::function<void(QPoint global)> onContextMenu;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

public:
    std::function<void()> onFocusLost;
};

class LayerRow : public QWidget {
    Q_OBJECT
public:
    explicit LayerRow(LayersPanel& panel, QWidget* parent = nullptr);

    void setView(const LayerRowView& view);
    const LayerRowView& view() const { return view_; }
    QString layerId() const { return view_.layer ? view_.layer->id : QString(); }

    LayerRowMain* main() const { return main_; }
    Button* expandButton() const { return expand_; }
    Button* lockButton() const { return lock_; }
    Button* visibilityButton() const { return eye_; }
    QLineEdit* renameField() const;
    QList<QLabel*> badges() const { return badges_; }

    bool isEditing() const { return editing_; }
    void startRename();
    // Hover or focus inside the row; the lock and eye buttons show then.
    bool isActive() const { return hovered_ || hasFocusInside(); }
    void setDropTarget(bool ring);
    bool isDropTarget() const { return dropTarget_; }
    void setLifted(bool lifted);
    void updateButtons();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool hasFocusInside() const;
    // The theme's colours for the name and badges (again after a theme switch).
    void applyColors();

    LayersPanel& panel_;
    LayerRowView view_;
    QWidget* indent_;
    Button* expand_;
    QWidget* expandSpace_;
    LayerRowMain* main_;
    QWidget* icon_;
    QLabel* name_;
    properties::InlineRenameField* rename_;
    QList<QLabel*> badges_;
    QWidget* badgeBox_;
    Button* lock_;
    Button* eye_;
    Tooltip* lockTip_;
    Tooltip* eyeTip_;
    bool editing_ = false;
    bool hovered_ = false;
    bool dropTarget_ = false;
    bool lifted_ = false;
    bool applyingColors_ = false;
};

class LayersPanel : public QWidget {
    Q_OBJECT
public:
    explicit LayersPanel(Editor& editor, QWidget* parent = nullptr);
    ~LayersPanel() override;

    Editor& editor() const { return editor_; }
    const std::vector<LayerRowView>& rows() const { return rows_; }
    LayerRow* rowFor(const QString& layerId) const;
    TooltipButton* frontButton() const { return front_; }
    TooltipButton* backButton() const { return back_; }
    bool isDragging() const { return drag_.has_value() && drag_->active; }

    // Called by the rows.
    void rowPressed(LayerRow* row, QMouseEvent* event);
    void rowContextMenu(LayerRow* row, QPoint global);
    void rowMoved(LayerRow* row, QMouseEvent* event);
    void rowReleased(LayerRow* row, QMouseEvent* event);
    bool rowKey(LayerRow* row, QKeyEvent* event);
    void rowFocusLost(LayerRow* row);
    void rename(const QString& layerId, const QString& name);
    void toggleCollapsed(const QString& layerId);
    void toggleLocked(const QString& layerId);
    void toggleVisible(const QString& layerId);

private:
    struct Drag {
        QString id;
        QPoint pressGlobal;
        bool keyboard = false;
        bool active = false;
        std::optional<QString> target;
        std::vector<std::pair<QString, QRect>> places;  // row geometries when the drag began
    };

    void refresh();
    void beginDrag();
    void updateDragTarget(std::optional<QString> target);
    void endDrag(bool drop);
    std::optional<QString> rowAtListY(int y) const;

    Editor& editor_;
    model::LayerListAnchor anchor_;
    std::vector<LayerRowView> rows_;
    QHash<QString, LayerRow*> rowWidgets_;
    std::optional<Drag> drag_;
    TooltipButton* front_;
    TooltipButton* back_;
    EmptyState* empty_;
    QWidget* content_;
    ScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listBox_;
    QLabel* hint_;
};

}  // namespace tovasco::ui
