/*
 * Counts where a project still uses an imported asset and words the confirmation shown before it
 * is deleted. mediaUsageCount picks a counter by kind: images and fonts are counted here by
 * walking the frames, while videos and sounds go to the document model's own searches. Nothing is
 * cached or changed, so a count holds only for the project that was passed in. mediaDeleteQuestion
 * does no counting; it takes the number as given.
 */
#include "features/timeline/media_panel_usage.h"

#include "document/audio_clips.h"
#include "document/frame_commands.h"
#include "document/layer_tree.h"

namespace tovasco::ui {

using model::FillType;
using model::LayerType;

namespace {

// The default answers true, so a layer type that is not listed here counts as fillable until it is
// added to the cases above.
bool takesPictureFill(const model::Layer& layer) {
    switch (layer.type) {
        case LayerType::Image:
        case LayerType::Video:
        case LayerType::Line:
        case LayerType::Icon:
        case LayerType::Group: return false;
        default: return true;
    }
}

}  // namespace

int imageLayersUsing(const model::Project& project, const QString& assetId) {
    int count = 0;
    for (const model::FramePtr& frame : project.frames)
        for (const model::LayerPtr& layer : model::flattenLayers(frame->layers)) {
            // The two tests exclude each other, so a layer adds at most 1. An image layer showing
            // another asset still reaches the second test, where takesPictureFill turns it away
            // whatever its fill holds.
            if (layer->type == LayerType::Image && layer->assetId == assetId)
                ++count;
            else if (takesPictureFill(*layer) && layer->fill.type == FillType::Image && layer->fill.assetId == assetId)
                ++count;
        }
    return count;
}

int framesWithImageBackground(const model::Project& project, const QString& assetId) {
    int count = 0;
    // The comparison adds 0 or 1 per frame.
    for (const model::FramePtr& frame : project.frames)
        count += frame->background.type == FillType::Image && frame->background.assetId == assetId;
    return count;
}

int imageUsageCount(const model::Project& project, const QString& assetId) {
    return imageLayersUsing(project, assetId) + framesWithImageBackground(project, assetId);
}

int fontUsageCount(const model::Project& project, const QString& family) {
    int count = 0;
    for (const model::FramePtr& frame : project.frames)
        for (const model::LayerPtr& layer : model::flattenLayers(frame->layers)) {
            if (layer->type != LayerType::Text) continue;
            // A layer counts once however often the family occurs in it: a text with three marks
            // in the family adds 1, not 3. The marks are optional, and so is the family within
            // each mark's style.
            bool uses = layer->font.family == family;
            if (!uses && layer->marks)
                for (const model::TextMark& mark : *layer->marks)
                    if (mark.style.family && *mark.style.family == family) uses = true;
            count += uses;
        }
    return count;
}

int mediaUsageCount(const model::Project& project, MediaAssetKind kind, const QString& key) {
    switch (kind) {
        case MediaAssetKind::Image: return imageUsageCount(project, key);
        case MediaAssetKind::Video: return static_cast<int>(model::findVideoUses(project, key).count);
        case MediaAssetKind::Sound: return static_cast<int>(model::audioClipsUsing(project, key).size());
        case MediaAssetKind::Font: return fontUsageCount(project, key);
    }
    // Each listed kind returns above; this covers a value outside the enum. Leaving out a default
    // case lets the compiler warn when a new kind is not handled.
    return 0;
}

MediaDeleteQuestion mediaDeleteQuestion(MediaAssetKind kind, const QString& name, int count) {
    MediaDeleteQuestion q;
    q.title = QStringLiteral("Delete ") + name + QStringLiteral("?");
    const QString n = QString::number(count);
    // One decides both noun and verb: a font with count 1 gives "1 text layer uses", with 3 "3
    // text layers use".
    const bool one = count == 1;
    switch (kind) {
        case MediaAssetKind::Sound:
            q.description = (one ? QStringLiteral("1 clip uses") : n + QStringLiteral(" clips use")) +
                            QStringLiteral(" this sound. They'll stay on the timeline, marked as missing and silent, "
                                           "until you delete them. This can't be undone.");
            break;
        case MediaAssetKind::Font:
            q.description = n + QStringLiteral(" text layer") + (one ? QStringLiteral(" uses") : QStringLiteral("s use")) +
                            QStringLiteral(" this font. Those layers will use Inter until you import it again.");
            break;
        case MediaAssetKind::Video:
            q.description = (one ? QStringLiteral("1 layer, fill or background uses")
                                 : n + QStringLiteral(" layers, fills or backgrounds use")) +
                            QStringLiteral(" this video. They'll show a gray placeholder until you replace it. "
                                           "This can't be undone.");
            break;
        case MediaAssetKind::Image:
            q.description = (one ? QStringLiteral("1 design uses") : n + QStringLiteral(" designs use")) +
                            QStringLiteral(" this image. They'll show a gray placeholder until you replace the image. "
                                           "This can't be undone.");
            break;
    }
    return q;
}

}  // namespace tovasco::ui
