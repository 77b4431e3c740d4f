// The per-kind sections in a whole editor: found by accessible name, driven
// as a person does, checked on the document.

#include "../properties/control_helpers.h"
#include "document/arrange.h"
#include "document/components.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "features/properties/kind_logic.h"
#include "features/properties/kind_sections.h"
#include "features/properties/layer_properties.h"
#include "features/properties/properties_panel.h"
#include "features/library/icon_browser.h"
#include "features/stage/canvas_panel.h"
#include "media/asset_store.h"
#include "render/icon_sets.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/select.h"
#include "shell/primitives/slider.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/toggle_group.h"
#include "shell/primitives/tooltip.h"
#include "shell/toasts.h"
#include "support/screenshots.h"
#include "support/test_pictures.h"
#include "media/media_fixtures.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QScrollArea>

using namespace tovasco;
using namespace tovasco::ui::properties;
using model::Layer;
using model::LayerType;
using tovasco::test::findNamed;
using tovasco::test::typeInto;

namespace {

// Drives the inspector's sections for shapes, lines, icons, images, videos, groups, masks, repeats
// and components inside a running editor window. A test puts a layer into the document and selects
// it, which makes the inspector show the matching controls, then finds a control by accessible
// name, clicks or types, lets the event queue run and compares the stored layer and the undo
// history with what was entered. The file chooser is swapped for one that answers from a member,
// so a test must fill that member before it presses Replace. SetUp has to run first, since lookups
// start at the inspector found there.
class KindSectionsTest : public tovasco::test::EditorFixture {
protected:
    // The current hooks are copied before the chooser is replaced, so that TearDown can put them
    // back. The hook goes in before the window is made.
    void SetUp() override {
        EditorFixture::SetUp();
        saved = kindSectionHooks();
        // Stands in for the file dialog: it notes the title it was asked to show and returns
        // whatever `chosen` holds at that moment. It captures this test object, so it must not
        // stay installed after the test ends.
        kindSectionHooks().chooseFiles = [this](QWidget*, const QString& title, const QString&) {
            chooserTitles << title;
            return chosen;
        };
        make();
        inspector = window->findChild<Inspector*>();
        ASSERT_NE(inspector, nullptr);
        window->resize(1600, 1600);
        QCoreApplication::processEvents();
    }
    // Pending events and deferred deletions run first, while the replaced hook and the editor
    // still exist. Then the shared hooks are restored, and the base class takes the editor down
    // last.
    void TearDown() override {
        settle();
        kindSectionHooks() = saved;
        EditorFixture::TearDown();
    }
    model::ProjectStore& store() { return editor->project(); }
    model::EditorUiStore& ui() { return editor->ui(); }
    const model::Canvas& canvas() { return store().project()->canvas; }
    // Looks the layer up afresh on each call and keeps it alive through `held`. The returned
    // reference can be relied on only until the next call, which replaces `held`; copy the layer
    // or the value to compare across an edit.
    const Layer& layer(const QString& id) {
        held = model::findActiveLayer(store(), ui(), id);
        EXPECT_NE(held, nullptr) << id.toStdString();
        return *held;
    }
    // The new layer becomes the whole selection, so after this call the inspector shows its
    // sections and no longer those of the layer added before. Tests that return to an earlier
    // layer have to select it again by id.
    QString add(Layer l) {
        auto added = model::addLayer(store(), ui(), std::move(l));
        model::selectLayers(ui(), {added->id});
        settle();
        return added->id;
    }
    Layer rect(double w, double h) {
        return model::createRectLayer(canvas(), [&](Layer& l) {
            l.width = w;
            l.height = h;
        });
    }
    // Searches below the inspector, not the whole window. A null result is a meaningful answer
    // here: several tests use it to show that a control is absent for the current kind or mode.
    template <typename T = QWidget>
    T* named(const QString& name) {
        return findNamed<T>(inspector, name);
    }
    QLineEdit* input(const QString& name) { return test::inputNamed(inspector, name); }
    void click(const QString& name) {
        test::clickNamed(inspector, name);
        settle();
    }
    // Return commits the text and Escape abandons it, so the last argument decides whether an undo
    // step is expected. A failed ASSERT leaves only this helper; the calling test goes on.
    void type(const QString& name, const QString& text, Qt::Key key = Qt::Key_Return) {
        QLineEdit* w = input(name);
        ASSERT_NE(w, nullptr);
        typeInto(w, text, key);
        settle();
    }
    // Both the group and its item are matched by accessible name. A label that isn't in the group
    // is reported as a failure, so a renamed option can't pass as a click that did nothing.
    void toggle(const QString& group, const QString& label) {
        auto* g = named<ui::ToggleGroup>(group);
        ASSERT_NE(g, nullptr) << group.toStdString();
        for (ui::ToggleGroupItem* item : g->items())
            if (item->accessibleName() == label) {
                QTest::mouseClick(item, Qt::LeftButton);
                settle();
                return;
            }
        FAIL() << "no " << label.toStdString() << " in " << group.toStdString();
    }
    // The entry is found by its stored value, not by the text shown. Setting the index from code
    // doesn't count as a user's pick, so `activated` is emitted by hand to reach whatever listens
    // for one.
    void choose(const QString& selectName, const QString& value) {
        auto* select = named<ui::Select>(selectName);
        ASSERT_NE(select, nullptr) << selectName.toStdString();
        const int i = select->findData(value);
        ASSERT_GE(i, 0) << value.toStdString();
        select->setCurrentIndex(i);
        Q_EMIT select->activated(i);
        settle();
    }
    // The text must match in full, and the label must be visible within the window: a hidden label
    // that is still in the widget tree counts as absent and gives null.
    QLabel* labelWith(const QString& text) {
        for (QLabel* l : inspector->findChildren<QLabel*>())
            if (l->isVisibleTo(window.get()) && l->text() == text) return l;
        return nullptr;
    }
    // Tests compare this count before and after an action: one more means a single undoable edit,
    // the same number means that nothing was recorded.
    size_t undoSteps() { return store().history().past.size(); }
    // processEvents alone may leave objects passed to deleteLater alive, and a lookup could still
    // find them, so deferred deletions are delivered explicitly. This doesn't wait for background
    // work; imports and icon loading are polled with QTRY_VERIFY instead.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Registers a plain blue picture straight in the asset store, without any file or decoding. A
    // layer is tied to it by using the same id.
    std::shared_ptr<engine::ImageAsset> imageAsset(const QString& id, const QString& name, int w, int h) {
        auto a = std::make_shared<engine::ImageAsset>();
        a->id = id;
        a->name = name;
        a->mime = "image/png";
        a->width = w;
        a->height = h;
        a->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        a->image.fill(Qt::blue);
        editor->assets().add(a);
        return a;
    }
    // Has a poster and a length but no video data, which is enough for the info text, the trims
    // and the frame length. Tests that import a video write a real file.
    void videoAsset(const QString& id, const QString& name, double durationMs) {
        auto v = std::make_shared<engine::VideoAsset>();
        v->id = id;
        v->name = name;
        v->mime = "video/mp4";
        v->width = 320;
        v->height = 180;
        v->durationMs = durationMs;
        v->poster = QImage(320, 180, QImage::Format_ARGB32_Premultiplied);
        v->poster.fill(Qt::green);
        editor->assets().addVideo(v);
    }
    // Chooses a file holding `bytes` (not a picture nor a video) for the
    // section's Replace button: the refusal is reported and nothing changes.
    void expectReplaceRefused(const QString& layerId, const QString& fileName, const QString& chooserTitle) {
        const QString broken = path(fileName);
        {
            // The inner scope closes the file, so its bytes are written out before Replace is
            // clicked.
            QFile f(broken);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a picture nor a video");
        }
        chosen = {broken};
        // A copy, not a reference, because the layer is fetched again below and the two are
        // compared as whole values.
        const Layer before = layer(layerId);
        click("Replace");
        // Reads the first title asked for in this test, so this helper has to come before any
        // other Replace. `value(0)` gives an empty string if no chooser was opened, which fails
        // the comparison instead of reading past the end.
        EXPECT_EQ(chooserTitles.value(0), chooserTitle);
        // The refusal arrives after the click returns, so it is waited for. The condition means
        // something only if no toast was shown earlier in the test.
        QTRY_VERIFY(!editor->toasts().toasts().empty());
        EXPECT_EQ(editor->toasts().toasts().back().title, "Couldn't import a file");
        EXPECT_EQ(editor->toasts().toasts().back().kind, ui::ToastKind::Error);
        EXPECT_EQ(layer(layerId), before);
    }
    // Both sets load in the background. They are polled for up to 20 seconds, and one more round
    // of events then lets anything queued by the loading run before the icons are used.
    static void loadIcons() {
        QFuture<engine::OutlineIconSetPtr> outline = engine::loadOutlineIcons();
        QFuture<engine::FilledIconSetPtr> filled = engine::loadFilledIcons();
        QTRY_VERIFY_WITH_TIMEOUT(outline.isFinished() && filled.isFinished(), 20000);
        QCoreApplication::processEvents();
    }

