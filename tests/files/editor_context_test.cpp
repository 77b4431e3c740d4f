/*
 * Tests the context behind one editor window, which joins document, UI state, assets, clock,
 * preferences and dirty tracking, and the actions that work across them. Each test builds a
 * Window, fills it through the small layer and asset builders, then calls the context or an action
 * and reads the stores back. Layers are added through apply, one undo step per call, and the undo
 * tests count on that. The layer clipboard is reached through free functions instead of the
 * context, so a reset has to clear it separately.
 */
#include "document/clipboard.h"
#include "document/components.h"
#include "document/factories.h"
#include "document/layer_tree.h"
#include "files/editor_actions.h"
#include "files/editor_context.h"
#include "files/preferences.h"
#include "files/storage.h"

#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::engine;

namespace {

// Display frames only when the test asks for them.
class NoFrames final : public FrameScheduler {
public:
    // Counts the request and drops the callback, so no frame ever runs and the clock moves only
    // when a test seeks. The rising count doubles as the frame id.
    int requestFrame(std::function<void(double)>) override { return ++requested; }
    void cancelFrame(int) override {}
    double nowMs() const override { return 0; }
    int requested = 0;
};

// One window's context on databases of its own, in memory.
struct Window {
    KeyvalStore keyval{":memory:"};
    LocalStorage local{":memory:"};
    NoFrames frames;
    // Declared last because it is built from the three members above, which must also outlive it.
    EditorContext context{EditorContextDependencies{keyval, local, &frames}};
};

// Sets a fixed id in place of a generated one, so tests can select and find the layer by name.
model::LayerPtr rect(const QString& id) {
    return model::freeze(model::createRectLayer(model::defaultCanvas(), [&](model::Layer& l) { l.id = id; }));
}

// Starts from a rectangle and turns it into a group linked to component "c", as its main or as an
// instance. Groups built here share that one component, so a main and an instance in the same
// document belong together.
model::LayerPtr group(const QString& id, model::LayerList children, bool main) {
    return model::freeze(model::createRectLayer(model::defaultCanvas(), [&](model::Layer& l) {
        l.type = model::LayerType::Group;
        l.id = id;
        l.name = id;
        l.children = std::move(children);
        l.component = model::ComponentLink{"c", main, std::nullopt, model::Json::object()};
    }));
}

void addToFirstFrame(model::ProjectStore& store, model::LayerPtr layer) {
    store.apply([&](model::Project& p) {
        // Replaces the frame with a changed copy instead of editing it in place, so project
        // pointers taken earlier keep their old content.
        p.frames[0] = model::update(p.frames[0], [&](model::Frame& f) { f.layers.push_back(layer); });
    });
}

// Has a name and type but no image data, which is enough where tests only ask whether an asset is
// present.
ImageAssetPtr image(const QString& id, const QString& name) {
    auto asset = std::make_shared<ImageAsset>();
    asset->id = id;
    asset->name = name;
    asset->mime = "image/png";
    return asset;
}

}  // namespace

// Changes the stores of window a one by one, then checks that b kept its starting state. A store
// shared by accident between contexts would show up here.
TEST(EditorContext, EachWindowHasStoresOfItsOwn) {
    Window a, b;
    const model::ProjectPtr before = b.context.project().project();
    addToFirstFrame(a.context.project(), rect("r"));
    a.context.ui().setSelection({"r"});
    a.context.assets().add(image("img", "photo.png"));
    a.context.clock().seek(500);
    a.context.ungroupPrompt().open({"g"});
    int bNotices = 0;
    auto heard = b.context.notices().raised.connect([&](const model::Notice&) { ++bNotices; });
    a.context.notices().raise({model::Notice::Kind::Info, "Copied 1 animation", {}, {}, {}});

    EXPECT_EQ(b.context.project().project(), before);
    EXPECT_TRUE(b.context.ungroupPrompt().groupIds().empty());
    EXPECT_EQ(bNotices, 0);
    EXPECT_TRUE(b.context.ui().state().selectedLayerIds.empty());
    EXPECT_TRUE(b.context.assets().empty());
    EXPECT_EQ(b.context.clock().state().timeMs, 0);
    // One step in the history: adding the layer counts, while selecting, adding an asset and
    // seeking don't.
    EXPECT_EQ(a.context.project().history().past.size(), 1u);
}

