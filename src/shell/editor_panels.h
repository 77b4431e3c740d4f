#pragma once
// The one place that decides which widget fills each panel of the editor
// screen. A panel not built yet is a named placeholder.

class QString;
class QWidget;

namespace tovasco::ui {

class Editor;

// The widget for a panel of the editor screen: "navigation-rail",
// "left-panel", "canvas-panel", "timeline-panel" or "right-panel".
QWidget* makeEditorPanel(Editor& editor, const QString& id);

// The content the left panel shows for a navigation entry: "templates",
// "layers", "text", "elements", "media" or "brand".
QWidget* makeLeftPanelSection(Editor& editor, const QString& section);

}  // namespace tovasco::ui
