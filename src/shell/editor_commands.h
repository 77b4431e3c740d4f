#pragma once
// The registry's commands acted out on one editor window's stores.

#include "shell/command_registry.h"

namespace tovasco::ui {

class Editor;

// Sets the action of every command the editor can carry out; commands whose
// panel or dialog the editor doesn't have keep no action.
void installEditorCommands(Editor& editor, CommandRegistry& registry);

// What the enabled rules read, from the editor's present state.
CommandState commandState(Editor& editor);

}  // namespace tovasco::ui
