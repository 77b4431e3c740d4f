/*
 * Drives the text box that edits a layer on the stage, using real mouse, key, input method and
 * focus events in a full editor window. A typical test adds a text layer, double-clicks it, types,
 * and then ends the edit. Until then the changes live in the box's own buffer with its own undo
 * history: Ctrl+Enter or a click elsewhere writes them to the document in one undo step, and
 * Escape drops them. The tests tell whether the document changed by comparing project pointers
 * taken before and after. A few more check size parsing, box placement and key ownership without
 * opening an editor.
 */
#include "features/stage/text_editor.h"

#include "document/factories.h"
#include "document/layer_tree.h"
#include "features/properties/color_field.h"
#include "features/stage/canvas_panel.h"
#include "features/stage/text_editor_toolbar.h"
#include "shell/editor_fixture.h"
#include "shell/key_filter.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/select.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"
#include "support/screenshots.h"
#include "text/font_engine.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <tuple>

using namespace tovasco;
using model::MarkStyle;
using model::TextMark;

namespace {

// Opens the editor window and keeps plain pointers to the canvas panel, its workspace and the text
// box. The helpers work in artboard units and turn them into workspace pixels only where an event
// is sent.
class TextEditorTest : public test::EditorFixture {
protected:
    void SetUp() override {
        engine::installTextMeasurer();  // as the program does at start-up
        test::EditorFixture::SetUp();
        make();
        // Focus checks and the end of an edit on focus loss need an active window, so the set-up
        // waits for it. A failed ASSERT here keeps the test body from running.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        panel = find<ui::CanvasPanel>("Canvas");
        ASSERT_NE(panel, nullptr);
        workspace = panel->workspace();
        textEditor = panel->textEditor();
        ASSERT_NE(textEditor, nullptr);
    }

    model::FramePtr frame() { return model::getActiveFrame(editor->project(), editor->ui()); }
    // Looks the layer up anew on every call, so tests see it as it is after the latest change or
    // undo. It is null once the layer has been deleted.
    model::LayerPtr layer(const QString& id) { return model::findLayer(frame()->layers, id); }
    const model::Canvas& canvas() { return editor->project().project()->canvas; }
    // Rounds to whole pixels, since mouse events are sent at integer positions.
    QPoint client(double x, double y) { return panel->stage().artboardToClient({x, y}).toPoint(); }

    // Adds a heading layer at (200, 300) and returns its id. A size of 0 keeps the preset's size.
    // The blue fill is what the toolbar test later expects in the colour field.
    QString addText(const QString& text, double rotation = 0, double size = 0) {
        model::Layer l = model::createTextLayer(canvas(), model::TextPreset::Heading);
        l.text = text;
        if (size > 0) l.font.size = size;
        l.x = 200;
        l.y = 300;
        l.rotation = rotation;
        l.fill = model::Fill::solid("#1d4ed8");
        // The box is fitted after text and size are set, because it depends on both.
        model::fitTextBox(l);
        const QString id = model::addLayer(editor->project(), editor->ui(), l)->id;
        // Brings the stage up to date, so that a click right after this finds the layer.
        panel->flush();
        return id;
    }
    // The layer turns about its centre, so this point lies on it at any rotation.
    QPoint centreOf(const QString& id) {
        const model::LayerPtr l = layer(id);
        return client(l->x + l->width / 2, l->y + l->height / 2);
    }
    // A double-click on the layer, as a person starts editing.
    void startEditing(const QString& id) {
        QTest::mouseDClick(workspace, Qt::LeftButton, {}, centreOf(id));
        QCoreApplication::processEvents();
        ASSERT_EQ(editor->ui().state().editingTextId, id);
        ASSERT_TRUE(textEditor->isOpen());
        ASSERT_TRUE(textEditor->isVisible());
    }
    // Sends one key to the box and lets queued work run before the test looks at the result.
    void key(int k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(textEditor, Qt::Key(k), mods);
        QCoreApplication::processEvents();  // commands a key might start run soon after it
    }
    // A spot 20 units in from the bottom right corner, away from the layers that addText places
    // near the top left.
    QPoint emptySpot() { return client(canvas().width - 20, canvas().height - 20); }

