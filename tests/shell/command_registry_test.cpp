/*
 * Checks the table of editor commands and the shortcut list built from it. A registry starts out
 * filled with its commands; callers look them up by id, attach actions, run them, and ask whether
 * they are enabled for a given CommandState. shortcutSections turns the same entries into titled
 * rows, and filterShortcutSections narrows those rows to a search text. Each test makes its own
 * registry, so an action set in one can't be run by another.
 */
#include "shell/command_registry.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tovasco::ui;

namespace {

// The comparison covers order as well as content, so adding, removing or moving a command means
// changing this list and the count below it.
TEST(CommandRegistry, HoldsTheCommandsInMenuOrder) {
    const QStringList expected = {
        "new", "open", "save", "save-as", "resize-copy", "export", "preferences", "quit", "undo", "redo",
        "cut", "copy", "paste", "duplicate", "delete", "select-all", "copy-style", "paste-style",
        "copy-animations", "paste-animations", "edit-text", "escape", "group", "ungroup", "bring-forward",
        "send-backward", "bring-to-front", "send-to-back", "flip-horizontal", "flip-vertical", "nudge-left",
        "nudge-right", "nudge-up", "nudge-down", "nudge-left-big", "nudge-right-big", "nudge-up-big",
        "nudge-down-big", "zoom-in", "zoom-out", "zoom-to-fit", "actual-size", "preview", "reset-layout",
        "play-pause", "pen", "shortcuts", "check-updates", "licenses", "about"};
    CommandRegistry registry;
    QStringList ids;
    for (const EditorCommand& command : registry.commands()) ids << command.id;
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(ids.size(), 50);
    for (const QString& id : expected) EXPECT_EQ(registry.getCommand(id).id, id);
}

TEST(CommandRegistry, UnknownIdIsAnError) {
    CommandRegistry registry;
    try {
        registry.getCommand("x");
        // Reached only if the lookup didn't throw. Without it the test would pass silently when no
        // error is raised.
        FAIL() << "no error";
    } catch (const CommandError& e) {
        EXPECT_EQ(e.sentence(), "Unknown command \"x\"");
        EXPECT_STREQ(e.what(), "Unknown command \"x\"");
    }
    EXPECT_THROW(registry.runCommand("nope"), CommandError);
    // Setting an action under an unknown id throws too, so a misspelt id shows up when the action
    // is attached and not when a user first needs it.
    EXPECT_THROW(registry.setAction("nope", [] {}), CommandError);
}

TEST(CommandRegistry, EntriesCarryTheirKeysAndScope) {
    CommandRegistry registry;
    const EditorCommand& save = registry.getCommand("save");
    EXPECT_EQ(save.label, "Save");
    EXPECT_EQ(save.category, "File");
    EXPECT_EQ(save.global, CommandGlobal::always);
    EXPECT_EQ(registry.getCommand("export").global, CommandGlobal::unlessModal);
    EXPECT_EQ(registry.getCommand("undo").global, CommandGlobal::none);
    EXPECT_TRUE(registry.getCommand("new").desktopOnly);
    EXPECT_EQ(commandKeys(registry.getCommand("new")), std::vector<QString>{"mod+n"});
    // With the second argument false, a desktop-only command reports no keys, although the entry
    // itself still holds "mod+n".
    EXPECT_TRUE(commandKeys(registry.getCommand("new"), false).empty());
    EXPECT_EQ(commandShortcutLabel(registry.getCommand("redo")), "Ctrl+Shift+Z");
    // Zoom in has two keys, Ctrl+= and Ctrl++; the label shows just the first. A command without
    // keys gives an empty text, as preview does.
    EXPECT_EQ(commandShortcutLabel(registry.getCommand("zoom-in")), "Ctrl+=");
    EXPECT_EQ(commandShortcutLabel(registry.getCommand("preview")), "");
}

TEST(CommandRegistry, RunsTheActionSetForACommand) {
    CommandRegistry registry;
    int saves = 0;
    registry.runCommand("save");  // no action yet: nothing happens
    registry.setAction("save", [&] { ++saves; });
    registry.runCommand("save");
    // Exactly one: the run made before the action was set is dropped, not kept for later.
    EXPECT_EQ(saves, 1);
}

TEST(CommandRegistry, EnabledRules) {
    CommandRegistry registry;
    // The default state has no selection, nothing copied and no history, so commands that depend
    // on any of these are off, while the general ones further down stay on.
    CommandState none;
    for (const char* id : {"cut", "copy", "group", "ungroup", "duplicate", "delete", "copy-style", "paste-style",
                           "copy-animations", "paste-animations", "bring-forward", "send-to-back", "undo", "redo",
                           "paste"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(registry.isEnabled(id, none));
    }
    for (const char* id : {"save", "select-all", "zoom-in", "about", "escape"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(registry.isEnabled(id, none));
    }

    // One selected layer is enough for these, group included. Pasting a style also needs a copied
    // style, so it turns on only after the second field is set.
    CommandState oneLayer;
    oneLayer.selectedLayers = 1;
    for (const char* id : {"cut", "copy", "group", "duplicate", "delete", "copy-animations", "bring-to-front"})
        EXPECT_TRUE(registry.isEnabled(id, oneLayer)) << id;
    EXPECT_FALSE(registry.isEnabled("paste-style", oneLayer));
    oneLayer.hasCopiedStyle = true;
    EXPECT_TRUE(registry.isEnabled("paste-style", oneLayer));

    // An audio clip counts as something to delete or duplicate without any layer selected, but not
    // as something to copy.
    CommandState clip;
    clip.audioClipSelected = true;
    EXPECT_TRUE(registry.isEnabled("delete", clip));
    EXPECT_TRUE(registry.isEnabled("duplicate", clip));
    EXPECT_FALSE(registry.isEnabled("copy", clip));

    // Undo and redo are judged separately, and paste needs a filled layer clipboard but no
    // selection.
    CommandState history;
    history.canUndo = true;
    history.hasLayerClipboard = true;
    EXPECT_TRUE(registry.isEnabled("undo", history));
    EXPECT_FALSE(registry.isEnabled("redo", history));
    EXPECT_TRUE(registry.isEnabled("paste", history));
}

// Puts the section title before each label, so rows with the same label in two sections, such as
// "Play or pause", stay distinguishable.
std::vector<QString> labels(const std::vector<ShortcutSection>& sections) {
    std::vector<QString> out;
    for (const ShortcutSection& s : sections)
        for (const ShortcutRow& r : s.rows) out.push_back(s.title + ": " + r.label);
    return out;
}

// Seven command categories come first, then the three fixed sections. The indexes below rely on
// that order: 0 is File, 3 View, 7 Canvas and 9 Preview.
TEST(ShortcutSections, CategoriesThenTheFixedSections) {
    CommandRegistry registry;
    const auto sections = shortcutSections(registry);
    std::vector<QString> titles;
    for (const auto& s : sections) titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<QString>{"File", "Edit", "Arrange", "View", "Playback", "Tools", "Help", "Canvas",
                                            "Text", "Preview"}));
    // Commands without keys have no row; a row shows at most two keys.
    const auto& file = sections[0].rows;
    ASSERT_EQ(file.size(), 6u);
    // Export is sixth in the registry but fifth here, since a command before it gives no row in
    // this section.
    EXPECT_EQ(file[4].label, "Export…");
    const auto& view = sections[3].rows;
    EXPECT_EQ(view[0].label, "Zoom in");
    EXPECT_EQ(view[0].keys, (std::vector<QString>{"Ctrl+=", "Ctrl++"}));
    EXPECT_EQ(sections[7].rows[0].keys, std::vector<QString>{"Ctrl+Scroll"});
    // The second argument switches to Mac key signs, which are joined without a plus.
    EXPECT_EQ(shortcutSections(registry, true)[7].rows[0].keys, std::vector<QString>{"⌘Scroll"});
    EXPECT_EQ(sections[9].rows[1].keys, (std::vector<QString>{"←", "→"}));
}

// The search text is trimmed and its case ignored, then compared with the label and with the key
// text as displayed. "ctrl+shift" therefore finds Redo through its keys and "italic" finds a row
// through its label. Sections left without rows are dropped, so a search without matches gives an
// empty list, while an empty search keeps every row.
TEST(ShortcutSections, SearchMatchesLabelsAndKeyTextsInAnyCase) {
    CommandRegistry registry;
    const auto sections = shortcutSections(registry);
    const std::vector<QString> ctrlShift = {"File: Save As…", "Edit: Redo", "Arrange: Ungroup",
                                            "Arrange: Bring to front", "Arrange: Send to back"};
    EXPECT_EQ(labels(filterShortcutSections(sections, "ctrl+shift")), ctrlShift);
    EXPECT_EQ(labels(filterShortcutSections(sections, "  CTRL+Shift ")), ctrlShift);
    EXPECT_EQ(labels(filterShortcutSections(sections, "italic")), std::vector<QString>{"Text: Italic"});
    EXPECT_EQ(labels(filterShortcutSections(sections, "play or")),
              (std::vector<QString>{"Playback: Play or pause", "Preview: Play or pause"}));
    EXPECT_TRUE(filterShortcutSections(sections, "no such thing").empty());
    EXPECT_EQ(labels(filterShortcutSections(sections, "")).size(), labels(sections).size());
}

}  // namespace
