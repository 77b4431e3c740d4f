// The text section of a text layer in a whole editor, its font picker and
// the installed fonts dialog, driven by accessible name as a person does;
// installed fonts come from a folder of real font files given to fontconfig.

#include "support/font_files.h"
#include "document/factories.h"
#include "document/font_catalogue.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "features/properties/font_picker.h"
#include "features/properties/font_picker_logic.h"
#include "features/properties/installed_fonts_dialog.h"
#include "features/properties/layer_properties.h"
#include "features/properties/number_field.h"
#include "features/properties/properties_panel.h"
#include "features/properties/text_section.h"
#include "files/brand_kit.h"
#include "media/asset_store.h"
#include "media/installed_fonts.h"
#include "media/media_import.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/popover.h"
#include "shell/primitives/select.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/toggle_group.h"
#include "support/screenshots.h"
#include "text/font_engine.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <deque>
#include <QTemporaryDir>
#include <QtEndian>

using namespace tovasco;
using namespace tovasco::ui::properties;
using model::Layer;

namespace {

using tovasco::test_support::collectionOf;
using tovasco::test_support::kDejaVu;
using tovasco::test_support::readFile;
using tovasco::test_support::writeFile;

// Returns the first visible widget of type T below root with this accessible name. A widget inside
// a closed popover or a hidden parent isn't visible and counts as absent, which is what the tests
// rely on when they expect nullptr. A null root gives null, so the result of another lookup can be
// passed in unchecked.
template <typename T = QWidget>
T* findIn(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (T* w : root->findChildren<T*>())
        if (w->accessibleName() == name && w->isVisible()) return w;
    return nullptr;
}

// A whole editor window with one text layer, "Hello there", added and selected, so that the
// inspector shows its text section. Tests change the layer through the widgets or the model, call
// settle(), and then compare the layer, the widgets and the undo history.
class TextSectionTest : public tovasco::test::EditorFixture {
protected:
    void SetUp() override {
        // Imported fonts are engine state outside the editor, so they are cleared before the
        // editor is made and again after it is gone. Two tests here import DejaVuSerif-Bold and
        // first expect it to be unknown; a leftover from one would break the other.
        engine::clearImportedFonts();
        EditorFixture::SetUp();
        make();
        window->resize(1600, 1400);
        inspector = window->findChild<Inspector*>();
        ASSERT_NE(inspector, nullptr);
        Layer text = model::createTextLayer(store().project()->canvas);
        text.text = QStringLiteral("Hello there");
        // The layer is moved into the store, so its id is taken from the layer that addLayer
        // returns and not from the local one.
        auto added = model::addLayer(store(), ui(), std::move(text));
        id = added->id;
        // The layer inspector depends on the selection, so the section and its picker are looked
        // up only after the layer is selected and the events are handled.
        model::selectLayers(ui(), {id});
        settle();
        ASSERT_NE(inspector->layerInspector(), nullptr);
        section = inspector->layerInspector()->findChild<TextSection*>();
        ASSERT_NE(section, nullptr);
        picker = section->picker();
        ASSERT_NE(picker, nullptr);
    }
    // Pending events and deletions are handled while the editor still exists. The fonts are
    // cleared last, when nothing in the editor can need them any more.
    void TearDown() override {
        settle();
        EditorFixture::TearDown();
        engine::clearImportedFonts();
    }
    // Lets the interface catch up with a change. processEvents() doesn't reliably deliver
    // deleteLater() requests made outside a nested event loop, so these are sent by hand. Widgets
    // replaced by the change are really deleted here: look a row up again after settle() instead
    // of keeping its pointer.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    model::ProjectStore& store() { return editor->project(); }
    model::EditorUiStore& ui() { return editor->ui(); }
    // Looked up by id on each call, because an edit puts another layer object in the project. A
    // LayerPtr kept from before an edit still shows the old values, which the undo test uses for
    // its comparison.
    model::LayerPtr layer() { return model::findActiveLayer(store(), ui(), id); }
    // The length of the undoable past: an edit that counts as one step raises it by one, and an
    // undo lowers it again.
    size_t undoSteps() { return store().history().past.size(); }
    template <typename T = QWidget>
    T* named(const QString& name) {
        // Searches the text section only. What lies in the picker's popover is looked up with
        // findIn() on picker->content().
        return findIn<T>(section, name);
    }
    // Clicks the middle of the widget and settles. A disabled widget would ignore the click
    // without a word, hence the check. A failed ASSERT leaves only this helper; the calling test
    // goes on and fails at its own expectations. The click may have deleted the widget by the time
    // this returns.
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isEnabled()) << w->accessibleName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        settle();
    }
    // Replaces the text of a field by keyboard and presses the closing key. Qt::Key_unknown stands
    // for no closing key, which the search fields use because they filter while being typed into.
    void typeInto(QLineEdit* input, const QString& text, Qt::Key key = Qt::Key_Return) {
        ASSERT_NE(input, nullptr);
        input->setFocus(Qt::OtherFocusReason);
        // Selects the old text so that the typed text replaces it; otherwise "64.5" would be added
        // to the size already there.
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, text);
        if (key != Qt::Key_unknown) QTest::keyClick(input, key);
        settle();
    }
    void openPicker() {
        click(picker->button());
        ASSERT_TRUE(picker->popover()->isOpen());
    }
    // Goes through the toasts from the end of the list and returns the title of the first of this
    // kind, with its description if asked for. Without such a toast the result is empty and
    // description stays as it was.
    QString lastToast(ui::ToastKind kind, QString* description = nullptr) {
        const auto& toasts = editor->toasts().toasts();
        for (auto it = toasts.rbegin(); it != toasts.rend(); ++it) {
            if (it->kind != kind) continue;
            if (description) *description = it->description.value_or(QString());
            return it->title;
        }
        return {};
    }
    // Counts the font rows that exist as widgets. built() has null for entries not made yet, and
    // qobject_cast turns both those and headings into null, so neither is counted.
    int builtRows() const {
        int n = 0;
        for (QWidget* w : picker->list()->built()) n += qobject_cast<FontRow*>(w) != nullptr;
        return n;
    }

    // Found in the window's widget tree by SetUp and owned by it; the fixture must not delete
    // them.
    Inspector* inspector = nullptr;
    TextSection* section = nullptr;
    FontPicker* picker = nullptr;
    QString id;
};

