// Keys pressed in the editor window, as a person presses them: where the
// focus is decides whether a command runs, and a command's key never also
// reaches the widget when the command takes it.

#include "editor_fixture.h"

#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "files/prompts.h"
#include "shell/dialogs.h"
#include "shell/editor_frame.h"
#include "shell/key_filter.h"
#include "shell/primitives/button.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/slider.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/tabs.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>

using namespace tovasco;
using namespace tovasco::ui;
using tovasco::test::EditorFixture;

namespace {

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Keypad = Qt::KeypadModifier;

// Counts the key presses that reach a widget.
class KeyCounter final : public QObject {
public:
    // The counter is both a child of the widget and a filter on it. Tests keep it on the stack,
    // and its destructor detaches it from both, so it has to go out of scope before the widget is
    // deleted.
    explicit KeyCounter(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt runs filters on the application before those on a single object, so a press that is
        // taken at that level is not counted here. Returning false lets the counted press go on to
        // the widget unchanged.
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

// One key press as a table row. Text and scan code may be left out; rows set them where the typed
// character or the place of the key matters, as in Shift with "!" and scan code 10.
struct Key {
    int key;
    Qt::KeyboardModifiers modifiers = {};
    QString text = {};
    quint32 scanCode = 0;
};

// Tests send keys through press() and read the outcome from ran, buttonClicks or the editor's
// state. Those that call record() check only which command was chosen; those that need the real
// effect, such as an undone layer, leave it out.
class KeyCommands : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        make();
        // Qt gives widgets keyboard focus only inside the active window, so the window is made
        // active before any test calls setFocus().
        QApplication::setActiveWindow(window.get());
        auto* host = root()->editorRoot();
        field = new Input(host);
        field->setAccessibleName(QStringLiteral("Test field"));
        button = new Button(QStringLiteral("Test button"), host);
        button->setAccessibleName(QStringLiteral("Test button"));
        // Both widgets sit at the same spot, which does no harm because keys are sent straight to
        // a widget and no test here clicks by position. They must be shown, since a hidden widget
        // does not take the focus.
        for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(button)}) {
            w->move(300, 300);
            w->show();
        }
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
    }
    // Every command records its id instead of acting.
    void record() {
        for (const EditorCommand& command : editor->commands().commands()) {
            const QString id = command.id;
            // The id is captured by value, because the action runs long after the loop variable is
            // gone. The lists in ran therefore hold ids in the order the commands ran.
            editor->commands().setAction(id, [this, id] { ran << id; });
        }
    }
    // Presses and releases the key at `target`, as the window system delivers it.
    void press(QWidget* target, const Key& k) {
        // Passing the window means "nothing focused", so the current focus is cleared instead of
        // moved. Any other target gets the focus first, as it would have when a person types into
        // it.
        if (target != window.get()) target->setFocus();
        else if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        // The scan code goes in as the native one, while the native virtual key and native
        // modifiers stay 0. sendEvent returns after delivery, so the press is fully handled before
        // the release is built.
        QKeyEvent down(QEvent::KeyPress, k.key, k.modifiers, k.scanCode, 0, 0, k.text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, k.key, k.modifiers, k.scanCode, 0, 0, k.text);
        QApplication::sendEvent(target, &up);
        // Work that the key only queued runs here, so callers can check the result right after
        // press().
        QCoreApplication::processEvents();
    }
    // Every name other than "field" and "button" gives the window, so a misspelt name in a table
    // would silently test the case with no focus.
    QWidget* target(const QString& name) {
        if (name == "field") return field;
        if (name == "button") return button;
        return window.get();
    }

    Input* field = nullptr;
    Button* button = nullptr;
    int buttonClicks = 0;
    QStringList ran;
};

}  // namespace

