// The fill editor: every conversion between fill types, angles and stops,
// driven through its controls; the collapsible section and inline rename.

#include "control_helpers.h"
#include "document/factories.h"
#include "document/history.h"
#include "features/properties/fill_editor.h"
#include "features/properties/fill_logic.h"
#include "features/properties/section.h"
#include "files/storage.h"
#include "media/asset_store.h"
#include "shell/primitives/select.h"
#include "shell/primitives/toggle_group.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::ui::properties;
using model::Fill;
using model::FillType;
using model::GradientStop;
using tovasco::test::findNamed;
using tovasco::test::typeInto;

namespace tovasco::model {
// Readable fills in failure messages.
inline void PrintTo(const Fill& f, std::ostream* os) {
    *os << fillTypeName(f.type) << " color " << f.color.toStdString() << " angle " << f.angle << " center "
        << f.center.x << "," << f.center.y << " radius " << f.radius << " asset " << f.assetId.toStdString()
        << " fit " << f.fit.toStdString() << " stops";
    // Stops print as colour@offset in list order, unsorted, because that order is part of what the
    // cases compare.
    for (const auto& s : f.stops) *os << " " << s.color.toStdString() << "@" << s.offset;
}
}  // namespace tovasco::model

namespace {

// The unnamed namespace keeps this apart from the helper of the same name in color_field_test.cpp,
// so both files can be linked into one program.
model::GradientStop stop(const char* color, double offset) {
    model::GradientStop s;
    s.color = color;
    s.offset = offset;
    return s;
}

// The default of 90 is the angle expected of a fill that has just become linear, whatever angle an
// earlier gradient had.
Fill linear(std::vector<GradientStop> stops, double angle = 90) {
    Fill f;
    f.type = FillType::LinearGradient;
    f.angle = angle;
    f.stops = std::move(stops);
    return f;
}
// Centre and radius keep the model's defaults, which are therefore also what a conversion to
// radial has to produce.
Fill radial(std::vector<GradientStop> stops) {
    Fill f;
    f.type = FillType::RadialGradient;
    f.stops = std::move(stops);
    return f;
}
// The fit is left at the model's default; a case that expects a certain fit sets it itself.
Fill picture(FillType type, const QString& id) {
    Fill f;
    f.type = type;
    f.assetId = id;
    return f;
}

// Shows one fill editor in a window and plays its owner: each reported fill is recorded and set
// again, so a case can chain several actions and read either the list of changes or the editor's
// current value. The store and the assets are declared before the window and so outlive the editor
// that uses them.
class FillEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        context.project = &store;
        context.assets = &assets;
        editor = new FillEditor(context, "Fill", &window);
        // Video is on offer only after this call; OfferedTypes builds an editor without it.
        editor->setAllowVideo(true);
        auto* box = new QVBoxLayout(&window);
        box->addWidget(editor);
        box->addStretch(1);
        // Without the setValue call the editor would not be told of its own change, and the cases
        // that add, remove and then edit stops build on the result of the step before.
        editor->onChange = [this](const Fill& f) {
            changes.push_back(f);
            editor->setValue(f);
        };
        window.resize(280, 420);
        tovasco::test::showWindow(window);
    }
    // Presses a type button by its visible name. A failed assertion leaves only this helper, so
    // the caller runs on and reports its own failures after it.
    void choose(const QString& type) {
        auto* item = findNamed<QPushButton>(editor, type);
        ASSERT_NE(item, nullptr) << type.toStdString();
        QTest::mouseClick(item, Qt::LeftButton);
    }
    void addImage(const QString& id, const QString& name) {
        auto a = std::make_shared<engine::ImageAsset>();
        a->id = id;
        a->name = name;
        assets.add(a);
    }
    // Each video lasts 8 seconds; the trim limits and the "of 8.0 s" summary are worked out from
    // this length.
    void addVideo(const QString& id, const QString& name) {
        auto a = std::make_shared<engine::VideoAsset>();
        a->id = id;
        a->name = name;
        a->durationMs = 8000;
        assets.addVideo(a);
    }

    model::ProjectStore store{model::createProject()};
    engine::AssetStore assets;
    ControlContext context;
    QWidget window;
    FillEditor* editor = nullptr;
    std::vector<Fill> changes;
};

}  // namespace