    // The hooks as they were before SetUp, put back by TearDown.
    KindSectionHooks saved;
    // What the replaced file chooser returns; empty until a test sets it.
    QStringList chosen;
    // Titles the chooser was opened with, in order of the calls.
    QStringList chooserTitles;
    Inspector* inspector = nullptr;
    // Keeps the layer last returned by layer() alive while its reference is in use.
    model::LayerPtr held;
};

}  // namespace

// ---------------------------------------------------------------- shapes

TEST_F(KindSectionsTest, ShapeFieldsStoreTheirNumbers) {
    const QString star = add(model::createStarLayer(canvas()));
    // Inner size is typed as a percentage and stored as a ratio held between 0.10 and 0.95: 30
    // becomes 0.30, 99 becomes 0.95 and 4 becomes 0.10. Points stop at 20. The order of the rows
    // matters, because the undo checks below walk back through them.
    const struct {
        const char* field;
        const char* typed;
        double Layer::*value;
        double stored;
    } starCases[] = {{"Inner size", "30", &Layer::innerRatio, 0.30},
                     {"Inner size", "45", &Layer::innerRatio, 0.45},
                     {"Inner size", "99", &Layer::innerRatio, 0.95},
                     {"Inner size", "4", &Layer::innerRatio, 0.10},
                     {"Points", "7", &Layer::points, 7},
                     {"Points", "40", &Layer::points, 20}};
    for (const auto& c : starCases) {
        // A value that gets clamped is still one edit, so typing 99 adds a single step just as 30
        // does.
        const size_t before = undoSteps();
        type(c.field, c.typed);
        EXPECT_DOUBLE_EQ(layer(star).*c.value, c.stored) << c.field << " " << c.typed;
        EXPECT_EQ(undoSteps(), before + 1) << c.field << " " << c.typed;
    }
    // The last inner size typed was 4, and the field shows the stored 10, not the text entered.
    EXPECT_EQ(input("Inner size")->text(), "10");
    store().undo();
    settle();
    EXPECT_EQ(input("Inner size")->text(), "10");  // undoing the points leaves the inner size
    // The first undo took the points from 20 to 7. These two take them from 7 to the original
    // count and then the inner size from 0.10 back to 0.95, which the field shows as 95.
    store().undo();
    store().undo();
    settle();
    EXPECT_EQ(input("Inner size")->text(), "95");

    const QString polygon = add(model::createPolygonLayer(canvas()));
    EXPECT_EQ(named("Inner size"), nullptr);
    // Sides are held between 3 and 12, so 13 gives 12 and 2 gives 3, while 8 passes unchanged.
    for (const auto& [typed, stored] : {std::pair{"13", 12.0}, std::pair{"2", 3.0}, std::pair{"8", 8.0}}) {
        type("Sides", typed);
        EXPECT_EQ(layer(polygon).sides, stored) << typed;
    }
}

TEST_F(KindSectionsTest, EscapeInAFieldLeavesNoStep) {
    const QString star = add(model::createStarLayer(canvas()));
    const size_t before = undoSteps();
    // 9 is a valid number of points, so the 5 that remains is due to Escape and not to clamping.
    type("Points", "9", Qt::Key_Escape);
    EXPECT_EQ(undoSteps(), before);
    EXPECT_EQ(layer(star).points, 5);
}