// A folder of real DejaVu faces for fontconfig: DejaVu Sans with a bold face
// over the size limit, DejaVu Serif, and DejaVu Sans Mono as a collection only.
class InstalledFontsTest : public TextSectionTest {
protected:
    void SetUp() override {
        TextSectionTest::SetUp();
        ASSERT_TRUE(fonts.isValid());
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf",
                                 "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf"})
            ASSERT_TRUE(QFile::copy(kDejaVu + name, fonts.filePath(name))) << name;
        // Zeros are appended up to 12 MB, past the 10 MB limit. The font's own data at the start
        // is untouched, so the face is still listed as a style of DejaVu Sans and is refused only
        // when it is added.
        QByteArray big = readFile(kDejaVu + "DejaVuSans-Bold.ttf");
        big.append(QByteArray(12 * 1024 * 1024 - big.size(), '\0'));
        writeFile(fonts.filePath("DejaVuSans-Bold.ttf"), big);
        writeFile(fonts.filePath("DejaVuSansMono.ttc"), collectionOf(readFile(kDejaVu + "DejaVuSansMono.ttf")));
        const QString folder = fonts.path();
        // Replaces the picker's source of families, so the tests see this folder and not the fonts
        // of the machine. The path is captured by value, which keeps the function independent of
        // the fixture. It has to be set before the dialog is opened.
        picker->listFamilies = [folder] { return engine::listInstalledFamilies({folder}); };
    }
    // Opens the dialog through the picker's own button and checks that the popover closes in
    // exchange. It uses EXPECT and an explicit null return because ASSERT works only in functions
    // that return void.
    InstalledFontsDialog* openDialog() {
        openPicker();
        click(findIn(picker->content(), "Installed font…"));
        InstalledFontsDialog* dialog = picker->installedDialog();
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return nullptr;
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(picker->popover()->isOpen());
        return dialog;
    }
    // Clicks the family's row and waits until its addition ended.
    void add(InstalledFontsDialog* dialog, const QString& family) {
        auto* row = findIn<QAbstractButton>(dialog->list(), family);
        ASSERT_NE(row, nullptr) << family.toStdString();
        // The click is sent without click(), whose settle() would run the event loop and could let
        // the addition end before the state in between is checked.
        QTest::mouseClick(row, Qt::LeftButton);
        // Until the addition ends every row is disabled and the dialog stays.
        EXPECT_EQ(dialog->adding(), family);
        EXPECT_EQ(row->accessibleDescription(), "Adding…");
        for (auto* r : dialog->list()->findChildren<QAbstractButton*>()) EXPECT_FALSE(r->isEnabled());
        // Escape must have no effect during the addition, though it closes the dialog at other
        // times.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        // The spy has to listen before wait() runs the event loop, as the signal would otherwise
        // be missed. wait() returns false if the addition hasn't ended within 10 seconds.
        QSignalSpy done(dialog, &InstalledFontsDialog::addFinished);
        ASSERT_TRUE(done.wait(10000));
        settle();
    }
    // One string for each font in the project's store, such as "DejaVu Sans 400 italic". They are
    // sorted so that the order of copying doesn't matter, and a font without a weight shows as 0.
    QStringList copiedFaces() {
        QStringList out;
        for (const auto& font : editor->assets().fontAssets())
            out << font->family + " " + QString::number(font->weight.value_or(0)) + " " + font->style.value_or("");
        std::sort(out.begin(), out.end());
        return out;
    }
    // The folder and its files are deleted with the fixture, after TearDown has run.
    QTemporaryDir fonts;
};

}  // namespace

// ---------------------------------------------------------------- section