TEST_F(KeyCommands, TheFocusDecidesWhichCommandAKeyRuns) {
    record();
    struct Case {
        const char* where;  // "field", "button" or "window" (nothing focused)
        Key key;
        const char* command;  // "" when none runs
        bool reachesWidget;   // the focused widget (or the window itself) saw the key
    };
    // An empty command with reachesWidget true means that the key was left alone. The row for
    // Ctrl+Z on the button has both a command and true: the button sees the key first, does not
    // use it, and the press then travels up to the window's commands.
    const Case cases[] = {
        // Global commands take their keys everywhere, text fields included.
        {"field", {Qt::Key_S, Ctrl}, "save", false},
        {"field", {Qt::Key_S, Ctrl | Shift}, "save-as", false},
        {"field", {Qt::Key_O, Ctrl}, "open", false},
        {"field", {Qt::Key_E, Ctrl}, "export", false},
        {"field", {Qt::Key_Comma, Ctrl, ","}, "preferences", false},
        {"button", {Qt::Key_Slash, Ctrl, "/"}, "shortcuts", false},
        // The others leave text fields their editing keys.
        {"field", {Qt::Key_Z, Ctrl}, "", true},
        {"field", {Qt::Key_A, Ctrl}, "", true},
        {"field", {Qt::Key_Delete}, "", true},
        {"field", {Qt::Key_Space, {}, " "}, "", true},
        {"field", {Qt::Key_Escape}, "", true},
        {"field", {Qt::Key_P, {}, "p"}, "", true},
        // Elsewhere they run.
        {"window", {Qt::Key_Z, Ctrl}, "undo", false},
        {"window", {Qt::Key_Z, Ctrl | Shift}, "redo", false},
        {"window", {Qt::Key_Y, Ctrl}, "redo", false},
        {"window", {Qt::Key_Space, {}, " "}, "play-pause", false},
        {"window", {Qt::Key_Return}, "edit-text", false},
        {"window", {Qt::Key_Escape}, "escape", false},
        {"window", {Qt::Key_Backspace}, "delete", false},
        {"window", {Qt::Key_Left}, "nudge-left", false},
        {"window", {Qt::Key_Down, Shift}, "nudge-down-big", false},
        {"window", {Qt::Key_P, {}, "p"}, "pen", false},
        {"window", {Qt::Key_H, Shift, "H"}, "flip-horizontal", false},
        {"window", {Qt::Key_C, Ctrl}, "copy", false},
        {"window", {Qt::Key_C, Ctrl | Alt}, "copy-style", false},
        {"window", {Qt::Key_C, Ctrl | Alt | Shift}, "copy-animations", false},
        {"window", {Qt::Key_V, Ctrl | Alt | Shift}, "paste-animations", false},
        {"window", {Qt::Key_BraceRight, Ctrl | Shift, "}", 35}, "bring-to-front", false},
        // Shift+1 types "!" here: the key's place is what counts.
        {"window", {Qt::Key_Exclam, Shift, "!", 10}, "zoom-to-fit", false},
        {"window", {Qt::Key_Equal, Ctrl, "="}, "zoom-in", false},
        {"window", {Qt::Key_Plus, Ctrl | Keypad, "+", 86}, "zoom-in", false},
        {"window", {Qt::Key_0, Ctrl, "0", 19}, "actual-size", false},
        // Keys of no command, and New, which outside the desktop has no key.
        {"window", {Qt::Key_N, Ctrl}, "", true},
        {"window", {Qt::Key_F5}, "", true},
        {"window", {Qt::Key_Q, {}, "q"}, "", true},
        // A focused button keeps Space, Enter and the arrows; the other keys
        // it leaves go on to the window's commands.
        {"button", {Qt::Key_Return}, "", true},
        {"button", {Qt::Key_Right}, "", true},
        {"button", {Qt::Key_Escape}, "", true},
        {"button", {Qt::Key_Z, Ctrl}, "undo", true},
        {"button", {Qt::Key_S, Ctrl}, "save", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " " + c.command + " key " + std::to_string(c.key.key));
        ran.clear();
        QWidget* at = target(QString::fromUtf8(c.where));
        // A new counter for each row starts at zero and is removed at the end of the pass, so
        // presses from one row cannot add to the next.
        KeyCounter counter(at);
        press(at, c.key);
        // The whole list is compared, so a key that ran its command twice, or ran a second command
        // as well, fails too.
        EXPECT_EQ(ran, c.command[0] ? QStringList{QString::fromUtf8(c.command)} : QStringList{});
        EXPECT_EQ(counter.presses > 0, c.reachesWidget);
    }
}

