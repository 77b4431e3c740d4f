// The right-click menus of layers and of the empty canvas, and the question
// before ungrouping animated groups.
#include "document/arrange.h"
#include "document/clipboard.h"
#include "document/components.h"
#include "document/factories.h"
#include "document/layer_tree.h"
#include "shell/context_menus.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/dialog.h"
#include "shell/primitives/menu.h"
#include "shell/ungroup_dialog.h"
#include "support/screenshots.h"

#include <QTest>

using namespace tovasco;
using namespace tovasco::ui;

namespace {

// Gives each test a running editor plus helpers that reduce menu items to plain labels and states,
// so whole menus can be compared at once.
class ContextMenus : public test::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        e = &make();
        // The layer clipboard belongs to no editor: the call takes none. Something copied in an
        // earlier test would otherwise still be there and leave Paste enabled in this one.
        model::clearLayerClipboard();
    }
    model::LayerPtr add(model::Layer layer) { return model::addLayer(e->project(), e->ui(), std::move(layer)); }
    // Read anew on each call, because an edit can replace the project that project() returns.
    const model::Canvas& canvas() { return e->project().project()->canvas; }

    // Label → enabled, separators left out.
    static std::map<QString, bool> enabled(const std::vector<ContextMenuItem>& items) {
        std::map<QString, bool> out;
        for (const auto& i : items)
            if (!i.isSeparator()) out[i.label] = i.enabled;
        return out;
    }
    // Separators are kept as "-", so a comparison also fixes how the items are grouped, not just
    // their order.
    static QStringList labels(const std::vector<ContextMenuItem>& items) {
        QStringList out;
        for (const auto& i : items) out.append(i.isSeparator() ? QStringLiteral("-") : i.label);
        return out;
    }
    // Compares through textOf, as the menu gives an item's text and its shortcut separately. The
    // result is null when no item matches, so callers assert it before use.
    static QAction* action(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (MenuContent::textOf(a) == text) return a;
        return nullptr;
    }

    // Not owned; it points to the editor made in SetUp and is null before that.
    Editor* e = nullptr;
};

}  // namespace

TEST_F(ContextMenus, ItemsFollowTheSelectionAndTheClipboards) {
    // With nothing selected the items are still listed, only disabled. at() throws for a label
    // that is absent, so the loop also proves that each one is there.
    auto none = enabled(layerContextMenuItems(*e));
    for (const char* label : {"Duplicate", "Copy", "Paste", "Copy style", "Paste style", "Copy animations",
                              "Paste animations", "Bring forward", "Group", "Ungroup", "Use as mask", "Release mask",
                              "Create component", "Delete"})
        EXPECT_FALSE(none.at(label)) << label;
    EXPECT_EQ(enabled(canvasContextMenuItems(*e)), (std::map<QString, bool>{{"Paste", false}, {"Select all", true}}));

    const auto rect = add(model::createRectLayer(canvas()));
    const auto ellipse = add(model::createEllipseLayer(canvas()));
    model::selectLayers(e->ui(), {rect->id});
    const auto items = layerContextMenuItems(*e);
    EXPECT_EQ(labels(items), QStringList({"Duplicate", "Copy", "Paste", "Copy style", "Paste style", "Copy animations",
                                          "Paste animations", "-", "Bring forward", "Send backward", "Flip horizontal",
                                          "Flip vertical", "-", "Group", "Ungroup", "Use as mask", "Release mask", "-",
                                          "Create component", "-", "Convert to path", "-", "Delete"}));
    auto one = enabled(items);
    EXPECT_TRUE(one.at("Duplicate"));
    EXPECT_FALSE(one.at("Paste"));
    EXPECT_FALSE(one.at("Copy animations"));  // the layer has none
    EXPECT_FALSE(one.at("Ungroup"));
    // A mask needs more than one layer; the same item is enabled further down, once the ellipse is
    // selected as well.
    EXPECT_FALSE(one.at("Use as mask"));
    EXPECT_TRUE(one.at("Convert to path"));
    EXPECT_EQ(items.front().shortcut, "Ctrl+D");
    EXPECT_EQ(items.back().shortcut, "Del");
    EXPECT_TRUE(items.back().destructive);

    // Copied while the rectangle alone is selected. The two calls fill separate clipboards: one
    // enables Paste, also on the empty canvas, and the other Paste style.
    model::copySelection(e->project(), e->ui());
    model::copyStyle(e->project(), e->ui());
    model::selectLayers(e->ui(), {rect->id, ellipse->id});
    auto two = enabled(layerContextMenuItems(*e));
    EXPECT_TRUE(two.at("Paste"));
    EXPECT_TRUE(two.at("Paste style"));
    EXPECT_TRUE(two.at("Use as mask"));
    EXPECT_TRUE(enabled(canvasContextMenuItems(*e)).at("Paste"));
    EXPECT_FALSE(labels(layerContextMenuItems(*e)).contains("Convert to path"));  // only for one shape

    // Grouping gives a plain group, which can be ungrouped but holds no mask to release.
    const auto group = model::groupSelectedLayers(e->project(), e->ui());
    model::selectLayers(e->ui(), {group->id});
    EXPECT_TRUE(enabled(layerContextMenuItems(*e)).at("Ungroup"));
    EXPECT_FALSE(enabled(layerContextMenuItems(*e)).at("Release mask"));
}