TEST_F(FillEditorTest, EveryConversion) {
    // With one image and one video in the store there is no doubt which asset a conversion picks.
    addImage("img-1", "Photo");
    addVideo("vid-1", "Clip");
    // A plain colour becomes a gradient from itself to a darker shade. Red goes from 255 to 140
    // and grey from 128 to 64, so the two shades do not come from one common factor.
    const std::vector<GradientStop> redStops{stop("#ff0000", 0), stop("#8c0000", 1)};
    // Pictures have no colour to carry over, so conversions away from them start from this middle
    // grey.
    const std::vector<GradientStop> greys{stop("#808080", 0), stop("#404040", 1)};
    // Offsets other than 0 and 1 reveal a conversion that rebuilds the stops where it should keep
    // them.
    const std::vector<GradientStop> custom{stop("#112233", 0.2), stop("#445566", 0.9)};
    Fill radialRed = radial(redStops);
    Fill radialGrey = radial(greys);
    Fill radialCustom = radial(custom);
    Fill video = model::makeVideoFill("vid-1");
    Fill image = picture(FillType::Image, "img-1");
    image.fit = "cover";
    struct Case {
        const char* name;
        Fill from;
        const char* choice;
        Fill expected;
    };
    // Between the two gradients the stops survive but the angle does not: 30 is lost on the way to
    // radial, and the way back gives 90. Going to solid takes the first stop's colour, here
    // #112233.
    const Case cases[] = {
        {"solid to linear", Fill::solid("#ff0000"), "Linear", linear(redStops)},
        {"solid to radial", Fill::solid("#ff0000"), "Radial", radialRed},
        {"solid to image", Fill::solid("#ff0000"), "Image", image},
        {"solid to video", Fill::solid("#ff0000"), "Video", video},
        {"linear to solid", linear(custom, 30), "Solid", Fill::solid("#112233")},
        {"linear to radial", linear(custom, 30), "Radial", radialCustom},
        {"radial to linear", radialCustom, "Linear", linear(custom)},
        {"radial to solid", radialCustom, "Solid", Fill::solid("#112233")},
        {"image to solid", picture(FillType::Image, "img-1"), "Solid", Fill::solid("#808080")},
        {"image to linear", picture(FillType::Image, "img-1"), "Linear", linear(greys)},
        {"video to radial", video, "Radial", radialGrey},
        {"image to video", picture(FillType::Image, "img-1"), "Video", video},
        {"video to image", video, "Image", image},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changes.clear();
        // Set after the list was cleared, so the single change expected below also proves that
        // setValue does not report by itself.
        editor->setValue(c.from);
        choose(c.choice);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0], c.expected);
    }
    // The chosen type pressed again changes nothing.
    changes.clear();
    editor->setValue(Fill::solid("#ff0000"));
    choose("Solid");
    EXPECT_TRUE(changes.empty());
    // The pressed button has to stay pressed; a toggle group that let go of it would leave no type
    // chosen.
    EXPECT_EQ(editor->typeToggle()->value(), "solid");
}

TEST_F(FillEditorTest, PicturesStartEmptyWithoutAssets) {
    editor->setValue(Fill::solid("#ff0000"));
    // The type changes even with nothing to show: the fill gets an empty asset id, and the list
    // tells the user where to import an image.
    choose("Image");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].assetId, "");
    auto* list = findNamed<ui::Select>(editor, "Fill image");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), "Import an image in Media");
}

TEST_F(FillEditorTest, OfferedTypes) {
    FillEditor plain(context, "Background");
    plain.setValue(Fill::solid("#ffffff"));
    auto values = [&](FillEditor& e) {
        QStringList v;
        for (auto* item : e.typeToggle()->items()) v << item->value();
        return v;
    };
    EXPECT_EQ(values(plain), (QStringList{"solid", "linear", "radial", "image"}));
    // Solid and the two gradients are always on offer here; only the picture types depend on the
    // allow switches.
    plain.setAllowImage(false);
    EXPECT_EQ(values(plain), (QStringList{"solid", "linear", "radial"}));
    // A fill that already is a picture keeps its type on offer.
    plain.setValue(model::makeVideoFill("v"));
    // Video appears because the current fill is one, although it was never allowed, while image
    // stays away.
    EXPECT_EQ(values(plain), (QStringList{"solid", "linear", "radial", "video"}));
    EXPECT_EQ(plain.typeToggle()->accessibleName(), "Background type");
}

