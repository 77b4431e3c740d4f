/*
 * Runs commands by id on an editor that has no window and checks what they did to the project, the
 * selection, the tool or the open dialog. make() builds the editor and has to come first in a
 * test, since the other helpers go through the pointer it sets. Tests then put layers or a sound
 * clip in place, choose a selection, and call enabled() and run(), which act on the editor's state
 * at that moment.
 */
#include "shell/editor_commands.h"

#include "document/factories.h"
#include "document/layer_tree.h"
#include "shell/editor.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace tovasco;

namespace {

// An editor without a window, over private storage.
class EditorCommands : public ::testing::Test {
protected:
    // The color scheme is a pair of functions: one reports light, the other takes a change handler
    // and drops it, so no desktop change reaches the editor.
    void make() {
        ASSERT_TRUE(home.isValid());
        ui::EditorOptions options;
        options.services.dataFolder = home.path() + "/data";
        options.colorScheme = {[] { return false; }, [](std::function<void()>) {}};
        options.autosave = false;
        owned = std::make_unique<ui::Editor>(std::move(options));
        editor = owned.get();
    }
    // Looks the active frame up anew on each call. Don't keep the reference across run(): a
    // command or an undo may put another frame in its place.
    const model::LayerList& layers() { return model::getActiveFrame(editor->project(), editor->ui())->layers; }
    QString addRect() {
        return model::addLayer(editor->project(), editor->ui(), model::createRectLayer(model::defaultCanvas()))->id;
    }
    bool enabled(const char* id) { return editor->commands().isEnabled(id, ui::commandState(*editor)); }
    void run(const char* id) { editor->commands().runCommand(id); }

    // Members are destroyed in reverse order, so the editor goes before the folder that holds its
    // data is removed.
    QTemporaryDir home;
    std::unique_ptr<ui::Editor> owned;
    ui::Editor* editor = nullptr;
};

TEST_F(EditorCommands, EveryCommandActs) {
    make();
    for (const ui::EditorCommand& command : editor->commands().commands())
        EXPECT_TRUE(static_cast<bool>(command.run)) << command.id.toStdString();
}

TEST_F(EditorCommands, SelectionDrivesTheEditCommands) {
    make();
    const QString a = addRect();
    const QString b = addRect();
    editor->ui().setSelection({});
    for (const char* id : {"cut", "copy", "group"}) EXPECT_FALSE(enabled(id)) << id;

    editor->ui().setSelection({a, b});
    for (const char* id : {"cut", "copy", "group"}) EXPECT_TRUE(enabled(id)) << id;
    // Two top-level layers become one group: the count goes from 2 to 1, back to 2 after undo and
    // to 1 again after redo.
    run("group");
    ASSERT_EQ(layers().size(), 1u);
    EXPECT_EQ(layers()[0]->type, model::LayerType::Group);
    EXPECT_TRUE(enabled("undo"));

    run("undo");
    EXPECT_EQ(layers().size(), 2u);
    run("redo");
    EXPECT_EQ(layers().size(), 1u);
}

// Delete, Duplicate and Escape act on a selected sound clip before the layers.
TEST_F(EditorCommands, ASelectedClipTakesDeleteDuplicateAndEscapeBeforeTheLayers) {
    make();
    const QString a = addRect();
    editor->project().apply([](model::Project& p) {
        model::AudioClip clip;
        clip.id = "music";
        clip.assetId = "song";
        clip.durationMs = 1500;
        p.audioClips = {clip};
    });
    // Choosing a clip lets go of the layers; the commands still must not touch them.
    editor->ui().setSelection({a});
    editor->ui().selectAudioClip(QStringLiteral("music"));
    const auto clips = [this] { return editor->project().project()->audioClips.size(); };
    EXPECT_TRUE(enabled("delete"));

    run("duplicate");
    EXPECT_EQ(clips(), 2u);
    EXPECT_EQ(layers().size(), 1u) << "the layer is not duplicated";
    // Picks the original by its id again, so Delete has a known target whatever Duplicate left
    // selected.
    editor->ui().selectAudioClip(QStringLiteral("music"));
    run("delete");
    EXPECT_EQ(clips(), 1u);
    EXPECT_EQ(layers().size(), 1u) << "the layer stays";

    editor->ui().selectAudioClip(editor->project().project()->audioClips[0].id);
    run("escape");
    EXPECT_FALSE(editor->ui().state().selectedAudioClipId.has_value());
    EXPECT_EQ(clips(), 1u);
    editor->ui().setSelection({a});
    run("escape");
    EXPECT_TRUE(editor->ui().state().selectedLayerIds.empty());

    // Without a clip, Delete takes the layer.
    editor->ui().setSelection({a});
    run("delete");
    EXPECT_TRUE(layers().empty());
    EXPECT_EQ(clips(), 1u);
}

TEST_F(EditorCommands, NudgeMovesBySteps) {
    make();
    const QString a = addRect();
    editor->ui().setSelection({a});
    const double x = layers()[0]->x;
    const double y = layers()[0]->y;
    // Right by 10, then left by 1, gives x + 9. Up by 1 lowers y, as y grows downwards.
    run("nudge-right-big");
    run("nudge-left");
    run("nudge-up");
    EXPECT_EQ(layers()[0]->x, x + 9);
    EXPECT_EQ(layers()[0]->y, y - 1);
}

TEST_F(EditorCommands, EscapeDeselectsAndPenToggles) {
    make();
    const QString a = addRect();
    editor->ui().setSelection({a});
    run("escape");
    EXPECT_TRUE(editor->ui().state().selectedLayerIds.empty());

    run("pen");
    EXPECT_EQ(editor->ui().state().tool, "pen");
    run("pen");
    EXPECT_EQ(editor->ui().state().tool, "select");
}

TEST_F(EditorCommands, OpensTheAppDialogs) {
    make();
    run("about");
    EXPECT_EQ(editor->dialogs().openId(), "about");
    // About is still open here; a single open id is reported, so the second dialog takes its
    // place.
    run("shortcuts");
    EXPECT_EQ(editor->dialogs().openId(), "shortcuts");
}

}  // namespace