TEST_F(ContextMenus, ComponentsShowTheirOwnItems) {
    const auto rect = add(model::createRectLayer(canvas()));
    model::selectLayers(e->ui(), {rect->id});
    const auto id = model::createComponent(e->project(), e->ui());
    ASSERT_TRUE(id);
    // Read straight after creating the component, without selecting anything again: the selection
    // must still lead to the new main component, whose menu offers instances in place of "Create
    // component".
    const QStringList main = labels(layerContextMenuItems(*e));
    EXPECT_TRUE(main.contains("Add instance"));
    EXPECT_FALSE(main.contains("Create component"));
    // The instance has to be selected explicitly to get its own menu, which leads back to the main
    // component or detaches from it.
    const auto instance = model::addComponentInstance(e->project(), e->ui(), *id);
    model::selectLayers(e->ui(), {instance->id});
    const QStringList inst = labels(layerContextMenuItems(*e));
    EXPECT_TRUE(inst.contains("Edit main component"));
    EXPECT_TRUE(inst.contains("Detach instance"));
    EXPECT_FALSE(inst.contains("Add instance"));
}

TEST_F(ContextMenus, ARightClickSelectsTheLayerAloneAndItsItemsRunAsOneStep) {
    const auto a = add(model::createRectLayer(canvas()));
    const auto b = add(model::createEllipseLayer(canvas()));
    const auto c = add(model::createStarLayer(canvas()));
    model::selectLayers(e->ui(), {a->id, b->id});
    // A layer of the selection keeps the selection.
    ContextMenuContent* menu = openLayerContextMenu(*e, b->id, QPoint(200, 200), window.get());
    // The click fell on "b", which is already selected, so both layers stay selected and an item
    // chosen from the menu acts on both.
    EXPECT_EQ(e->ui().state().selectedLayerIds, (std::vector<QString>{a->id, b->id}));
    menu->close();
    // Lets the closing finish before the next menu opens.
    QCoreApplication::processEvents();
    // Another one is selected alone.
    menu = openLayerContextMenu(*e, c->id, QPoint(200, 200), window.get());
    EXPECT_EQ(e->ui().state().selectedLayerIds, (std::vector<QString>{c->id}));

    // While open, the items follow a change of the selection.
    QAction* copy = action(menu, "Copy");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEnabled());
    model::clearSelection(e->ui());
    // Looked up again, not reused: the open menu follows the selection and may replace its
    // actions, so a pointer taken before the change can't be relied on.
    copy = action(menu, "Copy");
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isEnabled());
    // The selection was just cleared, so it has to be restored before Duplicate has anything to
    // work on.
    model::selectLayers(e->ui(), {c->id});

    // Kept to compare with after a single undo. If duplicating took more than one step in the
    // history, one undo would not bring this state back.
    const auto before = e->project().project();
    QAction* duplicate = action(menu, "Duplicate");
    ASSERT_TRUE(duplicate);
    duplicate->trigger();
    QCoreApplication::processEvents();
    // Three layers were added, and the copy makes four. After the undo there are three again, the
    // number that "Select all" finds below.
    EXPECT_EQ(model::getActiveFrame(e->project(), e->ui())->layers.size(), 4u);
    e->project().undo();
    EXPECT_EQ(e->project().project(), before);

    ContextMenuContent* canvasMenu = openCanvasContextMenu(*e, QPoint(100, 100), window.get());
    QAction* all = action(canvasMenu, "Select all");
    ASSERT_TRUE(all);
    EXPECT_EQ(MenuContent::shortcutOf(all), "Ctrl+A");
    all->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(e->ui().state().selectedLayerIds.size(), 3u);
    // Pictures are taken only on request. The menus are opened again at positions mapped from the
    // window, so that they lie over it, and each is closed before the next one opens.
    if (test_support::screenshotsWanted()) {
        menu = openLayerContextMenu(*e, a->id, window->mapToGlobal(QPoint(300, 200)), window.get());
        QCoreApplication::processEvents();
        test_support::saveScreenshot(window.get(), "layer-context-menu", {menu});
        menu->close();
        canvasMenu = openCanvasContextMenu(*e, window->mapToGlobal(QPoint(300, 200)), window.get());
        QCoreApplication::processEvents();
        test_support::saveScreenshot(window.get(), "canvas-context-menu", {canvasMenu});
        canvasMenu->close();
    }
}

