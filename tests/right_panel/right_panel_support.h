/*
 * Builds small projects in memory and opens them in an editor, so that a test spells out only the
 * values it is about. Layers, frames and projects start from the document factories, whose
 * defaults the callbacks then overwrite. A test lists its frames as rows, projectOf turns them
 * into a project, and openProject hands that to the editor. Screenshots are written only when an
 * environment variable asks for them.
 */
#pragma once
// Small projects for the right and left panel tests, and screenshots.

#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "shell/editor.h"
#include "shell/editor_fixture.h"

#include <QDir>
#include <QImage>
#include <QWidget>

namespace tovasco::test {

inline model::LayerPtr rectLayer(const QString& id, const QString& name,
                                 const std::function<void(model::Layer&)>& more = {}) {
    return std::make_shared<const model::Layer>(model::createRectLayer(model::defaultCanvas(), [&](model::Layer& l) {
        l.id = id;
        l.name = name;
        // Runs last, so a caller can override everything set before it, the id and name included.
        if (more) more(l);
    }));
}

inline model::LayerPtr groupLayer(const QString& id, const QString& name, model::LayerList children,
                                  const std::function<void(model::Layer&)>& more = {}) {
    return std::make_shared<const model::Layer>(model::createRectLayer(model::defaultCanvas(), [&](model::Layer& l) {
        l.id = id;
        l.name = name;
        // A group starts as a rectangle layer and keeps that factory's other defaults; only its
        // type and children make it a group.
        l.type = model::LayerType::Group;
        l.children = std::move(children);
        if (more) more(l);
    }));
}

struct FrameRow {
    QString id;
    QString name;
    double durationMs = 3000;
    model::LayerList layers;
    model::FrameTransition transition;
};

inline model::ProjectPtr projectOf(const std::vector<FrameRow>& frames) {
    return model::createProject([&](model::Project& p) {
        // Drops whatever frames the factory supplied, so the project holds exactly the given rows,
        // in their order.
        p.frames.clear();
        for (const FrameRow& wanted : frames)
            p.frames.push_back(model::createFrame([&](model::Frame& f) {
                f.id = wanted.id;
                f.name = wanted.name.isEmpty() ? wanted.id : wanted.name;
                f.durationMs = wanted.durationMs;
                f.layers = wanted.layers;
                f.transitionOut = wanted.transition;
            }));
    });
}

// Frames of 3 s without layers, named after their ids.
inline model::ProjectPtr projectOfFrames(const QStringList& ids) {
    std::vector<FrameRow> rows;
    for (const QString& id : ids) rows.push_back({id, id, 3000, {}, {}});
    return projectOf(rows);
}

// Opens the project in the editor with its first frame active.
inline void openProject(ui::Editor& editor, const model::ProjectPtr& project) {
    editor.project().reset(project);
    // Reads the first frame's id, so the project must have at least one frame.
    editor.ui().setActiveFrame(project->frames.front()->id);
    editor.ui().setSelection({});
}

// The ids of a layer list, front to back as the panel lists them, groups opened.
inline std::vector<QString> stackIds(const model::LayerList& layers) {
    std::vector<QString> ids;
    for (const model::LayerPtr& l : layers) ids.push_back(l->id);
    return ids;
}

inline void saveScreenshot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("TOVASCO_SCREENSHOTS");
    // Without the variable nothing is grabbed or written, which keeps ordinary runs free of files.
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + name + ".png");
}

}  // namespace tovasco::test
