/*
 * Builds the fixed table of editor commands and answers questions about it: which command an id
 * names, whether it is enabled, what it runs and how its keys read. The constructor copies the
 * rows into commands_, which keeps their order, and fills index_ with positions for lookup by id.
 * Actions start empty; setAction() attaches them and runCommand() calls them, while isEnabled()
 * applies a command's rule to a state the caller supplies. shortcutSections() turns the registry
 * into a list for display, and filterShortcutSections() narrows that list by a search text.
 */
#include "shell/command_registry.h"

#include "shell/shortcuts.h"

namespace tovasco::ui {

namespace {

using Rule = bool (*)(const CommandState&);

// A command without a condition still names this rule, because isEnabled() calls the rule without
// testing for an empty one.
bool always(const CommandState&) { return true; }
bool layerSelected(const CommandState& s) { return s.selectedLayers > 0; }
bool layerOrClipSelected(const CommandState& s) { return s.selectedLayers > 0 || s.audioClipSelected; }
bool somethingToUndo(const CommandState& s) { return s.canUndo; }
bool somethingToRedo(const CommandState& s) { return s.canRedo; }
// Looks at the clipboard alone, so pasting is enabled with no layer selected, unlike
// styleToPaste(), which needs target layers as well.
bool clipboardFilled(const CommandState& s) { return s.hasLayerClipboard; }
bool styleToPaste(const CommandState& s) { return s.selectedLayers > 0 && s.hasCopiedStyle; }

constexpr CommandGlobal none = CommandGlobal::none;
// Named apart from the rule function always(), which the same table rows use.
constexpr CommandGlobal alwaysGlobal = CommandGlobal::always;
constexpr CommandGlobal unlessModal = CommandGlobal::unlessModal;

// rows() fills these fields by position, so their order here must match the table.
struct Row {
    const char* id;
    const char* label;
    const char* category;
    std::vector<QString> keys;
    bool desktopOnly;
    CommandGlobal global;
    Rule enabled;
};

// Row order is menu order. Ids must be unique: of two equal ids the index would keep only the
// later, while both stayed in the list. The vector is returned by value, which lets the
// constructor move the keys out of it.
std::vector<Row> rows() {
    return {
        {"new", "New project", "File", {"mod+n"}, true, unlessModal, always},
        {"open", "Open…", "File", {"mod+o"}, false, alwaysGlobal, always},
        {"save", "Save", "File", {"mod+s"}, false, alwaysGlobal, always},
        {"save-as", "Save As…", "File", {"mod+shift+s"}, false, alwaysGlobal, always},
        {"resize-copy", "Resize a copy…", "File", {}, false, none, always},
        {"export", "Export…", "File", {"mod+e"}, false, unlessModal, always},
        {"preferences", "Preferences…", "File", {"mod+,"}, false, unlessModal, always},
        {"quit", "Exit", "File", {}, true, none, always},
        {"undo", "Undo", "Edit", {"mod+z"}, false, none, somethingToUndo},
        {"redo", "Redo", "Edit", {"mod+shift+z", "mod+y"}, false, none, somethingToRedo},
        {"cut", "Cut", "Edit", {"mod+x"}, false, none, layerSelected},
        {"copy", "Copy", "Edit", {"mod+c"}, false, none, layerSelected},
        {"paste", "Paste", "Edit", {"mod+v"}, false, none, clipboardFilled},
        {"duplicate", "Duplicate", "Edit", {"mod+d"}, false, none, layerOrClipSelected},
        {"delete", "Delete", "Edit", {"delete", "backspace"}, false, none, layerOrClipSelected},
        {"select-all", "Select all", "Edit", {"mod+a"}, false, none, always},
        {"copy-style", "Copy style", "Edit", {"mod+alt+c"}, false, none, layerSelected},
        {"paste-style", "Paste style", "Edit", {"mod+alt+v"}, false, none, styleToPaste},
        {"copy-animations", "Copy animations", "Edit", {"mod+alt+shift+c"}, false, none, layerSelected},
        {"paste-animations", "Paste animations", "Edit", {"mod+alt+shift+v"}, false, none, layerSelected},
        {"edit-text", "Edit text", "Edit", {"enter"}, false, none, always},
        {"escape", "Leave group or deselect", "Edit", {"escape"}, false, none, always},
        {"group", "Group", "Arrange", {"mod+g"}, false, none, layerSelected},
        {"ungroup", "Ungroup", "Arrange", {"mod+shift+g"}, false, none, layerSelected},
        {"bring-forward", "Bring forward", "Arrange", {"mod+]"}, false, none, layerSelected},
        {"send-backward", "Send backward", "Arrange", {"mod+["}, false, none, layerSelected},
        {"bring-to-front", "Bring to front", "Arrange", {"mod+shift+]"}, false, none, layerSelected},
        {"send-to-back", "Send to back", "Arrange", {"mod+shift+["}, false, none, layerSelected},
        {"flip-horizontal", "Flip horizontal", "Arrange", {"shift+h"}, false, none, always},
        {"flip-vertical", "Flip vertical", "Arrange", {"shift+v"}, false, none, always},
        {"nudge-left", "Nudge left", "Arrange", {"arrowleft"}, false, none, always},
        {"nudge-right", "Nudge right", "Arrange", {"arrowright"}, false, none, always},
        {"nudge-up", "Nudge up", "Arrange", {"arrowup"}, false, none, always},
        {"nudge-down", "Nudge down", "Arrange", {"arrowdown"}, false, none, always},
        {"nudge-left-big", "Nudge left by 10", "Arrange", {"shift+arrowleft"}, false, none, always},
        {"nudge-right-big", "Nudge right by 10", "Arrange", {"shift+arrowright"}, false, none, always},
        {"nudge-up-big", "Nudge up by 10", "Arrange", {"shift+arrowup"}, false, none, always},
        {"nudge-down-big", "Nudge down by 10", "Arrange", {"shift+arrowdown"}, false, none, always},
        {"zoom-in", "Zoom in", "View", {"mod+=", "mod+plus", "mod+shift+plus"}, false, none, always},
        {"zoom-out", "Zoom out", "View", {"mod+-"}, false, none, always},
        {"zoom-to-fit", "Zoom to fit", "View", {"shift+1"}, false, none, always},
        {"actual-size", "Actual size", "View", {"mod+0"}, false, none, always},
        {"preview", "Preview", "View", {}, false, none, always},
        {"reset-layout", "Reset panel layout", "View", {}, false, none, always},
        {"play-pause", "Play or pause", "Playback", {"space"}, false, none, always},
        {"pen", "Pen tool", "Tools", {"p"}, false, none, always},
        {"shortcuts", "Keyboard shortcuts", "Help", {"mod+/"}, false, unlessModal, always},
        {"check-updates", "Check for updates…", "Help", {}, true, none, always},
        {"licenses", "Open-source licenses", "Help", {}, false, none, always},
        {"about", "About Tovasco Motion", "Help", {}, false, none, always},
    };
}

}  // namespace

CommandRegistry::CommandRegistry() {
    for (Row& row : rows()) {
        EditorCommand command;
        command.id = QString::fromUtf8(row.id);
        command.label = QString::fromUtf8(row.label);
        command.category = QString::fromUtf8(row.category);
        command.keys = std::move(row.keys);
        command.desktopOnly = row.desktopOnly;
        command.global = row.global;
        command.enabled = row.enabled;
        // Done before the push, while the size is still the position the command is about to get:
        // 0 for "new", 1 for "open". Positions stay valid when the vector reallocates, which
        // pointers would not.
        index_.insert(command.id, commands_.size());
        commands_.push_back(std::move(command));
    }
}

// No method adds or removes commands after construction, so the returned reference stays valid
// while the registry lives.
const EditorCommand& CommandRegistry::getCommand(const QString& id) const {
    const auto it = index_.constFind(id);
    if (it == index_.constEnd()) throw CommandError(QStringLiteral("Unknown command \"%1\"").arg(id));
    return commands_[*it];
}

void CommandRegistry::setAction(const QString& id, std::function<void()> run) {
    // Must come first, since it throws for an unknown id. index_.value() alone would give 0 there,
    // and the action would land on the first command, "new".
    const EditorCommand& command = getCommand(id);
    commands_[index_.value(command.id)].run = std::move(run);
}

// An unknown id throws through getCommand(), whereas a known command that has no action yet does
// nothing.
void CommandRegistry::runCommand(const QString& id) const {
    const EditorCommand& command = getCommand(id);
    if (command.run) command.run();
}

bool CommandRegistry::isEnabled(const QString& id, const CommandState& state) const {
    return getCommand(id).enabled(state);
}

std::vector<QString> commandKeys(const EditorCommand& command, bool desktop) {
    if (command.desktopOnly && !desktop) return {};
    return command.keys;
}

// For "zoom-in" only "mod+=" is formatted. A desktop-only command outside the desktop has no keys
// and gives an empty text, so front() is never called on an empty list.
QString commandShortcutLabel(const EditorCommand& command, bool desktop) {
    const std::vector<QString> keys = commandKeys(command, desktop);
    return keys.empty() ? QString() : formatShortcut(keys.front());
}

std::vector<ShortcutSection> shortcutSections(const CommandRegistry& registry, bool mac, bool desktop) {
    std::vector<ShortcutSection> sections;
    // Sets the order of the sections. The texts must equal the rows' category strings exactly; a
    // command of a category not listed here would be missing from the result.
    for (const char* category : {"File", "Edit", "Arrange", "View", "Playback", "Tools", "Help"}) {
        ShortcutSection section{QString::fromUtf8(category), {}};
        for (const EditorCommand& command : registry.commands()) {
            if (command.category != section.title) continue;
            const std::vector<QString> keys = commandKeys(command, desktop);
            // Commands without keys, such as "preview" or "about", get no row; with desktop false,
            // "new" drops out too.
            if (keys.empty()) continue;
            ShortcutRow row{command.label, {}};
            // Of the three keys of "zoom-in" the first two are shown, and "mod+shift+plus" is left
            // out.
            for (size_t i = 0; i < keys.size() && i < 2; ++i) row.keys.push_back(formatShortcut(keys[i], mac));
            section.rows.push_back(std::move(row));
        }
        if (!section.rows.empty()) sections.push_back(std::move(section));
    }
    struct Fixed {
        const char* label;
        std::vector<QString> keys;
    };
    // These entries don't come from the registry, so changing a command's keys doesn't change
    // them: "space" under "Preview" is written separately from the key of "play-pause".
    const std::vector<std::pair<const char*, std::vector<Fixed>>> fixed = {
        {"Canvas", {{"Zoom the canvas", {"mod+scroll"}}, {"Move the canvas", {"scroll", "shift+scroll"}}}},
        {"Text", {{"Bold", {"mod+b"}}, {"Italic", {"mod+i"}}, {"Underline", {"mod+u"}}}},
        {"Preview",
         {{"Play or pause", {"space"}}, {"Step a frame", {"arrowleft", "arrowright"}}, {"Close", {"escape"}}}},
    };
    for (const auto& [title, rows] : fixed) {
        ShortcutSection section{QString::fromUtf8(title), {}};
        for (const Fixed& f : rows) {
            ShortcutRow row{QString::fromUtf8(f.label), {}};
            for (const QString& key : f.keys) row.keys.push_back(formatShortcut(key, mac));
            section.rows.push_back(std::move(row));
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

// Query and texts are both lower-cased before comparing, so " UNDO " finds "Undo". Keys are
// searched as formatted for display, not as declared in the table, and section titles are not
// searched. An empty query is contained in every label, so it keeps all rows.
std::vector<ShortcutSection> filterShortcutSections(const std::vector<ShortcutSection>& sections,
                                                    const QString& query) {
    const QString q = query.trimmed().toLower();
    std::vector<ShortcutSection> out;
    for (const ShortcutSection& section : sections) {
        ShortcutSection kept{section.title, {}};
        for (const ShortcutRow& row : section.rows) {
            bool match = row.label.toLower().contains(q);
            for (const QString& key : row.keys) match = match || key.toLower().contains(q);
            if (match) kept.rows.push_back(row);
        }
        if (!kept.rows.empty()) out.push_back(std::move(kept));
    }
    return out;
}

}  // namespace tovasco::ui
