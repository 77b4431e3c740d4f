#include "shell/editor_panels.h"

#include "features/inspector/layers_panel.h"
#include "features/inspector/right_panel.h"
#include "shell/editor.h"
#include "shell/editor_frame.h"

#include <QMap>
#include <QString>

namespace tovasco::ui {

namespace {

QWidget* placeholder(const QString& id) {
    static const QMap<QString, QString> names{{"navigation-rail", "Navigation rail"},
                                              {"left-panel", "Left panel"},
                                              {"canvas-panel", "Canvas"},
                                              {"timeline-panel", "Timeline"},
                                              {"right-panel", "Right panel"},
                                              {"templates", "Templates"},
                                              {"layers", "Layers"},
                                              {"text", "Text"},
                                              {"elements", "Elements"},
                                              {"media", "Media"},
                                              {"brand", "Brand"}};
    return new PanelPlaceholder(id, names.value(id, id));
}

// A panel mounted in place of its placeholder keeps the placeholder's name.
QWidget* withName(QWidget* panel, const QString& name) {
    panel->setAccessibleName(name);
    return panel;
}

}  // namespace

QWidget* makeEditorPanel(Editor& editor, const QString& id) {
    if (id == "right-panel") return withName(new RightPanel(editor), "Right panel");
    return placeholder(id);
}

QWidget* makeLeftPanelSection(Editor& editor, const QString& section) {
    if (section == "layers") return new LayersPanel(editor);
    return placeholder(section);
}

}  // namespace tovasco::ui