TEST_F(KeyCommands, SpaceOnAFocusedButtonPressesIt) {
    record();
    // Qt's buttons click when Space is released, so this relies on press() sending both halves of
    // the key.
    press(button, {Qt::Key_Space, {}, " "});
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_TRUE(ran.isEmpty()) << ran.join(",").toStdString();
    press(window.get(), {Qt::Key_Space, {}, " "});
    // The count stays at 1 because press() took the focus from the button, and the same key now
    // runs play-pause instead.
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(ran, QStringList{"play-pause"});
}

TEST_F(KeyCommands, ControlsThatUseArrowsKeepThem) {
    record();
    auto* host = root()->editorRoot();
    auto* slider = new Slider(host, {40});
    auto* list = new QListWidget(host);
    list->addItems({"One", "Two"});
    auto* spin = new QSpinBox(host);
    auto* notes = new QPlainTextEdit(host);
    auto* tabs = new Tabs(Qt::Horizontal, host);
    tabs->addTab("a", "A", new QWidget);
    tabs->addTab("b", "B", new QWidget);
    auto* plain = new QWidget(host);
    plain->setFocusPolicy(Qt::StrongFocus);
    // The two predicates are checked apart: text widgets such as the spin box are editable but do
    // not count as keeping control keys, the slider thumb and the list are the reverse, and the
    // plain widget is neither.
    struct Case {
        const char* name;
        QWidget* widget;
        bool keepsArrows;
        bool editable;
    };
    const Case cases[] = {
        {"slider thumb", slider->thumbs().front(), true, false},
        {"list", list, true, false},
        {"tab", tabs->trigger("b"), true, false},
        {"button", button, true, false},
        {"spin box", spin, false, true},
        {"text area", notes, false, true},
        {"field", field, false, true},
        {"plain widget", plain, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keepsControlKeys(c.widget), c.keepsArrows);
        EXPECT_EQ(isEditableTarget(c.widget), c.editable);
    }
    // A focused plain widget that ignores an arrow passes it on to the window.
    plain->show();
    // The widget had to be shown first to take the focus. QWidget ignores key presses by default,
    // so the arrow moves up the parents until the window's command takes it.
    press(plain, {Qt::Key_Up});
    EXPECT_EQ(ran, QStringList{"nudge-up"});
}

TEST_F(KeyCommands, UnderAModalOnlyTheAlwaysCommandsRun) {
    record();
    editor->dialogs().openDialog("about");
    // The dialog is given a turn of the event loop before the check, since every row below depends
    // on a modal being open.
    QCoreApplication::processEvents();
    ASSERT_TRUE(isModalOpen());
    struct Case {
        const char* where;
        Key key;
        const char* command;
    };
    // Save and Open are the two commands in the table that still run. Export, Preferences and
    // Shortcuts are global too, yet they wait, as do the window commands Undo and Play.
    const Case cases[] = {
        {"field", {Qt::Key_E, Ctrl}, ""},
        {"field", {Qt::Key_Comma, Ctrl, ","}, ""},
        {"field", {Qt::Key_Slash, Ctrl, "/"}, ""},
        {"field", {Qt::Key_S, Ctrl}, "save"},
        {"field", {Qt::Key_O, Ctrl}, "open"},
        {"window", {Qt::Key_Z, Ctrl}, ""},
        {"window", {Qt::Key_Space, {}, " "}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " key " + std::to_string(c.key.key));
        ran.clear();
        QWidget* at = target(QString::fromUtf8(c.where));
        KeyCounter counter(at);
        press(at, c.key);
        EXPECT_EQ(ran, c.command[0] ? QStringList{QString::fromUtf8(c.command)} : QStringList{});
        // A global command's key is taken even when the command waits.
        if (QString::fromUtf8(c.where) == "field") {
            // This holds for all five field rows, also for Ctrl+E, where nothing ran: a blocked
            // command must not let its key fall through into the text. The window rows are not
            // checked for this.
            EXPECT_EQ(counter.presses, 0);
        }
    }
    // Keys pressed inside the dialog itself count the same.
    ran.clear();
    QWidget* inside = root()->dialogs()->about();
    ASSERT_TRUE(inside->isVisible());
    press(inside, {Qt::Key_E, Ctrl});
    press(inside, {Qt::Key_S, Ctrl});
    // Only Save is listed although Ctrl+E was pressed first, so the rule does not depend on
    // whether the focus is behind the dialog or within it.
    EXPECT_EQ(ran, QStringList{"save"});
}