TEST_F(KindSectionsTest, LineControls) {
    const QString line = add(model::createLineLayer(canvas()));
    // Thickness is capped at 120.
    type("Line thickness", "300");
    EXPECT_EQ(layer(line).stroke.width, 120);
    type("Line color", "#ff0000");
    EXPECT_EQ(layer(line).stroke.color.toLower(), "#ff0000");
    // Each end is changed twice, and the last row goes back to "none", so a head can be taken off
    // as well as put on. The field pointer shows which end each control must write to.
    const struct {
        const char* select;
        const char* value;
        QString Layer::*field;
    } heads[] = {{"Start", "circle", &Layer::startHead}, {"End", "triangle", &Layer::endHead},
                 {"End", "open", &Layer::endHead}, {"Start", "none", &Layer::startHead}};
    for (const auto& h : heads) {
        choose(h.select, h.value);
        EXPECT_EQ(layer(line).*h.field, h.value) << h.select;
    }
    auto* dashed = named<QAbstractButton>("Dashed");
    ASSERT_NE(dashed, nullptr);
    EXPECT_FALSE(dashed->isChecked());
    click("Dashed");
    EXPECT_EQ(layer(line).dashed, true);
    // The button is looked up again, since the edit may have rebuilt the controls and left the
    // earlier pointer stale.
    EXPECT_TRUE(named<QAbstractButton>("Dashed")->isChecked());
    click("Dashed");
    // `dashed` is optional, and turning it off may store false or clear it; value_or accepts both.
    EXPECT_FALSE(layer(line).dashed.value_or(false));
}

// ---------------------------------------------------------------- icon

TEST_F(KindSectionsTest, IconStyleSwitch) {
    loadIcons();
    const auto outline = engine::getOutlineIcons();
    const auto filled = engine::getFilledIcons();
    ASSERT_TRUE(outline && filled);
    QString both, onlyOutline;
    // The two sample names come from the loaded sets, not from fixed strings: the first outline
    // icon that also has a filled form, and the first that has none. The loop stops once both are
    // found.
    for (const QString& name : outline->names) {
        const bool inFilled = filled->icons.contains(name);
        if (inFilled && both.isEmpty()) both = name;
        if (!inFilled && onlyOutline.isEmpty()) onlyOutline = name;
        if (!both.isEmpty() && !onlyOutline.isEmpty()) break;
    }
    ASSERT_FALSE(both.isEmpty());
    ASSERT_FALSE(onlyOutline.isEmpty());

    // An icon missing from the filled set stays outline and says so.
    const QString lonely = add(model::createIconLayer(canvas(), onlyOutline));
    const size_t before = undoSteps();
    const auto shown = editor->toasts().toasts().size();
    click("Use filled");
    // An absent iconStyle stands for outline, so a refused switch must leave it absent and add no
    // undo step.
    EXPECT_FALSE(layer(lonely).iconStyle.has_value());
    EXPECT_EQ(undoSteps(), before);
    // Counted against the number of toasts before the click, so exactly one new message is
    // required and the last entry is the one to inspect.
    ASSERT_EQ(editor->toasts().toasts().size(), shown + 1);
    const ui::ToastEntry& toast = editor->toasts().toasts().back();
    EXPECT_EQ(toast.kind, ui::ToastKind::Info);
    EXPECT_EQ(toast.title, "There's no filled " + engine::iconDisplayName(onlyOutline).toLower() + " icon.");
    EXPECT_EQ(toast.description, QString("Use Replace to pick a similar one."));

    // One in both sets switches, and the line weight goes with the outline.
    const QString icon = add(model::createIconLayer(canvas(), both));
    type("Icon line weight", "5");
    // Line weight is capped at 3, and fractions such as 1.25 below are kept.
    EXPECT_EQ(layer(icon).iconStrokeWidth, 3);
    type("Icon line weight", "1.25");
    EXPECT_EQ(layer(icon).iconStrokeWidth, 1.25);
    EXPECT_NE(labelWith(engine::iconDisplayName(both) + " · Outline"), nullptr);
    click("Use filled");
    EXPECT_EQ(layer(icon).iconStyle, QString("fill"));
    EXPECT_NE(labelWith(engine::iconDisplayName(both) + " · Filled"), nullptr);
    // A filled icon has no line weight control; it comes back below with the outline style.
    EXPECT_EQ(named("Icon line weight"), nullptr);
    click("Use outline");
    // Going back to outline clears the field instead of storing the word "outline".
    EXPECT_FALSE(layer(icon).iconStyle.has_value());
    EXPECT_NE(named("Icon line weight"), nullptr);

    // The icon's colour is kept in the layer's fill, so picking one must leave a solid fill of
    // that colour.
    type("Icon color", "#00ff00");
    EXPECT_EQ(layer(icon).fill.type, model::FillType::Solid);
    EXPECT_EQ(layer(icon).fill.color.toLower(), "#00ff00");
}

TEST_F(KindSectionsTest, IconPickerReplacesTheIcon) {
    loadIcons();
    const QString icon = add(model::createIconLayer(canvas(), engine::getOutlineIcons()->names.front()));
    click("Replace");
    // A QPointer turns null when its dialog is destroyed, which lets the end of the test tell a
    // deleted picker from a merely hidden one.
    QPointer<IconPickerDialog> picker = window->findChild<IconPickerDialog*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->title()->text(), "Replace icon");
    EXPECT_EQ(picker->description()->text(), "Click an icon to use it.");
    ASSERT_NE(picker->browser(), nullptr);
    EXPECT_EQ(picker->browser()->columns(), 6);
    EXPECT_EQ(picker->browser()->iconStyle(), "outline");
    // The browser fills in after the dialog opens, so the test waits until it is ready before
    // switching the style.
    QTRY_VERIFY(picker->browser()->isReady());
    // The layer is still outline at this point. Picking from the filled icons has to change both
    // its name and its style.
    picker->browser()->setIconStyle("fill");
    settle();
    QTRY_VERIFY(!picker->browser()->shownIcons().isEmpty());
    const QString wanted = picker->browser()->shownIcons().at(1);
    ui::IconTile* tile = nullptr;
    // The tile is found by the icon's stored name, and its accessible name is then checked to be
    // the readable form.
    for (ui::IconTile* t : picker->browser()->findChildren<ui::IconTile*>())
        if (t->name() == wanted) tile = t;
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->accessibleName(), engine::iconDisplayName(wanted));
    const size_t before = undoSteps();
    QTest::mouseClick(tile, Qt::LeftButton);
    settle();
    EXPECT_EQ(layer(icon).iconName, wanted);
    EXPECT_EQ(layer(icon).iconStyle, QString("fill"));
    // Name and style change together, so one undo brings back the old icon in full.
    EXPECT_EQ(undoSteps(), before + 1);
    // Closing may take a while, and the dialog can be deleted during the wait, so the pointer is
    // tested before it is used. The settle below then delivers a deletion that is still pending.
    QTRY_VERIFY(!picker || !picker->isVisible());
    settle();
    EXPECT_EQ(picker, nullptr);  // closed and gone, with its browser
}

