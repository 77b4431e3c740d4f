#pragma once
// The project hooks of one editor window: its document store and dirty state
// for the document half, the project archive and its asset store for the
// file half.

#include "files/project_flows.h"

#include <functional>

namespace tovasco::engine {

class AssetStore;
class EditorContext;

// A window's hooks: saves write the archive with every file of its asset
// store, autosave runs write it with the videos kept outside, and opening
// goes through the archive reader (the assets reach the store only once the
// whole file was read), then resets the document store and the UI state and
// marks the project saved. Starting afresh is resetEditor, then the
// context's `remounted`.
ProjectHooks projectHooksFor(EditorContext& context);

// An autosave snapshot of `project` with the assets of `store`, taken on the
// interface thread: the asset records and their bytes are shared, not copied,
// so the worker writes the archive while editing goes on.
AutosaveSnapshot takeAutosaveSnapshot(const model::ProjectPtr& project, const AssetStore& store);

}  // namespace tovasco::engine