TEST_F(KeyCommands, WhileAQuestionWaitsNoCommandRuns) {
    record();
    KeyCounter counter(field);
    QStringList during;
    // askUnsavedChanges() below does not return until it is answered, so the keys are sent from a
    // timer that fires while it waits. The lambda must also give the answer, or the test would
    // hang.
    QTimer::singleShot(0, [&] {
        press(field, {Qt::Key_S, Ctrl});
        press(field, {Qt::Key_E, Ctrl});
        press(window.get(), {Qt::Key_Z, Ctrl});
        // A copy is taken before the answer, so that commands which might run afterwards are not
        // mistaken for ones that ran during the question.
        during = ran;
        editor->prompts().answerPrompt(QStringLiteral("cancel"));
    });
    EXPECT_EQ(editor->prompts().askUnsavedChanges(QStringLiteral("Poster")), "cancel");
    EXPECT_TRUE(during.isEmpty()) << during.join(",").toStdString();
    // Ctrl+S and Ctrl+E were still kept from the field.
    EXPECT_EQ(counter.presses, 0);
    // Once answered, Ctrl+S saves again.
    press(field, {Qt::Key_S, Ctrl});
    // ran was not cleared since the start, so a single "save" also shows that the earlier Ctrl+S
    // was dropped and not kept for later.
    EXPECT_EQ(ran, QStringList{"save"});
}

TEST_F(KeyCommands, UndoInATextFieldUndoesTheTypingNotTheDocument) {
    // record() is not called here, because the test needs undo to change the document for real.
    // The added layer is the one change that a misdirected Ctrl+Z would remove.
    model::addLayer(editor->project(), editor->ui(), model::createRectLayer(model::defaultCanvas()));
    ASSERT_TRUE(editor->project().canUndo());
    const auto layers = [this] { return model::getActiveFrame(editor->project(), editor->ui())->layers.size(); };
    ASSERT_EQ(layers(), 1u);

    field->setFocus();
    QTest::keyClicks(field, "Title");
    ASSERT_EQ(field->text(), "Title");
    press(field, {Qt::Key_Z, Ctrl});
    // Only a change of the text is asked for, not an empty field, so the test does not depend on
    // how much typing one undo step covers.
    EXPECT_NE(field->text(), "Title");
    EXPECT_EQ(layers(), 1u);

    // The same key with the focus cleared goes to the document, and the layer count drops from 1
    // to 0.
    press(window.get(), {Qt::Key_Z, Ctrl});
    EXPECT_EQ(layers(), 0u);
}