// ---------------------------------------------------------------- image

TEST_F(KindSectionsTest, ImageInfoFitAndCrop) {
    imageAsset("img-1", "beach.png", 1200, 800);
    const QString id = add(model::createImageLayer(canvas(), {"img-1", "beach.png", 1200, 800}));
    EXPECT_NE(labelWith("beach.png · 1200 × 800"), nullptr);
    EXPECT_EQ(labelWith("This image was deleted. Replace it to show a picture again."), nullptr);

    // The visible wording and the stored value differ: "Fit whole image" is "contain" and "Fill
    // box" is "cover".
    toggle("Image fit", "Fit whole image");
    EXPECT_EQ(layer(id).fit, "contain");
    toggle("Image fit", "Fill box");
    EXPECT_EQ(layer(id).fit, "cover");

    EXPECT_EQ(named("Reset crop"), nullptr);  // only while cropped
    // The crop is set through the document because the button under test exists only for a cropped
    // layer. settle() then lets the inspector pick up the change.
    model::updateLayers(store(), ui(), {id}, [](Layer& l) { l.crop = model::CropRect{0.1, 0.1, 0.5, 0.5}; });
    settle();
    click("Reset crop");
    EXPECT_FALSE(layer(id).crop.has_value());
    EXPECT_EQ(named("Reset crop"), nullptr);

    // "Crop" puts this window's canvas into crop mode for the layer.
    auto* canvasPanel = window->findChild<ui::CanvasPanel*>();
    ASSERT_NE(canvasPanel, nullptr);
    click("Crop");
    // Crop mode is state of the canvas panel, not of the layer, so it is checked there. ASSERT is
    // needed because the next line dereferences the optional.
    ASSERT_TRUE(canvasPanel->cropLayerId().has_value());
    EXPECT_EQ(*canvasPanel->cropLayerId(), id);
    // Leaves crop mode, so that the remaining edits are made in the normal state.
    canvasPanel->endCrop();

    // The looks stay with the picture.
    type("Image saturation", "35");
    // `adjustments` is optional, so its presence must be certain before the saturation is read.
    ASSERT_TRUE(layer(id).adjustments.has_value());
    EXPECT_EQ(layer(id).adjustments->saturation, 35);

    // Removing the asset leaves the layer in place. The notice has to appear without a new
    // selection, so the inspector must follow the asset store as well as the document.
    editor->assets().remove("img-1");
    settle();
    EXPECT_NE(labelWith("This image was deleted. Replace it to show a picture again."), nullptr);
}

TEST_F(KindSectionsTest, ReplacingAnImage) {
    imageAsset("img-1", "beach.png", 400, 400);
    const QString id = add(model::createImageLayer(canvas(), {"img-1", "beach.png", 400, 400}));
    // A 200 by 200 box at y 100 has its vertical centre at 200, the number that the replacement
    // below has to preserve.
    model::updateLayers(store(), ui(), {id}, [](Layer& l) {
        l.width = 200;
        l.height = 200;
        l.y = 100;
    });
    settle();

    // A file that can't be imported is reported and changes nothing.
    expectReplaceRefused(id, "broken.png", "Choose a replacement image");

    // A wide picture keeps the width and the vertical centre.
    const QString wide = path("wide.png");
    {
        QFile f(wide);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tovasco::test_support::pictureBytes(400, 100));
    }
    // The chooser returns two files although one layer is being replaced; the first one supplies
    // the picture.
    chosen = {wide, path("broken.png")};
    click("Replace");
    // The import finishes later, and a changed asset id is the sign that the layer was updated.
    QTRY_VERIFY(layer(id).assetId != "img-1");
    EXPECT_EQ(layer(id).width, 200);
    // At width 200 a 400 by 100 picture is 200 * 100 / 400 = 50 high. Keeping the centre at 200
    // puts the top at 200 - 50 / 2 = 175.
    EXPECT_EQ(layer(id).height, 50);
    EXPECT_EQ(layer(id).y, 175);
    EXPECT_EQ(layer(id).name, "wide");  // the asset's name
    EXPECT_NE(labelWith("wide · 400 × 100"), nullptr);
}

// ---------------------------------------------------------------- video

TEST_F(KindSectionsTest, VideoActionsNeedTheirAsset) {
    videoAsset("vid-1", "Clip.mp4", 4000);
    const QString id = add(model::createVideoLayer(canvas(), {"vid-1", "Clip.mp4", 320, 180}));
    auto* match = named<QAbstractButton>("Fit frame to video");
    auto* background = named<QAbstractButton>("Set as frame background");
    ASSERT_TRUE(match && background);
    EXPECT_TRUE(match->isEnabled());
    EXPECT_TRUE(background->isEnabled());
    bool info = false;
    // Matches only the start of the label, name and size; the part after the last separator is
    // left open.
    for (QLabel* l : inspector->findChildren<QLabel*>())
        if (l->text().startsWith("Clip.mp4 · 320 × 180 · ")) info = true;
    EXPECT_TRUE(info);

    click("Fit frame to video");
    // The frame takes the asset's full length of 4000 ms.
    EXPECT_EQ(model::getActiveFrame(store(), ui())->durationMs, 4000);
    toggle("Video fit", "Fit whole video");
    EXPECT_EQ(layer(id).fit, "contain");

    // Trims are held to the video's length, keeping at least 250 ms.
    type("Video start", "3.9");
    // Typed in seconds and stored in milliseconds: 3.9 would be 3900, but 4000 - 250 leaves 3750
    // as the latest start. The 1 typed next is within the limit and gives 1000.
    EXPECT_EQ(layer(id).trimStartMs, 3750);
    type("Video start", "1");
    EXPECT_EQ(layer(id).trimStartMs, 1000);

    editor->assets().removeVideo("vid-1");
    settle();
    EXPECT_NE(labelWith("This video was deleted. Replace it to show a picture again."), nullptr);
    // Found again by name, because the section may have been rebuilt and the pointers taken
    // earlier may be stale. The buttons must remain but be disabled once the video is gone.
    EXPECT_FALSE(named<QAbstractButton>("Fit frame to video")->isEnabled());
    EXPECT_FALSE(named<QAbstractButton>("Set as frame background")->isEnabled());
}