TEST_F(FillEditorTest, AnglesAreStoredWithinATurn) {
    struct Case {
        const char* typed;
        double stored;
    };
    // "-90" is an edit of the value 10; "-90°" is the angle itself.
    const Case cases[] = {{"400", 40}, {"-90°", 270}, {"-90", 280}, {"720", 0}, {"-360°", 0}, {"900", 0}, {"45°", 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Every case starts again from 10, since the relative one depends on it. The list is
        // cleared afterwards so that only the typed edit counts.
        editor->setValue(linear({stop("#000000", 0), stop("#ffffff", 1)}, 10));
        changes.clear();
        typeInto(findNamed<QLineEdit>(editor, QStringLiteral("∠")), c.typed);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].angle, c.stored);
    }
    // More than one turn below zero: -450 plus two turns is 270.
    EXPECT_EQ(storedGradientAngle(-450), 270);
}

TEST_F(FillEditorTest, Stops) {
    struct Case {
        std::vector<double> offsets;
        double appended;
    };
    // The new stop goes to the middle of the widest gap between neighbours sorted by offset. For
    // 0, 0.2, 1 that gap is 0.8 wide, giving 0.6; of two equal gaps the lower one wins, giving
    // 0.25. The room outside the stops does not count: 0.1 and 0.4 give 0.25 although more is free
    // above 0.4.
    const Case cases[] = {{{0, 1}, 0.5}, {{0, 0.2, 1}, 0.6}, {{1, 0}, 0.5}, {{0, 0.5, 1}, 0.25}, {{0.1, 0.4}, 0.25}};
    for (const auto& c : cases) {
        std::vector<GradientStop> stops;
        for (double o : c.offsets) stops.push_back(stop("#000000", o));
        const auto out = addGradientStop(stops);
        ASSERT_EQ(out.size(), stops.size() + 1);
        EXPECT_EQ(out.back().offset, c.appended);
    }
    // The new stop mixes its neighbours and goes at the end of the list.
    const auto mixed = addGradientStop({stop("#ffffff", 1), stop("#000000", 0)});
    EXPECT_EQ(mixed.back().color, "#808080");
    // Sorting is only for finding the gap. The stops that were there keep their places, so the one
    // at 1 is still first.
    EXPECT_EQ(mixed[0].offset, 1);

    editor->setValue(linear({stop("#ff0000", 0), stop("#0000ff", 1)}));
    auto* remove1 = findNamed<QPushButton>(editor, "Remove fill stop 1");
    ASSERT_NE(remove1, nullptr);
    EXPECT_FALSE(remove1->isEnabled());  // two stops stay
    auto* add = findNamed<QPushButton>(editor, "Add color stop");
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].stops.size(), 3u);
    EXPECT_EQ(changes[0].stops[2].offset, 0.5);
    // Looked up again instead of reusing the pointer, so it does not matter whether the editor
    // rebuilt its buttons after the first change.
    QTest::mouseClick(findNamed<QPushButton>(editor, "Add color stop"), Qt::LeftButton);
    EXPECT_EQ(editor->value().stops.size(), 4u);
    // Four stops are the most the editor allows.
    EXPECT_FALSE(findNamed<QPushButton>(editor, "Add color stop")->isEnabled());
    // Stops are numbered by their place in the list, not by offset. The list is now 0, 1, 0.5,
    // 0.25, so number 2 is the one at 1, and 0.5 moves up into its place.
    QTest::mouseClick(findNamed<QPushButton>(editor, "Remove fill stop 2"), Qt::LeftButton);
    EXPECT_EQ(editor->value().stops.size(), 3u);
    EXPECT_EQ(editor->value().stops[1].offset, 0.5);  // the second one (at 1) went

    // Positions are typed in percent and stored as fractions, so 25 becomes 0.25, and the 140
    // typed further down is held at 100 %, stored as 1.
    typeInto(findNamed<QLineEdit>(editor, "Fill stop 1 position"), "25");
    EXPECT_EQ(editor->value().stops[0].offset, 0.25);
    typeInto(findNamed<QLineEdit>(editor, "Fill stop 1 color"), "#00ff00");
    EXPECT_EQ(editor->value().stops[0].color, "#00ff00");
    typeInto(findNamed<QLineEdit>(editor, "Fill stop 2 position"), "140");
    EXPECT_EQ(editor->value().stops[1].offset, 1);
}