    ui::CanvasPanel* panel = nullptr;
    QWidget* workspace = nullptr;
    ui::TextEditor* textEditor = nullptr;
};

TEST_F(TextEditorTest, OpensOverTheLayerWithAllTextSelectedAndHidesTheLayer) {
    const QString id = addText("Hello world");
    EXPECT_TRUE(panel->stage().layerBounds(id));
    startEditing(id);
    panel->flush();
    EXPECT_FALSE(panel->stage().layerBounds(id)) << "the stage leaves the layer to the box";
    EXPECT_TRUE(textEditor->hasFocus());
    EXPECT_EQ(textEditor->buffer().text(), "Hello world");
    EXPECT_EQ(textEditor->buffer().selectionStart(), 0);
    // The selection runs from 0 to 11, the length of "Hello world".
    EXPECT_EQ(textEditor->buffer().selectionEnd(), 11);
    EXPECT_TRUE(textEditor->toolbar()->isVisible());
    // The box's centre is the layer's centre on the stage.
    const model::LayerPtr l = layer(id);
    const ui::TextBoxPlacement& place = textEditor->placement();
    // boxToClient maps from the box's own coordinates, with (0, 0) at its top left, to workspace
    // pixels.
    const QPointF middle = place.boxToClient.map(QPointF(place.width / 2, place.height / 2));
    // Each axis is compared alone, so the other coordinate can be 0: the stage itself is zoomed
    // and moved but not turned.
    EXPECT_NEAR(middle.x(), panel->stage().artboardToClient({l->x + l->width / 2, 0}).x(), 1);
    EXPECT_NEAR(middle.y(), panel->stage().artboardToClient({0, l->y + l->height / 2}).y(), 1);
    EXPECT_TRUE(textEditor->geometry().contains(middle.toPoint()));
    key(Qt::Key_Escape);
    panel->flush();
    EXPECT_TRUE(panel->stage().layerBounds(id)) << "the layer is back once the edit ends";
    EXPECT_FALSE(textEditor->toolbar()->isVisible());
}

// The box draws the layer's own text node: same font, layout and paint as the stage's.
TEST_F(TextEditorTest, TheBoxDrawsWhatTheStageWouldDraw) {
    const QString id = addText("Line one\nand a second line", 0, 30);
    // Spacing, weight and alignment are changed from the preset, so a box that ignored the layer's
    // own values would show a difference.
    model::updateLayers(editor->project(), editor->ui(), {id}, [](model::Layer& l) {
        l.font.letterSpacing = 3;
        l.font.weight = 600;
        l.align = "right";
    });
    panel->flush();
    engine::RenderOptions options;
    options.designOnly = true;
    std::optional<engine::RenderNode> staged;
    // The node is copied out because the list of nodes exists only for the length of the loop.
    for (const engine::RenderNode& n : engine::renderNodesForFrame(*frame(), options))
        if (n.id == id) staged = n;
    ASSERT_TRUE(staged);
    startEditing(id);
    const engine::RenderNode& shown = textEditor->node();
    EXPECT_EQ(shown.font, staged->font);
    EXPECT_EQ(shown.letterSpacing, staged->letterSpacing);
    EXPECT_EQ(shown.fill, staged->fill);
    EXPECT_EQ(shown.width, staged->width);
    EXPECT_EQ(shown.height, staged->height);
    ASSERT_EQ(shown.layout->lines.size(), staged->layout->lines.size());
    for (size_t i = 0; i < shown.layout->lines.size(); ++i) {
        EXPECT_EQ(shown.layout->lines[i].text, staged->layout->lines[i].text);
        // Equal line positions show that the right alignment reaches the box as well.
        EXPECT_EQ(shown.layout->lines[i].x, staged->layout->lines[i].x);
    }
    // The box's top-left is the node's on the stage.
    const QPointF corner = textEditor->placement().boxToClient.map(QPointF(0, 0));
    // The node's top left is its centre less the pivot's share of the size: a pivot of 0.5 on a
    // width of 200 lies 100 to the left.
    const QPointF want = panel->stage().artboardToClient(
        {staged->centerX - staged->pivotX * staged->width, staged->centerY - staged->pivotY * staged->height});
    EXPECT_NEAR(corner.x(), want.x(), 0.01);
    EXPECT_NEAR(corner.y(), want.y(), 0.01);

    // A change of the text's length from outside fills the box again.
    model::updateLayers(editor->project(), editor->ui(), {id}, [](model::Layer& l) { l.text = "Other"; });
    EXPECT_EQ(textEditor->buffer().text(), "Other");
    // The new text is selected as a whole again, 0 to 5.
    EXPECT_EQ(textEditor->buffer().selectionEnd(), 5);
}

TEST_F(TextEditorTest, TypingThenCtrlEnterWritesTheTextInOneStep) {
    const QString id = addText("Hello world");
    startEditing(id);
    // All text is selected when the edit opens, so the first key replaces it.
    QTest::keyClicks(textEditor, "Hi there");
    // Shift+Left selects the final "e", Backspace removes it, and Return after Home puts the break
    // in front: "Hi there" becomes "\nHi ther".
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Backspace);
    key(Qt::Key_Home);
    key(Qt::Key_Return);  // a line break
    EXPECT_EQ(textEditor->buffer().text(), "\nHi ther");
    EXPECT_EQ(layer(id)->text, "Hello world") << "nothing is written before the end";
    const model::ProjectPtr before = editor->project().project();
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(editor->ui().state().editingTextId);
    EXPECT_FALSE(textEditor->isVisible());
    EXPECT_EQ(layer(id)->text, "\nHi ther");
    editor->project().undo();
    // The same pointer as before the commit, not just an equal text: a single undo leads straight
    // back to the earlier state.
    EXPECT_EQ(editor->project().project(), before) << "one undo step";
    EXPECT_EQ(layer(id)->text, "Hello world");
}