TEST_F(KindSectionsTest, VideoAsFrameBackground) {
    videoAsset("vid-1", "Clip.mp4", 4000);
    const QString id = add(model::createVideoLayer(canvas(), {"vid-1", "Clip.mp4", 320, 180}));
    click("Set as frame background");
    // Fetched after the click, so that it reflects the edit. The background must refer to the
    // layer's own asset.
    const auto frame = model::getActiveFrame(store(), ui());
    EXPECT_EQ(frame->background.type, model::FillType::Video);
    EXPECT_EQ(frame->background.assetId, "vid-1");
    (void)id;
}

// ---------------------------------------------------------------- group

TEST_F(KindSectionsTest, ReplacingAVideo) {
    videoAsset("vid-1", "Clip.mp4", 4000);
    const QString id = add(model::createVideoLayer(canvas(), {"vid-1", "Clip.mp4", 320, 180}));
    // The box has the 16:9 shape of the 320 by 180 clip, since 200 * 180 / 320 = 112.5. Trims and
    // a crop are set so that the replacement has something to clear.
    model::updateLayers(store(), ui(), {id}, [](Layer& l) {
        l.width = 200;
        l.height = 112.5;
        l.y = 100;
        l.trimStartMs = 1000;
        l.trimEndMs = 3000;
        l.crop = model::CropRect{0.1, 0.1, 0.5, 0.5};
    });
    settle();

    // A file that can't be opened as a video is reported and changes nothing.
    expectReplaceRefused(id, "broken.mp4", "Choose a replacement video");

    // A square video keeps the width and the vertical centre, and starts over.
    fixtures::VideoRecipe recipe;
    recipe.width = 64;
    recipe.height = 64;
    const QString square = path("square.mp4");
    {
        QFile f(square);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes must form a real video here, because the import has to open the file and learn
        // its size.
        f.write(fixtures::makeVideo(recipe));
    }
    chosen = {square, path("broken.mp4")};
    click("Replace");
    QTRY_VERIFY(layer(id).assetId != "vid-1");
    EXPECT_EQ(layer(id).width, 200);
    EXPECT_EQ(layer(id).height, 200);
    // The old centre is 100 + 112.5 / 2 = 156.25. The new box is 200 high, so its top lies 100
    // above that, at 56.25.
    EXPECT_DOUBLE_EQ(layer(id).y, 100 + 112.5 / 2 - 100);
    EXPECT_EQ(layer(id).name, "square");
    // Trims and crop belonged to the old clip, so the new one starts at 0 with no end trim and no
    // crop.
    EXPECT_EQ(layer(id).trimStartMs, 0);
    EXPECT_EQ(layer(id).trimEndMs, std::nullopt);
    EXPECT_FALSE(layer(id).crop.has_value());
}

// Every action of the picture sections says what it does.
TEST_F(KindSectionsTest, PictureActionsSayWhatTheyDo) {
    imageAsset("img-1", "beach.png", 1200, 800);
    videoAsset("vid-1", "Clip.mp4", 4000);
    const QString image = add(model::createImageLayer(canvas(), {"img-1", "beach.png", 1200, 800}));
    const QString video = add(model::createVideoLayer(canvas(), {"vid-1", "Clip.mp4", 320, 180}));
    const QString icon = add(model::createIconLayer(canvas(), engine::getOutlineIcons()->names.front()));
    // Without a crop the "Reset crop" buttons wouldn't exist, and their rows in the table would
    // find nothing.
    model::updateLayers(store(), ui(), {image, video},
                        [](Layer& l) { l.crop = model::CropRect{0.1, 0.1, 0.5, 0.5}; });
    struct Case {
        QString layer;
        const char* button;
        const char* tooltip;
    };
    const Case cases[] = {
        {image, "Replace", "Choose a different image"},
        {image, "Reset crop", "Show the full image again"},
        {image, "Crop", "Adjust the visible part of this photo"},
        {video, "Replace", "Choose a different video"},
        {video, "Fit frame to video", "Set this frame's length to one pass of the video"},
        {video, "Set as frame background", "Play this video behind everything in the frame"},
        {video, "Reset crop", "Show the full video again"},
        {video, "Crop", "Adjust the visible part of this video"},
        {icon, "Replace", "Choose a different icon"},
    };
    for (const Case& c : cases) {
        // "Replace", "Crop" and "Reset crop" occur for more than one kind, so the right layer must
        // be selected before the button is looked up by name.
        model::selectLayers(ui(), {c.layer});
        settle();
        auto* button = named<QAbstractButton>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        // The tooltip is an object of its own, a child of the button, and is found there instead
        // of through the widget's toolTip property.
        auto* tip = button->findChild<ui::Tooltip*>();
        ASSERT_NE(tip, nullptr) << c.button;
        EXPECT_EQ(tip->text(), c.tooltip) << c.button;
    }
}

TEST_F(KindSectionsTest, GroupTextsScaleAndUngroup) {
    const QString a = add(rect(100, 100));
    const QString b = add(rect(50, 50));
    model::selectLayers(ui(), {a});
    // Grouping a single layer is allowed, which gives the singular wording "1 layer inside" to
    // check.
    auto one = model::groupSelectedLayers(store(), ui());
    ASSERT_NE(one, nullptr);
    model::selectLayers(ui(), {one->id});
    settle();
    EXPECT_NE(labelWith("1 layer inside. Double-click the group on the canvas to edit them."), nullptr);
    // The outer group holds the first group and b, so the text says 2; the layer inside the first
    // group isn't added to make 3.
    model::selectLayers(ui(), {one->id, b});
    auto two = model::groupSelectedLayers(store(), ui());
    model::selectLayers(ui(), {two->id});
    settle();
    EXPECT_NE(labelWith("2 layers inside. Double-click the group on the canvas to edit them."), nullptr);
    EXPECT_EQ(named("Invert mask"), nullptr);  // not a mask group

    type("Group scale", "1.234");
    // Scale is rounded to two decimals, so 1.234 is stored as 1.23, and it is capped at 20.
    EXPECT_DOUBLE_EQ(layer(two->id).scale, 1.23);
    type("Group scale", "50");
    EXPECT_EQ(layer(two->id).scale, 20);

    // Without animations of its own the group goes at once.
    click("Ungroup");
    // The group itself is gone from the document, while its child b is still there.
    EXPECT_EQ(model::findActiveLayer(store(), ui(), two->id), nullptr);
    EXPECT_NE(model::findActiveLayer(store(), ui(), b), nullptr);
}

