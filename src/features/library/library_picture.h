#pragma once
// Pictures of library items drawn by the engine from their builds, so a
// picture always shows what inserting the item gives. The build-time preview
// program makes the tiles' pictures with it; tests lay out contact sheets.
//
// Pure engine code: no widgets.

#include "features/library/library_items.h"

#include <QImage>
#include <QSize>

namespace tovasco::ui {

// The item's layer drawn centred in a picture of `size` with `margin` (a
// fraction of the picture's sides) around it, on a transparent ground or
// on `background`. Loads the fonts and icons it needs and may wait for an
// icon set, so call it off the application's thread.
QImage renderLibraryItemPicture(const LibraryItem& item, QSize size, double margin = 0.08,
                                const std::optional<QString>& background = std::nullopt);

// The picture size of an item's "image" preview: 400 x 200 for "wide",
// 240 x 240 for "square".
QSize libraryPictureSize(const LibraryItem& item);

// Resource path of an item's picture: ":/library/" + id + ".png".
QString libraryPicturePath(const QString& itemId);

}  // namespace tovasco::ui
