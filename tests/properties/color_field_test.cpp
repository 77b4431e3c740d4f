// The colour field: hex and alpha texts, the popover's palettes and its one
// undo step, the recent colours and the colours a project uses.

#include "control_helpers.h"
#include "document/factories.h"
#include "document/colors.h"
#include "document/edit.h"
#include "document/history.h"
#include "features/properties/color_field.h"
#include "features/properties/color_logic.h"
#include "files/storage.h"
#include "shell/primitives/popover.h"
#include "support/screenshots.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::ui::properties;
using tovasco::test::findNamed;
using tovasco::test::typeInto;

namespace {

// Keeps the colour text as given, so a case can pass a short form such as "#123" and leave the
// reading of it to the code under test.
model::GradientStop stop(const char* color, double offset) {
    model::GradientStop s;
    s.color = color;
    s.offset = offset;
    return s;
}

// Runs one colour field against a real project store and a real local storage. The field reports a
// pick through onChange, the fixture turns it into a project edit and hands the colour back with
// setValue, so a case can check the reported texts, the shown text and the undo history together.
class ColorFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        storage = std::make_unique<engine::LocalStorage>(dir.filePath("local.sqlite"));
        context.project = &store;
        context.storage = storage.get();
        field = new ColorField(context, &window);
        field->setAriaLabel("Fill color");
        auto* box = new QVBoxLayout(&window);
        box->addWidget(field);
        box->addStretch(1);
        // The colour is written to the project's name, a value that is easy to read back, so each
        // report is an edit that the history can count. The setValue call closes the loop: the
        // next action starts from the colour just reported.
        field->onChange = [this](const QString& c) {
            changes << c;
            store.apply([c](model::Project& p) { p.name = c; });
            field->setValue(c);
        };
        field->setValue("#336699");
        window.resize(260, 60);
        tovasco::test::showWindow(window);
    }
    // Closes the popover while the store and the storage still exist, then runs the events this
    // leaves behind before the members are destroyed.
    void TearDown() override {
        field->closePopover();
        QCoreApplication::processEvents();
    }
    QLineEdit* hex() { return findNamed<QLineEdit>(&window, "Fill color"); }
    // The alpha input lives in the popover's content, not in the window, and its name is the
    // field's label with " alpha" added. Changing the label in SetUp means changing both lookups.
    QLineEdit* alpha() { return findNamed<QLineEdit>(field->popoverContent(), "Fill color alpha"); }
    // Counts finished undo steps. Tests compare it with an earlier reading, because edits made
    // during setup count too.
    size_t undoSteps() const { return store.history().past.size(); }

    // Members are destroyed in reverse order, so the order here matters: the window takes its
    // field down first, then the store and the storage that the context points to, and the
    // temporary directory goes last, after the database in it.
    QTemporaryDir dir;
    std::unique_ptr<engine::LocalStorage> storage;
    model::ProjectStore store{model::createProject()};
    ControlContext context;
    QWidget window;
    ColorField* field = nullptr;
    QStringList changes;
};

}  // namespace