TEST_F(TextEditorTest, CtrlBBoldsTheSelectionAndTheCommitKeepsTheMarks) {
    const QString id = addText("Hello world");
    startEditing(id);
    key(Qt::Key_Home);
    // Five steps from the start select "Hello", which gives a mark from 0 to 5, the end not
    // included.
    for (int i = 0; i < 5; ++i) key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_B, Qt::ControlModifier);
    MarkStyle weight;
    // Ctrl+B switches: a layer already at 700 or more gets 400 for the range, a lighter one gets
    // 700.
    weight.weight = layer(id)->font.weight >= 700 ? 400 : 700;
    TextMark expected;
    expected.from = 0;
    expected.to = 5;
    expected.style = weight;
    EXPECT_EQ(textEditor->buffer().marks(), std::vector<TextMark>{expected});
    EXPECT_TRUE(textEditor->html().startsWith("<span data-text-style=")) << textEditor->html().toStdString();
    // Italic and underline over the same range, then underline off again.
    key(Qt::Key_I, Qt::ControlModifier);
    key(Qt::Key_U, Qt::ControlModifier);
    // Underline is switched on and off again and must leave nothing behind, neither a second mark
    // nor a stored "off", or the comparison below would fail.
    key(Qt::Key_U, Qt::ControlModifier);
    expected.style.italic = true;
    EXPECT_EQ(textEditor->buffer().marks(), std::vector<TextMark>{expected});
    key(Qt::Key_Return, Qt::ControlModifier);
    // The layer's marks are optional, so their presence is checked before they are read.
    ASSERT_TRUE(layer(id)->marks);
    EXPECT_EQ(*layer(id)->marks, std::vector<TextMark>{expected});
}

