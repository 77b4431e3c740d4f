#include "shell/editor_panels.h"

#include "shell/editor.h"
#include "shell/editor_frame.h"
#include "features/timeline/timeline_panel.h"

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

}  // namespace

QWidget* makeEditorPanel(Editor& editor, const QString& id) {
    if (id == "timeline-panel") return new TimelinePanel(editor);
    return placeholder(id);
}

QWidget* makeLeftPanelSection(Editor& editor, const QString& section) {
    (void)editor;
    return placeholder(section);
}

}  // namespace tovasco::ui
