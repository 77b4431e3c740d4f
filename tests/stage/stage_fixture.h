/*
 * Wires a real stage, stores, render cache and pointer controller together without a window. A
 * document change signals the store, which redraws the stage; a UI change passes just the viewport
 * or selection on. Edits made on the stage go back through handlers into the store and so return
 * as a redraw. The wiring is made after the project is in place and is taken down before the
 * objects it refers to.
 */
#pragma once
// A stage over a document store and UI state of its own, drawn again after
// every change as the canvas panel does, at viewport (x 100, y 50, zoom 1).

#include "base/signal.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"
#include "features/stage/canvas_panel.h"
#include "features/stage/layer_render_cache.h"
#include "features/stage/pointer_controller.h"
#include "features/stage/stage_controller.h"
#include "text/font_engine.h"

#include <gtest/gtest.h>
#include <memory>

namespace tovasco::test {

class StageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::installTextMeasurer();  // text boxes measured as the program does
        store.reset(model::createProject([](model::Project& p) {
            p.canvas.width = 400;
            p.canvas.height = 400;
        }));
        // The active frame must come from the project just loaded, since layer lookups and drawing
        // go through it.
        ui.setActiveFrame(store.project()->frames.front()->id);
        stage.resize(800, 600);
        ui.setViewport({1, 100, 50, false});
        // Set by hand because the UI signal is connected further down and would miss this first
        // value.
        stage.setViewport(ui.state().viewport);
        stage.setArtboard(400, 400, model::Fill::solid("#ffffff"));
        // The stage reports a dropped pivot or an edited path instead of writing it; without these
        // two handlers the document would not change.
        stage.setPivotHandler([this](const QString& id, model::Point p) { model::setLayerPivot(store, ui, {id}, p); });
        stage.setMotionPathHandler([this](const QString& id, const model::MotionPath& path) {
            model::updateLayers(store, ui, {id}, [&path](model::Layer& l) { l.motionPath = path; });
        });
        connections.push_back(store.changed.connect([this](const model::ProjectPtr&) { draw(); }));
        // Compares with the state before the change and forwards what differs. It does not draw,
        // so a test that changes other UI state calls draw() itself.
        connections.push_back(ui.changed.connect([this](const model::EditorUiState& before) {
            if (before.viewport != ui.state().viewport) stage.setViewport(ui.state().viewport);
            if (before.selectedLayerIds != ui.state().selectedLayerIds) stage.setSelection(ui.state().selectedLayerIds);
        }));
        ui::PointerDependencies deps;
        deps.project = &store;
        deps.ui = &ui;
        // Read through this at the time of the call, so a test can switch playing at any point.
        deps.projectPlaying = [this] { return playing; };
        deps.crop = [this](const QString& id) { cropRequests.push_back(id); };
        pointer = std::make_unique<ui::PointerController>(stage, deps);
        draw();
    }
    void TearDown() override {
        // The pointer controller was given the stage and both stores, so it goes first, then the
        // connections whose callbacks use this fixture.
        pointer.reset();
        connections.clear();
    }
    void draw() {
        ui::renderStage(&stage, ui::StageSources{&store, &ui, nullptr, nullptr, nullptr}, cache, 0);
        // The selection is handed over again after each draw, so the transform box follows the
        // nodes as they are now.
        stage.setSelection(ui.state().selectedLayerIds);
    }
    QString add(model::Layer layer) { return model::addLayer(store, ui, std::move(layer))->id; }
    QString rect(double x, double y, double w, double h, const model::LayerOverrides& more = {}) {
        return add(model::createRectLayer(store.project()->canvas, [&](model::Layer& l) {
            l.x = x;
            l.y = y;
            l.width = w;
            l.height = h;
            // Runs last, so an override wins over the position and size given as arguments.
            if (more) more(l);
        }));
    }
    model::LayerPtr layer(const QString& id) const {
        // Looks the layer up anew on each call. An edit replaces the layer, so a pointer kept from
        // before it shows the old values.
        return model::findLayer(model::getActiveFrame(store, ui)->layers, id);
    }
    // Canvas point to client point at the fixture's viewport.
    QPointF at(double x, double y) const { return stage.artboardToClient({x, y}); }
    // Goes through the pointer controller, unlike a direct call on the stage. Four steps from 0 to
    // 40 move to 10, 20, 30 and 40, so the last move already lies on the release point; the cast
    // keeps the fraction from being cut to 0.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = {}, int steps = 4) {
        pointer->pointerDown(from, Qt::LeftButton, mods);
        for (int i = 1; i <= steps; ++i) pointer->pointerMove(from + (to - from) * (double(i) / steps), mods);
        pointer->pointerUp(to, mods);
    }
    size_t undoSteps() const { return store.history().past.size(); }

    model::ProjectStore store;
    // Shares its name with the ui namespace. That works because a name before :: is looked up
    // among namespaces and types, not variables.
    model::EditorUiStore ui;
    ui::StageController stage;
    ui::LayerRenderCache cache;
    // Built in SetUp, once the stage and stores it is given are ready.
    std::unique_ptr<ui::PointerController> pointer;
    std::vector<base::Connection> connections;
    std::vector<QString> cropRequests;
    bool playing = false;
};

}  // namespace tovasco::test