TEST_F(TextEditorTest, EscapeLeavesTheLayerAsItWas) {
    const QString id = addText("Hello world");
    const model::ProjectPtr before = editor->project().project();
    startEditing(id);
    QTest::keyClicks(textEditor, "Changed");
    key(Qt::Key_Escape);
    EXPECT_FALSE(editor->ui().state().editingTextId);
    EXPECT_FALSE(textEditor->isOpen());
    EXPECT_EQ(editor->project().project(), before) << "no change and no undo step";
    EXPECT_EQ(layer(id)->text, "Hello world");
    // Focus moving on afterwards writes nothing either.
    QTest::mouseClick(workspace, Qt::LeftButton, {}, emptySpot());
    EXPECT_EQ(editor->project().project(), before);
}

TEST_F(TextEditorTest, ABlankTextLeftByAClickElsewhereDeletesTheLayerInOneStep) {
    const QString id = addText("Hello world");
    const model::ProjectPtr before = editor->project().project();
    startEditing(id);
    // Backspace removes the selected text, then three spaces are typed. The buffer isn't empty but
    // holds only blanks, which is enough for the layer to go.
    key(Qt::Key_Backspace);
    QTest::keyClicks(textEditor, "   ");
    EXPECT_EQ(layer(id)->text, "Hello world");
    // The click elsewhere ends the edit as a commit would, and only now is the layer deleted.
    QTest::mouseClick(workspace, Qt::LeftButton, {}, emptySpot());
    QCoreApplication::processEvents();
    EXPECT_FALSE(textEditor->isOpen());
    EXPECT_EQ(layer(id), nullptr);
    EXPECT_TRUE(editor->ui().state().selectedLayerIds.empty());
    editor->project().undo();
    // Deleting the layer is a single step, so one undo restores the very same project.
    EXPECT_EQ(editor->project().project(), before);
    ASSERT_NE(layer(id), nullptr);
}

TEST_F(TextEditorTest, EveryKeyStaysInTheEditor) {
    const QString id = addText("Hello world");
    // Gives the document a recent change to undo, so a Ctrl+Z that escaped from the box would show
    // up as a different project.
    model::updateLayers(editor->project(), editor->ui(), {id}, [](model::Layer& l) { l.opacity = 0.9; });
    const model::ProjectPtr before = editor->project().project();
    startEditing(id);
    key(Qt::Key_End);
    key(Qt::Key_Delete);  // nothing after the caret: the layer stays
    // Nothing has been typed yet, so the box has nothing to undo either.
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_D, Qt::ControlModifier);
    key(Qt::Key_Up);  // from the first line: to the start
    key(Qt::Key_End);
    key(Qt::Key_Left);
    // The caret stands before the "d" of "world", so the two spaces give "Hello worl  d". The Tab
    // after them adds nothing and doesn't move the focus.
    QTest::keyClick(textEditor, Qt::Key_Space, {}, -1);
    QTest::keyClicks(textEditor, " ");
    key(Qt::Key_Tab);
    key(Qt::Key_E, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->project().project(), before) << "no command ran";
    EXPECT_TRUE(textEditor->isOpen());
    EXPECT_TRUE(textEditor->hasFocus());
    EXPECT_EQ(textEditor->buffer().text(), "Hello worl  d");
    // None of the keys opened a dialog.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(TextEditorTest, CtrlZUndoesInsideTheBoxOnly) {
    const QString id = addText("Hello world");
    const model::ProjectPtr before = editor->project().project();
    startEditing(id);
    QTest::keyClicks(textEditor, "abc");
    key(Qt::Key_Space);
    QTest::keyClicks(textEditor, "de");
    EXPECT_EQ(textEditor->buffer().text(), "abc de");
    key(Qt::Key_Z, Qt::ControlModifier);
    // Typing "a" over the selected text is a step of its own; "bc de", typed after it without a
    // break, is the next. The first undo therefore leaves "a" and the second brings back the old
    // text with its selection.
    EXPECT_EQ(textEditor->buffer().text(), "a") << "what was typed in one run goes at once";
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textEditor->buffer().text(), "Hello world");
    EXPECT_EQ(textEditor->buffer().selectionEnd(), 11);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(textEditor->buffer().text(), "a");
    // Ctrl+Shift+Z redoes just as Ctrl+Y does.
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(textEditor->buffer().text(), "abc de");
    key(Qt::Key_A, Qt::ControlModifier);
    // A change of style is an undo step as well, separate from the typing.
    key(Qt::Key_U, Qt::ControlModifier);
    EXPECT_FALSE(textEditor->buffer().marks().empty());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(textEditor->buffer().marks().empty());
    EXPECT_EQ(editor->project().project(), before) << "the document's history is not touched";
}

