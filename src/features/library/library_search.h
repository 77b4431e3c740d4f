#pragma once
// The Elements tab's search over the graphic catalogues: every word of the
// query must occur in an item's label and keywords. Pure logic.

#include "features/library/library_items.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tovasco::ui {

// The trimmed, lower-cased query split at white space (no empty words).
QStringList librarySearchWords(const QString& query);

// Whether every word occurs in the item's label, a space and its keywords
// joined by spaces, in lower case.
bool libraryItemMatches(const LibraryItem& item, const QStringList& words);

struct ElementsSearchResult {
    std::vector<const LibraryItem*> shapes;
    std::vector<const LibraryItem*> stickers;
    std::vector<const LibraryItem*> decorations;
    std::vector<const LibraryItem*> lines;
    bool empty() const { return shapes.empty() && stickers.empty() && decorations.empty() && lines.empty(); }
};

// The graphic items that match, by section, in registry order.
ElementsSearchResult searchElements(const QString& query);

// The items of `items` grouped for display: one entry per group in `order`
// that has items, then "More" for the rest (no group, or one not in the order).
struct LibraryGroup {
    QString title;
    std::vector<const LibraryItem*> items;
};
std::vector<LibraryGroup> groupLibraryItems(const std::vector<const LibraryItem*>& items, const QStringList& order);

// Columns of a tile grid: 2 when the first item's preview is a wide picture, else 3.
int libraryGridColumns(const std::vector<const LibraryItem*>& items);

}  // namespace tovasco::ui
