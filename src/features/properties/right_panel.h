#pragma once
// The right panel of the editor window ("Right panel"): the selected audio
// clip's inspector, else the open transition's panel, else the "Properties"
// and "Animation" tabs ("Right panel sections"), the chosen tab kept in the
// UI state.

#include "features/properties/right_panel_model.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace tovasco::ui {

class Editor;
class ScrollArea;
class Tabs;

// What goes into the tabs, each scrolling on its own. Without a factory the
// "Properties" tab holds the inspector and the "Animation" tab a placeholder
// naming it.
struct RightPanelTabs {
    std::function<QWidget*(Editor&)> properties;
    std::function<QWidget*(Editor&)> animation;
};

class RightPanel : public QWidget {
    Q_OBJECT
public:
    explicit RightPanel(Editor& editor, RightPanelTabs tabs = {}, QWidget* parent = nullptr);

    const RightPanelView& view() const { return view_; }
    Tabs* tabs() const { return tabs_; }
    // The clip inspector or transition panel on show, else null.
    QWidget* current() const { return current_; }

private:
    void refresh();

    Editor& editor_;
    RightPanelView view_;
    bool shown_ = false;
    QVBoxLayout* box_;
    Tabs* tabs_;
    QPointer<ScrollArea> scroll_;
    QPointer<QWidget> current_;
};

}  // namespace tovasco::ui