TEST_F(KeyCommands, GlobalAndBoundCommandsForAKey) {
    CommandRegistry registry;
    KeyPress ctrlS;
    ctrlS.key = Qt::Key_S;
    ctrlS.modifiers = Ctrl;
    // The copies keep the Ctrl modifier and replace only the key.
    KeyPress ctrlN = ctrlS;
    ctrlN.key = Qt::Key_N;
    KeyPress ctrlZ = ctrlS;
    ctrlZ.key = Qt::Key_Z;
    ASSERT_NE(globalCommandFor(registry, ctrlS, true), nullptr);
    EXPECT_EQ(globalCommandFor(registry, ctrlS, true)->id, "save");
    // In the cases tried here a key is found by one lookup or the other, not both: Ctrl+S is
    // global and has no bound command, while Ctrl+Z is the opposite.
    EXPECT_EQ(boundCommandFor(registry, ctrlS, true), nullptr);
    EXPECT_EQ(globalCommandFor(registry, ctrlN, true)->id, "new");
    // The last argument decides whether New has a key: Ctrl+N finds "new" with true and nothing
    // with false.
    EXPECT_EQ(globalCommandFor(registry, ctrlN, false), nullptr);
    EXPECT_EQ(globalCommandFor(registry, ctrlZ, true), nullptr);
    EXPECT_EQ(boundCommandFor(registry, ctrlZ, true)->id, "undo");
}

TEST_F(KeyCommands, DispatchRunsTheFirstMatchingBinding) {
    KeyPress space;
    space.key = Qt::Key_Space;
    space.code = Qt::Key_Space;
    space.text = " ";
    QStringList runs;
    // Space does not match "enter", then matches the second name of the next binding, and the
    // search ends there, so "second" is not added. One binding may list several keys.
    const std::vector<ShortcutBinding> bindings = {
        {{"enter"}, [&] { runs << "enter"; }},
        {{"p", "space"}, [&] { runs << "first"; }},
        {{"space"}, [&] { runs << "second"; }},
    };
    EXPECT_TRUE(dispatchShortcut(space, button, bindings));
    EXPECT_EQ(runs, QStringList{"first"});
    // The same press and bindings give false for the field, because an editable target keeps Space
    // for typing. The check on runs at the end confirms that no action was called.
    EXPECT_FALSE(dispatchShortcut(space, field, bindings));
    KeyPress q = space;
    q.key = Qt::Key_Q;
    // The code is reset as well as the key and text, since the copy still carries the one for
    // Space, which could match by itself.
    q.code = 0;
    q.text = "q";
    EXPECT_FALSE(dispatchShortcut(q, button, bindings));
    EXPECT_EQ(runs, QStringList{"first"});
}

TEST_F(KeyCommands, EnterEditsTheTextOfTheOneSelectedLayer) {
    const model::Canvas canvas = model::defaultCanvas();
    const QString a = model::addLayer(editor->project(), editor->ui(), model::createTextLayer(canvas))->id;
    const QString b = model::addLayer(editor->project(), editor->ui(), model::createTextLayer(canvas))->id;
    editor->ui().setSelection({a, b});
    // Two layers are selected, so there is no single text to edit and the id stays unset.
    press(window.get(), {Qt::Key_Return});
    EXPECT_FALSE(editor->ui().state().editingTextId.has_value());

    editor->ui().setSelection({b});
    // The button case has to come before the press on the window, which sets editingTextId and
    // would hide a wrong result here.
    press(button, {Qt::Key_Return});
    EXPECT_FALSE(editor->ui().state().editingTextId.has_value()) << "a focused button keeps Enter";
    press(window.get(), {Qt::Key_Return});
    EXPECT_EQ(editor->ui().state().editingTextId, b);
}

TEST_F(KeyCommands, KeysFromTheWindowSystemTakeTheSamePaths) {
    record();
    // Keys sent to the window handle are routed by Qt to whichever widget has the focus, unlike in
    // press(), where the test names the target. This works only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClick(handle, Qt::Key_A);
    QTest::keyClick(handle, Qt::Key_B);
    ASSERT_EQ(field->text(), "ab");
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(handle, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // Ctrl+Z was left to the field and took back both letters, while Ctrl+S was taken for the
    // command, so ran holds "save" and no "undo".
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(ran, QStringList{"save"});

    ran.clear();
    field->clearFocus();
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(handle, Qt::Key_Space);
    QCoreApplication::processEvents();
    // With the focus cleared, the same Ctrl+Z now runs the document's undo, and the order of the
    // list follows the order of the keys.
    EXPECT_EQ(ran, (QStringList{"undo", "play-pause"}));
}