TEST_F(ColorFieldTest, HexTexts) {
    EXPECT_EQ(hex()->text(), "#336699");
    struct Case {
        const char* typed;
        const char* committed;  // null: refused
    };
    // Three digits are doubled (F80 becomes ff8800), eight digits keep their alpha, and outer
    // spaces and a missing # are forgiven. Five or seven digits and colour names are refused.
    const Case cases[] = {{"F80", "#ff8800"}, {"#12345", nullptr}, {"00ff0080", "#00ff0080"},
                          {"  #ABCDEF ", "#abcdef"}, {"red", nullptr}, {"1234567", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // All cases share one field, so the reports of the case before must go or the one-entry
        // comparison below would fail.
        changes.clear();
        typeInto(hex(), c.typed);
        if (c.committed) {
            EXPECT_EQ(changes, QStringList{c.committed});
            // Only the shown text is upper case; the reported colour and the recent list hold
            // lower case.
            EXPECT_EQ(hex()->text(), QString(c.committed).toUpper());
            EXPECT_EQ(field->recentColors().front(), c.committed);
        } else {
            EXPECT_TRUE(changes.isEmpty());
            // A refused text gives way to the colour of the last accepted case, not to the one
            // from SetUp: after "#12345" the input reads "#FF8800" again.
            EXPECT_EQ(hex()->text(), field->currentColor().toUpper());
        }
    }
    // Newest first. The refused texts are missing, and so is #336699, which came in through
    // setValue and was never picked.
    EXPECT_EQ(readRecentColors(storage.get()), (QStringList{"#abcdef", "#00ff0080", "#ff8800"}));
}

TEST_F(ColorFieldTest, AGivenWidthHoldsTheSwatchAndTheText) {
    field->setFieldWidth(120);
    // The new width reaches the layout through posted events; the geometry read below could be
    // stale without this pass.
    QCoreApplication::processEvents();
    EXPECT_EQ(field->width(), 120);
    EXPECT_LE(field->swatch()->geometry().right(), field->hexInput()->geometry().left());
    EXPECT_LE(field->hexInput()->geometry().right(), 120);
}

TEST_F(ColorFieldTest, EscapeInTheHexTextDropsIt) {
    hex()->setFocus();
    // Selecting everything first makes the typed digits replace the old text. Return is never
    // pressed, so Escape meets a complete but uncommitted colour.
    QTest::keyClick(hex(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(hex(), "ff0000");
    QTest::keyClick(hex(), Qt::Key_Escape);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(hex()->text(), "#336699");
}

TEST_F(ColorFieldTest, AlphaTexts) {
    field->openPopover();
    ASSERT_TRUE(field->popover()->isOpen());
    ASSERT_NE(alpha(), nullptr);
    EXPECT_EQ(alpha()->text(), "100");
    struct Case {
        const char* typed;
        const char* color;  // the colour afterwards
    };
    // The input holds a percentage, stored as two hex digits: 50 % of 255 is 127.5, rounded to 128
    // or 80 in hex, and 40 % is 102 or 66 in hex. Full alpha drops the two digits. Numbers above
    // 100 end at full, and "abc" leaves the colour it finds, which is full at that point.
    const Case cases[] = {{"0", "#33669900"}, {"50", "#33669980"}, {"100", "#336699"}, {"250", "#336699"},
                          {"abc", "#336699"}, {"1000", "#336699"}, {"40", "#33669966"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        alpha()->setFocus();
        QTest::keyClick(alpha(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(alpha(), c.typed);
        QTest::keyClick(alpha(), Qt::Key_Return);
        EXPECT_EQ(field->currentColor(), c.color);
        // Return commits without closing. The single undo step checked below depends on all seven
        // cases running in the same opening.
        EXPECT_TRUE(field->popover()->isOpen());
    }
    // The alpha edits of one opening are one undo step.
    const size_t before = undoSteps();
    // The count was read while the opening's transaction was still pending, so closing is what
    // adds the step, one for all the edits above.
    field->closePopover();
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(field->recentColors().front(), "#33669966");

    // Escape drops the typed alpha and closes the popover.
    field->openPopover();
    alpha()->setFocus();
    QTest::keyClick(alpha(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(alpha(), "10");
    QTest::keyClick(alpha(), Qt::Key_Escape);
    EXPECT_FALSE(field->popover()->isOpen());
    EXPECT_EQ(field->currentColor(), "#33669966");
    // An opening in which nothing was committed leaves no empty step behind.
    EXPECT_EQ(undoSteps(), before + 1);
}

TEST_F(ColorFieldTest, PalettesAndOneUndoStepPerOpening) {
    pushRecentColor(storage.get(), "#111111");
    // The fixture's own field was built before this was set; the field made below gets the context
    // with brand colours in it.
    context.brandColors = [] { return QStringList{"#e11d48", "#0ea5e9"}; };
    store.apply([](model::Project& p) {
        model::Layer rect = model::createRectLayer(p.canvas, [](model::Layer& l) { l.fill.color = "#22c55e"; });
        // Works on a copy of the frame and puts the frozen copy in its place, so the frame that
        // was there before is not changed.
        p.frames[0] = model::freeze([&] {
            model::Frame f = *p.frames[0];
            f.layers.push_back(model::freeze(rect));
            return f;
        }());
    });
    auto* withBrand = new ColorField(context, &window);
    withBrand->setAriaLabel("Stroke color");
    window.layout()->addWidget(withBrand);
    QStringList got;
    withBrand->onChange = [&](const QString& c) {
        got << c;
        store.apply([c](model::Project& p) { p.name = c; });
        withBrand->setValue(c);
    };
    withBrand->setValue("#000000");
    withBrand->show();
    // Read after the layer was added, so that edit is not counted as part of the opening.
    const size_t before = undoSteps();
    withBrand->openPopover();
    QWidget* pop = withBrand->popoverContent();
    ASSERT_NE(findNamed<QPushButton>(pop, "Brand #e11d48"), nullptr);
    ASSERT_NE(findNamed<QPushButton>(pop, "In this project #22c55e"), nullptr);
    ASSERT_NE(findNamed<QPushButton>(pop, "In this project #ffffff"), nullptr);  // the background
    ASSERT_NE(findNamed<QPushButton>(pop, "Recent #111111"), nullptr);
    QTest::mouseClick(findNamed<QPushButton>(pop, "Brand #e11d48"), Qt::LeftButton);
    QTest::mouseClick(findNamed<QPushButton>(pop, "In this project #22c55e"), Qt::LeftButton);
    EXPECT_EQ(got, (QStringList{"#e11d48", "#22c55e"}));
    // The first pick opens a transaction that stays open until the popover closes, which is how
    // two picks become one step.
    EXPECT_TRUE(store.inTransaction());
    withBrand->closePopover();
    EXPECT_FALSE(store.inTransaction());
    EXPECT_EQ(undoSteps(), before + 1);
    // Only the colour the popover closes on becomes recent: #e11d48 was applied on the way but is
    // not listed.
    EXPECT_EQ(withBrand->recentColors(), (QStringList{"#22c55e", "#111111"}));
    // One undo skips back over both picks to the name from before the opening, not to "#e11d48".
    store.undo();
    EXPECT_EQ(store.project()->name, "Untitled project");
}

TEST_F(ColorFieldTest, PickerDragIsOneStepAndScreenPickIsHiddenHeadless) {
    field->openPopover();
    auto* plane = field->popoverContent()->findChild<ColorPlane*>();
    ASSERT_NE(plane, nullptr);
    const size_t before = undoSteps();
    QTest::mousePress(plane, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseMove(plane, QPoint(60, 30));
    QTest::mouseMove(plane, QPoint(plane->width() - 1, 1));
    QTest::mouseRelease(plane, Qt::LeftButton, Qt::NoModifier, QPoint(plane->width() - 1, 1));
    // The drag's step ends with the mouse release, while the popover is still open. The two or
    // more changes reported during the drag still make a single step.
    EXPECT_FALSE(store.inTransaction());
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_GE(changes.size(), 2);
    // The top right corner is the hue at full saturation and value.
    const model::Rgba picked = model::parseColor(field->currentColor());
    // The starting colour #336699 has a hue of 210 degrees, whose pure form is about #0080ff, so
    // the corner must give a blue close to 255.
    EXPECT_GT(picked.b, 200);
    auto* pick = findNamed<QPushButton>(field->popoverContent(), "Pick from screen");
    EXPECT_EQ(pick, nullptr);  // the offscreen display can't be read
    EXPECT_FALSE(canPickFromScreen());
    tovasco::test_support::saveScreenshot(&window, "inspector-color-popover", {field->popoverContent()});
}

TEST_F(ColorFieldTest, EscapeClosesThePopoverAndFocusReturns) {
    field->openPopover();
    QTest::keyClick(field->popoverContent(), Qt::Key_Escape);
    EXPECT_FALSE(field->popover()->isOpen());
    // Focus may come back only after some events have run, so this polls for up to 20 rounds of 10
    // ms and stops as soon as the swatch has it.
    for (int i = 0; i < 20 && !field->swatch()->hasFocus(); ++i) QTest::qWait(10);
    EXPECT_TRUE(field->swatch()->hasFocus());
    EXPECT_TRUE(changes.isEmpty());
}

TEST(RecentColors, Rules) {
    QTemporaryDir dir;
    engine::LocalStorage storage(dir.filePath("local.sqlite"));
    // Pushed from oldest to newest, so #000001 ends up last in the list, the first in line to be
    // dropped.
    for (const char* c : {"#000001", "#000002", "#000003", "#000004", "#000005", "#000006", "#000007", "#000008"})
        pushRecentColor(&storage, c);
    EXPECT_EQ(readRecentColors(&storage).size(), 8);
    // An upper-case form of a listed colour moves it to the front.
    auto list = pushRecentColor(&storage, QString("#000003").toUpper());
    EXPECT_EQ(list.size(), 8);
    EXPECT_EQ(list.front(), "#000003");
    // The match ignores case and the entry is moved rather than added, so the list neither grows
    // nor holds the colour twice.
    EXPECT_EQ(list.count("#000003"), 1);
    // A ninth colour drops the oldest.
    list = pushRecentColor(&storage, "#abcdef");
    EXPECT_EQ(list.size(), 8);
    // After the move above the order is 3, 8, 7, 6, 5, 4, 2, 1, so the ninth colour pushes out
    // #000001.
    EXPECT_FALSE(list.contains("#000001"));
    EXPECT_EQ(readRecentColors(&storage), list);

    struct Stored {
        const char* text;
        QStringList read;
    };
    // Broken JSON and anything but an array read as an empty list, entries that are not strings
    // are skipped, and a list that is too long keeps its first eight. Entries are not checked for
    // being colours: "1" is returned as it stands.
    const Stored stored[] = {
        {"not json", {}},
        {"{\"a\":1}", {}},
        {"[\"#ff0000\", 3, null, \"#00ff00\"]", {"#ff0000", "#00ff00"}},
        {"[\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\"]", {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    for (const auto& s : stored) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(parseRecentColors(s.text), s.read);
    }
    // Without a storage the list is simply empty, so callers need no check of their own.
    EXPECT_TRUE(readRecentColors(nullptr).isEmpty());
}

TEST(ProjectColors, CountedOverEverythingThatCarriesAColour) {
    model::Project p = model::createProjectRecord();
    model::Frame frame = *p.frames[0];
    // Upper case on purpose: it has to be counted as #ffffff.
    frame.background = model::Fill::solid("#FFFFFF");
    frame.transitionOut.type = "color-wipe";
    // Met before any layer, which puts #ff0000 ahead of #00ff00 when both reach a count of four.
    frame.transitionOut.color = "#ff0000";
    model::Layer a = model::createRectLayer(p.canvas, [](model::Layer& l) {
        l.fill = model::Fill::solid("#ff0000");
        l.stroke.color = "#00ff00";
        l.shadow.color = "#0000ff";
    });
    model::Layer text = model::createTextLayer(p.canvas);
    text.fill = model::Fill::solid("#ff0000");
    text.marks = std::vector<model::TextMark>{[] {
        model::TextMark m;
        m.from = 0;
        m.to = 2;
        m.style.color = "#abcdef";
        return m;
    }()};
    text.stroke.color = "#00ff00";
    text.shadow.color = "#0000ff";
    model::AnimationBlock block;
    block.property = "color";
    block.from = model::AnimationValue::absolute("#ABCDEF");
    block.to = model::AnimationValue::absolute("#12345");  // five digits: not a colour
    text.animations.push_back(block);
    model::Layer group;
    group.type = model::LayerType::Group;
    model::Layer child = model::createEllipseLayer(p.canvas);
    child.fill.type = model::FillType::LinearGradient;
    child.fill.stops = {stop("#00ff00", 0), stop("#123", 1)};
    child.stroke.color = "#00ff00";
    child.shadow.color = "#0000ff";
    group.fill = model::Fill::solid("#ff0000");
    group.stroke.color = "#0000ff";
    group.shadow.color = "#0000ff";
    // The child is reachable only through the group, so #112233, the long form of its "#123" stop,
    // appears only if groups are searched too.
    group.children.push_back(model::freeze(child));
    frame.layers = {model::freeze(a), model::freeze(text), model::freeze(group)};
    p.frames = {model::freeze(frame)};
    // 0000ff 5, ff0000 4 and 00ff00 4 (ff0000 met first), abcdef 2, ffffff 1 and 112233 1
    EXPECT_EQ(collectProjectColors(p),
              (QStringList{"#0000ff", "#ff0000", "#00ff00", "#abcdef", "#ffffff", "#112233"}));
    // The limit cuts the sorted list, so #00ff00 is left out although it is used as often as
    // #ff0000.
    EXPECT_EQ(collectProjectColors(p, 2), (QStringList{"#0000ff", "#ff0000"}));
}
