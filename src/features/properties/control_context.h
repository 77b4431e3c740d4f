#pragma once
// What the inspector's controls need from the editor: the document store
// (gestures become one transaction; the project's colours), the local
// storage (recent colours, section states), the asset store (pictures for
// fills) and the brand colours. Controls only read these; they report values
// to their callers and never write the document.

#include <QStringList>
#include <functional>

namespace tovasco::model {
class ProjectStore;
}
namespace tovasco::engine {
class LocalStorage;
class AssetStore;
}  // namespace tovasco::engine

namespace tovasco::ui {
class Editor;
}

namespace tovasco::ui::properties {

struct ControlContext {
    model::ProjectStore* project = nullptr;
    engine::LocalStorage* storage = nullptr;
    engine::AssetStore* assets = nullptr;
    // The brand kit's colours; none by default.
    std::function<QStringList()> brandColors;
};

ControlContext controlContext(Editor& editor);

}  // namespace tovasco::ui::properties
