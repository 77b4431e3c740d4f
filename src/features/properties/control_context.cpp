/*
 * Fills a context with borrowed pointers to the editor's project, storage and assets; brandColors
 * stays empty.
 */
#include "features/properties/control_context.h"

#include "shell/editor.h"

namespace tovasco::ui::properties {

ControlContext controlContext(Editor& editor) {
    ControlContext c;
    c.project = &editor.project();
    c.storage = &editor.localStorage();
    c.assets = &editor.assets();
    return c;
}

}  // namespace tovasco::ui::properties