TEST_F(TextSectionTest, TheSectionShowsTheLayersFont) {
    // The values are set through the model and not the widgets, so this covers the way from the
    // layer to the panel. The numbers are chosen to differ in form: a whole one, a fraction and a
    // negative one.
    model::updateLayers(store(), ui(), {id}, [](Layer& l) {
        l.font.family = "Poppins";
        l.font.weight = 600;
        l.font.size = 48;
        l.font.lineHeight = 1.25;
        l.font.letterSpacing = -2.5;
        l.font.italic = true;
        l.align = "right";
        l.autoWidth = false;
    });
    settle();
    EXPECT_EQ(picker->family(), "Poppins");
    auto* weight = named<ui::Select>("Font weight");
    ASSERT_NE(weight, nullptr);
    QStringList items;
    for (int i = 0; i < weight->count(); ++i) items << weight->itemText(i);
    EXPECT_EQ(items, QStringList({"Regular", "Medium", "Semibold", "Bold", "Extra bold"}));
    // The select's value is the weight as a string, while its label is "Semibold". The list starts
    // at 400, so 600 is index 2, the row expected to be checked below.
    EXPECT_EQ(weight->value(), "600");
    // The open list marks the chosen weight.
    for (int i = 0; i < weight->count(); ++i)
        EXPECT_EQ(weight->itemData(i, Qt::CheckStateRole).toInt() == Qt::Checked, i == 2) << i;
    EXPECT_EQ(named<QLineEdit>("Font size")->text(), "48");
    EXPECT_EQ(named<QLineEdit>("Line height")->text(), "1.25");
    EXPECT_EQ(named<QLineEdit>("Letter spacing")->text(), "-2.5");
    EXPECT_TRUE(named<QAbstractButton>("Italic")->isChecked());
    EXPECT_EQ(named<ui::ToggleGroup>("Text alignment")->value(), "right");
    EXPECT_EQ(named<ui::ToggleGroup>("Text width")->value(), "Fixed, wraps");
    EXPECT_EQ(named<QLabel>("Font missing. This text is using Inter until the font is imported."), nullptr);
}

// The cases run in order on the same layer and each ends redone, so later ones build on earlier
// ones: "italic off" needs the "italic" before it, and "fit to text" needs "fixed width". Don't
// reorder them or run one alone without giving it its starting state.
TEST_F(TextSectionTest, EveryEditIsOneUndoStep) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<bool(const Layer&)> done;
    };
    const std::vector<Case> cases = {
        {"weight",
         [&] {
             auto* w = named<ui::Select>("Font weight");
             const int i = w->findData("700");
             // setCurrentIndex() changes the shown item, but Qt emits activated only when a person
             // chooses one, so the signal is emitted by hand.
             w->setCurrentIndex(i);
             Q_EMIT w->activated(i);
         },
         [](const Layer& l) { return l.font.weight == 700; }},
        {"size", [&] { typeInto(named<QLineEdit>("Font size"), "64.5"); },
         [](const Layer& l) { return l.font.size == 64.5; }},
        {"size clamped", [&] { typeInto(named<QLineEdit>("Font size"), "2"); },
         [](const Layer& l) { return l.font.size == 4; }},
        {"line height", [&] { typeInto(named<QLineEdit>("Line height"), "1.75"); },
         [](const Layer& l) { return l.font.lineHeight == 1.75; }},
        {"letter spacing", [&] { typeInto(named<QLineEdit>("Letter spacing"), "300"); },
         [](const Layer& l) { return l.font.letterSpacing == 200; }},
        {"align", [&] { click(named("Align text left")); }, [](const Layer& l) { return l.align == "left"; }},
        {"italic", [&] { click(named("Italic")); }, [](const Layer& l) { return l.font.italic; }},
        {"italic off", [&] { click(named("Italic")); }, [](const Layer& l) { return !l.font.italic; }},
        {"fixed width", [&] { click(named("Fixed, wraps")); }, [](const Layer& l) { return !l.autoWidth; }},
        {"fit to text", [&] { click(named("Fit to text")); }, [](const Layer& l) { return l.autoWidth; }},
    };
    for (const Case& c : cases) {
        const size_t before = undoSteps();
        // Kept to compare with the layer after the undo, which must bring back the earlier layer
        // itself and not merely undo the one value.
        const model::LayerPtr was = layer();
        c.act();
        settle();
        EXPECT_TRUE(c.done(*layer())) << c.what;
        EXPECT_EQ(undoSteps(), before + 1) << c.what;
        store().undo();
        settle();
        EXPECT_EQ(layer(), was) << c.what;
        // Redone so that the next case starts with this edit in place.
        store().redo();
        settle();
    }
    // The chosen alignment pressed again stays chosen and adds no step.
    const size_t before = undoSteps();
    // Left alignment is still in force from the "align" case. A checkable button would normally
    // switch off when pressed again, which would leave the text without an alignment.
    click(named("Align text left"));
    EXPECT_EQ(layer()->align, "left");
    EXPECT_EQ(named<ui::ToggleGroup>("Text alignment")->value(), "left");
    EXPECT_EQ(undoSteps(), before);
}

