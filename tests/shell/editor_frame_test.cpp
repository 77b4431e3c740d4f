/*
 * Drives the whole editor window with clicks, typed text, splitter drags and dropped files, then
 * compares what the widgets show with what the editor stored. A typical test calls make(), finds
 * widgets by accessible name, acts on them, lets pending events run and reads the result. Prompts
 * hold up their caller until answered, so the answer is queued with soon() before the call that
 * asks; picker answers go into the fixture's queues beforehand in the same way. Theme and title
 * rules that need no window are checked as plain functions.
 */
#include "editor_fixture.h"

#include "document/dirty.h"
#include "document/factories.h"
#include "document/history.h"
#include "files/preferences.h"
#include "files/prompts.h"
#include "files/storage.h"
#include "media/asset_store.h"
#include "shell/dialogs.h"
#include "shell/primitives/primitives.h"
#include "shell/system_theme.h"
#include "host/config.h"
#include "host/windows.h"

#include <QAccessible>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWindow>

using namespace tovasco;
using namespace tovasco::ui;
using tovasco::test::EditorFixture;

namespace {

// Runs `fn` from the event loop once the current call is waiting.
void soon(std::function<void()> fn) { QTimer::singleShot(0, qApp, std::move(fn)); }

// Matches on the text of the title label inside the dialog, not on the window title. Hidden
// dialogs are passed over, so null means that no such dialog is on screen, even if its object
// still exists.
QDialog* visibleDialog(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<DialogContent*>(w);
        if (d && d->isVisible() && d->title()->text() == title) return d;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- dialogs

TEST_F(EditorFixture, OpeningAnAppDialogClosesTheOtherOne) {
    Editor& e = make();
    e.openDialog("export");
    EXPECT_TRUE(e.dialogs().isOpen("export"));
    e.openDialog("preferences");
    EXPECT_FALSE(e.dialogs().isOpen("export"));
    EXPECT_EQ(e.dialogs().openId(), "preferences");
    ASSERT_NE(visibleDialog("Preferences"), nullptr);

    e.openDialog("about");
    QCoreApplication::processEvents();
    EXPECT_EQ(visibleDialog("Preferences"), nullptr);
    // About: the version, and a copyright line a person can select.
    QStringList texts;
    bool selectable = false;
    for (QLabel* label : visibleDialog(kProductName)->findChildren<QLabel*>()) {
        texts << label->text();
        // One and the same label has to start with © and allow selection by mouse; a selectable
        // label elsewhere doesn't count.
        selectable = selectable || (label->text().startsWith("©") && (label->textInteractionFlags() & Qt::TextSelectableByMouse));
    }
    EXPECT_TRUE(texts.contains("Version 1.0.2")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(selectable);
    auto* link = find<QPushButton>("Open-source licenses");
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(link, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The link inside About opens another app dialog, so the rule of one open dialog closes About
    // itself.
    EXPECT_EQ(e.dialogs().openId(), "licenses");
    EXPECT_EQ(visibleDialog(kProductName), nullptr);
    ASSERT_NE(visibleDialog("Open-source licenses"), nullptr);

    // Closing it with Escape clears its flag.
    QTest::keyClick(visibleDialog("Open-source licenses"), Qt::Key_Escape);
    QCoreApplication::processEvents();
    // An empty id means that no app dialog is open.
    EXPECT_EQ(e.dialogs().openId(), "");
}

TEST_F(EditorFixture, LicensesShowTheNoticesOfWhatShips) {
    Editor& e = make();
    e.openDialog("licenses");
    // The same dialog object serves each opening below, so a source set on it now is the one read
    // the next time it opens.
    auto* dialog = root()->dialogs()->licenses();
    const QString text = dialog->shownText();
    for (const char* part : {"Qt", "FreeType", "HarfBuzz", "FFmpeg", "libsodium", "Inter", "Lucide", "Phosphor"})
        EXPECT_TRUE(text.contains(part, Qt::CaseInsensitive)) << part;
    EXPECT_NE(find<QPlainTextEdit>("License text"), nullptr);

    // A read that fails says so; opening the dialog again tries again.
    const QString source = path("notices.txt");
    dialog->setSource(source);
    // The dialog is still open, so it's closed first: the list is read on opening, and the file
    // named above doesn't exist yet.
    e.dialogs().setDialogOpen("licenses", false);
    e.openDialog("licenses");
    EXPECT_EQ(dialog->shownText(), "The license list couldn't be loaded.");
    // find() returns visible widgets only, so null here means that the text box is hidden or gone.
    EXPECT_EQ(find<QPlainTextEdit>("License text"), nullptr) << "no stale list beside the message";
    {
        // The inner scope closes the file, which writes out its buffer before the dialog reads it.
        QFile notices(source);
        ASSERT_TRUE(notices.open(QIODevice::WriteOnly));
        notices.write("Qt: LGPL-3.0\n");
    }
    e.dialogs().setDialogOpen("licenses", false);
    e.openDialog("licenses");
    EXPECT_EQ(dialog->shownText(), "Qt: LGPL-3.0\n");

    // A dialog outside the editor that was never opened: load() alone must bring up the failure
    // message.
    LicensesDialog fresh;
    fresh.setSource(path("missing.txt"));
    fresh.load();
    EXPECT_EQ(fresh.shownText(), "The license list couldn't be loaded.");
}

// ---------------------------------------------------------------- preferences

TEST_F(EditorFixture, PreferenceNumberFieldsLimitAndRoundWhatIsTyped) {
    Editor& e = make();
    e.openDialog("preferences");
    auto* size = find<Select>("New project size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->currentText(), "Square · 1080 × 1080");
    EXPECT_EQ(size->valueLabel()->text(), "Square") << "the closed select shows the preset's name";
    EXPECT_EQ(find<QLineEdit>("New project width"), nullptr) << "the custom size shows only for Custom";
    // Custom is the last entry. The index is set and valueChanged emitted by hand, which stands
    // for a person's choice without opening the list.
    size->setCurrentIndex(size->count() - 1);
    Q_EMIT size->valueChanged("custom");
    QCoreApplication::processEvents();
    // No preset id is how a custom size is stored; the width and height are kept beside it.
    EXPECT_FALSE(e.preferences().preferences().newProject.presetId.has_value());
    EXPECT_EQ(size->valueLabel()->text(), "Custom");

    // The last member is the value expected in the preferences after Return, also when the typed
    // text is turned down and the earlier value has to stay.
    struct Case {
        const char* field;
        const char* typed;
        double stored;
    };
    // The order matters, because rejected text keeps what the case before it stored: "abc" and an
    // empty field leave the height at 641, and "x2" leaves the length at 2.25. Width and height
    // are whole numbers from 16 to 4096, with halves rounded up: 640.5 gives 641, 12.6 ends at the
    // lower limit 16, and 12.6e1 is read as 126. The frame length runs from 0.1 to 60 and keeps
    // its fraction.
    const Case cases[] = {
        {"New project width", "5000", 4096}, {"New project width", "12.6", 16},  {"New project width", "12.6e1", 126},
        {"New project height", "12.5", 16},  {"New project height", "640.5", 641}, {"New project height", "abc", 641},
        {"New project height", "", 641},     {"New frame length", "0.05", 0.1},  {"New frame length", "75", 60},
        {"New frame length", "2.25", 2.25},  {"New frame length", "x2", 2.25},
    };
    for (const Case& c : cases) {
        auto* field = find<QLineEdit>(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        field->setFocus();
        field->selectAll();
        // Clears the field by key first. For the case with empty text keyClicks() types nothing,
        // so without this the old number would still be there on Return.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        const auto& np = e.preferences().preferences().newProject;
        // Picks the stored number that belongs to the field under test; a name that is neither
        // width nor height falls through to the frame length.
        const double stored = QString(c.field) == "New project width"    ? np.width
                              : QString(c.field) == "New project height" ? np.height
                                                                         : np.frameSeconds;
        EXPECT_DOUBLE_EQ(stored, c.stored) << c.field << " ← " << c.typed;
        // The text is compared as a number, so the way the field formats it doesn't matter.
        // Rejected or limited input must not stay on display.
        EXPECT_EQ(field->text().toDouble(), c.stored) << "the field shows the stored value again";
    }
    // Typing 12.6 as the width stores 13 once it's within range.
    auto* width = find<QLineEdit>("New project width");
    width->selectAll();
    QTest::keyClicks(width, "1000.5");
    QTest::keyClick(width, Qt::Key_Return);
    // 1000.5 lies within the limits, so only rounding applies and the half goes up to 1001.
    EXPECT_EQ(e.preferences().preferences().newProject.width, 1001);

    // Choosing a preset stores its size and hides the custom row.
    size->setCurrentIndex(2);
    // The select lists the presets in the order of canvasPresets(), so entry 2 and preset 2 are
    // the same one. The item's data, not its label, is sent as the value.
    Q_EMIT size->valueChanged(size->itemData(2).toString());
    QCoreApplication::processEvents();
    const auto& np = e.preferences().preferences().newProject;
    EXPECT_EQ(np.presetId, model::canvasPresets()[2].id);
    EXPECT_EQ(np.width, model::canvasPresets()[2].width);
    EXPECT_EQ(size->valueLabel()->text(), model::canvasPresets()[2].label);
    // The custom row was visible until now; with a preset id stored again it has to go.
    EXPECT_EQ(find<QLineEdit>("New project width"), nullptr);
}

// Every row of Preferences with its label and hint, as a person reads them.
TEST_F(EditorFixture, PreferencesRowsCarryTheirLabelsAndHints) {
    Editor& e = make();
    // No preset id is given here, and the custom row has to show for its labels, "Custom size" and
    // "16 to 4096 px", to be among the visible ones.
    e.preferences().update({{"newProject", {{"width", 700}, {"height", 500}, {"frameSeconds", 3}}}});
    e.openDialog("preferences");
    QDialog* dialog = visibleDialog("Preferences");
    ASSERT_NE(dialog, nullptr);
    QStringList shown;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible()) shown << label->text();
    for (const char* text :
         {"Changes apply right away and are kept for next time.", "Theme", "When the app starts",
          "Open a blank project, or pick up the last one.", "New project size", "Custom size", "16 to 4096 px", "×",
          "New frame length", "Seconds", "Autosave", "How soon a recovery copy is written after a change.",
          "Export folder", "Ask every time"})
        EXPECT_TRUE(shown.contains(text)) << text;
    // Searching from the dialog keeps a button of the same name elsewhere in the editor from
    // passing the check.
    for (const char* button : {"Light", "Dark", "System", "Blank project", "Last session", "Choose…", "Restore defaults", "Done"})
        EXPECT_NE(find<QPushButton>(button, dialog), nullptr) << button;
}

// A stored preset that no longer exists reads as a custom size.
TEST_F(EditorFixture, AnUnknownStoredPresetShowsAsCustom) {
    Editor& e = make();
    // The id matches no preset, so the select falls back to Custom while the stored 700 × 500 is
    // kept and shown, not replaced by some preset's size.
    e.preferences().update({{"newProject", {{"presetId", "retired-size"}, {"width", 700}, {"height", 500}, {"frameSeconds", 3}}}});
    e.openDialog("preferences");
    auto* size = find<Select>("New project size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->value(), "custom");
    EXPECT_EQ(size->valueLabel()->text(), "Custom");
    auto* width = find<QLineEdit>("New project width");
    ASSERT_NE(width, nullptr) << "the custom size row shows";
    EXPECT_EQ(width->text(), "700");
}

TEST_F(EditorFixture, PreferencesRowsApplyAtOnceAndRestoreDefaultsKeepsTheTheme) {
    Editor& e = make();
    e.openDialog("preferences");
    QTest::mouseClick(find<QPushButton>("Last session"), Qt::LeftButton);
    EXPECT_EQ(e.preferences().preferences().launch, "last");
    QTest::mouseClick(find<QPushButton>("Light"), Qt::LeftButton);
    EXPECT_EQ(e.theme().theme(), "light");
    // The theme has its own entry in local storage, apart from the preferences. That is why
    // Restore defaults, further down, can reset the preferences and leave the theme alone.
    EXPECT_EQ(e.localStorage().getItem("theme"), "light");
    auto* autosave = find<Select>("Autosave");
    ASSERT_NE(autosave, nullptr);
    QStringList labels;
    for (int i = 0; i < autosave->count(); ++i) labels << autosave->itemText(i);
    EXPECT_EQ(labels, QStringList({"After every change", "Every 30 seconds", "Every 2 minutes"}));
    // The signal carries the stored value of the entry, "2min", and not its label "Every 2
    // minutes".
    Q_EMIT autosave->valueChanged("2min");
    EXPECT_EQ(e.preferences().preferences().autosave, "2min");

    // The export folder: "Ask every time" until one is chosen.
    auto* choose = find<QPushButton>("Choose…");
    ASSERT_NE(choose, nullptr);
    // Reset is on show only while a folder is stored: absent here, found after the choice below.
    EXPECT_EQ(find<QPushButton>("Reset", visibleDialog("Preferences")), nullptr);
    // The answer is queued before the click, because the folder picker is asked while the click is
    // handled. With an empty queue it would count as cancelled.
    dialogs->folderAnswers.push_back(path("exports"));
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(e.preferences().preferences().exportFolder, path("exports"));
    auto* reset = find<QPushButton>("Reset", visibleDialog("Preferences"));
    ASSERT_NE(reset, nullptr);
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_FALSE(e.preferences().preferences().exportFolder.has_value());

    QTest::mouseClick(find<QPushButton>("Restore defaults"), Qt::LeftButton);
    // A default-constructed value holds the defaults. Comparing the whole struct also covers the
    // launch and autosave choices changed above.
    const engine::Preferences defaults;
    EXPECT_TRUE(e.preferences().preferences() == defaults);
    EXPECT_EQ(e.theme().theme(), "light");
    QTest::mouseClick(find<QPushButton>("Done"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(e.dialogs().openId(), "");
}

// ---------------------------------------------------------------- theme

TEST(Theme, StoredValuesThatAreNotAThemeCountAsDark) {
    // nullopt stands for nothing stored yet, which gives dark, as an unknown value does.
    EXPECT_EQ(parseTheme(std::nullopt), "dark");
    for (const char* v : {"light", "dark", "system"}) EXPECT_EQ(parseTheme(QString(v)), v);
    for (const char* v : {"", "Dark", "purple", "null"}) EXPECT_EQ(parseTheme(QString(v)), "dark") << v;
    // The second argument says whether the desktop prefers dark. It counts for "system" only: an
    // unknown name gives dark even when the desktop is light.
    EXPECT_EQ(effectiveTheme("system", true), "dark");
    EXPECT_EQ(effectiveTheme("system", false), "light");
    EXPECT_EQ(effectiveTheme("nonsense", false), "dark");
}

TEST_F(EditorFixture, SystemThemeFollowsTheDesktopLive) {
    {
        // Stores a bad theme at the path the editor will use, as make() puts its data folder
        // there. The scope closes this storage before the editor opens its own.
        engine::LocalStorage storage(path("data/local-storage.sqlite"));
        storage.setItem("theme", "purple");
    }
    Editor& e = make();
    EXPECT_EQ(e.theme().theme(), "dark");
    EXPECT_EQ(currentTheme().name, "dark");
    e.theme().setTheme("system");
    // The fake desktop starts out light, so following the system switches from dark to light at
    // once, before any change is reported.
    EXPECT_EQ(currentTheme().name, "light");
    scheme.set(true);
    EXPECT_EQ(currentTheme().name, "dark");
    scheme.set(false);
    EXPECT_EQ(currentTheme().name, "light");
    e.theme().setTheme("dark");
    // With a theme chosen by name, the desktop's changes still arrive but must have no effect.
    // Both directions are tried, so a switch to light would be seen.
    scheme.set(true);
    scheme.set(false);
    EXPECT_EQ(currentTheme().name, "dark");
}

TEST(SystemTheme, PortalColorSchemeValues) {
    // The portal's numbers are 1 for dark, 2 for light and 0 for no preference. The last gives
    // nullopt, so the caller can tell it from a wish for light.
    EXPECT_EQ(prefersDarkFromColorScheme(1), true);
    EXPECT_EQ(prefersDarkFromColorScheme(2), false);
    EXPECT_EQ(prefersDarkFromColorScheme(0), std::nullopt);
}

// ---------------------------------------------------------------- layout

namespace {
// Sizes come in the order of the panels along the group, in pixels: index 0 is the first panel.
QList<int> groupSizes(AppRoot* root, const QString& id) { return root->editorRoot()->layoutView()->group(id)->sizes(); }

// Drags from the middle of the handle by the given offset. The move event is built by hand so that
// it carries the left button as held down, along with the matching global position; the release
// comes at the same point as the move.
void dragHandle(QSplitterHandle* handle, QPoint by) {
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + by), handle->mapToGlobal(QPointF(start + by)), Qt::LeftButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + by);
}

// Unlike find(), this takes hidden handles too, and it looks only below the given widget.
QSplitterHandle* handleNamed(QWidget* root, const QString& name) {
    for (auto* h : root->findChildren<QSplitterHandle*>())
        if (h->accessibleName() == name) return h;
    return nullptr;
}
}  // namespace

TEST_F(EditorFixture, PanelsStartAtTheirDefaultSizesAndKeepTheirLimits) {
    make();
    AppRoot* r = root();
    EXPECT_EQ(groupSizes(r, "editor-main")[1], 300);
    EXPECT_EQ(groupSizes(r, "editor-work")[1], 360);
    EXPECT_EQ(groupSizes(r, "editor-design")[0], 272);
    for (const char* name : {"Editor sections", "Left panel", "Canvas", "Timeline", "Right panel"})
        EXPECT_NE(find(name), nullptr) << name;
    for (const char* name : {"Resize left panel", "Resize timeline", "Resize right panel"})
        EXPECT_NE(handleNamed(window.get(), name), nullptr) << name;

    // The timeline stays within 140 px and 60 % of the column.
    auto* work = r->editorRoot()->layoutView()->group("editor-work");
    // 2000 px is more than the window's 1000, so the panel's limit ends the drag, not the
    // distance. Dragging the handle up makes the timeline taller.
    dragHandle(handleNamed(window.get(), "Resize timeline"), {0, -2000});
    // The extra pixel allows for rounding: the integer division drops the fraction of the 60 %.
    EXPECT_LE(work->sizes()[1], work->panelsLength() * 60 / 100 + 1);
    dragHandle(handleNamed(window.get(), "Resize timeline"), {0, 2000});
    EXPECT_EQ(work->sizes()[1], 140);
    // The canvas never gets narrower than 360 px; the left panel stops at 432.
    dragHandle(handleNamed(window.get(), "Resize left panel"), {2000, 0});
    EXPECT_EQ(groupSizes(r, "editor-design")[0], 432);
    // Both limits hold after the same drag: the left panel stops at its maximum while the canvas
    // keeps at least its minimum.
    EXPECT_GE(groupSizes(r, "editor-design")[1], 360);
}

TEST_F(EditorFixture, LayoutIsStoredOnlyAfterADragAndResetBringsTheDefaultsBack) {
    Editor& e = make();
    // Making the window smaller and then full size again recomputes the panels twice without a
    // drag, which must leave nothing in storage.
    window->resize(1400, 900);
    QCoreApplication::processEvents();
    window->resize(1600, 1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.localStorage().keys("tovasco-layout:").isEmpty()) << "computed layouts are not stored";

    dragHandle(handleNamed(window.get(), "Resize timeline"), {0, -100});
    // Only the group whose handle was dragged gets an entry; its key is the prefix followed by the
    // group's id.
    EXPECT_EQ(e.localStorage().keys("tovasco-layout:"), QStringList{"tovasco-layout:editor-work"});
    const int dragged = groupSizes(root(), "editor-work")[1];
    // The timeline starts at 360, so 100 px upwards should bring it to about 460. The check leaves
    // room for where the handle was caught.
    EXPECT_GT(dragged, 400);

    // A new editor over the same storage comes back at the dragged size.
    window.reset();
    // The window goes before its owner, in the order TearDown() uses, and both are gone before
    // make() opens the same data folder again.
    owner.reset();
    Editor& again = make();
    // Two pixels of slack, as the panel sizes are worked out anew for the new window.
    EXPECT_NEAR(groupSizes(root(), "editor-work")[1], dragged, 2);

    again.resetPanelLayout();
    QCoreApplication::processEvents();
    EXPECT_TRUE(again.localStorage().keys("tovasco-layout:").isEmpty());
    EXPECT_EQ(groupSizes(root(), "editor-work")[1], 360);
    // A second restart shows that the reset reached storage: an entry left behind would bring the
    // dragged size back.
    window.reset();
    owner.reset();
    make();
    EXPECT_EQ(groupSizes(root(), "editor-work")[1], 360);
}

// ---------------------------------------------------------------- prompts

TEST_F(EditorFixture, PromptButtonsAndEscapeGiveTheirAnswers) {
    Editor& e = make();
    // The first member picks the question, unsaved changes or recovery; the last is the string the
    // call must return.
    struct Case {
        bool unsaved;
        const char* button;  // empty: Escape
        const char* answer;
    };
    const Case cases[] = {
        {true, "Save", "save"},           {true, "Don't save", "discard"}, {true, "Cancel", "cancel"},
        {true, "", "cancel"},             {false, "Recover", "recover"},   {false, "Discard", "discard"},
        {false, "", "discard"},
    };
    for (const Case& c : cases) {
        const QString title = c.unsaved ? QStringLiteral("Save changes to “Summer sale”?") : QStringLiteral("Recover your work?");
        // Queued before the question is asked, because the call below returns only once it's
        // answered. The references stay valid for that reason: this round of the loop is still
        // waiting while the function runs.
        soon([&, title] {
            QDialog* dialog = visibleDialog(title);
            ASSERT_NE(dialog, nullptr) << title.toStdString();
            if (QString(c.button).isEmpty()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                auto* b = find<QPushButton>(c.button, dialog);
                ASSERT_NE(b, nullptr) << c.button;
                QTest::mouseClick(b, Qt::LeftButton);
            }
        });
        // Escape isn't the same answer in both questions: it counts as cancel for unsaved changes
        // and as discard for recovery.
        const QString answer = c.unsaved ? e.prompts().askUnsavedChanges("Summer sale")
                                         : e.prompts().askRecovery("Recover your work?", "Last autosave 2 minutes ago.");
        EXPECT_EQ(answer, c.answer) << (c.button[0] ? c.button : "Escape");
        // Lets the closed prompt leave the screen, so the next round can't find it under the same
        // title.
        QCoreApplication::processEvents();
        EXPECT_EQ(visibleDialog(title), nullptr);
    }
    // The unsaved question's text.
    soon([&] {
        QDialog* dialog = visibleDialog("Save changes to “Summer sale”?");
        ASSERT_NE(dialog, nullptr);
        // The cast is sound because visibleDialog() returns only objects it has already identified
        // as DialogContent.
        auto* d = static_cast<DialogContent*>(dialog);
        EXPECT_EQ(d->description()->text(), "Your changes will be lost if you don't save them.");
        // Answers the open prompt directly, without a button. Without an answer the call below
        // would keep waiting.
        e.prompts().answerPrompt(QStringLiteral("cancel"));
    });
    e.prompts().askUnsavedChanges("Summer sale");
}

// ---------------------------------------------------------------- title, drop, open

TEST(WindowTitle, Rules) {
    struct Case {
        const char* name;
        bool edited;
        bool mac;
        const char* title;
    };
    // Unsaved changes show as a leading asterisk, but on a Mac as the word Edited between dashes.
    const Case cases[] = {
        {"Summer sale", true, false, "*Summer sale - Tovasco Motion"},
        {"Summer sale", false, false, "Summer sale - Tovasco Motion"},
        {"Untitled", true, false, "*Untitled - Tovasco Motion"},
        {"Untitled", true, true, "Untitled — Edited — Tovasco Motion"},
        {"Untitled", false, true, "Untitled — Tovasco Motion"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatWindowTitle(c.name, c.edited, c.mac), c.title) << c.title;
    // The file's name wins over the project's, with the extension cut off in any case. For
    // ".tovmo" nothing is left after the cut, so the project's name is used, as it is without a
    // file.
    EXPECT_EQ(windowTitleName(engine::FileRef{"Launch.TOVMO", "/x/Launch.TOVMO"}, "Other"), "Launch");
    EXPECT_EQ(windowTitleName(engine::FileRef{".tovmo", "/x/.tovmo"}, "Other"), "Other");
    EXPECT_EQ(windowTitleName(std::nullopt, "Other"), "Other");
}

TEST_F(EditorFixture, WindowTitleFollowsTheNameTheFileAndUnsavedChanges) {
    Editor& e = make();
    EXPECT_EQ(window->windowTitle(), "Untitled project - Tovasco Motion");
    e.project().apply([](model::Project& p) { p.name = "Summer sale"; });
    // The edit both renames the project and marks it unsaved, hence the asterisk. Titles are read
    // without processing events, so they have to be up to date as soon as the change returns.
    EXPECT_EQ(window->windowTitle(), "*Summer sale - Tovasco Motion");
    dialogs->saveAnswers.push_back(path("Launch.tovmo"));
    ASSERT_TRUE(e.saveAs());
    // Saving under a new name renames the project after the file, without its extension, and the
    // asterisk goes.
    EXPECT_EQ(e.project().project()->name, "Launch");
    EXPECT_EQ(window->windowTitle(), "Launch - Tovasco Motion");
    // Adding an asset is a change too.
    auto image = std::make_shared<engine::ImageAsset>();
    image->id = "img-1";
    image->name = "photo.png";
    e.assets().add(image);
    EXPECT_TRUE(e.isDirty());
    EXPECT_EQ(window->windowTitle(), "*Launch - Tovasco Motion");

    // The title the window system shows keeps a name as written.
    e.project().apply([](model::Project& p) { p.name = "Sale [*] 2"; });
    ASSERT_NE(window->windowHandle(), nullptr);
    // Qt takes [*] in a widget's window title as the place for its own edited mark, so the native
    // window's title is read: that is where a lost [*] would show.
    EXPECT_EQ(window->windowHandle()->title(), "*Launch - Tovasco Motion") << "the file's name comes first";
    // The project has unsaved changes, so newProject() will ask; discarding lets it go on. The new
    // project has no file, and its own name then makes the title.
    soon([&] { e.prompts().answerPrompt(QStringLiteral("discard")); });
    e.newProject();
    QCoreApplication::processEvents();
    e.project().apply([](model::Project& p) { p.name = "Sale [*] 2"; });
    EXPECT_EQ(window->windowHandle()->title(), "*Sale [*] 2 - Tovasco Motion");
}

namespace {
// Sends the enter and the drop one after the other with the same data, and reports true only if
// both were accepted. The data lives on the stack, which works because sendEvent() delivers before
// it returns. Pending events then run, so a project opened by the drop is in place for the caller.
void drop(QWidget* target, const QList<QUrl>& urls, bool* accepted) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF at = QRectF(target->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &dropEvent);
    *accepted = dropEvent.isAccepted() && enter.isAccepted();
    QCoreApplication::processEvents();
}
}  // namespace

TEST_F(EditorFixture, AProjectFileDroppedAnywhereOpensTheFirstOneInAnyCase) {
    Editor& e = make();
    e.project().apply([](model::Project& p) { p.name = "Promo"; });
    dialogs->saveAnswers.push_back(path("Promo.TOVMO"));
    ASSERT_TRUE(e.saveAs());
    QFile::copy(path("Promo.TOVMO"), path("Second.tovmo"));
    // Nothing is asked here, since the project has just been saved.
    e.newProject();
    ASSERT_EQ(e.project().project()->name, "Untitled project");

    bool accepted = false;
    // The file is only a name with nothing on disk behind it. Turning the drop down leaves it
    // unaccepted and the project as it was.
    drop(find("Canvas"), {QUrl::fromLocalFile(path("photo.png"))}, &accepted);
    EXPECT_FALSE(accepted) << "a picture is left to the panels";
    EXPECT_EQ(e.project().project()->name, "Untitled project");

    // The picture is passed over, Promo.TOVMO is the first project file despite its capitals, and
    // Second.tovmo is ignored.
    drop(find("Timeline"),
         {QUrl::fromLocalFile(path("photo.png")), QUrl::fromLocalFile(path("Promo.TOVMO")),
          QUrl::fromLocalFile(path("Second.tovmo"))},
         &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(e.project().project()->name, "Promo");
    EXPECT_FALSE(e.projectFile().ref().has_value()) << "a dropped file has no file reference";
    EXPECT_EQ(window->windowTitle(), "Promo - Tovasco Motion");
}

TEST_F(EditorFixture, AMissingFileShowsItsSentenceAndKeepsTheProject) {
    Editor& e = make();
    e.project().apply([](model::Project& p) { p.name = "Keep me"; });
    // The path was never written, so reading it fails. The call reports false and leaves the open
    // project alone, instead of clearing it before the read.
    EXPECT_FALSE(e.openProjectAtPath(path("gone.tovmo")));
    ASSERT_FALSE(e.toasts().toasts().empty());
    const ToastEntry& toast = e.toasts().toasts().back();
    EXPECT_EQ(toast.kind, ToastKind::Error);
    EXPECT_EQ(toast.title, "Couldn't open project");
    EXPECT_EQ(toast.description, "That file no longer exists.");
    EXPECT_EQ(e.project().project()->name, "Keep me");
    QCoreApplication::processEvents();
    // A toast can be found by its title, which is also its accessible name.
    EXPECT_NE(find("Couldn't open project"), nullptr) << "the toast is on screen";
}

TEST_F(EditorFixture, SaveOpenAndRecentFilesThroughTheFlows) {
    Editor& e = make();
    e.project().apply([](model::Project& p) { p.name = "Round trip"; });
    // The answer has no extension; saving adds it, so the file is "Round trip.tovmo". As the
    // project has no file yet, save() has to ask for a name like saveAs().
    dialogs->saveAnswers.push_back(path("Round trip"));
    ASSERT_TRUE(e.save());
    EXPECT_TRUE(QFile::exists(path("Round trip.tovmo")));
    ASSERT_EQ(e.recentFiles().items().size(), 1u);
    EXPECT_EQ(e.toasts().toasts().back().title, "Project saved");

    e.newProject();
    dialogs->openAnswers.push_back(path("Round trip.tovmo"));
    e.openProjectDialog();
    EXPECT_EQ(e.project().project()->name, "Round trip");
    // Opening a file starts from a saved state, although the whole project has just been replaced.
    EXPECT_FALSE(e.isDirty());

    // Unsaved work asks first; Cancel keeps it.
    e.project().apply([](model::Project& p) { p.name = "Edited"; });
    // One answer is queued for each question. Cancel makes newProject() do nothing and
    // confirmCloseWindow() return false; discard makes it return true, so the window may close.
    soon([&] { e.prompts().answerPrompt(QStringLiteral("cancel")); });
    e.newProject();
    EXPECT_EQ(e.project().project()->name, "Edited");
    soon([&] { e.prompts().answerPrompt(QStringLiteral("cancel")); });
    EXPECT_FALSE(e.confirmCloseWindow());
    soon([&] { e.prompts().answerPrompt(QStringLiteral("discard")); });
    EXPECT_TRUE(e.confirmCloseWindow());
}

// A new project makes the editor screen anew (no panel keeps the old one's
// state) under the same root: toasts and the start-up state survive it.
TEST_F(EditorFixture, ANewProjectMakesTheScreenAnewButKeepsTheRoot) {
    Editor& e = make();
    AppRoot* appRoot = root();
    // A QPointer turns null when its object is destroyed, so it can tell later whether the old
    // screen is really gone. A plain pointer would keep the old address.
    QPointer<QWidget> before = appRoot->editorRoot();
    ASSERT_NE(before, nullptr);
    e.toasts().info(QStringLiteral("Still here"));
    e.newProject();
    QCoreApplication::processEvents();
    // processEvents() alone doesn't carry out deleteLater() requests made at this level, so
    // they're delivered by name here. Without this the old screen could still exist at the check
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(root(), appRoot);
    EXPECT_EQ(before, nullptr) << "the old screen is gone";
    ASSERT_NE(appRoot->editorRoot(), nullptr);
    EXPECT_TRUE(appRoot->editorRoot()->isVisible());
    bool kept = false;
    for (const auto& t : e.toasts().toasts()) kept = kept || t.title == "Still here";
    EXPECT_TRUE(kept);
    EXPECT_NE(find("Still here"), nullptr) << "the toast is still on screen";
    EXPECT_NE(find<QWidget>("Top bar"), nullptr);
}

// Names that come from files, folders and the host read as written: a "<"
// in them is never taken for markup.
TEST_F(EditorFixture, NamesWithMarkupCharactersShowAsWritten) {
    Editor& e = make();
    // Reads the accessible name, because text() returns the raw string whichever way the label
    // draws it. For a label it treats as rich text, Qt gives the name without the tags, so a
    // difference shows that markup was taken.
    const auto shownAs = [](QLabel* label) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
        return a ? a->text(QAccessible::Name) : QString();
    };
    const auto labelWithText = [](QWidget* in, const QString& text) -> QLabel* {
        for (QLabel* label : in->findChildren<QLabel*>())
            if (label->text() == text && label->isVisible()) return label;
        return nullptr;
    };

    const QString sentence = QStringLiteral("<b>Promo</b> <img src=\"x.png\">.tovmo no longer exists.");
    e.toasts().error(QStringLiteral("Couldn't open <i>project</i>"), sentence);
    QCoreApplication::processEvents();
    for (const QString& text : {QStringLiteral("Couldn't open <i>project</i>"), sentence}) {
        QLabel* label = labelWithText(window.get(), text);
        ASSERT_NE(label, nullptr) << text.toStdString();
        EXPECT_EQ(shownAs(label), text);
    }

    e.openDialog("preferences");
    // The folder is never created; only its name matters, as the row shows the chosen path.
    dialogs->folderAnswers.push_back(path("<h1>exports</h1>"));
    QTest::mouseClick(find<QPushButton>("Choose…"), Qt::LeftButton);
    QLabel* folder = labelWithText(visibleDialog("Preferences"), path("<h1>exports</h1>"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(shownAs(folder), path("<h1>exports</h1>"));
    e.dialogs().setDialogOpen("preferences", false);

    const QString title = QStringLiteral("Save changes to “<u>Sale</u> [*]”?");
    soon([&] {
        QDialog* dialog = visibleDialog(title);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(shownAs(static_cast<DialogContent*>(dialog)->title()), title);
        ASSERT_NE(dialog->windowHandle(), nullptr);
        // Here [*] has to survive in the native title as well, as in the main window.
        EXPECT_EQ(dialog->windowHandle()->title(), title);
        e.prompts().answerPrompt(QStringLiteral("cancel"));
    });
    e.prompts().askUnsavedChanges(QStringLiteral("<u>Sale</u> [*]"));
}

TEST_F(EditorFixture, TheFirstAnimationTipShowsOncePerRun) {
    Editor& e = make();
    // Counts by adding the comparison, which is 1 for a matching title and 0 otherwise.
    auto tips = [&] {
        int n = 0;
        for (const auto& t : e.toasts().toasts()) n += t.title == "Your first animation is in";
        return n;
    };
    // Puts a copy of the frame with one animated layer in place of the first frame, so whoever
    // still holds the old frame sees no change.
    auto addAnimated = [&] {
        e.project().apply([](model::Project& p) {
            auto frame = std::make_shared<model::Frame>(*p.frames[0]);
            auto layer = std::make_shared<model::Layer>();
            layer->id = "l1";
            model::AnimationBlock block;
            block.id = "b1";
            block.property = "opacity";
            layer->animations.push_back(block);
            frame->layers = {layer};
            p.frames[0] = frame;
        });
    };
    addAnimated();
    EXPECT_EQ(tips(), 1);
    EXPECT_EQ(e.toasts().toasts().back().description,
              "Press Preview to watch the whole video, then Export to save it as MP4 or GIF.");
    // Takes the animated layer away again, so the next call adds a first animation a second time.
    // The count must stay at 1 even so.
    e.project().apply([](model::Project& p) {
        auto frame = std::make_shared<model::Frame>(*p.frames[0]);
        frame->layers.clear();
        p.frames[0] = frame;
    });
    addAnimated();
    EXPECT_EQ(tips(), 1);
}

TEST_F(EditorFixture, ToastActionsRunOnceAndDismissTheToast) {
    Editor& e = make();
    int runs = 0;
    ToastEntry t;
    t.title = "With action";
    // With no duration the toast can't time out before the click.
    t.durationMs.reset();
    t.action = ToastAction{"Do it", [&] { ++runs; }};
    e.toasts().show(t);
    QCoreApplication::processEvents();
    auto* button = find<QPushButton>("Do it");
    ASSERT_NE(button, nullptr);
    // Gives the button's place in window coordinates. The window is 1600 × 1000, so its centre
    // must lie within 200 px of x = 800 and its top edge below y = 860.
    const QRect g = QRect(button->mapTo(window.get(), QPoint()), button->size());
    EXPECT_NEAR(g.center().x(), window->width() / 2, 200) << "toasts sit at the bottom centre";
    EXPECT_GT(g.top(), window->height() - 140);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(e.toasts().toasts().empty());
}

// ---------------------------------------------------------------- screenshots

TEST_F(EditorFixture, ScreenshotsOfTheEditorInBothThemes) {
    // Runs only when the variable names a folder; otherwise the test counts as skipped, not
    // failed.
    const QString folder = qEnvironmentVariable("TOVASCO_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS names no folder";
    QDir().mkpath(folder);
    {
        QCoreApplication::setApplicationVersion(kAppVersion);
        host::SplashWindow splash(host::generated_context().config.splash);
        splash.setWindowTitle(kProductName);
        splash.setStep(kStepLookingForUnsavedWork);
        splash.grab().save(folder + "/splash.png");
        splash.setReducedMotion(true);
        splash.grab().save(folder + "/splash-reduced-motion.png");
    }
    Editor& e = make();
    e.toasts().success("Project saved");
    // Dark comes last, so the editor is still dark when the first picture of Preferences is taken.
    for (const char* theme : {"light", "dark"}) {
        e.theme().setTheme(theme);
        QCoreApplication::processEvents();
        window->grab().save(folder + "/editor-frame-" + theme + ".png");
    }
    e.openDialog("preferences");
    QCoreApplication::processEvents();
    visibleDialog("Preferences")->grab().save(folder + "/preferences-dark.png");
    e.theme().setTheme("light");
    QCoreApplication::processEvents();
    visibleDialog("Preferences")->grab().save(folder + "/preferences-light.png");
    e.openDialog("about");
    QCoreApplication::processEvents();
    visibleDialog(kProductName)->grab().save(folder + "/about-light.png");
    // The picture is taken from the event loop while the question is open, as the call below
    // doesn't return before that. The answer then ends the wait.
    soon([&] {
        visibleDialog("Save changes to “Summer sale”?")->grab().save(folder + "/unsaved-light.png");
        e.prompts().answerPrompt(QStringLiteral("cancel"));
    });
    e.prompts().askUnsavedChanges("Summer sale");
}
