/*
 * Maps panel ids and left-panel section names to newly made widgets, wiring each to the parts of
 * the editor it needs. EditorLayout and EditorRoot ask for the outer panels, and the left panel
 * calls back for a section's content. The callbacks hold the editor by reference, so it must
 * outlive the panels.
 */
#include "shell/editor_panels.h"

#include "features/animation/animation_tab.h"
#include "features/properties/layers_panel.h"
#include "features/properties/right_panel.h"
#include "features/library/library_panels.h"
#include "features/stage/canvas_panel.h"
#include "features/templates/brand_panel.h"
#include "features/templates/templates_panel.h"
#include "features/timeline/media_panel.h"
#include "features/timeline/timeline_panel.h"
#include "shell/editor.h"
#include "shell/editor_frame.h"

#include <QMap>
#include <QString>

namespace tovasco::ui {

namespace {

QWidget* placeholder(const QString& id) {
    // The sections whose panels aren't built yet.
    static const QMap<QString, QString> names{};
    // The table is empty, so the id itself serves as the name shown.
    return new PanelPlaceholder(id, names.value(id, id));
}

// A panel mounted in place of its placeholder keeps the placeholder's name.
QWidget* withName(QWidget* panel, const QString& name) {
    panel->setAccessibleName(name);
    return panel;
}

}  // namespace

QWidget* makeEditorPanel(Editor& editor, const QString& id) {
    if (id == "canvas-panel") {
        CanvasPanelDependencies dependencies;
        // Library items dropped on the canvas land centred on the drop point.
        dependencies.insertLibraryItem = [&editor](const QString& itemId, model::Point at) {
            insertLibraryItem(editor, itemId, at);
        };
        return new CanvasPanel(editor, std::move(dependencies));
    }
    if (id == "navigation-rail") return new LeftPanelNav(editor.ui());
    // The left panel gets a factory rather than finished sections, so a section's widget is made
    // only when the panel asks for it.
    if (id == "left-panel")
        return new LeftPanel(editor.ui(), [&editor](const QString& s) { return makeLeftPanelSection(editor, s); });
    if (id == "right-panel")
        return withName(new RightPanel(editor, {nullptr, [](Editor& e) { return new animation::AnimationTab(e); }}),
                        "Right panel");
    if (id == "timeline-panel") return new TimelinePanel(editor);
    // An unknown id gives a placeholder, never null; EditorLayout relies on this when it names the
    // widget without a check.
    return placeholder(id);
}

QWidget* makeLeftPanelSection(Editor& editor, const QString& section) {
    if (section == "text") return new TextPanel(libraryPanelHooks(editor));
    if (section == "elements") return new ElementsPanel(libraryPanelHooks(editor));
    if (section == "media") return new MediaPanel(editor.context(), editor.toasts(), nullptr, editor.audioOutput());
    if (section == "layers") return new LayersPanel(editor);
    if (section == "templates") return new TemplatesPanel(editor.context(), editor.toasts());
    if (section == "brand") return new BrandKitPanel(editor.context(), editor.toasts());
    return placeholder(section);
}

}  // namespace tovasco::ui