TEST(EditorContext, ItsDocumentStoreKeepsComponentsInStep) {
    Window w;
    addToFirstFrame(w.context.project(), group("main", {rect("child")}, true));
    // The instance goes in with no children. The store fills it from the main during the same
    // apply and joins the two ids, so the copy of child inside inst is inst~child.
    addToFirstFrame(w.context.project(), group("inst", {}, false));
    const model::LayerPtr inst = model::findLayer(w.context.project().project()->frames[0]->layers, "inst");
    ASSERT_TRUE(inst);
    ASSERT_EQ(inst->children.size(), 1u);
    EXPECT_EQ(inst->children[0]->id, "inst~child");
}

TEST(EditorContext, DirtyStateCountsThisWindowsAssets) {
    Window w, other;
    // Sets the saved state that the checks below compare with.
    w.context.dirty().markSaved(*w.context.project().project());
    EXPECT_FALSE(w.context.dirty().isProjectDirty(w.context.project().project()));

    other.context.assets().add(image("elsewhere", "other.png"));
    EXPECT_FALSE(w.context.dirty().isProjectDirty(w.context.project().project()));

    // The project itself is unchanged, so it is the asset alone that makes the window dirty.
    w.context.assets().add(image("img", "photo.png"));
    EXPECT_TRUE(w.context.dirty().isProjectDirty(w.context.project().project()));
    // Removing it makes the window clean again: the dirty state is worked out by comparison and
    // isn't a flag that stays set.
    w.context.assets().remove("img");
    EXPECT_FALSE(w.context.dirty().isProjectDirty(w.context.project().project()));
}

TEST(EditorContext, HooksWorkOnThisWindow) {
    Window w;
    int remounts = 0;
    auto connection = w.context.remounted.connect([&] { ++remounts; });
    const ProjectHooks hooks = w.context.projectHooks();
    // Takes the starting project as saved, so the rename below is what makes it dirty.
    hooks.markSaved(hooks.currentProject());
    EXPECT_FALSE(hooks.isDirty());
    hooks.renameProject("Renamed");
    EXPECT_EQ(w.context.project().project()->name, "Renamed");
    EXPECT_TRUE(hooks.isDirty());
    hooks.markUnsaved();
    EXPECT_TRUE(hooks.isDirty());
    // Remounting signals once and leaves a fresh, clean project: the new name is gone and the
    // default is back.
    hooks.remountEditor();
    EXPECT_EQ(remounts, 1);
    EXPECT_FALSE(hooks.isDirty());
    EXPECT_EQ(w.context.project().project()->name, model::defaultProjectName);
}

TEST(EditorActions, ResetEditorStartsTheWindowAfresh) {
    Window w;
    // Preferences give the length in seconds and frames hold milliseconds, so 2 becomes the 2000
    // expected below.
    w.context.preferences().update(
        model::Json{{"newProject", {{"width", 1920}, {"height", 1080}, {"frameSeconds", 2}}}});
    addToFirstFrame(w.context.project(), rect("r"));
    // Left open on purpose: the reset must end the transaction as well as replace the project.
    w.context.project().beginTransaction();
    w.context.ui().setSelection({"r"});
    w.context.ui().setWorkspaceSize({800, 600});
    w.context.assets().add(image("img", "photo.png"));
    w.context.clock().seek(1200);
    w.context.projectFile().setRef(FileRef{"a.tovmo", "/projects/a.tovmo"});
    std::vector<std::string> steps;
    // Each step notes its name, so the check below proves that they ran once each and in the order
    // given.
    w.context.setInterfaceResetSteps({[&] { steps.push_back("audio preview"); }, [&] { steps.push_back("audio"); },
                                      [&] { steps.push_back("tips"); }});
    model::setLayerClipboard({rect("copied")});

    resetEditor(w.context);

    const model::ProjectPtr& project = w.context.project().project();
    EXPECT_EQ(project->canvas.width, 1920);
    ASSERT_EQ(project->frames.size(), 1u);
    EXPECT_EQ(project->frames[0]->durationMs, 2000);
    EXPECT_FALSE(w.context.project().inTransaction());
    EXPECT_FALSE(w.context.project().canUndo());
    EXPECT_TRUE(w.context.ui().state().selectedLayerIds.empty());
    // The workspace size survives, unlike the selection: it describes the window and not the
    // document.
    EXPECT_EQ(w.context.ui().state().workspaceSize, (model::WorkspaceSize{800, 600}));
    EXPECT_TRUE(w.context.assets().empty());
    EXPECT_EQ(w.context.clock().state().timeMs, 0);
    EXPECT_FALSE(w.context.projectFile().ref());
    EXPECT_FALSE(model::hasClipboard());
    EXPECT_EQ(steps, (std::vector<std::string>{"audio preview", "audio", "tips"}));
    // The new project counts as saved, so a window that was just reset has nothing to lose.
    EXPECT_FALSE(w.context.dirty().isProjectDirty(project));
}