// A scrub is a drag on the field's handle. The first half ends it with a release, the second
// cancels it with Escape while the button is still down.
TEST_F(TextSectionTest, AScrubIsOneStepAndEscapeLeavesNone) {
    NumberField* lineHeight = nullptr;
    for (auto* f : section->findChildren<NumberField*>())
        if (f->accessibleFieldName() == "Line height") lineHeight = f;
    ASSERT_NE(lineHeight, nullptr);
    QWidget* handle = lineHeight->handle();
    const QPoint at = handle->rect().center();
    const double start = layer()->font.lineHeight;

    size_t before = undoSteps();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
    // Six moves, at 5 to 30 pixels from the start, change the value repeatedly. Together with the
    // release they may leave only one undo step.
    for (int dx = 5; dx <= 30; dx += 5) QTest::mouseMove(handle, at + QPoint(dx, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 0));
    settle();
    EXPECT_GT(layer()->font.lineHeight, start);
    EXPECT_EQ(undoSteps(), before + 1);
    store().undo();
    settle();
    EXPECT_EQ(layer()->font.lineHeight, start);

    before = undoSteps();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(handle, at + QPoint(20, 0));
    // The layer already follows the drag before the button is released, so Escape has a change to
    // take back.
    EXPECT_NE(layer()->font.lineHeight, start);
    QTest::keyClick(handle, Qt::Key_Escape);
    // The button comes up after the cancel, as it would in a real hand. This late release must
    // neither bring the value back nor add a step.
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(20, 0));
    settle();
    EXPECT_EQ(layer()->font.lineHeight, start);
    EXPECT_EQ(undoSteps(), before);
    // The cancel has to close the transaction too and not only restore the value.
    EXPECT_FALSE(store().inTransaction());
}

TEST_F(TextSectionTest, AnUnknownFamilyShowsTheMissingFontLine) {
    const QString line = "Font missing. This text is using Inter until the font is imported.";
    EXPECT_EQ(named<QLabel>(line), nullptr);
    model::updateLayers(store(), ui(), {id}, [](Layer& l) { l.font.family = "Nowhere Grotesk"; });
    settle();
    EXPECT_NE(named<QLabel>(line), nullptr);
    // The picker names the family the text asks for.
    EXPECT_EQ(picker->family(), "Nowhere Grotesk");
    // The weights offered are those of the family that draws it meanwhile.
    EXPECT_EQ(named<ui::Select>("Font weight")->count(), static_cast<int>(model::getFontFamily("Inter").weights.size()));
    model::updateLayers(store(), ui(), {id}, [](Layer& l) { l.font.family = "Lora"; });
    settle();
    EXPECT_EQ(named<QLabel>(line), nullptr);

    // The line goes as soon as the missing font is imported, wherever from.
    model::updateLayers(store(), ui(), {id}, [](Layer& l) { l.font.family = "DejaVuSerif-Bold"; });
    settle();
    EXPECT_NE(named<QLabel>(line), nullptr);
    // The file goes straight to the engine and not through the picker, so the section has to
    // notice the new font by itself. The family is named after the file, without its ending, and
    // so matches the name set on the layer.
    engine::MediaFile file{"DejaVuSerif-Bold.ttf", {}, readFile(kDejaVu + "DejaVuSerif-Bold.ttf"), std::nullopt};
    ASSERT_EQ(engine::importFiles({file}, editor->assets()).fonts.size(), 1u);
    settle();
    EXPECT_EQ(named<QLabel>(line), nullptr);
}

// ---------------------------------------------------------------- picker