TEST_F(ContextMenus, UngroupingAnAnimatedGroupAsksFirst) {
    auto rect = model::createRectLayer(canvas());
    const auto a = add(rect);
    const auto b = add(model::createEllipseLayer(canvas()));
    model::selectLayers(e->ui(), {a->id, b->id});
    const auto group = model::groupSelectedLayers(e->project(), e->ui());
    // The animation goes on the group itself, not on the layers inside. Ungrouping would lose it,
    // and that is what makes the question appear.
    model::updateLayers(e->project(), e->ui(), {group->id}, [](model::Layer& l) {
        model::AnimationBlock block;
        block.id = "spin";
        block.property = "rotation";
        l.animations.push_back(block);
    });
    model::selectLayers(e->ui(), {group->id});
    // Taken after the animation was added, so it is the state that both ways of declining, and the
    // final undo, have to leave in place.
    const auto animated = e->project().project();
    UngroupConfirmDialog* confirm = root()->ungroupConfirm();
    ASSERT_TRUE(confirm);
    // There is no current dialog until a question is asked, and none again after it is answered.
    EXPECT_EQ(confirm->current(), nullptr);

    e->commands().runCommand("ungroup");
    // The question appears through the event loop, so the dialog is looked at only after pending
    // events have run.
    QCoreApplication::processEvents();
    ASSERT_TRUE(confirm->current());
    EXPECT_TRUE(confirm->current()->isVisible());
    EXPECT_EQ(confirm->current()->title()->text(), "Ungroup and remove its animations?");
    EXPECT_EQ(confirm->current()->description()->text(),
              "This group has its own animations. Ungrouping removes them; the layers inside keep theirs. You can "
              "undo this.");
    test_support::saveScreenshot(window.get(), "ungroup-confirm", {confirm->current()});
    QPushButton* keep = find<QPushButton>("Keep group");
    ASSERT_TRUE(keep);
    QTest::mouseClick(keep, Qt::LeftButton);
    QCoreApplication::processEvents();
    // Declining has two effects to check: the prompt forgets the groups it was asking about, and
    // the project stays as it was. Leftover ids would mean the question is still pending.
    EXPECT_TRUE(e->context().ungroupPrompt().groupIds().empty());
    EXPECT_EQ(e->project().project(), animated);

    // Escape lets the groups be too.
    e->commands().runCommand("ungroup");
    QCoreApplication::processEvents();
    ASSERT_TRUE(confirm->current());
    QTest::keyClick(confirm->current(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(e->context().ungroupPrompt().groupIds().empty());
    EXPECT_EQ(e->project().project(), animated);

    e->commands().runCommand("ungroup");
    QCoreApplication::processEvents();
    // The search is limited to the dialog, so another button with the same text elsewhere in the
    // window can't be clicked by mistake.
    QPushButton* ungroup = find<QPushButton>("Ungroup", confirm->current());
    ASSERT_TRUE(ungroup);
    QTest::mouseClick(ungroup, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The single group has been replaced by the two layers it held.
    EXPECT_EQ(model::getActiveFrame(e->project(), e->ui())->layers.size(), 2u);
    EXPECT_EQ(confirm->current(), nullptr);
    // One undo restores the group together with its animation, as the dialog's text promises.
    e->project().undo();
    EXPECT_EQ(e->project().project(), animated);
}