TEST(EditorActions, UndoDropsTheSelectionOfLayersItRemoves) {
    Window w;
    addToFirstFrame(w.context.project(), rect("kept"));
    addToFirstFrame(w.context.project(), group("g", {rect("inner")}, true));
    // Picks a layer nested in the group as well as one at the top, so the clean-up after an undo
    // has to look inside groups.
    w.context.ui().setSelection({"kept", "inner"});
    w.context.ui().setEnteredGroupId("g");

    // Takes away g and inner with it: inner leaves the selection, and the group that was entered
    // is left.
    ASSERT_TRUE(undoLastChange(w.context));
    EXPECT_EQ(w.context.ui().state().selectedLayerIds, std::vector<QString>{"kept"});
    EXPECT_FALSE(w.context.ui().state().enteredGroupId);

    ASSERT_TRUE(redoLastChange(w.context));
    EXPECT_TRUE(model::findLayer(w.context.project().project()->frames[0]->layers, "inner"));
    // Redo brings the layer back but not its place in the selection.
    EXPECT_EQ(w.context.ui().state().selectedLayerIds, std::vector<QString>{"kept"});

    ASSERT_TRUE(undoLastChange(w.context));
    ASSERT_TRUE(undoLastChange(w.context));
    EXPECT_TRUE(w.context.ui().state().selectedLayerIds.empty());
    // Both steps are undone, so there is nothing left and the action says so by returning false.
    EXPECT_FALSE(undoLastChange(w.context));
}

TEST(EditorActions, UndoAndRedoWaitForAnOpenTransaction) {
    Window w;
    addToFirstFrame(w.context.project(), rect("a"));
    ASSERT_TRUE(undoLastChange(w.context));  // leaves a step to redo
    addToFirstFrame(w.context.project(), rect("b"));
    ASSERT_TRUE(undoLastChange(w.context));
    // No layer has this id. If a refused undo still cleaned up the selection, ghost would vanish
    // and the check below would notice.
    w.context.ui().setSelection({"ghost"});

    w.context.project().beginTransaction();
    const model::ProjectPtr during = w.context.project().project();
    // Counts signals from the document and the UI together, since a refusal must be silent in
    // both.
    int changes = 0;
    auto a = w.context.project().changed.connect([&](const model::ProjectPtr&) { ++changes; });
    auto b = w.context.ui().changed.connect([&](const model::EditorUiState&) { ++changes; });
    EXPECT_FALSE(undoLastChange(w.context));
    EXPECT_FALSE(redoLastChange(w.context));
    EXPECT_EQ(w.context.project().project(), during);
    EXPECT_EQ(w.context.ui().state().selectedLayerIds, std::vector<QString>{"ghost"});
    EXPECT_EQ(changes, 0);
}

TEST(EditorContext, ThePlayheadCallsOnlyWhenItMoves) {
    Window w;
    w.context.project().apply([](model::Project& p) {
        // The first frame lasts 2000 ms, so the second begins there: 500 ms on the clock within f2
        // is 2500 on the whole timeline.
        p.frames = {model::createFrame([](model::Frame& f) {
                        f.id = "f1";
                        f.durationMs = 2000;
                    }),
                    model::createFrame([](model::Frame& f) { f.id = "f2"; })};
    });
    std::vector<double> seen;
    auto c = watchPlayhead(w.context, [&](const double& ms) { seen.push_back(ms); });
    w.context.clock().seek(500);
    // Repeating the seek, selecting, changing the loop and adding a layer leave the playhead where
    // it is, so none of them adds to seen.
    w.context.clock().seek(500);
    w.context.ui().setSelection({"x"});
    w.context.clock().setLoop(false);
    addToFirstFrame(w.context.project(), rect("r"));
    w.context.ui().setActiveFrame("f2");  // the same clock time, now in the second frame
    EXPECT_EQ(seen, (std::vector<double>{500, 2500}));
}