TEST_F(TextSectionTest, ChoosingAFamilyIsOneStepAndClosesThePicker) {
    openPicker();
    QLineEdit* search = findIn<QLineEdit>(picker->content(), "Search fonts");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), "Search fonts");
    typeInto(search, "pop", Qt::Key_unknown);
    // Rows exist only near the visible part of the list. The search shortens it, so the row for
    // Poppins is built without scrolling.
    FontRow* row = picker->list()->rowFor("Poppins");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->accessibleName(), "Poppins");
    EXPECT_TRUE(row->faceLoaded());
    const size_t before = undoSteps();
    // This update is the first of the two steps counted below. The click is the second: it changes
    // the family and moves the weight from 300, which Poppins lacks, to 400 in the same step.
    model::updateLayers(store(), ui(), {id}, [](Layer& l) { l.font.weight = 300; });
    click(row);
    EXPECT_EQ(layer()->font.family, "Poppins");
    EXPECT_EQ(layer()->font.weight, 400);  // the nearest weight Poppins has
    EXPECT_EQ(undoSteps(), before + 2);
    EXPECT_FALSE(picker->popover()->isOpen());
    EXPECT_EQ(picker->family(), "Poppins");
    // Opened again, the search is empty and the current family is marked.
    openPicker();
    EXPECT_EQ(search->text(), "");
    // Finds the position of Poppins among the entries and scrolls to it, because its row may not
    // be built at the top of the full list. Headings are entries too, so the index isn't the one
    // in the catalogue.
    picker->list()->scrollToEntry([&] {
        const auto& entries = picker->list()->entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].info.family == "Poppins") return i;
        return size_t(0);
    }());
    ASSERT_NE(picker->list()->rowFor("Poppins"), nullptr);
    EXPECT_TRUE(picker->list()->rowFor("Poppins")->selected());
    EXPECT_FALSE(picker->list()->rowFor("Inter")->selected());
    QTest::keyClick(picker->content(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(picker->popover()->isOpen());
}

// Entries describe the whole list, headings and families alike, while built() holds the widgets
// made so far at the same positions, or null. The test looks at the last position before and after
// scrolling there.
TEST_F(TextSectionTest, TheListIsBuiltAsItScrolls) {
    openPicker();
    FontChoiceList* list = picker->list();
    EXPECT_EQ(list->height(), 288);
    const auto& entries = list->entries();
    ASSERT_GT(entries.size(), 20u);
    EXPECT_EQ(entries.front().kind, FontChoiceList::Entry::Heading);
    EXPECT_EQ(entries.front().text, "Sans serif");
    const int families = static_cast<int>(model::fontFamilies().size());
    // Only the rows within 80 px of the visible part are made.
    const int first = builtRows();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, families);
    EXPECT_EQ(list->built().back(), nullptr);
    // Jumps to the end in one go, so the rows passed on the way are never near the visible part
    // and stay unbuilt.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settle();
    EXPECT_NE(list->built().back(), nullptr);
    auto* last = qobject_cast<FontRow*>(list->built().back());
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->faceLoaded());
    EXPECT_LT(builtRows(), families);  // the middle was skipped over
}

TEST_F(TextSectionTest, CategoriesAndSearchNarrowTheList) {
    openPicker();
    auto* category = findIn<ui::Select>(picker->content(), "Font category");
    ASSERT_NE(category, nullptr);
    QStringList labels;
    for (int i = 0; i < category->count(); ++i) labels << category->itemText(i);
    EXPECT_EQ(labels, QStringList({"All categories", "Sans serif", "Serif", "Display", "Handwriting", "Monospace",
                                   "Imported"}));
    const int serif = category->findData("serif");
    category->setCurrentIndex(serif);
    Q_EMIT category->activated(serif);
    settle();
    const auto& entries = picker->list()->entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().text, "Serif");
    // Entry 0 is the heading and has no family, so the check starts at 1.
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_EQ(entries[i].info.category, "serif") << i;
    // The serif category is still chosen, so the search narrows within it. With nothing left, the
    // message is itself the list's single entry, which replaces the heading.
    typeInto(findIn<QLineEdit>(picker->content(), "Search fonts"), "no such font", Qt::Key_unknown);
    ASSERT_EQ(picker->list()->entries().size(), 1u);
    EXPECT_EQ(picker->list()->entries().front().text, "No fonts match.");
    EXPECT_NE(findIn<QLabel>(picker->list(), "No fonts match."), nullptr);
}

TEST_F(TextSectionTest, ImportingAFontFileChoosesItsFamily) {
    const QString good = path("DejaVuSansMono-Bold.ttf");
    ASSERT_TRUE(QFile::copy(kDejaVu + "DejaVuSansMono-Bold.ttf", good));
    const QString bad = path("notes.ttf");
    writeFile(bad, "not a font at all");
    // One answer for each of the three clicks on "Import font", in order: a file that isn't a
    // font, a cancelled chooser as nullopt, and a real font. The function takes them from the
    // front, so another click needs another answer here.
    std::deque<std::optional<QString>> answers = {bad, std::nullopt, good};
    picker->chooseFontFile = [&] {
        std::optional<QString> next = answers.front();
        answers.pop_front();
        return next;
    };
    openPicker();
    click(findIn(picker->content(), "Import font"));
    QString description;
    EXPECT_EQ(lastToast(ui::ToastKind::Error, &description), "Couldn't import font");
    EXPECT_FALSE(description.isEmpty());
    EXPECT_EQ(layer()->font.family, "Inter");

    const size_t before = undoSteps();
    // Opens the popover only if the attempt before closed it, since clicking the button of an open
    // popover could close it. The test doesn't care which of the two happens.
    if (!picker->popover()->isOpen()) openPicker();
    click(findIn(picker->content(), "Import font"));  // the chooser is cancelled
    EXPECT_EQ(undoSteps(), before);
    if (!picker->popover()->isOpen()) openPicker();
    click(findIn(picker->content(), "Import font"));
    EXPECT_EQ(layer()->font.family, "DejaVuSansMono-Bold");  // named after its file
    // before was taken ahead of the cancelled chooser, so the difference of one also shows that
    // cancelling left no step.
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_FALSE(picker->popover()->isOpen());
    // The imported family is listed under "Imported" from now on.
    openPicker();
    bool listed = false;
    for (const auto& e : picker->list()->entries()) listed = listed || (e.info.family == "DejaVuSansMono-Bold" && e.info.category == "uploaded");
    EXPECT_TRUE(listed);
}

