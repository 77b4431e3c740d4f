/*
 * Walks the layers of each frame once to gather font families and icon requests, then loads the
 * fonts, drops cached text layouts and blocks until the icons are done.
 */
#include "render/prepare_render.h"

#include "document/layer_tree.h"
#include "document/text_layout.h"
#include "render/fills.h"
#include "render/icon_sets.h"
#include "text/font_engine.h"

#include <QSet>

namespace tovasco::engine {

void prepareProjectForRender(const model::Project& project) {
    QSet<QString> families;
    std::vector<IconRequest> icons;
    for (const auto& frame : project.frames) {
        for (const model::LayerPtr& layer : model::flattenLayers(frame->layers)) {
            if (layer->type == model::LayerType::Text) {
                // A set, so a family used by many layers is loaded once; marks inside a text can
                // add families of their own.
                families.insert(layer->font.family);
                if (layer->marks)
                    for (const auto& mark : *layer->marks)
                        if (mark.style.family) families.insert(*mark.style.family);
            } else if (layer->type == model::LayerType::Icon) {
                // Uses the same base colour rule and outline default as the node builder does for
                // icons.
                icons.push_back({layer->iconName, fillBaseColor(RenderFill(layer->fill)), layer->iconStrokeWidth,
                                 layer->iconStyle.value_or(QStringLiteral("outline"))});
            }
        }
    }
    for (const QString& family : families) loadFont(family);
    // Text is measured again with the fonts now at hand.
    model::clearTextLayoutCache();
    if (!icons.empty()) preloadIcons(icons).waitForFinished();
}

}  // namespace tovasco::engine