TEST_F(FillEditorTest, RadialFields) {
    editor->setValue(radial({stop("#ff0000", 0), stop("#0000ff", 1)}));
    // The button for adding stops belongs to linear gradients only.
    EXPECT_EQ(findNamed<QPushButton>(editor, "Add color stop"), nullptr);
    typeInto(findNamed<QLineEdit>(editor, "Fill radial center X"), "0.255");
    // Rounded to two decimals. The radius and the other centre value below are held at their
    // limits: 3 becomes 1, and -1 becomes 0.
    EXPECT_EQ(editor->value().center.x, 0.26);
    typeInto(findNamed<QLineEdit>(editor, "Fill radial radius"), "3");
    EXPECT_EQ(editor->value().radius, 1);
    typeInto(findNamed<QLineEdit>(editor, "Fill radial center Y"), "-1");
    EXPECT_EQ(editor->value().center.y, 0);
}

TEST_F(FillEditorTest, ImageAndVideoChoices) {
    addImage("img-1", "Photo");
    addImage("img-2", "Sky");
    addVideo("vid-1", "Clip");
    addVideo("vid-2", "Waves");
    // An id with no asset behind it shows the prompt to choose, not the import hint, because there
    // are images to choose from. The fit can still be changed.
    editor->setValue(picture(FillType::Image, "missing"));
    auto* list = findNamed<ui::Select>(editor, "Fill image");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), QStringLiteral("Choose an image…"));
    QTest::mouseClick(findNamed<QPushButton>(editor, "Fit whole image"), Qt::LeftButton);
    EXPECT_EQ(editor->value().fit, "contain");

    Fill v = model::makeVideoFill("vid-1");
    v.trimStartMs = 2000;
    v.trimEndMs = 5000;
    editor->setValue(v);
    auto* videos = findNamed<ui::Select>(editor, "Fill video");
    ASSERT_NE(videos, nullptr);
    EXPECT_EQ(videos->currentText(), "Clip");
    // Hidden labels are passed over, so a summary left in a part of the editor that is not showing
    // does not count.
    auto summaryShown = [&](const QString& text) {
        for (auto* l : editor->findChildren<QLabel*>())
            if (l->isVisibleTo(editor) && l->text() == text) return true;
        return false;
    };
    EXPECT_TRUE(summaryShown("plays 3.0 s of 8.0 s"));
    // Trims are normalised against the video's length.
    typeInto(findNamed<QLineEdit>(editor, "Fill video start"), "4.9");
    // Typed in seconds, stored in milliseconds. A start of 4900 would leave only 100 ms before the
    // old end of 5000, so the end is pushed to 4900 + 250 = 5150.
    EXPECT_EQ(editor->value().trimStartMs, 4900);
    EXPECT_EQ(editor->value().trimEndMs, 5150);  // the window keeps 250 ms
    QTest::mouseClick(findNamed<QPushButton>(editor, "To end"), Qt::LeftButton);
    // No value means that the clip plays to its own end, whatever its length.
    EXPECT_EQ(editor->value().trimEndMs, std::nullopt);

    // Another video plays from its start to its end: the old trims belong to the old clip.
    editor->setValue(v);
    videos = findNamed<ui::Select>(editor, "Fill video");
    ASSERT_NE(videos, nullptr);
    const int other = videos->findData(QStringLiteral("vid-2"));
    ASSERT_GE(other, 0);
    videos->setCurrentIndex(other);
    // Setting the index from code does not emit activated, which a combo box keeps for choices
    // made by the user, so the signal is sent by hand.
    Q_EMIT videos->activated(other);
    EXPECT_EQ(editor->value().assetId, "vid-2");
    EXPECT_EQ(editor->value().trimStartMs, 0);
    EXPECT_EQ(editor->value().trimEndMs, std::nullopt);
}