TEST_F(TextSectionTest, FontsImportedElsewhereShowWhileThePickerIsOpen) {
    openPicker();
    // Reads the entries anew on each call, so the same question can be asked before and after the
    // import.
    auto listed = [&] {
        for (const auto& e : picker->list()->entries())
            if (e.info.family == "DejaVuSerif-Bold") return true;
        return false;
    };
    EXPECT_FALSE(listed());
    // A change of the assets that brings no font leaves the list where it is.
    QScrollBar* bar = picker->list()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    // A copy of the widget pointers. Equal pointers afterwards mean the rows were kept, where a
    // rebuilt list would hold new widgets and could lose its scroll position.
    const std::vector<QWidget*> built = picker->list()->built();
    editor->assets().changed.emit();
    settle();
    EXPECT_EQ(bar->value(), bar->maximum() / 2);
    EXPECT_EQ(picker->list()->built(), built);
    // As the media panel imports a font file.
    engine::MediaFile file{"DejaVuSerif-Bold.ttf", {}, readFile(kDejaVu + "DejaVuSerif-Bold.ttf"), std::nullopt};
    const engine::MediaImportResult result = engine::importFiles({file}, editor->assets());
    ASSERT_EQ(result.fonts.size(), 1u);
    settle();
    EXPECT_TRUE(picker->popover()->isOpen());
    EXPECT_TRUE(listed());
}

TEST_F(TextSectionTest, BrandFontsAreListedFirstAndCopiedWhenChosen) {
    // The family takes its name from the file, "Acme Brand", although the data is that of DejaVu
    // Serif Bold.
    engine::MediaFile file{"Acme Brand.ttf", {}, readFile(kDejaVu + "DejaVuSerif-Bold.ttf"), std::nullopt};
    editor->context().brandKit().addBrandFont(file);
    openPicker();
    const auto& entries = picker->list()->entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "Brand");
    EXPECT_EQ(entries[1].text, "Acme Brand");
    auto* row = findIn<QAbstractButton>(picker->list(), "Acme Brand");
    ASSERT_NE(row, nullptr);
    click(row);
    EXPECT_EQ(layer()->font.family, "Acme Brand");
    // Choosing a brand font copies it from the brand kit into the project's assets, which were
    // empty until now.
    EXPECT_EQ(editor->assets().fontAssets().size(), 1u);
    EXPECT_FALSE(picker->popover()->isOpen());
    // Another category hides the brand section.
    openPicker();
    auto* category = findIn<ui::Select>(picker->content(), "Font category");
    const int sans = category->findData("sans");
    category->setCurrentIndex(sans);
    Q_EMIT category->activated(sans);
    settle();
    EXPECT_EQ(picker->list()->entries().front().text, "Sans serif");
    picker->popover()->close();
    settle();

    // A brand font that can't be read ends in a toast and changes nothing.
    editor->context().brandKit().addBrandFont({"Broken Brand.ttf", {}, QByteArray(64, 'x'), std::nullopt});
    openPicker();
    // The category chosen before is kept.
    EXPECT_EQ(category->value(), "sans");
    // The brand section appears only under all categories, so the row for the broken font can't be
    // clicked before switching back.
    const int all = category->findData(kAllFontCategories);
    category->setCurrentIndex(all);
    Q_EMIT category->activated(all);
    settle();
    const size_t before = undoSteps();
    click(findIn<QAbstractButton>(picker->list(), "Broken Brand"));
    QString description;
    EXPECT_EQ(lastToast(ui::ToastKind::Error, &description), "Couldn't use the brand font");
    EXPECT_FALSE(description.isEmpty());
    EXPECT_EQ(layer()->font.family, "Acme Brand");
    EXPECT_EQ(undoSteps(), before);
    EXPECT_EQ(editor->assets().fontAssets().size(), 1u);
}

// ---------------------------------------------------------------- installed fonts