TEST_F(KindSectionsTest, AnimatedGroupAsksBeforeUngrouping) {
    const QString a = add(rect(100, 100));
    auto g = model::groupSelectedLayers(store(), ui());
    ASSERT_NE(g, nullptr);
    // The animation is placed on the group and not on its child, since the group's own animations
    // are what ungrouping would lose.
    model::updateLayers(store(), ui(), {g->id}, [](Layer& l) {
        model::AnimationBlock block;
        block.id = "b1";
        block.property = "opacity";
        block.durationMs = 500;
        l.animations.push_back(block);
    });
    model::selectLayers(ui(), {g->id});
    settle();
    click("Ungroup");
    // The click only opens the question: the group must still exist, and the prompt must hold its
    // id.
    EXPECT_NE(model::findActiveLayer(store(), ui(), g->id), nullptr);
    EXPECT_EQ(editor->context().ungroupPrompt().groupIds(), std::vector<QString>{g->id});
    (void)a;
}

TEST_F(KindSectionsTest, MaskFeatherIsTheShapesBlur) {
    const QString photo = add(rect(200, 200));
    const QString shape = add(model::createEllipseLayer(canvas()));
    model::selectLayers(ui(), {photo, shape});
    auto mask = model::maskSelectedLayers(store(), ui());
    ASSERT_NE(mask, nullptr);
    ASSERT_TRUE(mask->mask.has_value());
    model::selectLayers(ui(), {mask->id});
    settle();
    // The last child is the top one, the shape that masks; the first is the photo. Ids are kept
    // instead of pointers, because an edit may replace the layer objects.
    const QString top = layer(mask->id).children.back()->id;
    const QString bottom = layer(mask->id).children.front()->id;
    const size_t before = undoSteps();
    type("Mask feather", "12");
    EXPECT_EQ(undoSteps(), before + 1);
    const Layer& g = layer(mask->id);
    // The feather goes to the masking shape alone. A blur on the group or on the photo would blur
    // the picture itself.
    EXPECT_FALSE(g.blur.has_value());
    EXPECT_EQ(model::findLayer(g.children, top)->blur, 12.0);
    EXPECT_FALSE(model::findLayer(g.children, bottom)->blur.has_value());

    // A drag on the slider is one step; Escape in mid-drag leaves none.
    for (const bool escape : {false, true}) {
        // The first pass lets the drag finish and the second cancels it. The slider is found again
        // each time, since the previous edit may have rebuilt it.
        auto* track = named<ui::Slider>("Mask feather");
        ASSERT_NE(track, nullptr);
        const Layer* startGroup = &layer(mask->id);
        // Read as a plain number before the drag: 12 in the first pass, and whatever that drag
        // left in the second.
        const double startBlur = model::findLayer(startGroup->children, top)->blur.value_or(0);
        const size_t steps = undoSteps();
        const int y = track->height() / 2;
        // Press at a quarter of the track, two moves, release at three quarters. Several changes
        // arrive during the drag, yet they must end up as one undo step.
        QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->width() / 4, y));
        QTest::mouseMove(track, QPoint(track->width() / 2, y));
        QTest::mouseMove(track, QPoint(track->width() * 3 / 4, y));
        if (escape)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : track, Qt::Key_Escape);
        // The button is released after Escape too, as it would be by hand, and that late release
        // must not bring the cancelled value back.
        QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->width() * 3 / 4, y));
        settle();
        const double blur = model::findLayer(layer(mask->id).children, top)->blur.value_or(0);
        EXPECT_EQ(undoSteps(), escape ? steps : steps + 1) << escape;
        if (escape) EXPECT_EQ(blur, startBlur);
        else EXPECT_GT(blur, 50);
        // Neither way of ending the drag may leave the store's transaction open, or later edits
        // would be drawn into it.
        EXPECT_FALSE(store().inTransaction());
    }

    auto* invert = named<QCheckBox>("Invert mask");
    ASSERT_NE(invert, nullptr);
    // Clicks near the left edge, where the box is drawn. A checkbox ignores clicks on empty space
    // beyond its label, so the middle of a wide one could miss.
    QTest::mouseClick(invert, Qt::LeftButton, {}, QPoint(6, invert->height() / 2));
    settle();
    EXPECT_TRUE(layer(mask->id).mask->invert);
}

// ---------------------------------------------------------------- repeat

TEST_F(KindSectionsTest, RepeatGridThenRing) {
    const QString id = add(rect(100, 60));
    EXPECT_EQ(named("Repeat columns"), nullptr);
    const size_t before = undoSteps();
    toggle("Repeat layout", "Grid");
    EXPECT_EQ(undoSteps(), before + 1);
    ASSERT_TRUE(layer(id).repeater.has_value());
    // Copied by value, so that it can be compared with the repeater after the layout changes.
    const model::Repeater grid = *layer(id).repeater;
    EXPECT_EQ(grid.mode, "grid");
    // The starting grid is 4 by 3, which makes the 12 copies named in the note. The gaps of 25 and
    // 15 are a quarter of the rectangle's 100 and 60.
    EXPECT_EQ(input("Repeat columns")->text(), "4");
    EXPECT_EQ(input("Repeat rows")->text(), "3");
    EXPECT_EQ(input("Repeat gap X")->text(), "25");
    EXPECT_EQ(input("Repeat gap Y")->text(), "15");
    bool note = false;
    for (QLabel* l : inspector->findChildren<QLabel*>())
        if (l->isVisibleTo(window.get()) && l->text().startsWith("12 copies, the original included.")) note = true;
    EXPECT_TRUE(note);

    toggle("Repeat layout", "Ring");
    const model::Repeater ring = *layer(id).repeater;
    // "Ring" is stored as "radial". The grid's gap and columns stay in the repeater although their
    // fields disappear, so switching layouts doesn't lose them.
    EXPECT_EQ(ring.mode, "radial");
    EXPECT_EQ(ring.gapX, grid.gapX);
    EXPECT_EQ(ring.columns, grid.columns);
    EXPECT_EQ(named("Repeat columns"), nullptr);
    EXPECT_EQ(named("Repeat gap X"), nullptr);
    EXPECT_EQ(input("Repeat count")->text(), QString::number(ring.count));
    EXPECT_EQ(input("Repeat radius")->text(), QString::number(ring.radius));
    type("Repeat count", "300");
    // The count is capped at 200, and the note checked further down must give that number and not
    // the 300 typed.
    EXPECT_EQ(layer(id).repeater->count, 200);
    type("Repeat radius", "240.6");
    // The field shows a rounded 241, but the document keeps 240.6.
    EXPECT_EQ(layer(id).repeater->radius, 240.6);
    EXPECT_EQ(input("Repeat radius")->text(), "241");
    auto* face = named<QCheckBox>("Turn copies to face outward");
    ASSERT_NE(face, nullptr);
    // The test checks that the click flips the setting, whichever way it starts out.
    const bool faced = layer(id).repeater->rotateCopies;
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(6, face->height() / 2));
    settle();
    EXPECT_EQ(layer(id).repeater->rotateCopies, !faced);
    EXPECT_TRUE(labelWith(QString("200 copies, the original included. Copies play the layer's animations, each one "
                                  "later by the stagger.")) != nullptr);

    toggle("Repeat layout", "Off");
    // "Off" removes the repeater altogether instead of storing a mode for it.
    EXPECT_FALSE(layer(id).repeater.has_value());
}