TEST(PropertiesSectionWidget, CollapsedStateIsSharedByTitleAndKept) {
    QTemporaryDir dir;
    const QString path = dir.filePath("local.sqlite");
    {
        // The inner block closes this storage before the same file is opened again below, so the
        // later section can only learn its state from disk.
        engine::LocalStorage storage(path);
        PropertiesSection a("Layout", &storage);
        PropertiesSection b("Fill", &storage);
        // The sections must be on screen: the content of a section never shown is invisible
        // anyway, and the check after the click would prove nothing.
        a.show();
        b.show();
        EXPECT_FALSE(a.isCollapsed());
        QTest::mouseClick(a.headerButton(), Qt::LeftButton);
        EXPECT_TRUE(a.isCollapsed());
        EXPECT_FALSE(a.content()->isVisible());
        // The key is a fixed prefix followed by the title in lower case, so sections with the same
        // title share one state and renaming a section loses it.
        EXPECT_EQ(storage.getItem("tovasco-properties-section:layout"), std::optional<QString>("true"));
        // Built after the click, so it starts from the stored state; "Fill" has its own key and
        // stays open.
        PropertiesSection again("Layout", &storage);
        EXPECT_TRUE(again.isCollapsed());
        EXPECT_FALSE(b.isCollapsed());
        // An action in the header never toggles.
        auto* action = new QPushButton("x");
        b.addAction(action);
        QTest::mouseClick(action, Qt::LeftButton);
        EXPECT_FALSE(b.isCollapsed());
    }
    engine::LocalStorage reopened(path);  // after a restart
    PropertiesSection later("Layout", &reopened);
    EXPECT_TRUE(later.isCollapsed());
    QTest::mouseClick(later.headerButton(), Qt::LeftButton);
    // Opening a section again writes "false" and does not remove the entry.
    EXPECT_EQ(reopened.getItem("tovasco-properties-section:layout"), std::optional<QString>("false"));
    // Without a storage the section still works and starts open.
    PropertiesSection none("Layout", nullptr);
    EXPECT_FALSE(none.isCollapsed());
}

TEST(InlineRenameFieldWidget, EnterCommitsEscapeCancels) {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    // The label is what shows while nothing is being edited; the text names the input for lookups,
    // and 80 is the greatest length of a name.
    auto* rename = new InlineRenameField(new QLabel("Shape"), "Layer name", 80, &window);
    box->addWidget(rename);
    QStringList renamed;
    std::vector<bool> editing;
    rename->onRename = [&](const QString& t) { renamed << t; };
    // Hears only of edits that end: starting one through setEditing(true) is not reported, which
    // is why the lists below hold nothing but false.
    rename->onEditingChange = [&](bool e) { editing.push_back(e); };
    rename->setValue("Shape");
    tovasco::test::showWindow(window);

    rename->setEditing(true);
    QLineEdit* input = findNamed<QLineEdit>(&window, "Layer name");
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->hasFocus());
    // The whole name is selected at the start, so typing "Card" replaces "Shape" where it would
    // otherwise be added to it.
    EXPECT_EQ(input->selectedText(), "Shape");
    QTest::keyClicks(input, "Card");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(renamed, QStringList{"Card"});
    EXPECT_EQ(editing, std::vector<bool>{false});
    EXPECT_FALSE(rename->isEditing());

    rename->setEditing(true);
    QTest::keyClicks(input, "Other");
    QTest::keyClick(input, Qt::Key_Escape);
    EXPECT_EQ(renamed, QStringList{"Card"});
    // Escape reports the end of editing just as Return does, only without a rename before it.
    EXPECT_EQ(editing, (std::vector<bool>{false, false}));

    // Leaving the input commits; the text is cut to the limit.
    rename->setValue(QString(100, 'a'));
    rename->setEditing(true);
    // The 100 characters are cut as soon as the input opens, before anything is typed.
    EXPECT_EQ(input->text().size(), 80);
    // Nothing was typed, yet the commit still reports a name: the 80 characters in the input
    // differ from the 100 that were set.
    input->clearFocus();
    EXPECT_EQ(renamed.back(), QString(80, 'a'));
}