TEST_F(InstalledFontsTest, AFamilyWithATooLargeFaceIsAddedWithAWarning) {
    InstalledFontsDialog* dialog = openDialog();
    EXPECT_EQ(dialog->title()->text(), "Add an installed font");
    EXPECT_EQ(dialog->description()->text(),
              "The font is copied into this project, so it looks the same on other computers. Check that its "
              "license lets you share it before you send the project to anyone.");
    // Only visible buttons are counted as rows. Names and descriptions are collected in the same
    // order, so the two lists below match entry by entry.
    QStringList rows;
    for (auto* r : dialog->list()->findChildren<QAbstractButton*>())
        if (r->isVisible()) rows << r->accessibleName();
    EXPECT_EQ(rows, QStringList({"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}));
    QStringList styles;
    for (auto* r : dialog->list()->findChildren<QAbstractButton*>())
        if (r->isVisible()) styles << r->accessibleDescription();
    // The oversized bold face counts as a style here, which makes four for DejaVu Sans. The limit
    // is applied on adding and not on listing.
    EXPECT_EQ(styles, QStringList({"4 styles", "1 style", "3 styles"}));

    const size_t before = undoSteps();
    add(dialog, "DejaVu Sans");
    QString description;
    // Skipping one face is a warning and not an error, because the other three are still added.
    EXPECT_EQ(lastToast(ui::ToastKind::Warning, &description), "Some styles of DejaVu Sans were skipped");
    EXPECT_EQ(description, "DejaVu Sans Bold is larger than 10 MB");
    // Four styles less the bold one. The oblique faces are recorded as italic, and sorting puts
    // "400 italic" ahead of "400 normal".
    EXPECT_EQ(copiedFaces(), QStringList({"DejaVu Sans 400 italic", "DejaVu Sans 400 normal", "DejaVu Sans 700 italic"}));
    EXPECT_EQ(layer()->font.family, "DejaVu Sans");
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_FALSE(dialog->isVisible());
    // After a successful addition the closed dialog gives up its list of families as well.
    EXPECT_FALSE(dialog->holdsFamilies());
}

// The family's only face is in a collection, so skipping it leaves nothing to add. That makes it
// an error: the dialog stays open for another choice, and neither the project nor the layer
// changes.
TEST_F(InstalledFontsTest, ACollectionAloneIsRefusedAndTheDialogStays) {
    InstalledFontsDialog* dialog = openDialog();
    add(dialog, "DejaVu Sans Mono");
    QString description;
    EXPECT_EQ(lastToast(ui::ToastKind::Error, &description), "Couldn't add the font");
    EXPECT_EQ(description, "DejaVu Sans Mono couldn't be added: DejaVu Sans Mono is a font collection, which can't "
                           "be used yet.");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(editor->assets().fontAssets().empty());
    EXPECT_EQ(layer()->font.family, "Inter");
    // The rows work again.
    for (auto* r : dialog->list()->findChildren<QAbstractButton*>()) EXPECT_TRUE(r->isEnabled());
    // Escape closes the dialog again now that the addition has ended; add() has shown that it
    // didn't during it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(InstalledFontsTest, AFamilyNamedLikeABuiltInOneIsImportedBesideIt) {
    // Real faces of DejaVu Serif are passed off as "Inter", a built-in family. The name is stored
    // on the family and on each face, so both are changed.
    std::vector<engine::InstalledFamily> families = engine::listInstalledFamilies({fonts.path()});
    for (auto& f : families) {
        if (f.family != "DejaVu Serif") continue;
        f.family = "Inter";
        for (auto& face : f.faces) face.family = "Inter";
    }
    picker->listFamilies = [families] { return families; };
    InstalledFontsDialog* dialog = openDialog();
    add(dialog, "Inter");
    EXPECT_EQ(layer()->font.family, "Inter (imported)");
    EXPECT_EQ(copiedFaces(), QStringList({"Inter (imported) 400 italic", "Inter (imported) 400 normal",
                                          "Inter (imported) 700 normal"}));
    // An empty title means there was no warning at all: the renamed family had no face that needed
    // skipping.
    EXPECT_EQ(lastToast(ui::ToastKind::Warning), "");
    // A second time nothing is copied and the family is still chosen.
    model::updateLayers(store(), ui(), {id}, [](Layer& l) { l.font.family = "Lora"; });
    dialog = openDialog();
    add(dialog, "Inter");
    EXPECT_EQ(layer()->font.family, "Inter (imported)");
    // Still the three faces from the first time; the second addition finds them in the project and
    // copies none.
    EXPECT_EQ(editor->assets().fontAssets().size(), 3u);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(InstalledFontsTest, SearchingShowsAt150RowsAndANote) {
    std::vector<engine::InstalledFamily> many;
    // Numbers are padded to three digits, as in "Family 007", so sorting by name keeps them in
    // numeric order.
    for (int i = 0; i < 400; ++i) many.push_back({QString("Family %1").arg(i, 3, 10, QChar('0')), {}});
    many.push_back({"Other Sans", {}});
    picker->listFamilies = [many] { return many; };
    InstalledFontsDialog* dialog = openDialog();
    QLineEdit* search = findIn<QLineEdit>(dialog, "Search installed fonts");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), "Search installed fonts");
    // Capitals, to show that case is ignored. Of the 401 families 400 match, and the note counts
    // these and not all that are installed.
    typeInto(search, "FAMILY", Qt::Key_unknown);
    int rows = 0;
    // isHidden() tells whether the row itself was hidden and doesn't depend on its parents. Each
    // row that isn't adds one.
    for (auto* r : dialog->list()->findChildren<QAbstractButton*>()) rows += !r->isHidden();
    EXPECT_EQ(rows, 150);
    EXPECT_NE(findIn<QLabel>(dialog, "Showing 150 of 400. Search to find others."), nullptr);
    typeInto(search, "nothing like it", Qt::Key_unknown);
    EXPECT_NE(findIn<QLabel>(dialog, "No installed fonts match."), nullptr);
    EXPECT_EQ(findIn<QLabel>(dialog, "Showing 150 of 400. Search to find others."), nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(InstalledFontsTest, TheWindowKeepsWorkingWhileAFamilyIsAdded) {
    InstalledFontsDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The addition waits until the test lets it go; meanwhile the window's
    // own events must go on being handled.
    auto release = std::make_shared<QSemaphore>();
    auto offWindowThread = std::make_shared<std::atomic<bool>>(false);
    // The dialog's own function is kept and called at the end of the replacement, so the faces are
    // really copied once the test lets it go.
    const auto real = dialog->addFamily;
    QThread* windowThread = QThread::currentThread();
    dialog->addFamily = [release, offWindowThread, real, windowThread](const engine::InstalledFamily& family,
                                                                      engine::AssetStore& store) {
        *offWindowThread = QThread::currentThread() != windowThread;
        // Waits for the test's release, but for 10 seconds at most, so a test that fails before
        // releasing can't block the thread for good.
        release->tryAcquire(1, 10000);
        return real(family, store);
    };
    // Set up before the click so that an addition ending too early would be counted as well.
    QSignalSpy done(dialog, &InstalledFontsDialog::addFinished);
    QTest::mouseClick(findIn<QAbstractButton>(dialog->list(), "DejaVu Serif"), Qt::LeftButton);
    bool ticked = false;
    QTimer::singleShot(20, [&ticked] { ticked = true; });
    // Runs the event loop for 200 ms, ample for the 20 ms timer. If the addition ran on the
    // window's thread, its wait would hold up the loop and with it the timer and the checks below.
    QTest::qWait(200);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(dialog->adding(), "DejaVu Serif");
    EXPECT_TRUE(dialog->isVisible());
    // Nothing joins the project before the addition ends.
    EXPECT_TRUE(editor->assets().fontAssets().empty());
    // Lets the waiting function go on to the real addition, whose end is then awaited through the
    // spy.
    release->release();
    ASSERT_TRUE(done.wait(10000));
    settle();
    EXPECT_TRUE(*offWindowThread);
    EXPECT_EQ(copiedFaces(),
              QStringList({"DejaVu Serif 400 italic", "DejaVu Serif 400 normal", "DejaVu Serif 700 normal"}));
    EXPECT_EQ(layer()->font.family, "DejaVu Serif");
    EXPECT_FALSE(dialog->isVisible());
    // The faces joined the project's store: the text is drawn with them.
    for (const auto& font : editor->assets().fontAssets()) EXPECT_NE(font->face, 0u) << font->id.toStdString();
}

TEST_F(InstalledFontsTest, AListThatFailsEndsInAToast) {
    // The return type is written out because the body only throws, and the lambda would otherwise
    // be taken to return void.
    picker->listFamilies = []() -> std::vector<engine::InstalledFamily> {
        throw engine::InstalledFontsError("Installed fonts can't be listed here. Import a font file instead.");
    };
    openPicker();
    click(findIn(picker->content(), "Installed font…"));
    QString description;
    EXPECT_EQ(lastToast(ui::ToastKind::Error, &description), "Couldn't list installed fonts");
    EXPECT_EQ(description, "Installed fonts can't be listed here. Import a font file instead.");
    // The list is fetched before a dialog comes into being, so a failure leaves only the toast
    // with the error's own text.
    EXPECT_EQ(picker->installedDialog(), nullptr);
}

// ---------------------------------------------------------------- pictures

TEST_F(InstalledFontsTest, Screenshots) {
    if (!tovasco::test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS is not set";
    for (const char* theme : {"light", "dark"}) {
        ui::applyTheme(theme);
        settle();
        auto* scroll = inspector->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        scroll->ensureWidgetVisible(section);
        settle();
        openPicker();
        tovasco::test_support::saveScreenshot(window.get(), QString("text-section-picker-") + theme,
                                              {picker->content()});
        picker->popover()->close();
        settle();
        tovasco::test_support::saveScreenshot(section, QString("text-section-") + theme);
        auto* weight = named<ui::Select>("Font weight");
        weight->showPopup();
        settle();
        // The open list of a combo box lives in a top-level window of its own, so it is reached
        // through the list view.
        tovasco::test_support::saveScreenshot(window.get(), QString("text-section-weights-") + theme,
                                              {weight->view()->window()});
        weight->hidePopup();
        model::updateLayers(store(), ui(), {id}, [](Layer& l) { l.font.family = "Nowhere Grotesk"; });
        settle();
        tovasco::test_support::saveScreenshot(section, QString("text-section-missing-") + theme);
        // Takes back the unknown family, so that the dialog and the next theme are shown with the
        // layer's former font.
        store().undo();
        settle();
        InstalledFontsDialog* dialog = openDialog();
        settle();
        tovasco::test_support::saveScreenshot(window.get(), QString("installed-fonts-dialog-") + theme, {dialog});
        QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
    }
    ui::applyTheme("dark");
}