TEST_F(TextEditorTest, ClicksAndDragsPlaceTheCaretWhereThePointerIs) {
    const QString id = addText("Hello world", 0, 60);
    // Zoom 1 without an offset makes one artboard unit one pixel. It is set before the edit
    // starts, and placement() is read after that.
    editor->ui().setViewport({1, 0, 0, false});
    panel->flush();
    startEditing(id);
    const ui::TextBoxPlacement& place = textEditor->placement();
    // Turns an x inside the box, at half its height, into a position in the text editor widget.
    // The way goes through the workspace because the mapping ends in workspace coordinates.
    const auto at = [&](double x) {
        const QPointF p = place.boxToClient.map(QPointF(x, place.height / 2));
        return textEditor->mapFrom(workspace, p.toPoint());
    };
    QTest::mouseClick(textEditor, Qt::LeftButton, {}, at(1));
    EXPECT_EQ(textEditor->buffer().caret(), 0);
    EXPECT_FALSE(textEditor->buffer().hasSelection());
    // Shift keeps the caret's old place at 0 as the other end of the selection.
    QTest::mouseClick(textEditor, Qt::LeftButton, Qt::ShiftModifier, at(place.width - 1));
    EXPECT_EQ(textEditor->buffer().selectionStart(), 0);
    EXPECT_EQ(textEditor->buffer().selectionEnd(), 11);
    // 10 px in from the right edge lies inside the last word, so the double-click selects "world"
    // alone.
    QTest::mouseDClick(textEditor, Qt::LeftButton, {}, at(place.width - 10));
    EXPECT_EQ(textEditor->buffer().selectedText(), "world");
    EXPECT_TRUE(textEditor->isOpen());
}

TEST_F(TextEditorTest, PasteTakesOnlyPlainText) {
    const QString id = addText("Hello world");
    startEditing(id);
    key(Qt::Key_End);
    // The Windows line ending goes in as a single "\n".
    QGuiApplication::clipboard()->setText("!\r\nbye");
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(textEditor->buffer().text(), "Hello world!\nbye");
    EXPECT_TRUE(textEditor->buffer().marks().empty());
}

TEST_F(TextEditorTest, AnInputMethodsCommitIsInsertedOnce) {
    const QString id = addText("Hello");
    startEditing(id);
    key(Qt::Key_End);
    {
        QInputMethodEvent preedit(QString::fromUtf8("ni"), {});
        QApplication::sendEvent(textEditor, &preedit);
    }
    EXPECT_EQ(textEditor->buffer().text(), "Hello") << "the unfinished text is only shown";
    // The preedit text is part of the drawn layout, which has more than the five characters of
    // "Hello", but it isn't part of the buffer.
    EXPECT_GT(textEditor->node().layout->lines.front().chars.size(), 5u);
    {
        QInputMethodEvent done;
        // The commit takes the place of the preedit: one character is added to "Hello", which puts
        // the caret at 6, and no "ni" stays behind.
        done.setCommitString(QString::fromUtf8("\u4f60"));
        QApplication::sendEvent(textEditor, &done);
    }
    EXPECT_EQ(textEditor->buffer().text(), QString::fromUtf8("Hello\u4f60"));
    EXPECT_EQ(textEditor->buffer().caret(), 6);
    // Input methods ask for the surrounding text, and it has to match the buffer after the commit.
    EXPECT_EQ(textEditor->inputMethodQuery(Qt::ImSurroundingText).toString(), QString::fromUtf8("Hello\u4f60"));
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(layer(id)->text, QString::fromUtf8("Hello\u4f60"));
}