TEST_F(KindSectionsTest, RepeatEachCopyAndStagger) {
    const QString id = add(rect(100, 60));
    toggle("Repeat layout", "Line");
    ASSERT_EQ(layer(id).repeater->mode, "linear");
    // A row without typed text marks a field that must be absent, and its null member pointer is
    // never used. The others show rounding (7.6 to 8), percentages (120 to 1.2), limits (400 to
    // 360, 20 to 0.5) and seconds stored as milliseconds (0.25 to 250, 9 held at 5000). The row
    // with -50 depends on the one before it: 40 - 50 = -10.
    const struct {
        const char* field;
        const char* typed;
        double model::Repeater::*value;
        double stored;
    } cases[] = {{"Repeat columns", nullptr, nullptr, 0},
                 {"Repeat count", "7.6", &model::Repeater::count, 8},
                 {"Repeat gap X", "40", &model::Repeater::gapX, 40},
                 {"Repeat gap X", "-50", &model::Repeater::gapX, -10},  // a relative edit
                 {"Repeat turn per copy", "400", &model::Repeater::rotationStep, 360},
                 {"Repeat size per copy", "120", &model::Repeater::scaleStep, 1.2},
                 {"Repeat size per copy", "20", &model::Repeater::scaleStep, 0.5},
                 {"Repeat opacity per copy", "80", &model::Repeater::opacityStep, 0.8},
                 {"Repeat stagger", "0.25", &model::Repeater::staggerMs, 250},
                 {"Repeat stagger", "9", &model::Repeater::staggerMs, 5000}};
    for (const auto& c : cases) {
        if (!c.typed) {
            EXPECT_EQ(named(c.field), nullptr);  // a line has no columns
            continue;
        }
        type(c.field, c.typed);
        EXPECT_DOUBLE_EQ((*layer(id).repeater).*c.value, c.stored) << c.field << " " << c.typed;
    }
    toggle("Stagger from", "From the middle");
    // The label "From the middle" is stored as "center".
    EXPECT_EQ(layer(id).repeater->staggerFrom, "center");

    const size_t before = undoSteps();
    type("Repeat count", "3", Qt::Key_Escape);
    EXPECT_EQ(undoSteps(), before);
    // 8 is what the 7.6 typed earlier was rounded to; the abandoned 3 leaves no trace.
    EXPECT_EQ(layer(id).repeater->count, 8);
}

// ---------------------------------------------------------------- component

TEST_F(KindSectionsTest, MainComponentCountsItsInstances) {
    const QString a = add(rect(100, 100));
    model::selectLayers(ui(), {a});
    auto group = model::groupSelectedLayers(store(), ui());
    model::selectLayers(ui(), {group->id});
    const auto componentId = model::createComponent(store(), ui());
    ASSERT_TRUE(componentId.has_value());
    model::selectLayers(ui(), {group->id});
    settle();
    const QString name = layer(group->id).name;
    EXPECT_NE(labelWith("Main of “" + name + "” · 0 instances"), nullptr);
    EXPECT_NE(labelWith("Edits and animations here change every instance."), nullptr);
    click("Add instance");
    // The count is read on the main component, so the main is selected again after the instance is
    // added. The label must also change from "0 instances" to the singular "1 instance".
    model::selectLayers(ui(), {group->id});
    settle();
    EXPECT_NE(labelWith("Main of “" + name + "” · 1 instance"), nullptr);
}

