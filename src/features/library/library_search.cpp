/*
 * Filters the library's items by a typed query and arranges them for display. The query is cut
 * into lower-case words, and each item of the four graphic sections is tested against all of them.
 * Grouping then sorts a list of items under ordered titles.
 */
#include "features/library/library_search.h"

#include <QRegularExpression>

namespace tovasco::ui {

QStringList librarySearchWords(const QString& query) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return query.trimmed().toLower().split(space, Qt::SkipEmptyParts);
}

bool libraryItemMatches(const LibraryItem& item, const QStringList& words) {
    // Words match as substrings, so "art" finds "heart". An empty word list passes every item,
    // which makes a blank query return all four sections in full.
    const QString haystack = (item.label + u' ' + item.keywords.join(u' ')).toLower();
    for (const QString& word : words)
        if (!haystack.contains(word)) return false;
    return true;
}

ElementsSearchResult searchElements(const QString& query) {
    const QStringList words = librarySearchWords(query);
    ElementsSearchResult result;
    for (const LibraryItem& item : allLibraryItems()) {
        std::vector<const LibraryItem*>* into = nullptr;
        if (item.section == QLatin1String("shapes")) into = &result.shapes;
        else if (item.section == QLatin1String("stickers")) into = &result.stickers;
        else if (item.section == QLatin1String("decor")) into = &result.decorations;
        else if (item.section == QLatin1String("lines")) into = &result.lines;
        // Stores the address of the registry's own item, so a result is usable only while the
        // registry keeps that item.
        if (into && libraryItemMatches(item, words)) into->push_back(&item);
    }
    return result;
}

std::vector<LibraryGroup> groupLibraryItems(const std::vector<const LibraryItem*>& items, const QStringList& order) {
    std::vector<LibraryGroup> groups;
    // One group per title, empty or not, so that an index in the order is also an index in the
    // groups. Empty ones can go only after the items are placed.
    for (const QString& title : order) groups.push_back({title, {}});
    LibraryGroup more{QStringLiteral("More"), {}};
    for (const LibraryItem* item : items) {
        const qsizetype at = item->group ? order.indexOf(*item->group) : -1;
        if (at >= 0) groups[size_t(at)].items.push_back(item);
        else more.items.push_back(item);
    }
    groups.push_back(std::move(more));
    std::erase_if(groups, [](const LibraryGroup& g) { return g.items.empty(); });
    return groups;
}

int libraryGridColumns(const std::vector<const LibraryItem*>& items) {
    if (!items.empty() && items.front()->preview && items.front()->preview->kind == QLatin1String("image") &&
        items.front()->preview->aspect == QLatin1String("wide"))
        return 2;
    return 3;
}

}  // namespace tovasco::ui