// Walks through the whole toolbar in a single edit. Controls that take the focus must neither end
// the edit nor lose the selected range, and each value they give is added to the one mark over
// "world".
TEST_F(TextEditorTest, TheToolbarStylesTheSelectionAndKeepsTheEditOpen) {
    const QString id = addText("Hello world");
    startEditing(id);
    ui::TextEditorToolbar* bar = textEditor->toolbar();
    ui::TextEditor* box = textEditor;
    textEditor->selectRange(6, 11);  // "world"

    // A size of 3 gives 8.
    QLineEdit* size = bar->sizeInput();
    EXPECT_EQ(size->accessibleName(), "Text size");
    QTest::mouseClick(size, Qt::LeftButton);
    EXPECT_TRUE(box->isOpen()) << "focus in the toolbar keeps the edit";
    size->selectAll();
    QTest::keyClicks(size, "3");
    QTest::keyClick(size, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(box->buffer().marks().size(), 1u);
    EXPECT_EQ(box->buffer().marks()[0].style.size, 8.0);
    EXPECT_EQ(box->buffer().marks()[0].from, 6);
    // After Return in the field, the focus and the old selection are back in the box, so typing
    // can go on there.
    EXPECT_TRUE(box->hasFocus()) << "the text takes the focus back";
    EXPECT_EQ(box->buffer().selectionStart(), 6);
    EXPECT_EQ(box->buffer().selectionEnd(), 11);

    // The colour field: clicking it keeps the edit; its colour goes to the range picked before.
    ui::properties::ColorField* color = bar->colorField();
    EXPECT_EQ(color->ariaLabel(), "Text color");
    // With no colour set on the range, the field shows the layer's own fill.
    EXPECT_EQ(color->value().toLower(), "#1d4ed8");
    QTest::mouseClick(color->hexInput(), Qt::LeftButton);
    EXPECT_TRUE(box->isOpen());
    color->hexInput()->selectAll();
    QTest::keyClicks(color->hexInput(), "ff0000");
    QTest::keyClick(color->hexInput(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Still one mark: the colour joined the size on the same range.
    ASSERT_EQ(box->buffer().marks().size(), 1u);
    EXPECT_EQ(box->buffer().marks()[0].style.color.value_or("").toLower(), "#ff0000");
    EXPECT_TRUE(box->isOpen());
    EXPECT_TRUE(box->hasFocus());

    // Each button is named by its label and hints at its keys.
    const std::vector<std::tuple<QPushButton*, QString, QString>> buttons = {
        {bar->boldButton(), "Bold", "Bold (Ctrl+B)"},
        {bar->italicButton(), "Italic", "Italic (Ctrl+I)"},
        {bar->underlineButton(), "Underline", "Underline (Ctrl+U)"},
        {bar->clearButton(), "Clear inline style", "Clear inline style"}};
    for (const auto& [button, name, hint] : buttons) {
        EXPECT_EQ(button->accessibleName(), name);
        // An ASSERT, because the next line reads the tooltip's text.
        ASSERT_TRUE(button->findChild<ui::Tooltip*>()) << name.toStdString();
        EXPECT_EQ(button->findChild<ui::Tooltip*>()->text(), hint);
    }

    // Buttons keep the focus in the text.
    EXPECT_EQ(bar->boldButton()->accessibleName(), "Bold");
    // Without a focus policy a click leaves the focus in the text, unlike the size and colour
    // fields above.
    EXPECT_EQ(bar->boldButton()->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(bar->underlineButton(), Qt::LeftButton);
    EXPECT_EQ(box->buffer().marks()[0].style.underline, true);
    EXPECT_TRUE(box->hasFocus());

    // Opening the colour popover keeps the edit too.
    QTest::mouseClick(color->swatch(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->isOpen());
    color->closePopover();
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->isOpen());

    // The font list starts at the layer's family; a family chosen from it styles the range.
    ui::Select* fonts = bar->fontSelect();
    EXPECT_EQ(fonts->accessibleName(), "Text font");
    EXPECT_EQ(fonts->value(), layer(id)->font.family);
    // Takes an entry other than the current one, so the choice is a real change.
    const int other = fonts->currentIndex() == 0 ? 1 : 0;
    const QString family = fonts->itemData(other).toString();
    fonts->showPopup();
    QCoreApplication::processEvents();
    // The entry is picked in the open list and confirmed with Return, as by keyboard.
    fonts->view()->setCurrentIndex(fonts->model()->index(other, 0));
    QTest::keyClick(fonts->view(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->isOpen());
    ASSERT_EQ(box->buffer().marks().size(), 1u);
    EXPECT_EQ(box->buffer().marks()[0].style.family, family);
    EXPECT_TRUE(box->hasFocus());

    // Clearing drops size, colour, underline and family together.
    QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(box->buffer().marks().empty());
    EXPECT_EQ(layer(id)->text, "Hello world");
    key(Qt::Key_Escape);
    // The layer never got any marks, because everything the toolbar did stayed in the box and
    // Escape dropped it.
    EXPECT_FALSE(layer(id)->marks);
}

TEST(TextSizeField, TheSizeATypedTextGives) {
    struct Case {
        QString text;
        double size;
    };
    // With 36 as the current size, numbers are held between 8 and 512, and fractions are kept.
    // Text that isn't a number, an empty field and 0 all give back the current size.
    const std::vector<Case> cases = {{"3", 8},   {"8", 8},  {"40.5", 40.5}, {"900", 512},
                                     {"big", 36}, {"", 36}, {"0", 36}};
    for (const Case& c : cases)
        EXPECT_EQ(ui::TextEditorToolbar::sizeFromText(c.text, 36), c.size) << c.text.toStdString();
}

TEST_F(TextEditorTest, TheBoxFollowsZoomRotationAndScale) {
    const QString id = addText("Tilted", -20);
    model::updateLayers(editor->project(), editor->ui(), {id}, [](model::Layer& l) { l.scale = 1.5; });
    // Zoom 2 with the canvas moved by (-150, -400), so that rotation, layer scale, zoom and offset
    // all take part in the mapping.
    editor->ui().setViewport({2, -150, -400, false});
    panel->flush();
    startEditing(id);
    const model::LayerPtr l = layer(id);
    const ui::TextBoxPlacement& place = textEditor->placement();
    // The box's corners are the layer's turned and scaled corners on the stage.
    const QPointF c{l->x + l->width / 2, l->y + l->height / 2};
    // Works out a corner by hand: fx and fy are fractions of the box, taken from the centre,
    // scaled, turned by the rotation and added to the centre. At scale 1.5, fx = 0 lies 0.75
    // widths to the left of it before turning.
    const auto corner = [&](double fx, double fy) {
        const double a = l->rotation * M_PI / 180;
        const double dx = (fx - 0.5) * place.width * l->scale, dy = (fy - 0.5) * place.height * l->scale;
        return panel->stage().artboardToClient({c.x() + dx * std::cos(a) - dy * std::sin(a),
                                                c.y() + dx * std::sin(a) + dy * std::cos(a)});
    };
    for (const auto& [fx, fy] : std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
        const QPointF got = place.boxToClient.map(QPointF(fx * place.width, fy * place.height));
        const QPointF want = corner(fx, fy);
        EXPECT_NEAR(got.x(), want.x(), 0.5);
        EXPECT_NEAR(got.y(), want.y(), 0.5);
    }
    // The toolbar sits 42 px above the unturned box, at its left.
    const QPointF middle = place.boxToClient.map(QPointF(place.width / 2, place.height / 2));
    // Half the box's width times the zoom of 2. The layer's scale of 1.5 has no part in where the
    // toolbar goes.
    EXPECT_NEAR(place.toolbarTopLeft.x(), middle.x() - place.width * 2 / 2, 0.5);
    // The toolbar is held at least 4 px below the top of the workspace.
    EXPECT_NEAR(place.toolbarTopLeft.y(), std::max(4.0, middle.y() - place.height * 2 / 2 - 42), 0.5);
}

// The slot name marks the widget that keeps its keys, and everything inside it counts too. A
// parent of the box doesn't, and a null widget gives false.
TEST(TextEditorKeys, TheWindowsKeyHandlingLeavesTheEditorAlone) {
    QWidget window;
    auto* plain = new QWidget(&window);
    auto* box = new QWidget(&window);
    ui::setSlot(box, "text-editor");
    auto* inside = new QWidget(box);
    EXPECT_TRUE(ui::keepsEveryKey(box));
    EXPECT_TRUE(ui::keepsEveryKey(inside));
    EXPECT_FALSE(ui::keepsEveryKey(plain));
    EXPECT_FALSE(ui::keepsEveryKey(&window));
    EXPECT_FALSE(ui::keepsEveryKey(nullptr));
}

TEST(TextBoxPlacement, TheToolbarNeverLeavesTheTopOfTheWorkspace) {
    // An 80 by 30 box centred on (100, 20) starts at (60, 5). 42 px above that would be -37, so
    // the toolbar stays at 4.
    const ui::TextBoxPlacement p = ui::placeTextBox({1, 0, 0, false}, {100, 20}, {0.5, 0.5}, 0, 1, 80, 30);
    EXPECT_EQ(p.toolbarTopLeft, QPointF(60, 4));
    // The box starts at (60, 85). Zoom 2 and the offset (10, 20) put its corner at (130, 190), and
    // the toolbar 42 px higher at (130, 148).
    const ui::TextBoxPlacement q = ui::placeTextBox({2, 10, 20, false}, {100, 100}, {0.5, 0.5}, 0, 1, 80, 30);
    EXPECT_EQ(q.toolbarTopLeft, QPointF(10 + 60 * 2, 20 + 85 * 2 - 42));
    EXPECT_EQ(q.boxToClient.map(QPointF(0, 0)), QPointF(130, 190));
}

TEST_F(TextEditorTest, Screenshots) {
    // Skipped unless screenshots are asked for; the test only saves pictures and compares none.
    if (!test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS names no folder";
    const QString id = addText("Summer sale\nup to 50% off", -12, 40);
    const model::LayerPtr l = layer(id);
    // Centres the layer in the workspace, 20 px below the middle. In a workspace 1000 wide with
    // the layer's centre at 300, the offset is 500 - 600 = -100, and 300 * 2 - 100 = 500 is the
    // middle again.
    editor->ui().setViewport({2, workspace->width() / 2.0 - (l->x + l->width / 2) * 2,
                              workspace->height() / 2.0 + 20 - (l->y + l->height / 2) * 2, false});
    panel->flush();
    startEditing(id);
    key(Qt::Key_Home, Qt::ControlModifier);
    // Six steps from the start select "Summer", which is then made bold.
    for (int i = 0; i < 6; ++i) key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_B, Qt::ControlModifier);
    key(Qt::Key_End, Qt::ControlModifier);
    // Seven steps back from the end select "50% off", so the picture shows a selection beside the
    // bold word.
    for (int i = 0; i < 7; ++i) key(Qt::Key_Left, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    test_support::saveScreenshot(panel, "text-editor-rotated-dark");
    ui::applyTheme("light");
    QCoreApplication::processEvents();
    test_support::saveScreenshot(panel, "text-editor-rotated-light");
    ui::applyTheme("dark");
    // A caret in the middle of the first line.
    key(Qt::Key_Home, Qt::ControlModifier);
    // Moving without Shift drops the selection; the caret ends up after "Sum".
    for (int i = 0; i < 3; ++i) key(Qt::Key_Right);
    test_support::saveScreenshot(panel, "text-editor-caret");
}

}  // namespace