TEST_F(KindSectionsTest, InstanceOverridesEditMainAndDetach) {
    imageAsset("img-1", "beach.png", 100, 100);
    imageAsset("img-2", "forest.png", 100, 100);
    Layer title = model::createTextLayer(canvas());
    // The instance's controls are named after the children, as in "Title text in this instance",
    // so the names given here are what the lookups below depend on.
    title.name = "Title";
    title.text = "Hello";
    const QString titleId = add(title);
    const QString photoId = add(model::createImageLayer(canvas(), {"img-1", "Photo", 100, 100}));
    Layer badge = model::createEllipseLayer(canvas());
    badge.name = "Badge";
    badge.fill = model::Fill::solid("#ff0000");
    const QString badgeId = add(badge);
    model::selectLayers(ui(), {badgeId});
    // The badge sits one group deeper than the title and the photo, to show that overrides reach
    // nested children.
    auto inner = model::groupSelectedLayers(store(), ui());
    model::selectLayers(ui(), {titleId, photoId, inner->id});
    auto main = model::groupSelectedLayers(store(), ui());
    model::selectLayers(ui(), {main->id});
    const auto componentId = model::createComponent(store(), ui());
    ASSERT_TRUE(componentId);
    auto instance = model::addComponentInstance(store(), ui(), *componentId);
    ASSERT_NE(instance, nullptr);
    model::selectLayers(ui(), {instance->id});
    settle();
    const QString mainName = layer(main->id).name;
    EXPECT_NE(labelWith("Instance of “" + mainName + "”"), nullptr);
    // The inner group is no control of its own; its child is.
    EXPECT_EQ(named(layer(inner->id).name + " color in this instance"), nullptr);
    EXPECT_NE(named("Badge color in this instance"), nullptr);

    // One visit of the text is one step.
    QLineEdit* text = input("Title text in this instance");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Hello");
    const size_t before = undoSteps();
    // Focus, typing and loss of focus form one visit. The four characters typed must be recorded
    // as one edit when the field is left, not one per key.
    text->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(text, Qt::Key_End);
    QTest::keyClicks(text, " you");
    text->clearFocus();
    settle();
    EXPECT_EQ(undoSteps(), before + 1);
    auto o = model::findActiveLayer(store(), ui(), instance->id)->component->overrides;
    ASSERT_TRUE(o.has_value());
    // Overrides are pairs of a child's id in the main component and its changed values, so the key
    // is the id of the original title.
    EXPECT_EQ(o->front().first, titleId);
    EXPECT_EQ(o->front().second.text, QString("Hello you"));
    // The main keeps its text.
    EXPECT_EQ(model::findLayer(layer(main->id).children, titleId)->text, "Hello");

    // Escape drops the visit.
    text = input("Title text in this instance");
    text->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(text, "!!");
    QTest::keyClick(text, Qt::Key_Escape);
    settle();
    // The count is still one above `before`: the abandoned visit added no step and left the
    // earlier override in place.
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(input("Title text in this instance")->text(), "Hello you");

    // "Same as the main" stores the main's own picture.
    choose("Photo picture in this instance", "img-2");
    EXPECT_EQ(instanceOverride(layer(instance->id), photoId)->assetId, QString("img-2"));
    choose("Photo picture in this instance", "img-1");
    EXPECT_EQ(instanceOverride(layer(instance->id), photoId)->assetId, QString("img-1"));

    type("Badge color in this instance", "#0000ff");
    // An absent colour becomes an empty string, so a missing override value fails the comparison
    // cleanly.
    EXPECT_EQ(instanceOverride(layer(instance->id), badgeId)->color.value_or("").toLower(), "#0000ff");

    // Reset clears one child's override.
    ASSERT_TRUE(instanceOverride(layer(instance->id), titleId));
    // The buttons share the name "Reset" and are told apart by their description, which names the
    // child. Hidden ones are passed over.
    QAbstractButton* reset = nullptr;
    for (auto* b : inspector->findChildren<QAbstractButton*>())
        if (b->accessibleName() == "Reset" && b->accessibleDescription() == "Title" && b->isVisibleTo(window.get()))
            reset = b;
    ASSERT_NE(reset, nullptr);
    QTest::mouseClick(reset, Qt::LeftButton);
    settle();
    EXPECT_FALSE(instanceOverride(layer(instance->id), titleId));
    EXPECT_EQ(input("Title text in this instance")->text(), "Hello");

    click("Edit main");
    // "Edit main" moves the selection to the main component, so the instance has to be selected
    // again before it can be detached.
    EXPECT_EQ(ui().state().selectedLayerIds, std::vector<QString>{main->id});
    model::selectLayers(ui(), {instance->id});
    settle();
    click("Detach");
    EXPECT_FALSE(layer(instance->id).component.has_value());
    auto* section = named("Instance of “" + mainName + "”");
    EXPECT_EQ(section, nullptr);
    // The Component section may stay in the widget tree after detaching, so the check is that it
    // is hidden, not that it no longer exists.
    for (auto* s : inspector->findChildren<PropertiesSection*>())
        if (s->title() == "Component") {
            EXPECT_FALSE(s->isVisibleTo(window.get()));
        }
}

// ---------------------------------------------------------------- pictures

TEST_F(KindSectionsTest, Screenshots) {
    // The pictures are made on request; an ordinary run skips this test.
    if (!tovasco::test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS is not set";
    loadIcons();
    imageAsset("img-1", "beach.png", 1200, 800);
    const QString image = add(model::createImageLayer(canvas(), {"img-1", "beach.png", 1200, 800}));
    const QString icon = add(model::createIconLayer(canvas(), engine::getOutlineIcons()->names.front()));
    const QString a = add(rect(100, 60));
    const QString b = add(model::createEllipseLayer(canvas()));
    model::selectLayers(ui(), {a, b});
    auto mask = model::maskSelectedLayers(store(), ui());
    const QString repeated = add(rect(100, 60));
    model::updateLayers(store(), ui(), {repeated}, [](Layer& l) { l.repeater = model::Repeater{}; });
    // No asset is registered under this id or the video's below, so both layers show their
    // sections in the deleted state.
    const QString lost = add(model::createImageLayer(canvas(), {"gone", "gone.png", 400, 300}));
    const QString video = add(model::createVideoLayer(canvas(), {"gone-video", "clip.mp4", 320, 180}));
    Layer title = model::createTextLayer(canvas());
    title.name = "Title";
    const QString titleId = add(title);
    const QString photoId = add(model::createImageLayer(canvas(), {"img-1", "Photo", 100, 100}));
    model::selectLayers(ui(), {titleId, photoId});
    auto card = model::groupSelectedLayers(store(), ui());
    model::selectLayers(ui(), {card->id});
    const auto componentId = model::createComponent(store(), ui());
    auto instance = model::addComponentInstance(store(), ui(), *componentId);
    for (const char* theme : {"light", "dark"}) {
        ui::applyTheme(theme);
        const std::pair<QString, QString> shots[] = {
            {image, "Image"}, {icon, "Icon"}, {mask->id, "Group"}, {repeated, "Repeat"},
            {lost, "Image"},  {video, "Video"},     {instance->id, "Component"}};
        for (const auto& [id, title] : shots) {
            // Two entries share the title "Image", so the layer without its picture gets
            // "-deleted-" in the name; otherwise it would overwrite the other file of the same
            // theme.
            const QString file = "kind-" + title.toLower() + (id == lost ? "-deleted-" : "-") + theme;
            model::selectLayers(ui(), {id});
            settle();
            // Matches title and visibility together, so a section kept hidden for another kind
            // isn't saved.
            for (auto* s : inspector->findChildren<PropertiesSection*>())
                if (s->title() == title && s->isVisibleTo(window.get()))
                    tovasco::test_support::saveScreenshot(s, file);
        }
        model::selectLayers(ui(), {icon});
        settle();
        click("Replace");
        if (auto* picker = window->findChild<IconPickerDialog*>()) {
            // Waits for the icons, so that the picture doesn't show a browser that is still
            // loading. The picker is closed afterwards and opened anew for the next theme.
            QTRY_VERIFY(picker->browser() && picker->browser()->isReady());
            settle();
            tovasco::test_support::saveScreenshot(picker, QString("kind-icon-picker-") + theme);
            picker->setOpen(false);
            settle();
        }
    }
    ui::applyTheme("dark");
}
