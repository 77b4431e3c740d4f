#pragma once
// Every action a person starts from a menu, a button or a key is one command
// of the registry: menus, the top bar, the keyboard and the shortcuts list
// read the same entries, so a command's label and keys are declared once.
// No widget code: whoever owns the stores sets each command's action.

#include <QHash>
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace tovasco::ui {

// A programming error: a command id that the registry doesn't hold.
class CommandError : public std::runtime_error {
public:
    explicit CommandError(const QString& sentence)
        : std::runtime_error(sentence.toStdString()), sentence_(sentence) {}
    const QString& sentence() const { return sentence_; }

private:
    QString sentence_;
};

// Whether a command is handled before any other key handling, also while a
// text field has the focus; `unlessModal` ones do nothing under a modal dialog.
enum class CommandGlobal { none, always, unlessModal };

// What the commands' enabled rules read.
struct CommandState {
    int selectedLayers = 0;
    bool audioClipSelected = false;
    bool canUndo = false;
    bool canRedo = false;
    bool hasLayerClipboard = false;
    bool hasCopiedStyle = false;
};

struct EditorCommand {
    QString id;        // lower-case words joined by hyphens
    QString label;     // the text of its menu entry
    QString category;  // "File", "Edit", "Arrange", "View", "Playback", "Tools" or "Help"
    std::vector<QString> keys;  // accelerators, the first is the one shown
    bool desktopOnly = false;
    CommandGlobal global = CommandGlobal::none;
    std::function<bool(const CommandState&)> enabled;  // never empty
    std::function<void()> run;                         // empty until an action is set
};

class CommandRegistry {
public:
    // The commands in menu order, without actions.
    CommandRegistry();

    const std::vector<EditorCommand>& commands() const { return commands_; }
    // Throws CommandError "Unknown command "x"" for an id it doesn't hold.
    const EditorCommand& getCommand(const QString& id) const;
    void setAction(const QString& id, std::function<void()> run);
    // Runs the command's action, if it has one; enablement is the caller's.
    void runCommand(const QString& id) const;
    bool isEnabled(const QString& id, const CommandState& state) const;

private:
    std::vector<EditorCommand> commands_;
    QHash<QString, size_t> index_;
};

// A command's accelerators: none for a desktop-only command outside the desktop.
std::vector<QString> commandKeys(const EditorCommand& command, bool desktop = true);
// The first accelerator as shown to people, or "".
QString commandShortcutLabel(const EditorCommand& command, bool desktop = true);

// The "Keyboard shortcuts" list: one section per category of the commands
// that have keys (at most two key texts a row), then the canvas, text and
// preview keys.
struct ShortcutRow {
    QString label;
    std::vector<QString> keys;  // display texts
};
struct ShortcutSection {
    QString title;
    std::vector<ShortcutRow> rows;
};
std::vector<ShortcutSection> shortcutSections(const CommandRegistry& registry, bool mac = false,
                                              bool desktop = true);
// The rows whose label or one of whose key texts contains the trimmed query,
// any case; sections left empty are dropped.
std::vector<ShortcutSection> filterShortcutSections(const std::vector<ShortcutSection>& sections,
                                                    const QString& query);

}  // namespace tovasco::ui
