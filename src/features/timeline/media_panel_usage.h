#pragma once
// What the media panel asks before deleting an imported file: how many parts
// of the design still use it, and the question's texts per kind.

#include "document/records.h"

#include <QString>

namespace tovasco::ui {

enum class MediaAssetKind { Image, Video, Sound, Font };

// Image layers of the asset, and layers (other than image, video, line, icon
// or group) filled with its picture, in every frame, inside groups too.
int imageLayersUsing(const model::Project& project, const QString& assetId);
// Frames whose background is the picture.
int framesWithImageBackground(const model::Project& project, const QString& assetId);
int imageUsageCount(const model::Project& project, const QString& assetId);
// Text layers whose font, or one of whose styled ranges, is of the family.
int fontUsageCount(const model::Project& project, const QString& family);
// The count for an asset of any kind: layers, fills, backgrounds or clips
// (`key` is the asset's id, or for a font its family).
int mediaUsageCount(const model::Project& project, MediaAssetKind kind, const QString& key);

struct MediaDeleteQuestion {
    QString title;
    QString description;
    QString keep = "Keep it";
    QString confirm = "Delete media";
};
// The confirmation for deleting an asset that `count` (at least 1) parts use.
MediaDeleteQuestion mediaDeleteQuestion(MediaAssetKind kind, const QString& name, int count);

}  // namespace tovasco::ui
